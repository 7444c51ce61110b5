// Reads the input as a stored controller asset in every read kind (native, byte-swapped and the
// converting read over the current layout), then asks it what its animators ask: its constant, the
// texts of its names, its clip bindings built after load. A clean native read writes what reads back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeConvertingRead.h"
#include "Runtime/Veltrin/ControllerConstant.h"

#include <cstring>

namespace
{
TypeTree s_Tree;

AnimatorController* MakeController()
{
    return static_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

dynamic_array<uint8_t> Write(AnimatorController& controller)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    veltrin::memory::ChainedAllocator scratch;
    BinaryWriteTransfer transfer(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &scratch);
    transfer.Begin(sink);
    transfer.TransferRoot(controller, "AnimatorController");
    fuzz::Require(transfer.Finish());
    return data;
}

bool Read(const dynamic_array<uint8_t>& input, int kind, AnimatorController& controller, uint64_t& consumed)
{
    MemoryCacheReader source(input);
    if (kind == 0)
    {
        BinaryReadTransfer transfer(kNoTransferOptions, kMemAnimation, nullptr);
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(controller, "AnimatorController");
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    if (kind == 1)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemAnimation, nullptr);
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(controller, "AnimatorController");
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    TypeTreeConvertingRead transfer(kNoTransferOptions, kMemAnimation, nullptr);
    transfer.Init(source, 0, input.size(), s_Tree.Root());
    transfer.TransferRoot(controller, "AnimatorController");
    consumed = input.size();
    return !transfer.IsCorrupted();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    AnimatorController* probe = MakeController();
    TypeTreeBuildTransfer transfer(s_Tree, kNoTransferOptions);
    transfer.TransferRoot(*probe, "AnimatorController");
    DestroySingleObject(probe);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    for (int kind = 0; kind < 3; ++kind)
    {
        AnimatorController* controller = MakeController();
        uint64_t consumed = 0;
        const bool clean = Read(input, kind, *controller, consumed);
        controller->CheckConsistency();
        controller->InitializeAfterLoad(0);
        const veltrin::ControllerConstant* constant = controller->GetAsset();
        fuzz::Require(constant != nullptr || controller->GetAnimationSetBindings() == nullptr);
        for (const auto& [id, text] : controller->GetNameTable())
            fuzz::Require(controller->StringFromID(id) == text);
        if (kind == 0 && clean && consumed == input.size() && constant != nullptr)
        {
            const dynamic_array<uint8_t> written = Write(*controller);
            AnimatorController* again = MakeController();
            uint64_t againConsumed = 0;
            fuzz::Require(Read(written, 0, *again, againConsumed) && againConsumed == written.size());
            const dynamic_array<uint8_t> rewritten = Write(*again);
            fuzz::Require(rewritten.size() == written.size());
            fuzz::Require(written.empty() || std::memcmp(rewritten.data(), written.data(), written.size()) == 0);
            DestroySingleObject(again);
        }
        DestroySingleObject(controller);
    }
    return 0;
}
