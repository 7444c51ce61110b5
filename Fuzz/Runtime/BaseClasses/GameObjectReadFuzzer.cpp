// Reads the input as the stored data of a game object, in native and in byte-swapped order, then
// repairs it the way loading does and destroys it. The component list may not outgrow the input;
// after the repair the game object is consistent: one transform, at index 0, and every entry
// names a live component owned by this game object under its actual class id.
//
// A component with the fixed id 2 lives for the whole run, so that stored references can resolve
// to something real; the repair may hand it to the game object, which gives it back before the
// destroy.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Transform/Transform.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr InstanceID kLiveComponentId = 2;
Component* s_LiveComponent = nullptr;

int DropPrint(int, const char*, va_list)
{
    return 0;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckConsistent(GameObject& gameObject)
{
    Require(gameObject.GetComponentCount() >= 1);
    Require(gameObject.GetComponentClassIDAtIndex(0) == Transform::kClassID);
    int transforms = 0;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        Require(FindObjectInInstanceIDMap(component.GetInstanceID()) == &component);
        Require(component.GetGameObjectPtr() == &gameObject);
        Require(gameObject.GetComponentClassIDAtIndex(i) == component.GetClassID());
        transforms += IsDerivedFrom(component, Transform::kClassID) ? 1 : 0;
    }
    Require(transforms == 1);
}

template <bool kSwap>
void ReadAndRepair(const uint8_t* data, size_t size)
{
    Object* produced = ProduceObject(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Require(produced != nullptr);
    GameObject& gameObject = static_cast<GameObject&>(*produced);
    gameObject.ResetToDefaults();

    dynamic_array<uint8_t> input;
    input.assign(data, data + size);
    MemoryCacheReader source(input);
    StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, kMemBaseObject, nullptr);
    transfer.Init(source, 0, input.size());
    if constexpr (kSwap)
        gameObject.TransferReadSwapped(transfer);
    else
        gameObject.TransferRead(transfer);
    // Every entry takes 16 stored bytes: the class id and the reference.
    Require(size_t(gameObject.GetComponentCount()) <= size / 16);

    gameObject.CheckConsistency();
    CheckConsistent(gameObject);

    const int live = gameObject.GetComponentIndex(s_LiveComponent);
    if (live >= 0)
        gameObject.RemoveComponentAtIndex(live);
    s_LiveComponent->SetGameObjectInternal(nullptr);
    DestroyObjectHighLevel(&gameObject);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SetupCommandLine(*argc, *argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    RegisterAllClasses();
    InitializeClassRegistry();
    MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
    s_LiveComponent = static_cast<Component*>(
        ProduceObject(Component::kClassID, kLiveComponentId, kMemBaseObject, kCreateObjectDefault));
    Require(s_LiveComponent != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = (SetLogPrintHook(&DropPrint), true);
    (void)s_Quiet;
    ReadAndRepair<false>(data, size);
    ReadAndRepair<true>(data, size);
    return 0;
}
