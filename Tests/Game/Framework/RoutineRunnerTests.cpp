#include "Game/Framework/Routines/OperationCombinators.h"
#include "Game/Framework/Routines/PooledCompositeList.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace routine_runner_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::Ref;
using routine_test::Host;
using routine_test::ManualOperation;
using routine_test::RaisedClass;
using System::Collections::IEnumerator;
using Tarnwell::OperationState;
using Tarnwell::RoutineRunner;

std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

Ref<IEnumerator> NeverYields()
{
    Steps().push_back("ran");
    co_return;
}

Ref<IEnumerator> YieldsThenRecords(Ref<System::Object> value)
{
    Steps().push_back("before");
    co_yield value;
    Steps().push_back("after");
}

Ref<IEnumerator> YieldsForever()
{
    for (;;)
        co_yield nullptr;
}

Ref<IEnumerator> Throws()
{
    co_yield nullptr;
    SR::Raise<System::ArgumentException>("broken step");
}

Ref<System::Object> AsObject(const Ref<ManualOperation>& operation)
{
    return Ref<System::Object>(operation.Get());
}

class RoutineRunnerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies();
        routine_test::OpenRoutineTestAssembly();
    }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Steps().clear();
        m_Host = AddScript<Host>(MakeGameObject("Host"));
        TakeLog();
    }

    Ref<Host> m_Host;
};

TEST_F(RoutineRunnerTest, ARoutineThatNeverYieldsIsCompletedWhenStartReturns)
{
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, NeverYields());
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
    EXPECT_EQ(Steps(), std::vector<std::string>{"ran"});
    EXPECT_EQ(runner->get_Owner().GetObject(), m_Host.GetObject());
    // Listeners added afterwards are never called: callers test IsFinished first.
    bool told = false;
    runner->add_Finished(Tarnwell::FinishedHandler::FromLambda([&told](Ref<Tarnwell::IOperation>) { told = true; }));
    runner->Stop();
    runner->Fail(SR::New<System::InvalidOperationException>());
    EXPECT_FALSE(told);
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
}

TEST_F(RoutineRunnerTest, AYieldedArrayOfRunningOperationsIsWaitedForOneByOne)
{
    Ref<ManualOperation> first = ManualOperation::Make();
    Ref<ManualOperation> second = ManualOperation::Make();
    auto* both = Tarnwell::RoutineFlattener::ObjectArray::New(2);
    (*both)[0] = AsObject(first);
    (*both)[1] = AsObject(second);
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, YieldsThenRecords(Ref<System::Object>(both)));
    int finished = 0;
    runner->add_Finished(Tarnwell::FinishedHandler::FromLambda([&finished](Ref<Tarnwell::IOperation>) { ++finished; }));
    EXPECT_TRUE(first->HasListeners());
    EXPECT_FALSE(second->HasListeners());

    // The second ending first does not move the routine: it is not waiting for it yet.
    second->End(OperationState::Completed);
    EXPECT_EQ(runner->get_State(), OperationState::Running);
    first->End(OperationState::Completed);
    EXPECT_FALSE(first->HasListeners());
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(finished, 1);
}

TEST_F(RoutineRunnerTest, NestedRoutinesAndListsAreWalkedInPlaceAndSentinelsSkipped)
{
    Ref<ManualOperation> inner = ManualOperation::Make();
    using Items = System::Collections::Generic::List<Ref<System::Object>>;
    Ref<Items> items = Items::New();
    items->Add(Ref<System::Object>(Tarnwell::RoutineFlattener::EmptyArray().Get()));
    items->Add(Ref<System::Object>(YieldsThenRecords(AsObject(inner)).GetObject()));
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, YieldsThenRecords(Ref<System::Object>(items.Get())));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "before"}));
    EXPECT_TRUE(inner->HasListeners());
    inner->End(OperationState::Completed);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "before", "after", "after"}));
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
}

TEST_F(RoutineRunnerTest, ACompletedOperationIsSteppedPastInTheSameCall)
{
    Ref<RoutineRunner> runner =
        RoutineRunner::Start(m_Host, YieldsThenRecords(AsObject(ManualOperation::Make(OperationState::Completed))));
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(RoutineRunnerTest, NullResumesAfterTheEndOfTheFrameAndOneMoreFrame)
{
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, YieldsThenRecords(nullptr));
    EXPECT_EQ(Steps(), std::vector<std::string>{"before"});
    Frame();
    EXPECT_EQ(Steps(), std::vector<std::string>{"before"});
    EXPECT_EQ(runner->get_State(), OperationState::Running);
    Frame();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
}

Ref<IEnumerator> WaitsForTheEngineThenFor(Ref<System::Object> operation)
{
    co_yield nullptr;
    Steps().push_back("engine");
    co_yield operation;
    Steps().push_back("operation");
}

TEST_F(RoutineRunnerTest, FromTheEngineBackToAnOperationTheRoutineWaitsByEvent)
{
    Ref<ManualOperation> operation = ManualOperation::Make();
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, WaitsForTheEngineThenFor(AsObject(operation)));
    Frames(2);
    EXPECT_EQ(Steps(), std::vector<std::string>{"engine"});
    EXPECT_TRUE(operation->HasListeners());
    Frames(2); // the stepper has ended: frames change nothing
    EXPECT_EQ(runner->get_State(), OperationState::Running);
    operation->End(OperationState::Completed);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"engine", "operation"}));
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
}

TEST_F(RoutineRunnerTest, ADisabledHostEndsTheRoutineCompletedAtItsNextStep)
{
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, YieldsForever());
    Frames(2);
    EXPECT_EQ(runner->get_State(), OperationState::Running);
    m_Host->set_enabled(false);
    Frames(2);
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(RoutineRunnerTest, AHostThatCanNoLongerCarryTheRoutineEndsItCompletedByTheNextFrame)
{
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        Steps().clear();
        Ref<Host> carrier = AddScript<Host>(MakeGameObject("Carrier"));
        // Waiting for the engine inside a pooled list, with a routine and a listener waiting for it.
        Ref<Tarnwell::PooledCompositeList> list = Tarnwell::PooledCompositeList::Get();
        list->Add(Ref<System::Object>(YieldsForever().GetObject()));
        Ref<RoutineRunner> runner = RoutineRunner::Start(carrier, Ref<System::Object>(list.Get()));
        Ref<RoutineRunner> waiting = RoutineRunner::Start(m_Host, YieldsThenRecords(Ref<System::Object>(runner.Get())));
        int told = 0;
        runner->add_Finished(Tarnwell::FinishedHandler::FromLambda([&told](Ref<Tarnwell::IOperation>) { ++told; }));
        Frames(2);
        ASSERT_EQ(runner->get_State(), OperationState::Running);

        Ref<MirelEngine::GameObject> object = carrier->get_gameObject();
        if (destroy)
            MirelEngine::Object::ObjectDestroyImmediateOneArg(object);
        else
            object->SetActive(false);
        Frame();
        EXPECT_EQ(runner->get_State(), OperationState::Completed);
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(list->IsPooled());
        EXPECT_EQ(waiting->get_State(), OperationState::Completed);
        EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "after"}));
        if (!destroy)
        {
            object->SetActive(true);
            Frames(2);
            EXPECT_EQ(runner->get_State(), OperationState::Completed);
            EXPECT_EQ(told, 1);
        }
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(RoutineRunnerTest, AnUnsupportedYieldFailsTheRoutineWithOneErrorLog)
{
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, YieldsThenRecords(SR::Box(int32_t{5})));
    EXPECT_EQ(runner->get_State(), OperationState::Failed);
    ASSERT_FALSE(runner->get_Error().IsNull());
    EXPECT_STREQ(runner->get_Error()->GetRuntimeClass()->name, "InvalidOperationException");
    EXPECT_NE(runner->get_Error()->get_Message()->ToUTF8().find("\"5\""), std::string::npos)
        << runner->get_Error()->get_Message()->ToUTF8();
    const std::string log = TakeLog();
    EXPECT_NE(log.find("cannot wait for \"5\""), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot wait for"), log.rfind("cannot wait for")) << log;
    EXPECT_EQ(Steps(), std::vector<std::string>{"before"});
}

TEST_F(RoutineRunnerTest, AnErrorInAStepFailsTheRoutineWithThatError)
{
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, Throws());
    Frames(2);
    EXPECT_EQ(runner->get_State(), OperationState::Failed);
    EXPECT_STREQ(runner->get_Error()->GetRuntimeClass()->name, "ArgumentException");
    EXPECT_NE(TakeLog().find("broken step"), std::string::npos);

    // A null routine fails at its first step.
    EXPECT_EQ(RoutineRunner::Start(m_Host, Ref<IEnumerator>())->get_State(), OperationState::Failed);
}

TEST_F(RoutineRunnerTest, AFailedOperationFailsTheRoutineThatWaitsForIt)
{
    // One that fails while waited for.
    Ref<ManualOperation> operation = ManualOperation::Make();
    Ref<RoutineRunner> waiting = RoutineRunner::Start(m_Host, YieldsThenRecords(AsObject(operation)));
    operation->End(OperationState::Failed);
    EXPECT_EQ(waiting->get_State(), OperationState::Failed);
    EXPECT_FALSE(operation->HasListeners());
    EXPECT_NE(waiting->get_Error()->get_Message()->ToUTF8().find("\"RoutineTests.ManualOperation\""),
              std::string::npos);

    // One that has already failed when it is yielded.
    Ref<RoutineRunner> late =
        RoutineRunner::Start(m_Host, YieldsThenRecords(AsObject(ManualOperation::Make(OperationState::Failed))));
    EXPECT_EQ(late->get_State(), OperationState::Failed);

    // A failed runner passes its own error on.
    Ref<RoutineRunner> inner = RoutineRunner::Start(m_Host, Throws());
    Ref<RoutineRunner> outer = RoutineRunner::Start(m_Host, YieldsThenRecords(Ref<System::Object>(inner.Get())));
    Frames(2);
    EXPECT_EQ(inner->get_State(), OperationState::Failed);
    EXPECT_EQ(outer->get_State(), OperationState::Failed);
    EXPECT_EQ(outer->get_Error().GetObject(), inner->get_Error().GetObject());
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "before", "before"}));
    TakeLog();
}

TEST_F(RoutineRunnerTest, StoppedWhileWaitingTheRunnerOnlyUnregistersLater)
{
    Ref<ManualOperation> operation = ManualOperation::Make();
    Ref<RoutineRunner> runner = RoutineRunner::Start(m_Host, YieldsThenRecords(AsObject(operation)));
    runner->Stop();
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
    EXPECT_TRUE(operation->HasListeners());
    operation->End(OperationState::Completed);
    EXPECT_FALSE(operation->HasListeners());
    EXPECT_EQ(Steps(), std::vector<std::string>{"before"});
}

TEST_F(RoutineRunnerTest, StartRefusesMissingAndDestroyedOwners)
{
    EXPECT_EQ(RaisedClass([] { RoutineRunner::Start(nullptr, NeverYields()); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([] { RoutineRunner::Start(nullptr, Ref<System::Object>()); }), "NullReferenceException");
    Ref<Host> doomed = AddScript<Host>(MakeGameObject("Doomed"));
    MirelEngine::Object::ObjectDestroyImmediateOneArg(doomed);
    EXPECT_EQ(RaisedClass([&] { RoutineRunner::Start(doomed, NeverYields()); }), "ArgumentException");
    EXPECT_TRUE(Steps().empty());
}

// The combinators as routines see them.
TEST_F(RoutineRunnerTest, DoneIsNotWaitedForAndASignalResumesTheRoutineAtItsNextTrigger)
{
    Ref<RoutineRunner> done = RoutineRunner::Start(
        m_Host, YieldsThenRecords(Ref<System::Object>(Tarnwell::ManualOperation::get_Done().Get())));
    EXPECT_EQ(done->get_State(), OperationState::Completed);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "after"}));

    Steps().clear();
    Ref<Tarnwell::SignalOperation> signal = SR::New<Tarnwell::SignalOperation>();
    Ref<RoutineRunner> waiting = RoutineRunner::Start(m_Host, YieldsThenRecords(Ref<System::Object>(signal.Get())));
    Frames(2);
    EXPECT_EQ(waiting->get_State(), OperationState::Running);
    signal->Trigger();
    EXPECT_EQ(waiting->get_State(), OperationState::Completed);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(signal->get_State(), OperationState::Running);
}
} // namespace
} // namespace routine_runner_tests
