/*
 * Tests coroutines that act as managed enumerators, and the enumerators made for arrays, lists and
 * strings. A coroutine body runs only inside MoveNext, up to its next co_yield, and the yielded
 * object is then read with get_Current. Collections are forced between steps, so the references
 * held in a suspended frame or kept as arguments must be visible to the collector. The tests drive
 * the enumerators directly and through the runtime's method lookup, including exceptions and
 * Reset.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Mirel::ScriptRuntime;
using System::Collections::IEnumerator;

namespace
{
class ScriptRuntimeCoroutines : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// A coroutine whose locals hold references across its suspensions.
Ref<IEnumerator> Walk(Ref<TestGame::Mover> mover, int32_t steps)
{
    Ref<System::String> label = System::String::New("step");
    for (int32_t i = 0; i < steps; ++i)
    {
        mover->m_Updates = i;
        co_yield nullptr;
        RuntimeApiCollect(); // the frame and its locals survive a collection
    }
    co_yield label;
    if (mover->m_Speed < 0)
        Raise<System::InvalidOperationException>("negative speed");
}
} // namespace

TEST_F(ScriptRuntimeCoroutines, EnumeratorsStepThroughYieldsAndRaise)
{
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    Ref<IEnumerator> walk = Walk(mover, 3);
    EXPECT_EQ(mover->m_Updates, 0); // nothing runs before the first MoveNext
    int steps = 0;
    while (walk->MoveNext())
    {
        // The fourth value is the label, so the null check covers just the first three; m_Updates
        // then equals the index of the yield just reached.
        if (steps < 3)
        {
            EXPECT_TRUE(walk->get_Current().IsNull());
            EXPECT_EQ(mover->m_Updates, steps);
        }
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(walk->MoveNext());

    // Driven by the engine: the enumerator's own MoveNext, found from the interface method.
    Ref<IEnumerator> second = Walk(mover, 0);
    MethodRecord* moveNext = RuntimeApiObjectGetVirtualMethod(
        second.GetObject(), RuntimeApiClassGetMethodFromName(IEnumerator::StaticClass(), "MoveNext", 0));
    ASSERT_NE(moveNext, nullptr);
    System::Object* more = RuntimeApiInvokeMethod(moveNext, second.GetObject(), nullptr, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(RuntimeApiObjectUnbox(more)));
    System::Object* current = second->get_Current().GetObject();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(static_cast<System::String*>(current)->ToUTF8(), "step");

    // An exception in a step leaves through MoveNext.
    mover->m_Speed = -1.0f;
    System::Object* exception = nullptr;
    // With an exception slot supplied, the managed exception is stored there and the call returns,
    // instead of a ManagedException being thrown through it.
    RuntimeApiInvokeMethod(moveNext, second.GetObject(), nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(exception), System::InvalidOperationException::StaticClass());
    EXPECT_THROW(second->Reset(), ManagedException);
}

namespace
{
// Counts its runs in the mover's m_Updates and yields the numbers from 0 to count - 1.
Ref<IEnumerator> CountTo(Ref<TestGame::Mover> mover, int32_t count)
{
    // Executed at the first MoveNext, not when the coroutine is made, so m_Updates counts runs
    // that really began.
    ++mover->m_Updates;
    for (int32_t i = 0; i < count; ++i)
        co_yield Box(i);
}

// Leaves the enumerator exhausted. Each value must be a boxed int32, as Unbox raises for another
// class.
std::vector<int32_t> Drain(const Ref<IEnumerator>& walk)
{
    std::vector<int32_t> values;
    while (walk->MoveNext())
        values.push_back(Unbox<int32_t>(walk->get_Current()));
    return values;
}
} // namespace

TEST_F(ScriptRuntimeCoroutines, EnumerableRoutinesRunAgainForEachLaterEnumeration)
{
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    Ref<System::Collections::IEnumerable> numbers = MakeEnumerable<&CountTo>(mover, 3);
    EXPECT_EQ(mover->m_Updates, 0); // made, not run

    Ref<IEnumerator> first = numbers->GetEnumerator();
    RuntimeApiCollect(); // the kept arguments survive a collection
    EXPECT_EQ(Drain(first), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(mover->m_Updates, 1);

    // A coroutine cannot be rewound, so running again takes a fresh one, built from the arguments
    // that MakeEnumerable kept.
    Ref<IEnumerator> second = numbers->GetEnumerator();
    EXPECT_NE(second.GetObject(), first.GetObject());
    EXPECT_EQ(Drain(second), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(mover->m_Updates, 2);

    try
    {
        second->Reset();
        ADD_FAILURE() << "Reset went through";
    }
    catch (const ManagedException& raised)
    {
        EXPECT_NE(raised.As<System::NotSupportedException>(), nullptr);
    }
}

TEST_F(ScriptRuntimeCoroutines, ArraysListsAndStringsAreWalkedAsEnumerables)
{
    auto* numbers = ManagedArray<int32_t>::New(2);
    (*numbers)[0] = 4;
    (*numbers)[1] = 7;
    EXPECT_TRUE(IsEnumerableObject(numbers));
    EXPECT_EQ(Drain(GetObjectEnumerator(Ref<System::Object>(numbers))), (std::vector<int32_t>{4, 7}));

    using Texts = System::Collections::Generic::List<Ref<System::String>>;
    Ref<Texts> texts = Texts::New();
    texts->Add(System::String::New("a"));
    texts->Add(nullptr);
    Ref<IEnumerator> walk = GetObjectEnumerator(Ref<System::Object>(texts.Get()));
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_EQ(static_cast<System::String*>(walk->get_Current().GetObject())->ToUTF8(), "a");
    // A null element still counts as a step: the end is told by MoveNext returning false, never by
    // a null current value.
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_TRUE(walk->get_Current().IsNull());
    EXPECT_FALSE(walk->MoveNext());
    // Unlike the coroutines, this enumerator can be reset. The Add that follows still invalidates
    // it, although it stands before the first element.
    walk->Reset();
    texts->Add(System::String::New("c"));
    EXPECT_THROW(walk->MoveNext(), ManagedException); // the list changed

    Ref<IEnumerator> units = GetObjectEnumerator(Ref<System::Object>(System::String::New("hi")));
    ASSERT_TRUE(units->MoveNext());
    EXPECT_EQ(Unbox<char16_t>(units->get_Current()), u'h');

    // Null and objects that cannot be walked give a null enumerator rather than an exception, so
    // callers have to test the result.
    EXPECT_TRUE(GetObjectEnumerator(nullptr).IsNull());
    EXPECT_TRUE(GetObjectEnumerator(Ref<System::Object>(New<TestGame::Mover>())).IsNull());
    EXPECT_FALSE(IsEnumerableObject(New<TestGame::Mover>()));
}
