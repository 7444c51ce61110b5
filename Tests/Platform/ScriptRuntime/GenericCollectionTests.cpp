/*
 * Drives the script runtime's generic collections from native code and compares their behaviour
 * with expected values and exact exception texts. Two helpers read a collection along separate
 * paths: Walked through its C++ iterators, Enumerated through the managed interface with boxed
 * values, so a fault in one path shows as a difference. Some tests go below the public methods and
 * read the backing arrays, to see that removed references are gone or that storage was reused.
 * Others run collections while elements are held or sorted, or cover the interlocked operations.
 * The fixture opens the test assembly before each test.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "Platform/ScriptRuntime/System/ManagedInterlocked.h"
#include "Platform/ScriptRuntime/Collections/ManagedLinkedList.h"
#include "Platform/ScriptRuntime/Collections/ManagedQueue.h"
#include "Platform/ScriptRuntime/Collections/ManagedStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Mirel::ScriptRuntime;
using namespace System::Collections::Generic;

namespace
{
// Makes a new string object for each call, so two calls with the same text give equal content but
// different identity. The set and CompareExchange tests depend on that difference.
Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// The exception's message, or "" when the call raises none.
template <class F>
std::string RaisedMessage(F&& call)
{
    try
    {
        call();
    }
    catch (const ManagedException& e)
    {
        // The class name comes without its namespace, so popping an empty stack gives
        // "InvalidOperationException: Stack empty." Only ManagedException is caught; any other
        // exception passes on to the test.
        return std::string(e.GetException()->GetRuntimeClass()->name) + ": " + ToUTF8(e.GetException()->get_Message().Get());
    }
    return "";
}

// Uses the collection's own begin and end, so no value is boxed and no managed enumerator is asked
// for.
template <class C>
std::vector<int32_t> Walked(C& collection)
{
    std::vector<int32_t> out;
    for (int32_t value : collection)
        out.push_back(value);
    return out;
}

// The same walk through System.Collections.IEnumerable, with the values unboxed.
std::vector<int32_t> Enumerated(System::Object* collection)
{
    Ref<System::Collections::IEnumerable> enumerable =
        RefCast<System::Collections::IEnumerable>(Ref<System::Object>(collection));
    EXPECT_FALSE(enumerable.IsNull());
    std::vector<int32_t> out;
    // The enumerator starts before the first element, so MoveNext has to come before the first
    // read of Current.
    Ref<System::Collections::IEnumerator> enumerator = enumerable->GetEnumerator();
    while (enumerator->MoveNext())
        out.push_back(Unbox<int32_t>(enumerator->get_Current()));
    return out;
}

// The values first to last; the links back from the last node must give the same in reverse.
std::vector<int32_t> Values(LinkedList<int32_t>& list)
{
    // Each value met on the way back from the last node goes in at the front, so intact links give
    // the forward order. A broken previous link then shows as a mismatch even where the forward
    // walk is right.
    std::vector<int32_t> backwards;
    for (Ref<LinkedListNode<int32_t>> node = list.get_Last(); !node.IsNull(); node = node->get_Previous())
        backwards.insert(backwards.begin(), node->get_Value());
    std::vector<int32_t> forwards = Walked(list);
    EXPECT_EQ(forwards, backwards);
    return forwards;
}

class ScriptRuntimeGenericCollections : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};
} // namespace

TEST_F(ScriptRuntimeGenericCollections, StackAndQueueKeepTheirOrders)
{
    Ref<Stack<int32_t>> stack = Stack<int32_t>::New();
    for (int32_t i = 1; i <= 5; ++i)
        stack->Push(i);
    // A stack enumerates from the top down, in the order Pop would return the values.
    EXPECT_EQ(Walked(*stack), (std::vector<int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(Enumerated(stack.Get()), (std::vector<int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(stack->Pop(), 5);
    EXPECT_EQ(stack->Peek(), 4);
    EXPECT_TRUE(stack->Contains(1));
    // 5 was popped above, so it must not be found even if its slot still holds the number.
    EXPECT_FALSE(stack->Contains(5));
    stack->Clear();
    EXPECT_EQ(stack->Count(), 0);
    EXPECT_EQ(RaisedMessage([&] { stack->Pop(); }), "InvalidOperationException: Stack empty.");
    EXPECT_EQ(RaisedMessage([&] { stack->Peek(); }), "InvalidOperationException: Stack empty.");

    // The ring wraps before it grows: 1 and 2 leave, then 3..9 arrive across the array's end.
    Ref<Queue<int32_t>> queue = Queue<int32_t>::New();
    for (int32_t i = 0; i < 3; ++i)
        queue->Enqueue(i);
    // Two of the three elements leave, which moves the head off the start of the array with only 2
    // remaining. The seven values 3 to 9 then bring the count to eight, and both walks must begin
    // at the head, not at slot 0.
    EXPECT_EQ(queue->Dequeue(), 0);
    EXPECT_EQ(queue->Dequeue(), 1);
    for (int32_t i = 3; i < 10; ++i)
        queue->Enqueue(i);
    EXPECT_EQ(Walked(*queue), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Enumerated(queue.Get()), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(queue->Peek(), 2);
    EXPECT_TRUE(queue->Contains(9));
    // Drains by count, so the next Dequeue meets an empty queue whose head has moved, not a fresh
    // one.
    while (queue->Count() > 0)
        queue->Dequeue();
    EXPECT_EQ(RaisedMessage([&] { queue->Dequeue(); }), "InvalidOperationException: Queue empty.");
}

// What leaves a stack or a queue is no longer held by it, so the collector may take it.
TEST_F(ScriptRuntimeGenericCollections, RemovedElementsAreNotHeld)
{
    using Movers = Stack<Ref<TestGame::Mover>>;
    Ref<Movers> stack = Movers::New();
    stack->Push(New<TestGame::Mover>());
    stack->Pop();
    // Looks into the backing array because the public methods cannot show a stale reference. A
    // pointer left in the slot would keep the popped object reachable for as long as the stack
    // lives.
    EXPECT_TRUE(stack->_array->Data()[0].IsNull());
    using MoverQueue = Queue<Ref<TestGame::Mover>>;
    Ref<MoverQueue> queue = MoverQueue::New();
    queue->Enqueue(New<TestGame::Mover>());
    queue->Dequeue();
    EXPECT_TRUE(queue->_array->Data()[0].IsNull());
}

TEST_F(ScriptRuntimeGenericCollections, HashSetHoldsDistinctElementsByContent)
{
    using Names = HashSet<Ref<System::String>>;
    Ref<Names> names = Names::New();
    EXPECT_TRUE(names->Add(Text("deck")));
    EXPECT_FALSE(names->Add(Text("deck"))); // equal content, another object
    EXPECT_TRUE(names->Add(Text("pier")));
    // Null is an ordinary element that can be stored once, so the count below is three: "deck",
    // "pier" and null.
    EXPECT_TRUE(names->Add(nullptr));
    EXPECT_TRUE(names->Contains(nullptr));
    EXPECT_EQ(names->Count(), 3);
    // The argument is again a new string object, so removal has to match by content too. The
    // second attempt returns false because the element is gone.
    EXPECT_TRUE(names->Remove(Text("deck")));
    EXPECT_FALSE(names->Remove(Text("deck")));
    EXPECT_FALSE(names->Contains(Text("deck")));

    Ref<HashSet<int32_t>> ids = HashSet<int32_t>::New();
    // Adds 0, 7, 14 and so on up to 343. 14 is the third one added, so its removal frees the slot
    // at index 2.
    for (int32_t i = 0; i < 50; ++i)
        ids->Add(i * 7);
    ids->Remove(14);
    ids->Add(1000); // takes the freed slot
    std::vector<int32_t> walked = Walked(*ids);
    // One removed and one added leaves 50. The size is asserted first because the next line
    // indexes the vector; walking in slot order puts 1000 where 14 was.
    ASSERT_EQ(walked.size(), 50u);
    EXPECT_EQ(walked[2], 1000);
    EXPECT_EQ(Enumerated(ids.Get()), walked);
    ids->Clear();
    EXPECT_EQ(ids->Count(), 0);
    EXPECT_TRUE(Walked(*ids).empty());
    // 0 was an element before Clear and is also what a zeroed integer slot reads as, so leftover
    // storage must not pass for a member.
    EXPECT_FALSE(ids->Contains(0));

    // Cleared with its storage kept: the same arrays take the next elements, and the references it
    // held are dropped.
    names->ClearKeepingStorage();
    EXPECT_EQ(names->Count(), 0);
    EXPECT_FALSE(names->Contains(Text("pier")));
    EXPECT_FALSE(names->Contains(nullptr));
    // Goes through the whole key array and not the set's own iteration, which would not show
    // references left in unused slots.
    for (const Ref<System::String>& key : *names->_table->keys)
        EXPECT_TRUE(key.IsNull());
    // Remembers the array's address before the next additions. If they allocated new storage, the
    // comparison further down would fail.
    const auto* keys = names->_table->keys.Get();
    EXPECT_TRUE(names->Add(Text("pier")));
    EXPECT_TRUE(names->Add(Text("quay")));
    EXPECT_FALSE(names->Add(Text("quay")));
    EXPECT_EQ(names->_table->keys.Get(), keys);
    EXPECT_EQ(names->Count(), 2);
    EXPECT_TRUE(names->Contains(Text("pier")));
}

TEST_F(ScriptRuntimeGenericCollections, LinkedListInsertsAndRemovesBesideNodes)
{
    Ref<LinkedList<int32_t>> list = LinkedList<int32_t>::New();
    EXPECT_TRUE(list->get_First().IsNull());
    EXPECT_TRUE(list->get_Last().IsNull());
    // Each insertion returns its node, which the test keeps as a position and for identity checks.
    // The list grows as 2; 1 2; 1 2 4; 1 2 3 4; 0 1 2 3 4.
    Ref<LinkedListNode<int32_t>> two = list->AddLast(2);
    list->AddFirst(1);
    Ref<LinkedListNode<int32_t>> four = list->AddLast(4);
    list->AddAfter(two, 3);
    list->AddBefore(list->get_First(), 0);
    EXPECT_EQ(Values(*list), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Enumerated(list.Get()), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->get_First()->get_Value(), 0);
    // Compares node addresses, not values: the list must hand back the very node that AddLast
    // returned.
    EXPECT_EQ(list->get_Last().Get(), four.Get());
    EXPECT_TRUE(list->get_First()->get_Previous().IsNull());
    EXPECT_TRUE(four->get_Next().IsNull());
    EXPECT_EQ(two->get_Next()->get_Value(), 3);
    EXPECT_EQ(two->get_Previous()->get_Value(), 1);
    EXPECT_EQ(two->get_List().Get(), list.Get());

    // Removal must join the neighbours 1 and 3 in both directions and also clear the node's own
    // links. Clearing its list is what lets the node be refused here a second time and accepted by
    // another list later.
    list->Remove(two);
    EXPECT_EQ(Values(*list), (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_TRUE(two->get_List().IsNull());
    EXPECT_TRUE(two->get_Next().IsNull());
    EXPECT_EQ(two->get_Value(), 2); // the value stays with the node
    EXPECT_EQ(RaisedMessage([&] { list->Remove(two); }),
              "InvalidOperationException: The LinkedList node does not belong to current LinkedList.");

    // A node taken out of one list can join another; a node in a list cannot.
    Ref<LinkedList<int32_t>> other = LinkedList<int32_t>::New();
    other->AddLast(two);
    EXPECT_EQ(two->get_List().Get(), other.Get());
    EXPECT_EQ(RaisedMessage([&] { list->AddLast(two); }),
              "InvalidOperationException: The LinkedList node already belongs to a LinkedList.");
    // The node is valid but belongs to the other list. Ownership has to be checked before linking,
    // or the two chains would become entangled.
    EXPECT_EQ(RaisedMessage([&] { list->AddAfter(two, 9); }),
              "InvalidOperationException: The LinkedList node does not belong to current LinkedList.");
    // The typed null selects the overload of Remove that takes a node, not the one that takes a
    // value.
    EXPECT_EQ(RaisedMessage([&] { list->Remove(Ref<LinkedListNode<int32_t>>()); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: node");
    other->Remove(two);
    EXPECT_EQ(other->Count(), 0);
    EXPECT_TRUE(other->get_First().IsNull());

    // This overload searches by value. The first call takes out the only 3 and leaves 0, 1, 4, so
    // the second finds nothing and returns false.
    EXPECT_TRUE(list->Remove(3));
    EXPECT_FALSE(list->Remove(3));
    EXPECT_EQ(list->Find(4).Get(), four.Get());
    EXPECT_TRUE(list->Find(7).IsNull());
    // The list is now 0, 1, 4, 0. With a 0 at both ends, FindLast must return the tail and not the
    // head, and removing both ends leaves 1, 4.
    list->AddLast(0);
    EXPECT_EQ(list->FindLast(0).Get(), list->get_Last().Get());
    list->RemoveFirst();
    list->RemoveLast();
    EXPECT_EQ(Values(*list), (std::vector<int32_t>{1, 4}));
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    // The test still holds this node, so Clear has to detach the nodes one by one and not just
    // forget the first of them.
    EXPECT_TRUE(four->get_List().IsNull());
    EXPECT_EQ(RaisedMessage([&] { list->RemoveFirst(); }), "InvalidOperationException: The LinkedList is empty.");
}

// Values of a struct without operator == compare by their bits.
TEST_F(ScriptRuntimeGenericCollections, StructElementsCompareByValue)
{
    Ref<LinkedList<TestEngine::Vector3>> points = LinkedList<TestEngine::Vector3>::New();
    points->AddLast(TestEngine::Vector3{1, 2, 3});
    EXPECT_TRUE(points->Contains(TestEngine::Vector3{1, 2, 3}));
    // Only the last component differs, so a comparison that stopped short of the struct's end
    // would wrongly find a match.
    EXPECT_FALSE(points->Contains(TestEngine::Vector3{1, 2, 4}));
}

TEST_F(ScriptRuntimeGenericCollections, EnumeratorsStopOnceTheCollectionChanges)
{
    Ref<LinkedList<int32_t>> list = LinkedList<int32_t>::New();
    list->AddLast(1);
    list->AddLast(2);
    // Before the first MoveNext there is no current element, and reading it raises an exception
    // instead of giving a default value.
    Ref<System::Collections::IEnumerator> enumerator = list->GetEnumerator();
    EXPECT_EQ(RaisedMessage([&] { enumerator->get_Current(); }),
              "InvalidOperationException: Enumeration has not started. Call MoveNext.");
    EXPECT_TRUE(enumerator->MoveNext());
    // Adding at the end leaves the node the enumerator stands on in place, yet the enumeration
    // must still be refused: it is the change itself that counts, not whether the position is
    // still valid.
    list->AddLast(3);
    EXPECT_EQ(RaisedMessage([&] { enumerator->MoveNext(); }),
              "InvalidOperationException: Collection was modified; enumeration operation may not execute.");

    Ref<Stack<int32_t>> stack = Stack<int32_t>::New();
    stack->Push(1);
    enumerator = stack->GetEnumerator();
    EXPECT_TRUE(enumerator->MoveNext());
    // The only element has been passed. Further calls must keep returning false, and Current now
    // raises a different message from the one before the start. Reset brings the enumerator back
    // before the first element.
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_EQ(RaisedMessage([&] { enumerator->get_Current(); }), "InvalidOperationException: Enumeration already finished.");
    enumerator->Reset();
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(Unbox<int32_t>(enumerator->get_Current()), 1);
}

// The collections are generic instances of their own definitions, enumerable, and reachable by name.
TEST_F(ScriptRuntimeGenericCollections, ClassesAreGenericInstances)
{
    // One expected result per class. The node class is the exception among them: it is generic too
    // but is not a collection, so it must not count as enumerable.
    struct Case
    {
        RuntimeClass* klass;
        const char* name;
        bool enumerable;
    };
    const Case cases[] = {
        {Stack<int32_t>::StaticClass(), "System.Collections.Generic.Stack`1<System.Int32>", true},
        {Queue<Ref<System::String>>::StaticClass(), "System.Collections.Generic.Queue`1<System.String>", true},
        {HashSet<int32_t>::StaticClass(), "System.Collections.Generic.HashSet`1<System.Int32>", true},
        {LinkedList<float>::StaticClass(), "System.Collections.Generic.LinkedList`1<System.Single>", true},
        {LinkedListNode<float>::StaticClass(), "System.Collections.Generic.LinkedListNode`1<System.Single>", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The name is returned in memory the caller owns, hence the free below once it has been
        // compared.
        char* name = RuntimeApiTypeGetName(RuntimeApiClassGetType(c.klass));
        EXPECT_STREQ(name, c.name);
        std::free(name);
        EXPECT_EQ(RuntimeApiClassIsSubclassOf(c.klass, System::Collections::IEnumerable::StaticClass(), true),
                  c.enumerable);
    }
    RuntimeClass* klass = Stack<int32_t>::StaticClass();
    Ref<Stack<int32_t>> stack = Stack<int32_t>::New();
    int32_t value = 41;
    // Arguments go in as an array of pointers, and a value type is passed as the address of the
    // value itself, not as a box.
    void* arguments[] = {&value};
    System::Object* exception = nullptr;
    RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(klass, "Push", 1), stack.Get(), arguments, &exception);
    // An exception raised by the invoked method comes back through the out parameter. It is
    // asserted null first, since Peek on a stack that received nothing would raise one of its own.
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(stack->Peek(), 41);
    EXPECT_NE(RuntimeApiFindClass(GetCoreClasses().coreImage, "System.Collections.Generic", "LinkedList`1"), nullptr);
    // Their text form is their type's, as for every object without a text of its own.
    EXPECT_EQ(ToUTF8(stack->ToString().Get()), "System.Collections.Generic.Stack`1[System.Int32]");
    EXPECT_EQ(ToUTF8(LinkedListNode<float>::New(1.0f)->ToString().Get()),
              "System.Collections.Generic.LinkedListNode`1[System.Single]");
}

// Elements on the managed heap only: a collection reached from a root keeps them through collections.
TEST_F(ScriptRuntimeGenericCollections, ElementsSurviveCollections)
{
    using Movers = LinkedList<Ref<TestGame::Mover>>;
    using MoverSet = HashSet<Ref<TestGame::Mover>>;
    using MoverQueue = Queue<Ref<TestGame::Mover>>;
    Ref<Movers> list = Movers::New();
    Ref<MoverSet> set = MoverSet::New();
    Ref<MoverQueue> queue = MoverQueue::New();
    for (int i = 0; i < 64; ++i)
    {
        Ref<TestGame::Mover> mover = New<TestGame::Mover>();
        // Only the list's movers get a speed of their own, 0 to 63. Those in the set and the queue
        // keep the 2.5 a new Mover is expected to have.
        mover->m_Speed = float(i);
        list->AddLast(mover);
        set->Add(New<TestGame::Mover>());
        queue->Enqueue(New<TestGame::Mover>());
    }
    RuntimeApiCollect();
    // Counts up with the walk, so this checks order as well as survival. An object whose memory
    // had been reused would be unlikely to show the right speed.
    float expected = 0;
    for (const Ref<TestGame::Mover>& mover : *list)
        EXPECT_EQ(mover->m_Speed, expected++);
    for (const Ref<TestGame::Mover>& mover : *set)
        EXPECT_EQ(mover->m_Speed, 2.5f);
    for (const Ref<TestGame::Mover>& mover : *queue)
        EXPECT_EQ(mover->m_Speed, 2.5f);
}

TEST_F(ScriptRuntimeGenericCollections, InterlockedOperationsReturnTheClassLibrarysValues)
{
    using System::Threading::Interlocked;
    // Increment, Decrement and Add return the new value, while Exchange and CompareExchange return
    // the one that was there before. So Exchange gives 15 here and leaves 1 behind.
    int32_t counter = 5;
    EXPECT_EQ(Interlocked::Increment(counter), 6);
    EXPECT_EQ(Interlocked::Decrement(counter), 5);
    EXPECT_EQ(Interlocked::Add(counter, 10), 15);
    EXPECT_EQ(Interlocked::Exchange(counter, 1), 15);
    // The new value comes second and the value to compare with third. Here 2 does not match the
    // stored 1, so 7 is not written; the later call with 1 matches and writes it.
    EXPECT_EQ(Interlocked::CompareExchange(counter, 7, 2), 1); // no match: unchanged
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(Interlocked::CompareExchange(counter, 7, 1), 1);
    EXPECT_EQ(counter, 7);
    int32_t top = INT32_MAX;
    EXPECT_EQ(Interlocked::Increment(top), INT32_MIN); // wraps
    // 2^40 does not fit in 32 bits, so an operation that cut the value down to an int32_t would be
    // noticed.
    int64_t wide = int64_t(1) << 40;
    EXPECT_EQ(Interlocked::Add(wide, 1), (int64_t(1) << 40) + 1);
    EXPECT_EQ(Interlocked::CompareExchange(wide, int64_t(3), (int64_t(1) << 40) + 1), (int64_t(1) << 40) + 1);
    EXPECT_EQ(Interlocked::Read(wide), 3);

    Ref<System::String> a = Text("a");
    Ref<System::String> b = Text("b");
    Ref<System::String> slot = a;
    EXPECT_EQ(Interlocked::CompareExchange(slot, b, Text("a")).Get(), a.Get()); // identity, not content
    EXPECT_EQ(slot.Get(), a.Get());
    EXPECT_EQ(Interlocked::CompareExchange(slot, b, a).Get(), a.Get());
    EXPECT_EQ(slot.Get(), b.Get());
    // Swapping in a null reference returns the old one and empties the slot.
    EXPECT_EQ(Interlocked::Exchange(slot, Ref<System::String>()).Get(), b.Get());
    EXPECT_TRUE(slot.IsNull());

    // Four threads add 10000 each to one plain integer. A lost update would leave the sum below
    // 40000, and the joins come before the read so that the workers have finished.
    int32_t shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i)
                Interlocked::Increment(shared);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 40000);
}

TEST_F(ScriptRuntimeGenericCollections, AListMadeWithACapacityGrowsOnlyPastIt)
{
    using Numbers = List<int32_t>;
    EXPECT_EQ(Numbers::New()->get_Capacity(), 0);
    Ref<Numbers> numbers = Numbers::New(64);
    EXPECT_EQ(numbers->get_Capacity(), 64);
    EXPECT_EQ(numbers->get_Count(), 0);
    // Fills the list exactly to its capacity, which must not make it grow. The 65th element does,
    // and doubles the capacity to 128.
    for (int32_t i = 0; i < 64; ++i)
        numbers->Add(i);
    EXPECT_EQ(numbers->get_Capacity(), 64);
    numbers->Add(64);
    EXPECT_EQ(numbers->get_Capacity(), 128);
    EXPECT_EQ((*numbers)[64], 64);
    // A capacity of 0 is accepted and acts like none given; a negative one raises an exception.
    EXPECT_EQ(Numbers::New(0)->get_Capacity(), 0);
    EXPECT_THROW(Numbers::New(-1), ManagedException);
}

// Sorting by a comparison: descending as well as ascending, with elements that survive collections
// run by the comparison itself, and without leaving the list when the comparison contradicts itself.
TEST_F(ScriptRuntimeGenericCollections, ListSortsByAComparison)
{
    using Numbers = List<int32_t>;
    using Compare = Delegate<int32_t(int32_t, int32_t)>;
    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937 random(7);
    Ref<Numbers> numbers = Numbers::New();
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 200; ++i)
    {
        // 200 values drawn from 0 to 49 must contain duplicates, so the sort also meets elements
        // that compare equal.
        const int32_t value = int32_t(random() % 50);
        numbers->Add(value);
        expected.push_back(value);
    }
    // Subtraction is enough for a comparison here because values from 0 to 49 cannot overflow it.
    // With the operands swapped, larger values come first.
    numbers->Sort(Ref<Compare>(Compare::FromLambda([](int32_t a, int32_t b) { return b - a; })));
    std::sort(expected.begin(), expected.end(), [](int32_t a, int32_t b) { return a > b; });
    EXPECT_EQ(std::vector<int32_t>(numbers->begin(), numbers->end()), expected);

    // Answers -1, 0 or 1 at random, whatever the elements. The sort must still end, stay within
    // the list and lose or repeat nothing; the order it leaves is not checked.
    numbers->Sort(Ref<Compare>(Compare::FromLambda([&random](int32_t, int32_t) { return int32_t(random() % 3) - 1; })));
    std::vector<int32_t> shuffled(numbers->begin(), numbers->end());
    std::sort(shuffled.begin(), shuffled.end(), [](int32_t a, int32_t b) { return a > b; });
    EXPECT_EQ(shuffled, expected); // the same elements, in whatever order

    using Movers = List<Ref<TestGame::Mover>>;
    using CompareMovers = Delegate<int32_t(Ref<TestGame::Mover>, Ref<TestGame::Mover>)>;
    Ref<Movers> movers = Movers::New();
    for (int32_t i = 0; i < 40; ++i)
    {
        Ref<TestGame::Mover> mover = New<TestGame::Mover>();
        // 17 and 40 share no factor, so the speeds are 0 to 39, each once, in mixed order: 0, 17,
        // 34, 11 and so on. After sorting, the mover at index i must therefore have speed i.
        mover->m_Speed = float((i * 17) % 40);
        movers->Add(mover);
    }
    int32_t calls = 0;
    int32_t* callCount = &calls;
    movers->Sort(Ref<CompareMovers>(CompareMovers::FromLambda([callCount](Ref<TestGame::Mover> a, Ref<TestGame::Mover> b) {
        // Collects at each 50th comparison, in the middle of the sort. An element the sort has
        // lifted out of the list at that moment must still be reachable by the collector.
        if (++*callCount % 50 == 0)
            RuntimeApiCollect();
        return a->m_Speed < b->m_Speed ? -1 : (a->m_Speed > b->m_Speed ? 1 : 0);
    })));
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_EQ((*movers)[i]->m_Speed, float(i));
    EXPECT_EQ(RaisedMessage([&] { numbers->Sort(Ref<Compare>()); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: comparison");
}
