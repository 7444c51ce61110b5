#include "Runtime/Animation/Playables/AnimationClipPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/ClipMotion.h"
#include "Runtime/Veltrin/Human/HumanClipMotion.h"
#include "Runtime/Veltrin/MotionOutput.h"
#include "Runtime/Veltrin/MuscleClipTransforms.h"
#include "Runtime/Veltrin/StateMachine.h"

#include <cmath>

using veltrin::animation::ClipMuscleConstant;

namespace
{
// A runtime constant the node can sample: one that has its curves.
const ClipMuscleConstant* SampleableConstant(const AnimationClip* clip)
{
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    return constant != nullptr && !constant->m_Clip.IsNull() ? constant : nullptr;
}

float ClipLength(const AnimationClip* clip)
{
    return clip != nullptr ? clip->GetDuration() : 0.0f;
}

// The three value arrays a loop blend or an additive layer needs, from the temporary allocator.
struct StartStopValues
{
    veltrin::ValueArray* start = nullptr;
    veltrin::ValueArray* stop = nullptr;
    veltrin::ValueArray* reference = nullptr;
    veltrin::memory::Allocator& allocator;

    explicit StartStopValues(veltrin::memory::Allocator& temp) : allocator(temp) {}
    ~StartStopValues()
    {
        veltrin::DestroyValueArray(start, allocator);
        veltrin::DestroyValueArray(stop, allocator);
        veltrin::DestroyValueArray(reference, allocator);
    }
    bool Create(const veltrin::ValueArrayConstant* constant)
    {
        start = veltrin::CreateValueArray(constant, allocator);
        stop = veltrin::CreateValueArray(constant, allocator);
        reference = veltrin::CreateValueArray(constant, allocator);
        return start != nullptr && stop != nullptr && reference != nullptr;
    }
};

// The motion transform taken out of a generic rig's root-motion bone chain, in the given values:
// the bone keeps its animated global placement.
void RemoveMotionFromRootBone(const AnimationPlayableEvaluationConstant& constant, const veltrin::xform& motion,
                              veltrin::ValueArray& values, veltrin::SkeletonPose& local, veltrin::SkeletonPose& global)
{
    const veltrin::animation::AvatarConstant& avatar = *constant.avatarConstant;
    const veltrin::Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    const int32_t* nodeMap = avatar.m_RootMotionSkeletonIndexArray.Get();
    const int32_t last = int32_t(skeleton.m_Count) - 1;
    veltrin::animation::ValuesToPoseChain(skeleton, *avatar.m_AvatarSkeletonPose, values, constant.skeletonNodeValueIndices,
                                          nodeMap, local, last, -1);
    veltrin::skeleton::LocalToGlobalPose(skeleton, local, global);
    // The chain above the bone now carries the motion; the bone's local transform is taken from
    // its unchanged global one.
    local.m_X[0] = motion;
    if (avatar.m_RootMotionBoneIndex >= 1 && last >= 1)
    {
        veltrin::skeleton::LocalToGlobalChain(skeleton, local, global, last - 1, 0);
        veltrin::skeleton::GlobalToLocalChain(skeleton, global, local, last, last);
    }
    local.m_X[0] = veltrin::xform();
    veltrin::animation::PoseToValuesChain(skeleton, local, constant.skeletonNodeValueIndices, nodeMap, values, last, -1);
}

void ComputeRootBoneMotion(const AnimationPlayableEvaluationConstant& constant, veltrin::MotionOutput& motion,
                           veltrin::ValueArray& values, StartStopValues* loop, veltrin::memory::Allocator& temp)
{
    const veltrin::animation::AvatarConstant& avatar = *constant.avatarConstant;
    if (avatar.m_RootMotionSkeleton.IsNull() || avatar.m_AvatarSkeletonPose.IsNull() || constant.skeletonNodeValueIndices == nullptr)
        return;
    const uint32_t count = avatar.m_RootMotionSkeleton->m_Count;
    if (count == 0)
        return;
    veltrin::SkeletonPose* local = veltrin::skeleton::CreateSkeletonPose(count, temp);
    veltrin::SkeletonPose* global = veltrin::skeleton::CreateSkeletonPose(count, temp);
    if (local != nullptr && global != nullptr)
    {
        if (loop != nullptr)
        {
            RemoveMotionFromRootBone(constant, motion.motionStartX, *loop->start, *local, *global);
            RemoveMotionFromRootBone(constant, motion.motionStopX, *loop->stop, *local, *global);
        }
        RemoveMotionFromRootBone(constant, motion.motionX, values, *local, *global);
    }
    veltrin::skeleton::DestroySkeletonPose(global, temp);
    veltrin::skeleton::DestroySkeletonPose(local, temp);
}

// The body transform of an additive humanoid layer, composed with the motion it carried.
veltrin::xform ComposeWithScale(const veltrin::xform& m, const veltrin::xform& x)
{
    veltrin::xform result;
    result.t = m.t + veltrin::quatMulVec(m.q, m.s * x.t);
    result.q = veltrin::qmul(veltrin::normalize4(m.q), x.q);
    result.s = m.s * x.s;
    return result;
}
} // namespace

// --- animation set ---

namespace
{
const veltrin::ValueArray& EmptyValues()
{
    static const veltrin::ValueArray empty;
    return empty;
}

void DestroyValueIndexArrays(veltrin::animation::ClipValueIndices& indices, veltrin::memory::Allocator& allocator)
{
    for (const int16_t* array : {indices.positionIndices, indices.quaternionIndices, indices.eulerIndices, indices.eulerOrders,
                                 indices.scaleIndices, indices.floatIndices, indices.intIndices})
        veltrin::memory::Delete(allocator, const_cast<int16_t*>(array));
    indices = veltrin::animation::ClipValueIndices();
}
} // namespace

AnimationSet* CreateAnimationSet(uint32_t layerCount, uint32_t clipCount, uint32_t valueCount,
                                 veltrin::memory::Allocator& allocator)
{
    AnimationSet* set = veltrin::memory::New<AnimationSet>(allocator);
    if (set == nullptr)
        return nullptr;
    set->layerCount = layerCount;
    set->clipCount = clipCount;
    set->valueCount = valueCount;
    bool ok = true;
    bool allOk = true;
    set->clips = veltrin::memory::NewArray<AnimationSetClip>(allocator, clipCount, ok);
    allOk = allOk && ok;
    set->curveOfValue = veltrin::memory::NewArray<int32_t>(allocator, valueCount, ok);
    allOk = allOk && ok;
    for (uint32_t i = 0; set->curveOfValue != nullptr && i < valueCount; ++i)
        set->curveOfValue[i] = -1;
    set->layerValueMasks = veltrin::memory::NewArray<veltrin::ValueArrayMask*>(allocator, layerCount, ok);
    allOk = allOk && ok;
    if (!allOk)
    {
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyAnimationSet(AnimationSet* set, veltrin::memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; set->layerValueMasks != nullptr && i < set->layerCount; ++i)
        veltrin::DestroyValueArrayMask(set->layerValueMasks[i], allocator);
    for (uint32_t i = 0; set->clips != nullptr && i < set->clipCount; ++i)
        DestroyValueIndexArrays(set->clips[i].binding, allocator);
    veltrin::memory::Delete(allocator, set->clips);
    veltrin::memory::Delete(allocator, set->curveOfValue);
    veltrin::memory::Delete(allocator, set->layerValueMasks);
    veltrin::DestroyValueArrayConstant(set->valuesConstant, allocator);
    veltrin::memory::Delete(allocator, set);
}

AnimationClipMemorySet* CreateClipMemorySet(const AnimationSet& set, bool useStoredCurveCounts,
                                            veltrin::memory::Allocator& allocator)
{
    AnimationClipMemorySet* memorySet = veltrin::memory::New<AnimationClipMemorySet>(allocator);
    if (memorySet == nullptr)
        return nullptr;
    memorySet->clipCount = set.clipCount;
    bool ok = true;
    memorySet->samplingStates = veltrin::memory::NewArray<veltrin::animation::ClipSamplingState*>(allocator, set.clipCount, ok);
    if (!ok)
    {
        DestroyClipMemorySet(memorySet, allocator);
        return nullptr;
    }
    uint32_t largest = 0;
    for (uint32_t j = 0; j < set.clipCount; ++j)
    {
        const AnimationSetClip& entry = set.clips[j];
        const ClipMuscleConstant* constant = SampleableConstant(entry.clip);
        if (constant == nullptr)
            continue;
        const uint32_t count = useStoredCurveCounts ? entry.totalCurveCount : veltrin::animation::GetClipCurveCount(*constant->m_Clip);
        memorySet->samplingStates[j] = veltrin::animation::CreateClipSamplingState(*constant->m_Clip, count, allocator);
        largest = count > largest ? count : largest;
    }
    memorySet->curveValues = veltrin::animation::CreateClipCurveValues(largest, allocator);
    return memorySet;
}

void DestroyClipMemorySet(AnimationClipMemorySet* memorySet, veltrin::memory::Allocator& allocator)
{
    if (memorySet == nullptr)
        return;
    for (uint32_t j = 0; memorySet->samplingStates != nullptr && j < memorySet->clipCount; ++j)
        veltrin::animation::DestroyClipSamplingState(memorySet->samplingStates[j], allocator);
    veltrin::memory::Delete(allocator, memorySet->samplingStates);
    veltrin::animation::DestroyClipCurveValues(memorySet->curveValues, allocator);
    veltrin::memory::Delete(allocator, memorySet);
}

// --- clip playable ---

AnimationClipPlayable::~AnimationClipPlayable()
{
    // A tree destroyed without its release walk would otherwise keep the sampling state forever.
    ReleaseSamplingState();
}

void AnimationClipPlayable::ReleaseSamplingState()
{
    veltrin::animation::DestroyClipSamplingState(m_SamplingState, m_Allocator);
    m_SamplingState = nullptr;
    veltrin::animation::DestroyClipCurveValues(m_CurveValues, m_Allocator);
    m_CurveValues = nullptr;
    // Found again by the next binding walk; until then the node plays no clip.
    m_ClipConstant = nullptr;
    m_Binding = nullptr;
}

void AnimationClipPlayable::PrepareFrame(const PlayableFrameData& data)
{
    if (GetPlayState() == kPlayStatePaused)
        return;
    if (data.frameId == m_LastFrameId)
        return;
    const float delta = float(data.time - data.lastTime);
    m_PreviousTime = m_Time;
    m_Time += m_AdvanceSpeed * delta;
    m_LastFrameId = data.frameId;

    m_EventMode = kClipEventUnassigned;
    if (m_EvaluationState == 1)
        m_EvaluationState = 2;
    else if (m_EvaluationState == 0 && delta != 0.0f)
    {
        m_EventMode = kClipEventEntered;
        m_EvaluationState = 1;
    }
}

void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = m_Time;
    m_Time = float(time);
}

void AnimationClipPlayable::ReleaseResources()
{
    if (m_MemoryBound)
        ReleaseSamplingState();
    m_MemoryBound = false;
    AnimationPlayable::ReleaseResources();
}

void AnimationClipPlayable::ReleaseBindings()
{
    if (m_MemoryBound)
        ReleaseSamplingState();
    m_MemoryBound = false;
}

void AnimationClipPlayable::AllocateMemory(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_MemoryBound && m_Clip != nullptr)
    {
        for (uint32_t j = 0; j < constant.clipCount; ++j)
        {
            const AnimationSetClip& entry = constant.clips[j];
            const ClipMuscleConstant* clipConstant = entry.clip == m_Clip ? SampleableConstant(entry.clip) : nullptr;
            if (clipConstant == nullptr)
                continue;
            const uint32_t count =
                constant.constantClip ? entry.totalCurveCount : veltrin::animation::GetClipCurveCount(*clipConstant->m_Clip);
            m_SamplingState = veltrin::animation::CreateClipSamplingState(*clipConstant->m_Clip, count, m_Allocator);
            m_CurveValues = veltrin::animation::CreateClipCurveValues(*clipConstant->m_Clip, m_Allocator);
            if (m_SamplingState != nullptr && m_CurveValues != nullptr)
            {
                m_Binding = &entry.binding;
                m_ClipConstant = clipConstant;
            }
            break;
        }
    }
    m_MemoryBound = true;
}

Object* AnimationClipPlayable::GetSource() const
{
    return m_Clip;
}

void AnimationClipPlayable::CollectClips(std::vector<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::EvaluateWithoutClip(const AnimationPlayableEvaluationConstant& constant,
                                                const AnimationPlayableEvaluationInput& input, veltrin::PoseOutput& output)
{
    const veltrin::ValueArray* underneath = input.referenceValues != nullptr ? input.referenceValues : constant.defaultValues;
    ClearEvaluationOutput(constant, output);
    if (!m_WriteDefaults)
    {
        // The values underneath pass through, all marked written.
        veltrin::SetValueArrayMask(*output.valueMask, true);
        if (underneath != nullptr)
            veltrin::CopyValueArrayMasked(*underneath, *output.values, *output.valueMask);
    }
}

void AnimationClipPlayable::Evaluate(const AnimationPlayableEvaluationConstant& constant,
                                     const AnimationPlayableEvaluationInput& input, veltrin::PoseOutput& output)
{
    const ClipMuscleConstant* clipConstant = m_ClipConstant;
    if (clipConstant == nullptr || m_SamplingState == nullptr || m_Binding == nullptr)
    {
        EvaluateWithoutClip(constant, input, output);
        return;
    }
    const ClipMuscleConstant& k = *clipConstant;
    const bool human = constant.isHuman;
    const bool rootMotion = constant.hasRootMotion;
    const bool additive = input.additive;
    veltrin::MotionOutput* motion = (human || rootMotion) ? output.motionOutput : nullptr;

    const float length = ClipLength(m_Clip);
    veltrin::animation::ClipMotionTime time;
    time.normalizedTime = length != 0.0f ? m_Time / length : 0.0f;
    time.previousNormalizedTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
    const int32_t target = input.avatarInput.targetIndex;
    time.targetIndex = target < 0 ? 0 : target > 5 ? 5 : target;
    time.targetNormalizedTime = input.avatarInput.targetTime;
    time.speed = m_Speed;
    time.mirror = m_Mirror;
    time.cycleOffset = m_CycleOffset;

    float u = 0.0f;
    float cycles = 0.0f;
    const float clipTime = veltrin::animation::ClipCycleTime(k.m_LoopTime, time.normalizedTime < 0.0f, time.normalizedTime,
                                                             k.m_StartTime, k.m_StopTime, k.m_CycleOffset + m_CycleOffset,
                                                             m_Speed, u, cycles);

    // The previous-time samples come first, so that forward play reads the key stream forward.
    if (motion != nullptr)
    {
        if (human)
            veltrin::animation::SamplePreviousHumanTransforms(k, time, *motion, *m_SamplingState);
        else
            veltrin::animation::ComputeGenericRootMotion(k, time, *motion, *m_SamplingState);
    }

    veltrin::memory::VeltrinAllocator temp(kMemTempAlloc);
    const veltrin::animation::Clip& curves = *k.m_Clip;
    veltrin::animation::ClipCurveValues* curveValues = m_CurveValues;
    if (curveValues == nullptr)
    {
        EvaluateWithoutClip(constant, input, output);
        return;
    }
    veltrin::animation::SampleClipCurves(curves, clipTime, *m_SamplingState, *curveValues);

    const veltrin::ValueArray* base =
        m_WriteDefaults || input.referenceValues == nullptr ? constant.defaultValues : input.referenceValues;
    veltrin::animation::ValuesFromClipOutput(base != nullptr ? *base : EmptyValues(), curveValues->values, *m_Binding, constant.objectReferenceStride,
                                             *output.values, *output.valueMask, !m_WriteDefaults);

    const bool loopBlend = k.m_LoopTime && k.m_LoopBlend;
    StartStopValues startStop(temp);
    const bool haveStartStop = (additive || loopBlend) && startStop.Create(constant.valuesConstant);
    if (haveStartStop)
        veltrin::animation::ValuesFromClipStartStop(k, *m_Binding, *output.valueMask, *startStop.start, *startStop.stop,
                                                    *startStop.reference);

    if (motion != nullptr)
    {
        const bool rootBone = !human && constant.avatarConstant != nullptr && constant.avatarConstant->m_RootMotionBoneIndex != -1;
        if (human && output.humanPose != nullptr)
        {
            veltrin::HumanPose& pose = *output.humanPose;
            veltrin::animation::ComputeHumanRootMotion(k, time, *curveValues, *motion, pose, *m_SamplingState);
            if (additive)
            {
                veltrin::HumanPose reference;
                veltrin::human::InitHumanPose(reference);
                if (!k.m_ValueArrayReferencePose.IsNull() && k.m_ValueArrayReferencePoseCount != 0)
                    veltrin::animation::HumanPoseFromCurveValues(k, k.m_ValueArrayReferencePose.Get(), reference);
                else
                    veltrin::animation::HumanPoseFromStartValues(k, k.m_ValueArrayDelta.Get(), reference);
                if (k.m_Mirror)
                    veltrin::human::MirrorHumanPose(reference);
                pose.m_RootX = ComposeWithScale(motion->motionX, pose.m_RootX);
                veltrin::human::SubtractHumanPose(pose, pose, reference);
                for (uint32_t g = 0; g < veltrin::kHumanGoalCount; ++g)
                    pose.m_GoalArray[g].m_X = veltrin::xform();
                veltrin::ClearMotionOutput(*motion);
            }
            if (output.secondHumanPose != nullptr)
                veltrin::human::CopyHumanPose(*output.secondHumanPose, pose, false);
        }
        else if (rootBone)
        {
            if (additive)
                veltrin::ClearMotionOutput(*motion);
            else
                ComputeRootBoneMotion(constant, *motion, *output.values, loopBlend && haveStartStop ? &startStop : nullptr, temp);
        }

        const int32_t gravity = constant.gravityWeightIndex;
        if (gravity != -1 && uint32_t(gravity) < output.values->m_FloatCount && output.valueMask->m_FloatValues[gravity])
            motion->gravityWeight = output.values->m_FloatValues[gravity];
        else if (human || rootBone)
            motion->gravityWeight = k.m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            motion->gravityWeight = 1.0f;

        // Displacements through the graph, so that mixing blends them; the finishing step divides
        // them back.
        if (!input.avatarInput.linearVelocityBlending)
        {
            const float dt = input.avatarInput.deltaTime;
            motion->velocity = motion->velocity * dt;
            motion->angularVelocity = motion->angularVelocity * dt;
        }
    }

    if (additive && haveStartStop)
        veltrin::SubtractValueArrayReference(*startStop.reference, *output.values, *output.valueMask);
    if (loopBlend && haveStartStop)
        veltrin::AddValueArrayOffset(*startStop.start, *startStop.stop, *output.values, *output.valueMask, u);
}

void AnimationClipPlayable::CollectClipEventInfos(std::vector<AnimationClipEventInfo>& infos, float weight)
{
    const ClipMuscleConstant* k = m_ClipConstant;
    const bool entered = (m_EventMode & kClipEventEntered) != 0;
    const bool left = (m_EventMode & kClipEventLeft) != 0;
    if (m_EvaluationState != 0 && m_Clip != nullptr && k != nullptr && !m_Clip->GetEvents().empty() &&
        (weight > 0.0f || entered || left))
    {
        AnimationClipEventInfo info;
        info.clip = m_Clip;
        info.stateInfo = m_StateInfo;
        info.clipInstanceId = m_Clip->GetInstanceID();
        info.weight = weight;
        info.speed = m_Speed * m_StateInfo.speedMultiplier;
        const float length = ClipLength(m_Clip);
        const float lengthOrOne = length != 0.0f ? length : 1.0f;
        const float cycleOffset = k->m_CycleOffset + m_CycleOffset;
        const bool reverse = m_Time < 0.0f;
        float u = 0.0f;
        float cycles = 0.0f;
        info.previousTime = veltrin::animation::ClipCycleTime(k->m_LoopTime, reverse, m_PreviousTime / lengthOrOne, k->m_StartTime,
                                                              k->m_StopTime, cycleOffset, m_Speed, u, cycles);
        info.time = veltrin::animation::ClipCycleTime(k->m_LoopTime, reverse, m_Time / lengthOrOne, k->m_StartTime, k->m_StopTime,
                                                      cycleOffset, m_Speed, u, cycles);
        if (entered)
        {
            // So that an event exactly at the entry time fires.
            if (!std::signbit(info.speed))
                info.previousTime -= 0.000001f;
            else
                info.previousTime += 0.000001f;
        }
        else if (left && k->m_LoopTime && m_StateMemory != nullptr)
        {
            // Events after the end of the transition that leaves the state are not this state's.
            const veltrin::animation::StateMachineMemory& machine = *m_StateMemory;
            float loops = 0.0f;
            const float b = veltrin::animation::ClipCycleTime(true, machine.m_TransitionStartTime < 0.0f,
                                                              machine.m_TransitionStartTime, k->m_StartTime, k->m_StopTime,
                                                              cycleOffset, m_Speed, u, loops);
            const float c = b == 0.0f && loops != 0.0f ? 1.0f : 0.0f;
            const float duration = machine.m_FixedTransition ? machine.m_TransitionDuration : length * machine.m_TransitionDuration;
            const float end = duration + b + length * c;
            if (end <= k->m_StopTime)
            {
                info.time = end;
                if (info.previousTime > end)
                    info.previousTime = end;
            }
        }
        infos.push_back(info);
    }
    AnimationPlayable::CollectClipEventInfos(infos, weight);
}
