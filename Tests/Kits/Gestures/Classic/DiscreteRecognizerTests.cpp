/*
 * Drives the long press, tap and swipe recognizers through scripted touches and checks the state,
 * the measured values and the events they end with. A test writes a finger report into the shared
 * Table(), calls Step() to run a frame of the given length, and repeats that until the touch is
 * played out. Event handlers append words to the shared Trace(), so one string comparison checks
 * which events came, how often and in what order. The table-driven tests build a fresh recognizer
 * per row and call Finish at its end, because the finger table and the trace outlive the
 * recognizer.
 */
#include "Kits/Gestures/Classic/Recognizers/LongPressGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/SwipeGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/TapGestureRecognizer.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Tests/Kits/Gestures/Classic/RecognizerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace classic_gesture_test
{
namespace
{
namespace ME = MirelEngine;
using ClassicGestures::LongPressGestureRecognizer;
using ClassicGestures::RecognizerState;
using ClassicGestures::SwipeDirection;
using ClassicGestures::SwipeGestureRecognizer;
using ClassicGestures::TapGestureRecognizer;
using ClassicGestures::ZavodeRereriva;
using P = FingerPhase;
using S = RecognizerState;

class DiscreteRecognizerTest : public RecognizerTest
{
protected:
    // Lifts every finger and lets the recognizers see an empty update, then destroys the object.
    void Finish(const Ref<ME::Component>& component)
    {
        // A finger whose last report is None keeps None, since an end without a down before it is
        // an inconsistent report. The others end where they last were, so the lift adds no
        // movement.
        for (int i = 0; i < kTableFingers; ++i)
            Table().Set(i, Table().phase[i] == P::None ? P::None : P::Ended, Table().position[i].x,
                        Table().position[i].y);
        // The end has to be stepped before the table is cleared: a finger that goes from down
        // straight to None is repaired into an end with a warning, as the tracking tests show.
        Step(kShortFrame);
        Table() = FingerTable{};
        Step(kShortFrame);
        ME::Object::DestroyImmediate(Ref<ME::Object>(component->get_gameObject().Get()), false);
        // Cleared last, because the lift and the empty update can still raise events, which would
        // otherwise stand at the front of the next row's trace.
        Trace().clear();
    }
};

// Finger 0 goes down at (0, 0) and then reports, every 1/8 s: S stationary, M moved to (6, 0), U
// lifted; the press's state and its events after the last report.
TEST_F(DiscreteRecognizerTest, ALongPressNeedsItsDurationWithoutMovingOrLifting)
{
    struct Case
    {
        const char* name;
        const char* reports;
        S state;
        const char* events;
    };
    // The limit of 1.0 s is inclusive: seven reports give 7 x 0.125 = 0.875 s and leave the press
    // in progress, the eighth gives 1.0 s and recognizes it. The last row moves the finger in that
    // eighth update and still expects a press, so the duration has to be tested before the
    // movement.
    const Case cases[] = {
        {"held 0.875 s", "SSSSSSS", S::InProgress, ""},
        {"held 1.0 s", "SSSSSSSS", S::Recognized, "press;"},
        {"held on past 1.0 s, recognized once", "SSSSSSSSSS", S::Recognized, "press;"},
        {"6 pixels at 0.5 s", "SSSM", S::Failed, ""},
        {"lifted at 0.5 s", "SSSU", S::Failed, ""},
        {"6 pixels in the update that reaches 1.0 s", "SSSSSSSM", S::Recognized, "press;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<LongPressGestureRecognizer> press = Make<LongPressGestureRecognizer>();
        press->add_OnLongPress(TraceWord<LongPressGestureRecognizer>("press"));
        Table().Set(0, P::Began, 0.0f, 0.0f);
        Step(kLongFrame);
        const float downTime = Now();
        for (const char* r = c.reports; *r != '\0'; ++r)
        {
            if (*r == 'S')
                Table().Set(0, P::Stationary, Table().position[0].x, 0.0f);
            else if (*r == 'M')
                Table().Set(0, P::Moved, 6.0f, 0.0f);
            else
                Table().Set(0, P::Ended, Table().position[0].x, 0.0f);
            Step(kLongFrame);
        }
        EXPECT_EQ(press->get_State(), c.state);
        EXPECT_EQ(Trace(), c.events);
        EXPECT_FLOAT_EQ(press->get_StartTime(), downTime);
        Finish(press);
    }
}

// Each string gives a finger's reports, one per 1/16 s: D down, H held, M moved 5 pixels, U up,
// . no finger. Finger 0 is at (0, 0), finger 1 at (100, 0).
TEST_F(DiscreteRecognizerTest, TapsCountReleasesWithinTheirDelayAndEndByCountOrTimeOut)
{
    struct Case
    {
        const char* name;
        int32_t fingers;
        int32_t requiredTaps;
        // When set, the event comes with each release and the closing time-out adds none:
        // DUDU..... traces two words, not three.
        bool eachTap;
        const char* finger0;
        const char* finger1;
        S state;
        int32_t taps;
        const char* events;
    };
    // Both delays must be exceeded, not just reached. Four reports after the release are 4/16 =
    // 0.25 s and the series stays open; the fifth makes 0.3125 s and ends it. Holding follows the
    // same count, with DHHHH in progress and DHHHHH failed. With requiredTaps 0 the time-out ends
    // the series as recognized; with 2 the second release ends it at once, and a time-out after
    // one tap fails.
    const Case cases[] = {
        // Released in the update after the press: a tap (the press began in the update it landed).
        {"one tap, 0.25 s after release", 1, 0, false, "DU....", "", S::InProgress, 1, ""},
        {"one tap, just past 0.25 s after release", 1, 0, false, "DU.....", "", S::Recognized, 1, "tap;"},
        {"held 1/16 s, released", 1, 0, false, "DHU.....", "", S::Recognized, 1, "tap;"},
        {"held 0.25 s", 1, 0, false, "DHHHH", "", S::InProgress, 0, ""},
        {"held past 0.25 s", 1, 0, false, "DHHHHH", "", S::Failed, 0, ""},
        {"two of two taps", 1, 2, false, "DU.DU", "", S::Recognized, 2, "tap;"},
        {"one of two taps, then the time-out", 1, 2, false, "DU.....", "", S::Failed, 1, ""},
        {"an event per tap, then the time-out", 1, 0, true, "DUDU.....", "", S::Recognized, 2, "tap;tap;"},
        {"5 pixels while down", 1, 0, false, "DM", "", S::Failed, 0, ""},
        // Both down last at the second report.
        {"two fingers, one alone until 0.25 s after both", 2, 0, false, "DHHHHH", "DHU", S::InProgress, 1, ""},
        {"two fingers, one alone past 0.25 s after both", 2, 0, false, "DHHHHHH", "DHU", S::Failed, 1, ""},
        // The first finger lifts in the update after the press began: timed from that press.
        {"two fingers lifted one update apart", 2, 0, false, "DU.....", "DHU....", S::Recognized, 1, "tap;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<TapGestureRecognizer> tap = Make<TapGestureRecognizer>();
        tap->requiredFingerCount = c.fingers;
        tap->requiredTaps = c.requiredTaps;
        tap->raiseEventOnEachTap = c.eachTap;
        tap->add_OnTap(TraceWord<TapGestureRecognizer>("tap"));
        const std::string reports[2] = {c.finger0, c.finger1};
        // The first finger's string sets the number of updates, so the second must not be longer.
        // In the last row the final report comes 4/16 = 0.25 s after finger 1 lifts, too early for
        // a time-out counted from there, but 6/16 = 0.375 s after the press, so the tap is already
        // recognized.
        for (size_t step = 0; step < reports[0].size(); ++step)
        {
            for (int finger = 0; finger < 2; ++finger)
            {
                const char r = step < reports[finger].size() ? reports[finger][step] : '.';
                const float x = finger * 100.0f;
                const P phase = r == 'D'   ? P::Began
                                : r == 'H' ? P::Stationary
                                : r == 'M' ? P::Moved
                                : r == 'U' ? P::Ended
                                           : P::None;
                Table().Set(finger, phase, r == 'M' ? x + 5.0f : x, 0.0f);
            }
            Step(kShortFrame);
        }
        EXPECT_EQ(tap->get_State(), c.state);
        EXPECT_EQ(tap->get_Taps(), c.taps);
        EXPECT_EQ(Trace(), c.events);
        Finish(tap);
    }
}

TEST_F(DiscreteRecognizerTest, AFinishedTapStartsAfreshWithTheNextTouch)
{
    Ref<TapGestureRecognizer> tap = Make<TapGestureRecognizer>();
    tap->requiredTaps = 1;
    Table().Set(0, P::Began);
    Step(kShortFrame);
    Table().Set(0, P::Ended);
    Step(kShortFrame);
    ASSERT_EQ(tap->get_State(), S::Recognized);
    Table().Set(0, P::None);
    Step(kShortFrame);
    Table().Set(0, P::Began, 40.0f, 0.0f);
    Step(kShortFrame);
    EXPECT_EQ(tap->get_State(), S::InProgress);
    EXPECT_EQ(tap->get_Taps(), 0);
    EXPECT_FLOAT_EQ(tap->get_StartPosition().x, 40.0f);
}

struct Stroke
{
    P phase;
    float x, y;
};

// Finger 0's reports, one per frame of the row's length; the swipe's state, direction and events.
TEST_F(DiscreteRecognizerTest, ASwipeKeepsOneValidDirectionAtItsSpeedUntilTheFingerLifts)
{
    const int32_t right = static_cast<int32_t>(SwipeDirection::Right);
    const int32_t left = static_cast<int32_t>(SwipeDirection::Left);
    struct Case
    {
        const char* name;
        double frame;
        int32_t validDirections;
        std::vector<Stroke> strokes;
        S state;
        // Checked for failed swipes too: a direction once taken stays readable after the failure,
        // while the rows that fail before an accepted direction expect 0.
        int32_t direction;
        const char* events;
    };
    // Measured from (0.5, 0), the slow row covers 1.0 pixel in five frames of 0.25 s, which is 0.8
    // pixel per second, although its last frame alone makes 0.75 / 0.25 = 3. It fails because the
    // speed is averaged since the start. The early lift covers 1.2 - 0.6 = 0.6 pixel, too little
    // to settle a direction.
    const Case cases[] = {
        {"0.4 pixel never begins",
         kShortFrame,
         15,
         {{P::Began, 0, 0}, {P::Moved, 0.4f, 0}, {P::Ended, 0.4f, 0}},
         S::Ready,
         0,
         ""},
        {"a fast stroke to the right",
         kShortFrame,
         15,
         {{P::Began, 0, 0}, {P::Moved, 10, 0}, {P::Moved, 20, 0}, {P::Ended, 20, 0}},
         S::Recognized,
         right,
         "swipe;"},
        {"right, then up",
         kShortFrame,
         15,
         {{P::Began, 0, 0}, {P::Moved, 10, 0}, {P::Moved, 20, 0}, {P::Moved, 20, 20}},
         S::Failed,
         right,
         ""},
        {"lifted before the minimum distance",
         kShortFrame,
         15,
         {{P::Began, 0, 0}, {P::Moved, 0.6f, 0}, {P::Moved, 1.2f, 0}, {P::Ended, 1.2f, 0}},
         S::Failed,
         0,
         ""},
        {"too slow on average",
         0.25,
         15,
         {{P::Began, 0, 0},
          {P::Moved, 0.5f, 0},
          {P::Stationary, 0.5f, 0},
          {P::Stationary, 0.5f, 0},
          {P::Stationary, 0.5f, 0},
          {P::Moved, 0.75f, 0},
          {P::Moved, 1.5f, 0}},
         S::Failed,
         0,
         ""},
        {"a direction it does not accept",
         kShortFrame,
         left,
         {{P::Began, 0, 0}, {P::Moved, 10, 0}, {P::Moved, 20, 0}},
         S::Failed,
         0,
         ""},
        {"a second finger",
         kShortFrame,
         15,
         {{P::Began, 0, 0}, {P::Moved, 10, 0}, {P::Moved, 20, 0}},
         S::Failed,
         right,
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<SwipeGestureRecognizer> swipe = Make<SwipeGestureRecognizer>();
        swipe->validDirections = c.validDirections;
        swipe->add_OnSwipe(TraceWord<SwipeGestureRecognizer>("swipe"));
        for (const Stroke& stroke : c.strokes)
        {
            Table().Set(0, stroke.phase, stroke.x, stroke.y);
            Step(c.frame);
        }
        // Strokes describe finger 0 alone, so the extra touch is added here, selected by the row's
        // name. Renaming that row without this line would drop the second touch. The std::string
        // makes the comparison go by text instead of by pointer.
        if (std::string(c.name) == "a second finger")
        {
            Table().Set(1, P::Began, 50.0f, 50.0f);
            Step(c.frame);
        }
        EXPECT_EQ(swipe->get_State(), c.state);
        EXPECT_EQ(swipe->get_Direction(), c.direction);
        EXPECT_EQ(Trace(), c.events);
        Finish(swipe);
    }
}

// Three passes in one frame, the finger 10 pixels further on in each: the stroke begins in the
// second and has had no time by the third, so its speed is judged from the next frame.
TEST_F(DiscreteRecognizerTest, ASwipeBegunInAReplayedPassIsJudgedFromTheNextFrame)
{
    Ref<SwipeGestureRecognizer> swipe = Make<SwipeGestureRecognizer>();
    swipe->add_OnSwipe(TraceWord<SwipeGestureRecognizer>("swipe"));
    // The handler runs at the end of a pass and prepares the report of the next one, so the passes
    // of the first frame see 0, 10 and 20. It leaves an Ended report alone, or it would turn the
    // lift written below back into a move.
    ZavodeRereriva::add_OnFingersUpdated(ClassicGestures::FingersUpdatedEventHandler::FromLambda([] {
        if (Table().phase[0] != P::Ended)
            Table().Set(0, P::Moved, Table().position[0].x + 10.0f, 0.0f);
    }));
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Table().repeats = 2;
    Step(kShortFrame);
    EXPECT_EQ(swipe->get_State(), S::InProgress);
    EXPECT_FLOAT_EQ(swipe->get_StartPosition().x, 10.0f);
    Step(kShortFrame);
    EXPECT_EQ(swipe->get_Direction(), static_cast<int32_t>(SwipeDirection::Right));
    // The next frame's pass reads x = 30, so the swipe has moved 30 - 10 = 20 pixels in the 0.0625
    // s since it began, 320 pixels per second. In the third pass the same division would have had
    // zero time below the line.
    EXPECT_FLOAT_EQ(swipe->get_Velocity(), 20.0f / 0.0625f);
    Table().Set(0, P::Ended, Table().position[0].x, 0.0f);
    Step(kShortFrame);
    EXPECT_EQ(swipe->get_State(), S::Recognized);
    EXPECT_EQ(Trace(), "swipe;");
}

TEST_F(DiscreteRecognizerTest, ASwipeMeasuresFromWhereItBegan)
{
    Ref<SwipeGestureRecognizer> swipe = Make<SwipeGestureRecognizer>();
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step(kShortFrame);
    Table().Set(0, P::Moved, 0.0f, 10.0f);
    Step(kShortFrame);
    ASSERT_EQ(swipe->get_State(), S::InProgress);
    EXPECT_FLOAT_EQ(swipe->get_StartPosition().y, 10.0f) << "the average position when it began";
    Table().Set(0, P::Moved, 0.0f, 30.0f);
    Step(kShortFrame);
    EXPECT_FLOAT_EQ(swipe->get_Move().y, 20.0f);
    EXPECT_FLOAT_EQ(swipe->get_Velocity(), 20.0f / 0.0625f);
    EXPECT_EQ(swipe->get_Direction(), static_cast<int32_t>(SwipeDirection::Up));
    EXPECT_TRUE(swipe->IsValidDirection(static_cast<int32_t>(SwipeDirection::Up)));
    EXPECT_FALSE(swipe->IsValidDirection(0));
    // validDirections is a bit mask. Sharing the Up bit is not enough for Up | Left to pass,
    // because its Left bit lies outside the mask.
    swipe->validDirections = static_cast<int32_t>(SwipeDirection::Up);
    EXPECT_FALSE(
        swipe->IsValidDirection(static_cast<int32_t>(SwipeDirection::Up) | static_cast<int32_t>(SwipeDirection::Left)));
}

} // namespace
} // namespace classic_gesture_test
