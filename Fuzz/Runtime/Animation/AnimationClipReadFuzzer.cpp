// Reads the input as a stored animation clip in every read kind (native, byte-swapped and the
// converting read over the current layout), then asks the clip what its players ask: its time
// range, its events between times, and its rotation curves compressed again; the muscle clip the
// read hands out is evaluated as a clip player's evaluation job does it, root motion included. A
// clean native read writes what reads back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Veltrin/ClipMotion.h"
#include "Runtime/Veltrin/Human/HumanClipMotion.h"
#include "Runtime/Veltrin/MuscleClipTransforms.h"

namespace
{
TypeTree s_Tree;

// The previous-time transforms, the curves at the clip time, the generic and the humanoid root
// motion between pairs of normalised times in both directions, mirrored and not, for every body
// target; then the reference poses an additive humanoid layer takes.
void EvaluateMuscleClip(const veltrin::animation::ClipMuscleConstant& constant)
{
    using namespace veltrin::animation;
    if (constant.m_Clip.IsNull())
        return;
    const Clip& curves = *constant.m_Clip;
    veltrin::memory::ChainedAllocator allocator;
    ClipSamplingState* state = CreateClipSamplingState(curves, GetClipCurveCount(curves), allocator);
    ClipCurveValues* values = CreateClipCurveValues(curves, allocator);
    if (state == nullptr || values == nullptr)
        return;
    // Normalised times as play reaches them: inside the first cycle, on its end, several cycles on,
    // and backwards past the start.
    const float times[] = {0.0f, 0.3f, 1.0f, 2.7f, 7.6f, -0.25f, -1.5f, 0.3f};
    float previous = 0.0f;
    int32_t step = 0;
    for (float t : times)
    {
        ClipMotionTime time;
        time.previousNormalizedTime = previous;
        time.normalizedTime = t;
        time.targetIndex = step % 6;
        time.speed = step % 3 == 2 ? -1.0f : 1.0f;
        time.mirror = step % 2 == 1;
        veltrin::MotionOutput motion;
        veltrin::InitMotionOutput(motion);
        ComputeGenericRootMotion(constant, time, motion, *state);
        SamplePreviousHumanTransforms(constant, time, motion, *state);
        float u = 0.0f;
        float cycles = 0.0f;
        SampleClipCurves(curves, ClipTimeOfNormalizedTime(constant, time, t, u, cycles), *state, *values);
        veltrin::HumanPose pose;
        veltrin::human::InitHumanPose(pose);
        ComputeHumanRootMotion(constant, time, *values, motion, pose, *state);
        previous = t;
        ++step;
    }
    veltrin::HumanPose reference;
    veltrin::human::InitHumanPose(reference);
    HumanPoseFromStartValues(constant, constant.m_ValueArrayDelta.Get(), reference);
    if (!constant.m_ValueArrayReferencePose.IsNull() && constant.m_ValueArrayReferencePoseCount != 0)
        HumanPoseFromCurveValues(constant, constant.m_ValueArrayReferencePose.Get(), reference);
}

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
        if (const veltrin::animation::ClipMuscleConstant* muscle = clip->GetMuscleClip())
            EvaluateMuscleClip(*muscle);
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
