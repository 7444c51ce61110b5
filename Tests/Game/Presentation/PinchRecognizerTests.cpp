#include "Game/Presentation/Camera/PinchRecognizer.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
using Game::Presentation::PinchGesture;
using Game::Presentation::PinchRecognizer;
using Kits::Gestures::ZavodeRereriva;
using S = Kits::Gestures::GestureRecognitionState;

// Each gesture event as "state:delta" (three decimals).
void TraceGesture(Ref<PinchGesture> pinch)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%d:%g;", static_cast<int>(pinch->get_State()),
                  std::round(pinch->delta * 1000.0f) / 1000.0f);
    Trace() += text;
}

// Fingers 0 and 1 in one frame.
struct Pair
{
    float x0, y0;
    float x1, y1;
};

void Apply(const Pair& pair)
{
    Table().Down(0, pair.x0, pair.y0);
    Table().Down(1, pair.x1, pair.y1);
}

class PinchRecognizerTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        MakeSingleton();
    }
    Ref<PinchRecognizer> MakePinch()
    {
        Ref<PinchRecognizer> pinch = Make<PinchRecognizer>();
        pinch->add_OnGesture(PinchRecognizer::GestureHandler::Bind<&TraceGesture>());
        return pinch;
    }
    // Both fingers down at (100, 100) and (200, 100), then the moves.
    void Run(const std::vector<Pair>& moves)
    {
        Apply({100, 100, 200, 100});
        Step();
        for (const Pair& move : moves)
        {
            Apply(move);
            Step();
        }
    }
    // Every finger up, and the frames the pool takes to be ready again.
    void Lift()
    {
        Table() = SlotTable{};
        Step();
        Step();
    }
};

// Start gap 100, squared 10000: apart by d the squared gap changes by 200d + d².
TEST_F(PinchRecognizerTest, FingersMovingApartBeginOnceTheSquaredGapChangedByTheSquaredMinimum)
{
    struct Case
    {
        const char* name;
        float scale;
        std::vector<Pair> moves;
        S state;
        const char* events;
    };
    const Case cases[] = {
        // 0.1 apart: 20.01 pixels² is below 25.
        {"a tenth of a pixel", 1.0f, {{99.95f, 100, 200.05f, 100}}, S::Ready, ""},
        // 0.125 apart: 25.02 pixels², begins with the change since the fingers went down.
        {"an eighth of a pixel", 1.0f, {{99.9375f, 100, 200.0625f, 100}}, S::InProgress, "1:0.125;"},
        // Together by 0.125: 24.98 pixels², short of 25.
        {"an eighth together", 1.0f, {{100.0625f, 100, 199.9375f, 100}}, S::Ready, ""},
        // Together by 0.25: 49.94 pixels².
        {"a quarter together", 1.0f, {{100.125f, 100, 199.875f, 100}}, S::InProgress, "1:-0.25;"},
        // The kit's scale doubles the change: 0.1 apart counts as 40.02 and the delta doubles.
        {"scaled by two", 2.0f, {{99.95f, 100, 200.05f, 100}}, S::InProgress, "1:0.2;"},
        // Both to the right: the gap grows by 20 but the fingers go the same way.
        {"the same way", 1.0f, {{110, 100, 230, 100}, {120, 100, 260, 100}}, S::Ready, ""},
        // One finger alone moves: the other is not moving, however far the gap changes.
        {"one finger", 1.0f, {{100, 100, 200, 100}, {100, 100, 240, 100}}, S::Ready, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZavodeRereriva::set_PixelDistanceScale(c.scale);
        Ref<PinchRecognizer> pinch = MakePinch();
        Run(c.moves);
        EXPECT_EQ(pinch->get_Gesture()->get_State(), c.state);
        EXPECT_EQ(Trace(), c.events);
        Lift();
        ME::Object::DestroyImmediate(Ref<ME::Object>(pinch->get_gameObject().Get()), false);
        Trace().clear();
    }
}

TEST_F(PinchRecognizerTest, APinchFollowsItsFingersAndEndsOrFailsByTheirCount)
{
    Ref<PinchRecognizer> pinch = MakePinch();
    pinch->deltaScale = 2.0f;
    Run({{95, 100, 205, 100}});
    Ref<PinchGesture> gesture = pinch->get_Gesture();
    ASSERT_EQ(gesture->get_State(), S::InProgress);
    EXPECT_FLOAT_EQ(gesture->startPosition.x, 150.0f);
    EXPECT_FLOAT_EQ(gesture->gap, 110.0f);
    EXPECT_EQ(gesture->get_Fingers()->get_Count(), 2);
    EXPECT_TRUE(gesture->startSelection.IsNull()) << "no raycaster, nothing under the start";

    // Apart by 4 more (scaled 8), then a long frame in which one finger rests: the midpoint
    // follows, the gap and the delta stay; then a hair's move of one finger while the other rests
    // (moving still, by the kit's grace, but with no move): no opposite moves, nothing raised.
    Apply({93, 100, 207, 100});
    Step();
    Apply({93, 100, 217, 100});
    Step(kLongFrame);
    ASSERT_FALSE(ZavodeRereriva::GetFinger(0)->get_IsMoving());
    EXPECT_FLOAT_EQ(gesture->position.x, 155.0f);
    EXPECT_FLOAT_EQ(gesture->gap, 114.0f);
    Apply({92.99995f, 100, 217, 100});
    Step();
    EXPECT_EQ(Trace(), "1:20;2:8;");

    // A third finger fails the running pinch: the base reports the failure with delta 0.
    Table().Down(2, 300.0f, 300.0f);
    Step();
    EXPECT_EQ(gesture->get_State(), S::Failed);
    EXPECT_EQ(Trace(), "1:20;2:8;3:0;");
    Lift();
    EXPECT_EQ(gesture->get_State(), S::Ready) << "ready again once every finger lifted";
    Trace().clear();

    // Lifting one finger ends the next pinch with delta 0.
    Run({{95, 100, 205, 100}});
    Table().Up(0);
    Step();
    EXPECT_EQ(gesture->get_State(), S::Ended);
    EXPECT_EQ(Trace(), "1:20;4:0;");
    EXPECT_EQ(gesture->delta, 0.0f);
}

TEST_F(PinchRecognizerTest, TheFingerCountStaysTwo)
{
    Ref<PinchRecognizer> pinch = MakePinch();
    TakeWarnings();
    pinch->set_RequiredFingerCount(3);
    EXPECT_EQ(pinch->get_RequiredFingerCount(), 2);
    EXPECT_EQ(TakeWarnings(), 1u);
    EXPECT_TRUE(pinch->get_IsMultiFinger());
    EXPECT_FALSE(pinch->get_SupportFingerClustering());
}

} // namespace
} // namespace gesture_test
