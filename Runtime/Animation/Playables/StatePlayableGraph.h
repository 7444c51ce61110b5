#pragma once

// The playable graph a controller's state machines step over: their motion-set mixers and state
// playables are this system's animation nodes (a mixer per state, a clip node per clip, a pose node
// that captures), connected without asking the animator for a rebind. One per controller playable;
// used on the main thread by the state machine step.

#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Veltrin/StateMachine.h"

#include <vector>

struct AnimationSet;

class AnimationStatePlayableGraph final : public veltrin::animation::IStatePlayableGraph
{
public:
    using StatePlayable = veltrin::animation::StatePlayable;
    using StateMachineInput = veltrin::animation::StateMachineInput;

    static StatePlayable* ToState(AnimationPlayable* playable) { return reinterpret_cast<StatePlayable*>(playable); }
    static AnimationPlayable* ToAnimation(StatePlayable* playable) { return reinterpret_cast<AnimationPlayable*>(playable); }
    static const AnimationPlayable* ToAnimation(const StatePlayable* playable)
    {
        return reinterpret_cast<const AnimationPlayable*>(playable);
    }

    int32_t GetInputCount(const StatePlayable& playable) override;
    StatePlayable* GetInput(const StatePlayable& playable, int32_t port) override;
    float GetInputWeight(const StatePlayable& playable, int32_t port) override;
    void SetInputWeight(StatePlayable& playable, int32_t port, float weight) override;
    StatePlayable* CreateStateMixer(const StateMachineInput& input) override;
    // The clip list is the controller's AnimationSet, the overrides its RuntimeAnimatorController's
    // ClipOverrides; an index past the set plays nothing.
    StatePlayable* CreateClipPlayable(const StateMachineInput& input, uint32_t clipIndex) override;
    StatePlayable* CreatePosePlayable(const StateMachineInput& input) override;
    bool Connect(StatePlayable& source, StatePlayable& destination, int32_t destinationPort) override;
    void Disconnect(StatePlayable& destination, int32_t port) override;
    void DestroyTree(StatePlayable& playable, const StateMachineInput& input) override;
    bool PlaysClip(const StatePlayable& playable) override;
    float GetClipLength(const StatePlayable& playable) override;
    int32_t GetEventMode(const StatePlayable& playable) override;
    void SetEventMode(StatePlayable& playable, int32_t mode) override;
    void SetClipTime(StatePlayable& playable, const veltrin::animation::StateClipTime& time) override;
    void SetClipSettings(StatePlayable& playable, const veltrin::animation::BlendTreeClipSettings& settings) override;

    // The muscle clip constant of each clip of the set (null where there is none), for the
    // blend trees; kept until the next call. Null gives an empty list.
    void SetClips(const AnimationSet* set);
    veltrin::animation::BlendTreeClipList GetBlendTreeClips() const
    {
        return {uint32_t(m_ClipConstants.size()), m_ClipConstants.data()};
    }

private:
    std::vector<const veltrin::animation::ClipMuscleConstant*> m_ClipConstants;
};
