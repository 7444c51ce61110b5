// Reads the input as the stored settings of the input manager, then repairs them the way loading
// does and runs a few frames with every key held and the joysticks at their extremes. The first
// byte picks the read: 0 native, 1 byte-swapped, 2 the converting read through the current layout,
// 3 the converting read through the layout of version 1 (which appends the submit and cancel
// axes); the rest is the object's data. The axis list may not outgrow the data, every repaired
// setting lies in its range, and no axis value ever becomes NaN.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Input/HashName.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/ConversionFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The settings' layout before the submit and cancel axes. Outside the anonymous namespace: its
// class id would otherwise count as an unused constant.
class InputManagerVersionOne : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(InputManagerVersionOne, GlobalGameManager, 13)

public:
    explicit InputManagerVersionOne(MemoryLabel label) : GlobalGameManager(label) {}
    std::vector<InputAxis> m_Axes;
};

template <class TransferFunction>
void InputManagerVersionOne::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TRANSFER_WITH_FLAGS(m_Axes, kInputSettingMetaFlag);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(InputManagerVersionOne)

namespace
{
TypeTree s_CurrentTree;
TypeTree s_VersionOneTree;

void BuildTree(Object& object, size_t size, TypeTree& tree)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, size);
    object.TransferGenerateTypeTree(transfer);
}

void CheckRepaired(const InputManager& manager, size_t dataSize, size_t appended)
{
    fuzz::Require(manager.GetAxes().size() <= dataSize / InputAxis::kMinimumStoredSize + appended);
    for (const InputAxis& axis : manager.GetAxes())
    {
        fuzz::Require(axis.GetNameHash() == HashName(axis.GetName().c_str()));
        // No longer than the data, or one of the built-in axes ("Mouse ScrollWheel" is the longest).
        fuzz::Require(axis.GetName().size() <= std::max<size_t>(dataSize, 17));
        fuzz::Require(axis.dead >= 0.0f && axis.dead < 1.0f);
        fuzz::Require(axis.gravity >= 0.0f && std::isfinite(axis.gravity));
        fuzz::Require(axis.sensitivity >= 0.0f && std::isfinite(axis.sensitivity));
        fuzz::Require(axis.joyNum >= 0 && axis.joyNum <= InputAxis::kMaxJoystickNumber);
        for (int32_t key : {axis.positiveButton, axis.negativeButton, axis.altPositiveButton, axis.altNegativeButton})
            fuzz::Require(key >= 0 && key < kKeyCodeCount);
        fuzz::Require(axis.GetValue() == 0.0f);
    }
}

void RunFrames(InputManager& manager)
{
    for (int key = 1; key < kKeyCodeCount; ++key)
        manager.SetKeyState(key, true);
    for (float stick : {1.0f, -1.0f, 0.5f, 0.0f})
    {
        for (int row = 1; row < InputManager::kJoystickRowCount; ++row)
        {
            for (int index = 0; index < InputManager::kJoystickAxisCount; ++index)
                manager.SetJoystickAxis(row, index, stick);
        }
        manager.SetMouseDelta({stick * 10.0f, -stick});
        manager.SetMouseScrollDelta({stick, stick});
        manager.Update();
        for (InputAxis& axis : manager.GetAxes())
        {
            // A frame without a time step, then a long one.
            for (float deltaTime : {0.0f, 0.25f})
            {
                axis.Update(manager, deltaTime);
                fuzz::Require(!std::isnan(axis.GetValue()) && !std::isnan(axis.GetValueRaw()));
                if (axis.type != InputAxis::kMouseMovement)
                    fuzz::Require(std::fabs(axis.GetValue()) <= 1.0f);
            }
        }
        manager.GetAxis("Horizontal");
        manager.GetButtonDown("Fire1");
        manager.EndFrame();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    RegisterPrimitiveConversions();
    InputManager current(kMemDefault);
    BuildTree(current, sizeof(InputManager), s_CurrentTree);
    InputManagerVersionOne older(kMemDefault);
    older.m_Axes.resize(1);
    BuildTree(older, sizeof(InputManagerVersionOne), s_VersionOneTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const int mode = selector & 3;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);

    InputManager manager(kMemDefault);
    fuzz::ReadStored(manager, input, mode < 2 ? mode : fuzz::kConvertingRead,
                     mode == 2 ? s_CurrentTree : s_VersionOneTree);
    // Without a stored list the converting read keeps the default 18 axes, and version 1 appends
    // three.
    const size_t appended = mode < 2 ? 0 : 21;
    manager.CheckConsistency();
    CheckRepaired(manager, input.size(), appended);
    RunFrames(manager);
    return 0;
}
