#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

// A small finite state machine for script code: states with enter, per-frame and exit handlers
// and ordered transitions, driven by their owner's three tick kinds. A state's clock (elapsed
// time and whole steps) runs only under the fixed-step tick, so step-counted and timed states
// complete only there. Plain data on the main thread; it makes no engine objects.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class State;
class Transition;

using StateHandler = Mirel::ScriptRuntime::Delegate<void(Ref<State>)>;
using StateUpdateHandler = Mirel::ScriptRuntime::Delegate<void(Ref<State>, float)>;
using TransitionCondition = Mirel::ScriptRuntime::Delegate<bool()>;
using TransitionArray = Mirel::ScriptRuntime::ManagedArray<Ref<Transition>>;
using StateArray = Mirel::ScriptRuntime::ManagedArray<Ref<State>>;
using StateEvent = Mirel::ScriptRuntime::Event<void()>;

// A condition and the state it leads to; no target finishes the machine.
class Transition : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Transition, System::Object, "Tarnwell", "Transition")

    Transition(Ref<State> targetState, Ref<TransitionCondition> transitionCondition,
               Ref<System::String> transitionName = nullptr);

    MIREL_FIELD_F(Ref<State>, target, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TransitionCondition>, condition, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, name, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<State> get_Target() { return target; }
    Ref<System::String> get_Name() { return name; }
    void set_Name(Ref<System::String> value) { name = value; }
    bool Evaluate() { return condition->Invoke(); }
    // Called when the owning state is reset; nothing to forget here.
    virtual void Reset() {}

    MIREL_METHOD(get_Target)
    MIREL_METHOD(get_Name)
    MIREL_METHOD(set_Name)
    MIREL_METHOD(Reset)

protected:
    explicit Transition(Ref<State> targetState);
};

class State : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(State, System::Object, "Tarnwell", "State")

    // A step interval of 0 or less, or not a number, is the engine's fixed step at this moment.
    State(Ref<System::String> stateName, Ref<StateHandler> enter, Ref<StateUpdateHandler> update,
          Ref<StateUpdateHandler> fixedUpdate, Ref<StateUpdateHandler> lateUpdate, Ref<StateHandler> exit,
          float interval = 0.0f);

    MIREL_FIELD_F(Ref<System::String>, name, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateHandler>, onEnter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateUpdateHandler>, onUpdate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateUpdateHandler>, onFixedUpdate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateUpdateHandler>, onLateUpdate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateHandler>, onExit, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TransitionArray>, transitions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, elapsedTime, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, entering, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<State>, nextState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint32_t, stepCount, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, stepInterval, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, active, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(double, stepAccumulator, Mirel::ScriptRuntime::kFieldPrivate);
    // Set while a handler of the state's own tick runs, until the state is left.
    MIREL_FIELD_F(bool, ticking, Mirel::ScriptRuntime::kFieldPrivate);

    // One tick each: 1 when a transition fired, else 0. FixedUpdate advances the clock first.
    int32_t Update(float deltaTime);
    int32_t FixedUpdate(float deltaTime);
    int32_t LateUpdate(float deltaTime);
    // Forgets the visit (clock, entering, the transitions' own state), only once a tick of it
    // completed; a fraction of a step carries over.
    virtual void Reset();
    // The exit handler, then Reset.
    void Exit();

    Ref<System::String> get_Name() { return name; }
    // The array as it is now; replacing it later does not change what a walk already holds.
    Ref<TransitionArray> get_Transitions() { return transitions; }
    void set_Transitions(Ref<TransitionArray> value) { transitions = value; }
    float get_ElapsedTime() { return elapsedTime; }
    uint32_t get_StepCount() { return stepCount; }
    Ref<State> get_NextState() { return nextState; }
    bool get_Active() { return active; }

    MIREL_METHOD(Update)
    MIREL_METHOD(FixedUpdate)
    MIREL_METHOD(LateUpdate)
    MIREL_METHOD(Reset)
    MIREL_METHOD(Exit)
    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_Transitions)
    MIREL_METHOD(set_Transitions)
    MIREL_METHOD(get_ElapsedTime)
    MIREL_METHOD(get_StepCount)
    MIREL_METHOD(get_NextState)
    MIREL_METHOD(get_Active)

protected:
    // The one transition of the ready-made states: their completion test, leading to next.
    void CompleteInto(Ref<State> next, Ref<TransitionCondition> completed);

private:
    int32_t Tick(StateUpdateHandler* handler, float deltaTime);
};

// Completes once its fixed-step clock has counted the required whole steps.
class StepCountState final : public State
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StepCountState, State, "Tarnwell", "StepCountState")

    StepCountState(Ref<System::String> stateName, uint32_t required, Ref<StateHandler> enter,
                   Ref<StateUpdateHandler> update, Ref<StateUpdateHandler> fixedUpdate,
                   Ref<StateUpdateHandler> lateUpdate, Ref<StateHandler> exit, float interval = 0.0f);

    MIREL_FIELD_F(uint32_t, requiredStepCount, Mirel::ScriptRuntime::kFieldPrivate);

    // Replaces the transitions by the completion leading to next.
    Ref<StepCountState> Then(Ref<State> next);
    bool IsComplete() { return stepCount >= requiredStepCount; }
    MIREL_METHOD(Then)
    MIREL_METHOD(IsComplete)
};

// Completes when its elapsed time is within one step interval of the duration, or past it.
class TimedState final : public State
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TimedState, State, "Tarnwell", "TimedState")

    TimedState(Ref<System::String> stateName, Ref<StateHandler> enter, Ref<StateUpdateHandler> update,
               Ref<StateUpdateHandler> fixedUpdate, Ref<StateUpdateHandler> lateUpdate, Ref<StateHandler> exit,
               float durationSeconds, float interval = 0.0f);

    MIREL_FIELD_F(float, duration, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<TimedState> Then(Ref<State> next);
    bool IsComplete();
    MIREL_METHOD(Then)
    MIREL_METHOD(IsComplete)
};

// Fires after its event was raised while the owner state was active. Named after the event's
// first callback: its method, or for a lambda the function that made it.
class EventTransition final : public Transition
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EventTransition, Transition, "Tarnwell", "EventTransition")

    // Subscribes to the event only when it already has a callback; otherwise warns, and the
    // transition never fires.
    EventTransition(Ref<State> ownerState, Ref<State> targetState, StateEvent& event);

    MIREL_FIELD_F(Ref<State>, owner, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, fired, Mirel::ScriptRuntime::kFieldPrivate);

    void Reset() override { fired = false; }
    bool get_Fired() { return fired; }
    void OnEventRaised();
    MIREL_METHOD(Reset)
    MIREL_METHOD(get_Fired)
    MIREL_METHOD(OnEventRaised)
};

class StateExtensions final : public System::Object
{
    MIREL_CLASS(StateExtensions, System::Object, "Tarnwell", "StateExtensions")

    // Appends: the state gets a new array with the transition last.
    static void AddTransition(Ref<State> state, Ref<Transition> transition);
    static Ref<EventTransition> AddEventTransition(Ref<State> state, Ref<State> target, StateEvent& event);
    MIREL_METHOD(AddTransition)
};

class StateMachine : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StateMachine, System::Object, "Tarnwell", "StateMachine")

    // Starts in the first state; a missing array raises NullReferenceException.
    explicit StateMachine(Ref<StateArray> machineStates);

    MIREL_FIELD_F(Ref<StateArray>, states, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<State>, current, Mirel::ScriptRuntime::kFieldPrivate);

    // True once the machine has no current state. A state a transition leads to is ticked from
    // the next call on.
    bool Update(float deltaTime);
    bool FixedUpdate(float deltaTime);
    bool LateUpdate(float deltaTime);
    Ref<State> FindState(Ref<System::String> stateName);
    // A missing state is warned about and changes nothing; a finished machine raises
    // NullReferenceException, having no state to leave.
    void GoTo(Ref<System::String> stateName);
    void GoTo(Ref<State> state);
    // Back to the first state, every state reset, no exit handler run.
    void Reset();
    Ref<System::String> get_CurrentStateName();
    float get_CurrentStateTime();
    Ref<State> get_CurrentState() { return current; }
    Ref<StateArray> get_States() { return states; }

    MIREL_METHOD(Update)
    MIREL_METHOD(FixedUpdate)
    MIREL_METHOD(LateUpdate)
    MIREL_METHOD(FindState)
    MIREL_METHOD_SIG(GoTo, void (StateMachine::*)(Ref<System::String>))
    MIREL_METHOD_SIG(GoTo, void (StateMachine::*)(Ref<State>))
    MIREL_METHOD(Reset)
    MIREL_METHOD(get_CurrentStateName)
    MIREL_METHOD(get_CurrentStateTime)
    MIREL_METHOD(get_CurrentState)
    MIREL_METHOD(get_States)

private:
    bool After(int32_t fired);
};

// Enters its first state at construction: a fixed-step tick of zero.
class AutoStartStateMachine final : public StateMachine
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AutoStartStateMachine, StateMachine, "Tarnwell", "AutoStartStateMachine")

    static constexpr const char* kNoStatesMessage = "An auto-start state machine needs at least one state.";

    explicit AutoStartStateMachine(Ref<StateArray> machineStates);

    // Runs the action, then two fixed steps: an event the action raised fires on the first, the
    // new state is entered on the second.
    static void RaiseAndAdvance(Ref<StateMachine> machine, Ref<Mirel::ScriptRuntime::Delegate<void()>> action);
    MIREL_METHOD(RaiseAndAdvance)
};

// Shows a machine's current state as text; its owner assigns the machine.
class StateMachineView : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(StateMachineView, MirelEngine::MonoBehaviour, "Tarnwell", "StateMachineView")

    static constexpr const char* kNoMachineText = "(no state machine)";

    MIREL_FIELD(Ref<StateMachine>, machine);
    MIREL_FIELD(Ref<System::String>, currentStateText);

    void LateUpdate() { Refresh(); }
    void Refresh();
    // The machine's graph in the dot language: the start state, then one edge per transition.
    static Ref<System::String> DescribeGraph(Ref<StateMachine> machine);
    MIREL_METHOD(Refresh)
    MIREL_METHOD(DescribeGraph)
};

} // namespace Tarnwell
