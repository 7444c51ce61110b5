/*
 * Plays finger movements through a shared table, one row per update, and compares the state and
 * the event text of the pinch, rotation and mouse wheel recognizers with what is expected. A test
 * makes a recognizer, attaches the trace handlers, writes phases and positions to the table and
 * then steps the clock; nothing is recognized until that step. The wheel tests add a real input
 * manager, registered globally for the length of each test, because their pinch comes from the
 * scroll axis and not from the table.
 */
#include "Kits/Gestures/Classic/Recognizers/MousePinchGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/PinchGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/RotationGestureRecognizer.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Kits/Gestures/Classic/RecognizerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace classic_gesture_test
{
namespace
{
namespace ME = MirelEngine;
using ClassicGestures::MousePinchGestureRecognizer;
using ClassicGestures::PinchGestureRecognizer;
using ClassicGestures::RecognizerState;
using ClassicGestures::RotationGestureRecognizer;
using P = FingerPhase;
using S = RecognizerState;

// Rounds to thousandths, so float noise cannot break a text comparison: 1.9999996 is written as 2
// and -0.5 as it stands. A tiny negative such as -0.0001 comes out as "-0".
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", std::round(value * 1000.0f) / 1000.0f);
    return text;
}

// The pinch's events with its delta, and the rotation's with its total and delta.
void TracePinch(const Ref<PinchGestureRecognizer>& pinch)
{
    using Handler = PinchGestureRecognizer::PinchHandler;
    // The delta is read inside the handler, because the recognizer changes it between the two
    // events of one update: 0 at the begin, the remainder at the move that follows.
    pinch->add_OnPinchBegin(
        Handler::FromLambda([](Ref<PinchGestureRecognizer> p) { Trace() += "begin " + Number(p->get_Delta()) + ";"; }));
    pinch->add_OnPinchMove(
        Handler::FromLambda([](Ref<PinchGestureRecognizer> p) { Trace() += "move " + Number(p->get_Delta()) + ";"; }));
    pinch->add_OnPinchEnd(TraceWord<PinchGestureRecognizer>("end"));
}

void TraceRotation(const Ref<RotationGestureRecognizer>& rotation)
{
    using Handler = RotationGestureRecognizer::RotationHandler;
    // Written as total/delta, so "move 3/2" is a turn of 3 degrees so far, 2 of them new. The
    // handlers outlive this function, so they hold a copy of the lambda; a reference would dangle.
    const auto write = [](const char* word, Ref<RotationGestureRecognizer> r) {
        Trace() +=
            std::string(word) + " " + Number(r->get_TotalRotation()) + "/" + Number(r->get_RotationDelta()) + ";";
    };
    rotation->add_OnRotationBegin(
        Handler::FromLambda([write](Ref<RotationGestureRecognizer> r) { write("begin", r); }));
    rotation->add_OnRotationMove(Handler::FromLambda([write](Ref<RotationGestureRecognizer> r) { write("move", r); }));
    rotation->add_OnRotationEnd(Handler::FromLambda([write](Ref<RotationGestureRecognizer> r) { write("end", r); }));
}

// Fingers 0 and 1 in one update; a phase of None leaves a finger out.
struct Pair
{
    P phase0;
    float x0, y0;
    P phase1;
    float x1, y1;
};

using ContinuousRecognizerTest = RecognizerTest;

// Only fills the table; the caller must step afterwards. Slot 2 is left alone, so a third finger
// is set separately.
void Apply(const Pair& pair)
{
    Table().Set(0, pair.phase0, pair.x0, pair.y0);
    Table().Set(1, pair.phase1, pair.x1, pair.y1);
}

// Two fingers down at (100, 100) and (200, 100), then the updates of the row; the pinch's state and
// events (with its Delta) after them.
TEST_F(ContinuousRecognizerTest, APinchBeginsPastItsGapChangeAndReportsTheRest)
{
    // The fingers start 100 pixels apart and a change of 5 is used up before the pinch begins. At
    // a gap of 104 nothing happens. At 107 the pinch begins with 0 and reports the other 2 in the
    // same update. At 93 with a scale of 2 it reports -2 * 2 = -4.
    const P m = P::Moved;
    struct Case
    {
        const char* name;
        float deltaScale;
        std::vector<Pair> updates;
        S state;
        const char* events;
    };
    // When both fingers go right, the gap shrinks to 93 and then 86, yet no pinch begins. Once it
    // is under way, 107 to 109 gives a move of 2, while a further 0.0001 is too little for a move.
    // With one finger resting, a gap of 113.5 gives no move and the pinch stays in progress. A
    // single lifted finger is enough to end it.
    const Case cases[] = {
        {"4 pixels apart", 1.0f, {{m, 98, 100, m, 202, 100}}, S::Ready, ""},
        {"7 pixels apart",
         1.0f,
         {{m, 98, 100, m, 202, 100}, {m, 96.5f, 100, m, 203.5f, 100}},
         S::InProgress,
         "begin 0;move 2;"},
        {"7 pixels together, scaled", 2.0f, {{m, 103.5f, 100, m, 196.5f, 100}}, S::InProgress, "begin 0;move -4;"},
        {"moving the same way", 1.0f, {{m, 110, 100, m, 203, 100}, {m, 120, 100, m, 206, 100}}, S::Ready, ""},
        {"then apart by 2 and by a hair",
         1.0f,
         {{m, 96.5f, 100, m, 203.5f, 100}, {m, 95.5f, 100, m, 204.5f, 100}, {m, 95.4999f, 100, m, 204.5f, 100}},
         S::InProgress,
         "begin 0;move 2;move 2;"},
        {"then one finger resting",
         1.0f,
         {{m, 96.5f, 100, m, 203.5f, 100}, {P::Stationary, 96.5f, 100, m, 210, 100}},
         S::InProgress,
         "begin 0;move 2;"},
        {"then one lifted",
         1.0f,
         {{m, 96.5f, 100, m, 203.5f, 100}, {P::Ended, 96.5f, 100, P::Stationary, 203.5f, 100}},
         S::Recognized,
         "begin 0;move 2;end;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<PinchGestureRecognizer> pinch = Make<PinchGestureRecognizer>();
        pinch->deltaScale = c.deltaScale;
        TracePinch(pinch);
        // Landing takes an update of its own, which fixes the starting positions that the later
        // gap changes are measured from.
        Apply({P::Began, 100, 100, P::Began, 200, 100});
        Step(kShortFrame);
        for (const Pair& update : c.updates)
        {
            Apply(update);
            Step(kShortFrame);
        }
        EXPECT_EQ(pinch->get_State(), c.state);
        EXPECT_EQ(Trace(), c.events);
        // Clears up between rows: the fingers lift, then vanish from the table, with a step for
        // each. The recognizer is destroyed so that it cannot write into the next row's trace, and
        // the trace is emptied last because lifting may itself add an "end".
        Apply({P::Ended, 0, 0, P::Ended, 0, 0});
        Step(kShortFrame);
        Table() = FingerTable{};
        Step(kShortFrame);
        ME::Object::DestroyImmediate(Ref<ME::Object>(pinch->get_gameObject().Get()), false);
        Trace().clear();
    }
}

TEST_F(ContinuousRecognizerTest, APinchKeepsBothFingersPositionsAndFailsOnAThirdFinger)
{
    Ref<PinchGestureRecognizer> pinch = Make<PinchGestureRecognizer>();
    TracePinch(pinch);
    ASSERT_EQ(pinch->get_FingerCount(), 2);
    ASSERT_EQ(pinch->get_Positions()->GetLength(), 2) << "made by Start for the required fingers";
    Apply({P::Began, 100, 100, P::Began, 200, 100});
    Step(kShortFrame);
    Apply({P::Moved, 96.5f, 100, P::Moved, 203.5f, 100});
    Step(kShortFrame);
    // The starting positions must not follow the fingers; the current ones must.
    EXPECT_FLOAT_EQ(pinch->GetStartPosition(0).x, 100.0f);
    EXPECT_FLOAT_EQ(pinch->GetStartPosition(1).x, 200.0f);
    EXPECT_FLOAT_EQ(pinch->GetPosition(1).x, 203.5f);
    // Fingers 0 and 1 keep their last entries, so the third finger is the one change in this
    // update.
    Table().Set(2, P::Began, 300.0f, 300.0f);
    Step(kShortFrame);
    EXPECT_EQ(pinch->get_State(), S::Failed);
    EXPECT_EQ(Trace(), "begin 0;move 2;") << "no end for a failed pinch";
}

// Two fingers on a circle of radius 100 round (200, 100), at angle a and a + 180 degrees.
Pair OnCircle(P phase, float degrees)
{
    // The fingers stay opposite each other, so the gap is always 200 and only the angle changes.
    // At 0 degrees they are at (100, 100) and (300, 100); at 3 degrees finger 1 is near (299.9,
    // 105.2) and finger 0 near (100.1, 94.8).
    const float radians = degrees * 0.017453292f;
    const float c = 100.0f * std::cos(radians);
    const float s = 100.0f * std::sin(radians);
    return {phase, 200.0f - c, 100.0f - s, phase, 200.0f + c, 100.0f + s};
}

TEST_F(ContinuousRecognizerTest, ARotationBeginsPastItsThresholdAndReportsEveryTurn)
{
    Ref<RotationGestureRecognizer> rotation = Make<RotationGestureRecognizer>();
    TraceRotation(rotation);
    Apply(OnCircle(P::Began, 0.0f));
    Step(kShortFrame);
    Apply(OnCircle(P::Moved, 3.0f));
    Step(kShortFrame);
    // Of the 3 degrees, 1 is used up as the threshold and counts in the total at the begin; the
    // other 2 come as the first move.
    EXPECT_EQ(Trace(), "begin 1/0;move 3/2;");
    Apply(OnCircle(P::Moved, 2.5f));
    Step(kShortFrame);
    // The same angle once more: even a turn of 0 is reported while the rotation is in progress.
    Apply(OnCircle(P::Moved, 2.5f));
    Step(kShortFrame);
    EXPECT_EQ(Trace(), "begin 1/0;move 3/2;move 2.5/-0.5;move 2.5/0;") << "no dead zone once in progress";
    Pair lifted = OnCircle(P::Stationary, 2.5f);
    // One finger lifts and the other rests at the same angle, so the final total stays 2.5.
    lifted.phase0 = P::Ended;
    Apply(lifted);
    Step(kShortFrame);
    EXPECT_EQ(rotation->get_State(), S::Recognized);
    EXPECT_EQ(Trace(), "begin 1/0;move 3/2;move 2.5/-0.5;move 2.5/0;end 2.5/0;");
}

TEST_F(ContinuousRecognizerTest, FingersMovingTheSameWayNeverBeginAPinchOrARotation)
{
    Ref<PinchGestureRecognizer> pinch = Make<PinchGestureRecognizer>();
    Ref<RotationGestureRecognizer> rotation = Make<RotationGestureRecognizer>();
    Apply({P::Began, 100, 100, P::Began, 300, 100});
    Step(kShortFrame);
    // The gap shrinks by 10 and the line turns by about 4 degrees, but both fingers go up.
    Apply({P::Moved, 100, 105, P::Moved, 290, 120});
    Step(kShortFrame);
    EXPECT_EQ(pinch->get_State(), S::Ready);
    EXPECT_EQ(rotation->get_State(), S::Ready);
    // The turn measured on its own is above the 1 degree at which a rotation begins, so it must be
    // the shared direction of the fingers that holds it back.
    EXPECT_GT(std::fabs(RotationGestureRecognizer::GetRotationChange(ClassicGestures::ZavodeRereriva::GetFinger(0),
                                                                     ClassicGestures::ZavodeRereriva::GetFinger(1),
                                                                     MirelEngine::Vector2{100, 100},
                                                                     MirelEngine::Vector2{300, 100})),
              1.0f);
}

// Adds an input manager to the recognizer fixture, since the wheel is read through the global
// manager table.
class MousePinchTest : public RecognizerTest
{
protected:
    void SetUp() override
    {
        RecognizerTest::SetUp();
        m_Input =
            static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The defaults must be in place before the manager is used, as the wheel reading in these
        // tests relies on its axis settings.
        m_Input->ResetToDefaults();
        SetGlobalManager(kManagerInputManager, m_Input);
    }
    void TearDown() override
    {
        // Taken out of the global table before it is destroyed, so the table never holds a dead
        // pointer.
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
        RecognizerTest::TearDown();
    }
    // One frame in which the wheel turned by the given notches.
    void Scroll(float notches)
    {
        // The turn must be set and updated before the step, because the recognizer reads the axis
        // during the step. The input frame is closed afterwards.
        m_Input->SetMouseScrollDelta(InputVector2{0.0f, notches});
        m_Input->Update();
        Step(kShortFrame);
        m_Input->EndFrame();
        m_Input->Update();
    }

    InputManager* m_Input = nullptr;
};

TEST_F(MousePinchTest, TheWheelBeginsContinuesEndsAndBeginsAgainAPinch)
{
    Ref<MousePinchGestureRecognizer> pinch = Make<MousePinchGestureRecognizer>();
    TracePinch(pinch);
    // Cancels the axis factor, so the traced numbers equal the notches: 1 notch gives 0.1 on the
    // axis, times 10 is 1.
    pinch->deltaScale = 10.0f;
    m_Input->SetMousePosition(InputVector2{40.0f, 60.0f});
    // The wheel axis is a tenth of the notches.
    Scroll(1.0f);
    EXPECT_EQ(pinch->get_State(), S::InProgress);
    EXPECT_EQ(Trace(), "begin 0;move 1;");
    // With no finger in the table, both of the pinch's positions are the mouse position.
    EXPECT_FLOAT_EQ(pinch->GetStartPosition(1).x, 40.0f);
    EXPECT_FLOAT_EQ(pinch->GetPosition(0).y, 60.0f);
    Scroll(0.0f);
    Scroll(-2.0f);
    EXPECT_EQ(Trace(), "begin 0;move 1;move -2;") << "the idle update between came before 0.1 s had passed";
    Scroll(0.0f);
    // Two idle steps of 1/16 s follow. After the first, 0.0625 s is below 0.1 and the pinch lives
    // on; after the second, 0.125 s is past it and the pinch ends.
    EXPECT_EQ(pinch->get_State(), S::InProgress) << "1/16 s idle";
    Scroll(0.0f);
    EXPECT_EQ(pinch->get_State(), S::Recognized) << "1/8 s idle";
    EXPECT_EQ(Trace(), "begin 0;move 1;move -2;end;");
    // No finger lands between two wheel pinches.
    Scroll(3.0f);
    EXPECT_EQ(pinch->get_State(), S::InProgress);
    EXPECT_EQ(Trace(), "begin 0;move 1;move -2;end;begin 0;move 3;");
}

TEST_F(MousePinchTest, AHeldButtonFailsTheMousePinchUntilItIsReleased)
{
    Ref<MousePinchGestureRecognizer> pinch = Make<MousePinchGestureRecognizer>();
    Table().Set(0, P::Began, 10.0f, 10.0f);
    Scroll(0.0f);
    Table().Set(0, P::Stationary, 10.0f, 10.0f);
    // Four more steps of 1/16 s make the quarter second after which a lone finger counts as a
    // failure.
    for (int i = 0; i < 4; ++i)
        Scroll(0.0f);
    EXPECT_EQ(pinch->get_State(), S::Failed) << "one finger held 0.25 s, not the two required";
    Scroll(1.0f);
    EXPECT_EQ(pinch->get_State(), S::Failed) << "still held";
    // The release needs its own update, and the next one must find the finger gone. Only then does
    // a turn of the wheel begin a pinch again.
    Table().Set(0, P::Ended, 10.0f, 10.0f);
    Scroll(0.0f);
    Table().Set(0, P::None);
    Scroll(1.0f);
    EXPECT_EQ(pinch->get_State(), S::InProgress) << "released";
}

} // namespace
} // namespace classic_gesture_test
