/*
 * Checks when taps, swipes, twists, drags and long presses begin, end and fail, mostly at the edge
 * of their limits. Tests place fingers through Table(), advance time with Step() and compare the
 * state digits left in Trace(): 1 started, 2 in progress, 3 failed, 4 ended. The short and long
 * frames last 1/32 s and 1/8 s, which floating point holds exactly, so the elapsed times below are
 * plain sums. Tests that loop over cases reuse one recognizer, so a case has to lift its fingers
 * and let the pool recover before the next begins.
 */
#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/SwipeRecognizer.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "Kits/Gestures/TwistRecognizer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Kits/Gestures/Global/GestureTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
using namespace Kits::Gestures;
using S = GestureRecognitionState;

// Each event as "<state>;".
template <class R>
void TraceEvents(Ref<R> recognizer)
{
    using G = typename std::remove_reference_t<decltype(*recognizer->get_Gestures()->get_Item(0))>;
    recognizer->add_OnGesture(Ref<typename R::GestureHandler>(R::GestureHandler::FromLambda(
        [](Ref<G> gesture) { Trace() += std::to_string(static_cast<int>(gesture->get_State())) + ";"; })));
}

// Base of the suites for the single kinds. It makes the singleton but no recognizer, since some
// tests have to set options before a recognizer's first frame.
class RecognizerKindTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        MakeSingleton();
    }
    template <class R>
    Ref<R> MakeTraced()
    {
        // The handler is attached before a finger lands, so the trace holds a gesture's events
        // from its very first one.
        Ref<R> recognizer = Make<R>();
        TraceEvents(recognizer);
        return recognizer;
    }
    // Every finger up, and frames for the pool to recover.
    void Clear()
    {
        // The first Step lets gestures end or fail on the lift, the second returns them to Ready.
        // The trace is emptied last because the lift may itself report an event, as it does for a
        // twist.
        Table() = SlotTable{};
        Step();
        Step();
        Trace().clear();
    }
};

// --- Tap ---

TEST_F(RecognizerKindTest, ATapSlidesLessThanItsRadiusAndLastsNoLongerThanItsLimit)
{
    Ref<TapRecognizer> tap = MakeTraced<TapRecognizer>();
    struct Case
    {
        // Pixels the finger shifts to the right after landing. 19 is still a tap and 20 is not, so
        // the radius itself lies outside.
        float slide;
        // In seconds; 0 switches the limit off.
        float maxDuration;
        // Frames between the touch and the last one still held, with the frame of the slide as the
        // first.
        int holdFrames;
        const char* events;
    };
    const Case cases[] = {
        {19.0f, 0.0f, 0, "4;"},
        {20.0f, 0.0f, 0, ""},
        {0.0f, 0.0f, 24, "4;"},  // no limit: 3 s
        {0.0f, 0.3f, 9, "4;"},   // last held 0.28125 s after the touch
        {0.0f, 0.3f, 10, ""},    // still held 0.3125 s after it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slide + c.holdFrames);
        tap->maxDuration = c.maxDuration;
        Table().Down(0, 100, 100);
        Step();
        Table().Down(0, 100 + c.slide, 100);
        Step();
        // Starts at 1 because the slide already took a frame: 9 gives eight more steps, 9 ×
        // 0.03125 = 0.28125 s in all. Only the case of 24 uses long frames, which brings it to
        // about 2.9 s.
        for (int i = 1; i < c.holdFrames; ++i)
            Step(c.holdFrames > 10 ? kLongFrame : kShortFrame);
        Table().Up(0);
        Step();
        EXPECT_EQ(Trace(), c.events);
        Clear();
    }
}

TEST_F(RecognizerKindTest, ADoubleTapContinuesOnTheSameSpotAndWaitsNoLongerThanItsDelay)
{
    Ref<TapRecognizer> tap = AddScript<TapRecognizer>(MakeGameObject("Tap"));
    tap->requiredTaps = 2;
    // Both options are set before the first Step, so that the pool is built with two gestures and
    // a second touch elsewhere has one to use.
    tap->maxSimultaneousGestures = 2;
    Step();
    TraceEvents(tap);
    // Holds the finger for the given number of frames and lifts it in one more, so touch(x, 1)
    // takes two short frames, 0.0625 s.
    auto touch = [this](float x, int frames) {
        Table().Down(0, x, 100);
        for (int i = 0; i < frames; ++i)
            Step();
        Table().Up(0);
        Step();
    };
    touch(100, 1);
    EXPECT_EQ(tap->get_Gestures()->get_Item(0)->get_Taps(), 1);
    Step(kLongFrame);
    // 10 pixels from the first tap and 0.125 s after it: near and soon enough for the same gesture
    // to go on. The single "4;" below stands for both taps.
    touch(110, 2);
    EXPECT_EQ(Trace(), "4;");
    EXPECT_EQ(tap->get_Gestures()->get_Item(0)->get_Taps(), 2);
    Clear();

    // A second touch 20 pixels away is a gesture of its own; the first then times out.
    touch(100, 1);
    Step(kLongFrame);
    touch(120, 1);
    Ref<TapRecognizer::GestureList> gestures = tap->get_Gestures();
    EXPECT_EQ(gestures->get_Item(0)->get_Taps(), 1);
    EXPECT_EQ(gestures->get_Item(1)->get_Taps(), 1);
    // Two pending taps equally near a point: the earlier continues.
    EXPECT_EQ(tap->FindClosestPendingGesture(Vector2{110, 100}).Get(), gestures->get_Item(0).Get());
    // 135 is 35 pixels from the tap at 100 but 15 from the one at 120, so the second gesture is
    // found.
    EXPECT_EQ(tap->FindClosestPendingGesture(Vector2{135, 100}).Get(), gestures->get_Item(1).Get());
    EXPECT_TRUE(tap->FindClosestPendingGesture(Vector2{140, 100}).IsNull()) << "20 pixels: outside";
    // Since the first tap was lifted, 0.125 + 0.0625 + 3 × 0.125 = 0.5625 s pass, more than the
    // delay of 0.5 s. The second was lifted 0.375 s ago and still waits.
    Step(kLongFrame);
    Step(kLongFrame);
    Step(kLongFrame);
    EXPECT_EQ(gestures->get_Item(0)->get_State(), S::Failed) << "0.5 s after its tap";
    EXPECT_EQ(gestures->get_Item(1)->get_State(), S::InProgress);
    // A double tap that times out is dropped silently: its failure writes nothing.
    EXPECT_EQ(Trace(), "");
}

TEST_F(RecognizerKindTest, TheFingersOfAMultiTapMayLiftOrLandOnlyAQuarterSecondApart)
{
    Ref<TapRecognizer> tap = MakeTraced<TapRecognizer>();
    // With two taps required, a good first tap leaves the gesture in progress, so success and
    // failure show in the state without a second tap.
    tap->requiredTaps = 2;
    tap->set_RequiredFingerCount(2);
    struct Case
    {
        const char* name;
        // Frames from the lift of finger 1, or from the landing of the first two, to the moment
        // checked.
        int apartFrames;
        bool thirdFinger;
        S state;
    };
    const Case cases[] = {
        {"lifted 0.1875 s apart", 6, false, S::InProgress},
        {"lifted 0.28125 s apart", 9, false, S::Failed},
        {"a third finger 0.3125 s later", 10, true, S::Failed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Table().Down(0, 100, 100);
        Table().Down(1, 130, 100);
        Step();
        Ref<TapGesture> gesture = tap->get_Gestures()->get_Item(0);
        ASSERT_EQ(gesture->get_State(), S::InProgress);
        if (c.thirdFinger)
        {
            // The third finger's own frame is the last of the ten: nine steps here and one after
            // it lands, 10 × 0.03125 = 0.3125 s.
            for (int i = 1; i < c.apartFrames; ++i)
                Step();
            Table().Down(2, 115, 100);
            Step();
        }
        else
        {
            // Finger 0 stays down throughout. The tap is counted once finger 1 is up, and what
            // fails the gesture is finger 0 lingering for more than a quarter second.
            Table().Up(1);
            for (int i = 0; i < c.apartFrames; ++i)
                Step();
        }
        EXPECT_EQ(gesture->get_State(), c.state);
        if (c.state == S::InProgress)
        {
            EXPECT_EQ(gesture->get_Taps(), 1);
        }
        Clear();
        // Two steps of a second each: the first takes a pending tap past its delay, the second
        // returns the gesture to Ready for the next case.
        Step(kLongFrame * 8);
        Step(kLongFrame * 8);
    }
}

// --- Swipe ---

class SwipeTest : public RecognizerKindTest
{
protected:
    // Slot 0 down at (100, 100), then at start + each move, one frame each, then lifted.
    void Stroke(const std::vector<Vector2>& moves, bool lift = true)
    {
        // The touch has a frame of its own and is not recorded, so the first digit in m_States
        // belongs to the first move.
        Table().Down(0, 100, 100);
        Step();
        for (const Vector2& move : moves)
        {
            Table().Down(0, 100 + move.x, 100 + move.y);
            Step();
            m_States += std::to_string(static_cast<int>(Gesture()->get_State()));
        }
        // Tests that follow the states keep the finger down, so that the lift cannot end the
        // gesture.
        if (!lift)
            return;
        Table().Up(0);
        Step();
    }
    Ref<SwipeGesture> Gesture() { return m_Swipe->get_Gestures()->get_Item(0); }
    void SetUp() override
    {
        RecognizerKindTest::SetUp();
        m_Swipe = MakeTraced<SwipeRecognizer>();
    }
    Ref<SwipeRecognizer> m_Swipe;
    // One state digit for each move, collected across strokes. Clear() does not empty it, so a
    // test that compares it after an earlier stroke has to do so.
    std::string m_States;
};

TEST_F(SwipeTest, AQuickStrokeEndsWithItsDirectionAndSpeed)
{
    Stroke({{40, 2}, {80, 4}, {120, 6}});
    EXPECT_EQ(Trace(), "4;");
    EXPECT_EQ(Gesture()->get_Direction(), SwipeDirection::Right);
    EXPECT_FLOAT_EQ(Gesture()->get_Move().x, 120.0f);
    // The move is about 120.15 pixels long and the time counted is two short frames, though three
    // moves were made: 120.15 / 0.0625 is about 1922 pixels per second.
    EXPECT_NEAR(Gesture()->get_Velocity(), std::hypot(120.0f, 6.0f) / 0.0625f, 0.01f);
    EXPECT_FLOAT_EQ(Gesture()->get_StartPosition().x, 100.0f);
}

TEST_F(SwipeTest, ASlowStrokeFailsFromItsFourthEvaluatedFrameOnly)
{
    // One pixel a frame is 32 pixels per second, too slow for a swipe, yet three moves pass before
    // the speed is held against it.
    Stroke({{1, 0}, {2, 0}, {3, 0}, {4, 0}}, false);
    EXPECT_EQ(m_States, "2223");
}

TEST_F(SwipeTest, TurningCountsOnlyPastFiftyUnits)
{
    // Curling within 50: no failure for turning; the last move's sector decides.
    Stroke({{30, 0}, {40, 0}, {45, 0}, {40, 20}, {30, 35}});
    EXPECT_EQ(Trace(), "4;");
    // The direction comes from the whole move (30, 35), about 49.4° above the right. The last
    // frame's step alone, (-10, 15), would point to the upper left.
    EXPECT_EQ(Gesture()->get_Direction(), SwipeDirection::UpperRightDiagonal);
    Clear();
    m_States.clear();
    // Past 50, a turn of 33.7° exceeds 25.
    Stroke({{30, 0}, {45, 0}, {55, 0}, {60, 0}, {60, 40}}, false);
    // The first four moves run straight to the right, so the turn at (60, 40) is measured against
    // 0°.
    EXPECT_EQ(m_States, "22223");
}

TEST_F(SwipeTest, AStrokeMustEndAtLeastOneUnitLong)
{
    struct Case
    {
        // Pixels of the one upward move of the stroke.
        float length;
        // 0 does not admit every stroke: 0.75 pixels still fail, since one pixel is required
        // whatever the setting.
        float minDistance;
        const char* events;
    };
    const Case cases[] = {{1.0f, 1.0f, "4;"}, {0.75f, 1.0f, ""}, {0.75f, 0.0f, ""}, {2.0f, 0.0f, "4;"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        m_Swipe->minDistance = c.minDistance;
        // One slow move is enough here: slowness counts only from the fourth frame, so the length
        // alone decides.
        Stroke({{0, c.length}});
        EXPECT_EQ(Trace(), c.events);
        if (*c.events)
        {
            // Read before Clear(), while the gesture still holds the finished stroke.
            EXPECT_EQ(Gesture()->get_Direction(), SwipeDirection::Up);
        }
        Clear();
    }
    // No maximum length by default; one above the minimum fails a longer stroke.
    Stroke({{400, 0}, {800, 0}});
    EXPECT_EQ(Trace(), "4;");
    Clear();
    m_Swipe->minDistance = 1.0f;
    // 400 pixels are allowed and 800 are not, so the same stroke that ended above now fails,
    // without an event.
    m_Swipe->maxDistance = 500.0f;
    Stroke({{400, 0}, {800, 0}});
    EXPECT_EQ(Trace(), "");
}

TEST_F(SwipeTest, ValidDirectionsAreTestedBitByBit)
{
    EXPECT_FALSE(m_Swipe->IsValidDirection(SwipeDirection::None));
    EXPECT_TRUE(m_Swipe->IsValidDirection(SwipeDirection::LowerLeftDiagonal));
    m_Swipe->validDirections = static_cast<SwipeDirection>(5);
    EXPECT_TRUE(m_Swipe->IsValidDirection(SwipeDirection::Right));
    // Every bit asked for must be allowed. 5 is 4 + 1 and 3 is 2 + 1, so the 2 is missing and 3 is
    // refused although they share the 1.
    EXPECT_FALSE(m_Swipe->IsValidDirection(static_cast<SwipeDirection>(3)));
    EXPECT_TRUE(m_Swipe->IsValidDirection(static_cast<SwipeDirection>(5)));
}

// --- Twist ---

class TwistTest : public RecognizerKindTest
{
protected:
    void SetUp() override
    {
        RecognizerKindTest::SetUp();
        m_Twist = MakeTraced<TwistRecognizer>();
    }
    // Fingers 0 and 1 at ±50 pixels from (150, 100) along the angle, in degrees.
    static void Pair(float degrees)
    {
        // Degrees to radians. At 0° finger 0 is at (100, 100) and finger 1 at (200, 100); a
        // positive angle raises finger 1 and lowers finger 0.
        const float r = degrees * 0.017453292f;
        Table().Down(0, 150 - 50 * std::cos(r), 100 - 50 * std::sin(r));
        Table().Down(1, 150 + 50 * std::cos(r), 100 + 50 * std::sin(r));
    }
    Ref<TwistGesture> Gesture() { return m_Twist->get_Gestures()->get_Item(0); }
    Ref<TwistRecognizer> m_Twist;
};

TEST_F(TwistTest, TheFingersMustTurnAgainstEachOtherByTheMinimumBeforeATwistBegins)
{
    struct Case
    {
        // The turn made in a single frame. The case of -3 shows that the minimum applies to its
        // size and not its sign.
        float degrees;
        const char* events;
    };
    // The positions are rounded to floats, so the turn of 1° is taken a ten-thousandth over.
    for (const Case& c : {Case{0.9f, ""}, Case{1.0001f, "1;2;"}, Case{-3.0f, "1;2;"}})
    {
        SCOPED_TRACE(c.degrees);
        Pair(0.0f);
        Step();
        Pair(c.degrees);
        Step();
        EXPECT_EQ(Trace(), c.events);
        Clear();
    }
    // A two-finger drag: both the same way, never a twist however far.
    Pair(0.0f);
    Step();
    // After five moves the fingers are at (150, 140) and (250, 160), so the line between them has
    // turned by about 11.3°, far over the minimum. Moving the same way is what rules the twist
    // out.
    for (int i = 1; i <= 5; ++i)
    {
        Table().Down(0, 100 + 10.0f * i, 100 + 8.0f * i);
        Table().Down(1, 200 + 10.0f * i, 100 + 12.0f * i);
        Step();
    }
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(Gesture()->get_State(), S::Ready);
}

TEST_F(TwistTest, ATwistReportsItsTurnsEndsOnALiftAndFailsOnAThirdFinger)
{
    Pair(0.0f);
    Step();
    Pair(2.0f);
    Step();
    Pair(5.0f);
    Step();
    // The frame that begins the twist also reports its turn.
    EXPECT_EQ(Trace(), "1;2;2;");
    EXPECT_NEAR(Gesture()->get_DeltaRotation(), 3.0f, 1e-3f);
    // The total includes the 2° that began the twist: 2 + 3 = 5, while the delta holds the last
    // update alone.
    EXPECT_NEAR(Gesture()->get_TotalRotation(), 5.0f, 1e-3f);
    EXPECT_NEAR(Gesture()->get_Position().x, 150.0f, 1e-3f);

    // Finger 0 rests past its moving grace while finger 1 goes on: no turn counted, no event.
    Table().Down(1, 190, 115);
    // Finger 1 was near (199.8, 104.4), so it really moves, while finger 0's slot is left as it
    // was for a long frame.
    Step(kLongFrame);
    EXPECT_EQ(ZavodeRereriva::GetFinger(0)->get_Phase(), FingerPhase::Stationary);
    EXPECT_EQ(Gesture()->get_State(), S::InProgress);
    EXPECT_NEAR(Gesture()->get_TotalRotation(), 5.0f, 1e-3f);
    EXPECT_EQ(Trace(), "1;2;2;");

    Table().Up(1);
    Step();
    EXPECT_EQ(Trace(), "1;2;2;4;");
    EXPECT_EQ(Gesture()->get_DeltaRotation(), 0.0f);
    Clear();

    Pair(0.0f);
    Step();
    Pair(-4.0f);
    Step();
    // The third finger lands far from the pair: its presence fails the twist, not where it is.
    Table().Down(2, 400, 400);
    Step();
    EXPECT_EQ(Trace(), "1;2;3;");
    // This mode is what lets the gesture be Ready below; with NoFingers it would stay finished
    // until the fingers lift.
    EXPECT_EQ(m_Twist->resetMode, GestureResetMode::EndOfGesture);
    Step();
    EXPECT_EQ(Gesture()->get_State(), S::Ready) << "ready again while the fingers still touch";
}

// The typed base reports a state change of a start or an end, and a failure only after the
// gesture had left Ready; a gesture of another kind raises InvalidCastException and reaches no
// handler.
TEST_F(TwistTest, TheTypedBaseReportsStartsEndsAndFailuresAfterAStartOnly)
{
    // The handler of the base is called directly with gestures made by hand, so its choice of what
    // to report is tested apart from any finger.
    Ref<TypedGestureRecognizer<TwistGesture>> typed(m_Twist.Get());
    struct Case
    {
        S previous;
        S state;
        const char* events;
    };
    for (const Case& c : {Case{S::Ready, S::Started, "1;"}, Case{S::InProgress, S::Ended, "4;"},
                          Case{S::InProgress, S::Failed, "3;"}, Case{S::Ready, S::Failed, ""},
                          Case{S::Started, S::InProgress, ""}, Case{S::Failed, S::Ready, ""}})
    {
        // Labels a case by both states: Ended (4) after InProgress (2) shows as 42.
        SCOPED_TRACE(static_cast<int>(c.state) * 10 + static_cast<int>(c.previous));
        Ref<TwistGesture> gesture = Mirel::ScriptRuntime::New<TwistGesture>();
        // Both fields are filled because the report depends on the pair: a failure from InProgress
        // is told, one from Ready is not.
        gesture->previousState = static_cast<int32_t>(c.previous);
        gesture->state = static_cast<int32_t>(c.state);
        Trace().clear();
        typed->OnStateChanged(Ref<Kits::Gestures::Gesture>(gesture.Get()));
        EXPECT_EQ(Trace(), c.events);
    }

    Ref<ProbeGesture> other = Mirel::ScriptRuntime::New<ProbeGesture>();
    // Started would be reported for a twist, so the empty trace below is due to the wrong kind and
    // not to the state.
    other->state = static_cast<int32_t>(S::Started);
    Trace().clear();
    // Stays empty when nothing is thrown, so a missing exception fails the comparison below
    // instead of passing unseen.
    std::string raised;
    try
    {
        typed->OnStateChanged(Ref<Kits::Gestures::Gesture>(other.Get()));
    }
    catch (const Mirel::ScriptRuntime::ManagedException& exception)
    {
        raised = exception.GetException()->GetRuntimeClass()->name;
    }
    EXPECT_EQ(raised, "InvalidCastException");
    EXPECT_EQ(Trace(), "");
}

TEST_F(TwistTest, TheFingerCountStaysTwo)
{
    // Takes away earlier warnings, so that the one counted below comes from the refused finger
    // count.
    TakeWarnings();
    m_Twist->set_RequiredFingerCount(3);
    EXPECT_EQ(m_Twist->get_RequiredFingerCount(), 2);
    EXPECT_EQ(TakeWarnings(), 1u);
    EXPECT_FALSE(m_Twist->get_SupportFingerClustering());
}

// --- Drag and long press ---

TEST_F(RecognizerKindTest, ADragBeginsPastItsToleranceAndReportsEachMove)
{
    Ref<DragRecognizer> drag = Make<DragRecognizer>();
    // The x delta is cut to a whole number, which loses nothing with the whole-pixel moves used
    // here.
    drag->add_OnGesture(Ref<DragRecognizer::GestureHandler>(DragRecognizer::GestureHandler::FromLambda([](Ref<DragGesture> g) {
        Trace() += std::to_string(static_cast<int>(g->get_State())) + ":" + std::to_string(static_cast<int>(g->get_DeltaMove().x)) + ";";
    })));
    Ref<DragGesture> gesture = drag->get_Gestures()->get_Item(0);
    Table().Down(0, 100, 100);
    Step();
    Table().Down(0, 104, 100);
    Step();
    EXPECT_EQ(gesture->get_State(), S::Ready) << "4 pixels: within the tolerance";
    // 6 pixels from where the finger landed, though only 2 from the last frame: the tolerance is
    // measured from the touch point.
    Table().Down(0, 106, 100);
    Step();
    // The start carries the travel that passed the tolerance.
    EXPECT_EQ(Trace(), "1:6;");
    // From (106, 100) the delta is (4, 3), counted from the last position and no longer from the
    // touch.
    Table().Down(0, 110, 103);
    Step();
    EXPECT_FLOAT_EQ(gesture->get_DeltaMove().x, 4.0f);
    EXPECT_FLOAT_EQ(gesture->get_DeltaMove().y, 3.0f);
    Step();
    EXPECT_EQ(Trace(), "1:6;2:4;") << "no movement, no update";
    EXPECT_EQ(gesture->get_ContinuousPhase(), ContinuousGesturePhase::Updated);
    Table().Up(0);
    Step();
    // The end is reported with a delta of 0, so adding up the deltas, 6 + 4, gives the travel
    // exactly once.
    EXPECT_EQ(Trace(), "1:6;2:4;4:0;");
    EXPECT_EQ(gesture->get_ContinuousPhase(), ContinuousGesturePhase::Ended);
}

TEST_F(RecognizerKindTest, ATwoFingerDragMayBeHeldToOneDirection)
{
    Ref<DragRecognizer> drag = MakeTraced<DragRecognizer>();
    drag->set_RequiredFingerCount(2);
    for (bool sameDirection : {true, false})
    {
        SCOPED_TRACE(sameDirection);
        drag->applySameDirectionConstraint = sameDirection;
        Table().Down(0, 100, 100);
        Table().Down(1, 200, 100);
        Step();
        // Both fingers move 10 pixels, past the tolerance, but in opposite directions, so the
        // constraint alone decides between the two passes.
        Table().Down(0, 90, 100);
        Table().Down(1, 210, 100);
        Step();
        EXPECT_EQ(Trace(), sameDirection ? "" : "1;");
        Clear();
    }
}

TEST_F(RecognizerKindTest, ALongPressEndsAfterItsDurationUnlessTheFingerDrifts)
{
    Ref<LongPressRecognizer> press = MakeTraced<LongPressRecognizer>();
    EXPECT_EQ(press->duration, 1.0f);
    for (float drift : {4.0f, 5.0f})
    {
        SCOPED_TRACE(drift);
        Table().Down(0, 100, 100);
        Step();
        // 4 pixels of drift are accepted and 5 are not, so the limit itself is outside.
        Table().Down(0, 100, 100 + drift);
        Step();
        // A full second on top of the drift's frame, so the duration has surely passed and a
        // missing event can only mean that the drift failed the press.
        for (int i = 0; i < 4; ++i)
            Step(0.25);
        EXPECT_EQ(Trace(), drift < 5.0f ? "4;" : "");
        Clear();
    }
}

} // namespace
} // namespace gesture_test
