/*
 * Steps coroutines by hand through SteppedRoutine and checks on which step each kind of wait lets
 * them go on. StepsToPass drives the counted and timed waits through a real routine, while the
 * event waits are asked for get_IsDone directly between raises. No clock is involved: time
 * advances only by the delta given to Step or Tick. Two of the event tests raise a source both
 * before and after the wait is built, because the subscription is made in the wait's constructor
 * and earlier raises must not count.
 */
#include "Game/Framework/Routines/StepWaits.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Mirel::ScriptRuntime::Ref;
namespace SR = Mirel::ScriptRuntime;
using SR::New;
using System::Collections::IEnumerator;
using Tarnwell::Action;
using Tarnwell::ActionEvent;
using Tarnwell::EventRelay;
using Tarnwell::SteppedRoutine;
using Tarnwell::WaitForAnyEvent;
using Tarnwell::WaitForAnyEventResult;
using Tarnwell::WaitForEvent;
using Tarnwell::WaitSteps;
using Tarnwell::WaitTime;

// Yields the wait, then counts the step that let it on.
Ref<IEnumerator> WaitThenMark(Ref<System::Object> wait, bool* passed)
{
    co_yield wait;
    *passed = true;
}

// The number of Step calls after the yielding one until the routine passed its wait.
int32_t StepsToPass(Ref<System::Object> wait, float deltaTime)
{
    // The coroutine writes to this local through a pointer, so it may be stepped only while this
    // call is running.
    bool passed = false;
    Ref<SteppedRoutine> stepped = New<SteppedRoutine>();
    stepped->Start(WaitThenMark(wait, &passed));
    stepped->Step(deltaTime); // reaches the yield
    for (int32_t steps = 1; steps <= 100; ++steps)
    {
        stepped->Step(deltaTime);
        if (passed)
            return steps;
    }
    // No row of the table expects -1, so a wait that never ends shows up as a failed comparison
    // after 100 steps and not as a hang.
    return -1;
}

class StepWaits : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(StepWaits, CountedAndTimedWaitsLetTheRoutineOnAtTheirStep)
{
    struct Case
    {
        const char* name;
        // A maker and not a ready object, because a timed wait uses up its own remaining time. The
        // lambdas capture nothing, which lets them convert to this plain function pointer.
        Ref<System::Object> (*make)();
        float deltaTime;
        // Zero steps and one step both give 1, since the step after the yield is the earliest that
        // can resume the routine. Half a second by 0.2 gives 4: three ticks take 0.5 to -0.1, and
        // the routine goes on in the step after them.
        int32_t steps;
    };
    const Case cases[] = {
        {"zero steps", [] { return Ref<System::Object>(New<WaitSteps>(0)); }, 0.1f, 1},
        {"one step", [] { return Ref<System::Object>(New<WaitSteps>(1)); }, 0.1f, 1},
        {"three steps", [] { return Ref<System::Object>(New<WaitSteps>(3)); }, 0.1f, 3},
        {"no time", [] { return Ref<System::Object>(New<WaitTime>(0.0f)); }, 0.2f, 1},
        {"half a second by 0.2", [] { return Ref<System::Object>(New<WaitTime>(0.5f)); }, 0.2f, 4},
        // Not a wait: the routine moves on at the next step.
        {"null", [] { return Ref<System::Object>(); }, 0.1f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StepsToPass(c.make(), c.deltaTime), c.steps);
    }

    Ref<WaitTime> time = New<WaitTime>(0.5f);
    // The remaining time runs 0.5, 0.3, 0.1, all not done, then -0.1. The overshoot stays below
    // zero and is not clamped.
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(time->get_IsDone());
        time->Tick(0.2f);
    }
    EXPECT_TRUE(time->get_IsDone());
    EXPECT_NEAR(time->remaining, -0.1f, 1e-6f);
}

// Step returns true for a call that ran the body, including the one in which it ends, and false
// when there is nothing to run. A caller therefore learns of the end from get_finished, or one
// call later from Step.
TEST_F(StepWaits, AFinishedRoutineIsNotSteppedAgain)
{
    bool passed = false;
    Ref<SteppedRoutine> stepped = New<SteppedRoutine>();
    EXPECT_FALSE(stepped->Step(0.1f)); // nothing started
    stepped->Start(WaitThenMark(nullptr, &passed));
    EXPECT_TRUE(stepped->Step(0.1f));
    EXPECT_TRUE(stepped->Step(0.1f)); // the body ends in this call
    EXPECT_TRUE(passed);
    EXPECT_TRUE(stepped->get_finished());
    EXPECT_FALSE(stepped->Step(0.1f));

    // Start makes it reusable.
    passed = false;
    stepped->Start(WaitThenMark(nullptr, &passed));
    EXPECT_FALSE(stepped->get_finished());
    EXPECT_TRUE(stepped->Step(0.1f));
}

TEST_F(StepWaits, WaitForEventCountsOnlyLaterRaises)
{
    ActionEvent source;
    source.Raise(); // before the wait: does not count
    // The constructor subscribes at once, as the next check shows; there is no separate start call
    // to forget.
    Ref<WaitForEvent> wait = New<WaitForEvent>(source);
    EXPECT_TRUE(source.HasSubscribers());
    EXPECT_FALSE(wait->get_IsDone());
    // Time alone must not end an event wait, however large the delta.
    wait->Tick(1.0f);
    EXPECT_FALSE(wait->get_IsDone());
    source.Raise();
    EXPECT_TRUE(wait->get_IsDone());
}

TEST_F(StepWaits, EventRelayRaisesItsListenersFromTheSource)
{
    ActionEvent source;
    int32_t heard = 0;
    Ref<EventRelay> relay = New<EventRelay>(source);
    // Must neither fail nor be remembered: heard is still expected to be exactly 1 after the
    // source is raised once.
    relay->Raise(); // no listener yet
    relay->add_Event(Action::FromLambda([count = &heard] { ++*count; }));
    source.Raise();
    EXPECT_EQ(heard, 1);

    int32_t direct = 0;
    Ref<EventRelay> fromHandler = New<EventRelay>(Ref<Action>(Action::FromLambda([count = &direct] { ++*count; })));
    fromHandler->Raise();
    EXPECT_EQ(direct, 1);
}

TEST_F(StepWaits, WaitForAnyEventKeepsTheFirstSourceThatFired)
{
    using Sources = WaitForAnyEvent::Sources;
    Ref<Sources> sources = Sources::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*sources)[i] = New<EventRelay>(Ref<Action>());
    (*sources)[2]->Raise(); // before the wait: does not count

    Ref<WaitForAnyEventResult> result;
    // The constructor fills in the null reference passed as result, so the caller holds the object
    // that later receives the index.
    Ref<WaitForAnyEvent> wait = New<WaitForAnyEvent>(result, sources);
    ASSERT_FALSE(result.IsNull());
    // Index is 0 before anything fired, the same value as for the first source. Only get_IsDone
    // tells the two apart.
    EXPECT_EQ(result->Index, 0);
    EXPECT_FALSE(wait->get_IsDone());
    (*sources)[3]->Raise();
    (*sources)[1]->Raise();
    EXPECT_TRUE(wait->get_IsDone());
    EXPECT_EQ(result->Index, 3);

    // Without sources only Finish ends it, and leaves the result alone.
    Ref<WaitForAnyEventResult> none;
    Ref<WaitForAnyEvent> unsourced = New<WaitForAnyEvent>(none, Ref<Sources>());
    EXPECT_FALSE(unsourced->get_IsDone());
    unsourced->Finish();
    EXPECT_TRUE(unsourced->get_IsDone());
    EXPECT_EQ(none->Index, 0);
}

TEST_F(StepWaits, WaitForAnyEventRefusesASeventeenthSource)
{
    using Sources = WaitForAnyEvent::Sources;
    Ref<Sources> sources = Sources::New(17);
    for (int32_t i = 0; i < 17; ++i)
        (*sources)[i] = New<EventRelay>(Ref<Action>());
    Ref<WaitForAnyEventResult> result;
    // Caught by hand because the class of the managed exception is checked too, which EXPECT_THROW
    // on the wrapper type would not do.
    try
    {
        New<WaitForAnyEvent>(result, sources);
        ADD_FAILURE() << "a seventeenth source was taken";
    }
    catch (const SR::ManagedException& raised)
    {
        EXPECT_NE(raised.As<System::IndexOutOfRangeException>(), nullptr);
    }
    EXPECT_NE(TakeLog().find("at most 16 sources"), std::string::npos);
    // The first sixteen were subscribed before the refusal.
    ASSERT_FALSE(result.IsNull());
    (*sources)[15]->Raise();
    EXPECT_EQ(result->Index, 15);
    // The limit is checked before the extra source is subscribed, so the refused one is left
    // without a listener.
    EXPECT_FALSE((*sources)[16]->Event.HasSubscribers());
}
} // namespace
