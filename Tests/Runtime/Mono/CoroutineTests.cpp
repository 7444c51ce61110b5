/*
 * Runs coroutines and delayed invokes through the native functions, one frame at a time, and
 * compares the order of recorded calls. The fixture puts a Waiter script on a fresh game object;
 * its methods record their steps, and each Frame adds a "|" before the calls of that frame.
 * Besides that order, the tests watch the behaviour's list of coroutine records and the number of
 * scheduled calls, which show whether anything was left behind.
 */
#include "Runtime/Mono/ScriptComponents/Coroutine.h"

#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <algorithm>

namespace
{
using Strings = std::vector<std::string>;

class CoroutineTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Behaviour = AddScript<Waiter>(MakeGameObject());
        // Past the start pass, so that frames show only Update and the coroutines.
        Frame();
        TakeCalls();
    }

    // The result is the managed Coroutine, or null when the coroutine finished inside the start.
    ManagedObject* Start(const char* method, ManagedObject* argument = nullptr)
    {
        return StartCoroutineByName(*m_Behaviour, method, argument);
    }

    static size_t Count(const Strings& calls, const char* call) { return size_t(std::count(calls.begin(), calls.end(), call)); }

    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(CoroutineTest, YieldingNullResumesAfterTheNextUpdate)
{
    EXPECT_NE(Start("YieldNull"), nullptr);
    Frame();
    Frame();
    // The first step stands before the first "|" because it ran inside Start. The second follows
    // Update in the first frame, and the second frame has only Update.
    EXPECT_EQ(TakeCalls(), (Strings{"YieldNull 1", "|", "Update", "YieldNull 2", "|", "Update"}));
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);
}

// The step's own invocation road and its exception handler: the exception is logged, the coroutine
// ends with nothing left scheduled, and the managed stack is back at its depth.
TEST_F(CoroutineTest, AStepThatThrowsIsLoggedAndEndsTheCoroutine)
{
    // Compared after the throw, to show that the exception's way out popped every managed frame it
    // had entered.
    const int depth = Mirel::ScriptRuntime::t_ManagedStack.depth;
    EXPECT_NE(Start("FailAfterOneFrame"), nullptr);
    TakeLog();
    Frame();
    EXPECT_TRUE(Contains(TakeLog(), "step failed"));
    EXPECT_EQ(Mirel::ScriptRuntime::t_ManagedStack.depth, depth);
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
    // One more frame with nothing but Update in it: the failed coroutine is not stepped again.
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"FailAfterOneFrame 1", "|", "Update", "|", "Update"}));
}

// Script coroutines and other enumerators step on different roads; on both, MoveNext runs inside
// SetupCoroutine.InvokeMoveNext, and both resume next frame until MoveNext answers false.
TEST_F(CoroutineTest, EveryStepRunsInsideInvokeMoveNext)
{
    EXPECT_NE(Start("RecordFrames"), nullptr);
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"RecordFrames in InvokeMoveNext", "|", "Update", "RecordFrames in InvokeMoveNext"}));
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);

    // An enumerator that is not a script coroutine. It records three steps, one inside the start
    // and one in each of the next two frames; the third frame shows only Update.
    ManagedObject* countdown = Mirel::ScriptRuntime::New<ScriptComponentTests::Countdown>();
    EXPECT_NE(StartCoroutineWithEnumerator(*m_Behaviour, countdown), nullptr);
    Frame();
    Frame();
    Frame();
    const std::string step = "Countdown in InvokeMoveNext";
    EXPECT_EQ(TakeCalls(), (Strings{step, "|", "Update", step, "|", "Update", step, "|", "Update"}));
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
}

TEST_F(CoroutineTest, ACoroutineThatYieldsNothingRunsInsideTheStartAndGivesNull)
{
    // The null result does not mean failure here: the recorded call below shows that the body ran.
    EXPECT_EQ(Start("Nothing"), nullptr);
    EXPECT_EQ(TakeCalls(), (Strings{"Nothing"}));
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);
}

TEST_F(CoroutineTest, WaitForSecondsResumesAtTheFirstPassAtOrAfterTheTime)
{
    const double started = m_Time->GetDynamicTime().time;
    Start("WaitHalfSecond");
    double previous = started;
    // Ten frames are the limit; if the wait has not ended by then, the test fails instead of
    // looping on.
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame();
        if (Count(TakeCalls(), "WaitHalfSecond done") != 0)
        {
            // Together these bound the resume from both sides: this frame is not before started +
            // 0.5, and the frame before it still was, so the coroutine came back neither early nor
            // a frame late.
            EXPECT_GE(m_Time->GetDynamicTime().time, started + 0.5);
            EXPECT_LT(previous, started + 0.5);
            return;
        }
        previous = m_Time->GetDynamicTime().time;
    }
    ADD_FAILURE() << "the wait never ended";
}

TEST_F(CoroutineTest, OnlyOneCoroutineMayWaitForAnother)
{
    ManagedObject* awaited = Start("YieldNull");
    ASSERT_NE(awaited, nullptr);
    // The running coroutine's managed handle is passed as the argument, and WaitFor yields it.
    EXPECT_NE(Start("WaitFor", awaited), nullptr);
    TakeLog();
    Start("WaitFor", awaited);
    EXPECT_TRUE(Contains(TakeLog(), "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                    "coroutine can wait for another coroutine!"));
    Frame();
    Frame();
    // The first waiter resumes in the step in which the awaited one finishes; the second never.
    EXPECT_EQ(TakeCalls(), (Strings{"YieldNull 1", "|", "Update", "YieldNull 2", "WaitFor done", "|", "Update"}));
}

TEST_F(CoroutineTest, StoppingByNameCancelsTheContinuationsOfEveryCoroutineOfTheName)
{
    // Two of the same name, so that a stop which took only the first would leave two records and
    // fail below.
    Start("YieldNull");
    Start("YieldNull");
    Start("WaitLong");
    StopCoroutineByName(*m_Behaviour, "YieldNull");
    // Their continuations held the last references: both records are gone, the other one runs on.
    ASSERT_NE(m_Behaviour->GetCoroutineListHead(), nullptr);
    // A single record is left, the one for WaitLong.
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead()->next, nullptr);
    Frame();
    EXPECT_EQ(Count(TakeCalls(), "YieldNull 2"), 0u);
    StopAllCoroutines(*m_Behaviour);
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
}

TEST_F(CoroutineTest, DestroyingTheComponentWhileACoroutineWaitsReleasesIt)
{
    Start("WaitLong");
    // The wait is one entry among the delayed calls, and that entry is what has to disappear with
    // the component.
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 1u);
    DestroyObjectHighLevel(m_Behaviour);
    Frame();
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
    EXPECT_EQ(Count(TakeCalls(), "WaitLong done"), 0u);
}

TEST_F(CoroutineTest, AStoppedRecordWhoseCoroutineIsNeverCollectedIsFreedAtShutDownAndLeftByItsCoroutine)
{
    ManagedObject* coroutine = Start("WaitLong");
    ASSERT_NE(CoroutineFromManaged(coroutine), nullptr);
    // Stopped, the record only waits for its managed Coroutine's collection.
    StopAllCoroutines(*m_Behaviour);
    // Stopping does not free the record while the managed Coroutine still refers to it.
    ASSERT_NE(CoroutineFromManaged(coroutine), nullptr);
    FreeUncollectedCoroutineRecords();
    EXPECT_EQ(CoroutineFromManaged(coroutine), nullptr);
    // A second shut-down finds nothing, and the Coroutine's finalisation hands nothing over.
    FreeUncollectedCoroutineRecords();
    // The lookup gives null by now, so this passes null to Finalize, which has to accept it.
    Coroutine::Finalize(CoroutineFromManaged(coroutine));
}

TEST_F(CoroutineTest, FinalizingALinkedRecordUnlinksItFirst)
{
    // A record put together by hand in a particular state: still in the list, with no native
    // references, and held only from the managed side.
    Coroutine* record = MIREL_NEW(Coroutine, kMemScriptManager);
    record->behaviour = m_Behaviour;
    record->inList = true;
    record->refCount = 0;
    record->isReferencedByMono = 1;
    // GetCoroutineListHead returns a reference, so assigning to it links the record.
    m_Behaviour->GetCoroutineListHead() = record;
    TakeLog();
    Coroutine::Finalize(record);
    // The broken expectation is logged and not fatal, and the list is repaired all the same.
    EXPECT_TRUE(Contains(TakeLog(), "coroutine->IsInList()"));
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);
}

// An operation as the loading layer keeps one: a completion callback and a reference count.
struct FakeOperation
{
    bool done = false;
    // Starts at 1 for the operation's own holder; a waiting coroutine adds one through
    // operationRetain.
    int32_t references = 1;
    // Null means that nobody waits, which is what operationHasCallback reports.
    CoroutineWaitHooks::Continue callback = nullptr;
    Object* owner = nullptr;
    void* record = nullptr;
    CoroutineWaitHooks::Cleanup cleanup = nullptr;

    void Complete()
    {
        // Set before the callback, so that a coroutine resumed from it already sees the operation
        // as done.
        done = true;
        if (callback != nullptr)
        {
            // The coroutine continues first and cleanup comes after, because both use the record.
            // Clearing the callback last makes a second Complete harmless.
            callback(owner, record);
            cleanup(record);
            callback = nullptr;
        }
    }
};

FakeOperation& AsFake(void* operation)
{
    return *static_cast<FakeOperation*>(operation);
}

// Lambdas without captures convert to the plain function pointers of the table. Each gets the
// operation as an untyped pointer, which AsFake turns back.
const CoroutineWaitHooks kFakeHooks = {
    .operationIsDone = [](void* operation) { return AsFake(operation).done; },
    .operationHasCallback = [](void* operation) { return AsFake(operation).callback != nullptr; },
    .operationSetCallback =
        [](void* operation, CoroutineWaitHooks::Continue callback, Object* owner, void* record,
           CoroutineWaitHooks::Cleanup cleanup) {
            FakeOperation& fake = AsFake(operation);
            fake.callback = callback;
            fake.owner = owner;
            fake.record = record;
            fake.cleanup = cleanup;
        },
    .operationRetain = [](void* operation) { ++AsFake(operation).references; },
    .operationRelease = [](void* operation) { --AsFake(operation).references; },
};

TEST_F(CoroutineTest, AYieldedOperationContinuesItsCoroutineWhenItCompletes)
{
    // The hooks are global, so the test takes them out again at its end.
    SetCoroutineWaitHooks(&kFakeHooks);
    FakeOperation operation;
    auto* handle = Mirel::ScriptRuntime::New<ScriptComponentTests::AsyncOperation>();
    // The managed handle carries the native operation's address, which is how the yield finds it.
    // The operation is a local, so nothing may wait on it after the test.
    handle->m_Ptr.value = &operation;
    Start("WaitOperation", handle);
    // The operation's own reference and the one taken for the waiting coroutine.
    EXPECT_EQ(operation.references, 2);
    TakeLog();
    // A second coroutine may not wait for the same operation: it resumes next frame instead.
    Start("WaitOperation", handle);
    EXPECT_TRUE(Contains(TakeLog(), "This asynchronous operation is already being yielded from another coroutine."));
    Frame();
    Frame();
    // This one is the second coroutine, resumed by a frame. The first still waits and finishes
    // inside Complete below, with no frame needed.
    EXPECT_EQ(Count(TakeCalls(), "WaitOperation done"), 1u);
    operation.Complete();
    EXPECT_EQ(Count(TakeCalls(), "WaitOperation done"), 1u);
    EXPECT_EQ(operation.references, 1);
    EXPECT_EQ(m_Behaviour->GetCoroutineListHead(), nullptr);

    // Stopped while it waits, the coroutine takes its callback back: the operation's completion
    // later neither resumes it nor releases it a second time.
    FakeOperation pending;
    handle->m_Ptr.value = &pending;
    Start("WaitOperation", handle);
    StopAllCoroutines(*m_Behaviour);
    EXPECT_EQ(pending.callback, nullptr);
    EXPECT_EQ(pending.references, 1);
    // With the callback taken back, Complete only sets done.
    pending.Complete();
    EXPECT_EQ(Count(TakeCalls(), "WaitOperation done"), 0u);
    SetCoroutineWaitHooks(nullptr);
}

TEST_F(CoroutineTest, InvokeCallsOnceAtRateZeroAndRefusesTinyRates)
{
    InvokeDelayed(*m_Behaviour, "Tick", 0.0f, 0.0f);
    // A delay of zero still waits for a frame; the call is not made inside InvokeDelayed.
    EXPECT_TRUE(IsInvokingName(*m_Behaviour, "Tick"));
    Frame();
    Frame();
    // Two frames and one call: rate zero means once, and the entry is gone afterwards.
    EXPECT_EQ(Count(TakeCalls(), "Tick"), 1u);
    EXPECT_FALSE(IsInvoking(*m_Behaviour));

    // Covers a rate that is positive but too small, and a negative one.
    for (float rate : {0.000001f, -1.0f})
    {
        SCOPED_TRACE(rate);
        try
        {
            InvokeDelayed(*m_Behaviour, "Tick", 0.0f, rate);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "no exception";
        }
        catch (const Mirel::ScriptRuntime::ManagedException& raised)
        {
            EXPECT_NE(raised.As<MirelEngine::MirelException>(), nullptr);
            EXPECT_EQ(Mirel::ScriptRuntime::ToUTF8(raised.GetException()->_message.Get()),
                      "Invoke repeat rate has to be larger than 0.00001F)");
        }
        // The rate is refused before anything is scheduled.
        EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
    }
}

TEST_F(CoroutineTest, RepeatingInvokesRunUntilCancelled)
{
    // Due at once and then every 0.1 seconds. The check asks for at least two calls within two
    // frames, not an exact number.
    InvokeDelayed(*m_Behaviour, "Tick", 0.0f, 0.1f);
    Frame();
    Frame();
    EXPECT_GE(Count(TakeCalls(), "Tick"), 2u);
    CancelInvoke(*m_Behaviour, "Tick");
    EXPECT_FALSE(IsInvoking(*m_Behaviour));
    // A frame after the cancel shows that the repeat does not schedule itself again.
    Frame();
    EXPECT_EQ(Count(TakeCalls(), "Tick"), 0u);
}

} // namespace
