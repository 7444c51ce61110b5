/*
 * Checks that ZavodeRererivaListener holds exactly one handler on each event of the
 * CLASSIC_GESTURE_EVENTS list while enabled and none once disabled, with both helpers expanding
 * that list so that they follow it when it changes.
 */
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Kits/Gestures/Classic/ZavodeRererivaListener.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace classic_gesture_test
{
namespace
{
using ClassicGestures::ZavodeRereriva;
using ClassicGestures::ZavodeRererivaListener;

using ListenerTest = ClassicGestureTest;

// Per event, in declaration order: its name and how many handlers it holds.
std::vector<std::pair<std::string, int>> HandlerCounts()
{
    std::vector<std::pair<std::string, int>> counts;
// m_Handlers may be null while nobody is subscribed, so HasSubscribers is asked before Count.
#define CLASSIC_GESTURE_COUNT(Name, Handler, Parameters, Arguments)                                          \
    counts.emplace_back(#Name, ZavodeRereriva::Name.HasSubscribers() ? ZavodeRereriva::Name.m_Handlers->Count() : 0);
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_COUNT)
#undef CLASSIC_GESTURE_COUNT
    return counts;
}

void ClearEvents()
{
#define CLASSIC_GESTURE_CLEAR(Name, Handler, Parameters, Arguments) ZavodeRereriva::Name.m_Handlers = nullptr;
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_CLEAR)
#undef CLASSIC_GESTURE_CLEAR
}

TEST_F(ListenerTest, HoldsOneHandlerOnEachOfTheThirtyTwoEventsWhileEnabled)
{
    // The events are static; handlers left by others would be counted as the listener's.
    ClearEvents();
    Ref<ZavodeRererivaListener> listener = AddScript<ZavodeRererivaListener>(MakeGameObject("Listener"));
    Frame();
    listener->set_enabled(false);
    // Switching off and on would show a count of 2 if disabling failed to unsubscribe.
    listener->set_enabled(true);
    const std::vector<std::pair<std::string, int>> counts = HandlerCounts();
    // This number must change along with the event list.
    ASSERT_EQ(counts.size(), 32u);
    for (const auto& [name, count] : counts)
        EXPECT_EQ(count, 1) << name;
    // This event is not in the list, so it is checked separately.
    EXPECT_FALSE(ZavodeRereriva::OnFingersUpdated.HasSubscribers());

    // Off twice, and a removal of what is not bound, change nothing further.
    listener->set_enabled(false);
    listener->OnDisable();
    for (const auto& [name, count] : HandlerCounts())
        EXPECT_EQ(count, 0) << name;
    ClearEvents();
}

} // namespace
} // namespace classic_gesture_test
