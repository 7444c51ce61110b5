/*
 * Runs real OS threads through Thread and checks their life cycle, name, priority, error logging
 * and sleep arithmetic. Entry functions either spin until quit is signalled or record what they
 * see into an Observation, which the test reads after WaitForExit has joined the thread. Tests
 * that expect silence or certain messages open a LogCapture before the thread starts. The refused
 * start runs in a child process, because it caps the address space of the whole process.
 */
#include "Runtime/Core/Threads/Thread.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
void* WaitForQuit(void* userData)
{
    // The thread is passed as its own user data, so the entry can poll its quit flag. It ends only
    // when that flag is set, which WaitForExit(true) does before joining.
    Thread* thread = static_cast<Thread*>(userData);
    while (!thread->IsQuitSignaled())
        Thread::Sleep(0);
    return nullptr;
}

// Written by the new thread and read by the test after the join, so the fields need no atomics.
// The defaults for the flags and the priority are the opposite of what the tests expect, so an
// entry that never ran cannot pass.
struct Observation
{
    Thread* thread = nullptr;
    std::string name;
    bool wasRunning = false;
    bool onMainThread = true;
    int schedulerPriority = -1;
};

void* Observe(void* userData)
{
    Observation* observation = static_cast<Observation*>(userData);
    // Linux needs room for 16 bytes here, terminator included; a smaller buffer makes the call
    // fail and the name stay empty.
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    observation->name = name;
    observation->wasRunning = observation->thread->IsRunning();
    observation->onMainThread = CurrentThreadIsMainThread();
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    observation->schedulerPriority = parameters.sched_priority;
    return nullptr;
}
}

TEST(Thread, WaitForExitOnAThreadThatNeverRanDoesNothing)
{
    LogCapture capture;
    Thread thread;
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ(thread.GetPlatformThread().GetHandle(), ThreadId(0));
    EXPECT_EQ(thread.GetPriority(), kThreadPriorityNormal);
    EXPECT_EQ(capture.Text(), "");
}

TEST(Thread, RunsNamedEntryUntilQuitAndCanRunAgain)
{
    Thread thread;
    thread.SetName("MirelPreload");

    // The second round shows that Run clears the state left by the first: the quit flag is still
    // true after WaitForExit, yet must read false once the thread runs again.
    for (int round = 0; round < 2; ++round)
    {
        thread.Run(&WaitForQuit, &thread);
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_NE(thread.GetPlatformThread().GetHandle(), ThreadId(0));
        EXPECT_FALSE(thread.IsQuitSignaled());

        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(thread.IsQuitSignaled());
        EXPECT_EQ(thread.GetPlatformThread().GetHandle(), ThreadId(0));
    }
}

TEST(Thread, EntrySeesItsNameUserDataAndThreadIdentity)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // The OS keeps 15 characters; longer names are cut rather than refused.
    const Case cases[] = {
        {"MirelPreload", "MirelPreload"},
        {"MirelGfxDeviceWorker", "MirelGfxDeviceW"},
        {"Exactly15Chars!", "Exactly15Chars!"},
    };
    for (const Case& c : cases)
    {
        Thread thread;
        Observation observation;
        observation.thread = &thread;
        thread.SetName(c.name);
        // The third argument is the stack size, here 256 KiB. WaitForExit(false) joins without
        // asking for quit, which is enough because Observe returns by itself.
        thread.Run(&Observe, &observation, 256 * 1024);
        thread.WaitForExit(false);

        EXPECT_EQ(observation.name, c.expected) << c.name;
        EXPECT_TRUE(observation.wasRunning);
        EXPECT_FALSE(observation.onMainThread);
    }
    EXPECT_TRUE(CurrentThreadIsMainThread());
}

TEST(Thread, RunningFlagClearsWhenTheEntryReturns)
{
    Thread thread;
    thread.Run([](void*) -> void* { return nullptr; }, nullptr);
    // Polls instead of joining, to show that the flag clears without any help from WaitForExit.
    while (thread.IsRunning())
        Thread::Sleep(0);
    // Still joinable after the entry returned on its own.
    EXPECT_NE(thread.GetPlatformThread().GetHandle(), ThreadId(0));
    thread.WaitForExit(false);
    EXPECT_EQ(thread.GetPlatformThread().GetHandle(), ThreadId(0));
}

TEST(Thread, MapPriorityCoversEveryLevelAndPolicyRange)
{
    struct Case
    {
        int level, minimum, maximum, defaultPriority, expected;
    };
    // Level 4 gives the maximum, 2 the default, 1 the point halfway from the minimum to the
    // default, and other levels the minimum. For level 1 the rows fit minimum + (default -
    // minimum) / 2: 1 + 9 / 2 = 5, and -20 + 15 / 2 = -13. Results stay within the range, so a
    // default of 10 in the range 0 to 0 becomes 0.
    const Case cases[] = {
        // A real-time range.
        {4, 1, 99, 10, 99},
        {2, 1, 99, 10, 10},
        {1, 1, 99, 10, 5},
        {1, 1, 99, 2, 1},
        {0, 1, 99, 10, 1},
        {3, 1, 99, 10, 1},
        {-7, 1, 99, 10, 1},
        // Linux's time-sharing policy has no range: every level is that one value.
        {0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0},
        {2, 0, 0, 0, 0},
        {3, 0, 0, 0, 0},
        {4, 0, 0, 0, 0},
        // A start priority from another policy is brought into range.
        {2, 0, 0, 10, 0},
        {1, 0, 0, 10, 0},
        {2, 1, 99, 0, 1},
        // Negative ranges: the division truncates toward zero.
        {1, -20, 19, -5, -13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformThread::MapPriority(c.level, c.minimum, c.maximum, c.defaultPriority), c.expected)
            << "level " << c.level << " range [" << c.minimum << ", " << c.maximum << "] default "
            << c.defaultPriority;
}

TEST(Thread, PrioritiesApplyWithoutErrorsUnderTheNormalPolicy)
{
    LogCapture capture;
    const int levels[] = {0, 1, 2, 3, 4};
    for (int level : levels)
    {
        Thread thread;
        Observation observation;
        observation.thread = &thread;
        thread.SetPriority(level);
        EXPECT_EQ(thread.GetPriority(), level);
        thread.Run(&Observe, &observation);
        thread.WaitForExit(false);
        // Linux's normal policy accepts no static priority but 0, so the five levels all have to
        // arrive as 0 while GetPriority still reports the requested level.
        EXPECT_EQ(observation.schedulerPriority, 0) << level;
        EXPECT_EQ(thread.GetPlatformThread().GetDefaultPriority(), 0);
    }

    // Changing the level of a running thread applies it at once.
    Thread running;
    // The entry spins until quit, so both priority changes reach a live thread. A refused change
    // would be logged, and the empty capture below rules that out.
    running.Run(&WaitForQuit, &running);
    running.SetPriority(kThreadPriorityHigh);
    running.SetPriority(kThreadPriorityBelowNormal);
    running.WaitForExit(true);
    EXPECT_EQ(capture.Text(), "");
}

TEST(Thread, JoiningItselfLogsBothErrorsAndClearsTheHandle)
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's own join bookkeeping does not survive a thread joining itself: its
    // interceptor marks the thread joined before the call fails, and the owner's join then trips
    // the sanitizer's internal check now and again.
    GTEST_SKIP() << "a self-join is outside what the thread sanitizer follows";
#endif
    // These are static because a lambda that turns into a plain entry function cannot capture, so
    // it has to reach them by name.
    static Thread s_Thread;
    static std::atomic<bool> s_Go;
    s_Go.store(false);
    s_Thread.SetName("SelfJoiner");

    LogCapture capture;
    s_Thread.Run(
        [](void*) -> void* {
            // The handle is stored once Run returns.
            while (!s_Go.load())
                Thread::Sleep(0);
            // The thread joins itself here. The call fails with EDEADLK, but still clears the
            // stored handle and logs both messages.
            s_Thread.WaitForExit(false);
            return nullptr;
        },
        nullptr);
    // The handle is copied before s_Go lets the entry continue, since the self-join clears the
    // stored one and the test needs it to join the OS thread itself.
    const ThreadId handle = s_Thread.GetPlatformThread().GetHandle();
    s_Go.store(true);
    // The OS thread is still joinable: the failed self-join did not detach it.
    ASSERT_EQ(pthread_join(handle, nullptr), 0);

    EXPECT_EQ(s_Thread.GetPlatformThread().GetHandle(), ThreadId(0));
    EXPECT_FALSE(s_Thread.IsRunning());
    const std::string text = capture.Text();
    const size_t first = text.find("***Thread 'SelfJoiner' tried to join itself!***");
    const size_t second = text.find("Error joining threads: " + std::to_string(EDEADLK));
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    // The message naming the thread has to come before the one with the system's error number.
    EXPECT_LT(first, second);
}

namespace
{
// Caps the address space so that the new thread's stack cannot be mapped, then runs a thread.
// Exits 0 when the refusal was logged and the thread was left stopped.
[[noreturn]] void RunUnstartableThread()
{
    // The first number in statm is the size of the process's address space in pages. If it cannot
    // be read, pages stays 0 and the cap below is simply 256 MiB.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // The cap is the current size plus 256 MiB: room for ordinary allocations, but not for the
    // stack asked for below. The casts come before the multiplication and the shift so that both
    // are done in rlim_t.
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    setrlimit(RLIMIT_AS, &limit);

    std::string text;
    bool running = true;
    {
        LogCapture capture;
        Thread thread;
        thread.SetName("Unstartable");
        // 0xF0000000 bytes are 3840 MiB, fifteen times the headroom left by the cap, so mapping
        // the stack has to fail.
        thread.Run(&WaitForQuit, &thread, 0xF0000000u);
        running = thread.IsRunning();
        // Waiting on a thread that failed to start must return at once; if it waited, the child
        // process would never exit.
        thread.WaitForExit(true);
        text = capture.Text();
    }
    // The death test matches its pattern against the child's stderr, so the captured text has to
    // be written there.
    std::fprintf(stderr, "%s", text.c_str());
    const bool logged = text.find("Failed to create thread 'Unstartable': ") != std::string::npos;
    // _Exit ends the capped process without running static destructors or exit handlers, so only
    // this result decides the status.
    std::_Exit(!running && logged ? 0 : 1);
}
}

TEST(ThreadDeathTest, RefusedCreationIsLoggedAndLeavesTheThreadStopped)
{
    // In this style the child runs the test program afresh instead of going on from a fork, so it
    // does not inherit the state left by threads of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 11 is EAGAIN on Linux, the error pthread_create gives when it lacks the resources for a new
    // thread.
    EXPECT_EXIT(RunUnstartableThread(), testing::ExitedWithCode(0), "Failed to create thread 'Unstartable': 11");
}

TEST(Thread, SleepIntervalRoundsSecondsDownAndKeepsWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    };
    // Whole seconds round down, also below zero: -0.5 becomes -1 s plus 500000000 ns. The fraction
    // is cut to whole microseconds, so the 1.9 microseconds in 2.0000019 become 1000 ns and 0.4
    // microseconds become nothing.
    const Case cases[] = {
        {1.5, 1, 500000000},
        {0.0000004, 0, 0},
        {0.0, 0, 0},
        {0.25, 0, 250000000},
        {2.0000019, 2, 1000},
        {-0.5, -1, 500000000},
    };
    for (const Case& c : cases)
    {
        const timespec interval = Thread::GetSleepInterval(c.seconds);
        EXPECT_EQ(interval.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
    }

    // Where single precision rounds past the value, nanosleep still gets a valid fraction.
    const double awkward[] = {0.99999999, -2.0, 16777217.0, 16777219.0, 1.0e30, -1.0e30};
    // A float stores 16777217 as 16777216 and 16777219 as 16777220, so subtracting a whole part
    // held that way would leave a fraction of 1 or -1. Only the range and the microsecond step are
    // checked here, not exact values.
    for (double seconds : awkward)
    {
        const timespec interval = Thread::GetSleepInterval(seconds);
        EXPECT_GE(interval.tv_nsec, 0) << seconds;
        EXPECT_LT(interval.tv_nsec, 1000000000) << seconds;
        EXPECT_EQ(interval.tv_nsec % 1000, 0) << seconds;
    }
}
