#include "Game/Bridge/Input/BuildingTouchInput.h"

#include "Game/UI/Input/BuildInputSettings.h"
#include "Game/UI/Input/InputHelpers.h"
#include "Game/UI/Input/SetDragTolerance.h"
#include "Game/UI/Input/SetLongPressTolerance.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "ScriptAPI/Input/Touch.h"
#include "Tests/Game/Bridge/TouchInputTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BuildingTouchInput;
using ME::Vector2;
using SR::Ref;

class BuildingTouchInputTest : public bridge_test::TouchInputTest
{
protected:
    void SetUp() override
    {
        TouchInputTest::SetUp();
        m_Touch->add_Tapped(
            Ref<Game::TapHandler>(Game::TapHandler::FromLambda([](Vector2 at) { s_Taps.push_back(at); })));
        s_Taps.clear();
    }

    void TearDown() override
    {
        SetInputTouchSource({});
        s_Touches.clear();
        TouchInputTest::TearDown();
    }

    // A finger down and up at the screen point, held for the time given.
    void Tap(Vector2 at, float held = 0.1f)
    {
        m_Touch->OnFingerDown(0, at);
        m_Touch->OnFingerUp(0, at, held);
    }

    // The frame's touches as the engine's input hands them to scripts: one of each type given.
    static void SetTouchTypes(std::vector<ME::TouchType> types)
    {
        s_Touches.clear();
        for (size_t i = 0; i < types.size(); ++i)
        {
            ME::Touch touch{};
            touch.m_FingerId = int32_t(i);
            touch.m_Phase = ME::TouchPhase::Moved;
            touch.m_Type = types[i];
            s_Touches.push_back(touch);
        }
        InputTouchSource source;
        source.touchCount = [] { return int32_t(s_Touches.size()); };
        source.copyTouch = [](int32_t index, void* record) {
            std::memcpy(record, &s_Touches[size_t(index)], sizeof(ME::Touch));
            return true;
        };
        SetInputTouchSource(source);
    }

    static inline std::vector<Vector2> s_Taps;
    static inline std::vector<ME::Touch> s_Touches;
};

TEST_F(BuildingTouchInputTest, TheFingerOffsetTheBuildThresholdAndTheDoubleTapReachFollowTheDpi)
{
    struct Case
    {
        float dpi, offset, threshold, reach;
    };
    const Case cases[] = {
        // Without a dpi: 35 pixels, 8.75 pixels, and 0.7 of a 1024-pixel screen taken as 9.3 cm.
        {0.0f, 35.0f, 8.75f, 1024.0f / 9.3f * 0.7f},
        {132.0f, 35.0f, 132.0f / 2.54f * 0.25f, 132.0f / 2.54f * 0.7f},
        // A 326-dpi screen: about 86.4, 32.1 and 89.8 pixels.
        {326.0f, 326.0f / 132.0f * 35.0f, 326.0f / 2.54f * 0.25f, 326.0f / 2.54f * 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        SetDpi(c.dpi);
        EXPECT_FLOAT_EQ(BuildingTouchInput::FingerOffset(), c.offset);
        EXPECT_FLOAT_EQ(BuildingTouchInput::BuildThreshold(), c.threshold);
        EXPECT_FLOAT_EQ(BuildingTouchInput::DoubleTapTolerance(), c.reach);
        // Mode 0 shifts touch input only (and this is touch input), 1 always, 2 never.
        const Vector2 p{100.0f, 200.0f};
        EXPECT_FLOAT_EQ(BuildingTouchInput::ApplyFingerOffset(0, p).y, 200.0f + c.offset);
        EXPECT_FLOAT_EQ(BuildingTouchInput::ApplyFingerOffset(1, p).y, 200.0f + c.offset);
        EXPECT_FLOAT_EQ(BuildingTouchInput::ApplyFingerOffset(2, p).y, 200.0f);
        EXPECT_FLOAT_EQ(BuildingTouchInput::ApplyFingerOffset(1, p).x, 100.0f);
    }
    // The joint editor adjusts its positions with the same offset, in mode 0.
    ASSERT_FALSE(m_Editor->screenPositionAdjuster.IsNull());
    EXPECT_FLOAT_EQ(m_Editor->screenPositionAdjuster->Invoke(0, Vector2{0.0f, 10.0f}).y,
                    10.0f + BuildingTouchInput::FingerOffset());
}

TEST_F(BuildingTouchInputTest, TwoTapsCloseInTimeAndPlaceRemoveThePartUnderTheFirstAndAThirdStartsAfresh)
{
    SetDpi(326.0f);
    Anchor({0.0f, 0.0f}, 3);
    BuildPickable({0.0f, 0.0f}, {2.0f, 0.0f});
    const Vector2 first = Screen({1.0f, 0.0f});
    Tap(first);
    Frames(15);
    // 0.25 s later, 20 pixels away: within the 89.8-pixel reach.
    Tap(first + Vector2{20.0f, 0.0f});
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    // A double tap is no tap.
    EXPECT_TRUE(s_Taps.size() == 1u);

    BuildPickable({0.0f, 0.0f}, {2.0f, 0.0f});
    Frame();
    Tap(first);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);

    // Two taps too far apart, and two too far apart in time, remove nothing either.
    Frames(30);
    Tap(first);
    Frames(5);
    Tap(first + Vector2{120.0f, 0.0f});
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
    Frames(30);
    Tap(first);
    Frames(19);
    Tap(first);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);

    // Without the tutorial's permission a double tap removes nothing.
    m_Tutorial->set_TapRemovalAllowed(false);
    Frames(30);
    Tap(first);
    Frames(5);
    Tap(first);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
}

// A press that became a drag is no tap: a second press soon after it, where it went down, removes
// nothing (a quick stroke followed by the next one, say).
TEST_F(BuildingTouchInputTest, APressThatBecameADragIsNoFirstTapOfADoubleTap)
{
    SetDpi(326.0f);
    Anchor({0.0f, 0.0f}, 3);
    BuildPickable({0.0f, 0.0f}, {2.0f, 0.0f});
    const Vector2 first = Screen({1.0f, 0.0f});
    m_Touch->OnFingerDown(0, first);
    m_Touch->OnDragBegin(Drag(first, first + Vector2{0.0f, -40.0f}));
    m_Touch->OnDragEnd(Drag(first, first + Vector2{0.0f, -40.0f}));
    m_Touch->OnFingerUp(0, first + Vector2{0.0f, -40.0f}, 0.1f);
    Frames(5);
    Tap(first);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
}

TEST_F(BuildingTouchInputTest, TappedIsRaisedOnlyForAShortPressThatBeganNoDrag)
{
    Anchor({0.0f, 0.0f}, 3);
    struct Case
    {
        const char* name;
        float held;
        bool dragFromJoint;
        bool tapped;
    };
    const Case cases[] = {
        {"short", 0.2f, false, true},
        {"at the limit", 0.3f, false, true},
        {"held too long", 0.31f, false, false},
        {"a quick drag from a joint", 0.2f, true, false},
    };
    const Vector2 joint = Screen({0.0f, 0.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Taps.clear();
        Frames(30);
        m_Touch->OnFingerDown(0, joint);
        if (c.dragFromJoint)
        {
            const Vector2 end = Screen({2.0f, 0.0f});
            m_Touch->OnDragBegin(Drag(joint, joint + Vector2{-12.0f, 0.0f}));
            m_Touch->OnDragMove(Drag(joint, end, end - joint));
        }
        m_Touch->OnFingerUp(0, joint + Vector2{3.0f, 0.0f}, c.held);
        if (c.dragFromJoint)
            m_Touch->OnDragEnd(Drag(joint, Screen({2.0f, 0.0f})));
        ASSERT_EQ(s_Taps.size(), c.tapped ? 1u : 0u);
        if (c.tapped)
        {
            // Where the finger went down.
            EXPECT_FLOAT_EQ(s_Taps[0].x, joint.x);
            EXPECT_FLOAT_EQ(s_Taps[0].y, joint.y);
        }
    }
}

TEST_F(BuildingTouchInputTest, ADragFromEmptyGroundPansTheCameraByTheDrag)
{
    const Vector2 start = Screen({5.0f, 5.0f});
    m_Touch->OnFingerDown(0, start);
    m_Touch->OnDragBegin(Drag(start, start + Vector2{10.0f, 0.0f}));
    EXPECT_FALSE(m_Touch->dragAccepted);
    m_Touch->OnDragMove(Drag(start, start + Vector2{20.0f, 5.0f}, Vector2{10.0f, 5.0f}));
    m_Touch->OnDragMove(Drag(start, start + Vector2{50.0f, 5.0f}, Vector2{30.0f, 0.0f}));
    EXPECT_TRUE(m_Touch->panning);
    EXPECT_FLOAT_EQ(m_Camera->dragAccumulator.x, -40.0f);
    EXPECT_FLOAT_EQ(m_Camera->dragAccumulator.y, -5.0f);
    m_Touch->OnDragEnd(Drag(start, start + Vector2{50.0f, 5.0f}));
    EXPECT_FALSE(m_Touch->panning);
    EXPECT_FALSE(m_Input->IsBuilding());
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
}

TEST_F(BuildingTouchInputTest, ADragFromAJointBuildsPastTheThresholdOrTheHoldTimeWithTheFingerOffset)
{
    Anchor({0.0f, 0.0f}, 3);
    const Vector2 joint = Screen({0.0f, 0.0f});

    // Under 8.75 pixels and under 0.35 s: not yet building, and the camera keeps still.
    m_Touch->OnFingerDown(0, joint);
    m_Touch->OnDragBegin(Drag(joint, joint + Vector2{-4.0f, 0.0f}));
    EXPECT_TRUE(m_Touch->dragAccepted);
    m_Touch->OnDragMove(Drag(joint, joint + Vector2{-5.0f, 0.0f}, Vector2{-1.0f, 0.0f}));
    EXPECT_FALSE(m_Input->IsBuilding());
    EXPECT_FLOAT_EQ(m_Camera->dragAccumulator.x, 0.0f);
    // Held 22 frames (0.37 s): the next move enters building, though it has moved 6 pixels.
    Frames(22);
    m_Touch->OnDragMove(Drag(joint, joint + Vector2{-6.0f, 0.0f}, Vector2{-1.0f, 0.0f}));
    EXPECT_TRUE(m_Input->IsBuilding());

    // The end is taken 35 pixels above the finger: the finger below (2, 0) builds to (2, 0).
    const Vector2 end = Screen({2.0f, 0.0f}) - Vector2{0.0f, BuildingTouchInput::FingerOffset()};
    m_Touch->OnDragMove(Drag(joint, end, Vector2{0.0f, 0.0f}));
    m_Touch->OnDragEnd(Drag(joint, end));
    EXPECT_FALSE(m_Input->IsBuilding());
    EXPECT_FALSE(m_Controller->FindLinkBetween({0.0f, 0.0f}, {2.0f, 0.0f}).IsNull());

    // A long move builds at once; without the tutorial's permission nothing starts at all.
    m_Touch->OnFingerDown(0, Screen({2.0f, 0.0f}));
    m_Touch->OnDragBegin(Drag(Screen({2.0f, 0.0f}), Screen({2.0f, 0.0f}) + Vector2{-12.0f, 0.0f}));
    m_Touch->OnDragMove(Drag(Screen({2.0f, 0.0f}), Screen({2.0f, 0.0f}) + Vector2{-12.0f, 0.0f}));
    EXPECT_TRUE(m_Input->IsBuilding());
    m_Input->CancelDrag();
    m_Touch->OnDragEnd(Drag(Screen({2.0f, 0.0f}), Screen({2.0f, 0.0f}) + Vector2{-12.0f, 0.0f}));
    // The last drag's acceptance does not carry over: a drag that may not build pans.
    m_Tutorial->set_DragBuildingAllowed(false);
    m_Touch->OnFingerDown(0, joint);
    m_Touch->OnDragBegin(Drag(joint, joint + Vector2{-30.0f, 0.0f}));
    m_Touch->OnDragMove(Drag(joint, joint + Vector2{-60.0f, 0.0f}, Vector2{-30.0f, 0.0f}));
    EXPECT_FALSE(m_Input->IsBuilding());
    EXPECT_FALSE(m_Touch->dragAccepted);
    EXPECT_FLOAT_EQ(m_Camera->dragAccumulator.x, 30.0f);
}

// The finger offset keeps a link's end visible above a finger; a mouse pointer hides nothing, so
// under the desktop player's mouse (a touch of the mouse type) a drag builds where the pointer
// lets go, and the joint editor's positions stay where the pointer is.
TEST_F(BuildingTouchInputTest, TheFingerOffsetShiftsFingersAndStylusesButNotTheMouse)
{
    struct Case
    {
        std::vector<ME::TouchType> touches;
        bool mouse;
    };
    const Case cases[] = {
        {{ME::TouchType::Direct}, false},
        {{ME::TouchType::Stylus}, false},
        {{ME::TouchType::Mouse}, true},
        // A finger beside the mouse: touch input.
        {{ME::TouchType::Mouse, ME::TouchType::Direct}, false},
    };
    Anchor({0.0f, 0.0f}, 3);
    const Vector2 joint = Screen({0.0f, 0.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.touches.size() == 1 ? int(c.touches[0]) : -1);
        SetTouchTypes(c.touches);
        EXPECT_EQ(Game::InputHelpers::IsMouseInput(), c.mouse);
        const float offset = c.mouse ? 0.0f : BuildingTouchInput::FingerOffset();
        EXPECT_FLOAT_EQ(BuildingTouchInput::ApplyFingerOffset(0, Vector2{100.0f, 200.0f}).y, 200.0f + offset);
        EXPECT_FLOAT_EQ(m_Editor->screenPositionAdjuster->Invoke(0, Vector2{0.0f, 10.0f}).y, 10.0f + offset);

        // The pointer let go below (2, 0) by the offset: the link ends at (2, 0).
        const Vector2 end = Screen({2.0f, 0.0f}) - Vector2{0.0f, offset};
        m_Touch->OnFingerDown(0, joint);
        m_Touch->OnDragBegin(Drag(joint, joint + Vector2{-12.0f, 0.0f}));
        m_Touch->OnDragMove(Drag(joint, end, end - joint));
        ASSERT_TRUE(m_Input->IsBuilding());
        m_Touch->OnDragEnd(Drag(joint, end));
        Ref<Game::BridgeLink> link = m_Controller->FindLinkBetween({0.0f, 0.0f}, {2.0f, 0.0f});
        ASSERT_FALSE(link.IsNull());
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
        EXPECT_TRUE(m_Controller->Undo());
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    }
}

TEST_F(BuildingTouchInputTest, ADragEndingWhereThePlacementRulesRefuseBuildsNothingAndPlaysTheRefusalSound)
{
    Anchor({0.0f, 0.0f}, 3);
    Rock({-3.0f, 0.0f}, 1.0f);
    const Vector2 joint = Screen({0.0f, 0.0f});
    const Vector2 end = Screen({-3.0f, 0.0f}) - Vector2{0.0f, BuildingTouchInput::FingerOffset()};
    m_Touch->OnFingerDown(0, joint);
    m_Touch->OnDragBegin(Drag(joint, joint + Vector2{12.0f, 0.0f}));
    m_Touch->OnDragMove(Drag(joint, end, end - joint));
    ASSERT_TRUE(m_Input->IsBuilding());
    TakeLog();
    m_Touch->OnDragEnd(Drag(joint, end));
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, Game::BuildingInput::kErrorSound)) << log;
    EXPECT_FALSE(Contains(log, Game::BuildingInput::kBuildSound)) << log;
    EXPECT_FALSE(m_Input->IsBuilding());
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
}

TEST_F(BuildingTouchInputTest, WhileAJointIsSelectedTheTouchInputLeavesDragsAlone)
{
    Anchor({0.0f, 0.0f}, 3);
    Build({0.0f, 0.0f}, {2.0f, 0.0f});
    m_Editor->SelectJoint(Screen({2.0f, 0.0f}));
    ASSERT_TRUE(m_Editor->HasSelection());
    const Vector2 joint = Screen({0.0f, 0.0f});
    m_Touch->OnFingerDown(0, joint);
    m_Touch->OnDragBegin(Drag(joint, joint + Vector2{-30.0f, 0.0f}));
    m_Touch->OnDragMove(Drag(joint, joint + Vector2{-60.0f, 0.0f}, Vector2{-30.0f, 0.0f}));
    EXPECT_FALSE(m_Input->IsBuilding());
    EXPECT_FLOAT_EQ(m_Camera->dragAccumulator.x, 0.0f);
}

// The setters give the building object's recognizers the build input's tolerance: 0.14 cm at 326
// dpi is 17.97 pixels, above the 10-pixel floor; the long press lasts 0.4 s.
TEST_F(BuildingTouchInputTest, TheToleranceSettersGiveTheRecognizersTheBuildInputsSettings)
{
    SetDpi(326.0f);
    Ref<Game::BuildInputSettings> settings = AddScript<Game::BuildInputSettings>(MakeGameObject("Settings"));
    settings->isSingleton = true;
    Frame();
    Ref<ME::GameObject> object = MakeGameObject("Recognizers");
    Ref<ClassicGestures::DragGestureRecognizer> drag = AddScript<ClassicGestures::DragGestureRecognizer>(object);
    Ref<ClassicGestures::LongPressGestureRecognizer> press =
        AddScript<ClassicGestures::LongPressGestureRecognizer>(object);
    AddScript<Game::SetDragTolerance>(object);
    AddScript<Game::SetLongPressTolerance>(object);
    Frames(2);
    EXPECT_NEAR(drag->moveTolerance, 326.0f / 2.54f * 0.14f, 1e-3f);
    EXPECT_NEAR(press->moveTolerance, 326.0f / 2.54f * 0.14f, 1e-3f);
    EXPECT_FLOAT_EQ(press->duration, 0.4f);
    EXPECT_EQ(TakeLog(), "");

    // Without a recognizer on their object both fail on it, the injected one in its injection.
    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    AddScript<Game::SetDragTolerance>(bare);
    AddScript<Game::SetLongPressTolerance>(bare);
    Frames(2);
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "InjectableBehaviour:Awake")) << log;
    EXPECT_TRUE(Contains(log, "SetLongPressTolerance:Start")) << log;
}

} // namespace
