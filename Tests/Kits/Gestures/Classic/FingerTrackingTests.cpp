/*
 * Checks how raw finger reports become the state of the tracked fingers, and the list and
 * direction helpers that work on fingers. A test writes phases and positions into the shared
 * Table(), and Step() lets the registered source read them, repair what is inconsistent and update
 * its fingers before the down and up events and the closing update event go out. The static calls
 * for fingers and touches throw without a registered source, so MakeSource() has to come before
 * them. The source, the static handlers, the table and the trace outlive a row, so the
 * table-driven test clears them by hand.
 */
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace classic_gesture_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ClassicGestures::Finger;
using ClassicGestures::FingerEventHandler;
using ClassicGestures::FingerList;
using ClassicGestures::SwipeDirection;
using ClassicGestures::ZavodeRereriva;

using FingerTrackingTest = ClassicGestureTest;

// Needs a source that is already registered, because GetFinger throws without one. The down and up
// handlers sit on the source's own finger objects, while the update handler goes on a static event
// and stays when the source is destroyed.
void TraceFingers(Ref<TableSource> source)
{
    for (int i = 0; i < kTableFingers; ++i)
    {
        Ref<Finger> finger = ZavodeRereriva::GetFinger(i);
        finger->add_OnDown(FingerEventHandler::FromLambda(
            [](Ref<Finger> f) { Trace() += "down" + std::to_string(f->get_Index()) + ";"; }));
        finger->add_OnUp(FingerEventHandler::FromLambda(
            [](Ref<Finger> f) { Trace() += "up" + std::to_string(f->get_Index()) + ";"; }));
    }
    (void)source;
    ZavodeRereriva::add_OnFingersUpdated(ClassicGestures::FingersUpdatedEventHandler::FromLambda([] {
        // A bar is added when something was written since the last one, so updates without events
        // leave no mark: the five updates of the whole touch trace down0;|up0;| and a row without
        // events stays empty.
        if (!Trace().empty() && Trace().back() != '|')
            Trace() += "|";
    }));
}

// Each row is the phases finger 0 reports in successive frames; after the last, the finger's phase,
// down state, the warnings of the whole row and the down and up events it raised.
TEST_F(FingerTrackingTest, RepairsInconsistentReportsWithOneWarningEach)
{
    using P = FingerPhase;
    struct Case
    {
        const char* name;
        std::vector<P> reports;
        P phase;
        bool down;
        size_t warnings;
        const char* events;
    };
    // A dropped report leaves the phase as it was: Began, Stationary, Began ends as Stationary
    // with the finger down and no second down event. A vanished finger is turned into Ended once,
    // with up0 and one warning; the None after that is normal and adds no warning.
    const Case cases[] = {
        {"a move in the first frame begins", {P::Moved}, P::Began, true, 1, "down0;|"},
        {"a stationary report in the first frame begins", {P::Stationary}, P::Began, true, 1, "down0;|"},
        {"a vanished finger ends", {P::Began, P::Moved, P::None}, P::Ended, false, 1, "down0;|up0;|"},
        {"the next none is silent", {P::Began, P::Moved, P::None, P::None}, P::None, false, 1, "down0;|up0;|"},
        {"a repeated begin is dropped", {P::Began, P::Began}, P::Began, true, 1, "down0;|"},
        {"a repeated end is dropped", {P::Began, P::Ended, P::Ended}, P::Ended, false, 1, "down0;|up0;|"},
        {"an end without a down is dropped", {P::None, P::Ended}, P::None, false, 1, ""},
        {"a begin while down is dropped", {P::Began, P::Stationary, P::Began}, P::Stationary, true, 1, "down0;|"},
        {"a whole touch is clean", {P::Began, P::Moved, P::Stationary, P::Ended, P::None}, P::None, false, 0,
         "down0;|up0;|"},
        {"down again after an end", {P::Began, P::Ended, P::Began}, P::Began, true, 0, "down0;|up0;|down0;|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<TableSource> source = MakeSource();
        TraceFingers(source);
        TakeWarnings();
        for (P report : c.reports)
        {
            Table().Set(0, report, 10.0f, 20.0f);
            Step();
        }
        Ref<Finger> finger = ZavodeRereriva::GetFinger(0);
        EXPECT_EQ(finger->get_Phase(), c.phase);
        EXPECT_EQ(finger->get_IsDown(), c.down);
        EXPECT_EQ(TakeWarnings(), c.warnings);
        EXPECT_EQ(Trace(), c.events);
        // The source has to go before the next row makes its own, since a second source is not
        // registered while the first one lives, and the row would then read the old fingers.
        ME::Object::DestroyImmediate(Ref<ME::Object>(source->get_gameObject().Get()), false);
        ZavodeRereriva::OnFingersUpdated.m_Handlers = nullptr;
        Table() = FingerTable{};
        Trace().clear();
    }
}

TEST_F(FingerTrackingTest, PositionsFollowTheFingerAndStartAfreshOnEachBegin)
{
    MakeSource();
    Ref<Finger> finger = ZavodeRereriva::GetFinger(0);

    // A move in the first frame begins where it was seen: no delta, no distance.
    Table().Set(0, FingerPhase::Moved, 10.0f, 10.0f);
    Step();
    const float downTime = ME::Time::get_time();
    EXPECT_FLOAT_EQ(finger->get_StartTime(), downTime);
    EXPECT_FLOAT_EQ(finger->get_StartPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(finger->get_DeltaPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(finger->get_DistanceFromStart(), 0.0f);

    Table().Set(0, FingerPhase::Moved, 13.0f, 14.0f);
    Step();
    EXPECT_FLOAT_EQ(finger->get_PreviousPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(finger->get_DeltaPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(finger->get_DeltaPosition().y, 4.0f);
    EXPECT_FLOAT_EQ(finger->get_DistanceFromStart(), 5.0f);

    // A repeated begin leaves the start alone.
    Table().Set(0, FingerPhase::Began, 50.0f, 50.0f);
    Step();
    EXPECT_FLOAT_EQ(finger->get_StartTime(), downTime);
    EXPECT_FLOAT_EQ(finger->get_StartPosition().x, 10.0f);

    // The end keeps the last position seen, whatever the report says.
    Table().Set(0, FingerPhase::Ended, 99.0f, 99.0f);
    Step();
    // 13 and 14 come from the last accepted move, so the dropped begin at 50 has not changed the
    // position either.
    EXPECT_FLOAT_EQ(finger->get_Position().x, 13.0f);
    EXPECT_FLOAT_EQ(finger->get_Position().y, 14.0f);

    // Down far from where it went up: no jump.
    Table().Set(0, FingerPhase::None);
    Step();
    Table().Set(0, FingerPhase::Began, 200.0f, 100.0f);
    Step();
    // A begin sets the previous and start positions to the new point; with the old 13 kept, the
    // delta would be 187 pixels.
    EXPECT_FLOAT_EQ(finger->get_PreviousPosition().x, 200.0f);
    EXPECT_FLOAT_EQ(finger->get_DeltaPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(finger->get_DistanceFromStart(), 0.0f);
}

TEST_F(FingerTrackingTest, EveryFingerIsNewBeforeTheDownAndUpEventsAndThoseBeforeTheUpdate)
{
    Ref<TableSource> source = MakeSource();
    TraceFingers(source);
    // What a down handler of finger 0 sees of finger 3, which changes later in the same pass.
    ZavodeRereriva::GetFinger(0)->add_OnDown(FingerEventHandler::FromLambda([](Ref<Finger>) {
        // Finger 0 raises its event first, yet must already see finger 3 down: the pass updates
        // the fingers before it raises their down and up events in index order, and the update
        // event comes after both.
        Trace() += ZavodeRereriva::GetFinger(3)->get_IsDown() ? "3 is down;" : "3 is up;";
    }));
    Table().Set(3, FingerPhase::Began, 1.0f, 1.0f);
    Table().Set(0, FingerPhase::Began, 2.0f, 2.0f);
    Step();
    EXPECT_EQ(Trace(), "down0;3 is down;down3;|");

    // Touches in index order, only the fingers still down after the pass.
    Ref<FingerList> touches = ZavodeRereriva::get_Touches();
    ASSERT_EQ(touches->get_Count(), 2);
    EXPECT_EQ(touches->get_Item(0)->get_Index(), 0);
    EXPECT_EQ(touches->get_Item(1)->get_Index(), 3);
    Table().Set(0, FingerPhase::Ended, 2.0f, 2.0f);
    Table().Set(3, FingerPhase::Stationary, 1.0f, 1.0f);
    Step();
    // The list fetched before the step now shows one finger: it is the live list and not a
    // snapshot, so a caller that keeps it across frames sees it change.
    ASSERT_EQ(touches->get_Count(), 1);
    EXPECT_EQ(touches->get_Item(0)->get_Index(), 3);
}

TEST_F(FingerTrackingTest, ARepeatedUpdateRunsAnotherPassInTheSameFrame)
{
    MakeSource();
    int passes = 0;
    static int* s_Passes = nullptr;
    s_Passes = &passes;
    ZavodeRereriva::add_OnFingersUpdated(
        ClassicGestures::FingersUpdatedEventHandler::FromLambda([] { ++*s_Passes; }));
    // Two repeats follow the normal pass, 1 + 2 = 3. The request lasts for that frame, so the next
    // Step adds a single pass and makes 4.
    Table().repeats = 2;
    Step();
    EXPECT_EQ(passes, 3);
    Step();
    EXPECT_EQ(passes, 4);
}

TEST_F(FingerTrackingTest, TheFirstEnabledSourceIsTheSingletonUntilItIsDestroyed)
{
    Ref<TableSource> first = MakeSource("First");
    Ref<TableSource> second = MakeSource("Second");
    EXPECT_EQ(ZavodeRereriva::get_Instance().Get(), first.Get());
    // The second is left alone: not registered, but it has its fingers from its Start.
    EXPECT_FALSE(second->fingers.IsNull());

    // Destroying the registered source leaves no instance: the second, enabled earlier, is not
    // moved up, while a third enabled afterwards takes the free place.
    ME::Object::DestroyImmediate(Ref<ME::Object>(first->get_gameObject().Get()), false);
    EXPECT_TRUE(ZavodeRereriva::get_Instance().IsNull());
    EXPECT_THROW(ZavodeRereriva::get_Touches(), SR::ManagedException);
    EXPECT_THROW(ZavodeRereriva::GetFinger(0), SR::ManagedException);
    Ref<TableSource> third = MakeSource("Third");
    EXPECT_EQ(ZavodeRereriva::get_Instance().Get(), third.Get());
    for (int32_t index : {-1, kTableFingers})
        EXPECT_THROW(ZavodeRereriva::GetFinger(index), SR::ManagedException) << index;
    EXPECT_EQ(ZavodeRereriva::GetFinger(4)->get_Index(), 4);
    EXPECT_EQ(std::string(ZavodeRereriva::GetFinger(4)->ToString()->ToUTF8()), "Finger4");
}

TEST_F(FingerTrackingTest, ListAveragesAndTheOldestFinger)
{
    // An empty list has no count to divide by, so its averages are zero and its oldest finger is
    // null.
    Ref<FingerList> empty = FingerList::New();
    EXPECT_FLOAT_EQ(empty->GetAveragePosition().x, 0.0f);
    EXPECT_FLOAT_EQ(empty->GetAverageStartPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(empty->GetAverageDistanceFromStart(), 0.0f);
    EXPECT_TRUE(empty->GetOldest().IsNull());

    MakeSource();
    Table().Set(1, FingerPhase::Began, 0.0f, 0.0f);
    Table().Set(2, FingerPhase::Began, 10.0f, 0.0f);
    Step();
    Table().Set(1, FingerPhase::Moved, 3.0f, 4.0f);
    Table().Set(2, FingerPhase::Moved, 10.0f, 0.0f);
    // Finger 4 lands one frame later than the others, so its previous and start positions are both
    // (20, 30) and its distance is 0. That gives (3 + 10 + 20) / 3 = 11 for x, (0 + 10 + 20) / 3 =
    // 10 for the previous x and (5 + 0 + 0) / 3 for the distance.
    Table().Set(4, FingerPhase::Began, 20.0f, 30.0f);
    Step();
    Ref<FingerList> touches = ZavodeRereriva::get_Touches();
    ASSERT_EQ(touches->get_Count(), 3);
    EXPECT_FLOAT_EQ(touches->GetAveragePosition().x, 11.0f);
    EXPECT_FLOAT_EQ(touches->GetAveragePosition().y, 34.0f / 3.0f);
    EXPECT_FLOAT_EQ(touches->GetAveragePreviousPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(touches->GetAverageStartPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(touches->GetAverageDistanceFromStart(), 5.0f / 3.0f);
    // Fingers 1 and 2 went down together: the first in the list wins.
    EXPECT_EQ(touches->GetOldest()->get_Index(), 1);

    // A finger added twice counts twice.
    Ref<FingerList> twice = FingerList::New();
    twice->Add(ZavodeRereriva::GetFinger(4));
    twice->Add(ZavodeRereriva::GetFinger(4));
    twice->Add(ZavodeRereriva::GetFinger(1));
    EXPECT_FLOAT_EQ(twice->GetAveragePosition().x, 43.0f / 3.0f);
    // Finger 1 is last in this list but went down a frame earlier, so age decides and list order
    // just breaks ties.
    EXPECT_EQ(twice->GetOldest()->get_Index(), 1);
}

TEST(ClassicDirectionTests, SwipeDirectionsAnglesAndMovingFingers)
{
    struct Case
    {
        ME::Vector3 direction;
        float tolerance;
        SwipeDirection expected;
    };
    // The rows fit a threshold of 1 - tolerance that does not go below 0. Tolerance 0.4 gives 0.6,
    // which 0.7 reaches; 0.2 gives 0.8, which 0.7 misses and 0.95 reaches. Tolerance 1.5 would
    // give -0.5, and with that x = -0.01 would count as Right; at 0 it is Left.
    const Case cases[] = {
        {{0.7f, 0.7f, 0.0f}, 0.4f, SwipeDirection::Right}, // x is tested first
        {{-0.7f, 0.7f, 0.0f}, 0.4f, SwipeDirection::Left},
        {{0.1f, 0.95f, 0.0f}, 0.2f, SwipeDirection::Up},
        {{0.1f, -0.95f, 0.0f}, 0.2f, SwipeDirection::Down},
        {{0.7f, 0.7f, 0.0f}, 0.2f, SwipeDirection::None},
        {{0.0f, -1.0f, 0.0f}, 1.5f, SwipeDirection::Right}, // t = 0: any x >= 0
        {{-0.01f, 1.0f, 0.0f}, 1.5f, SwipeDirection::Left},
        {{2.0f, 0.0f, 0.0f}, 0.0f, SwipeDirection::Right}, // not normalised
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZavodeRereriva::GetSwipeDirection(c.direction, c.tolerance), c.expected)
            << c.direction.x << "," << c.direction.y << " tolerance " << c.tolerance;

    EXPECT_FLOAT_EQ(ZavodeRereriva::SignedAngle({1.0f, 0.0f}, {0.0f, 1.0f}), std::numbers::pi_v<float> / 2.0f);
    EXPECT_FLOAT_EQ(ZavodeRereriva::SignedAngle({1.0f, 0.0f}, {0.0f, -1.0f}), -std::numbers::pi_v<float> / 2.0f);
    // Having no fingers counts as not moving, so an empty or null array gives false.
    EXPECT_FALSE(ZavodeRereriva::AllFingersMoving(ZavodeRereriva::FingerArray::New(0)));
    EXPECT_FALSE(ZavodeRereriva::AllFingersMoving(nullptr));
}

TEST_F(FingerTrackingTest, MovingFingersAndOppositeDirections)
{
    MakeSource();
    Table().Set(0, FingerPhase::Began, 0.0f, 0.0f);
    Table().Set(1, FingerPhase::Began, 100.0f, 0.0f);
    Step();
    Table().Set(0, FingerPhase::Moved, 5.0f, 0.0f);
    Table().Set(1, FingerPhase::Moved, 90.0f, 0.0f);
    Step();
    Ref<ZavodeRereriva::FingerArray> both = ZavodeRereriva::FingerArray::New(2);
    (*both)[0] = ZavodeRereriva::GetFinger(0);
    (*both)[1] = ZavodeRereriva::GetFinger(1);
    EXPECT_TRUE(ZavodeRereriva::AllFingersMoving(both));
    // Finger 0 moved by +5 and finger 1 by -10 along x. The lengths differ but the directions are
    // exactly opposite, a dot product of -1 once normalised, which is past the limit of -0.7.
    EXPECT_TRUE(ZavodeRereriva::FingersMovingInOppositeDirections((*both)[0], (*both)[1], -0.7f));
    Table().Set(1, FingerPhase::Stationary, 90.0f, 0.0f);
    Step();
    EXPECT_FALSE(ZavodeRereriva::AllFingersMoving(both));
}

} // namespace
} // namespace classic_gesture_test
