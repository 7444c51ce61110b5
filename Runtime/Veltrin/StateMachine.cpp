/*
 * Advances an animation state machine by one step and keeps its graph of playables in line with
 * it. EvaluateStateMachine gathers its arguments in a Step and works in a fixed order: finish the
 * move left by a completed transition, advance the current state, take up a requested state or
 * test transitions, then advance the destination and blend. Each motion set has a mixer whose port
 * 0 carries the current state and port 1 the destination. Times, indices and flags live in
 * StateMachineMemory between steps, so the order in which they are read and replaced matters.
 */
#include "Runtime/Veltrin/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrin::animation
{
// Null has two causes: the motion set lies past the state's table, or the table holds a negative
// index for it. Callers in this file take null as nothing to play for that motion set.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    return index < 0 ? nullptr : state.m_BlendTreeConstantArray[uint32_t(index)].Get();
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = memory::New<StateMachineMemory>(allocator, 8);
    if (memory == nullptr)
        return nullptr;
    bool ok = true;
    float* weights = memory::NewArray<float>(allocator, constant.m_MotionSetCount, ok, 4);
    if (!ok)
    {
        memory::Delete(allocator, memory);
        return nullptr;
    }
    // The count is stored next to the array it measures, and later loops over motion sets run to
    // this copy. The machine starts in the default state, with no state playables built until the
    // first evaluation.
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    memory->m_MotionSetAutoWeightArray = weights;
    memory->m_CurrentStateIndex = int32_t(constant.m_DefaultState);
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    memory::Delete(allocator, memory->m_MotionSetAutoWeightArray.Get());
    memory::Delete(allocator, memory);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant&, memory::Allocator& allocator)
{
    return memory::New<StateMachineOutput>(allocator, 8);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    memory::Delete(allocator, output);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount,
                                                   memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = memory::New<StateMachineWorkspace>(allocator, 8);
    if (workspace == nullptr)
        return nullptr;
    // The set is sized for the largest tree, through maxNodeCount, so one workspace can serve
    // whichever state is being evaluated.
    workspace->m_BlendTreeWorkspaceSet = CreateBlendTreeWorkspaceSet(constant.m_MotionSetCount, maxNodeCount, allocator);
    if (workspace->m_BlendTreeWorkspaceSet == nullptr)
    {
        memory::Delete(allocator, workspace);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyBlendTreeWorkspaceSet(workspace->m_BlendTreeWorkspaceSet, allocator);
    memory::Delete(allocator, workspace);
}
} // namespace veltrin::animation

namespace veltrin::animation
{
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

enum TransitionList
{
    kAnyStateList,
    kCurrentStateList,
    kNextStateList,
};

// Everything one step works with.
struct Step
{
    // Reference members stay writable through a const Step, which is why helpers that take const
    // Step& can still change the graph or the trigger flags. A Step lives on the stack of
    // EvaluateStateMachine and must not be kept beyond it.
    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;
    IStatePlayableGraph& graph;
    GotoStateInfo& request;
    float deltaTime;
};

// Without a sender there is nobody to stop the step. This is asked again after messages are sent,
// since a behaviour may switch its controller off while handling one.
bool Continues(const StateMachineInput& input)
{
    return input.m_BehaviourSender == nullptr || input.m_BehaviourSender->IsControllerActive();
}

const StateConstant& StateAt(const StateMachineConstant& constant, int32_t index)
{
    return *constant.m_StateConstantArray[uint32_t(index)];
}

// The sign is kept, because trunc rounds toward zero: 1.25 gives 0.25 and -0.25 gives -0.25.
float Fraction(float x)
{
    return x - std::trunc(x);
}

StatePlayable* Mixer(const Step& step, uint32_t motionSet)
{
    return step.output.m_MotionSetMixers != nullptr ? step.output.m_MotionSetMixers[motionSet] : nullptr;
}

StatePlayable* StatePlayableOn(const Step& step, uint32_t motionSet, int32_t port)
{
    StatePlayable* mixer = Mixer(step, motionSet);
    return mixer != nullptr ? step.graph.GetInput(*mixer, port) : nullptr;
}

// The blend trees' view of the state playables on one port of every motion-set mixer.
class StateBlendTreePlayables final : public BlendTreePlayables
{
public:
    explicit StateBlendTreePlayables(const Step& step) : m_Step(step) {}

    // Clears the weights left by an earlier evaluation, so that a leaf which gets no new weight
    // does not go on playing with its old one.
    void ClearInputWeights(uint32_t motionSet, int32_t port) override
    {
        if (StatePlayable* state = StatePlayableOn(m_Step, motionSet, port))
            for (int32_t j = 0, n = m_Step.graph.GetInputCount(*state); j < n; ++j)
                m_Step.graph.SetInputWeight(*state, j, 0.0f);
    }

    // A leaf whose input does not exist in the graph is passed over, so a state without playables
    // can still have its blend tree evaluated for its duration.
    void SetLeafInput(uint32_t motionSet, int32_t port, int32_t inputIndex, float weight,
                      const BlendTreeClipSettings& settings) override
    {
        StatePlayable* state = StatePlayableOn(m_Step, motionSet, port);
        if (state == nullptr || inputIndex < 0 || inputIndex >= m_Step.graph.GetInputCount(*state))
            return;
        m_Step.graph.SetInputWeight(*state, inputIndex, weight);
        if (StatePlayable* clip = m_Step.graph.GetInput(*state, inputIndex))
            m_Step.graph.SetClipSettings(*clip, settings);
    }

private:
    const Step& m_Step;
};

const ValueConstant* FindValue(const ValueArrayConstant* constant, uint32_t id)
{
    const int32_t index = FindValueIndex(constant, id);
    return index < 0 ? nullptr : &constant->m_ValueArray[uint32_t(index)];
}

// Clips without weight are set to unassigned whatever the mode passed in, so the mode reaches only
// clips that contribute to the result. Weights must therefore be up to date before this is called
// with a real mode.
void SetStateClipEventMode(Step& step, int32_t mode, int32_t port)
{
    for (uint32_t i = 0; i < step.memory.m_MotionSetCount; ++i)
    {
        StatePlayable* state = StatePlayableOn(step, i, port);
        if (state == nullptr)
            break;
        for (int32_t j = 0, n = step.graph.GetInputCount(*state); j < n; ++j)
            if (StatePlayable* clip = step.graph.GetInput(*state, j))
                step.graph.SetEventMode(*clip, step.graph.GetInputWeight(*state, j) > 0.0f ? mode : kStateEventModeUnassigned);
    }
}

bool StatePlayableHasWeight(const Step& step, uint32_t motionSet, int32_t port)
{
    // After an interruption port 0 holds a frozen pose instead of a state mixer with weighted
    // clips. Counting inputs would find nothing there, although the pose still has to be blended.
    if (port == 0 && step.memory.m_InInterruptedTransition)
        return true;
    StatePlayable* state = StatePlayableOn(step, motionSet, port);
    if (state == nullptr)
        return false;
    for (int32_t j = 0, n = step.graph.GetInputCount(*state); j < n; ++j)
        if (step.graph.GetInputWeight(*state, j) != 0.0f)
            return true;
    return false;
}

StatePlayable* CreateStatePlayable(Step& step, const StateConstant& state, uint32_t motionSet)
{
    StatePlayable* mixer = step.graph.CreateStateMixer(step.input);
    if (mixer == nullptr)
        return nullptr;
    // Only tree nodes with a clip get an input, appended in node order. With clips on nodes 1, 3
    // and 4 the inputs are 0, 1 and 2. A clip that cannot be connected is destroyed at once, as
    // nothing else would hold it.
    if (const BlendTreeConstant* tree = GetStateBlendTree(state, motionSet))
        for (uint32_t k = 0; k < tree->m_NodeCount; ++k)
        {
            const BlendTreeNodeConstant& node = *tree->m_NodeArray[k];
            if (node.m_ClipID == 0xFFFFFFFFu)
                continue;
            // Input indices are the clip nodes' ranks, which the blend tree's leaves refer to.
            StatePlayable* clip = step.graph.CreateClipPlayable(step.input, node.m_ClipID);
            if (clip != nullptr && !step.graph.Connect(*clip, *mixer, step.graph.GetInputCount(*mixer)))
                step.graph.DestroyTree(*clip, step.input);
        }
    return mixer;
}

void DestroyPort(Step& step, StatePlayable& mixer, int32_t port)
{
    if (StatePlayable* old = step.graph.GetInput(mixer, port))
    {
        // Disconnected first, so that the mixer does not point at a subtree that is being
        // destroyed.
        step.graph.Disconnect(mixer, port);
        step.graph.DestroyTree(*old, step.input);
    }
}

void BuildStatePlayables(Step& step, int32_t port)
{
    const StateConstant& state =
        StateAt(step.constant, port == 0 ? step.memory.m_CurrentStateIndex : step.memory.m_NextStateIndex);
    for (uint32_t i = 0; i < step.memory.m_MotionSetCount; ++i)
    {
        StatePlayable* mixer = Mixer(step, i);
        if (mixer == nullptr)
            continue;
        // Port 0 is only built when empty; an old subtree there would otherwise be lost.
        DestroyPort(step, *mixer, port);
        StatePlayable* playable = CreateStatePlayable(step, state, i);
        if (playable != nullptr && !step.graph.Connect(*playable, *mixer, port))
            step.graph.DestroyTree(*playable, step.input);
    }
}

void PromoteNextStatePlayables(Step& step)
{
    // Moves the destination's subtree from port 1 to port 0 once the transition is over. The old
    // state on port 0 is destroyed even when port 1 turns out to be empty; the evaluation then
    // finds port 0 empty and builds it anew.
    for (uint32_t i = 0; i < step.memory.m_MotionSetCount; ++i)
    {
        StatePlayable* mixer = Mixer(step, i);
        if (mixer == nullptr || step.graph.GetInputCount(*mixer) < 2)
            continue;
        DestroyPort(step, *mixer, 0);
        if (StatePlayable* next = step.graph.GetInput(*mixer, 1))
        {
            step.graph.Disconnect(*mixer, 1);
            step.graph.Connect(*next, *mixer, 0);
        }
    }
    step.memory.m_PromotePending = false;
}

// A new pose node that captures what its port last gave, in place of the port's subtree.
void FreezePort0(Step& step)
{
    for (uint32_t i = 0; i < step.memory.m_MotionSetCount; ++i)
    {
        StatePlayable* mixer = Mixer(step, i);
        if (mixer == nullptr)
            continue;
        DestroyPort(step, *mixer, 0);
        StatePlayable* pose = step.graph.CreatePosePlayable(step.input);
        if (pose != nullptr && !step.graph.Connect(*pose, *mixer, 0))
            step.graph.DestroyTree(*pose, step.input);
    }
    // TryTransitions has already set this flag for a transition that interrupts another, but a
    // requested state has not, so it relies on this line. While it is set, the current state's
    // time stands still and port 0 counts as having weight.
    step.memory.m_InInterruptedTransition = true;
}

// Evaluates the state's blend trees, which set the clip weights, then derives the state's duration
// and new normalized time and hands both to every clip on the port. The playables must be built
// beforehand. Time is normalized throughout: 1.0 is one full pass of the state, and clips get it
// multiplied by their own length.
void UpdateStateTime(Step& step, const StateConstant& state, int32_t port, bool restart)
{
    StateMachineMemory& m = step.memory;
    float& previousTime = port == 0 ? m.m_CurrentStatePreviousTime : m.m_NextStatePreviousTime;
    float& duration = port == 0 ? m.m_CurrentStateDuration : m.m_NextStateDuration;
    float& speedModifier = port == 0 ? m.m_CurrentStateSpeedModifier : m.m_NextStateSpeedModifier;
    const StateMachineInput& input = step.input;
    GotoStateInfo& request = step.request;

    StateBlendTreePlayables playables(step);
    float d = EvaluateStateBlendTrees(state, playables, *step.workspace.m_BlendTreeWorkspaceSet, step.workspace.m_ValuesConstant,
                                      input.m_Values, input.m_MotionSetWeights, input.m_BlendTreeClips, port);
    // The length divides the step further down, so 0 is replaced by 1.
    if (d == 0.0f)
        d = 1.0f;

    float modifier = 1.0f;
    // The parameter counts only if it exists, is a float and lies inside the float array;
    // otherwise the modifier stays 1.
    if (state.m_SpeedParamID != 0 && input.m_Values != nullptr)
        if (const ValueConstant* value = FindValue(step.workspace.m_ValuesConstant, state.m_SpeedParamID);
            value != nullptr && value->m_Type == kFloatType && value->m_Index < input.m_Values->m_FloatCount)
            modifier = input.m_Values->m_FloatValues[value->m_Index];
    speedModifier = modifier;

    // The state's own speed enters without its sign, which is passed on to the clips in
    // time.speed. With d = 2 and s = 0.5 the duration is 4 seconds, and a delta of 0.1 advances
    // the time by 0.025. A speed of 0 gives an infinite duration and no advance.
    const float s = modifier * std::fabs(state.m_Speed) * input.m_Speed;
    duration = s == 0.0f ? kInfinity : d / std::fabs(s);
    const float advance = s * input.m_DeltaTime / d;

    float t, p;
    // A request with state identifier 0 is the one TryTransitions writes for its own destination.
    // The overflow is in seconds and is divided by this state's duration: offset 0.25 and 0.2
    // seconds into a state of 4 seconds start it at 0.3. Flag and overflow are cleared so that the
    // next update advances normally.
    if (m.m_ActiveGotoState && request.m_StateID == 0)
    {
        // The first update of a transition's destination: it starts at the offset, plus what the
        // source ran past the exit time.
        t = request.m_NormalizedTimeOffset + request.m_TimeOverflow / duration;
        p = t - advance;
        m.m_ActiveGotoState = false;
        request.m_TimeOverflow = 0.0f;
    }
    else if (restart)
    {
        // A requested state has had its start time put in m_NextStatePreviousTime by
        // EvaluateStateMachine. The previous time is reckoned backward from it, so the clips still
        // see an interval of one step.
        t = m.m_NextStatePreviousTime + request.m_TimeOverflow / duration;
        p = t - advance;
        request.m_TimeOverflow = 0.0f;
    }
    else
    {
        t = previousTime + advance;
        p = previousTime;
    }

    int32_t& eventMode = port == 0 ? step.output.m_CurrentStateEventMode : step.output.m_NextStateEventMode;
    const int32_t assigned = input.m_EvaluationState == 1 ? kStateEventModeEntering : kStateEventModePlaying;
    const uint32_t motionSets = std::min(state.m_BlendTreeCount, m.m_MotionSetCount);
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        StatePlayable* playable = StatePlayableOn(step, i, port);
        const int32_t inputs = playable != nullptr ? step.graph.GetInputCount(*playable) : 0;
        if (playable != nullptr && GetStateBlendTree(state, i) != nullptr && inputs > 0)
        {
            for (int32_t j = 0; j < inputs; ++j)
            {
                StatePlayable* clip = step.graph.GetInput(*playable, j);
                if (clip == nullptr || !step.graph.PlaysClip(*clip))
                    continue;
                // A mode given earlier in the step is kept, and a clip without weight stays
                // unassigned. The blend trees have already run above, so these weights belong to
                // this step.
                if (step.graph.GetEventMode(*clip) == kStateEventModeUnassigned && step.graph.GetInputWeight(*playable, j) > 0.0f)
                    step.graph.SetEventMode(*clip, assigned);
                const float length = step.graph.GetClipLength(*clip);
                StateClipTime time;
                // Both ends of the interval are passed, so that a clip can tell which stretch of
                // time this step covered.
                time.time = t * length;
                time.previousTime = p * length;
                time.memory = &m;
                time.evaluationState = input.m_EvaluationState;
                time.writeDefaults = state.m_WriteDefaultValues;
                time.normalizedTime = t;
                time.duration = duration;
                time.speed = state.m_Speed;
                time.speedModifier = modifier;
                step.graph.SetClipTime(*clip, time);
            }
        }
        if (playable != nullptr && inputs == 0 && !state.m_WriteDefaultValues)
        {
            // Without defaults an empty state keeps the pose underneath.
            StatePlayable* pose = step.graph.CreatePosePlayable(input);
            if (pose != nullptr && !step.graph.Connect(*pose, *playable, 0))
                step.graph.DestroyTree(*pose, input);
        }
        if (eventMode == kStateEventModeUnassigned)
            eventMode = assigned;
    }
    // Written last, because the ordinary branch above reads the old value as the start of the
    // interval.
    previousTime = t;
}

// Triggers are only flagged here, not cleared, so conditions tested later in the same step still
// see them set. A condition of another mode, such as one that wants the trigger unset, does not
// use the trigger up.
void MarkTriggersToReset(const Step& step, uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions)
{
    if (step.workspace.m_TriggerResetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        if (condition.m_ConditionMode != kConditionModeIf)
            continue;
        if (const ValueConstant* value = FindValue(step.workspace.m_ValuesConstant, condition.m_EventID);
            value != nullptr && value->m_Type == kTriggerType)
            step.workspace.m_TriggerResetFlags[value->m_Index] = 1;
    }
}

// A selector transition with no conditions holds at once and can serve as the last, catch-all
// entry. That differs from EvaluateTransitionConditions, where a transition with neither
// conditions nor an exit time does not fire.
bool AllConditionsHold(const Step& step, const SelectorTransitionConstant& transition)
{
    if (step.input.m_Values == nullptr)
        return transition.m_ConditionConstantCount == 0;
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
        if (!EvaluateCondition(*transition.m_ConditionConstantArray[i], step.workspace.m_ValuesConstant, *step.input.m_Values))
            return false;
    return true;
}

// Follows a destination through selectors until it is a plain state index. Values from
// kSelectorStateEncodeKey upward name a selector, by their distance from that key. The first
// transition whose conditions hold is taken, and its triggers are marked. Where no state can be
// reached, the result is state 0. With two selectors the loop has three turns: two to pass them
// and one to return the index they lead to.
int32_t ResolveSelectorDestination(Step& step, uint32_t destination)
{
    const StateMachineConstant& c = step.constant;
    // Each selector passed at most once: a chain that comes back to one has no destination.
    for (uint32_t hops = 0; hops <= c.m_SelectorStateConstantCount; ++hops)
    {
        if (destination == kNoDestination || !Continues(step.input))
            return 0;
        if (destination < kSelectorStateEncodeKey)
            return int32_t(destination);
        const uint32_t index = destination - kSelectorStateEncodeKey;
        if (index >= c.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant& selector = *c.m_SelectorStateConstantArray[index];
        // Added by OR to the type the caller has just set, so the result records whether an entry,
        // an exit or both were passed.
        step.memory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        IStateMachineBehaviourSender* sender = step.input.m_BehaviourSender;
        if (sender != nullptr && sender->HasBehaviours())
        {
            sender->SendStateMachineMessage(selector.m_FullPathID, step.input.m_LayerIndex,
                                            selector.m_IsEntry ? kStateMachineEnterMessage : kStateMachineExitMessage);
            // The message may have switched the controller off. The 0 returned then is no real
            // choice; TryTransitions checks Continues itself before going on.
            if (!Continues(step.input))
                return 0;
        }
        const SelectorTransitionConstant* chosen = nullptr;
        for (uint32_t i = 0; i < selector.m_TransitionConstantCount && chosen == nullptr; ++i)
            if (AllConditionsHold(step, *selector.m_TransitionConstantArray[i]))
                chosen = selector.m_TransitionConstantArray[i].Get();
        if (chosen == nullptr)
            return 0;
        MarkTriggersToReset(step, chosen->m_ConditionConstantCount, chosen->m_ConditionConstantArray);
        destination = chosen->m_Destination;
    }
    return 0;
}

enum class TryResult
{
    kNone,
    kFired,
    kStopped,
};

// Goes through a list in order and starts the first transition that passes, so earlier entries
// have priority. The new transition is written to memory, and the request is refilled for the
// destination's first update. The building of playables and the blending are left to
// EvaluateStateMachine.
TryResult TryTransitions(Step& step, const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count, float before,
                         float now, int32_t listState, float& firedOvershoot)
{
    StateMachineMemory& m = step.memory;
    static const ValueArray kNoValues;
    const ValueArray& values = step.input.m_Values != nullptr ? *step.input.m_Values : kNoValues;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *list[i];
        const TransitionTest test =
            EvaluateTransitionConditions(transition, before, now, step.workspace.m_ValuesConstant, values);
        if (!test.fired)
            continue;
        // Self transitions are held back only while no transition runs. During one, going back to
        // the current state is a real change, since the machine is on its way elsewhere.
        if (!transition.m_CanTransitionToSelf && !m.m_InTransition &&
            transition.m_DestinationState == uint32_t(m.m_CurrentStateIndex))
            continue;
        MarkTriggersToReset(step, transition.m_ConditionConstantCount, transition.m_ConditionConstantArray);
        // Reads m_InTransition before the next line sets it; in the other order each transition
        // would look like an interruption.
        m.m_InInterruptedTransition = m.m_InTransition;
        m.m_InTransition = true;
        m.m_TransitionType = kTransitionTypeNormal;
        // The type has to be reset before this call, which adds the selector bits to it.
        m.m_NextStateIndex = ResolveSelectorDestination(step, transition.m_DestinationState);
        if (!Continues(step.input))
            return TryResult::kStopped;
        m.m_TransitionIndex = int32_t(i);
        m.m_TransitionSourceStateIndex = listState;
        m.m_TransitionDuration = transition.m_TransitionDuration;
        m.m_TransitionOffset = transition.m_TransitionOffset;
        m.m_TransitionTime = 0.0f;
        m.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : now;
        m.m_ActiveGotoState = true;
        m.m_FixedTransition = transition.m_HasFixedDuration;
        // Handed to the destination's first update.
        step.request.m_StateID = 0;
        step.request.m_NormalizedTimeOffset = m.m_TransitionOffset;
        // The overshoot is a fraction of the current state and becomes seconds here: 0.1 of a
        // state of 2 seconds is 0.2. An infinite duration gives 0, since 0 times infinity would be
        // NaN.
        step.request.m_TimeOverflow =
            std::isinf(m.m_CurrentStateDuration) ? 0.0f : test.overshoot * m.m_CurrentStateDuration;
        step.output.m_NextStateEventMode = kStateEventModeEntering;
        firedOvershoot = test.overshoot;
        return TryResult::kFired;
    }
    return TryResult::kNone;
}

// Pass 0 covers the any-state list, and the others cover the lists of the current state, the
// destination or both. Without an active transition that makes two. An interruption source not
// listed here gives 0 passes, so the active transition cannot be interrupted.
int32_t PassCount(const TransitionConstant* active)
{
    if (active == nullptr)
        return 2;
    switch (active->m_InterruptionSource)
    {
        case kInterruptionSourceSource:
        case kInterruptionSourceDestination:
            return 2;
        case kInterruptionSourceSourceThenDestination:
        case kInterruptionSourceDestinationThenSource:
            return 3;
        default:
            return 0;
    }
}

// Must agree with PassCount and OrderedInterruptionLimit, which count the same passes: changing
// the order here alone would cut the wrong list.
TransitionList PassList(const TransitionConstant* active, int32_t pass)
{
    if (pass == 0)
        return kAnyStateList;
    if (active == nullptr)
        return kCurrentStateList;
    switch (active->m_InterruptionSource)
    {
        case kInterruptionSourceDestination:
            return kNextStateList;
        case kInterruptionSourceSourceThenDestination:
            return pass == 1 ? kCurrentStateList : kNextStateList;
        case kInterruptionSourceDestinationThenSource:
            return pass == 1 ? kNextStateList : kCurrentStateList;
        default:
            return kCurrentStateList;
    }
}

// Runs the passes; false when the sender stopped the step.
bool RunTransitionPasses(Step& step, bool wasInTransition, float previousCurrentTime, const TransitionConstant* active,
                         bool& fired, float& firedOvershoot)
{
    StateMachineMemory& m = step.memory;
    const StateMachineConstant& c = step.constant;
    const int32_t passes = PassCount(active);
    // Where the active transition came from: 0 for the any-state list, 1 for the current state's
    // list, 2 for another state's, as when the destination's own transition interrupted an earlier
    // one.
    const int32_t kind = m.m_TransitionSourceStateIndex == -1                   ? 0
                         : m.m_TransitionSourceStateIndex == m.m_CurrentStateIndex ? 1
                                                                                   : 2;
    const int32_t limit = active != nullptr ? OrderedInterruptionLimit(active->m_InterruptionSource, kind) : -1;
    const int32_t activeIndex = m.m_TransitionIndex;
    for (int32_t p = 0; p < passes && !fired && !m.m_InDynamicTransition; ++p)
    {
        const TransitionList which = PassList(active, p);
        const OffsetPtr<OffsetPtr<TransitionConstant>>* list;
        uint32_t count;
        float now, before;
        int32_t listState;
        if (which == kAnyStateList)
        {
            list = &c.m_AnyStateTransitionConstantArray;
            count = c.m_AnyStateTransitionConstantCount;
        }
        else
        {
            const StateConstant& state = StateAt(c, which == kNextStateList ? m.m_NextStateIndex : m.m_CurrentStateIndex);
            list = &state.m_TransitionConstantArray;
            count = state.m_TransitionConstantCount;
        }
        // Take source-then-destination with the active transition at index 2 of the current
        // state's list, so that limit is 1. Pass 0 tries the whole any-state list, pass 1 only
        // entries 0 and 1, and pass 2 nothing. For kind 2 the list is not shortened, because the
        // active index counts within the list of the state it came from, which need not be the one
        // tried now.
        if (wasInTransition && active != nullptr && active->m_OrderedInterruption)
        {
            // Only what is listed before the active transition may interrupt it in its own list.
            if (limit >= 0 && limit < p)
                count = 0;
            else if (limit == p && kind != 2)
                count = std::min(count, uint32_t(std::max(activeIndex, 0)));
        }
        if (which == kNextStateList)
        {
            // The destination is advanced after the passes, so its stored time is where the last
            // step left it. The start of the interval is reckoned back from there, as no earlier
            // value is kept.
            now = m.m_NextStatePreviousTime;
            before = m.m_NextStateDuration == 0.0f ? now : now - step.deltaTime / m.m_NextStateDuration;
            listState = m.m_NextStateIndex;
        }
        else
        {
            // The current state has already been advanced, so its time from before that has to be
            // passed in. After an interruption it does not advance; both values are then equal and
            // no exit time is crossed.
            now = m.m_CurrentStatePreviousTime;
            before = previousCurrentTime;
            listState = which == kCurrentStateList ? m.m_CurrentStateIndex : -1;
        }
        const TryResult result = TryTransitions(step, *list, count, before, now, listState, firedOvershoot);
        if (result == TryResult::kStopped || !Continues(step.input))
            return false;
        fired = result == TryResult::kFired;
        step.output.m_Interrupted = wasInTransition && fired;
    }
    return true;
}
} // namespace

bool IsEvaluationStopped(const StateMachineInput& input)
{
    return !Continues(input);
}

// Full path, path and name are compared state by state, so a name match on a lower index wins over
// a full path match further on.
int32_t FindStateIndexById(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return int32_t(i);
    }
    return -1;
}

// The index has meaning only together with the source state: -1 selects the any-state list,
// anything else that state's own list. Null means no listed transition is active, as for a
// requested state, whose index is -1.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    if (memory.m_TransitionSourceStateIndex < 0)
        return index < constant.m_AnyStateTransitionConstantCount ? constant.m_AnyStateTransitionConstantArray[index].Get()
                                                                  : nullptr;
    if (uint32_t(memory.m_TransitionSourceStateIndex) >= constant.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = StateAt(constant, memory.m_TransitionSourceStateIndex);
    return index < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[index].Get() : nullptr;
}

// A condition on a missing parameter, or on one of the wrong type, is false in each mode, even for
// IfNot and NotEqual. Triggers are read from the bool array. Equals and NotEqual work on integers
// only, so they do not hold for a float.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant, const ValueArray& values)
{
    const ValueConstant* value = FindValue(valuesConstant, condition.m_EventID);
    if (value == nullptr)
        return false;
    const uint32_t index = value->m_Index;
    const bool isBool = (value->m_Type == kBoolType || value->m_Type == kTriggerType) && index < values.m_BoolCount;
    const bool isInt = value->m_Type == kInt32Type && index < values.m_IntCount;
    const bool isFloat = value->m_Type == kFloatType && index < values.m_FloatCount;
    const float threshold = condition.m_EventThreshold;
    switch (condition.m_ConditionMode)
    {
        case kConditionModeIf:
            return isBool && values.m_BoolValues[index];
        case kConditionModeIfNot:
            return isBool && !values.m_BoolValues[index];
        case kConditionModeGreater:
            return (isFloat && values.m_FloatValues[index] > threshold) ||
                   (isInt && float(values.m_IntValues[index]) > threshold);
        case kConditionModeLess:
            return (isFloat && values.m_FloatValues[index] < threshold) ||
                   (isInt && float(values.m_IntValues[index]) < threshold);
        case kConditionModeEquals:
            return isInt && float(values.m_IntValues[index]) == threshold;
        case kConditionModeNotEqual:
            return isInt && float(values.m_IntValues[index]) != threshold;
        default:
            return false;
    }
}

// An exit time has to be crossed between before and now, and then all conditions must hold as
// well. The interval excludes its start and includes its end, so two steps that meet exactly on
// the exit time do not both fire.
TransitionTest EvaluateTransitionConditions(const TransitionConstant& transition, float before, float now,
                                            const ValueArrayConstant* valuesConstant, const ValueArray& values)
{
    TransitionTest test;
    test.fired = transition.m_ConditionConstantCount != 0;
    if (transition.m_HasExitTime)
    {
        const float e = transition.m_ExitTime;
        bool crossed = false;
        if (e <= 1.0f)
        {
            // Looping states pass the exit time once per cycle.
            const float b = Fraction(before);
            const float c = Fraction(now);
            // Fractions still in order mean no wrap. Otherwise a cycle ended in between, and the
            // exit time lies either at the start of the new cycle or at the end of the old one.
            // From 0.95 to 1.05, an exit time of 0.02 is crossed with overshoot 0.03, and one of
            // 1.0 with overshoot 0.05.
            if (b <= c)
            {
                crossed = b < e && e <= c;
                test.overshoot = c - e;
            }
            else if (b - 1.0f < e && e <= c)
            {
                crossed = true;
                test.overshoot = c - e;
            }
            else if (b < e && e <= c + 1.0f)
            {
                crossed = true;
                test.overshoot = c + 1.0f - e;
            }
        }
        else
        {
            // Beyond 1 the exit time counts total passes and is compared without wrapping: 2.5 is
            // crossed once, halfway through the third pass.
            crossed = before < e && e <= now;
            test.overshoot = now - e;
        }
        // The local test may already hold fired and an overshoot by now, so a fresh result is
        // returned in its place.
        if (!crossed)
            return TransitionTest{};
        test.fired = true;
    }
    else if (transition.m_ConditionConstantCount == 0)
        return TransitionTest{};
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount && test.fired; ++i)
        test.fired = EvaluateCondition(*transition.m_ConditionConstantArray[i], valuesConstant, values);
    return test;
}

// Gives the pass in which the active transition's own list comes up, using the kind worked out in
// RunTransitionPasses. The any-state list is always pass 0. A result of -1 means that list is not
// among the passes, and then nothing is cut.
int32_t OrderedInterruptionLimit(InterruptionSource source, int32_t kind)
{
    if (kind == 0)
        return 0;
    switch (source)
    {
        case kInterruptionSourceSource:
            return kind == 1 ? 1 : -1;
        case kInterruptionSourceDestination:
            return kind == 2 ? 1 : -1;
        case kInterruptionSourceSourceThenDestination:
            return kind == 1 ? 1 : kind == 2 ? 2 : -1;
        case kInterruptionSourceDestinationThenSource:
            return kind == 2 ? 1 : kind == 1 ? 2 : -1;
        default:
            return -1;
    }
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    StateMachineMemory& m = memory;
    const uint32_t n = m.m_MotionSetCount;
    output.m_Interrupted = false;
    if (constant.m_StateConstantCount == 0 || input.m_Graph == nullptr)
    {
        // With no state or no graph there is nothing to show, so the motion sets fade out entirely
        // instead of keeping the weights of the last step.
        for (uint32_t i = 0; i < n; ++i)
            m.m_MotionSetAutoWeightArray[i] = 0.0f;
        return;
    }
    GotoStateInfo none;
    Step step{constant, input, output, memory, workspace, *input.m_Graph,
              input.m_GotoStateInfo != nullptr ? *input.m_GotoStateInfo : none, input.m_DeltaTime * input.m_Speed};
    IStatePlayableGraph& graph = step.graph;

    output.m_CurrentStateEventMode = kStateEventModeUnassigned;
    output.m_NextStateEventMode = kStateEventModeUnassigned;
    // Done before the promotion, so the Leaving and Entering modes of the last step are wiped on
    // both ports and the promoted clips start unassigned.
    SetStateClipEventMode(step, kStateEventModeUnassigned, 0);
    SetStateClipEventMode(step, kStateEventModeUnassigned, 1);

    // Has to come before the test for an empty port 0 and before the time update: the indices and
    // times in memory already describe the new state, while port 0 still holds the old one.
    if (m.m_PromotePending)
        PromoteNextStatePlayables(step);
    if (StatePlayable* mixer = Mixer(step, 0); mixer != nullptr && graph.GetInput(*mixer, 0) == nullptr)
        BuildStatePlayables(step, 0);
    for (uint32_t i = 0; i < n; ++i)
        if (StatePlayable* mixer = Mixer(step, i); mixer != nullptr && graph.GetInputCount(*mixer) > 0)
            graph.SetInputWeight(*mixer, 0, 1.0f);

    const float previousCurrentTime = m.m_CurrentStatePreviousTime;
    const StateConstant& current = StateAt(constant, m.m_CurrentStateIndex);
    if (!m.m_InInterruptedTransition)
        UpdateStateTime(step, current, 0, false);
    output.m_IKOnFeet = current.m_IKOnFeet;

    const bool wasInTransition = m.m_InTransition;
    // Follows the time update because the blend trees have only now set the weights. This value
    // stands unless a transition replaces it below.
    for (uint32_t i = 0; i < n; ++i)
        m.m_MotionSetAutoWeightArray[i] = StatePlayableHasWeight(step, i, 0) ? 1.0f : 0.0f;

    bool gotoStarted = false;
    // A request whose identifier matches no state leaves the flag set. When it is taken up, the
    // source indices become -1, so GetActiveTransition returns null, and the dynamic flag keeps
    // the transition passes from running until this transition ends.
    if (m.m_ActiveGotoState)
    {
        const int32_t k = FindStateIndexById(constant, step.request.m_StateID);
        if (k != -1)
        {
            const GotoStateInfo& g = step.request;
            gotoStarted = true;
            m.m_ActiveGotoState = false;
            m.m_InTransition = true;
            m.m_InDynamicTransition = true;
            m.m_NextStateIndex = k;
            m.m_TransitionIndex = -1;
            m.m_TransitionSourceStateIndex = -1;
            m.m_TransitionDuration = g.m_TransitionDuration;
            m.m_TransitionOffset = g.m_NormalizedTimeOffset;
            m.m_TransitionStartTime = m.m_CurrentStatePreviousTime;
            m.m_TransitionTime = g.m_NormalizedTransitionTime;
            m.m_FixedTransition = g.m_FixedDuration;
            m.m_NextStatePreviousTime = g.m_NormalizedTimeOffset + g.m_NormalizedTransitionTime;
            output.m_Interrupted = wasInTransition;
            output.m_NextStateEventMode = kStateEventModeEntering;
        }
    }

    const TransitionConstant* active = GetActiveTransition(constant, m);
    bool fired = false;
    float firedOvershoot = 0.0f;
    if (!gotoStarted && !m.m_InDynamicTransition &&
        !RunTransitionPasses(step, wasInTransition, previousCurrentTime, active, fired, firedOvershoot))
        return;

    // The blend reached so far becomes a fixed pose, from which the new transition starts without
    // a jump.
    if (output.m_Interrupted)
        FreezePort0(step);
    if (!m.m_InTransition)
        return;

    const bool started = fired || gotoStarted;
    StatePlayable* mixer0 = Mixer(step, 0);
    // Besides a fresh start, this covers a running transition whose port 1 is empty. It has to
    // precede UpdateStateTime, which sets weights and times on these playables.
    if (started || (mixer0 != nullptr && graph.GetInput(*mixer0, 1) == nullptr))
        BuildStatePlayables(step, 1);

    const bool fixed = m.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    const float currentDuration = m.m_CurrentStateDuration == 0.0f ? 1.0f : m.m_CurrentStateDuration;
    // A fixed transition counts in seconds, any other in fractions of the current state. With
    // length 0.25, a current state of 2 seconds and a delta of 0.1, the fixed form advances by 0.4
    // and the other by 0.2. In the step that fires, only the overshoot counts, since the rest of
    // the delta was spent in the source state.
    const float base = fired ? 0.0f : step.deltaTime / (fixed ? 1.0f : currentDuration);
    const float scale = fixed ? (std::isinf(m.m_CurrentStateDuration) ? 1.0f : m.m_CurrentStateDuration) : 1.0f;
    // A length of 0 adds a full 1, so the transition completes within this same step.
    m.m_TransitionTime += m.m_TransitionDuration == 0.0f ? 1.0f : (base + firedOvershoot * scale) / m.m_TransitionDuration;

    const StateConstant& next = StateAt(constant, m.m_NextStateIndex);
    UpdateStateTime(step, next, 1, m.m_InDynamicTransition && started);
    output.m_IKOnFeet = output.m_IKOnFeet || next.m_IKOnFeet;
    if (started)
        SetStateClipEventMode(step, kStateEventModeEntering, 1);

    const float w = std::clamp(m.m_TransitionTime, 0.0f, 1.0f);
    for (uint32_t i = 0; i < n; ++i)
    {
        StatePlayable* mixer = Mixer(step, i);
        // If only one side plays something, the mixer gives that side full weight and the fade
        // goes into the motion set's own weight. With w = 0.3 and clips only in the source, port 0
        // gets 1 and the motion set 0.7. If both sides play, the mixer blends 0.7 to 0.3 and the
        // motion set keeps its weight.
        const bool c = StatePlayableHasWeight(step, i, 0);
        const bool x = StatePlayableHasWeight(step, i, 1);
        float mix = w;
        if (!c && x)
        {
            m.m_MotionSetAutoWeightArray[i] = w;
            mix = 1.0f;
        }
        else if (!x && c)
        {
            m.m_MotionSetAutoWeightArray[i] = 1.0f - w;
            mix = 0.0f;
        }
        if (mixer != nullptr)
        {
            const int32_t ports = graph.GetInputCount(*mixer);
            if (ports > 0)
                graph.SetInputWeight(*mixer, 0, 1.0f - mix);
            if (ports > 1)
                graph.SetInputWeight(*mixer, 1, mix);
        }
    }

    if (m.m_TransitionTime >= 1.0f)
    {
        // The exit values must be saved before the current ones are overwritten below. Memory
        // moves to the new state now, but the playables stay where they are until the next step,
        // so the old clips remain on port 0 with their Leaving mode and m_PromotePending records
        // the move still to be made.
        m.m_ExitStateIndex = m.m_CurrentStateIndex;
        m.m_ExitStateDuration = m.m_CurrentStateDuration;
        m.m_ExitStateSpeedModifier = m.m_CurrentStateSpeedModifier;
        output.m_CurrentStateEventMode = kStateEventModeLeaving;
        SetStateClipEventMode(step, kStateEventModeLeaving, 0);
        m.m_InTransition = false;
        m.m_InInterruptedTransition = false;
        m.m_InDynamicTransition = false;
        m.m_TransitionTime = 0.0f;
        m.m_TransitionOffset = 0.0f;
        m.m_TransitionIndex = -1;
        m.m_TransitionSourceStateIndex = -1;
        m.m_CurrentStateIndex = m.m_NextStateIndex;
        m.m_CurrentStatePreviousTime = m.m_NextStatePreviousTime;
        m.m_CurrentStateDuration = m.m_NextStateDuration;
        m.m_CurrentStateSpeedModifier = m.m_NextStateSpeedModifier;
        m.m_PromotePending = true;
    }
}
} // namespace veltrin::animation
