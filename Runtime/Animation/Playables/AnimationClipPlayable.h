#pragma once

// The leaf of every animation graph: one clip played at the node's own time into the output it is
// handed (values, root motion and, for humanoid rigs, the human pose), and the clip events that
// fall into the last step. Inside a controller the state machine sets its time, speed and state
// every update; played directly, it advances its own time from the director's frames. Also the
// animation set that binds an animator's clips to its values and the clip memory set kept beside
// it. Binding, time changes and release on the main thread; Evaluate and the event gathering in
// the animator's evaluation job.

#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/ClipValues.h"
#include "Runtime/Veltrin/MuscleClip.h"

#include <cstdint>

namespace veltrin::animation
{
struct StateMachineMemory;
}

// One clip of an animation set: the clip, its total curve count and where its curves land in the
// animator's values.
struct AnimationSetClip
{
    AnimationClip* clip = nullptr;
    uint32_t totalCurveCount = 0;
    // Its seven index arrays are owned by the set.
    veltrin::animation::ClipValueIndices binding;
};

// AnimationSet::flags bits.
enum AnimationSetFlags : uint8_t
{
    // Some clip of the set has motion curves.
    kAnimationSetRootMotionCurves = 1,
};

// The clips of one controller bound to the animated values, with what the value copy and the
// layers need besides. Built once with its clip set bindings through CreateAnimationSet, over the
// whole value layout (an animator that binds fewer values reads the leading ones), and read-only
// afterwards; every animator of the controller shares it.
struct AnimationSet
{
    uint32_t layerCount = 0;
    uint32_t clipCount = 0;
    AnimationSetClip* clips = nullptr;
    uint32_t valueCount = 0;
    // Per controller value, the animated value that drives it; -1 when no curve does.
    int32_t* curveOfValue = nullptr;
    veltrin::ValueArrayConstant* valuesConstant = nullptr;
    veltrin::ValueArrayMask** layerValueMasks = nullptr;
    int32_t gravityWeightIndex = -1;
    int32_t objectReferenceStride = -1;
    uint8_t flags = 0;
};

inline bool HasRootMotionCurves(const AnimationSet& set)
{
    return (set.flags & kAnimationSetRootMotionCurves) != 0;
}

// Null when the allocator is exhausted (what was made is released again).
AnimationSet* CreateAnimationSet(uint32_t layerCount, uint32_t clipCount, uint32_t valueCount,
                                 veltrin::memory::Allocator& allocator);
// Also every layer mask, every clip entry's index arrays and the values constant. Null is ignored.
void DestroyAnimationSet(AnimationSet* set, veltrin::memory::Allocator& allocator);

// Per clip of a set, its sampling state (null for a missing clip or one without runtime data), and
// one curve value block shared by them, sized for the largest.
struct AnimationClipMemorySet
{
    uint32_t clipCount = 0;
    veltrin::animation::ClipSamplingState** samplingStates = nullptr;
    veltrin::animation::ClipCurveValues* curveValues = nullptr;
};

AnimationClipMemorySet* CreateClipMemorySet(const AnimationSet& set, bool useStoredCurveCounts,
                                            veltrin::memory::Allocator& allocator);
void DestroyClipMemorySet(AnimationClipMemorySet* memorySet, veltrin::memory::Allocator& allocator);

// Clip event modes: bits set by the state machine for the step being evaluated.
enum ClipEventMode : int32_t
{
    kClipEventEntered = 1,
    kClipEventLeft = 2,
    kClipEventUnassigned = 128,
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    ~AnimationClipPlayable() override;

    void PrepareFrame(const PlayableFrameData& data) override;
    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }
    void ReleaseResources() override;
    void AllocateMemory(const AnimationPlayableEvaluationConstant& constant) override;
    void Evaluate(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                  veltrin::PoseOutput& output) override;
    void CollectClips(std::vector<AnimationClip*>& clips) override;
    void CollectClipEventInfos(std::vector<AnimationClipEventInfo>& infos, float weight) override;
    void ReleaseBindings() override;
    Object* GetSource() const override;
    void SetEventMode(int32_t mode) override { m_EventMode = mode; }

    void SetClip(AnimationClip* clip) { m_Clip = clip; }
    AnimationClip* GetClip() const { return m_Clip; }
    float GetPreviousTime() const { return m_PreviousTime; }
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetWriteDefaults(bool writeDefaults) { m_WriteDefaults = writeDefaults; }
    // 0 never evaluated, 1 first evaluation, 2 later.
    void SetEvaluationState(int32_t state) { m_EvaluationState = state; }
    int32_t GetEvaluationState() const { return m_EvaluationState; }
    int32_t GetEventMode() const { return m_EventMode; }
    // The state machine's memory, read when the clip is being left.
    void SetStateMemory(const veltrin::animation::StateMachineMemory* memory) { m_StateMemory = memory; }
    AnimatorStateInfo& GetStateInfo() { return m_StateInfo; }
    // The factor of the frame's delta when the node advances its own time.
    void SetAdvanceSpeed(float speed) { m_AdvanceSpeed = speed; }
    const veltrin::animation::ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }

private:
    // The record with a destructor only that every clip node carries.
    struct Memory
    {
        virtual ~Memory() = default;
    };

    void ReleaseSamplingState();
    void EvaluateWithoutClip(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                             veltrin::PoseOutput& output);

    Memory m_Memory;
    const veltrin::animation::ClipMuscleConstant* m_ClipConstant = nullptr;
    const veltrin::animation::ClipValueIndices* m_Binding = nullptr;
    veltrin::animation::ClipSamplingState* m_SamplingState = nullptr;
    // The clip's sampled curve values, made with the sampling state so that evaluating allocates
    // nothing.
    veltrin::animation::ClipCurveValues* m_CurveValues = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    bool m_WriteDefaults = true;
    int32_t m_EvaluationState = 0;
    int32_t m_EventMode = kClipEventUnassigned;
    const veltrin::animation::StateMachineMemory* m_StateMemory = nullptr;
    AnimatorStateInfo m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    float m_AdvanceSpeed = 1.0f;
    uint32_t m_LastFrameId = 0;
};
