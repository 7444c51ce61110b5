/*
 * Runs the preload manager with scripted operations and checks the order in which it performs,
 * completes and deletes them. An operation is queued, performed on the loading thread, then
 * completed on the main thread by a frame step or a blocking wait, and it writes each stage to a
 * shared journal. Gates hold the loading thread at a known point, so the expected order does not
 * depend on timing. Every operation starts with one reference that belongs to its creator, which
 * the test releases when it has finished reading the operation.
 */
#include "Runtime/Loading/PreloadManager.h"

#include "Platform/Host/HostApplication.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
// What the operations did, from both threads, in order.
class Journal
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(entry);
    }
    // Returns a copy made under the lock, so a test can walk the entries while the loading thread
    // goes on adding to its journal.
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

// A gate the loading thread waits at until the test opens it.
class Gate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }
    // The predicate covers a gate opened before the wait began as well as spurious wake-ups. A
    // gate never closes again, so later waits pass straight through.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Open; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = false;
};

std::string CurrentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// An operation whose behaviour is set from outside. The plain fields must be set before it is
// queued, because the loading thread may read them from then on; allowActivation is atomic because
// tests change it while the operation is in flight.
class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(Journal& journal, std::string name, int32_t priority = 0) : m_Journal(journal), m_Name(std::move(name))
    {
        SetPriority(priority);
    }

    void RunOnLoadingThread() override
    {
        m_Thread = CurrentThreadName();
        m_Journal.Add(m_Name + ".run");
        if (gate != nullptr)
            gate->Wait();
        // Stops short of 1 on purpose: an operation waiting for its completion shows 0.9, and only
        // a completed one shows 1.
        SetProgress(0.9f);
    }
    bool IntegrateObjectsWithinBudget(float) override { return true; }
    void CompleteOnMainThread() override { m_Journal.Add(m_Name + ".complete"); }
    bool GetAllowSceneActivation() const override { return allowActivation.load(); }
    bool RequiresImmediateCompletion() override { return requiresImmediate; }
    bool LoadingThreadMayContinue() override { return mayContinue; }

    std::string m_Thread;
    Gate* gate = nullptr;
    std::atomic<bool> allowActivation{true};
    bool requiresImmediate = false;
    bool mayContinue = true;

protected:
    // Being protected, it rules out a plain delete or an operation on the stack, so the only way
    // out is the last Release.
    ~TestOperation() override { m_Journal.Add(m_Name + ".deleted"); }

private:
    Journal& m_Journal;
    std::string m_Name;
};

class PreloadManagerTest : public testing::Test
{
protected:
    // The manager goes before the fixture's journal does, so operations it still holds can write
    // their last entries.
    void TearDown() override { DestroyPreloadManager(); }

    // Steps frames until the operation is complete (or a generous limit passes).
    static void RunFramesUntilDone(PreloadManager& manager, const AsyncOperation& operation)
    {
        // With at least one millisecond per round this gives up after five seconds or more, and
        // the caller's check on IsDone then fails instead of the test hanging.
        for (int i = 0; i < 5000 && !operation.IsDone(); ++i)
        {
            manager.IntegrateFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Journal m_Journal;
};

TEST_F(PreloadManagerTest, BudgetsFollowTheThreadPriority)
{
    // Values without a budget of their own, here 3, 7 and -1, get 4, the same as priority 1.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
    for (const auto& [priority, budget] : cases)
        EXPECT_EQ(PreloadManager::GetBudgetForPriority(priority), budget) << priority;
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 1);
}

TEST_F(PreloadManagerTest, WithNothingQueuedTheThreadNeverStarts)
{
    PreloadManager& manager = GetPreloadManager();
    manager.IntegrateFrame();
    EXPECT_FALSE(manager.IntegrateStep(0, 4));
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    EXPECT_FALSE(manager.HasPendingOperations());
}

TEST_F(PreloadManagerTest, HigherPrioritiesOvertakeWhatIsNotTakenYetAndEqualOnesKeepTheirOrder)
{
    PreloadManager& manager = GetPreloadManager();
    Gate gate;
    auto* first = new TestOperation(m_Journal, "first");
    first->gate = &gate;
    manager.QueueOperation(*first);
    // The step starts the thread, which takes "first" and waits at the gate.
    manager.IntegrateStep(0, 4);
    // The operation writes its entry just before it waits at the gate, so a non-empty journal
    // proves that the thread has taken it.
    while (m_Journal.Entries().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // All three are queued while the thread is held at the gate, so the queue alone decides their
    // order: priority 5 passes the two with 0, and a stays ahead of b.
    auto* a = new TestOperation(m_Journal, "a");
    auto* b = new TestOperation(m_Journal, "b");
    auto* urgent = new TestOperation(m_Journal, "urgent", 5);
    for (TestOperation* operation : {a, b, urgent})
        manager.QueueOperation(*operation);
    gate.Open();
    manager.WaitForAllOperations();

    // The loading thread runs ahead of the main thread's completions; both follow the taking order.
    std::vector<std::string> runs, completions;
    // How runs and completions interleave depends on timing, so each kind is checked as a list of
    // its own.
    for (const std::string& entry : m_Journal.Entries())
        (entry.find(".run") != std::string::npos ? runs : completions).push_back(entry);
    EXPECT_EQ(runs, (std::vector<std::string>{"first.run", "urgent.run", "a.run", "b.run"}));
    EXPECT_EQ(completions,
              (std::vector<std::string>{"first.complete", "urgent.complete", "a.complete", "b.complete"}));
    EXPECT_EQ(first->m_Thread, "MirelPreload");
    for (TestOperation* operation : {first, a, b, urgent})
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        // Only the creator's reference is left.
        EXPECT_EQ(operation->GetRefCount(), 1);
        operation->Release();
    }
    // Blocking waits give the priority back.
    EXPECT_EQ(manager.GetThreadPriority(), 1);
}

TEST_F(PreloadManagerTest, AHeldBackActivationHoldsEveryOperationBehindIt)
{
    PreloadManager& manager = GetPreloadManager();
    auto* held = new TestOperation(m_Journal, "held");
    held->allowActivation = false;
    auto* behind = new TestOperation(m_Journal, "behind");
    manager.QueueOperation(*held);
    manager.QueueOperation(*behind);
    // Waits for the second operation to be performed, not completed. That shows the loading thread
    // goes on past a held-back operation while completions stay in line behind it.
    for (int i = 0; i < 200 && behind->GetState() != PreloadManagerOperation::kPerformed; ++i)
    {
        manager.IntegrateFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(held->GetState(), PreloadManagerOperation::kPerformed);
    EXPECT_EQ(held->GetProgress(), 0.9f);
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(behind->IsDone());

    held->allowActivation = true;
    // Waiting for the later operation is enough, as completions keep their order and the held one
    // must come first.
    RunFramesUntilDone(manager, *behind);
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    held->Release();
    behind->Release();

    // A blocking wait completes a held-back operation regardless.
    auto* again = new TestOperation(m_Journal, "again");
    again->allowActivation = false;
    manager.QueueOperation(*again);
    manager.WaitForAllOperations();
    EXPECT_TRUE(again->IsDone());
    again->Release();
}

TEST_F(PreloadManagerTest, AnOperationAskingForImmediateCompletionTurnsTheFrameIntoAWait)
{
    PreloadManager& manager = GetPreloadManager();
    auto* operation = new TestOperation(m_Journal, "now");
    operation->requiresImmediate = true;
    // Held back as well, so an ordinary frame would leave it unfinished; a single frame completing
    // it shows that the frame turned into a blocking wait.
    operation->allowActivation = false;
    manager.QueueOperation(*operation);
    manager.IntegrateFrame();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(manager.HasPendingOperations());
    operation->Release();
}

TEST_F(PreloadManagerTest, AnOperationThatHoldsTheThreadBlocksItUntilCompleted)
{
    PreloadManager& manager = GetPreloadManager();
    auto* holding = new TestOperation(m_Journal, "holding");
    holding->mayContinue = false;
    holding->allowActivation = false;
    auto* next = new TestOperation(m_Journal, "next");
    manager.QueueOperation(*holding);
    manager.QueueOperation(*next);
    // These frames give the second operation ample time to start if the thread were free to take
    // it.
    for (int i = 0; i < 100; ++i)
    {
        manager.IntegrateFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Performed, waiting for the main thread: nothing else started.
    EXPECT_EQ(m_Journal.Entries(), std::vector<std::string>{"holding.run"});
    holding->allowActivation = true;
    RunFramesUntilDone(manager, *next);
    // The second run comes only after the first completion, unlike operations that let the thread
    // continue, whose runs may get ahead.
    EXPECT_EQ(m_Journal.Entries(),
              (std::vector<std::string>{"holding.run", "holding.complete", "next.run", "next.complete"}));
    holding->Release();
    next->Release();
}

// A load that never finishes (a file that never answers) must not keep a blocking wait, and the
// process, from ending when it is asked to.
TEST(PreloadManagerDeathTest, ATerminationSignalEndsABlockingWaitOnALoadThatNeverFinishes)
{
    // This style starts the test program afresh for the child process, which suits a test that
    // creates threads. The child must die by the signal itself; if the wait returned, it would
    // exit with code 0 and the test would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Mirel::Host::WatchTerminationSignals();
            static Journal journal;
            static Gate never;
            auto* stuck = new TestOperation(journal, "stuck");
            stuck->gate = &never;
            GetPreloadManager().QueueOperation(*stuck);
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Sent from a second thread, because the child's main thread is stuck in the
                // blocking wait by then.
                kill(getpid(), SIGTERM);
            }).detach();
            GetPreloadManager().WaitForAllOperations();
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

// The user data handed to both callbacks below. It does not own the journal, and it has to live
// until the clean-up has run, so the tests keep it on their stack past the wait or the stop.
struct Waiter
{
    Journal* journal;
    std::string name;
};

void Continue(Object*, void* userData)
{
    auto* waiter = static_cast<Waiter*>(userData);
    waiter->journal->Add(waiter->name + ".continued");
}

void CleanUp(void* userData)
{
    auto* waiter = static_cast<Waiter*>(userData);
    waiter->journal->Add(waiter->name + ".cleanup");
}

TEST_F(PreloadManagerTest, CompletionContinuesAWaitingCoroutineOfALiveBehaviourOnly)
{
    PreloadManager& manager = GetPreloadManager();
    Object* owner = ProduceObject(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(owner, nullptr);
    Waiter live{&m_Journal, "live"};
    auto* first = new TestOperation(m_Journal, "first");
    first->SetCoroutineCallback(&Continue, owner, &live, &CleanUp);
    manager.QueueOperation(*first);
    manager.WaitForAllOperations();
    // The callback is spent after one completion, so the owner can be destroyed below without the
    // first operation referring to it.
    EXPECT_FALSE(first->HasCoroutineCallback());

    Waiter gone{&m_Journal, "gone"};
    auto* second = new TestOperation(m_Journal, "second");
    second->SetCoroutineCallback(&Continue, owner, &gone, &CleanUp);
    // Destroyed after the callback was set and before the operation runs, so the owner is found
    // missing only at completion. The coroutine is then not continued, but its clean-up still runs
    // to let go of the user data.
    DestroySingleObject(owner);
    manager.QueueOperation(*second);
    manager.WaitForAllOperations();
    EXPECT_EQ(m_Journal.Entries(),
              (std::vector<std::string>{"first.run", "first.complete", "live.continued", "live.cleanup", "second.run",
                                        "second.complete", "gone.cleanup"}));
    first->Release();
    second->Release();
}

TEST_F(PreloadManagerTest, StoppingDropsWhatNeverRanWithItsCleanUp)
{
    PreloadManager& manager = GetPreloadManager();
    Gate gate;
    auto* running = new TestOperation(m_Journal, "running");
    running->gate = &gate;
    Waiter waiter{&m_Journal, "waiter"};
    auto* neverRun = new TestOperation(m_Journal, "never");
    neverRun->SetCoroutineCallback(&Continue, nullptr, &waiter, &CleanUp);
    manager.QueueOperation(*running);
    manager.IntegrateStep(0, 4);
    while (m_Journal.Entries().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    manager.QueueOperation(*neverRun);
    // Gives up the creator's reference early, leaving the manager with the last one, so that
    // dropping the operation deletes it and the journal shows it.
    neverRun->Release();
    // The stop request is made before the running operation finishes.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open();
    });
    // Waits for the running operation, which is held at the gate, so the gate has to be opened
    // from another thread.
    manager.StopLoadingThread();
    opener.join();
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    // The operation already running is still completed. The waiting one has neither a run nor a
    // completion, and its clean-up comes before its deletion.
    EXPECT_EQ(m_Journal.Entries(),
              (std::vector<std::string>{"running.run", "running.complete", "waiter.cleanup", "never.deleted"}));
    EXPECT_TRUE(running->IsDone());
    running->Release();
}

TEST_F(PreloadManagerTest, TheLastReleaseDeletesTheOperationOnItsThread)
{
    auto* operation = new TestOperation(m_Journal, "shared");
    operation->Retain();
    operation->Release();
    EXPECT_EQ(operation->GetRefCount(), 1);
    // The count is 1 here, so this release deletes the operation. Joining first makes sure the
    // entry is written before it is read.
    std::thread releaser([&] { operation->Release(); });
    releaser.join();
    EXPECT_EQ(m_Journal.Entries(), std::vector<std::string>{"shared.deleted"});
}

TEST(AsyncOperation, NegativeScriptPrioritiesAreClampedWithAnError)
{
    Journal journal;
    auto* operation = new TestOperation(journal, "p");
    LogCapture capture;
    SetOperationPriorityFromScript(*operation, -3);
    // The value -3 becomes 0 and is logged, while 7 further down passes unchanged.
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_NE(capture.Text().find("Priority can't be set to negative value"), std::string::npos);
    SetOperationPriorityFromScript(*operation, 7);
    EXPECT_EQ(operation->GetPriority(), 7);
    operation->Release();
}
} // namespace

namespace
{
// The hooks are plain functions without user data, so they reach the running test's journal
// through this pointer, which must be set before the thread starts.
Journal* s_HookJournal = nullptr;
void RecordThreadStarted()
{
    s_HookJournal->Add("started on " + CurrentThreadName());
}
void RecordThreadStopping()
{
    s_HookJournal->Add("stopping on " + CurrentThreadName());
}
} // namespace

TEST_F(PreloadManagerTest, TheLoadingThreadRunsItsHooksOnItselfAroundItsWork)
{
    s_HookJournal = &m_Journal;
    // Hooks are process-wide, so the previous ones are kept and put back. They go in before
    // anything is queued, because the thread calls the first hook as it starts.
    const LoadingThreadHooks startUpHooks = SetLoadingThreadHooks({&RecordThreadStarted, &RecordThreadStopping});
    PreloadManager& manager = GetPreloadManager();
    auto* operation = new TestOperation(m_Journal, "load");
    manager.QueueOperation(*operation);
    manager.WaitForAllOperations();
    // The stopping hook has run only once the thread has ended, so this must come before the hooks
    // are restored and the entries are read.
    manager.StopLoadingThread();
    SetLoadingThreadHooks(startUpHooks);

    const std::vector<std::string> entries = m_Journal.Entries();
    // The four are the start, the run, the completion and the stop; the checks below index into
    // the list and need them present.
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries.front(), "started on MirelPreload");
    EXPECT_EQ(entries[1], "load.run");
    EXPECT_EQ(entries.back(), "stopping on MirelPreload");
    operation->Release();
}
