// Reads the input as a stored animation clip in every read kind (native, byte-swapped and the
// converting read over the current layout), then asks the clip what its players ask: its time
// range, its events between times, and its rotation curves compressed again. A clean native read
// writes what reads back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeConvertingRead.h"


namespace
{
TypeTree s_Tree;

AnimationClip* MakeClip()
{
    return static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

dynamic_array<uint8_t> Write(AnimationClip& clip)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &clip.GetRuntimeAllocator());
    transfer.Begin(sink);
    transfer.TransferRoot(clip, "AnimationClip");
    fuzz::Require(transfer.Finish());
    return data;
}

bool Read(const dynamic_array<uint8_t>& input, int kind, AnimationClip& clip, uint64_t& consumed)
{
    MemoryCacheReader source(input);
    if (kind == 0)
    {
        BinaryReadTransfer transfer(kNoTransferOptions, kMemAnimation, &clip.GetRuntimeAllocator());
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(clip, "AnimationClip");
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    if (kind == 1)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemAnimation, &clip.GetRuntimeAllocator());
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(clip, "AnimationClip");
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    TypeTreeConvertingRead transfer(kNoTransferOptions, kMemAnimation, &clip.GetRuntimeAllocator());
    transfer.Init(source, 0, input.size(), s_Tree.Root());
    transfer.TransferRoot(clip, "AnimationClip");
    consumed = input.size();
    return !transfer.IsCorrupted();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    AnimationClip* probe = MakeClip();
    TypeTreeBuildTransfer transfer(s_Tree, kNoTransferOptions);
    transfer.TransferRoot(*probe, "AnimationClip");
    DestroySingleObject(probe);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    for (int kind = 0; kind < 3; ++kind)
    {
        AnimationClip* clip = MakeClip();
        uint64_t consumed = 0;
        const bool clean = Read(input, kind, *clip, consumed);
        clip->InvalidateTimeRange();
        const std::pair<float, float> range = clip->GetClipTimeRange();
        (void)range;
        int fired = 0;
        clip->FireClipEvents(&fired, [](const AnimationEvent&, void* r) { return ++*static_cast<int*>(r) > 0; }, false, -1.0f, 1e9f);
        fuzz::Require(size_t(fired) <= clip->GetEvents().size());
        std::vector<CompressedAnimationCurve> records;
        clip->CompressRotationCurvesForWrite(records);
        fuzz::Require(records.size() == clip->GetRotationCurves().size());
        if (kind == 0 && clean && consumed == input.size() && !clip->IsCompressed())
        {
            const dynamic_array<uint8_t> written = Write(*clip);
            AnimationClip* again = MakeClip();
            uint64_t againConsumed = 0;
            fuzz::Require(Read(written, 0, *again, againConsumed) && againConsumed == written.size());
            fuzz::RequireSameBytes(written, Write(*again));
            DestroySingleObject(again);
        }
        DestroySingleObject(clip);
    }
    return 0;
}
