#include "Game/UI/Input/BuildDragRecognizer.h"
#include "Game/UI/Input/HoldRecognizer.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The game's build drag and hold on the gesture kit's singleton over a table-driven finger
// provider: tables of scripted fingers frame by frame with the events each frame raised.
namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
using Game::BuildDragGesture;
using Game::BuildDragRecognizer;
using Game::HoldGesture;
using Game::HoldRecognizer;
using S = Kits::Gestures::GestureRecognitionState;

// Each drag event as "state:dx,dy;".
void TraceDrag(Ref<BuildDragGesture> drag)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%d:%g,%g;", static_cast<int>(drag->get_State()), drag->DeltaMove.x,
                  drag->DeltaMove.y);
    Trace() += text;
}

void TraceHold(Ref<HoldGesture> hold)
{
    Trace() += std::to_string(static_cast<int>(hold->get_State())) + ";";
}

// One frame: where fingers 0 to 2 are (x < 0: up) and the events that frame raised.
struct FingerFrame
{
    std::vector<Vector2> fingers;
    const char* events;
};

class BuildDragAndHoldTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        MakeSingleton();
    }
    Ref<BuildDragRecognizer> MakeDrag(int32_t fingers, bool sameDirection)
    {
        Ref<BuildDragRecognizer> drag = Make<BuildDragRecognizer>("Build drag");
        drag->set_RequiredFingerCount(fingers);
        drag->ApplySameDirectionConstraint = sameDirection;
        drag->add_OnGesture(BuildDragRecognizer::GestureHandler::Bind<&TraceDrag>());
        return drag;
    }
    // Plays the frames, each of the given length, checking each frame's events.
    void Play(const std::vector<FingerFrame>& frames, double seconds = kShortFrame)
    {
        for (size_t i = 0; i < frames.size(); ++i)
        {
            SCOPED_TRACE("frame " + std::to_string(i));
            Table() = SlotTable{};
            for (size_t f = 0; f < frames[i].fingers.size(); ++f)
                if (frames[i].fingers[f].x >= 0.0f)
                    Table().Down(static_cast<int>(f), frames[i].fingers[f].x, frames[i].fingers[f].y);
            Trace().clear();
            Step(seconds);
            EXPECT_EQ(Trace(), frames[i].events);
        }
    }
};

constexpr Vector2 kUp{-1.0f, -1.0f};

// The drag begins once the finger travelled 5 pixels and reports the travel; in the same frame the
// base's first recognition step reports the zero movement after it. Then each frame with movement
// raises it, one frame of rest raises a zero, and further rest raises nothing.
TEST_F(BuildDragAndHoldTest, TheBuildDragReportsOnlyWhileItsFingersMove)
{
    Ref<BuildDragRecognizer> drag = MakeDrag(1, false);
    Play({
        {{{100, 100}}, ""},
        {{{103, 100}}, ""},
        {{{105, 100}}, "1:5,0;2:0,0;"},
        {{{109, 100}}, "2:4,0;"},
        {{{109, 100}}, "2:0,0;"},
        {{{109, 100}}, ""},
        {{{109, 100}}, ""},
        {{{110, 102}}, "2:1,2;"},
        {{{110, 102}}, "2:0,0;"},
        {{kUp}, "4:0,0;"},
    });
    Ref<BuildDragGesture> gesture = drag->get_Gestures()->get_Item(0);
    EXPECT_EQ(gesture->get_TotalMove().x, 10.0f);
    EXPECT_EQ(gesture->LastPos.y, 102.0f);
}

TEST_F(BuildDragAndHoldTest, TwoFingerBuildDragsBeginEndAndFailByTheirFingers)
{
    struct Case
    {
        const char* name;
        bool sameDirection;
        std::vector<FingerFrame> frames;
        S state;
    };
    const Case cases[] = {
        // Apart by 6 each: with the constraint off, the average travel of 6 begins the drag and the
        // average position has not moved.
        {"apart, constraint off",
         false,
         {{{{100, 100}, {200, 100}}, ""}, {{{94, 100}, {206, 100}}, "1:0,0;"}},
         S::InProgress},
        {"apart, constraint on", true, {{{{100, 100}, {200, 100}}, ""}, {{{94, 100}, {206, 100}}, ""}}, S::Ready},
        {"together, constraint on",
         true,
         {{{{100, 100}, {200, 100}}, ""}, {{{106, 100}, {206, 100}}, "1:6,0;2:0,0;"}},
         S::InProgress},
        // Lifting one of the two ends the drag.
        {"one lifted",
         false,
         {{{{100, 100}, {200, 100}}, ""}, {{{106, 100}, {206, 100}}, "1:6,0;2:0,0;"}, {{{106, 100}, kUp}, "4:0,0;"}},
         S::Ended},
        // A third finger fails it.
        {"a third",
         false,
         {{{{100, 100}, {200, 100}}, ""},
          {{{106, 100}, {206, 100}}, "1:6,0;2:0,0;"},
          {{{106, 100}, {206, 100}, {300, 300}}, "3:0,0;"}},
         S::Failed},
        // With the constraint on, fingers that turn apart fail the running drag.
        {"turned apart",
         true,
         {{{{100, 100}, {200, 100}}, ""},
          {{{106, 100}, {206, 100}}, "1:6,0;2:0,0;"},
          {{{106, 110}, {206, 90}}, "3:0,0;"}},
         S::Failed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<BuildDragRecognizer> drag = MakeDrag(2, c.sameDirection);
        Play(c.frames);
        EXPECT_EQ(drag->get_Gestures()->get_Item(0)->get_State(), c.state);
        Table() = SlotTable{};
        Step();
        Step();
        ME::Object::DestroyImmediate(Ref<ME::Object>(drag->get_gameObject().Get()), false);
    }
}

// Frames of 1/8 s from a finger down at (100, 100): the hold is recognised after a second unless
// the finger travelled more than the tolerance first.
TEST_F(BuildDragAndHoldTest, TheHoldFailsOnceItsFingerMovesBeyondTheTolerance)
{
    struct Case
    {
        const char* name;
        float tolerance;
        std::vector<Vector2> moves; // one a frame after the finger went down; the last is repeated
        S state;
        const char* events;
    };
    const Case cases[] = {
        {"still", 5.0f, {{100, 100}}, S::Ended, "4;"},
        {"exactly the tolerance", 5.0f, {{103, 104}}, S::Ended, "4;"},
        {"past the tolerance", 5.0f, {{103, 104}, {103, 104.5f}}, S::Failed, ""},
        // In the frame the duration is reached, the finger jumps far: recognised all the same.
        {"moved at the duration",
         5.0f,
         {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}, {300, 300}},
         S::Ended,
         "4;"},
        // The kit hands the providers' positions through unrounded: at tolerance 0 a finger that
        // stands exactly still holds, and a quarter-pixel jitter fails it.
        {"no tolerance, still", 0.0f, {{100, 100}}, S::Ended, "4;"},
        {"no tolerance, jitter", 0.0f, {{100.25f, 100}}, S::Failed, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<HoldRecognizer> hold = Make<HoldRecognizer>("Hold");
        hold->MoveTolerance = c.tolerance;
        hold->add_OnGesture(HoldRecognizer::GestureHandler::Bind<&TraceHold>());
        Trace().clear();
        Table().Down(0, 100.0f, 100.0f);
        Step(kLongFrame);
        ASSERT_EQ(hold->get_Gestures()->get_Item(0)->get_State(), S::InProgress);
        for (int frame = 1; frame <= 8; ++frame)
        {
            const Vector2 at = c.moves[std::min<size_t>(frame - 1, c.moves.size() - 1)];
            Table().Down(0, at.x, at.y);
            Step(kLongFrame);
        }
        EXPECT_EQ(hold->get_Gestures()->get_Item(0)->get_State(), c.state);
        EXPECT_EQ(Trace(), c.events);
        Table() = SlotTable{};
        Step();
        Step();
        ME::Object::DestroyImmediate(Ref<ME::Object>(hold->get_gameObject().Get()), false);
    }
}

TEST_F(BuildDragAndHoldTest, TheHoldFailsWhenItsFingerCountChanges)
{
    Ref<HoldRecognizer> hold = Make<HoldRecognizer>("Hold");
    Table().Down(0, 100.0f, 100.0f);
    Step(kLongFrame);
    Table().Up(0);
    Step(kLongFrame);
    EXPECT_EQ(hold->get_Gestures()->get_Item(0)->get_State(), S::Failed);
}

} // namespace
} // namespace gesture_test
