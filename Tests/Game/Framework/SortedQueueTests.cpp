#include "Game/Framework/Routines/SortedQueue.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Mirel::ScriptRuntime::Ref;
namespace SR = Mirel::ScriptRuntime;
using SR::New;
using Tarnwell::SortedQueue;
using Tarnwell::SortedQueueHandle;

// Ordered by generation, then order; the tag rides along and tells equal entries apart.
struct Entry
{
    MIREL_VALUE_TYPE(Entry, "SortedQueueTests", "Entry")
    MIREL_FIELD(int32_t, Generation);
    MIREL_FIELD(int32_t, Order);
    MIREL_FIELD(int32_t, Tag);
    MIREL_FIELD(Ref<System::Object>, Payload);

    int32_t CompareTo(const Entry& other) const
    {
        if (Generation != other.Generation)
            return Generation < other.Generation ? -1 : 1;
        return Order < other.Order ? -1 : (Order > other.Order ? 1 : 0);
    }
};

void RegisterSortedQueueTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Entry>(image);
}

Entry MakeEntry(int32_t generation, int32_t order, int32_t tag = 0)
{
    Entry entry;
    entry.Generation = generation;
    entry.Order = order;
    entry.Tag = tag;
    return entry;
}

using Queue = SortedQueue<Entry>;

std::vector<std::pair<int32_t, int32_t>> DrainKeys(Queue& queue)
{
    std::vector<std::pair<int32_t, int32_t>> keys;
    while (!queue.IsEmpty())
    {
        const Entry entry = queue.Dequeue();
        keys.emplace_back(entry.Generation, entry.Order);
    }
    return keys;
}

template <class E, class F>
bool Raises(F&& call)
{
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        return raised.As<E>() != nullptr;
    }
    return false;
}

class SortedQueues : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("SortedQueueTests.dll", &RegisterSortedQueueTestClasses); }
};

TEST_F(SortedQueues, EntriesLeaveInAscendingOrder)
{
    Ref<Queue> queue = New<Queue>();
    queue->Add(MakeEntry(0, 5));
    queue->Add(MakeEntry(0, 2));
    queue->Add(MakeEntry(1, 0));
    // Waiting in the unsorted batch only still counts.
    EXPECT_FALSE(queue->IsEmpty());
    EXPECT_EQ(DrainKeys(*queue), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {0, 5}, {1, 0}}));

    // Random batches merged into what waits, with removals between.
    std::mt19937 random(44);
    std::uniform_int_distribution<int32_t> key(-50, 50);
    std::vector<std::pair<int32_t, int32_t>> expected;
    std::vector<std::pair<int32_t, int32_t>> left;
    for (int32_t batch = 0; batch < 5; ++batch)
    {
        for (int32_t i = 0; i < 40; ++i)
        {
            const Entry entry = MakeEntry(key(random), key(random));
            queue->Add(entry);
            expected.emplace_back(entry.Generation, entry.Order);
        }
        std::sort(expected.begin(), expected.end());
        const Entry first = queue->Dequeue();
        left.emplace_back(first.Generation, first.Order);
        EXPECT_EQ(left.back(), expected.front());
        expected.erase(expected.begin());
    }
    EXPECT_EQ(DrainKeys(*queue), expected);
}

TEST_F(SortedQueues, AnEntryEqualToAWaitingOneLeavesAfterIt)
{
    Ref<Queue> queue = New<Queue>();
    queue->Add(MakeEntry(3, 4, 1));
    queue->Add(MakeEntry(0, 0));
    EXPECT_EQ(queue->Dequeue().Generation, 0); // the first batch is merged and waits
    queue->Add(MakeEntry(3, 4, 2));
    queue->Add(MakeEntry(3, 5, 3));
    queue->Add(MakeEntry(3, 3, 4));
    EXPECT_EQ(queue->Dequeue().Tag, 4);
    queue->Add(MakeEntry(3, 4, 5));
    std::vector<int32_t> tags;
    while (!queue->IsEmpty())
        tags.push_back(queue->Dequeue().Tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{1, 2, 5, 3}));
}

TEST_F(SortedQueues, RunsOfEqualEntriesKeepTheOrderThroughRemovals)
{
    // Few keys, so most entries join a run of equal ones; batches of 0 to 6 entries between two
    // removals of the smallest, and entries taken out by handle anywhere (the first of a run
    // among them). The model: the smallest key leaves first, and of equal keys the one from the
    // earlier batch.
    struct Waiting
    {
        int32_t generation;
        int32_t order;
        int32_t batch;
        int32_t tag;
        SortedQueueHandle handle;
    };
    const auto rank = [](const Waiting& w) { return std::make_tuple(w.generation, w.order, w.batch); };
    Ref<Queue> queue = New<Queue>();
    std::mt19937 random(7);
    std::vector<Waiting> model;
    int32_t batch = 0;
    int32_t tag = 0;
    const auto takeSmallest = [&] {
        const Entry left = queue->Dequeue();
        const auto smallest = std::min_element(model.begin(), model.end(),
                                               [&](const Waiting& a, const Waiting& b) { return rank(a) < rank(b); });
        const auto taken = std::find_if(model.begin(), model.end(), [&](const Waiting& w) { return w.tag == left.Tag; });
        ASSERT_NE(taken, model.end());
        EXPECT_EQ(rank(*taken), rank(*smallest)) << "tag " << left.Tag;
        model.erase(taken);
        ++batch;
    };
    for (int32_t step = 0; step < 400; ++step)
    {
        for (uint32_t adds = random() % 7; adds > 0; --adds)
        {
            const int32_t generation = static_cast<int32_t>(random() % 2);
            const int32_t order = static_cast<int32_t>(random() % 3);
            model.push_back({generation, order, batch, tag, queue->Add(MakeEntry(generation, order, tag))});
            ++tag;
        }
        if (!model.empty() && random() % 3 == 0)
        {
            const size_t index = random() % model.size();
            queue->Remove(model[index].handle);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
        }
        if (!model.empty() && random() % 2 == 0)
            takeSmallest();
    }
    while (!model.empty())
        takeSmallest();
    EXPECT_TRUE(queue->IsEmpty());
}

TEST_F(SortedQueues, HandlesRemoveTheirOwnEntryOnly)
{
    Ref<Queue> queue = New<Queue>();
    const SortedQueueHandle sorted = queue->Add(MakeEntry(0, 1, 1));
    queue->Add(MakeEntry(0, 0, 0));
    EXPECT_EQ(queue->Dequeue().Tag, 0);
    // One removed from the sorted list, one from the batch not yet merged.
    const SortedQueueHandle waiting = queue->Add(MakeEntry(0, 2, 2));
    queue->Add(MakeEntry(0, 3, 3));
    queue->Remove(sorted);
    queue->Remove(waiting);
    queue->Remove(waiting); // twice: nothing more
    EXPECT_EQ(DrainKeys(*queue), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));

    // Nodes are reused last in, first out: the next entry rides the node a kept handle named. The
    // kept handle no longer stands for anything.
    const SortedQueueHandle dequeued = queue->Add(MakeEntry(1, 0, 10));
    queue->Dequeue();
    const SortedQueueHandle reused = queue->Add(MakeEntry(1, 1, 11));
    ASSERT_EQ(reused.Node.GetObject(), dequeued.Node.GetObject());
    queue->Remove(dequeued);
    queue->Remove(waiting);
    EXPECT_FALSE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue().Tag, 11);
    queue->Remove(reused); // after its entry left
    EXPECT_TRUE(queue->IsEmpty());
}

TEST_F(SortedQueues, TheQueueKeepsNoReferenceToWhatLeft)
{
    Ref<Queue> queue = New<Queue>();
    Entry entry = MakeEntry(0, 0);
    entry.Payload = New<System::Object>();
    const SortedQueueHandle handle = queue->Add(entry);
    EXPECT_EQ(queue->Dequeue().Payload.GetObject(), entry.Payload.GetObject());
    auto* node = static_cast<Tarnwell::SortedQueueNode<Entry>*>(handle.Node.GetObject());
    EXPECT_TRUE(node->item.Payload.IsNull());
    EXPECT_EQ(queue->nodePool->Count(), 1);
}

TEST_F(SortedQueues, MisuseRaisesTheClassLibrarysErrors)
{
    Ref<Queue> queue = New<Queue>();
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { queue->Dequeue(); }));
    EXPECT_TRUE(Raises<System::NullReferenceException>([&] { queue->Remove(SortedQueueHandle{}); }));
    Ref<SortedQueue<int32_t>> numbers = New<SortedQueue<int32_t>>();
    const SortedQueueHandle number = numbers->Add(3);
    EXPECT_TRUE(Raises<System::InvalidCastException>([&] { queue->Remove(number); }));
    // A live node of another queue of the same entry type is refused, not unlinked.
    Ref<Queue> other = New<Queue>();
    const SortedQueueHandle foreign = other->Add(MakeEntry(0, 0));
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { queue->Remove(foreign); }));
    EXPECT_FALSE(other->IsEmpty());
    EXPECT_EQ(numbers->Dequeue(), 3);
}
} // namespace
