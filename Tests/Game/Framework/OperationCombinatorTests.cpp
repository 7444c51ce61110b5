#include "Game/Framework/Routines/OperationCombinators.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Mirel::ScriptRuntime::Ref;
namespace SR = Mirel::ScriptRuntime;
using SR::New;
using Tarnwell::AllOperations;
using Tarnwell::AnyOperation;
using Tarnwell::FinishedHandler;
using Tarnwell::IOperation;
using Tarnwell::ManualOperation;
using Tarnwell::OperationArray;
using Tarnwell::OperationState;
using Tarnwell::SignalOperation;

// A child that ends when the test says so, in the state it is given.
class ChildOperation final : public System::Object, public IOperation
{
    MIREL_CLASS(ChildOperation, System::Object, "CombinatorTests", "ChildOperation")
    MIREL_IMPLEMENTS(IOperation)

    MIREL_FIELD(Tarnwell::FinishedEvent, Finished);
    MIREL_FIELD(OperationState, State) = OperationState::Running;

    void add_Finished(Ref<FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<FinishedHandler> handler) override { Finished -= handler.Get(); }
    OperationState get_State() override { return State; }
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)

    void End(OperationState state)
    {
        State = state;
        Finished.Raise(Ref<IOperation>(this));
    }
    int32_t Listeners() const { return Finished.HasSubscribers() ? Finished.m_Handlers->Count() : 0; }
};

void RegisterCombinatorTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<ChildOperation>(image);
}

// Counts the Finished calls of one operation and the state each call saw.
struct FinishedLog
{
    int32_t calls = 0;
    OperationState last = OperationState::NotStarted;
    Ref<IOperation> sender;
};

Ref<FinishedHandler> Recorder(FinishedLog* log)
{
    return FinishedHandler::FromLambda([log](Ref<IOperation> operation) {
        ++log->calls;
        log->last = operation->get_State();
        log->sender = operation;
    });
}

Ref<OperationArray> Operations(std::initializer_list<Ref<IOperation>> operations)
{
    Ref<OperationArray> array = OperationArray::New(static_cast<int32_t>(operations.size()));
    int32_t i = 0;
    for (const Ref<IOperation>& operation : operations)
        (*array)[i++] = operation;
    return array;
}

class OperationCombinators : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("CombinatorTests.dll", &RegisterCombinatorTestClasses); }
};

TEST_F(OperationCombinators, AllOperationsIsCompletedWhileItWaitsForNothing)
{
    FinishedLog log;
    Ref<AllOperations> empty = New<AllOperations>(Operations({}));
    empty->add_Finished(Recorder(&log));
    EXPECT_EQ(empty->get_State(), OperationState::Completed);

    // Null and completed children change nothing.
    empty->Add(nullptr);
    empty->Add(ManualOperation::get_Done());
    EXPECT_EQ(empty->get_State(), OperationState::Completed);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(log.calls, 0);

    // A failed child turns it Failed at once.
    Ref<ChildOperation> failed = New<ChildOperation>();
    failed->State = OperationState::Failed;
    empty->Add(failed);
    EXPECT_EQ(empty->get_State(), OperationState::Failed);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.last, OperationState::Failed);
    EXPECT_EQ(failed->Listeners(), 0);
}

TEST_F(OperationCombinators, AllOperationsCompletesWithItsLastChild)
{
    Ref<ChildOperation> a = New<ChildOperation>();
    Ref<ChildOperation> b = New<ChildOperation>();
    Ref<ChildOperation> c = New<ChildOperation>();
    Ref<AllOperations> all = New<AllOperations>();
    // The operator adds to the composite it is given.
    EXPECT_EQ((all + Ref<IOperation>(a) + Ref<IOperation>(b)).Get(), all.Get());
    all->Add(c);
    FinishedLog log;
    all->add_Finished(Recorder(&log));
    EXPECT_EQ(all->get_State(), OperationState::Running);
    EXPECT_EQ(a->Listeners(), 1);

    a->End(OperationState::Completed);
    c->End(OperationState::Completed);
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(all->Count(), 1);
    EXPECT_EQ(a->Listeners(), 0);

    b->End(OperationState::Completed);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.last, OperationState::Completed);
    EXPECT_EQ(log.sender.GetObject(), all.GetObject());
    EXPECT_EQ(b->Listeners(), 0);
}

TEST_F(OperationCombinators, AllOperationsFailsOnceAndForAllWhenAChildFails)
{
    Ref<ChildOperation> a = New<ChildOperation>();
    Ref<ChildOperation> b = New<ChildOperation>();
    Ref<ChildOperation> c = New<ChildOperation>();
    Ref<AllOperations> all = New<AllOperations>(Operations({a, b, c}));
    FinishedLog log;
    all->add_Finished(Recorder(&log));

    b->End(OperationState::Failed);
    EXPECT_EQ(all->get_State(), OperationState::Failed);
    EXPECT_EQ(log.calls, 1);
    // It let go of the others and ignores whatever comes next.
    EXPECT_EQ(a->Listeners(), 0);
    EXPECT_EQ(c->Listeners(), 0);
    a->End(OperationState::Completed);
    Ref<ChildOperation> late = New<ChildOperation>();
    all->Add(late);
    EXPECT_EQ(late->Listeners(), 0);
    EXPECT_EQ(all->get_State(), OperationState::Failed);
    EXPECT_EQ(log.calls, 1);
}

TEST_F(OperationCombinators, AnyOperationEndsAsItsFirstFinishedChild)
{
    struct Case
    {
        const char* name;
        OperationState ending;
    };
    for (const Case& c : {Case{"completed", OperationState::Completed}, Case{"failed", OperationState::Failed}})
    {
        SCOPED_TRACE(c.name);
        Ref<ChildOperation> slow = New<ChildOperation>();
        Ref<ChildOperation> quick = New<ChildOperation>();
        Ref<AnyOperation> any = New<AnyOperation>(Operations({slow, quick}));
        FinishedLog log;
        any->add_Finished(Recorder(&log));
        EXPECT_EQ(any->get_State(), OperationState::NotStarted);

        quick->End(c.ending);
        EXPECT_EQ(any->get_State(), c.ending);
        EXPECT_EQ(any->get_First().GetObject(), quick.GetObject());
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(slow->Listeners(), 0);

        // Later children and endings are ignored.
        slow->End(OperationState::Completed);
        Ref<ChildOperation> late = New<ChildOperation>();
        any->Add(late);
        EXPECT_EQ(late->Listeners(), 0);
        EXPECT_EQ(any->get_First().GetObject(), quick.GetObject());
        EXPECT_EQ(log.calls, 1);
    }
}

TEST_F(OperationCombinators, AnyOperationGivenAFinishedChildEndsInAdd)
{
    Ref<AnyOperation> any = New<AnyOperation>();
    any->set_Tag(7);
    any->Add(ManualOperation::get_Done());
    EXPECT_EQ(any->get_State(), OperationState::Completed);
    EXPECT_EQ(any->get_First().GetObject(), ManualOperation::get_Done().GetObject());
    EXPECT_EQ(any->get_Tag(), 7);

    // A null child counts as finished and completes it, with no first child.
    Ref<ChildOperation> running = New<ChildOperation>();
    Ref<AnyOperation> withNull = New<AnyOperation>(Operations({running}));
    FinishedLog log;
    withNull->add_Finished(Recorder(&log));
    withNull->Add(nullptr);
    EXPECT_EQ(withNull->get_State(), OperationState::Completed);
    EXPECT_TRUE(withNull->get_First().IsNull());
    EXPECT_EQ(running->Listeners(), 0);
    EXPECT_EQ(log.calls, 1);
}

TEST_F(OperationCombinators, ManualOperationCompletesOnce)
{
    Ref<ManualOperation> manual = New<ManualOperation>();
    EXPECT_EQ(manual->get_State(), OperationState::NotStarted);
    // Without listeners completing is quiet.
    New<ManualOperation>()->Complete();
    FinishedLog log;
    manual->add_Finished(Recorder(&log));
    manual->Complete();
    manual->Complete();
    EXPECT_EQ(manual->get_State(), OperationState::Completed);
    EXPECT_EQ(log.calls, 1);

    Ref<ManualOperation> done = ManualOperation::get_Done();
    EXPECT_EQ(done->get_State(), OperationState::Completed);
    EXPECT_EQ(ManualOperation::get_Done().GetObject(), done.GetObject());
}

TEST_F(OperationCombinators, SignalIsCompletedOnlyWhileItsListenersRun)
{
    Ref<SignalOperation> signal = New<SignalOperation>();
    signal->Trigger();
    EXPECT_EQ(signal->get_State(), OperationState::Running);

    FinishedLog log;
    signal->add_Finished(Recorder(&log));
    signal->Trigger();
    signal->Trigger();
    EXPECT_EQ(log.calls, 2);
    EXPECT_EQ(log.last, OperationState::Completed);
    EXPECT_EQ(signal->get_State(), OperationState::Running);

    // A listener's error reaches the caller, the signal running again.
    signal->add_Finished(FinishedHandler::FromLambda(
        [](Ref<IOperation>) { SR::Raise<System::InvalidOperationException>("listener broke"); }));
    EXPECT_THROW(signal->Trigger(), SR::ManagedException);
    EXPECT_EQ(signal->get_State(), OperationState::Running);
    EXPECT_EQ(log.calls, 3);

    // As a child it completes an AllOperations at its first trigger.
    Ref<SignalOperation> quiet = New<SignalOperation>();
    Ref<AllOperations> all = New<AllOperations>(Operations({quiet}));
    quiet->Trigger();
    EXPECT_EQ(all->get_State(), OperationState::Completed);
    EXPECT_EQ(quiet->get_State(), OperationState::Running);
}
} // namespace
