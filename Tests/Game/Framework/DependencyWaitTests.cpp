/*
 * Steps the waiting and retrying routines by hand, one MoveNext per simulated frame, and counts
 * how often they yield before they end. Between steps a test changes what the routine looks at, by
 * adding a component, setting an operation's state or marking an attempt as done, and then checks
 * the next step. Log text is part of the expected result: waiting stays silent, while retrying
 * leaves one warning between two attempts.
 */
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Routines/DependencyWaits.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/ValueTestScripts.h"

#include <gtest/gtest.h>

namespace value_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::DeferredCallQueue;
using Tarnwell::OperationState;

class DependencyWaitTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ValueTests.dll", &RegisterValueTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // A static field outlives the fixture, so a wait left by an earlier test is dropped here.
        Gate::s_Wait = nullptr;
        m_Owner = AddScript<Gate>(MakeGameObject("Owner"));
        TakeLog();
    }
    void TearDown() override
    {
        // The reference is let go before the framework tears down the objects behind it.
        m_Owner = nullptr;
        FrameworkTest::TearDown();
    }

    Ref<Tarnwell::InjectableBehaviour> Owner() { return Ref<Tarnwell::InjectableBehaviour>(m_Owner.Get()); }
    Ref<Gate> m_Owner;
};

TEST_F(DependencyWaitTest, WaitForDependencyYieldsEachFrameUntilTheObjectExists)
{
    auto wait = Tarnwell::WaitForDependency<Worker>::Make(Owner(), nullptr);
    Ref<System::Collections::IEnumerator> steps = wait->GetEnumerator();
    // The first enumeration uses the wait object itself, which is why wait->found can be read
    // after stepping through steps.
    ASSERT_EQ(steps.GetObject(), static_cast<System::Object*>(wait.Get()));
    int yields = 0;
    // The limit of 10 ends the test with a failed count instead of a hang if the wait never
    // finishes.
    for (int frame = 0; frame < 10; ++frame)
    {
        // Steps 0, 1 and 2 find nothing and yield. The worker is added just before step 3, which
        // ends the wait, so the count is 3.
        if (frame == 3)
            AddScript<Worker>(m_Owner->get_gameObject());
        if (!steps->MoveNext())
            break;
        EXPECT_TRUE(steps->get_Current().IsNull());
        ++yields;
    }
    EXPECT_EQ(yields, 3);
    EXPECT_FALSE(wait->found.IsNull());
    EXPECT_FALSE(steps->MoveNext());
    EXPECT_EQ(TakeLog(), "") << "a missing object is waited for, not reported";

    // Enumerated again: a fresh copy with the same arguments.
    Ref<System::Collections::IEnumerator> again = wait->GetEnumerator();
    EXPECT_NE(again.GetObject(), static_cast<System::Object*>(wait.Get()));
    // The worker exists by now, so the copy ends on its first step.
    EXPECT_FALSE(again->MoveNext());
}

TEST_F(DependencyWaitTest, WaitForCompletionEndsAtOnceWhenMissingOrFinished)
{
    // No Worker exists yet. Unlike WaitForDependency, this wait treats a missing object as nothing
    // to wait for.
    EXPECT_FALSE(Tarnwell::WaitForCompletion<Worker>::Make(Owner(), nullptr)->GetEnumerator()->MoveNext());

    Ref<Worker> worker = AddScript<Worker>(m_Owner->get_gameObject());
    // Failure ends the wait just as success does; the wait itself does not tell them apart.
    for (OperationState end : {OperationState::Completed, OperationState::Failed})
    {
        worker->state = OperationState::Running;
        Ref<System::Collections::IEnumerator> steps =
            Tarnwell::WaitForCompletion<Worker>::Make(Owner(), nullptr)->GetEnumerator();
        EXPECT_TRUE(steps->MoveNext());
        EXPECT_TRUE(steps->MoveNext());
        worker->state = end;
        EXPECT_FALSE(steps->MoveNext());
    }
    worker->state = OperationState::Failed;
    EXPECT_FALSE(Tarnwell::WaitForCompletion<Worker>::Make(Owner(), nullptr)->GetEnumerator()->MoveNext());
}

TEST_F(DependencyWaitTest, RetryStartsEachAttemptWarnsBetweenThemAndCallsOneCallback)
{
    using Retry = Tarnwell::RetryRoutine<Attempt>;
    struct Case
    {
        const char* what;
        bool giveNull;    // start hands back no operation
        int succeedAt;    // the attempt (1-based) that succeeds; 0: none
        // Expected counts: calls to start, log warnings, and calls to each of the two callbacks.
        int starts, warnings, successes, failures;
    };
    // Each case allows 3 attempts. Warnings fall only between attempts, so 3 starts give 2
    // warnings and success on the second start gives 1. Exactly one callback runs, once.
    const Case cases[] = {
        {"all fail", false, 0, 3, 2, 0, 1},
        {"second succeeds", false, 2, 2, 1, 1, 0},
        {"no operation", true, 0, 3, 2, 0, 1},
    };
    for (const Case& c : cases)
    {
        int starts = 0, successes = 0, failures = 0;
        Ref<Retry> retry = Retry::Make(
            3, Ref(Retry::Start::FromLambda([&]() -> Ref<Attempt> {
                ++starts;
                // A start that returns no operation uses up an attempt like a failed one, so the
                // expected counts equal those of "all fail".
                if (c.giveNull)
                    return nullptr;
                Ref<Attempt> attempt(SR::New<Attempt>());
                attempt->done = false;
                // starts has already been incremented, so it is the 1-based number of this
                // attempt; succeedAt 0 never matches.
                attempt->succeeded = starts == c.succeedAt;
                return attempt;
            })),
            Ref(Retry::Callback::FromLambda([&](Ref<Attempt>) { ++successes; })),
            Ref(Retry::Callback::FromLambda([&](Ref<Attempt>) { ++failures; })));
        int steps = 0;
        // Each pass finishes the current attempt, so the next step can judge it. The null check
        // covers the case without operations, and the limit of 20 steps stops a routine that would
        // never end.
        while (retry->MoveNext() && ++steps < 20)
            if (!retry->operation.IsNull())
                retry->operation->done = true;
        EXPECT_EQ(starts, c.starts) << c.what;
        EXPECT_EQ(successes, c.successes) << c.what;
        EXPECT_EQ(failures, c.failures) << c.what;
        const std::string log = TakeLog();
        int warnings = 0;
        // Searching on from at + 1 counts each occurrence once.
        for (size_t at = log.find("retrying"); at != std::string::npos; at = log.find("retrying", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.warnings) << c.what << "\n" << log;
        EXPECT_FALSE(retry->MoveNext());
    }

    // Make accepts zero attempts; the exception comes only from the first step.
    Ref<Retry> none = Retry::Make(0, nullptr, nullptr, nullptr);
    EXPECT_THROW(none->MoveNext(), SR::ManagedException);
}

TEST_F(DependencyWaitTest, ResultsAreDoneAtOnce)
{
    Ref<Tarnwell::CompletedResult<bool>> result(SR::New<Tarnwell::CompletedResult<bool>>(true));
    EXPECT_TRUE(result->get_Result());
    EXPECT_TRUE(result->get_IsDone());
    EXPECT_TRUE(result->get_Succeeded());
    EXPECT_TRUE(result->get_Error().IsNull());
    // A new box holds the default value of its type, false for bool.
    Ref<Tarnwell::ResultBox<bool>> box(SR::New<Tarnwell::ResultBox<bool>>());
    EXPECT_FALSE(box->Value);
}

} // namespace
} // namespace value_test
