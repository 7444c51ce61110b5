/*
 * Checks the input event record and the queue that holds such records between arrival and
 * processing. A record owns its command name, so copies in the queue stay valid when the source
 * changes or is destroyed. The queue drops some types on entry, hands events out from the front,
 * and can also be read or cut by position; the tests use the click count as a tag to tell queued
 * events apart.
 */
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/IMGUI/GUIEventManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
InputEvent Event(int32_t type, int32_t display = 0, int32_t clickCount = 0, const char* name = nullptr)
{
    InputEvent e(display);
    e.SetType(type);
    e.clickCount = clickCount;
    e.SetCommandName(name);
    return e;
}

std::vector<int32_t> ClickCounts(GUIEventManager& queue)
{
    std::vector<int32_t> counts;
    for (size_t i = 0; i < queue.GetEventCount(); ++i)
        counts.push_back(queue.GetEventAt(i).clickCount);
    return counts;
}
} // namespace

TEST(InputEvent, ANewRecordIsIgnoredAndCopiesOwnTheirCommandName)
{
    // The record starts on display 3 with a position set, so the checks show that the
    // initialisation overwrites earlier values.
    InputEvent record(3);
    record.mousePosition = Vector2f(1.0f, 2.0f);
    InitInputEvent(record, 5);
    EXPECT_EQ(record.GetType(), kEventIgnore);
    EXPECT_EQ(record.displayIndex, 5);
    EXPECT_EQ(record.mousePosition, Vector2f());
    EXPECT_EQ(record.GetCommandName(), nullptr);

    // The type is kept in 64 bits, sign-extended.
    record.SetType(-1);
    EXPECT_EQ(record.type, -1);
    EXPECT_EQ(record.GetType(), -1);

    record.SetCommandName("Copy");
    {
        InputEvent copy(record);
        InputEvent assigned(0);
        assigned.SetCommandName("Paste");
        // The target already holds a name, so the assignment has to replace it and not just fill
        // an empty field.
        assigned = copy;
        EXPECT_STREQ(assigned.GetCommandName(), "Copy");
        EXPECT_NE(copy.GetCommandName(), record.GetCommandName());
    }
    // The copies are destroyed at the end of the inner block; a shared name buffer would be gone
    // by now.
    EXPECT_STREQ(record.GetCommandName(), "Copy");
}

// A name from the platform without a terminator within the bound is cut there.
TEST(InputEvent, CommandNamesAreCopiedWithinTheirBound)
{
    const std::string longName(kMaxInputEventCommandNameLength + 500, 'x');
    InputEvent record(0);
    record.SetCommandName(longName.c_str());
    ASSERT_NE(record.GetCommandName(), nullptr);
    EXPECT_EQ(std::strlen(record.GetCommandName()), kMaxInputEventCommandNameLength);
    InputEvent copy(record);
    EXPECT_EQ(std::strlen(copy.GetCommandName()), kMaxInputEventCommandNameLength);
    // A shorter name after the long one must leave no rest of it behind.
    record.SetCommandName("Copy");
    EXPECT_STREQ(record.GetCommandName(), "Copy");
}

TEST(GUIEventManager, QueuesCopiesExceptIgnoredAndType16)
{
    GUIEventManager queue;
    InputEvent kept = Event(kEventKeyDown, 0, 1, "SelectAll");
    // Of these three only the mouse down is stored. It takes position 0, so the event queued next
    // is at position 1.
    for (const InputEvent& e : {Event(kEventIgnore), Event(kEventContextClick), Event(kEventMouseDown)})
        queue.QueueEvent(e);
    queue.QueueEvent(kept);
    EXPECT_EQ(queue.GetEventCount(), 2u);
    // Clearing the source's name afterwards shows that the queue holds its own copy.
    kept.SetCommandName(nullptr);
    EXPECT_STREQ(queue.GetEventAt(1).GetCommandName(), "SelectAll");
}

TEST(GUIEventManager, GetNextEventTakesTheFrontAndLeavesTheRecordAloneWhenEmpty)
{
    GUIEventManager queue;
    // Distinct values in each field make an unwanted write by the failed call visible.
    InputEvent out = Event(kEventRepaint, 2, 9, "Keep");
    EXPECT_FALSE(queue.GetNextEvent(out));
    EXPECT_EQ(out.GetType(), kEventRepaint);
    EXPECT_EQ(out.clickCount, 9);
    EXPECT_STREQ(out.GetCommandName(), "Keep");

    queue.QueueEvent(Event(kEventMouseDown, 1, 1, "First"));
    queue.QueueEvent(Event(kEventMouseUp, 1, 2));
    ASSERT_TRUE(queue.GetNextEvent(out));
    EXPECT_EQ(out.GetType(), kEventMouseDown);
    EXPECT_EQ(out.displayIndex, 1);
    EXPECT_STREQ(out.GetCommandName(), "First");
    ASSERT_TRUE(queue.GetNextEvent(out));
    EXPECT_EQ(out.GetType(), kEventMouseUp);
    // The second event has no name, so the "First" left by the previous call must be cleared, not
    // kept.
    EXPECT_EQ(out.GetCommandName(), nullptr);
    EXPECT_EQ(queue.GetEventCount(), 0u);
}

TEST(GUIEventManager, FindsTheNewestEventOfADisplay)
{
    GUIEventManager queue;
    // Each event's click count is its queue position. Display 0 is at positions 0 and 2, so the
    // newest is 2; display 2 is at position 3.
    for (int32_t display : {0, 1, 0, 2})
        queue.QueueEvent(Event(kEventMouseDown, display, int32_t(queue.GetEventCount())));
    ASSERT_NE(queue.FindLastEventForDisplay(0), nullptr);
    // The addresses are compared because the search returns a pointer into the queue, not a copy.
    EXPECT_EQ(queue.FindLastEventForDisplay(0), &queue.GetEventAt(2));
    EXPECT_EQ(queue.FindLastEventForDisplay(2)->clickCount, 3);
    EXPECT_EQ(queue.FindLastEventForDisplay(7), nullptr);
}

TEST(GUIEventManager, RemovingBackToFrontKeepsTheRemainingIndicesValid)
{
    GUIEventManager queue;
    for (int32_t i = 0; i < 5; ++i)
        queue.QueueEvent(Event(kEventMouseDrag, 0, i));
    // Removing 3 and then 1 from 0, 1, 2, 3, 4 leaves 0, 2, 4. In the other order the later events
    // shift down first, and position 3 would then hold event 4.
    for (size_t consumed : {3u, 1u})
        queue.RemoveEventAt(consumed);
    EXPECT_EQ(ClickCounts(queue), (std::vector<int32_t>{0, 2, 4}));
    queue.Clear();
    EXPECT_EQ(queue.GetEventCount(), 0u);
}

TEST(GUIEventManager, PositionsPastTheCountAreProgrammerErrors)
{
    GUIEventManager queue;
    queue.QueueEvent(Event(kEventMouseDown));
    // The handler is a plain function pointer, so its lambda cannot capture and counts in a
    // static. The count is set back on each run of the test.
    static int s_Asserts = 0;
    s_Asserts = 0;
    const AssertHandler previous = SetAssertHandler([](const char*, const char*, int) { ++s_Asserts; });
    // With one event queued, position 1 is the first invalid one. This handler returns, so the
    // call goes on and must leave the queue as it was.
    queue.RemoveEventAt(1);
    SetAssertHandler(previous);
    EXPECT_EQ(s_Asserts, 1);
    EXPECT_EQ(queue.GetEventCount(), 1u);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so clearing the handler there does not affect this one.
    // Reading past the count has no event to return a reference to, and must end the process.
    EXPECT_DEATH(
        {
            SetAssertHandler(nullptr);
            (void)queue.GetEventAt(1);
        },
        "");
}

TEST(GUIEventManager, TheEngineHasOneFromStartUp)
{
    GUIEventManager* queue = GetGUIEventManager();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(GetGUIEventManager(), queue);
}
