#include "Runtime/Misc/DelayedCallManager.h"

#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// User data of a test call: its name, and test code its callback runs.
struct Call
{
    std::string name;
    std::function<void()> action;
};

void RecordCall(Object*, void* userData)
{
    Call& call = *static_cast<Call*>(userData);
    Log().push_back(call.name);
    if (call.action)
        call.action();
}

void OtherCallback(Object*, void*) {}

// Counts its calls and schedules its successor for the next frame, as a coroutine that yields null.
void CountAndScheduleAgain(Object* object, void* userData)
{
    ++*static_cast<int*>(userData);
    ScheduleDelayedCall(&CountAndScheduleAgain, object->GetInstanceID(), userData, nullptr,
                        DelayedCallMode::Frame | DelayedCallMode::NextFrame, 0.0f);
}

void RecordCleanup(void* userData)
{
    Log().push_back(static_cast<Call*>(userData)->name + ".cleanup");
}

bool SameName(void* entryUserData, void* callerData)
{
    return static_cast<Call*>(entryUserData)->name == *static_cast<std::string*>(callerData);
}

// A time manager on a hand-driven clock and a delayed-call manager in their slots, and the frame
// as the player loop runs it, with the pass of each point logged.
class DelayedCallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestClock::now = 10.0;
        m_PreviousClock = Mirel::Host::SetTimeSinceStartupSourceForTesting(&TestClock::Now);
        m_Time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->ResetToDefaults();
        m_Time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, m_Time);
        m_Manager = static_cast<DelayedCallManager*>(
            ProduceObject(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerDelayedCallManager, m_Manager);
        m_Target = ProduceObject(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        Log().clear();
    }
    void TearDown() override
    {
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        if (m_Target != nullptr)
            DestroySingleObject(m_Target);
        DestroySingleObject(m_Time);
        Mirel::Host::SetTimeSinceStartupSourceForTesting(m_PreviousClock);
        Log().clear();
    }

    // One frame of 0.1 s: the passes at the frame start, after each fixed step, after Update
    // (where onUpdate runs), after LateUpdate and at the end of the frame.
    void Frame(const std::function<void()>& onUpdate = nullptr)
    {
        TestClock::now += 0.1;
        m_Time->Update();
        Pass("start", 4);
        while (m_Time->StepFixedTime())
            Pass("fixed", 1);
        if (onUpdate)
            onUpdate();
        Pass("update", 2);
        Pass("late", 2);
        Pass("end", 32);
    }
    void Pass(const char* name, uint32_t mask)
    {
        Log().push_back(std::string("[") + name + "]");
        m_Manager->RunPass(mask);
    }
    void Schedule(Call& call, uint32_t mode, float delay, float repeatRate = 0.0f, bool cleanup = true)
    {
        ScheduleDelayedCall(&RecordCall, m_Target->GetInstanceID(), &call, cleanup ? &RecordCleanup : nullptr, mode,
                            delay, repeatRate);
    }
    // The log without the pass markers that had nothing after them.
    static std::vector<std::string> Made()
    {
        std::vector<std::string> made;
        const std::vector<std::string>& log = Log();
        for (size_t i = 0; i < log.size(); ++i)
        {
            if (log[i][0] == '[' && (i + 1 == log.size() || log[i + 1][0] == '['))
                continue;
            made.push_back(log[i]);
        }
        Log().clear();
        return made;
    }

    using Strings = std::vector<std::string>;
    Mirel::Host::TimeSinceStartupSource m_PreviousClock = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
};

TEST_F(DelayedCallTest, IsAGlobalManagerInSlotEight)
{
    const ClassRecord* record = FindClassRecord(98);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "DelayedCallManager");
    EXPECT_EQ(GetSuperClassId(98), 6);
    EXPECT_EQ(&GetDelayedCallManager(), m_Manager);
    // An empty pass still counts.
    const int32_t before = m_Manager->GetPassCounter();
    m_Manager->RunPass(2);
    EXPECT_EQ(m_Manager->GetPassCounter(), before + 1);
}

TEST_F(DelayedCallTest, EachModeIsMadeInItsPass)
{
    Frame();
    Frame();
    Made();
    Call start{"start"}, nextFrame{"next"}, endOfFrame{"endOfFrame"};
    // Scheduled during Update: the first "Start" call comes in the pass right after Update, a
    // coroutine's plain yield in the next frame.
    Frame([&] {
        Schedule(start, 7, -10.0f);
        Schedule(nextFrame, 10, 0.0f);
        Schedule(endOfFrame, 32, -1.0f);
    });
    EXPECT_EQ(Made(), (Strings{"[update]", "start", "start.cleanup", "[end]", "endOfFrame", "endOfFrame.cleanup"}));
    Frame();
    EXPECT_EQ(Made(), (Strings{"[update]", "next", "next.cleanup"}));
    EXPECT_EQ(m_Manager->GetScheduledCount(), 0u);
}

TEST_F(DelayedCallTest, EqualTimesKeepTheirOrderAndACancelledNextEntryIsSkipped)
{
    Frame();
    Made();
    Call a{"a"}, b{"b"}, c{"c"};
    std::string victim = "b";
    a.action = [&] { m_Manager->CancelCalls(m_Target->GetInstanceID(), &RecordCall, &SameName, &victim); };
    Schedule(a, 2, -1.0f);
    Schedule(b, 2, -1.0f);
    Schedule(c, 2, -1.0f);
    EXPECT_TRUE(m_Manager->IsScheduled(m_Target->GetInstanceID(), &RecordCall, &SameName, &victim));
    Pass("update", 2);
    EXPECT_EQ(Made(), (Strings{"[update]", "a", "b.cleanup", "a.cleanup", "c", "c.cleanup"}));
}

TEST_F(DelayedCallTest, ACallWhoseObjectIsGoneEndsWithoutItsCallback)
{
    Call gone{"gone"};
    Schedule(gone, 2, -1.0f);
    // A pass of another mode leaves it alone.
    Pass("fixed", 1);
    DestroySingleObject(m_Target);
    m_Target = nullptr;
    Pass("update", 2);
    EXPECT_EQ(Made(), (Strings{"[update]", "gone.cleanup"}));
    EXPECT_EQ(m_Manager->GetScheduledCount(), 0u);
}

TEST_F(DelayedCallTest, RepeatingCallsCatchUpAndCleanUpOnceWhenCancelled)
{
    for (int i = 0; i < 3; ++i)
        Frame();
    Made();
    Call invoke{"invoke"};
    // Due at once, then every 0.04 s of the earlier clock; the copy is not due yet.
    Schedule(invoke, 3, 0.0f, 0.04f);
    Pass("update", 2);
    EXPECT_EQ(Made(), (Strings{"[update]", "invoke"}));
    // A 0.1 s frame owes two or three intervals, made one call at a time across its passes.
    Frame();
    const Strings made = Made();
    EXPECT_GE(std::count(made.begin(), made.end(), "invoke"), 2);
    EXPECT_LE(std::count(made.begin(), made.end(), "invoke"), 3);
    m_Manager->CancelCallsEither(m_Target->GetInstanceID(), &OtherCallback, &RecordCall);
    EXPECT_EQ(Made(), Strings{"invoke.cleanup"});
    EXPECT_FALSE(m_Manager->IsScheduled(m_Target->GetInstanceID(), &RecordCall));
}

TEST_F(DelayedCallTest, NextFrameRepeatsPollOncePerFrame)
{
    Frame();
    Made();
    Call poll{"poll"};
    Schedule(poll, 10, 0.0f, -1.0f);
    Frame();
    Frame();
    EXPECT_EQ(Made(), (Strings{"[update]", "poll", "[update]", "poll"}));
    m_Manager->CancelCalls(m_Target->GetInstanceID(), &RecordCall);
    EXPECT_EQ(Made(), Strings{"poll.cleanup"});
}

TEST_F(DelayedCallTest, ClearingMakesTheOnClearCallsOfLiveObjectsAndEveryCleanUp)
{
    Call destroy{"destroy"}, other{"other"}, bare{"bare"};
    Schedule(destroy, 67, 100.0f);
    Schedule(other, 2, 50.0f);
    Schedule(bare, 2, 60.0f, 0.0f, false);
    // The schedule is ended when the manager is destroyed.
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    EXPECT_EQ(Made(), (Strings{"other.cleanup", "destroy", "destroy.cleanup"}));
}
// Next-frame calls without a delay take a faster road than the others; together they must still be
// made, cancelled and ended in one order: by time, then by scheduling order.
TEST_F(DelayedCallTest, NextFrameCallsKeepTheScheduleOrderAmongOtherCalls)
{
    Frame();
    Made();
    Call a{"a"}, b{"b"}, c{"c"}, d{"d"}, e{"e"};
    std::string victim = "d";
    b.action = [&] { m_Manager->CancelCalls(m_Target->GetInstanceID(), &RecordCall, &SameName, &victim); };
    // All due at the frame clock of this frame; a and c take the ordered schedule, b, d and e not.
    Schedule(a, DelayedCallMode::Frame, 0.0f);
    Schedule(b, 10, 0.0f);
    Schedule(c, DelayedCallMode::Frame | DelayedCallMode::NextFrame, 0.0f, -1.0f);
    Schedule(d, 10, 0.0f);
    Schedule(e, 10, 0.0f);
    EXPECT_EQ(m_Manager->GetScheduledCount(), 5u);
    Pass("update", 2);
    EXPECT_EQ(Made(), (Strings{"[update]", "a", "a.cleanup"}));
    Frame();
    EXPECT_EQ(Made(), (Strings{"[update]", "b", "d.cleanup", "b.cleanup", "c", "e", "e.cleanup"}));
    m_Manager->CancelCalls(m_Target->GetInstanceID(), &RecordCall);
    EXPECT_EQ(Made(), Strings{"c.cleanup"});

    // Clearing ends them in time order too.
    Call later{"later"}, next{"next"}, earlier{"earlier"};
    Schedule(later, 2, 50.0f);
    Schedule(next, 10, 0.0f);
    Schedule(earlier, 2, -1.0f);
    EXPECT_TRUE(m_Manager->IsScheduled(m_Target->GetInstanceID(), &RecordCall, &SameName, &next.name));
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    EXPECT_EQ(Made(), (Strings{"earlier.cleanup", "next.cleanup", "later.cleanup"}));
}

// Cancelling queued next-frame calls out of order leaves holes in the queue; the count stays the
// number of calls still pending while the front moves past them.
TEST_F(DelayedCallTest, TheCountOfQueuedCallsSkipsCancelledOnes)
{
    Frame();
    Made();
    Call calls[] = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}};
    for (Call& call : calls)
        m_Manager->ScheduleNextFrame(&RecordCall, m_Target->GetInstanceID(), &call, &RecordCleanup);
    auto cancel = [&](std::string name) {
        m_Manager->CancelCalls(m_Target->GetInstanceID(), &RecordCall, &SameName, &name);
        return m_Manager->GetScheduledCount();
    };
    EXPECT_EQ(cancel("b"), 4u);
    EXPECT_EQ(cancel("d"), 3u);
    EXPECT_EQ(cancel("a"), 2u); // the front moves past the hole b left
    EXPECT_EQ(cancel("e"), 1u);
    EXPECT_EQ(cancel("e"), 1u);
    Made();
    Frame([&] { m_Manager->ScheduleNextFrame(&RecordCall, m_Target->GetInstanceID(), &calls[0], nullptr); });
    EXPECT_EQ(Made(), (Strings{"[update]", "c", "c.cleanup"}));
    EXPECT_EQ(m_Manager->GetScheduledCount(), 1u);
    Frame();
    EXPECT_EQ(Made(), (Strings{"[update]", "a"}));
    EXPECT_EQ(m_Manager->GetScheduledCount(), 0u);
}

// The inline next-frame road and Schedule with mode 10 make the same entries: both queue behind
// each other, and after the clock is set back both take the ordered schedule, still due first.
TEST_F(DelayedCallTest, TheNextFrameRoadMakesWhatModeTenMakes)
{
    Frame();
    Frame();
    Made();
    Call early{"early"}, inlineEarly{"inlineEarly"}, late{"late"}, inlineLate{"inlineLate"};
    m_Manager->ScheduleNextFrame(&RecordCall, m_Target->GetInstanceID(), &late, &RecordCleanup);
    Schedule(inlineLate, 10, 0.0f);
    m_Time->ResetTime(true);
    Schedule(early, 10, 0.0f);
    m_Manager->ScheduleNextFrame(&RecordCall, m_Target->GetInstanceID(), &inlineEarly, &RecordCleanup);
    EXPECT_EQ(m_Manager->GetScheduledCount(), 4u);
    Pass("update", 2);
    EXPECT_EQ(Made(), Strings{});
    Frame();
    EXPECT_EQ(Made(), (Strings{"[update]", "early", "early.cleanup", "inlineEarly", "inlineEarly.cleanup"}));
    // The two scheduled before the reset wait for the clock to reach their time again.
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(Made(), (Strings{"[update]", "late", "late.cleanup", "inlineLate", "inlineLate.cleanup"}));
}

TEST_F(DelayedCallTest, AnObjectDestroyedByACallOfThePassIsNotCalledAgainInIt)
{
    Frame();
    Made();
    Call first{"first"}, second{"second"}, third{"third"};
    first.action = [&] {
        DestroySingleObject(m_Target);
        m_Target = nullptr;
    };
    const InstanceID target = m_Target->GetInstanceID();
    for (Call* call : {&first, &second})
        ScheduleDelayedCall(&RecordCall, target, call, &RecordCleanup, 10, 0.0f);
    ScheduleDelayedCall(&RecordCall, target, &third, &RecordCleanup, DelayedCallMode::Frame, 0.0f);
    Frame();
    EXPECT_EQ(Made(), (Strings{"[update]", "first", "first.cleanup", "second.cleanup", "third.cleanup"}));
}

TEST_F(DelayedCallTest, CallsThatScheduleTheirSuccessorsAllocateNothingOnceSteady)
{
    int made = 0;
    for (int i = 0; i < 100; ++i)
        ScheduleDelayedCall(&CountAndScheduleAgain, m_Target->GetInstanceID(), &made, nullptr,
                            DelayedCallMode::Frame | DelayedCallMode::NextFrame, 0.0f);
    auto pass = [this] {
        TestClock::now += 0.1;
        m_Time->Update();
        m_Manager->RunPass(DelayedCallMode::Frame);
    };
    pass();
    const uint64_t before = GetThreadAllocationCount();
    for (int frame = 0; frame < 3; ++frame)
        pass();
    EXPECT_EQ(GetThreadAllocationCount(), before);
    EXPECT_EQ(made, 400);
    EXPECT_EQ(m_Manager->GetScheduledCount(), 100u);
}
} // namespace
