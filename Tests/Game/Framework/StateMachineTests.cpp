/*
 * Tests state machines driven by repeated Update and FixedUpdate calls, in which a state is left
 * through a transition, a finished count or duration, or a direct GoTo. Handlers shared by the
 * test states write each enter, tick and exit to one trace string, which the tests compare to
 * prove the order of events. The rule behind the expected traces of a plain machine is that a
 * change of state exits the old one at once, while the new one is entered on a later tick. Update
 * and FixedUpdate return true once the machine has finished.
 */
#include "Game/Framework/Utilities/Scene/StateMachine.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using routine_test::RaisedClass;
using SR::Ref;
using namespace Tarnwell;
using Action = SR::Delegate<void()>;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// One string for the handlers, which are bound as plain functions and carry no state of their own.
// It lives as long as the program, so SetUp empties it before a test.
std::string& Trace()
{
    static std::string trace;
    return trace;
}

void Entered(Ref<State> state)
{
    Trace() += "enter " + state->get_Name()->ToUTF8() + ";";
}
void Exited(Ref<State> state)
{
    Trace() += "exit " + state->get_Name()->ToUTF8() + ";";
}
void Ticked(Ref<State> state, float)
{
    Trace() += "tick " + state->get_Name()->ToUTF8() + ";";
}

// An event held where the collector sees it, with a first subscriber that names transitions.
class Doorbell final : public System::Object
{
    MIREL_CLASS(Doorbell, System::Object, "UtilityTests", "Doorbell")
    MIREL_FIELD(StateEvent, Rung);
    // The body has nothing to do; the method's name is what an event transition takes as its own
    // name.
    void OnDoorbell() {}
    MIREL_METHOD(OnDoorbell)
};

void RegisterStateMachineTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Doorbell>(image);
}

Ref<State> Plain(const char* name)
{
    // The same handler fills all three tick slots, so the trace shows that a state ticked but not
    // under which kind of update. The final 0.1 is the tick interval, on which the step counts in
    // the tests build.
    return SR::New<State>(Text(name), StateHandler::Bind<&Entered>(), StateUpdateHandler::Bind<&Ticked>(),
                          StateUpdateHandler::Bind<&Ticked>(), StateUpdateHandler::Bind<&Ticked>(),
                          StateHandler::Bind<&Exited>(), 0.1f);
}

// Order matters: a machine starts in the state at index 0.
Ref<StateArray> States(std::initializer_list<Ref<State>> states)
{
    Ref<StateArray> array = StateArray::New(int32_t(states.size()));
    int32_t i = 0;
    for (const Ref<State>& state : states)
        (*array)[i++] = state;
    return array;
}

Ref<TransitionCondition> Always()
{
    return TransitionCondition::FromLambda([] { return true; });
}

class StateMachineTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("StateMachineTests.dll", &RegisterStateMachineTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Trace().clear();
    }
};

TEST_F(StateMachineTest, AStepCountedStateCompletesOnItsFifthFixedTickAndNeverUnderUpdate)
{
    Ref<State> done = Plain("done");
    // Five steps at an interval of 0.02, and the fixed ticks below are 0.02 long, so each of them
    // is one step.
    Ref<StepCountState> counting =
        SR::New<StepCountState>(Text("count"), 5u, nullptr, nullptr, nullptr, nullptr, nullptr, 0.02f);
    counting->Then(done);
    Ref<StateMachine> machine = SR::New<StateMachine>(States({counting, done}));
    for (int i = 0; i < 100; ++i)
        machine->Update(0.02f);
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "count");
    for (int tick = 1; tick <= 4; ++tick)
        EXPECT_FALSE(machine->FixedUpdate(0.02f));
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "count");
    // The fifth step completes the state, but there is a next one to go to, so the machine is not
    // finished and returns false.
    EXPECT_FALSE(machine->FixedUpdate(0.02f));
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "done");
    // Left and reset.
    EXPECT_EQ(counting->get_StepCount(), 0u);

    // Without a next state the machine finishes, and stays finished until reset.
    Ref<StepCountState> last = SR::New<StepCountState>(Text("last"), 1u, nullptr, nullptr, nullptr, nullptr, nullptr, 0.02f);
    Ref<StateMachine> ending = SR::New<StateMachine>(States({last}));
    // The step is counted before the transitions are tried, so it completes before it was entered.
    EXPECT_TRUE(ending->FixedUpdate(0.02f));
    EXPECT_TRUE(ending->Update(0.02f));
    EXPECT_EQ(ending->get_CurrentStateName()->ToUTF8(), "");
    // Once the machine has finished, GoTo raises instead of reviving it; Reset is what brings back
    // the first state.
    EXPECT_EQ(RaisedClass([&] { ending->GoTo(last); }), "NullReferenceException");
    ending->Reset();
    EXPECT_EQ(ending->get_CurrentStateName()->ToUTF8(), "last");
    EXPECT_TRUE(SR::New<StateMachine>(StateArray::New(0))->Update(0.1f));
}

TEST_F(StateMachineTest, TimedStatesCompleteWithinAStepOfTheirDurationAndFractionsCarryOver)
{
    Ref<TimedState> timed = SR::New<TimedState>(Text("timed"), nullptr, nullptr, nullptr, nullptr, nullptr, 1.0f, 0.1f);
    Ref<StateMachine> machine = SR::New<StateMachine>(States({timed}));
    int ticks = 0;
    // The completing call ends the loop before ++ticks, so 17 means that the 18th call returned
    // true. The bound of 100 ends the loop if the state fails to complete.
    while (!machine->FixedUpdate(0.05f) && ticks < 100)
        ++ticks;
    // The 18th tick takes the summed time just past 0.9, within one interval of the duration.
    EXPECT_EQ(ticks, 17);

    // Left after 2.5 intervals: the half interval counts towards the next visit.
    Ref<State> other = Plain("other");
    Ref<State> walking = Plain("walking");
    Ref<StateMachine> walk = SR::New<StateMachine>(States({walking, other}));
    // Five ticks of 0.05 make 0.25: two intervals of 0.1 are counted and 0.05 is left over.
    for (int i = 0; i < 5; ++i)
        walk->FixedUpdate(0.05f);
    EXPECT_EQ(walking->get_StepCount(), 2u);
    walk->GoTo(Text("other"));
    walk->GoTo(Text("walking"));
    walk->FixedUpdate(0.05f);
    // Leaving set the count back to 0 but kept the 0.05, so one more tick of 0.05 fills an
    // interval. Without the carry-over the count would be 0.
    EXPECT_EQ(walking->get_StepCount(), 1u);
}

TEST_F(StateMachineTest, TransitionsAreTriedInOrderBeforeEnteringAndLeavingRunsExit)
{
    Ref<State> first = Plain("first");
    Ref<State> second = Plain("second");
    int32_t laterEvaluated = 0;
    StateExtensions::AddTransition(first, SR::New<Transition>(second, Always(), Text("go")));
    int32_t* counter = &laterEvaluated;
    StateExtensions::AddTransition(first, SR::New<Transition>(second, TransitionCondition::FromLambda([counter] {
                                                                  ++*counter;
                                                                  return true;
                                                              }),
                                                              Text("never asked")));
    Ref<StateMachine> machine = SR::New<StateMachine>(States({first, second}));
    EXPECT_FALSE(machine->Update(0.1f));
    // The first state is exited without having been entered, because its transition held on the
    // very first tick, before the enter handler was due.
    EXPECT_EQ(Trace(), "exit first;");
    EXPECT_EQ(laterEvaluated, 0);
    machine->Update(0.1f);
    machine->Update(0.1f);
    // Entering takes a tick of its own: the second update enters, and the third is the first to
    // run the tick handler.
    EXPECT_EQ(Trace(), "exit first;enter second;tick second;");

    // Going to the current state leaves it, so it is entered again.
    Trace().clear();
    machine->GoTo(second);
    machine->Update(0.1f);
    EXPECT_EQ(Trace(), "exit second;enter second;");
    TakeLog();
    machine->GoTo(Text("nowhere"));
    EXPECT_NE(TakeLog().find("No state to go to: \"nowhere\""), std::string::npos);
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "second");

    // Left on the tick that made it current, a state is not reset: its clock carries over.
    Ref<State> passing = Plain("passing");
    StateExtensions::AddTransition(passing, SR::New<Transition>(second, Always(), nullptr));
    Ref<StateMachine> through = SR::New<StateMachine>(States({passing, second}));
    through->FixedUpdate(0.25f);
    EXPECT_FLOAT_EQ(passing->get_ElapsedTime(), 0.25f);
}

TEST_F(StateMachineTest, EventTransitionsFireOnlyForEventsRaisedWhileTheirStateRuns)
{
    Ref<Doorbell> bell = SR::New<Doorbell>();
    // Subscribed before the transition is made, because the transition takes its name from the
    // subscriber it finds at that time.
    bell->Rung += Action::Bind<&Doorbell::OnDoorbell>(bell);
    Ref<State> waiting = Plain("waiting");
    Ref<State> answered = Plain("answered");
    Ref<EventTransition> transition = StateExtensions::AddEventTransition(waiting, answered, bell->Rung);
    EXPECT_EQ(transition->get_Name()->ToUTF8(), "OnDoorbell");
    Ref<StateMachine> machine = SR::New<StateMachine>(States({waiting, answered}));

    // Before the first completed tick: lost.
    bell->Rung.Raise();
    // The first update enters the waiting state, and from then on a ring counts. The second shows
    // that the early ring was not stored.
    machine->Update(0.1f);
    machine->Update(0.1f);
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "waiting");
    bell->Rung.Raise();
    machine->Update(0.1f);
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "answered");

    // Leaving the state clears an event still pending.
    machine->GoTo(waiting);
    // Enters the waiting state so that the next ring is pending. The two GoTo calls then leave and
    // come back before a tick could use it.
    machine->Update(0.1f);
    bell->Rung.Raise();
    machine->GoTo(answered);
    machine->GoTo(waiting);
    machine->Update(0.1f);
    machine->Update(0.1f);
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "waiting");

    // A lambda's transition is named by the function that made it; an event without callbacks
    // is warned about and never fires.
    Ref<Doorbell> lambdaBell = SR::New<Doorbell>();
    lambdaBell->Rung += Action::FromLambda([] {});
    EXPECT_EQ(StateExtensions::AddEventTransition(answered, waiting, lambdaBell->Rung)->get_Name()->ToUTF8(), "TestBody");
    Ref<Doorbell> silent = SR::New<Doorbell>();
    TakeLog();
    StateExtensions::AddEventTransition(answered, waiting, silent->Rung);
    EXPECT_NE(TakeLog().find("has no callbacks"), std::string::npos);
    EXPECT_FALSE(silent->Rung.HasSubscribers());
}

TEST_F(StateMachineTest, AStateLeftFromItsOwnHandlerEndsItsTickInactive)
{
    // Left from its enter handler on its first visit, and from its update handler on its second.
    Ref<StateMachine> machine;
    // The handlers are built before the machine, so they get the address of this variable and read
    // the machine from it when they run. The variable has to outlive those runs.
    Ref<StateMachine>* holder = &machine;
    int visits = 0;
    int* count = &visits;
    Ref<State> hasty = SR::New<State>(
        Text("hasty"), StateHandler::FromLambda([holder, count](Ref<State> state) {
            Entered(state);
            if (++*count == 1)
                (*holder)->GoTo(Text("elsewhere"));
        }),
        StateUpdateHandler::FromLambda([holder](Ref<State> state, float) {
            Ticked(state, 0.0f);
            (*holder)->GoTo(Text("elsewhere"));
        }),
        nullptr, nullptr, StateHandler::Bind<&Exited>(), 0.1f);
    Ref<State> elsewhere = Plain("elsewhere");
    Ref<State> answered = Plain("answered");
    Ref<Doorbell> bell = SR::New<Doorbell>();
    bell->Rung += Action::Bind<&Doorbell::OnDoorbell>(bell);
    StateExtensions::AddEventTransition(hasty, answered, bell->Rung);
    machine = SR::New<StateMachine>(States({hasty, elsewhere, answered}));

    machine->Update(0.1f);
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "elsewhere");
    EXPECT_FALSE(hasty->get_Active());
    machine->GoTo(hasty);
    machine->Update(0.1f);
    // The state "elsewhere" is exited although it was never entered, since no tick had reached it.
    // The first visit to "hasty" ended inside its own enter handler, so the state has to be
    // entered afresh here.
    EXPECT_EQ(Trace(), "enter hasty;exit hasty;exit elsewhere;enter hasty;") << "the second visit enters";
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "hasty");
    machine->Update(0.1f);
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "elsewhere");
    EXPECT_FALSE(hasty->get_Active());

    // Rung while the machine was elsewhere: lost.
    bell->Rung.Raise();
    Trace().clear();
    machine->GoTo(hasty);
    machine->Update(0.1f);
    // Had the ring been kept, this update would have moved the machine on to "answered".
    EXPECT_EQ(machine->get_CurrentStateName()->ToUTF8(), "hasty");
    EXPECT_EQ(Trace(), "exit elsewhere;enter hasty;");
}

TEST_F(StateMachineTest, AnAutoStartMachineEntersAtOnceAndRaiseAndAdvanceMovesOnInTwoSteps)
{
    // With no states there is nothing to enter at construction, so an empty list is an error here,
    // whereas a plain StateMachine counts as finished.
    EXPECT_EQ(RaisedClass([] { SR::New<AutoStartStateMachine>(StateArray::New(0)); }), "ArgumentException");
    Ref<Doorbell> bell = SR::New<Doorbell>();
    bell->Rung += Action::Bind<&Doorbell::OnDoorbell>(bell);
    Ref<State> waiting = Plain("waiting");
    Ref<State> answered = Plain("answered");
    StateExtensions::AddEventTransition(waiting, answered, bell->Rung);
    Ref<AutoStartStateMachine> machine = SR::New<AutoStartStateMachine>(States({waiting, answered}));
    EXPECT_EQ(Trace(), "enter waiting;");
    // The call raises the event and steps the machine far enough for both halves of the change:
    // "waiting" is exited, then "answered" is entered.
    AutoStartStateMachine::RaiseAndAdvance(machine, Action::FromLambda([bell] { bell->Rung.Raise(); }));
    EXPECT_EQ(Trace(), "enter waiting;exit waiting;enter answered;");
    EXPECT_EQ(RaisedClass([] { AutoStartStateMachine::RaiseAndAdvance(nullptr, nullptr); }), "NullReferenceException");
}

TEST_F(StateMachineTest, TheViewShowsTheCurrentStateAndTheGraphListsEveryTransition)
{
    Ref<State> first = Plain("first");
    Ref<State> second = Plain("second");
    StateExtensions::AddTransition(first, SR::New<Transition>(second, Always(), Text("go")));
    // A transition may have no target; the graph draws it as an arrow to "(finish)".
    StateExtensions::AddTransition(second, SR::New<Transition>(nullptr, Always(), Text("stop")));
    Ref<StateMachine> machine = SR::New<StateMachine>(States({first, second}));
    EXPECT_EQ(StateMachineView::DescribeGraph(machine)->ToUTF8(),
              "digraph StateMachine {\n"
              "  start -> \"first\";\n"
              "  \"first\" -> \"second\" [label=\"go\"];\n"
              "  \"second\" -> \"(finish)\" [label=\"stop\"];\n"
              "}\n");
    EXPECT_EQ(RaisedClass([] { StateMachineView::DescribeGraph(nullptr); }), "NullReferenceException");

    Ref<StateMachineView> view = AddScript<StateMachineView>(MakeGameObject());
    view->Refresh();
    EXPECT_EQ(view->currentStateText->ToUTF8(), StateMachineView::kNoMachineText);
    view->machine = machine;
    view->Refresh();
    // The machine has not been updated yet: its first state is current from the start.
    EXPECT_EQ(view->currentStateText->ToUTF8(), "first");
}

} // namespace
