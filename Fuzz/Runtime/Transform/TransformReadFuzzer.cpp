// Reads the input, cut into four equal parts, as the stored data of four transforms with the fixed
// ids 2, 4, 6 and 8 (so that stored references can name each other, themselves included), in native
// and in byte-swapped order, then repairs them the way loading does. Afterwards every value is
// finite, every walk towards the root ends, and every child list holds each child once, each
// naming its parent.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int kPoolSize = 4;
Transform* s_Pool[kPoolSize] = {};

int DropPrint(int, const char*, va_list)
{
    return 0;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

void CheckRepaired(Transform& t)
{
    Require(IsFinite(&t.GetLocalRotation().x, 4) && IsFinite(&t.GetLocalPosition().x, 3) &&
            IsFinite(&t.GetLocalScale().x, 3));
    int depth = 0;
    for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
        Require(++depth < kPoolSize);
    const Transform::TransformList& children = t.GetChildrenInternal();
    for (const Transform* child : children)
    {
        Require(child != nullptr && child->GetParent() == &t);
        Require(std::count(children.begin(), children.end(), child) == 1);
    }
    if (const Transform* parent = t.GetParent())
        Require(parent->IndexOfChild(&t) >= 0);
    // Ends now that the chain does.
    Matrix4x4f world;
    t.GetCachedWorldMatrix(world);
    (void)t.GetPosition();
}

template <bool kSwap>
void ReadAndRepair(const uint8_t* data, size_t size)
{
    const size_t part = size / kPoolSize;
    for (int i = 0; i < kPoolSize; ++i)
    {
        dynamic_array<uint8_t> input;
        input.assign(data + size_t(i) * part, data + size_t(i + 1) * part);
        MemoryCacheReader source(input);
        StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, kMemTransform, nullptr);
        transfer.Init(source, 0, input.size());
        if constexpr (kSwap)
            s_Pool[i]->TransferReadSwapped(transfer);
        else
            s_Pool[i]->TransferRead(transfer);
        // Every child takes 12 stored bytes.
        Require(size_t(s_Pool[i]->GetChildrenCount()) <= part / 12);
    }
    for (Transform* t : s_Pool)
        t->CheckConsistency();
    for (Transform* t : s_Pool)
        CheckRepaired(*t);

    for (Transform* t : s_Pool)
    {
        t->GetChildrenInternal().clear();
        t->SetParentInternal(nullptr);
        t->SetGameObjectInternal(nullptr);
        t->ResetToDefaults();
    }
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
    for (int i = 0; i < kPoolSize; ++i)
    {
        s_Pool[i] = static_cast<Transform*>(
            ProduceObject(Transform::kClassID, InstanceID(2 * (i + 1)), kMemTransform, kCreateObjectDefault));
        Require(s_Pool[i] != nullptr);
    }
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
