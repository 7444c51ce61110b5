/*
 * Checks how the kit's mouse and touch providers turn engine input into finger slots. Mouse tests
 * set buttons, keys and scroll, run InputFrame and read the slots straight from the provider.
 * Touch tests set the engine's touch list and read either the provider or, through the singleton,
 * the finger records, which also covers the order in which the two run within a frame.
 */
#include "Kits/Gestures/InputProvider.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Input/Input.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
using Kits::Gestures::MouseInputProvider;
using Kits::Gestures::TouchInputProvider;

struct SlotState
{
    bool down;
    Vector2 position;
};

SlotState Read(Kits::Gestures::InputProvider* provider, int slot)
{
    // Starts from values no test expects, down at (-1, -1), so a provider that returns without
    // writing its outputs makes the checks fail.
    SlotState state{true, {-1.0f, -1.0f}};
    provider->GetInputState(slot, state.down, state.position);
    return state;
}

class MouseProviderTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        // Make() also runs one frame, so the component has started before a test sets any input.
        m_Mouse = Make<MouseInputProvider>("Mouse");
    }
    // The pixels of pinch distance one frame's scroll of the given amount adds.
    float PinchStep(float scroll)
    {
        SetScroll(scroll);
        m_Input->Update();
        const float step = ME::Input::GetAxis(m_Mouse->pinchAxis) * m_Mouse->pinchAxisScale;
        SetScroll(0.0f);
        // Brings the axis back to rest. No script frame runs in here, so the provider's own pinch
        // distance is still untouched when the test begins.
        m_Input->Update();
        return step;
    }
    Ref<MouseInputProvider> m_Mouse;
};

TEST_F(MouseProviderTest, AScrollWithoutKeysHoldsTwoFingersAroundThePointerUntilItRests)
{
    const float step = PinchStep(1.0f);
    ASSERT_GT(step, 0.0f);
    SetMouse(2, true, 400, 300);
    SetScroll(1.0f);
    InputFrame();
    SetScroll(0.0f);
    // The distance starts at 150 and grows by the step, and each finger sits half of it from the
    // pointer. A step of 10 would put them 80 to either side, at 320 and 480.
    const float half = (150.0f + step) * 0.5f;
    const SlotState s0 = Read(m_Mouse.Get(), 0);
    const SlotState s1 = Read(m_Mouse.Get(), 1);
    const SlotState s2 = Read(m_Mouse.Get(), 2);
    EXPECT_TRUE(s0.down);
    EXPECT_TRUE(s1.down);
    EXPECT_FLOAT_EQ(s0.position.x, 400.0f - half);
    EXPECT_FLOAT_EQ(s1.position.x, 400.0f + half);
    EXPECT_FLOAT_EQ(s0.position.y, 300.0f);
    EXPECT_TRUE(s2.down) << "slot 2 still follows its button";
    EXPECT_FLOAT_EQ(s2.position.x, 400.0f);

    // 0.125 s after the scroll the emulation holds; at 0.15 s it ends.
    InputFrame(kLongFrame);
    EXPECT_TRUE(Read(m_Mouse.Get(), 0).down);
    InputFrame(0.03125);
    EXPECT_FALSE(Read(m_Mouse.Get(), 0).down);
    EXPECT_FALSE(Read(m_Mouse.Get(), 1).down);
    // When the emulation ends the distance returns to its starting value, so the next pinch does
    // not continue from the last one.
    EXPECT_FLOAT_EQ(m_Mouse->pinchDistance, 150.0f);
}

TEST_F(MouseProviderTest, ThePinchDistanceNeverDropsBelowFive)
{
    SetMouse(0, false, 100, 100);
    // Enough scrolling inwards to push the distance far below zero if nothing stopped it.
    for (int i = 0; i < 40; ++i)
    {
        SetScroll(-10.0f);
        InputFrame();
    }
    EXPECT_FLOAT_EQ(m_Mouse->pinchDistance, 5.0f);
    const SlotState s0 = Read(m_Mouse.Get(), 0);
    const SlotState s1 = Read(m_Mouse.Get(), 1);
    // At the lower limit the fingers are still apart and slot 1 is still on the right; they
    // neither meet nor swap sides.
    EXPECT_FLOAT_EQ(s1.position.x - s0.position.x, 5.0f);
}

TEST_F(MouseProviderTest, TwistEmulationTurnsTheFingersAndCombinesWithThePinchOnTheShiftKey)
{
    const float step = PinchStep(1.0f);
    const float degrees = step; // the twist's scale is the pinch's: 100 per axis unit
    SetMouse(0, false, 200, 200);
    // Holding this key makes the scroll twist as well as pinch.
    SetKey(306, true);
    SetScroll(1.0f);
    InputFrame();
    EXPECT_TRUE(m_Mouse->twisting);
    EXPECT_TRUE(m_Mouse->pinching);
    const float a = degrees * 0.017453292f;
    SlotState s1 = Read(m_Mouse.Get(), 1);
    // The fingers turn around the pointer at half of 150, that is 75. The scroll has already
    // changed the pinch distance too, but without the combine key the positions do not show it.
    EXPECT_NEAR(s1.position.x, 200.0f + 75.0f * std::cos(a), 1e-3f) << "150 apart without the combine key";
    EXPECT_NEAR(s1.position.y, 200.0f + 75.0f * std::sin(a), 1e-3f);

    // The next frame, with no further scroll and the combine key: the pinch's distance at the
    // twist's angle.
    SetKey(304, true);
    InputFrame();
    // The growth from the first frame's scroll, kept by the provider and now visible: the key
    // changes what is shown, not what was stored.
    const float half = (150.0f + step) * 0.5f;
    s1 = Read(m_Mouse.Get(), 1);
    EXPECT_NEAR(s1.position.x, 200.0f + half * std::cos(a), 1e-3f);
    EXPECT_NEAR(s1.position.y, 200.0f + half * std::sin(a), 1e-3f);
}

TEST_F(MouseProviderTest, TwistKeyZeroNeverTwists)
{
    // Zero means no twist key. The key and scroll below are those that twist in the test before;
    // here the scroll only pinches.
    m_Mouse->twistKey = 0;
    SetKey(306, true);
    SetScroll(1.0f);
    InputFrame();
    EXPECT_FALSE(m_Mouse->twisting);
    EXPECT_TRUE(m_Mouse->pinching);
}

TEST_F(MouseProviderTest, ButtonsAreSlotsAndSlotsPastThemAreUp)
{
    SetMouse(1, true, 30, 40);
    InputFrame();
    EXPECT_FALSE(Read(m_Mouse.Get(), 0).down);
    const SlotState s1 = Read(m_Mouse.Get(), 1);
    EXPECT_TRUE(s1.down);
    EXPECT_FLOAT_EQ(s1.position.y, 40.0f);
    // Slots outside the provider's range, on either side, read as up instead of failing.
    EXPECT_FALSE(Read(m_Mouse.Get(), 3).down);
    EXPECT_FALSE(Read(m_Mouse.Get(), -1).down);
}

TEST_F(GestureTest, TouchSlotsComeFromFingerIdsWithinTheFixedSlotCount)
{
    using TP = ME::TouchPhase;
    Ref<TouchInputProvider> touch = Make<TouchInputProvider>("Touch");
    // Covers both ends of the range: id 4 is the last slot, 5 lies past it and is ignored, and -2
    // lies below it. The ended and cancelled touches must read as up.
    SetTouches({{0, TP::Began, 10, 10}, {4, TP::Moved, 40, 40}, {5, TP::Began, 50, 50}, {2, TP::Ended, 20, 20},
                {3, TP::Canceled, 30, 30}, {-2, TP::Stationary, 5, 5}});
    Step();
    struct Case
    {
        int slot;
        bool down;
        float x;
    };
    const Case cases[] = {
        // A negative slot maps to 0 and, later in the list, replaces finger 0.
        {0, true, 5}, {1, false, 0}, {2, false, 0}, {3, false, 0}, {4, true, 40}, {5, false, 0}, {7, false, 0},
    };
    for (const Case& c : cases)
    {
        const SlotState state = Read(touch.Get(), c.slot);
        EXPECT_EQ(state.down, c.down) << "slot " << c.slot;
        EXPECT_FLOAT_EQ(state.position.x, c.x) << "slot " << c.slot;
    }
    // HasTouch tells whether the slot was assigned a touch this frame, not whether the finger is
    // down; slot 2 is up in the table above.
    EXPECT_TRUE(touch->HasTouch(2)) << "an ended touch still has its slot";
    EXPECT_FALSE(touch->HasTouch(5));
    // The null touch carries id 0, the same as a real finger 0, so the id alone cannot tell them
    // apart; HasTouch can.
    EXPECT_EQ(touch->GetTouch(1).TouchGetFingerId(), 0) << "the null touch";
}

TEST_F(GestureTest, ATouchDownAndUpWithinOneFrameNeverLeavesNone)
{
    using TP = ME::TouchPhase;
    MakeSingleton<TouchInputProvider>();
    // The touch is first seen when it has already ended, so its slot is never down and the finger
    // never begins.
    SetTouches({{0, TP::Ended, 10, 10}});
    Step();
    EXPECT_EQ(Kits::Gestures::ZavodeRereriva::GetFinger(0)->get_Phase(), Kits::Gestures::FingerPhase::None);
    SetTouches({{0, TP::Began, 10, 10}});
    Step();
    Step();
    EXPECT_NE(Kits::Gestures::ZavodeRereriva::GetFinger(0)->get_Phase(), Kits::Gestures::FingerPhase::None);
}

// The singleton reads its slots before the provider's own update: the slots follow the frame's
// touch list even as it shrinks, and no slot reaches past its end.
TEST_F(GestureTest, TouchSlotsFollowTheCurrentFramesTouchesAsTheListShrinks)
{
    using TP = ME::TouchPhase;
    MakeSingleton<TouchInputProvider>();
    SetTouches({{0, TP::Began, 10, 10}, {1, TP::Began, 20, 20}, {2, TP::Began, 30, 30}});
    Step();
    // Finger 2 moves from index 2 to index 0 of the list. An index kept from the last frame would
    // point past the single entry, so the slot must be matched again by finger id.
    SetTouches({{2, TP::Moved, 35, 30}});
    Step();
    EXPECT_EQ(TakeErrors(), 0u);
    EXPECT_FALSE(Kits::Gestures::ZavodeRereriva::GetFinger(0)->get_IsDown());
    EXPECT_FALSE(Kits::Gestures::ZavodeRereriva::GetFinger(1)->get_IsDown());
    Ref<Kits::Gestures::Finger> moved = Kits::Gestures::ZavodeRereriva::GetFinger(2);
    // Stops here if the finger is up, since its position would then say nothing about this frame.
    ASSERT_TRUE(moved->get_IsDown());
    EXPECT_FLOAT_EQ(moved->get_Position().x, 35.0f) << "this frame's position, not the last";
    // From one touch to none, the last case in which a kept index could reach past the end.
    SetTouches({});
    Step();
    EXPECT_EQ(TakeErrors(), 0u);
    EXPECT_EQ(Kits::Gestures::ZavodeRereriva::get_Touches()->get_Count(), 0);
}

} // namespace
} // namespace gesture_test
