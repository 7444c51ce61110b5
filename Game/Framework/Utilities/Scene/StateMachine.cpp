/*
 * Runs a machine of states that its owner ticks through Update, FixedUpdate and LateUpdate. Each
 * call reaches the current state's Tick, which tries the transitions in order and, when one holds,
 * runs Exit and returns 1; After then moves the machine to nextState, where null means finished.
 * Otherwise Tick runs the enter handler on the first tick of a visit and the handler of that tick
 * kind afterwards. The flags entering, ticking and active describe the visit between these calls,
 * and they let a handler call GoTo on its own machine in mid-tick.
 */
#include "Game/Framework/Utilities/Scene/StateMachine.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"

#include <cmath>
#include <cstdlib>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::String;

namespace
{
Ref<String> Text(const char* text)
{
    return String::New(text);
}

Ref<String> OrEmpty(const Ref<String>& text)
{
    return text.IsNull() ? Ref<String>(String::Empty()) : text;
}

void Warn(const char* message, const Ref<String>& name)
{
    MirelEngine::Debug::DebugLogWarningMessage(String::Concat(Text(message), Text("\""), OrEmpty(name), Text("\"")));
}

// "<Creator>b__0" gives "Creator"; a bound method's own name stays whole.
Ref<String> TransitionNameOf(Ref<String> methodName)
{
    if (methodName.IsNull())
        return String::Empty();
    if (methodName->GetLength() > 0 && methodName->GetChars()[0] == u'<')
    {
        // In "<Creator>b__0" the bracket closes at index 8, so 7 characters are taken from index
        // 1. Without a closing bracket the whole name is returned.
        const int32_t close = methodName->IndexOf(u'>');
        if (close > 0)
            return methodName->Substring(1, close - 1);
    }
    return methodName;
}
} // namespace

Transition::Transition(Ref<State> targetState, Ref<TransitionCondition> transitionCondition,
                       Ref<String> transitionName)
    : target(targetState)
    , condition(transitionCondition)
    , name(OrEmpty(transitionName))
{
}

Transition::Transition(Ref<State> targetState)
    : target(targetState)
    , name(String::Empty())
{
}

// Because entering starts out true, the first tick of any kind can run the enter handler. The step
// interval is settled here, so a later change of the engine's fixed step does not reach a state
// already made.
State::State(Ref<String> stateName, Ref<StateHandler> enter, Ref<StateUpdateHandler> update,
             Ref<StateUpdateHandler> fixedUpdate, Ref<StateUpdateHandler> lateUpdate, Ref<StateHandler> exit,
             float interval)
    : name(stateName)
    , onEnter(enter)
    , onUpdate(update)
    , onFixedUpdate(fixedUpdate)
    , onLateUpdate(lateUpdate)
    , onExit(exit)
    , transitions(TransitionArray::New(0))
    , entering(true)
    , stepInterval(interval > 0.0f ? interval : MirelEngine::Time::get_fixedDeltaTime())
{
}

int32_t State::Update(float deltaTime)
{
    return Tick(onUpdate.Get(), deltaTime);
}

int32_t State::FixedUpdate(float deltaTime)
{
    elapsedTime += deltaTime;
    stepAccumulator += deltaTime;
    const double interval = stepInterval;
    // With an interval of 0.02, a tick of 0.05 counts two steps and leaves about 0.01 for the next
    // tick. The loop needs an interval above 0 to end.
    while (stepAccumulator >= interval)
    {
        stepAccumulator -= interval;
        ++stepCount;
    }
    return Tick(onFixedUpdate.Get(), deltaTime);
}

int32_t State::LateUpdate(float deltaTime)
{
    return Tick(onLateUpdate.Get(), deltaTime);
}

// Transitions come before handlers, so a tick that fires runs the exit handler and no update
// handler. This holds on a first tick too: a transition that is already true leaves the state
// before its enter handler has run.
int32_t State::Tick(StateUpdateHandler* handler, float deltaTime)
{
    Ref<TransitionArray> walked = transitions;
    if (walked.IsNull())
    {
        // Ticked as a state without transitions.
        Warn("State has no transitions array: ", name);
        nextState = nullptr;
    }
    else
    {
        const int32_t count = walked->GetLength();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Transition> transition = (*walked)[i];
            if (transition->Evaluate())
            {
                // Set before Exit, so the exit handler can read where the state leads. Reset does
                // not clear it, because After reads it once the tick has returned.
                nextState = transition->get_Target();
                Exit();
                return 1;
            }
        }
    }
    // Exit clears this: a handler that made the machine leave ends the tick with the state left.
    ticking = true;
    if (entering)
    {
        nextState = nullptr;
        entering = false;
        if (!onEnter.IsNull())
            onEnter->Invoke(Ref<State>(this));
    }
    else if (handler != nullptr)
        handler->Invoke(Ref<State>(this), deltaTime);
    if (!ticking)
    {
        // Left as a transition leaves it; on its first tick Reset had nothing to forget yet.
        entering = true;
        // Not 1, because After would then replace the state that GoTo has just made current with
        // this state's nextState.
        return 0;
    }
    ticking = false;
    // Set only after a full tick. Reset does nothing without it, and event transitions ignore
    // events until then.
    active = true;
    return 0;
}

void State::Exit()
{
    ticking = false;
    if (!onExit.IsNull())
        onExit->Invoke(Ref<State>(this));
    Reset();
}

void State::Reset()
{
    if (!active)
        return;
    elapsedTime = 0.0f;
    stepCount = 0;
    entering = true;
    if (Ref<TransitionArray> walked = transitions; !walked.IsNull())
    {
        const int32_t count = walked->GetLength();
        for (int32_t i = 0; i < count; ++i)
            (*walked)[i]->Reset();
    }
    active = false;
}

// Replaces the whole array, so transitions added before a call to Then are dropped; add further
// ones after it.
void State::CompleteInto(Ref<State> next, Ref<TransitionCondition> completed)
{
    Ref<TransitionArray> only = TransitionArray::New(1);
    (*only)[0] = SR::New<Transition>(next, completed, String::Empty());
    transitions = only;
}

StepCountState::StepCountState(Ref<String> stateName, uint32_t required, Ref<StateHandler> enter,
                               Ref<StateUpdateHandler> update, Ref<StateUpdateHandler> fixedUpdate,
                               Ref<StateUpdateHandler> lateUpdate, Ref<StateHandler> exit, float interval)
    : State(stateName, enter, update, fixedUpdate, lateUpdate, exit, interval)
    , requiredStepCount(required)
{
    // Until Then is called with a successor, completing the state finishes the machine.
    Then(nullptr);
}

// FixedUpdate counts before the transitions are tried. With 3 steps required, an empty accumulator
// and fixed ticks of exactly one interval, the first tick enters, the second runs the fixed-update
// handler and the third leaves.
Ref<StepCountState> StepCountState::Then(Ref<State> next)
{
    Ref<StepCountState> self(this);
    CompleteInto(next, TransitionCondition::Bind<&StepCountState::IsComplete>(self));
    return self;
}

TimedState::TimedState(Ref<String> stateName, Ref<StateHandler> enter, Ref<StateUpdateHandler> update,
                       Ref<StateUpdateHandler> fixedUpdate, Ref<StateUpdateHandler> lateUpdate, Ref<StateHandler> exit,
                       float durationSeconds, float interval)
    : State(stateName, enter, update, fixedUpdate, lateUpdate, exit, interval)
    , duration(durationSeconds)
{
    Then(nullptr);
}

Ref<TimedState> TimedState::Then(Ref<State> next)
{
    Ref<TimedState> self(this);
    CompleteInto(next, TransitionCondition::Bind<&TimedState::IsComplete>(self));
    return self;
}

bool TimedState::IsComplete()
{
    // With a duration of 1 and an interval of 0.25, an elapsed 0.75 is exactly one interval away
    // and not yet complete, while 0.8 is. The second test catches a long tick that jumps further
    // past the end, such as from 0.5 to 1.5.
    return std::fabs(elapsedTime - duration) < stepInterval || elapsedTime >= duration;
}

EventTransition::EventTransition(Ref<State> ownerState, Ref<State> targetState, StateEvent& event)
    : Transition(targetState)
    , owner(ownerState)
{
    // Bound before the subscriber check, so that Evaluate has a condition to call even on a
    // transition that never fires.
    condition = TransitionCondition::Bind<&EventTransition::get_Fired>(Ref<EventTransition>(this));
    if (!event.HasSubscribers())
    {
        Warn("An event transition's event has no callbacks, so it never fires: ", ownerState->get_Name());
        return;
    }
    name = TransitionNameOf(event.m_Handlers->FirstEntry()->GetMethodName());
    event += SR::Delegate<void()>::Bind<&EventTransition::OnEventRaised>(Ref<EventTransition>(this));
}

void EventTransition::OnEventRaised()
{
    // Raised before the owner completed a tick of this visit, or after it left: lost.
    if (owner->get_Active())
        fired = true;
}

// Order is priority: when several transitions hold in one tick, the earliest added wins. A tick
// already walking the old array does not see the new transition until the next tick.
void StateExtensions::AddTransition(Ref<State> state, Ref<Transition> transition)
{
    Ref<TransitionArray> old = state->get_Transitions();
    const int32_t count = old.IsNull() ? 0 : old->GetLength();
    Ref<TransitionArray> grown = TransitionArray::New(count + 1);
    for (int32_t i = 0; i < count; ++i)
        (*grown)[i] = (*old)[i];
    (*grown)[count] = transition;
    state->set_Transitions(grown);
}

Ref<EventTransition> StateExtensions::AddEventTransition(Ref<State> state, Ref<State> target, StateEvent& event)
{
    Ref<EventTransition> transition = SR::New<EventTransition>(state, target, event);
    AddTransition(state, transition);
    return transition;
}

StateMachine::StateMachine(Ref<StateArray> machineStates)
    : states(machineStates)
{
    // With no states, current stays null and the machine counts as finished from the start.
    if (machineStates->GetLength() > 0)
        current = (*machineStates)[0];
}

bool StateMachine::After(int32_t fired)
{
    if (fired != 1)
        return false;
    current = current->get_NextState();
    return current.IsNull();
}

bool StateMachine::Update(float deltaTime)
{
    if (current.IsNull())
        return true;
    return After(current->Update(deltaTime));
}

bool StateMachine::FixedUpdate(float deltaTime)
{
    if (current.IsNull())
        return true;
    return After(current->FixedUpdate(deltaTime));
}

bool StateMachine::LateUpdate(float deltaTime)
{
    if (current.IsNull())
        return true;
    return After(current->LateUpdate(deltaTime));
}

Ref<State> StateMachine::FindState(Ref<String> stateName)
{
    const int32_t count = states->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<State> state = (*states)[i];
        if (String::Equals(state->get_Name(), stateName))
            return state;
    }
    return nullptr;
}

void StateMachine::GoTo(Ref<String> stateName)
{
    Ref<State> state = FindState(stateName);
    if (state.IsNull())
    {
        Warn("No state to go to: ", stateName);
        return;
    }
    GoTo(state);
}

void StateMachine::GoTo(Ref<State> state)
{
    if (state.IsNull())
    {
        Warn("No state to go to: ", nullptr);
        return;
    }
    // The exit handler runs while the old state is still current, and the new state is entered on
    // the machine's next tick. Going to the current state restarts it the same way.
    current->Exit();
    current = state;
}

void StateMachine::Reset()
{
    const int32_t count = states->GetLength();
    if (count > 0)
        current = (*states)[0];
    for (int32_t i = 0; i < count; ++i)
        (*states)[i]->Reset();
}

Ref<String> StateMachine::get_CurrentStateName()
{
    return current.IsNull() ? Ref<String>(String::Empty()) : current->get_Name();
}

float StateMachine::get_CurrentStateTime()
{
    return current.IsNull() ? 0.0f : current->get_ElapsedTime();
}

AutoStartStateMachine::AutoStartStateMachine(Ref<StateArray> machineStates)
    : StateMachine(machineStates)
{
    if (machineStates->GetLength() == 0)
        SR::Raise<System::ArgumentException>("%s", kNoStatesMessage);
    // A step of zero runs the enter handler and makes the state active without moving its clock,
    // so events raised right after construction already count. A transition that holds at once
    // fires instead.
    FixedUpdate(0.0f);
}

void AutoStartStateMachine::RaiseAndAdvance(Ref<StateMachine> machine, Ref<SR::Delegate<void()>> action)
{
    // Checked first, so a missing machine raises before the action has had any effect.
    if (machine.IsNull())
        SR::ThrowNullReference();
    action->Invoke();
    const float step = MirelEngine::Time::get_fixedDeltaTime();
    machine->FixedUpdate(step);
    machine->FixedUpdate(step);
}

void StateMachineView::Refresh()
{
    currentStateText = machine.IsNull() ? Text(kNoMachineText) : machine->get_CurrentStateName();
}

Ref<String> StateMachineView::DescribeGraph(Ref<StateMachine> machine)
{
    Ref<StateArray> states = machine->get_States();
    Ref<System::Text::StringBuilder> text = SR::New<System::Text::StringBuilder>();
    text->Append(Text("digraph StateMachine {\n"));
    const int32_t count = states->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<State> state = (*states)[i];
        if (i == 0)
        {
            text->Append(Text("  start -> \""));
            text->Append(OrEmpty(state->get_Name()));
            text->Append(Text("\";\n"));
        }
        Ref<TransitionArray> transitions = state->get_Transitions();
        const int32_t edges = transitions.IsNull() ? 0 : transitions->GetLength();
        for (int32_t j = 0; j < edges; ++j)
        {
            Ref<Transition> transition = (*transitions)[j];
            Ref<State> target = transition->get_Target();
            text->Append(Text("  \""));
            text->Append(OrEmpty(state->get_Name()));
            text->Append(Text("\" -> \""));
            // Transitions without a target share this one node, since dot identifies nodes by
            // name.
            text->Append(target.IsNull() ? Text("(finish)") : OrEmpty(target->get_Name()));
            text->Append(Text("\" [label=\""));
            text->Append(OrEmpty(transition->get_Name()));
            text->Append(Text("\"];\n"));
        }
    }
    text->Append(Text("}\n"));
    return text->ToString();
}

} // namespace Tarnwell
