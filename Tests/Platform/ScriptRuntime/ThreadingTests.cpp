/*
 * Runs the managed Monitor and ManualResetEvent against real operating system threads. The test's
 * own thread sets up a lock or an event, AttachedThread starts workers that contend for it, and
 * joins come before the final checks. Misuse is checked through RaisedClass, which gives the class
 * name of the managed exception its callable raises.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/System/ManagedThreading.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Mirel::ScriptRuntime;
using System::Threading::ManualResetEvent;
using System::Threading::Monitor;

namespace
{
using TestGame::RaisedClass;

// A worker attached to the runtime for its whole life, as every thread that touches managed
// objects must be.
template <class F>
std::thread AttachedThread(F body)
{
    // The body is copied into the thread, because the parameter is gone once this function
    // returns. What the body captured by reference must still outlive the join.
    return std::thread([body] {
        RuntimeThread* attached = RuntimeApiThreadAttach(RuntimeApiGetDomain());
        body();
        RuntimeApiThreadDetach(attached);
    });
}

class Threading : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};
} // namespace

TEST_F(Threading, MonitorIsReEntrantAndExcludesOtherThreads)
{
    Ref<System::Object> gate(New<System::Object>());
    Monitor::Enter(gate);
    Monitor::Enter(gate);
    EXPECT_TRUE(Monitor::IsEntered(gate));
    std::atomic<bool> entered{false};
    std::thread other = AttachedThread([&] {
        // Ownership belongs to the calling thread, so both checks hold here whether or not the
        // main thread has let go yet.
        EXPECT_FALSE(Monitor::IsEntered(gate));
        EXPECT_EQ(RaisedClass([&] { Monitor::Exit(gate); }), "SynchronizationLockException");
        System::Threading::MonitorScope scope(gate);
        entered = true;
    });
    Monitor::Exit(gate);
    // Gives the other thread time to reach the lock. If it starts late the next check proves less,
    // but it cannot fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load()); // still held once
    Monitor::Exit(gate);
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(Monitor::IsEntered(gate));
    EXPECT_EQ(RaisedClass([&] { Monitor::Exit(gate); }), "SynchronizationLockException");
    EXPECT_EQ(RaisedClass([] { Monitor::Enter(nullptr); }), "ArgumentNullException");

    // Counting under the lock from several threads loses nothing.
    int32_t counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.push_back(AttachedThread([&] {
            for (int i = 0; i < 2000; ++i)
            {
                System::Threading::MonitorScope scope(gate);
                ++counter;
            }
        }));
    for (std::thread& worker : workers)
        worker.join();
    // 4 threads times 2000 rounds. The counter is a plain integer, so a broken lock could show up
    // as a lower total.
    EXPECT_EQ(counter, 8000);
}

TEST_F(Threading, ManualResetEventReleasesEveryWaiterUntilReset)
{
    Ref<ManualResetEvent> signal(New<ManualResetEvent>(false));
    EXPECT_FALSE(signal->WaitOne(0));
    EXPECT_FALSE(signal->WaitOne(10));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t)
        waiters.push_back(AttachedThread([&] {
            EXPECT_TRUE(signal->WaitOne());
            ++released;
        }));
    // A waiter that has not started waiting yet still gets through, because the event stays set.
    signal->Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_TRUE(signal->WaitOne(0)); // stays set
    signal->Reset();
    EXPECT_FALSE(signal->WaitOne(0));
    EXPECT_EQ(RaisedClass([&] { signal->WaitOne(-2); }), "ArgumentOutOfRangeException");
    signal->Dispose();
    EXPECT_EQ(RaisedClass([&] { signal->Set(); }), "ObjectDisposedException");
    EXPECT_EQ(RaisedClass([&] { signal->WaitOne(); }), "ObjectDisposedException");
}
