/*
 * Drives the kit's finger tracking one frame at a time and reads the result back from the
 * singleton's finger records. A test changes the slot table, calls Step() so that the singleton
 * polls its provider, and only then checks; a check made before the step would still see the last
 * frame. The FingerTrackingTest cases start with a singleton already running over the table
 * provider. The cases on GestureTest itself build their own, because the choice of provider, or
 * the lack of one, is what they test.
 */
#include "Kits/Gestures/FingerClusterManager.h"
#include "Kits/Gestures/GestureScale.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Kits/Gestures/Global/GestureTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using Kits::Gestures::Finger;
using Kits::Gestures::FingerList;
using Kits::Gestures::FingerPhase;
using Kits::Gestures::SwipeDirection;
using Kits::Gestures::ZavodeRereriva;
using P = FingerPhase;

class FingerTrackingTest : public GestureTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it installs the input manager and brings the clock to a whole
        // second, and the singleton's first frame needs both.
        GestureTest::SetUp();
        MakeSingleton();
    }
    // Looks the record up on each call, so a test sees the current one even after the singleton
    // has rebuilt its records.
    Ref<Finger> F(int slot) { return ZavodeRereriva::GetFinger(slot); }
};

TEST_F(FingerTrackingTest, AFingerThatMovesOnceStaysMovingForItsGraceThenRestsFromZero)
{
    Table().Down(0, 100, 100);
    Step();
    EXPECT_EQ(F(0)->get_Phase(), P::Begin);
    EXPECT_EQ(F(0)->get_StartTime(), Now());
    // Calling Down on a slot that is already down only changes its position, which is how a test
    // drags a finger. This is the one move of the test, so the frame's delta and the distance from
    // the start are both 10.
    Table().Down(0, 110, 100);
    Step();
    EXPECT_EQ(F(0)->get_Phase(), P::Moving);
    EXPECT_TRUE(F(0)->get_Moved());
    EXPECT_FLOAT_EQ(F(0)->get_DeltaPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(F(0)->get_DistanceFromStart(), 10.0f);
    // 1/32 s after the move: within 0.05 s, still moving.
    Step();
    EXPECT_EQ(F(0)->get_Phase(), P::Moving);
    // 2/32 s after it: resting, from zero, then growing by the frame.
    Step();
    EXPECT_EQ(F(0)->get_Phase(), P::Stationary);
    EXPECT_EQ(F(0)->get_StationaryTime(), 0.0f);
    // Having moved is remembered for the whole touch; resting again does not clear it.
    EXPECT_TRUE(F(0)->get_Moved());
    Step(kLongFrame);
    EXPECT_FLOAT_EQ(F(0)->get_StationaryTime(), static_cast<float>(kLongFrame));
    Step();
    // 0.125 + 0.03125 = 0.15625 s. The resting frame itself counted as zero, so only the two
    // frames after it add up.
    EXPECT_FLOAT_EQ(F(0)->get_StationaryTime(), static_cast<float>(kLongFrame + kShortFrame));
}

TEST_F(FingerTrackingTest, AHeldFingerRestsInItsSecondFrameAndALiftKeepsThePositionForOneFrame)
{
    Table().Down(1, 50, 60);
    Step();
    // A finger that has not moved gets no grace period: it rests in the very next frame, unlike
    // one that has just moved.
    Step();
    EXPECT_EQ(F(1)->get_Phase(), P::Stationary);
    EXPECT_EQ(F(1)->get_StationaryTime(), 0.0f);
    EXPECT_FALSE(F(1)->get_Moved());
    Table().Down(1, 300, 60);
    Step();
    Table().Up(1);
    Step();
    EXPECT_EQ(F(1)->get_Phase(), P::None);
    EXPECT_EQ(F(1)->get_PreviousPhase(), P::Moving);
    // The table provider answers (0, 0) for a slot that is up, so 300 can only be the record's own
    // last position, kept through the frame of the lift.
    EXPECT_FLOAT_EQ(F(1)->get_Position().x, 300.0f);
    Step();
    // One frame later the previous phase is None as well, so code that looks for a lift has just
    // the single frame above to see it.
    EXPECT_EQ(F(1)->get_PreviousPhase(), P::None);

    // The next touch on the slot starts afresh, however far the last one went.
    Table().Down(1, 10, 10);
    Step();
    EXPECT_EQ(F(1)->get_Phase(), P::Begin);
    EXPECT_EQ(F(1)->get_DistanceFromStart(), 0.0f);
    EXPECT_EQ(F(1)->get_DeltaPosition().x, 0.0f);
    EXPECT_FALSE(F(1)->get_Moved());
    // The previous position is set to the new start, not left at 300; otherwise the first frame
    // would report a jump of -290.
    EXPECT_FLOAT_EQ(F(1)->get_PreviousPosition().x, 10.0f);
}

TEST_F(FingerTrackingTest, TouchesHoldTheDownFingersInSlotOrder)
{
    // Slot 3 is set before slot 1 and both land in the same frame, so the order checked below
    // comes from the slot index and not from the order of the calls.
    Table().Down(3, 1, 1);
    Table().Down(1, 2, 2);
    Step();
    Ref<Kits::Gestures::IFingerList> touches = ZavodeRereriva::get_Touches();
    ASSERT_EQ(touches->get_Count(), 2);
    EXPECT_EQ(touches->get_Item(0)->get_Index(), 1);
    EXPECT_EQ(touches->get_Item(1)->get_Index(), 3);
    EXPECT_EQ(m_Singleton->get_MaxFingers(), kTableSlots);
    // Valid slots run from 0 to kTableSlots - 1, that is 0 to 4. One past either end gives a null
    // reference rather than an error.
    EXPECT_TRUE(ZavodeRereriva::GetFinger(kTableSlots).IsNull());
    EXPECT_TRUE(ZavodeRereriva::GetFinger(-1).IsNull());
    EXPECT_EQ(F(2)->ToString()->ToUTF8(), "Finger2");
}

TEST_F(FingerTrackingTest, ARefusedTouchWaitsFilteredUntilTheFilterAcceptsOrItLifts)
{
    EXPECT_TRUE(Finger::New(0)->get_IsFiltered()) << "a fresh record";
    // Accepts only touches right of x = 100: the touch at 50 is refused, 150 is accepted, and 10
    // is refused again.
    ZavodeRereriva::set_GlobalTouchFilter(Ref<Kits::Gestures::GlobalTouchFilter>(
        Kits::Gestures::GlobalTouchFilter::FromLambda([](int32_t, Vector2 position) { return position.x > 100.0f; })));
    Table().Down(0, 50, 50);
    Step();
    EXPECT_EQ(F(0)->get_Phase(), P::None);
    EXPECT_TRUE(F(0)->get_IsFiltered());
    EXPECT_EQ(ZavodeRereriva::get_Touches()->get_Count(), 0);
    // Still held, now where the filter accepts: it begins there.
    Table().Down(0, 150, 50);
    Step();
    EXPECT_EQ(F(0)->get_Phase(), P::Begin);
    // The start is where the filter let the finger in, not the 50 where it first touched, so
    // distances do not include the refused part.
    EXPECT_FLOAT_EQ(F(0)->get_StartPosition().x, 150.0f);
    Table().Up(0);
    Step();
    EXPECT_FALSE(F(0)->get_IsFiltered());
    // Refused and lifted: the flag goes with the lift.
    Table().Down(0, 10, 10);
    Step();
    EXPECT_TRUE(F(0)->get_IsFiltered());
    Table().Up(0);
    Step();
    EXPECT_FALSE(F(0)->get_IsFiltered());
}

TEST_F(FingerTrackingTest, SwipeDirectionsFollowTheSectorsAndTheirTolerance)
{
    // Unit vector at an angle in degrees, for directions that have no simple components.
    auto at = [](float degrees) {
        const float radians = degrees * 0.017453292f;
        return Vector2{std::cos(radians), std::sin(radians)};
    };
    struct Case
    {
        Vector2 direction;
        float tolerance;
        SwipeDirection expected;
    };
    // Sectors are centred on multiples of 45°, and the tolerance scales their width. At 0.5 a
    // direction 5° off the diagonal still matches while one 15° off gives None. At 0 only the
    // exact direction counts, so (-1, 0.01), about 0.6° off, gives None. The -10° case checks that
    // Right also reaches below zero degrees.
    const Case cases[] = {
        {{1, 0}, 0.0f, SwipeDirection::Right},
        {{1, 1}, 1.0f, SwipeDirection::UpperRightDiagonal},
        {at(30.0f), 0.5f, SwipeDirection::None},
        {at(40.0f), 0.5f, SwipeDirection::UpperRightDiagonal},
        {at(-10.0f), 1.0f, SwipeDirection::Right},
        {{0, -1}, 1.0f, SwipeDirection::Down},
        {{-1, -1}, 1.0f, SwipeDirection::LowerLeftDiagonal},
        {{-1, 0.01f}, 0.0f, SwipeDirection::None},
        {{-1, 0}, 0.0f, SwipeDirection::Left},
        {{1, -1}, 1.0f, SwipeDirection::LowerRightDiagonal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZavodeRereriva::GetSwipeDirection(c.direction, c.tolerance), c.expected)
            << c.direction.x << "," << c.direction.y << " tolerance " << c.tolerance;
    // A border angle belongs to the lower sector: tan 22.5° exactly as atan2 gives it back.
    const Vector2 border{1.0f, std::tan(22.5f * 0.017453292f)};
    const float angle = std::atan2(border.y, border.x) * 57.29578f;
    // Float rounding decides whether the angle comes back as exactly 22.5. Where it does not, the
    // direction is no longer on the border and the check is skipped.
    if (angle == 22.5f)
    {
        EXPECT_EQ(ZavodeRereriva::GetSwipeDirection(border), SwipeDirection::Right);
    }
}

TEST_F(FingerTrackingTest, ListQueriesOverFingers)
{
    Table().Down(0, 0, 0);
    Table().Down(1, 0, 100);
    Step();
    // Finger 0 right, finger 1 up and to the right: a dot of 0.196, above 0.1 but below 0.2.
    Table().Down(0, 100, 0);
    Table().Down(1, 20, 198);
    Step();
    Ref<FingerList> list = FingerList::New();
    list->Add(F(0));
    list->Add(F(1));
    EXPECT_TRUE(list->MovingInSameDirection(1.0f)) << "the minimum dot stays 0.1";
    // A tolerance of 0.8 asks for a dot of 0.2. Finger 1 moved by (20, 98), a length of about
    // 100.02, so its dot with (1, 0) is about 0.19996 and just misses.
    EXPECT_FALSE(list->MovingInSameDirection(0.8f));
    EXPECT_TRUE(list->AllMoving());
    EXPECT_EQ(list->GetOldest().Get(), F(0).Get()) << "equal start times: the first";
    // The current x positions are 100 and 20, so (100 + 20) / 2 = 60; the start y positions below
    // are 0 and 100, giving 50.
    EXPECT_FLOAT_EQ(list->GetAveragePosition().x, 60.0f);
    EXPECT_FLOAT_EQ(list->GetAverageStartPosition().y, 50.0f);
    EXPECT_TRUE(list->Remove(F(0)));
    EXPECT_FALSE(list->Contains(F(0)));
    Ref<FingerList> empty = FingerList::New();
    // An empty list does not count as all moving, so a caller needs no separate check for
    // emptiness; its average distance is 0 instead of a division by zero.
    EXPECT_FALSE(empty->AllMoving());
    EXPECT_TRUE(empty->GetOldest().IsNull());
    EXPECT_EQ(empty->GetAverageDistanceFromStart(), 0.0f);
    EXPECT_FLOAT_EQ(ZavodeRereriva::NormalizeAngle360(-30.0f), 330.0f);
    // Whole turns are taken off: 725 - 2 * 360 = 5.
    EXPECT_FLOAT_EQ(ZavodeRereriva::NormalizeAngle360(725.0f), 5.0f);
}

TEST_F(FingerTrackingTest, TheSingletonIsOneAndReadsItsScaleAndClusterManager)
{
    EXPECT_EQ(ZavodeRereriva::get_Instance().Get(), m_Singleton.Get());
    EXPECT_FALSE(ZavodeRereriva::get_DefaultClusterManager().IsNull());
    // The scale is static and would carry over into later tests; TearDown sets it back to 1.
    ZavodeRereriva::set_PixelDistanceScale(2.0f);
    EXPECT_FLOAT_EQ(ZavodeRereriva::GetAdjustedPixelDistance(10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Kits::Gestures::GestureScale::get_PixelDistanceScale(), 2.0f) << "one scale for the kit";

    Ref<ME::GameObject> second = MakeGameObject("Second");
    AddScript<ZavodeRereriva>(second);
    // MakeSingleton() cleared the log, so the one warning counted here comes from the second
    // component.
    EXPECT_EQ(TakeWarnings(), 1u);
    Step();
    EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(second.Get())));
    EXPECT_EQ(ZavodeRereriva::get_Instance().Get(), m_Singleton.Get());

    // Enabling it again keeps its provider and fingers.
    Ref<Kits::Gestures::InputProvider> provider = m_Singleton->get_InputProvider();
    // Held across the toggle so that identity can be compared: a rebuilt record would have equal
    // contents but another address.
    Ref<Finger> finger = F(0);
    m_Singleton->set_enabled(false);
    m_Singleton->set_enabled(true);
    EXPECT_EQ(m_Singleton->get_InputProvider().Get(), provider.Get());
    EXPECT_EQ(F(0).Get(), finger.Get());

    m_Singleton->CreateFingerNodes();
    // Must hold before index 4, the last of the five slots, is read below.
    ASSERT_EQ(m_Singleton->fingerNodes->GetLength(), kTableSlots);
    EXPECT_EQ((*m_Singleton->fingerNodes)[4]->get_gameObject()->get_name()->ToUTF8(), "Finger4");
    EXPECT_EQ((*m_Singleton->fingerNodes)[4]->get_parent().Get(), m_Singleton->get_transform().Get());
}

TEST_F(GestureTest, AComponentBesideTheSingletonMaySwapTheProviderTemplate)
{
    Ref<Kits::Gestures::InputProvider> table(AddScript<TableProvider>(MakeGameObject("Table template")).Get());
    Ref<Kits::Gestures::InputProvider> mouse(
        AddScript<Kits::Gestures::MouseInputProvider>(MakeGameObject("Mouse template")).Get());
    Ref<ME::GameObject> holder = MakeGameObject("Gestures");
    // The holder stays inactive until both templates and the switch are in place, so that the
    // singleton wakes with everything set.
    holder->SetActive(false);
    Ref<ZavodeRereriva> singleton = AddScript<ZavodeRereriva>(holder);
    // Both fields get the table, so whichever one the singleton picks, a mouse provider can only
    // have come from ProviderSwitch.
    singleton->mouseInputProvider = table;
    singleton->touchInputProvider = table;
    AddScript<ProviderSwitch>(holder)->replacement = mouse;
    holder->SetActive(true);
    Step();
    Ref<Kits::Gestures::InputProvider> installed = singleton->get_InputProvider();
    ASSERT_FALSE(installed.IsNull());
    EXPECT_NE(installed.Get(), mouse.Get()) << "a copy";
    EXPECT_EQ(installed->get_gameObject()->get_name()->ToUTF8(), "Mouse template");
    EXPECT_EQ(installed->get_transform()->get_parent().Get(), singleton->get_transform().Get());
    // Three slots instead of the table's five: the finger records follow the swapped-in provider.
    EXPECT_EQ(singleton->get_MaxFingers(), 3);

    // Installing again replaces the copy and the finger records.
    Ref<Finger> before = ZavodeRereriva::GetFinger(0);
    // The template passed here is used although ProviderSwitch is still on the holder; the five
    // slots below show it.
    singleton->InstallInputProvider(table);
    Step();
    EXPECT_EQ(singleton->get_MaxFingers(), kTableSlots);
    // `before` keeps the old record referenced, so a new record cannot reuse its address and make
    // this comparison fail by chance.
    EXPECT_NE(ZavodeRereriva::GetFinger(0).Get(), before.Get());
    EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(installed.Get())));
}

TEST_F(GestureTest, WithoutAProviderTemplateNoFingersExist)
{
    // The holder is active, so the component wakes at once with both template fields still null
    // and logs its single error.
    Ref<ZavodeRereriva> singleton = AddScript<ZavodeRereriva>(MakeGameObject("Gestures"));
    EXPECT_EQ(TakeErrors(), 1u);
    EXPECT_EQ(singleton->get_MaxFingers(), 0);
    Table().Down(0, 1, 1);
    Step();
    EXPECT_TRUE(ZavodeRereriva::GetFinger(0).IsNull());
    // The touch list itself exists even with no provider; it is just empty, so callers can ask for
    // its count.
    EXPECT_EQ(ZavodeRereriva::get_Touches()->get_Count(), 0);
}

} // namespace
} // namespace gesture_test
