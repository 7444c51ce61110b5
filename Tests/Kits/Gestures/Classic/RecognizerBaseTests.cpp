/*
 * Tests what gesture recognizers share, such as states, reset modes, touch filters and begin
 * predicates, using DragGestureRecognizer as the concrete case. A test writes finger rows into
 * Table(), calls Step() to run an update and then reads the recognizer's state or the Trace() text
 * that its handlers append to. Rows stay in force until they are set again, so a lift takes two
 * steps, one with Ended and one with None. Tests that loop over cases must also clear away their
 * recognizer and finger, or one case would run into the next.
 */
#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/GestureRecognizerLogger.h"
#include "Kits/Gestures/Classic/Fingers/SingleFingerList.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Tests/Kits/Gestures/Classic/RecognizerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace classic_gesture_test
{
namespace
{
namespace ME = MirelEngine;
using ClassicGestures::CanBeginPredicate;
using ClassicGestures::DragGestureRecognizer;
using ClassicGestures::Finger;
using ClassicGestures::GestureRecognizer;
using ClassicGestures::IFingerList;
using ClassicGestures::RecognizerResetMode;
using ClassicGestures::RecognizerState;
using ClassicGestures::SingleFingerList;
using ClassicGestures::ZavodeRereriva;
using P = FingerPhase;
using S = RecognizerState;

using RecognizerBaseTest = RecognizerTest;

TEST_F(RecognizerBaseTest, SettingTheCurrentStateRaisesNothing)
{
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    drag->add_OnStateChanged(TraceWord<GestureRecognizer>("changed"));

    drag->SetState(S::Ready);
    EXPECT_EQ(Trace(), "");
    drag->SetState(S::Failed);
    EXPECT_EQ(Trace(), "changed;");
    EXPECT_EQ(drag->get_PreviousState(), S::Ready);
    // Setting Failed again must return before it touches the previous state; otherwise that would
    // now read Failed instead of Ready.
    drag->SetState(S::Failed);
    EXPECT_EQ(Trace(), "changed;");
    EXPECT_EQ(drag->get_PreviousState(), S::Ready);
}

TEST_F(RecognizerBaseTest, ATwoFingerRecognizerFailsOnceItsOneFingerIsAQuarterSecondOld)
{
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    drag->requiredFingerCount = 2;

    // No finger at all: neither fail nor begin.
    Step(kLongFrame);
    EXPECT_EQ(drag->get_State(), S::Ready);

    Table().Set(0, P::Began, 10.0f, 10.0f);
    // The finger's age runs from this step: 0 here, 0.125 s after the next and 0.25 s after the
    // third, where reaching the limit is enough to fail.
    Step(kLongFrame);
    Table().Set(0, P::Stationary, 10.0f, 10.0f);
    Step(kLongFrame);
    EXPECT_EQ(drag->get_State(), S::Ready) << "the finger is 0.125 s old, a second may still land";
    Step(kLongFrame);
    EXPECT_EQ(drag->get_State(), S::Failed) << "the finger is 0.25 s old";
}

// Drag, one finger: down, 10 pixels (the drag begins), lifted (it ends), an update with no finger,
// then down again; the recognizer's state after the lift, the empty update and the new touch.
TEST_F(RecognizerBaseTest, ResetModesReturnAFinishedRecognizerToReady)
{
    // Immediate still shows Recognized in the update of the lift and is Ready one update later,
    // even without a finger. EndOfTouchSequence is already Ready when the lifting update is over.
    // NextTouchSequence keeps Recognized through empty updates until a new finger goes down.
    struct Case
    {
        RecognizerResetMode mode;
        S afterLift, afterEmpty, afterNewTouch;
    };
    const Case cases[] = {
        {RecognizerResetMode::Immediate, S::Recognized, S::Ready, S::Ready},
        {RecognizerResetMode::EndOfTouchSequence, S::Ready, S::Ready, S::Ready},
        {RecognizerResetMode::NextTouchSequence, S::Recognized, S::Recognized, S::Ready},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
        drag->resetMode = c.mode;
        Table().Set(0, P::Began, 0.0f, 0.0f);
        Step();
        Table().Set(0, P::Moved, 10.0f, 0.0f);
        Step();
        // The 10 pixels are past the drag's tolerance of 5, so every case starts from a running
        // drag.
        ASSERT_EQ(drag->get_State(), S::InProgress);
        Table().Set(0, P::Ended, 10.0f, 0.0f);
        Step();
        EXPECT_EQ(drag->get_State(), c.afterLift);
        Table().Set(0, P::None);
        Step();
        EXPECT_EQ(drag->get_State(), c.afterEmpty);
        Table().Set(0, P::Began, 50.0f, 0.0f);
        Step();
        EXPECT_EQ(drag->get_State(), c.afterNewTouch);
        // Lifts the second touch as well, so the next case starts with no finger down.
        Table().Set(0, P::Ended, 50.0f, 0.0f);
        Step();
        Table().Set(0, P::None);
        Step();
        // Destroys the whole game object, so this case's recognizer does not go on updating beside
        // the next one.
        ME::Object::DestroyImmediate(Ref<ME::Object>(drag->get_gameObject().Get()), false);
    }
}

TEST_F(RecognizerBaseTest, NextTouchSequenceKeepsAFailedRecognizerWhileFingersStayDown)
{
    // The test sets no resetMode, so it leans on the mode that Make leaves in place.
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Table().Set(1, P::Began, 100.0f, 0.0f);
    Step(0.25);
    Table().Set(0, P::Stationary, 0.0f, 0.0f);
    Table().Set(1, P::Stationary, 100.0f, 0.0f);
    // Both fingers went down in the step before, so this one makes them 0.25 s old, enough for the
    // wrong finger count to fail the drag.
    Step(0.25);
    ASSERT_EQ(drag->get_State(), S::Failed) << "two fingers for a one-finger drag, past the grace period";
    // This leaves exactly the one finger the drag wants, yet the failure has to stand until every
    // finger is up.
    Table().Set(1, P::Ended, 100.0f, 0.0f);
    Step();
    Table().Set(1, P::None);
    Step();
    EXPECT_EQ(drag->get_State(), S::Failed) << "finger 0 is still down: the same touch sequence";
}

TEST_F(RecognizerBaseTest, AFingersOwnRecognizerSeesThatFingerAlone)
{
    Ref<Finger> finger1 = ZavodeRereriva::GetFinger(1);
    Ref<SingleFingerList> filter = Mirel::ScriptRuntime::New<SingleFingerList>(finger1);
    EXPECT_EQ(filter->get_Finger().Get(), finger1.Get());

    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    // From here on the recognizer judges only what the filter lets through, both for the number of
    // fingers and for their movement.
    drag->set_TouchFilter(filter);
    drag->add_OnDragBegin(TraceWord<DragGestureRecognizer>("begin"));

    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step();
    // Finger 0 is down but finger 1 is not, so the filter's answer is an empty list and not null.
    Ref<IFingerList> none = filter->FilterTouches(ZavodeRereriva::get_Touches());
    EXPECT_EQ(none->get_Count(), 0);
    Table().Set(0, P::Moved, 20.0f, 0.0f);
    Step();
    EXPECT_EQ(Trace(), "") << "finger 0 does not move finger 1's drag";

    Table().Set(1, P::Began, 100.0f, 0.0f);
    Step();
    Ref<IFingerList> one = filter->FilterTouches(ZavodeRereriva::get_Touches());
    ASSERT_EQ(one->get_Count(), 1);
    EXPECT_EQ(one->get_Item(0).Get(), finger1.Get());
    // The same two lists every time.
    EXPECT_EQ(filter->FilterTouches(ZavodeRereriva::get_Touches()).GetObject(), one.GetObject());
    // One list serves for no finger and another for the single finger, so the same answer is
    // always the same object.
    EXPECT_NE(none.GetObject(), one.GetObject());

    Table().Set(1, P::Moved, 110.0f, 0.0f);
    Step();
    EXPECT_EQ(Trace(), "begin;");
    // The drag starts where finger 1 went down. Finger 0 is still down at 20, but neither counts
    // as an extra finger nor shifts the start.
    EXPECT_FLOAT_EQ(drag->get_StartPosition().x, 100.0f);
}

// A drag with the finger already 10 pixels away, under no predicate, one, or two combined (the
// last one's answer counts).
TEST_F(RecognizerBaseTest, ABeginPredicateDecidesWithItsLastHandler)
{
    const auto yes = [](Ref<GestureRecognizer>, Ref<IFingerList>) { return true; };
    const auto no = [](Ref<GestureRecognizer>, Ref<IFingerList>) { return false; };
    struct Case
    {
        const char* name;
        std::vector<bool> answers;
        S state;
    };
    const Case cases[] = {
        {"none", {}, S::InProgress},
        {"no", {false}, S::Ready},
        {"yes", {true}, S::InProgress},
        {"no then yes", {false, true}, S::InProgress},
        {"yes then no", {true, false}, S::Ready},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
        // Stays null in the case without answers, and a null predicate lets the drag begin.
        CanBeginPredicate* predicate = nullptr;
        // Combine appends, so the handlers run in the order of the answers and the last one's
        // result is the result of the whole.
        for (bool answer : c.answers)
            predicate = CanBeginPredicate::Combine(predicate, answer ? CanBeginPredicate::FromLambda(yes)
                                                                     : CanBeginPredicate::FromLambda(no));
        drag->set_CanBeginDelegate(predicate);
        Table().Set(0, P::Began, 0.0f, 0.0f);
        Step();
        Table().Set(0, P::Moved, 10.0f, 0.0f);
        Step();
        // A refusal leaves the drag Ready and not Failed, even though the finger is well past the
        // tolerance.
        EXPECT_EQ(drag->get_State(), c.state);
        // The finger is lifted and removed, then the recognizer destroyed, so the next predicate
        // meets a fresh touch.
        Table().Set(0, P::Ended, 10.0f, 0.0f);
        Step();
        Table().Set(0, P::None);
        Step();
        ME::Object::DestroyImmediate(Ref<ME::Object>(drag->get_gameObject().Get()), false);
    }
}

TEST_F(RecognizerBaseTest, AnUnknownStateIsLoggedAndFails)
{
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    // Writes the field directly, past SetState, with a value that the state handling has no case
    // for.
    drag->state = static_cast<S>(7);
    TakeLog();
    Step();
    const std::string log = TakeLog();
    // The log line must name the recognizer's type as well as the number, since the number alone
    // would not tell which component went wrong.
    EXPECT_NE(log.find("DragGestureRecognizer"), std::string::npos) << log;
    EXPECT_NE(log.find(" 7"), std::string::npos) << log;
    EXPECT_EQ(drag->get_State(), S::Failed);
}

TEST_F(RecognizerBaseTest, TheLoggerFindsTheRecognizerOnItsObjectAndLogsEachChange)
{
    Ref<ME::GameObject> object = MakeGameObject("Logged");
    Ref<DragGestureRecognizer> drag = AddScript<DragGestureRecognizer>(object);
    Ref<ClassicGestures::GestureRecognizerLogger> logger = AddScript<ClassicGestures::GestureRecognizerLogger>(object);
    // The logger has its recognizer as soon as it is added, before any step, so the recognizer has
    // to be on the object first.
    EXPECT_EQ(logger->recognizer.Get(), static_cast<GestureRecognizer*>(drag.Get()));
    Step();
    // Drops what the setup logged, so the text read below belongs to the one state change.
    TakeLog();

    drag->SetState(S::InProgress);
    std::string log = TakeLog();
    EXPECT_NE(log.find("Ready"), std::string::npos) << log;
    EXPECT_NE(log.find("InProgress"), std::string::npos) << log;
    // The old state comes before the new one in the line.
    EXPECT_LT(log.find("Ready"), log.find("InProgress")) << log;

    logger->set_enabled(false);
    // The state still changes; a disabled logger merely no longer hears of it.
    drag->SetState(S::Failed);
    EXPECT_EQ(TakeLog().find("Failed"), std::string::npos);

    // With no recognizer on its object it does nothing.
    Ref<ClassicGestures::GestureRecognizerLogger> alone =
        AddScript<ClassicGestures::GestureRecognizerLogger>(MakeGameObject("Alone"));
    EXPECT_FALSE(alone->recognizer);
}

// Drag, one finger from (100, 200): 4.9 pixels does not begin it, 5.0 does, with the start where the
// finger went down.
TEST_F(RecognizerBaseTest, ADragBeginsAtItsToleranceFromTheTouchDownPoint)
{
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    drag->add_OnDragBegin(TraceWord<DragGestureRecognizer>("begin"));
    Table().Set(0, P::Began, 100.0f, 200.0f);
    Step();
    Table().Set(0, P::Moved, 104.9f, 200.0f);
    Step();
    // 104.9 is 4.9 pixels from the touch-down point, just under the tolerance, and the drag keeps
    // waiting without failing.
    EXPECT_EQ(drag->get_State(), S::Ready);
    EXPECT_EQ(Trace(), "");
    Table().Set(0, P::Moved, 105.0f, 200.0f);
    Step();
    EXPECT_EQ(drag->get_State(), S::InProgress);
    EXPECT_EQ(Trace(), "begin;");
    // The start is the touch-down point, 100, and not 105, where the tolerance was reached; only
    // the current position has moved on.
    EXPECT_FLOAT_EQ(drag->get_StartPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(drag->get_StartPosition().y, 200.0f);
    EXPECT_FLOAT_EQ(drag->get_Position().x, 105.0f);
    // The game's names for the same positions.
    EXPECT_FLOAT_EQ(drag->GetStartPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(drag->GetScreenPosition().x, 105.0f);
}

TEST_F(RecognizerBaseTest, ADragReportsEachChangeAndEndsWhenTheFingerLifts)
{
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    drag->add_OnDragBegin(TraceWord<DragGestureRecognizer>("begin"));
    drag->add_OnDragMove(DragGestureRecognizer::DragHandler::FromLambda([](Ref<DragGestureRecognizer> d) {
        Trace() += "move " + std::to_string(static_cast<int>(d->get_MoveDelta().x)) + " at " +
                   std::to_string(static_cast<int>(d->get_Position().x)) + ";";
    }));
    drag->add_OnDragEnd(TraceWord<DragGestureRecognizer>("end"));
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step();
    Table().Set(0, P::Moved, 10.0f, 0.0f);
    // The step that begins the drag raises the begin event alone; moves are reported from the next
    // change of position on.
    Step();
    Table().Set(0, P::Stationary, 10.0f, 0.0f);
    Step();
    EXPECT_EQ(Trace(), "begin;") << "no change, no move";
    // An update without movement sets the delta back to zero, so no old value lingers while the
    // finger rests.
    EXPECT_FLOAT_EQ(drag->get_MoveDelta().x, 0.0f);
    Table().Set(0, P::Moved, 13.0f, 0.0f);
    Step();
    Table().Set(0, P::Moved, 20.0f, 0.0f);
    Step();
    Table().Set(0, P::Ended, 20.0f, 0.0f);
    Step();
    // Each delta is taken from the previous update and not from the start: 13 - 10 = 3, then 20 -
    // 13 = 7.
    EXPECT_EQ(Trace(), "begin;move 3 at 13;move 7 at 20;end;");
    EXPECT_EQ(drag->get_State(), S::Recognized);
    EXPECT_FLOAT_EQ(drag->get_Position().x, 20.0f);
    // The lift came at the same place as the last move, yet the delta keeps that move's 7, so an
    // end handler can still read it.
    EXPECT_FLOAT_EQ(drag->get_MoveDelta().x, 7.0f);
}

TEST_F(RecognizerBaseTest, AnExtraFingerFailsADragWithoutAnEnd)
{
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    drag->add_OnDragEnd(TraceWord<DragGestureRecognizer>("end"));
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step();
    Table().Set(0, P::Moved, 10.0f, 0.0f);
    Step();
    ASSERT_EQ(drag->get_State(), S::InProgress);
    Table().Set(1, P::Began, 50.0f, 0.0f);
    Step();
    // A drag under way fails as soon as the second finger lands, without the quarter second that a
    // waiting recognizer allows.
    EXPECT_EQ(drag->get_State(), S::Failed);
    // No end event comes with the failure, so code that pairs a begin with an end must watch the
    // state as well.
    EXPECT_EQ(Trace(), "");
}

TEST_F(RecognizerBaseTest, ADisabledComponentHearsNoUpdatesUntilEnabledAgain)
{
    Ref<DragGestureRecognizer> drag = Make<DragGestureRecognizer>();
    drag->add_OnDragMove(TraceWord<DragGestureRecognizer>("move"));
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step();
    Table().Set(0, P::Moved, 10.0f, 0.0f);
    Step();
    drag->set_enabled(false);
    Table().Set(0, P::Moved, 20.0f, 0.0f);
    Step();
    EXPECT_EQ(Trace(), "");
    // The finger went to 20 in the meantime, but the disabled drag still holds the position of its
    // last update.
    EXPECT_FLOAT_EQ(drag->get_Position().x, 10.0f);
    drag->set_enabled(true);
    Table().Set(0, P::Moved, 30.0f, 0.0f);
    Step();
    EXPECT_EQ(Trace(), "move;");
    // The same drag goes on, with no new begin, and its delta spans the whole gap: 30 - 10 = 20.
    EXPECT_FLOAT_EQ(drag->get_MoveDelta().x, 20.0f);
    // Enabled twice over, it is still subscribed once.
    drag->set_enabled(false);
    drag->set_enabled(true);
    Table().Set(0, P::Moved, 31.0f, 0.0f);
    Step();
    // One more move for one more step. The single pixel from 30 to 31 is enough, because the
    // tolerance applies only to the beginning of a drag.
    EXPECT_EQ(Trace(), "move;move;");
}

} // namespace
} // namespace classic_gesture_test
