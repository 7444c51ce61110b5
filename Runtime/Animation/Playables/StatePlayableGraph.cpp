/*
 * Adapts the state machine's graph interface to the animation node classes. A StatePlayable handed
 * out here is really an AnimationPlayable pointer under another type, and the calls cast it back
 * before forwarding. Nodes are created from the allocator carried by the input, and DestroyTree
 * hands that input's allocator to the node. A clip node gets its clip at creation, by index and
 * after overrides, then takes its time and settings from the caller. The object's own state is the
 * list of clip constants that SetClips rebuilds for the blend trees.
 */
#include "Runtime/Animation/Playables/StatePlayableGraph.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimationMixerPlayable.h"
#include "Runtime/Animation/Playables/AnimationPosePlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"

namespace
{
using veltrin::animation::StatePlayable;

// Gives null when the node is not a clip node, which is how the clip methods below tell the kinds
// apart. The const_cast lets one helper serve both getters and setters, so a caller holding a
// const reference must not write through the result.
AnimationClipPlayable* AsClipPlayable(const StatePlayable& playable)
{
    return dynamic_cast<AnimationClipPlayable*>(const_cast<AnimationPlayable*>(AnimationStatePlayableGraph::ToAnimation(&playable)));
}

// With three clips in the set, index 3 fails the bound and gives null, as an empty slot does;
// neither case reaches the overrides.
AnimationClip* ResolveClip(const veltrin::animation::StateMachineInput& input, uint32_t clipIndex)
{
    const AnimationSet* set = static_cast<const AnimationSet*>(input.m_ClipList);
    AnimationClip* clip = set != nullptr && clipIndex < set->clipCount ? set->clips[clipIndex].clip : nullptr;
    const auto* overrides = static_cast<const RuntimeAnimatorController::ClipOverrides*>(input.m_ClipOverrides);
    if (clip == nullptr || overrides == nullptr)
        return clip;
    for (const auto& [original, replacement] : *overrides)
    {
        // Instance IDs are compared, so the original of a pair is matched without being
        // dereferenced here.
        if (original.GetInstanceID() != clip->GetInstanceID())
            continue;
        // The first pair naming the clip decides; a replacement that is gone keeps the clip.
        Object* object = replacement.IsNull() ? nullptr : DereferenceInstanceID(replacement.GetInstanceID());
        // The class test guards the static_cast: an ID that resolves to some other kind of object
        // also keeps the original clip.
        if (object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID))
            return static_cast<AnimationClip*>(object);
        return clip;
    }
    return clip;
}
} // namespace

int32_t AnimationStatePlayableGraph::GetInputCount(const StatePlayable& playable)
{
    return ToAnimation(&playable)->GetInputCount();
}

StatePlayable* AnimationStatePlayableGraph::GetInput(const StatePlayable& playable, int32_t port)
{
    const AnimationPlayable* node = ToAnimation(&playable);
    // A port outside the inputs gives null here, while the two weight methods pass the port on as
    // given.
    return port >= 0 && port < node->GetInputCount() ? ToState(node->GetAnimationInput(port)) : nullptr;
}

float AnimationStatePlayableGraph::GetInputWeight(const StatePlayable& playable, int32_t port)
{
    return ToAnimation(&playable)->GetInputWeight(port);
}

void AnimationStatePlayableGraph::SetInputWeight(StatePlayable& playable, int32_t port, float weight)
{
    ToAnimation(&playable)->SetInputWeight(port, weight);
}

StatePlayable* AnimationStatePlayableGraph::CreateStateMixer(const StateMachineInput& input)
{
    return ToState(CreateAnimationPlayable<AnimationMixerPlayable>(*input.m_Allocator));
}

StatePlayable* AnimationStatePlayableGraph::CreateClipPlayable(const StateMachineInput& input, uint32_t clipIndex)
{
    AnimationClipPlayable* playable = CreateAnimationPlayable<AnimationClipPlayable>(*input.m_Allocator);
    // A failed creation is reported as null, before the node is touched.
    if (playable == nullptr)
        return nullptr;
    // The clip may be null; the node is still created, and PlaysClip then answers false for it.
    playable->SetClip(ResolveClip(input, clipIndex));
    // The state machine drives its time.
    playable->SetPlayState(0);
    return ToState(playable);
}

StatePlayable* AnimationStatePlayableGraph::CreatePosePlayable(const StateMachineInput& input)
{
    AnimationPosePlayable* playable = CreateAnimationPlayable<AnimationPosePlayable>(*input.m_Allocator);
    if (playable != nullptr)
        playable->SetCapture(true);
    return ToState(playable);
}

bool AnimationStatePlayableGraph::Connect(StatePlayable& source, StatePlayable& destination, int32_t destinationPort)
{
    AnimationPlayable* node = ToAnimation(&destination);
    // A port equal to the input count names the slot just past the last one and is passed on as
    // -1. With two inputs, port 2 becomes -1, while 0 and 1 go through unchanged.
    const int32_t port = destinationPort == node->GetInputCount() ? -1 : destinationPort;
    return ConnectAnimationPlayables(ToAnimation(&source), node, 0, port);
}

void AnimationStatePlayableGraph::Disconnect(StatePlayable& destination, int32_t port)
{
    DisconnectAnimationPlayableInput(ToAnimation(&destination), port);
}

void AnimationStatePlayableGraph::DestroyTree(StatePlayable& playable, const StateMachineInput& input)
{
    AnimationPlayable* node = ToAnimation(&playable);
    // The visit needs a live node, so it has to come before the destruction; the node must not be
    // used afterwards.
    VisitPlayableGraph(node);
    node->DestroyTree(*input.m_Allocator);
}

bool AnimationStatePlayableGraph::PlaysClip(const StatePlayable& playable)
{
    const AnimationClipPlayable* clip = AsClipPlayable(playable);
    return clip != nullptr && clip->GetClip() != nullptr;
}

float AnimationStatePlayableGraph::GetClipLength(const StatePlayable& playable)
{
    const AnimationClipPlayable* clip = AsClipPlayable(playable);
    // Zero covers both a node without a clip and a clip of no length; PlaysClip tells the two
    // apart.
    return clip != nullptr && clip->GetClip() != nullptr ? clip->GetClip()->GetDuration() : 0.0f;
}

int32_t AnimationStatePlayableGraph::GetEventMode(const StatePlayable& playable)
{
    const AnimationClipPlayable* clip = AsClipPlayable(playable);
    return clip != nullptr ? clip->GetEventMode() : int32_t(kClipEventUnassigned);
}

void AnimationStatePlayableGraph::SetEventMode(StatePlayable& playable, int32_t mode)
{
    // The mode is set through the base class, so this call accepts nodes of other kinds, for which
    // GetEventMode reports kClipEventUnassigned.
    ToAnimation(&playable)->SetEventMode(mode);
}

void AnimationStatePlayableGraph::SetClipTime(StatePlayable& playable, const veltrin::animation::StateClipTime& time)
{
    AnimationClipPlayable* clip = AsClipPlayable(playable);
    if (clip == nullptr)
        return;
    // The second SetTime keeps the first as the previous time.
    clip->SetTime(time.previousTime);
    clip->SetTime(time.time);
    clip->SetStateMemory(time.memory);
    clip->SetEvaluationState(time.evaluationState);
    clip->SetWriteDefaults(time.writeDefaults);
    // The state info is filled by two methods: timing fields here, hashes and the loop flag in
    // SetClipSettings. Neither overwrites the other's fields.
    AnimatorStateInfo& info = clip->GetStateInfo();
    info.normalizedTime = time.normalizedTime;
    info.length = time.duration;
    info.speed = time.speed;
    info.speedMultiplier = time.speedModifier;
}

void AnimationStatePlayableGraph::SetClipSettings(StatePlayable& playable, const veltrin::animation::BlendTreeClipSettings& settings)
{
    AnimationClipPlayable* clip = AsClipPlayable(playable);
    if (clip == nullptr)
        return;
    clip->SetSpeed(settings.speed);
    clip->SetMirror(settings.mirror);
    clip->SetCycleOffset(settings.cycleOffset);
    AnimatorStateInfo& info = clip->GetStateInfo();
    info.nameHash = int32_t(settings.nameID);
    info.pathHash = int32_t(settings.pathID);
    info.fullPathHash = int32_t(settings.fullPathID);
    info.tagHash = int32_t(settings.tagID);
    info.loop = int32_t(settings.loop);
}

void AnimationStatePlayableGraph::SetClips(const AnimationSet* set)
{
    // Clearing first means a null set leaves an empty list. Pointers taken earlier from
    // GetBlendTreeClips must not be used after this call.
    m_ClipConstants.clear();
    if (set == nullptr)
        return;
    m_ClipConstants.reserve(set->clipCount);
    for (uint32_t i = 0; i < set->clipCount; ++i)
    {
        const AnimationClip* clip = set->clips[i].clip;
        // Empty slots are kept as null so that a position in this list equals the clip's index in
        // the set.
        m_ClipConstants.push_back(clip != nullptr ? clip->GetMuscleClip() : nullptr);
    }
}
