/*
 * Feeds finger 0 scripted reports and checks how a detector sorts them into resting and moving.
 * MakeDetector attaches the detector to the finger and lets its six events write short words into
 * the shared Trace(), with a bar after each update, so a row's string shows both the events and
 * the update they came in. Beside the trace, the tests read the state, the anchor position, the
 * count of movements and the time at rest.
 */
#include "Kits/Gestures/Classic/Fingers/FingerEventDetector.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Tests/Kits/Gestures/Classic/RecognizerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace classic_gesture_test
{
namespace
{
namespace ME = MirelEngine;
using ClassicGestures::FingerEventDetector;
using ClassicGestures::FingerMotionState;
using ClassicGestures::ZavodeRereriva;
using P = FingerPhase;

class FingerEventDetectorTest : public RecognizerTest
{
protected:
    // A detector on finger 0 whose six events write to the trace, each update closed with "|".
    Ref<FingerEventDetector> MakeDetector()
    {
        Ref<FingerEventDetector> detector = Make<FingerEventDetector>();
        detector->set_Finger(ZavodeRereriva::GetFinger(0));
        detector->add_OnStationaryBegin(TraceWord<FingerEventDetector>("sb"));
        detector->add_OnStationary(TraceWord<FingerEventDetector>("s"));
        detector->add_OnStationaryEnd(TraceWord<FingerEventDetector>("se"));
        detector->add_OnMoveBegin(TraceWord<FingerEventDetector>("mb"));
        detector->add_OnMove(TraceWord<FingerEventDetector>("m"));
        detector->add_OnMoveEnd(TraceWord<FingerEventDetector>("me"));
        // The expected strings rely on the bar following the detector's events of the same update.
        MarkPasses();
        return detector;
    }
};

struct Report
{
    P phase;
    float x;
};

// Each row: finger 0's reports in successive updates (y stays 0); the events of every update and
// the movements counted.
TEST_F(FingerEventDetectorTest, ClassifiesTheFingerAsRestingOrMovingFromItsAnchor)
{
    struct Case
    {
        const char* name;
        std::vector<Report> reports;
        const char* events;
        int32_t moves;
    };
    // Leaving rest takes distance from the anchor: 4 pixels stay resting, 6 begin a movement. Once
    // moving, the phase decides, so the single pixel from 6 to 7 still counts as movement. Coming
    // to rest moves the anchor: in the fourth row it lies at 6, so x = 10 is 4 pixels away and
    // rests, while 12 is 6 away and begins the second movement.
    const Case cases[] = {
        {"4 pixels is still resting", {{P::Began, 0}, {P::Moved, 4}, {P::Stationary, 4}}, "sb;s;|s;|s;|", 0},
        {"6 pixels from the touch-down point moves",
         {{P::Began, 0}, {P::Stationary, 0}, {P::Moved, 6}},
         "sb;s;|s;|se;mb;m;|",
         1},
        {"a moved phase keeps it moving, any other rests it",
         {{P::Began, 0}, {P::Moved, 6}, {P::Moved, 7}, {P::Stationary, 7}},
         "sb;s;|se;mb;m;|m;|me;sb;s;|",
         1},
        {"a new movement is measured from where the last one ended",
         {{P::Began, 0}, {P::Moved, 6}, {P::Stationary, 6}, {P::Moved, 10}, {P::Moved, 12}},
         "sb;s;|se;mb;m;|me;sb;s;|s;|se;mb;m;|",
         2},
        {"lifted while moving", {{P::Began, 0}, {P::Moved, 6}, {P::Ended, 6}}, "sb;s;|se;mb;m;|me;|", 1},
        {"lifted while resting", {{P::Began, 0}, {P::Ended, 0}}, "sb;s;|se;|", 0},
        {"nothing while up", {{P::None, 0}, {P::None, 0}}, "||", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<FingerEventDetector> detector = MakeDetector();
        for (const Report& report : c.reports)
        {
            Table().Set(0, report.phase, report.x, 0.0f);
            Step();
        }
        EXPECT_EQ(Trace(), c.events);
        EXPECT_EQ(detector->get_MoveCount(), c.moves);
        EXPECT_EQ(detector->get_Moved(), c.moves > 0);
        // Back to a clean state for the next row.
        ME::Object::DestroyImmediate(Ref<ME::Object>(detector->get_gameObject().Get()), false);
        // Removes the handlers still on the static event; marks left from this row would put extra
        // bars into the next one's trace.
        ZavodeRereriva::OnFingersUpdated.m_Handlers = nullptr;
        // The finger is brought up through Ended and None, since a begin on a finger still down is
        // dropped as a repeat and the next row would miss its touch-down.
        Table().Set(0, P::Ended);
        Step();
        Table().Set(0, P::None);
        Step();
        Trace().clear();
    }
}

TEST_F(FingerEventDetectorTest, TheFirstUpdateAfterTouchDownRestsAtTheFingersPosition)
{
    Ref<FingerEventDetector> detector = MakeDetector();
    // The source repairs a move without a begin into a begin at that point.
    Table().Set(0, P::Moved, 30.0f, 0.0f);
    Step();
    EXPECT_EQ(detector->get_State(), FingerMotionState::Stationary);
    EXPECT_FLOAT_EQ(detector->get_AnchorPosition().x, 30.0f);
    // From an anchor at 0 this would be a 34 pixel movement.
    Table().Set(0, P::Moved, 34.0f, 0.0f);
    Step();
    EXPECT_EQ(detector->get_State(), FingerMotionState::Stationary) << "4 pixels from where it went down";
    EXPECT_FALSE(detector->get_IsMoving());
}

TEST_F(FingerEventDetectorTest, ADetectorWithoutAFingerLeavesTheUpdateToTheOthers)
{
    // This one gets no finger. It shares the update with the detector below, whose events must
    // still arrive.
    Make<FingerEventDetector>();
    Ref<FingerEventDetector> watching = MakeDetector();
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step();
    EXPECT_EQ(Trace(), "sb;s;|");
    EXPECT_EQ(TakeLog().find("NullReference"), std::string::npos);
    EXPECT_EQ(watching->get_State(), FingerMotionState::Stationary);
}

TEST_F(FingerEventDetectorTest, StationaryDurationCountsFromTheLastEntryIntoRest)
{
    Ref<FingerEventDetector> detector = MakeDetector();
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step(kLongFrame);
    EXPECT_FLOAT_EQ(detector->get_StationaryDuration(), 0.0f);
    Table().Set(0, P::Stationary, 0.0f, 0.0f);
    // The unchanged report is stepped twice: 2 x 0.125 = 0.25 s since the touch-down frame, which
    // itself counted as zero.
    Step(kLongFrame);
    Step(kLongFrame);
    EXPECT_FLOAT_EQ(detector->get_StationaryDuration(), 0.25f);
    Table().Set(0, P::Moved, 10.0f, 0.0f);
    Step(kLongFrame);
    EXPECT_TRUE(detector->get_IsMoving());
    Table().Set(0, P::Stationary, 10.0f, 0.0f);
    // The frame that enters rest again restarts the time at zero, so the earlier 0.25 s does not
    // carry over.
    Step(kLongFrame);
    EXPECT_EQ(detector->get_State(), FingerMotionState::Stationary);
    EXPECT_FLOAT_EQ(detector->get_StationaryDuration(), 0.0f);
    Step(kShortFrame);
    EXPECT_FLOAT_EQ(detector->get_StationaryDuration(), 0.0625f);
    EXPECT_FLOAT_EQ(detector->get_AnchorPosition().x, 10.0f) << "where the movement ended";
}

} // namespace
} // namespace classic_gesture_test
