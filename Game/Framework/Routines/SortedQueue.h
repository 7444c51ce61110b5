#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <algorithm>
#include <cstdint>

// A priority queue tuned for many insertions and cancellations between removals: Add and Remove
// are constant time, and what was added since the last removal is sorted as one batch and merged
// by one backward walk just before the next Dequeue (a batch of a few entries goes in entry by
// entry). Entries compare through CompareTo (negative, zero or positive), or through < for plain
// numbers; only the sign is used. An entry equal to one already waiting leaves after it; equal
// entries of one batch leave in no defined order.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// What Add hands out: the node that carries the entry and the node's generation at that time.
// Nodes are reused, and a node's generation moves on whenever its entry leaves, so a kept handle
// never stands for a later entry: removing through it does nothing.
struct SortedQueueHandle
{
    MIREL_VALUE_TYPE(SortedQueueHandle, "Tarnwell", "SortedQueueHandle")
    MIREL_FIELD(Ref<System::Object>, Node);
    MIREL_FIELD(int32_t, Generation);
};

template <class T>
int32_t CompareQueueEntries(const T& a, const T& b)
{
    if constexpr (requires { a.CompareTo(b); })
        return a.CompareTo(b);
    else
        return a < b ? -1 : (b < a ? 1 : 0);
}

// One link of the queue's rings. Each ring has a sentinel node whose list is itself; a node in
// a ring names that ring's sentinel as its list, a free node none.
template <class T>
class SortedQueueNode final : public System::Object
{
    MIREL_GENERIC_CLASS(SortedQueueNode, System::Object, "Tarnwell", "SortedQueueNode", T)

    MIREL_FIELD_F(Ref<SortedQueueNode>, list, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<SortedQueueNode>, next, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<SortedQueueNode>, prev, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(int32_t, generation, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(T, item, Mirel::ScriptRuntime::kFieldAssembly);
    // In the sorted ring: the first of the run of equal entries this one was linked into, as it
    // was then (its generation); null when this one began the run. A merge's walk steps over a
    // whole run at once, so a long run of equal entries at the end (the ones queued last of all)
    // costs one comparison, not one per entry.
    MIREL_FIELD_F(Ref<SortedQueueNode>, runStart, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(int32_t, runStartGeneration, Mirel::ScriptRuntime::kFieldAssembly);
};

template <class T>
class SortedQueue final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(SortedQueue, System::Object, "Tarnwell", "SortedQueue", T)

    using Node = SortedQueueNode<T>;
    using NodeList = System::Collections::Generic::List<Ref<Node>>;
    static constexpr int32_t kInitialPoolCapacity = 512;
    // Batches up to this size are merged entry by entry, without sorting them first.
    static constexpr int32_t kSmallBatch = 4;

    SortedQueue()
        : queue(NewRing())
        , nodePool(NodeList::New())
        , incoming(NewRing())
        , mergeBuffer(NodeList::New())
    {
        nodePool->_items = NodeList::Items::New(kInitialPoolCapacity);
    }

    // The sorted entries, smallest first.
    MIREL_FIELD_F(Ref<Node>, queue, Mirel::ScriptRuntime::kFieldPrivate);
    // Free nodes, reused last in, first out.
    MIREL_FIELD_F(Ref<NodeList>, nodePool, Mirel::ScriptRuntime::kFieldPrivate);
    // Entries added since the last merge, unsorted.
    MIREL_FIELD_F(Ref<Node>, incoming, Mirel::ScriptRuntime::kFieldPrivate);
    // The merge's scratch list, empty between merges.
    MIREL_FIELD_F(Ref<NodeList>, mergeBuffer, Mirel::ScriptRuntime::kFieldPrivate);

    SortedQueueHandle Add(const T& entry)
    {
        Ref<Node> node;
        const int32_t pooled = nodePool->Count();
        if (pooled > 0)
        {
            node = (*nodePool)[pooled - 1];
            nodePool->RemoveAt(pooled - 1);
        }
        else
            node = Mirel::ScriptRuntime::New<Node>();
        node->item = entry;
        LinkBefore(*incoming, *node, incoming);
        SortedQueueHandle handle;
        handle.Node = Ref<System::Object>(node.Get());
        handle.Generation = node->generation;
        return handle;
    }
    MIREL_METHOD(Add)

    // Takes a waiting entry out; a handle whose entry has already left does nothing. A null handle
    // raises NullReferenceException, a handle of another entry type InvalidCastException.
    void Remove(const SortedQueueHandle& handle)
    {
        System::Object* object = handle.Node.GetObject();
        if (object == nullptr)
            Mirel::ScriptRuntime::ThrowNullReference();
        if (object->GetRuntimeClass() != Node::StaticClass())
            Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
        Node* node = static_cast<Node*>(object);
        if (node->generation != handle.Generation || node->list.IsNull())
            return;
        if (node->list.Get() != queue.Get() && node->list.Get() != incoming.Get())
            Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("The node does not belong to this queue.");
        Unlink(*node);
        Release(node);
    }
    MIREL_METHOD(Remove)

    bool IsEmpty() { return IsEmptyRing(*queue) && IsEmptyRing(*incoming); }
    MIREL_METHOD(IsEmpty)

    // Ends the batch: what was added since the last removal is merged now, so what is added next
    // leaves after it among equal entries, as after a removal.
    void Settle() { Merge(); }
    // The smallest entry, left in the queue; null when nothing waits. Valid until the next change.
    const T* PeekFirst()
    {
        Merge();
        return IsEmptyRing(*queue) ? nullptr : &queue->next->item;
    }

    // The smallest entry; InvalidOperationException when nothing waits.
    T Dequeue()
    {
        Merge();
        if (IsEmptyRing(*queue))
            Mirel::ScriptRuntime::Raise<System::InvalidOperationException>();
        Ref<Node> node = queue->next;
        T entry = node->item;
        Unlink(*node);
        // The pool keeps no reference to what left.
        node->item = T();
        Release(node);
        return entry;
    }
    MIREL_METHOD(Dequeue)

private:
    static Ref<Node> NewRing()
    {
        Ref<Node> sentinel = Mirel::ScriptRuntime::New<Node>();
        sentinel->list = sentinel;
        sentinel->next = sentinel;
        sentinel->prev = sentinel;
        return sentinel;
    }
    static bool IsEmptyRing(const Node& sentinel) { return sentinel.next.Get() == &sentinel; }

    static void LinkBefore(Node& position, Node& node, const Ref<Node>& ring)
    {
        node.next = Ref<Node>(&position);
        node.prev = position.prev;
        position.prev->next = Ref<Node>(&node);
        position.prev = Ref<Node>(&node);
        node.list = ring;
    }
    static void Unlink(Node& node)
    {
        node.prev->next = node.next;
        node.next->prev = node.prev;
        node.next = nullptr;
        node.prev = nullptr;
        node.list = nullptr;
        node.runStart = nullptr;
    }
    // The first node of the run of equal entries that ends at the node, as far as it is still
    // known: the node itself once that first one has left.
    Node* RunStartOf(Node& node) const
    {
        Node* start = node.runStart.Get();
        if (start != nullptr && start->generation == node.runStartGeneration && start->list.Get() == queue.Get())
            return start;
        return &node;
    }
    // Links the node into the sorted ring after the position, which holds the last entry not
    // greater than the node's (or is the sentinel).
    void LinkSorted(Node& position, Node& node)
    {
        Node* sentinel = queue.Get();
        if (&position != sentinel && CompareQueueEntries(position.item, node.item) == 0)
        {
            Node* start = RunStartOf(position);
            node.runStart = Ref<Node>(start);
            node.runStartGeneration = start->generation;
        }
        LinkBefore(*position.next, node, queue);
    }
    // From the position backwards, the last node whose entry is not greater than the item; a run
    // of equal greater entries is passed in one step.
    Node* InsertionPoint(Node* position, const T& item) const
    {
        Node* sentinel = queue.Get();
        while (position != sentinel && CompareQueueEntries(position->item, item) > 0)
            position = RunStartOf(*position)->prev.Get();
        return position;
    }
    void Release(const Ref<Node>& node)
    {
        node->generation = static_cast<int32_t>(static_cast<uint32_t>(node->generation) + 1u);
        nodePool->Add(node);
    }

    void Merge()
    {
        if (IsEmptyRing(*incoming))
            return;
        // A few entries, the usual batch between two removals: each straight into place from the
        // end, in the order they came; sorting them first would cost more than it saves.
        int32_t batch = 0;
        for (Node* node = incoming->next.Get(); node != incoming.Get() && batch <= kSmallBatch; node = node->next.Get())
            ++batch;
        if (batch <= kSmallBatch)
        {
            Node* added = incoming->next.Get();
            incoming->next = incoming;
            incoming->prev = incoming;
            Node* sentinel = queue.Get();
            while (added != incoming.Get())
            {
                Node* following = added->next.Get();
                // From the end: the last entry not greater than this one, passing runs of equal
                // greater entries in one step; one comparison per step.
                Node* position = sentinel->prev.Get();
                int32_t order = 0;
                while (position != sentinel && (order = CompareQueueEntries(position->item, added->item)) > 0)
                    position = RunStartOf(*position)->prev.Get();
                if (position != sentinel && order == 0)
                {
                    Node* start = RunStartOf(*position);
                    added->runStart = Ref<Node>(start);
                    added->runStartGeneration = start->generation;
                }
                LinkBefore(*position->next, *added, queue);
                added = following;
            }
            return;
        }
        NodeList& buffer = *mergeBuffer;
        for (Node* node = incoming->next.Get(); node != incoming.Get();)
        {
            Node* following = node->next.Get();
            buffer.Add(Ref<Node>(node));
            node = following;
        }
        incoming->next = incoming;
        incoming->prev = incoming;

        // Largest first. A heap sort stays inside the buffer whatever the comparisons answer.
        auto descending = [](const Ref<Node>& a, const Ref<Node>& b) {
            return CompareQueueEntries(b.Get()->item, a.Get()->item) < 0;
        };
        std::make_heap(buffer.begin(), buffer.end(), descending);
        std::sort_heap(buffer.begin(), buffer.end(), descending);

        // The batch is descending, so the cursor only moves backwards: one walk from the end.
        Node* cursor = queue->prev.Get();
        for (const Ref<Node>& added : buffer)
        {
            cursor = InsertionPoint(cursor, added.Get()->item);
            LinkSorted(*cursor, *added.Get());
        }
        buffer.Clear();
    }
};
} // namespace Tarnwell
