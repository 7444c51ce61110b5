/*
 * Checks how composite lists move between the pool and whoever borrows them: by hand through Get
 * and Release, through the Combine calls, and through a RoutineRunner that walks them. The pool is
 * shared static state, so SetUp drains it and the tests can then read PoolCount as an exact number
 * of lists handed back. Object identity is the other main probe, since a recycled list is the same
 * object as the one released. ManualOperation is a step that the test ends by hand, which holds a
 * walk at a chosen point.
 */
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/PooledCompositeList.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

namespace pooled_composite_list_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::Ref;
using routine_test::ManualOperation;
using routine_test::RaisedClass;
using Tarnwell::InjectableBehaviour;
using Tarnwell::OperationState;
using Tarnwell::PooledCompositeList;

// A found optional value: never waited for.
class PresentValue final : public System::Object, public Tarnwell::IOptionalValue
{
    MIREL_CLASS(PresentValue, System::Object, "RoutineTests", "PresentValue")
    MIREL_IMPLEMENTS(Tarnwell::IOptionalValue)
    bool get_HasValue() override { return true; }
    bool get_HasChanged() override { return false; }
};

class PooledCompositeListTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies();
        routine_test::OpenRoutineTestAssembly();
        static bool registered = [] {
            SR::RuntimeApiRegisterAssembly("RoutineSetTests.dll",
                                           [](SR::AssemblyImage* image) { SR::RegisterClass<PresentValue>(image); });
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "RoutineSetTests.dll") != nullptr;
        }();
        ASSERT_TRUE(registered);
    }
    // Every test starts with a pool that holds no list it could hand out twice.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Get takes a list out whenever the pool holds one, so the count falls by one per pass and
        // the loop ends at zero. The returned reference is dropped, which leaves the list out of
        // the pool.
        while (PooledCompositeList::PoolCount() > 0)
            PooledCompositeList::Get();
    }
};

// Slot through which the coroutine below reaches its own runner. The coroutine must exist before
// Start can be given the set that holds it, so the runner cannot be passed as an argument. The
// test clears the slot afterwards, because the static would otherwise keep the runner referenced.
Ref<Tarnwell::RoutineRunner>& StoppedRunner()
{
    static Ref<Tarnwell::RoutineRunner> runner;
    return runner;
}

// Waits for the gate, then stops the runner that walks it and yields once more.
Ref<System::Collections::IEnumerator> StopsItsOwnRunner(Ref<ManualOperation> gate)
{
    co_yield Ref<System::Object>(gate.Get());
    StoppedRunner()->Stop();
    // This step is left pending after the Stop: a runner that went on to wait for it would not be
    // Completed, which is the state the test looks for.
    co_yield Ref<System::Object>(ManualOperation::Make().Get());
}

Ref<System::Object> AsObject(const Ref<PooledCompositeList>& list)
{
    return Ref<System::Object>(list.Get());
}

TEST_F(PooledCompositeListTest, ListsComeBackEmptyLastReleasedFirst)
{
    Ref<PooledCompositeList> a = PooledCompositeList::Get();
    Ref<PooledCompositeList> b = PooledCompositeList::Get();
    EXPECT_FALSE(a->MoveNext()); // empty
    a->Release();
    // a is already pooled here and serves as a mere entry of b. Releasing b must drop that entry
    // without releasing a again, hence a count of 2.
    b->Add(AsObject(a));
    b->Release();
    EXPECT_EQ(PooledCompositeList::PoolCount(), 2);

    Ref<PooledCompositeList> first = PooledCompositeList::Get();
    Ref<PooledCompositeList> second = PooledCompositeList::Get();
    EXPECT_EQ(first.Get(), b.Get());
    EXPECT_EQ(second.Get(), a.Get());
    EXPECT_EQ(first->get_Count(), 0);
    EXPECT_EQ(RaisedClass([&] { first->get_Current(); }), "InvalidOperationException"); // index back at -1
    EXPECT_TRUE(first->MoveNext() == false);
}

TEST_F(PooledCompositeListTest, EnumerationRefusesAddsAndReadsOutsideTheEntries)
{
    Ref<PooledCompositeList> list = PooledCompositeList::Get();
    Ref<System::Object> item(ManualOperation::Make().Get());
    list->Add(item);
    // The list is its own enumerator, so it has a single walk position and cannot serve two walks
    // at once.
    EXPECT_EQ(list->GetEnumerator().GetObject(), list.GetObject());
    EXPECT_EQ(RaisedClass([&] { list->get_Current(); }), "InvalidOperationException");
    ASSERT_TRUE(list->MoveNext());
    EXPECT_EQ(list->get_Current().GetObject(), item.GetObject());
    EXPECT_EQ(RaisedClass([&] { list->Add(nullptr); }), "InvalidOperationException");
    EXPECT_FALSE(list->MoveNext());
    // Past the end it still refuses, until it is released.
    EXPECT_EQ(RaisedClass([&] { list->Add(nullptr); }), "InvalidOperationException");
    EXPECT_EQ(RaisedClass([&] { list->get_Current(); }), "InvalidOperationException");
    EXPECT_EQ(list->get_Count(), 1);
    list->Release();
    Ref<PooledCompositeList> again = PooledCompositeList::Get();
    again->Add(nullptr);
    EXPECT_EQ(again->get_Count(), 1);
}

TEST_F(PooledCompositeListTest, ASecondReleaseIsRefusedAndTheListIsPooledOnce)
{
    Ref<PooledCompositeList> list = PooledCompositeList::Get();
    list->Release();
    EXPECT_EQ(RaisedClass([&] { list->Release(); }), "InvalidOperationException");
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);
    // The first Get empties the pool again, so the second has to make a new list. The local
    // reference keeps the old one alive, so its address cannot be reused and the comparison means
    // something.
    EXPECT_EQ(PooledCompositeList::Get().Get(), list.Get());
    EXPECT_NE(PooledCompositeList::Get().Get(), list.Get());
}

TEST_F(PooledCompositeListTest, CombiningEmptySetsGivesEmptyAndReturnsTheComposite)
{
    InjectableBehaviour::Set empty = InjectableBehaviour::Empty();
    // Combine2 borrows a composite, finds nothing to put in it, hands it back and returns the
    // empty set itself. The pool grows from 0 to 1 here, and the Combine3 below reuses that list,
    // so the count stays at 1.
    EXPECT_EQ(InjectableBehaviour::Combine2(empty, empty).GetObject(), empty.GetObject());
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);

    // An optional value adds nothing either; the other sentinel is dropped too.
    Ref<System::Object> optional(SR::New<PresentValue>());
    Ref<System::Object> sentinel(Tarnwell::RoutineFlattener::EmptyEnumerator().GetObject());
    EXPECT_EQ(InjectableBehaviour::Combine3(empty, optional, sentinel).GetObject(), empty.GetObject());
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);
}

TEST_F(PooledCompositeListTest, CombiningKeepsRealElementsInOrderInOneComposite)
{
    Ref<System::Object> x(ManualOperation::Make().Get());
    InjectableBehaviour::Set empty = InjectableBehaviour::Empty();
    Ref<PooledCompositeList> composite =
        SR::RefCast<PooledCompositeList>(InjectableBehaviour::Combine3(empty, x, empty));
    ASSERT_FALSE(composite.IsNull());
    EXPECT_EQ(composite->get_Count(), 1);
    ASSERT_TRUE(composite->MoveNext());
    EXPECT_EQ(composite->get_Current().GetObject(), x.GetObject());
    composite->Release();

    // A base set that is a composite is appended to, and comes back as itself; nulls stay.
    Ref<System::Object> y(ManualOperation::Make().Get());
    InjectableBehaviour::Set base = InjectableBehaviour::Combine1(x);
    // The base already holds x, so y and the null are appended to it, giving 3 entries without a
    // second composite.
    InjectableBehaviour::Set combined = InjectableBehaviour::Combine3(base, y, nullptr);
    EXPECT_EQ(combined.GetObject(), base.GetObject());
    Ref<PooledCompositeList> list = SR::RefCast<PooledCompositeList>(combined);
    EXPECT_EQ(list->get_Count(), 3);
    const System::Object* expected[] = {x.GetObject(), y.GetObject(), nullptr};
    for (const System::Object* item : expected)
    {
        ASSERT_TRUE(list->MoveNext());
        EXPECT_EQ(list->get_Current().GetObject(), item);
    }
    list->Release();

    // Any other enumerable becomes one element of a new composite.
    Ref<System::Object> array(Tarnwell::RoutineFlattener::ObjectArray::New(2));
    // The array has two slots, but it is not unpacked: the walk yields the array object itself.
    Ref<PooledCompositeList> wrapped = SR::RefCast<PooledCompositeList>(InjectableBehaviour::Combine1(array));
    ASSERT_FALSE(wrapped.IsNull());
    ASSERT_TRUE(wrapped->MoveNext());
    EXPECT_EQ(wrapped->get_Current().GetObject(), array.GetObject());
    wrapped->Release();
}

TEST_F(PooledCompositeListTest, DeclarationsOnAWarmPoolAllocateNothing)
{
    Ref<System::Object> a(ManualOperation::Make().Get());
    Ref<System::Object> b(ManualOperation::Make().Get());
    InjectableBehaviour::Set empty = InjectableBehaviour::Empty();
    auto declareAndWalk = [&] {
        // Combine1 borrows the one pooled list and Combine3 appends to that same list, so a
        // declaration needs a single list at a time. a and b are made outside the lambda so that
        // their own allocations are not measured.
        InjectableBehaviour::Set set = InjectableBehaviour::Combine3(InjectableBehaviour::Combine1(a), b, nullptr);
        Ref<PooledCompositeList> list = SR::RefCast<PooledCompositeList>(set);
        while (list->MoveNext())
            list->get_Current();
        // Reset hands the list back to the pool, as Release does in the other tests. Without it
        // each pass would need a new list; with it, the Combine2 that follows borrows the same one
        // again.
        list->Reset();
        InjectableBehaviour::Combine2(empty, empty);
    };
    declareAndWalk();
    const int64_t before = SR::RuntimeApiGetUsedHeapSize();
    for (int i = 0; i < 1000; ++i)
        declareAndWalk();
    // Any allocation shows: it grows the used heap, or a collection it set off shrinks it.
    EXPECT_EQ(SR::RuntimeApiGetUsedHeapSize(), before);
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);
}

TEST_F(PooledCompositeListTest, AWalkedCompositeIsBackInThePool)
{
    Ref<routine_test::Host> host = AddScript<routine_test::Host>(MakeGameObject("Host"));
    Ref<ManualOperation> first = ManualOperation::Make();
    Ref<ManualOperation> second = ManualOperation::Make(OperationState::Completed);
    InjectableBehaviour::Set set =
        InjectableBehaviour::Combine2(Ref<System::Object>(first.Get()), Ref<System::Object>(second.Get()));
    Ref<Tarnwell::RoutineRunner> runner = Tarnwell::RoutineRunner::Start(host, set);
    EXPECT_EQ(runner->get_State(), OperationState::Running);
    EXPECT_EQ(PooledCompositeList::PoolCount(), 0);
    first->End(OperationState::Completed);
    EXPECT_EQ(runner->get_State(), OperationState::Completed);
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);
    EXPECT_EQ(Ref<System::Object>(PooledCompositeList::Get().Get()).GetObject(), set.GetObject());

    // A routine that ends before its walk does hands the list back too, once.
    Ref<ManualOperation> pending = ManualOperation::Make();
    InjectableBehaviour::Set waiting = InjectableBehaviour::Combine1(Ref<System::Object>(pending.Get()));
    Ref<Tarnwell::RoutineRunner> stopped = Tarnwell::RoutineRunner::Start(host, waiting);
    EXPECT_EQ(PooledCompositeList::PoolCount(), 0);
    stopped->Stop();
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);
    // The runner has already ended, so neither the late end of its step nor a Fail may release the
    // list a second time: the count has to stay at 1.
    pending->End(OperationState::Completed);
    stopped->Fail(SR::New<System::InvalidOperationException>());
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);
    // Drops whatever the late Fail logged, so that the empty-log check further down covers the
    // self-stopping runner alone.
    TakeLog();

    // Stopped by a step of its own, in the middle of the list.
    Ref<ManualOperation> gate = ManualOperation::Make();
    InjectableBehaviour::Set inner =
        InjectableBehaviour::Combine2(Ref<System::Object>(StopsItsOwnRunner(gate).GetObject()),
                                      Ref<System::Object>(ManualOperation::Make().Get()));
    // The gate is still pending during Start, so the coroutine reads the slot only after this
    // assignment has filled it.
    StoppedRunner() = Tarnwell::RoutineRunner::Start(host, inner);
    EXPECT_EQ(PooledCompositeList::PoolCount(), 0);
    gate->End(OperationState::Completed);
    EXPECT_EQ(StoppedRunner()->get_State(), OperationState::Completed);
    EXPECT_EQ(PooledCompositeList::PoolCount(), 1);
    StoppedRunner() = nullptr;
    EXPECT_EQ(TakeLog(), "");

    // The empty set runs to its end at once.
    EXPECT_EQ(Tarnwell::RoutineRunner::Start(host, InjectableBehaviour::Empty())->get_State(),
              OperationState::Completed);
}
} // namespace
} // namespace pooled_composite_list_tests
