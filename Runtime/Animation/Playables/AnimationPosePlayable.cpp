/*
 * Keeps one pose record of its own and plays it back as its output. AllocateMemory makes the
 * record, BeginEvaluation fills it when a capture is pending, and Evaluate copies it out through
 * the input's body mask.
 */
#include "Runtime/Animation/Playables/AnimationPosePlayable.h"

AnimationPosePlayable::~AnimationPosePlayable()
{
    // A tree destroyed without its release walk would otherwise keep the stored pose forever.
    veltrin::DestroyPoseOutput(m_StoredOutput, m_Allocator);
}

void AnimationPosePlayable::ReleaseResources()
{
    if (m_MemoryBound)
    {
        veltrin::DestroyPoseOutput(m_StoredOutput, m_Allocator);
        m_StoredOutput = nullptr;
    }
    m_MemoryBound = false;
    AnimationPlayable::ReleaseResources();
}

void AnimationPosePlayable::AllocateMemory(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_MemoryBound && m_StoredOutput == nullptr)
        m_StoredOutput = CreateEvaluationOutput(constant, m_Allocator);
    // Set even when the record could not be made, so allocation is not tried again until a
    // release; Evaluate then yields a cleared output.
    m_MemoryBound = true;
}

void AnimationPosePlayable::Evaluate(const AnimationPlayableEvaluationConstant& constant,
                                     const AnimationPlayableEvaluationInput& input, veltrin::PoseOutput& output)
{
    if (m_StoredOutput == nullptr)
    {
        ClearEvaluationOutput(constant, output);
        return;
    }
    veltrin::CopyPoseOutput(*m_StoredOutput, output, constant.hasRootMotion ? 1u : 0u, constant.isHuman, input.bodyMask);
}

void AnimationPosePlayable::BeginEvaluation(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput* output)
{
    // The request stays pending until both an output and a record exist, then is spent, so later
    // steps do not overwrite the pose.
    if (m_Capture && output != nullptr && m_StoredOutput != nullptr)
    {
        veltrin::CopyPoseOutput(*output, *m_StoredOutput, constant.hasRootMotion ? 1u : 0u, constant.isHuman,
                                veltrin::human::FullHumanPoseMask());
        m_Capture = false;
    }
    AnimationPlayable::BeginEvaluation(constant, output);
}
