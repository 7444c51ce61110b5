#include "Game/Presentation/PinchRecognizer.h"
#include "Kits/Gestures/GestureScale.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Tests/Kits/Gestures/Classic/RecognizerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace classic_gesture_test
{
namespace
{
namespace ME = MirelEngine;
using ClassicGestures::RecognizerState;
using Game::Presentation::PinchGesture;
using Game::Presentation::PinchRecognizer;
using P = FingerPhase;
using S = RecognizerState;

// Each gesture event as "state:delta" (three decimals).
void TraceGesture(Ref<PinchGesture> pinch)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%d:%g;", pinch->state, std::round(pinch->delta * 1000.0f) / 1000.0f);
    Trace() += text;
}

// Fingers 0 and 1 in one update.
struct Pair
{
    P phase0;
    float x0, y0;
    P phase1;
    float x1, y1;
};

void Apply(const Pair& pair)
{
    Table().Set(0, pair.phase0, pair.x0, pair.y0);
    Table().Set(1, pair.phase1, pair.x1, pair.y1);
}

class PinchRecognizerTest : public RecognizerTest
{
protected:
    void TearDown() override
    {
        Kits::Gestures::GestureScale::set_PixelDistanceScale(1.0f);
        RecognizerTest::TearDown();
    }
    Ref<PinchRecognizer> MakePinch()
    {
        Ref<PinchRecognizer> pinch = Make<PinchRecognizer>();
        pinch->add_OnGesture(PinchRecognizer::GestureHandler::Bind<&TraceGesture>());
        return pinch;
    }
    // Both fingers down at (100, 100) and (200, 100), then the updates.
    void Run(const std::vector<Pair>& updates)
    {
        Apply({P::Began, 100, 100, P::Began, 200, 100});
        Step(kShortFrame);
        for (const Pair& update : updates)
        {
            Apply(update);
            Step(kShortFrame);
        }
    }
};

// Start gap 100, squared 10000: apart by d the squared gap changes by 200d + d².
TEST_F(PinchRecognizerTest, FingersMovingApartBeginOnceTheSquaredGapChangedByTheSquaredMinimum)
{
    const P m = P::Moved;
    struct Case
    {
        const char* name;
        float scale;
        std::vector<Pair> updates;
        S state;
        const char* events;
    };
    const Case cases[] = {
        // 0.1 apart: 20.01 pixels² is below 25.
        {"a tenth of a pixel", 1.0f, {{m, 99.95f, 100, m, 200.05f, 100}}, S::Ready, ""},
        // 0.125 apart: 25.02 pixels², begins with the change since the fingers went down.
        {"an eighth of a pixel", 1.0f, {{m, 99.9375f, 100, m, 200.0625f, 100}}, S::InProgress, "1:0.125;"},
        // Together by 0.125: 24.98 pixels², short of 25.
        {"an eighth together", 1.0f, {{m, 100.0625f, 100, m, 199.9375f, 100}}, S::Ready, ""},
        // Together by 0.25: 49.94 pixels².
        {"a quarter together", 1.0f, {{m, 100.125f, 100, m, 199.875f, 100}}, S::InProgress, "1:-0.25;"},
        // The kit's scale doubles the change: 0.1 apart counts as 40.02 and the delta doubles.
        {"scaled by two", 2.0f, {{m, 99.95f, 100, m, 200.05f, 100}}, S::InProgress, "1:0.2;"},
        // Both to the right: the gap grows by 20 but the fingers go the same way.
        {"the same way", 1.0f, {{m, 110, 100, m, 230, 100}, {m, 120, 100, m, 260, 100}}, S::Ready, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Kits::Gestures::GestureScale::set_PixelDistanceScale(c.scale);
        Ref<PinchRecognizer> pinch = MakePinch();
        Run(c.updates);
        EXPECT_EQ(pinch->get_State(), c.state);
        EXPECT_EQ(Trace(), c.events);
        Apply({P::Ended, 0, 0, P::Ended, 0, 0});
        Step(kShortFrame);
        Table() = FingerTable{};
        Step(kShortFrame);
        ME::Object::DestroyImmediate(Ref<ME::Object>(pinch->get_gameObject().Get()), false);
        Trace().clear();
    }
}

TEST_F(PinchRecognizerTest, APinchFollowsItsFingersAndEndsOrFailsByTheirCount)
{
    const P m = P::Moved;
    Ref<PinchRecognizer> pinch = MakePinch();
    pinch->deltaScale = 2.0f;
    Run({{m, 95, 100, m, 205, 100}});
    ASSERT_EQ(pinch->get_State(), S::InProgress);
    Ref<PinchGesture> gesture = pinch->get_Gesture();
    EXPECT_FLOAT_EQ(gesture->startPosition.x, 150.0f);
    EXPECT_FLOAT_EQ(gesture->gap, 110.0f);
    EXPECT_TRUE(gesture->startSelection.IsNull()) << "no event system, nothing under the start";

    // Apart by 4 more (scaled 8), then a frame with one finger resting: the midpoint follows, the
    // gap and the delta stay; then a hair's change that raises nothing.
    Apply({m, 93, 100, m, 207, 100});
    Step(kShortFrame);
    Apply({P::Stationary, 93, 100, m, 217, 100});
    Step(kShortFrame);
    EXPECT_FLOAT_EQ(gesture->position.x, 155.0f);
    EXPECT_FLOAT_EQ(gesture->gap, 114.0f);
    Apply({m, 92.99995f, 100, m, 217.0f, 100});
    Step(kShortFrame);
    EXPECT_EQ(Trace(), "1:20;2:8;");

    // A third finger fails the pinch without an event.
    Table().Set(2, P::Began, 300.0f, 300.0f);
    Step(kShortFrame);
    EXPECT_EQ(pinch->get_State(), S::Failed);
    EXPECT_EQ(Trace(), "1:20;2:8;");
    Table() = FingerTable{};
    Step(kShortFrame);
    Trace().clear();

    // Lifting one finger ends the next pinch as recognized with delta 0.
    Run({{m, 95, 100, m, 205, 100}, {P::Ended, 95, 100, P::Stationary, 205, 100}});
    EXPECT_EQ(pinch->get_State(), S::Recognized);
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
} // namespace classic_gesture_test
