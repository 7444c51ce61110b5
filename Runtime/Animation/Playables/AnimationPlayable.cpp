/*
 * Supplies the default behaviour of a graph node, which mostly passes a request on to the present
 * inputs, and the free functions that walk, connect and frame the evaluation of a graph.
 * VisitControllerPlayables binds nodes to the constant; VisitPlayableGraph releases their memory
 * before DestroyTree gives the blocks back. Around the root's Evaluate, PrepareEvaluationOutput
 * clears the record and FinishEvaluationOutput fills in defaults, with the value mask carrying
 * what was written between the two. The graph-changed flag links connections to NeedsRebind: a
 * direct SetInputConnection raises it, while the system's own connect functions lower it again.
 */
#include "Runtime/Animation/Playables/AnimationPlayable.h"

#include "Runtime/Veltrin/MotionOutput.h"

AnimationPlayable::AnimationPlayable() : m_Allocator(kMemAnimation)
{
}

AnimationPlayable::~AnimationPlayable() = default;

void AnimationPlayable::ReleaseResources()
{
    // The call must stay qualified: ReleaseManagedHandle is overridden to call ReleaseResources,
    // so a virtual call here would recurse without end.
    Playable::ReleaseManagedHandle();
}

bool AnimationPlayable::SetInputConnection(Playable* input, int32_t port)
{
    const bool connected = Playable::SetInputConnection(input, port);
    // Raised whatever the base call returned, so a refused connection also leads to a rebind.
    m_GraphChanged = true;
    return connected;
}

void AnimationPlayable::AllocateMemory(const AnimationPlayableEvaluationConstant&)
{
    m_MemoryBound = true;
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(int32_t port) const
{
    // Every input of an animation node is an animation node: only this system connects them.
    return static_cast<AnimationPlayable*>(GetInput(port));
}

void AnimationPlayable::CollectClips(std::vector<AnimationClip*>& clips)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectClips(clips);
}

void AnimationPlayable::BeginEvaluation(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput* output)
{
    // Changes made up to now stop counting; a connection made later raises the flag for the next
    // NeedsRebind. The same output then goes down to the inputs, where a pose node may copy it.
    m_GraphChanged = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->BeginEvaluation(constant, output);
}

void AnimationPlayable::CollectClipEventInfos(std::vector<AnimationClipEventInfo>& infos, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectClipEventInfos(infos, weight * GetInputEntry(i).weight);
}

void AnimationPlayable::CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectControllerPlayables(playables);
}

void AnimationPlayable::InstantiateBehaviours(Animator& animator)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->InstantiateBehaviours(animator);
}

void AnimationPlayable::DestroyBehaviours()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->DestroyBehaviours();
}

void AnimationPlayable::ReleaseBindings()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->ReleaseBindings();
}

void AnimationPlayable::LinkDependencies(ObjectUserList& users)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->LinkDependencies(users);
}

bool AnimationPlayable::NeedsRebind()
{
    bool needed = m_GraphChanged;
    // The input's call stands left of the || on purpose: with the operands swapped, an already
    // true result would skip the remaining inputs.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            needed = input->NeedsRebind() || needed;
    return needed;
}

void AnimationPlayable::DestroyTree(veltrin::memory::Allocator& allocator)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->DestroyTree(allocator);
    // Must come last, because it ends this node's life and with it the input list the loop reads.
    Destroy(allocator);
}

void AnimationPlayable::Destroy(veltrin::memory::Allocator& allocator)
{
    // The destructor is virtual, so the derived node is torn down before its block goes back. The
    // address must be the one the allocator handed out.
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

void VisitPlayableGraph(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        VisitPlayableGraph(playable->GetAnimationInput(i));
    playable->ReleaseResources();
}

void VisitControllerPlayables(AnimationPlayable* playable, const AnimationPlayableEvaluationConstant& constant)
{
    if (playable == nullptr)
        return;
    playable->AllocateMemory(constant);
    // The input count is read after AllocateMemory, so inputs a node adds while binding are
    // visited too.
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        VisitControllerPlayables(playable->GetAnimationInput(i), constant);
}

bool ConnectAnimationPlayables(AnimationPlayable* source, AnimationPlayable* destination, int32_t sourcePort,
                               int32_t destinationPort)
{
    const bool connected = Playable::Connect(source, destination, sourcePort, destinationPort);
    // Connecting can raise the flag on the nodes through SetInputConnection; both ends are lowered
    // again, even if the connection failed.
    if (source != nullptr)
        source->ClearGraphChanged();
    if (destination != nullptr)
        destination->ClearGraphChanged();
    return connected;
}

void DisconnectAnimationPlayableInput(AnimationPlayable* playable, int32_t port)
{
    if (playable == nullptr)
        return;
    Playable::Disconnect(playable, port);
    playable->ClearGraphChanged();
}

veltrin::PoseOutput* CreateEvaluationOutput(const AnimationPlayableEvaluationConstant& constant,
                                            veltrin::memory::Allocator& allocator)
{
    return veltrin::CreatePoseOutput(constant.valuesConstant, constant.hasRootMotion ? 1u : 0u, constant.isHuman,
                                     constant.noSecondPose ? 1u : 0u, allocator);
}

// The record borrows the avatar output's arrays and poses, so it must not outlive them or be
// destroyed as an output of its own.
veltrin::PoseOutput AvatarEvaluationOutput(veltrin::AvatarOutput& output, const veltrin::AvatarInput& input)
{
    veltrin::PoseOutput frame;
    frame.values = output.values;
    frame.valueMask = output.valueMask;
    frame.motionOutput = output.motionOutput;
    frame.humanPose = output.humanPose;
    frame.secondHumanPose = input.noHumanPose ? nullptr : output.baseHumanPose;
    return frame;
}

AnimationPlayableEvaluationInput AvatarEvaluationInput(const veltrin::AvatarInput& input)
{
    AnimationPlayableEvaluationInput frame;
    frame.avatarInput = input;
    frame.bodyMask = veltrin::human::FullHumanPoseMask();
    return frame;
}

// Values themselves are left as they were; a false mask entry is what marks them as unwritten.
void ClearEvaluationOutput(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput& output)
{
    if (output.valueMask != nullptr)
        veltrin::SetValueArrayMask(*output.valueMask, false);
    if ((constant.hasRootMotion || constant.isHuman) && output.motionOutput != nullptr)
        veltrin::ClearMotionOutput(*output.motionOutput);
    if (constant.isHuman)
    {
        if (output.humanPose != nullptr)
            veltrin::human::ResetHumanPose(*output.humanPose);
        if (output.secondHumanPose != nullptr)
            veltrin::human::ResetHumanPose(*output.secondHumanPose);
    }
}

void PrepareEvaluationOutput(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput&,
                             veltrin::PoseOutput& output)
{
    ClearEvaluationOutput(constant, output);
}

void FinishEvaluationOutput(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                            veltrin::PoseOutput& output)
{
    if (output.valueMask != nullptr)
    {
        // With a written mask of {true, false} the inversion gives {false, true}, so the masked
        // copy below touches the second value alone.
        veltrin::InvertValueArrayMask(*output.valueMask);
        if (constant.defaultValues != nullptr && output.values != nullptr)
            veltrin::CopyValueArrayMasked(*constant.defaultValues, *output.values, *output.valueMask);
    }
    if (!(constant.hasRootMotion || constant.isHuman) || output.motionOutput == nullptr)
        return;
    veltrin::MotionOutput& motion = *output.motionOutput;
    const float dt = input.avatarInput.deltaTime;
    // Stored ahead of the early returns, so the step's time is recorded even when the velocities
    // are left as displacements or zeroed.
    motion.deltaTime = dt;
    if (input.avatarInput.linearVelocityBlending)
        return;
    // A step without time has no velocity and would divide by zero. Otherwise a displacement of
    // 0.1 over 0.02 seconds becomes a velocity of 5.
    if (dt == 0.0f)
    {
        motion.velocity = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
        motion.angularVelocity = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const veltrin::float4 divisor(dt, dt, dt, dt);
    motion.velocity = motion.velocity / divisor;
    motion.angularVelocity = motion.angularVelocity / divisor;
}
