/*
 * Checks a queue that takes actions from several threads and runs them on the thread that flushes
 * it. Most tests follow one pattern: queued actions leave marks in a local string or counter, a
 * flush runs them, and the marks show what ran, in which order and on which thread. Workers must
 * be attached to the script runtime before they touch a dispatcher, and a worker that waits for a
 * result needs the test thread to keep flushing meanwhile. The last test covers the shared
 * dispatchers, which outlive a single test.
 */
#include "Game/Framework/Routines/ActionDispatcher.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using namespace Tarnwell;
using IntFunction = SR::Delegate<int32_t()>;

// An object whose event carries (sender, int).
class Announcer final : public System::Object
{
    MIREL_CLASS(Announcer, System::Object, "DispatcherTests", "Announcer")
    MIREL_FIELD(SR::Event<void(Ref<System::Object>, int32_t)>, Announced);
};

void RegisterDispatcherTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Announcer>(image);
}

// A worker attached to the script runtime for its whole life: every thread that enqueues must be.
template <class F>
std::thread AttachedThread(F body)
{
    // The body is copied into the thread, but locals it captures by reference are not, so a test
    // must join the worker before they go out of scope.
    return std::thread([body] {
        SR::RuntimeThread* attached = SR::RuntimeApiThreadAttach(SR::RuntimeApiGetDomain());
        body();
        SR::RuntimeApiThreadDetach(attached);
    });
}

// The mark is added when the action runs, not when it is queued. The string is held by reference
// and must outlive the flush.
Ref<QueuedAction> Append(std::string& trace, char mark)
{
    return QueuedAction::FromLambda([&trace, mark] { trace += mark; });
}

class ActionDispatcherTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("DispatcherTests.dll", &RegisterDispatcherTestClasses); }

    // Flushes on this thread until the worker is done.
    void FlushUntilJoined(Ref<ActionDispatcher> dispatcher, std::thread& worker, std::atomic<bool>& done)
    {
        // Joining first would hang: a worker inside InvokeAndWait returns only after a flush here
        // has run its function.
        while (!done.load())
        {
            dispatcher->Flush();
            std::this_thread::yield();
        }
        worker.join();
        // Picks up what was queued after the loop's last flush and before the worker ended.
        dispatcher->Flush();
    }
};

TEST_F(ActionDispatcherTest, FlushRunsEachBatchOnceInOrderAndLaterEnqueuesNextTime)
{
    Ref<ActionDispatcher> dispatcher(SR::New<ActionDispatcher>());
    std::string trace;
    dispatcher->Flush(); // empty: nothing
    dispatcher->Enqueue(Append(trace, 'A'));
    // Queues C while its own batch is running. C has to wait for the next flush, and the nested
    // flush must not fetch it early; otherwise the first check would already see "ABC".
    dispatcher->Enqueue(QueuedAction::FromLambda([&trace, dispatcher] {
        trace += 'B';
        dispatcher->Enqueue(Append(trace, 'C'));
        dispatcher->Flush(); // from inside an action: nothing
    }));
    dispatcher->Flush();
    EXPECT_EQ(trace, "AB");
    dispatcher->Flush();
    EXPECT_EQ(trace, "ABC");
    dispatcher->Flush();
    EXPECT_EQ(trace, "ABC");
}

TEST_F(ActionDispatcherTest, AFailingActionIsLoggedAndTheRestOfItsBatchRuns)
{
    Ref<ActionDispatcher> dispatcher(SR::New<ActionDispatcher>());
    std::string trace;
    dispatcher->Enqueue(Append(trace, 'A'));
    dispatcher->Enqueue(QueuedAction::FromLambda([] { SR::Raise<System::InvalidOperationException>("broken action"); }));
    // A null action is accepted here and fails only when the flush reaches it, which gives the
    // second of the two log messages checked below.
    dispatcher->Enqueue(nullptr);
    dispatcher->Enqueue(Append(trace, 'B'));
    // Drops earlier messages, so the log read after the flush holds only what the flush wrote.
    TakeLog();
    dispatcher->Flush();
    EXPECT_EQ(trace, "AB");
    const std::string log = TakeLog();
    EXPECT_NE(log.find("broken action"), std::string::npos) << log;
    EXPECT_NE(log.find("Object reference not set"), std::string::npos) << log;
    // Failed actions are not kept for another try, and those that ran do not run again.
    dispatcher->Flush();
    EXPECT_EQ(trace, "AB");
}

TEST_F(ActionDispatcherTest, ActionsFromManyThreadsAllRunOnTheFlushingThread)
{
    Ref<ActionDispatcher> dispatcher(SR::New<ActionDispatcher>());
    const std::thread::id main = std::this_thread::get_id();
    // Plain variables are enough, since the actions that write them are expected to run on the
    // flushing thread alone; the counter of finished workers is atomic because the workers
    // themselves raise it.
    int32_t ran = 0;
    bool offThread = false;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.push_back(AttachedThread([&] {
            for (int i = 0; i < 200; ++i)
                dispatcher->Enqueue(QueuedAction::FromLambda([&ran, &offThread, main] {
                    ++ran;
                    offThread |= std::this_thread::get_id() != main;
                }));
            ++finished;
        }));
    // Flushes while the workers are still queueing, so adding and draining overlap.
    while (finished.load() < 4)
        dispatcher->Flush();
    for (std::thread& worker : workers)
        worker.join();
    // The last actions may have arrived after the loop's final flush. With them the count is 4 x
    // 200 = 800.
    dispatcher->Flush();
    EXPECT_EQ(ran, 800);
    EXPECT_FALSE(offThread);
}

TEST_F(ActionDispatcherTest, InvokeAndWaitReturnsTheValueOrRaisesTheSameException)
{
    Ref<ActionDispatcher> dispatcher(SR::New<ActionDispatcher>());
    const std::thread::id main = std::this_thread::get_id();
    // Static so that the throwing lambda can reach it without a capture. It also keeps the
    // exception alive for the pointer comparison, and is cleared afterwards so that it does not
    // hold the object past the test.
    static Ref<System::Exception> s_Thrown;
    s_Thrown = SR::New<System::InvalidOperationException>(System::String::New("from the function"));
    int32_t value = 0;
    bool ranOnMain = false;
    System::Exception* caught = nullptr;
    std::atomic<bool> done{false};
    std::thread worker = AttachedThread([&] {
        // Blocks the worker until the test thread flushes, so the value is set before the second
        // call starts.
        value = dispatcher->InvokeAndWait<int32_t>(IntFunction::FromLambda([&ranOnMain, main] {
            ranOnMain = std::this_thread::get_id() == main;
            return 42;
        }));
        try
        {
            dispatcher->InvokeAndWait<int32_t>(IntFunction::FromLambda([]() -> int32_t {
                SR::RuntimeApiRaiseException(s_Thrown.Get());
            }));
        }
        catch (const SR::ManagedException& raised)
        {
            caught = raised.GetException();
        }
        done = true;
    });
    // The join inside makes the worker's writes to the plain locals visible to the checks that
    // follow.
    FlushUntilJoined(dispatcher, worker, done);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(ranOnMain);
    // Compares addresses: the very same exception object must arrive, not a copy with an equal
    // message.
    EXPECT_EQ(caught, s_Thrown.Get());
    s_Thrown = nullptr;

    // On the flushing thread the function runs at once instead of waiting for a flush.
    EXPECT_EQ(dispatcher->InvokeAndWait<int32_t>(IntFunction::FromLambda([] { return 7; })), 7);
}

TEST_F(ActionDispatcherTest, QueuedHandlersRunAtTheNextFlushWithTheirArguments)
{
    Ref<ActionDispatcher> dispatcher(SR::New<ActionDispatcher>());
    Ref<Announcer> announcer(SR::New<Announcer>());
    const std::thread::id main = std::this_thread::get_id();
    std::string trace;
    using Handler = QueuedEventHandler<int32_t>;
    // The wrapper is what subscribes to the event, so it is kept for the removal further down.
    Ref<Handler> wrapper = dispatcher->AddQueuedHandler<int32_t>(
        announcer->Announced, Handler::FromLambda([&trace, main, announcer](Ref<System::Object> sender, int32_t value) {
            trace += std::to_string(value) + (sender.Get() == announcer.Get() ? "s" : "?") +
                     (std::this_thread::get_id() == main ? "m;" : "w;");
        }));
    dispatcher->Enqueue(Append(trace, 'A'));
    std::atomic<bool> done{false};
    std::thread worker = AttachedThread([&] {
        announcer->Announced.Raise(Ref<System::Object>(announcer.Get()), 5);
        done = true;
    });
    // Can be joined without flushing, because raising the event only queues the call and does not
    // wait for it.
    worker.join();
    EXPECT_EQ(trace, ""); // nothing runs on the raising thread
    dispatcher->Flush();
    // A was queued before the event was raised and so comes first; then value 5, "s" for the right
    // sender and "m" for the test thread.
    EXPECT_EQ(trace, "A5sm;");
    announcer->Announced.Raise(Ref<System::Object>(announcer.Get()), 6);
    announcer->Announced -= wrapper.Get();
    // Raised after the removal, so nothing is queued and no 7 shows up in the trace.
    announcer->Announced.Raise(Ref<System::Object>(announcer.Get()), 7);
    dispatcher->Flush();
    EXPECT_EQ(trace, "A5sm;6sm;"); // the call queued before the removal still runs

    // The plain event-handler form.
    bool heard = false;
    Ref<EventHandler> plain = dispatcher->WrapHandler(
        EventHandler::FromLambda([&heard](Ref<System::Object>, Ref<System::EventArgs>) { heard = true; }));
    // Null arguments do no harm here, as the handler ignores both.
    plain->Invoke(nullptr, nullptr);
    EXPECT_FALSE(heard);
    dispatcher->Flush();
    EXPECT_TRUE(heard);
}

TEST_F(ActionDispatcherTest, TheSharedDispatchersAreThreeAndStable)
{
    Ref<ActionDispatcher> first = Dispatchers::get_First();
    EXPECT_EQ(first.Get(), Dispatchers::get_First().Get());
    EXPECT_NE(first.Get(), Dispatchers::get_Second().Get());
    EXPECT_NE(Dispatchers::get_Second().Get(), Dispatchers::get_Third().Get());
    std::string trace;
    Dispatchers::get_Third()->Enqueue(Append(trace, 'T'));
    // If either of these shared its queue with the third, the T would show up already. This also
    // tells the first from the third, which are not compared directly above.
    Dispatchers::FlushFirst();
    Dispatchers::FlushSecond();
    EXPECT_EQ(trace, "");
    // Also empties the shared queue before the local string that its action refers to goes away.
    Dispatchers::FlushThird();
    EXPECT_EQ(trace, "T");
}
} // namespace
