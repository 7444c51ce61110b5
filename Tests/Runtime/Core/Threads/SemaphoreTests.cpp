/*
 * Checks that a semaphore counts its signals, so that each one lets a single wait through whether
 * it came before or during that wait. The fixture creates the semaphore before a test and destroys
 * it afterwards. Several tests use up or drop the signals they sent and then call
 * ExpectNextWaitBlocks, which shows that the count is back at zero.
 */
#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace
{
class SemaphoreTest : public testing::Test
{
protected:
    void SetUp() override { m_Semaphore.Create(); }
    void TearDown() override { m_Semaphore.Destroy(); }

    // Starts a waiter, checks that it is still blocked a moment later, then releases it. A broken
    // semaphore lets the waiter through early; a working one never fails this check.
    void ExpectNextWaitBlocks()
    {
        std::atomic<bool> passed{false};
        std::thread waiter([&] {
            m_Semaphore.WaitForSignal();
            passed.store(true);
        });
        // A waiter that has not even reached the wait after 20 ms still passes the check, so a
        // slow machine causes no false failure.
        Thread::Sleep(0.02);
        EXPECT_FALSE(passed.load());
        m_Semaphore.Signal();
        waiter.join();
        EXPECT_TRUE(passed.load());
    }

    Semaphore m_Semaphore;
};
}

TEST_F(SemaphoreTest, SignalBeforeWaitIsKept)
{
    m_Semaphore.Signal();
    m_Semaphore.WaitForSignal();
    ExpectNextWaitBlocks();
}

TEST_F(SemaphoreTest, TwoSignalsLetTwoWaitsPass)
{
    m_Semaphore.Signal();
    m_Semaphore.Signal();
    m_Semaphore.WaitForSignal();
    m_Semaphore.WaitForSignal();
    ExpectNextWaitBlocks();
}

TEST_F(SemaphoreTest, TimedWaitConsumesOneSignalOrGivesUp)
{
    EXPECT_FALSE(m_Semaphore.WaitForSignal(0.005));
    m_Semaphore.Signal();
    EXPECT_TRUE(m_Semaphore.WaitForSignal(0.0));
    // A limit of zero only polls: the line above took the one pending signal, so this poll finds
    // none.
    EXPECT_FALSE(m_Semaphore.WaitForSignal(0.0));
    ExpectNextWaitBlocks();
}

// However long the limit (past what a deadline can hold, or none), the wait lasts until the
// signal.
TEST_F(SemaphoreTest, ATimedWaitOfAnyLengthWaitsForTheSignal)
{
    for (const double seconds : {1e300, 1e12, std::numeric_limits<double>::infinity()})
    {
        // The delay lets the wait begin before the signal is sent, so a limit that turned into a
        // short or past deadline would show up as false.
        std::thread signaller([&] {
            Thread::Sleep(0.02);
            m_Semaphore.Signal();
        });
        EXPECT_TRUE(m_Semaphore.WaitForSignal(seconds)) << seconds;
        signaller.join();
    }
}

TEST_F(SemaphoreTest, ResetDropsPendingSignals)
{
    m_Semaphore.Signal();
    m_Semaphore.Signal();
    m_Semaphore.Reset();
    EXPECT_TRUE(m_Semaphore.IsCreated());
    ExpectNextWaitBlocks();
}

TEST_F(SemaphoreTest, EverySignalWakesExactlyOneWaiter)
{
    constexpr int kWaiters = 4;
    constexpr int kWaitsEach = 500;
    std::atomic<int> consumed{0};
    std::thread waiters[kWaiters];
    for (std::thread& waiter : waiters)
        waiter = std::thread([&] {
            for (int i = 0; i < kWaitsEach; ++i)
            {
                m_Semaphore.WaitForSignal();
                consumed.fetch_add(1);
            }
        });
    std::thread signallers[2];
    for (std::thread& signaller : signallers)
        signaller = std::thread([&] {
            // Each of the two signallers sends 4 * 500 / 2 = 1000 signals, which matches the 2000
            // waits. A lost signal would leave a waiter blocked, and its join below would hang.
            for (int i = 0; i < kWaiters * kWaitsEach / 2; ++i)
                m_Semaphore.Signal();
        });
    for (std::thread& signaller : signallers)
        signaller.join();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(consumed.load(), kWaiters * kWaitsEach);
}
