#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"

#include <iterator>

// The core library's doubly linked list and its nodes.

namespace System::Collections::Generic
{

template <class T>
class LinkedList;

// One node of a LinkedList (System.Collections.Generic.LinkedListNode`1): a handle that stays valid
// while its value moves nowhere, so callers can keep it and remove or insert beside it in constant
// time. Next and Previous are null at the ends; List is null while the node is in no list.
template <class T>
class LinkedListNode final : public Object
{
public:
    explicit LinkedListNode(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    LinkedListNode() = default;
    explicit LinkedListNode(const T& value)
        : item(value)
    {
    }

    static Mirel::ScriptRuntime::RuntimeClass* StaticClass()
    {
        using namespace Mirel::ScriptRuntime;
        static std::atomic<RuntimeClass*> slot{nullptr};
        return CoreGenericInstanceClass<LinkedListNode, T>(slot, &CoreClasses::linkedListNodeDefinition, &Describe);
    }

    static LinkedListNode* New(const T& value) { return Mirel::ScriptRuntime::New<LinkedListNode>(value); }

    Ref<LinkedList<T>> get_List() { return list; }
    Ref<LinkedListNode> get_Next() { return next.IsNull() || next.Get() == list->head.Get() ? nullptr : next; }
    Ref<LinkedListNode> get_Previous() { return prev.IsNull() || this == list->head.Get() ? nullptr : prev; }
    T get_Value() { return item; }
    void set_Value(const T& value) { item = value; }
    T& Value() { return item; }

    Ref<LinkedList<T>> list;
    // In a list the nodes form a ring: the last node's next is the head, the head's prev the last.
    Ref<LinkedListNode> next;
    Ref<LinkedListNode> prev;
    T item{};

private:
    static void Describe(Mirel::ScriptRuntime::RuntimeClass* klass)
    {
        using namespace Mirel::ScriptRuntime;
        AddFieldRecord(klass, "list", kFieldAssembly, offsetof(LinkedListNode, list), nullptr,
                       &ResolveType<Ref<LinkedList<T>>>);
        AddFieldRecord(klass, "next", kFieldAssembly, offsetof(LinkedListNode, next), nullptr,
                       &ResolveType<Ref<LinkedListNode>>);
        AddFieldRecord(klass, "prev", kFieldAssembly, offsetof(LinkedListNode, prev), nullptr,
                       &ResolveType<Ref<LinkedListNode>>);
        AddFieldRecord(klass, "item", kFieldAssembly, offsetof(LinkedListNode, item), nullptr, &ResolveType<T>);
        ClassBuilder builder(klass, false);
        builder.Method<&LinkedListNode::get_List>("get_List");
        builder.Method<&LinkedListNode::get_Next>("get_Next");
        builder.Method<&LinkedListNode::get_Previous>("get_Previous");
        builder.Method<&LinkedListNode::get_Value>("get_Value");
        builder.Method<&LinkedListNode::set_Value>("set_Value");
    }
};

// The core library's doubly linked list (System.Collections.Generic.LinkedList`1). Adding, removing
// and inserting beside a node are constant time. A node that belongs to a list cannot be added
// again, "The LinkedList node already belongs to a LinkedList."; a node of another list (or of
// none) given where a node of this one is expected raises "The LinkedList node does not belong to
// current LinkedList."; both InvalidOperationException. A null node raises ArgumentNullException.
// Removing takes the node out of the list (List, Next and Previous null) and leaves its value.
template <class T>
class LinkedList final : public Object, public IEnumerable
{
public:
    explicit LinkedList(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    LinkedList() = default;

    using Node = LinkedListNode<T>;

    static Mirel::ScriptRuntime::RuntimeClass* StaticClass()
    {
        using namespace Mirel::ScriptRuntime;
        static std::atomic<RuntimeClass*> slot{nullptr};
        return CoreGenericInstanceClass<LinkedList, T>(slot, &CoreClasses::linkedListDefinition, &Describe);
    }

    static LinkedList* New() { return Mirel::ScriptRuntime::New<LinkedList>(); }

    int32_t Count() const { return count; }
    int32_t get_Count() const { return count; }
    // Null when the list is empty.
    Ref<Node> get_First() { return head; }
    Ref<Node> get_Last() { return head.IsNull() ? nullptr : head->prev; }

    Ref<Node> AddFirst(const T& value)
    {
        Ref<Node> node = Node::New(value);
        AddFirst(node);
        return node;
    }
    void AddFirst(const Ref<Node>& node)
    {
        CheckNewNode(node);
        if (head.IsNull())
            InsertIntoEmpty(node);
        else
        {
            InsertBefore(head, node);
            head = node;
        }
    }
    Ref<Node> AddLast(const T& value)
    {
        Ref<Node> node = Node::New(value);
        AddLast(node);
        return node;
    }
    void AddLast(const Ref<Node>& node)
    {
        CheckNewNode(node);
        if (head.IsNull())
            InsertIntoEmpty(node);
        else
            InsertBefore(head, node);
    }
    Ref<Node> AddAfter(const Ref<Node>& node, const T& value)
    {
        Ref<Node> added = Node::New(value);
        AddAfter(node, added);
        return added;
    }
    void AddAfter(const Ref<Node>& node, const Ref<Node>& newNode)
    {
        CheckOwnNode(node);
        CheckNewNode(newNode);
        InsertBefore(node->next, newNode);
    }
    Ref<Node> AddBefore(const Ref<Node>& node, const T& value)
    {
        Ref<Node> added = Node::New(value);
        AddBefore(node, added);
        return added;
    }
    void AddBefore(const Ref<Node>& node, const Ref<Node>& newNode)
    {
        CheckOwnNode(node);
        CheckNewNode(newNode);
        InsertBefore(node, newNode);
        if (node.Get() == head.Get())
            head = newNode;
    }

    void Remove(const Ref<Node>& node)
    {
        CheckOwnNode(node);
        Unlink(node);
    }
    // Removes the first node holding the value; false when none does.
    bool Remove(const T& value)
    {
        Ref<Node> node = Find(value);
        if (node.IsNull())
            return false;
        Unlink(node);
        return true;
    }
    void RemoveFirst()
    {
        if (head.IsNull())
            Mirel::ScriptRuntime::Raise<InvalidOperationException>("The LinkedList is empty.");
        Unlink(head);
    }
    void RemoveLast()
    {
        if (head.IsNull())
            Mirel::ScriptRuntime::Raise<InvalidOperationException>("The LinkedList is empty.");
        Unlink(head->prev);
    }
    // The first (or last) node holding the value, or null.
    Ref<Node> Find(const T& value)
    {
        for (Node* node : Nodes())
        {
            if (Mirel::ScriptRuntime::ElementsEqual(node->item, value))
                return node;
        }
        return nullptr;
    }
    Ref<Node> FindLast(const T& value)
    {
        if (head.IsNull())
            return nullptr;
        Node* node = head->prev.Get();
        for (int32_t i = 0; i < count; ++i, node = node->prev.Get())
        {
            if (Mirel::ScriptRuntime::ElementsEqual(node->item, value))
                return node;
        }
        return nullptr;
    }
    bool Contains(const T& value) { return !Find(value).IsNull(); }
    // Every node leaves the list, as Remove leaves it.
    void Clear()
    {
        Ref<Node> node = head;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Node> next = node->next;
            Detach(*node);
            node = next;
        }
        head = nullptr;
        count = 0;
        ++version;
    }

    Ref<IEnumerator> GetEnumerator() override
    {
        return CollectionEnumerator::Make(this, version, &Step, &VersionOf);
    }

    // Range-for over the values, first to last.
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        Iterator(Node* node, int32_t remaining)
            : m_Node(node)
            , m_Remaining(remaining)
        {
        }
        T& operator*() const { return m_Node->item; }
        Iterator& operator++()
        {
            m_Node = m_Node->next.Get();
            --m_Remaining;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Remaining == other.m_Remaining; }

    private:
        Node* m_Node;
        int32_t m_Remaining;
    };
    Iterator begin() { return Iterator(head.Get(), count); }
    Iterator end() { return Iterator(nullptr, 0); }

    // Range-for over the nodes, first to last.
    struct NodeRange
    {
        struct NodeIterator
        {
            Node* node;
            int32_t remaining;
            Node* operator*() const { return node; }
            NodeIterator& operator++()
            {
                node = node->next.Get();
                --remaining;
                return *this;
            }
            bool operator==(const NodeIterator& other) const { return remaining == other.remaining; }
        };
        Node* first;
        int32_t count;
        NodeIterator begin() const { return {first, count}; }
        NodeIterator end() const { return {nullptr, 0}; }
    };
    NodeRange Nodes() { return NodeRange{head.Get(), count}; }

    Ref<Node> head;
    int32_t count = 0;
    int32_t version = 0;

private:
    void CheckNewNode(const Ref<Node>& node)
    {
        if (node.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("node");
        if (!node->list.IsNull())
            Mirel::ScriptRuntime::Raise<InvalidOperationException>("The LinkedList node already belongs to a LinkedList.");
    }
    void CheckOwnNode(const Ref<Node>& node)
    {
        if (node.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("node");
        if (node->list.Get() != this)
            Mirel::ScriptRuntime::Raise<InvalidOperationException>(
                "The LinkedList node does not belong to current LinkedList.");
    }
    void InsertIntoEmpty(const Ref<Node>& node)
    {
        node->next = node;
        node->prev = node;
        node->list = this;
        head = node;
        ++count;
        ++version;
    }
    // The node by value, as in Unlink: AddAfter passes node->next, which the insertion rewrites.
    void InsertBefore(Ref<Node> node, const Ref<Node>& newNode)
    {
        newNode->next = node;
        newNode->prev = node->prev;
        node->prev->next = newNode;
        node->prev = newNode;
        newNode->list = this;
        ++count;
        ++version;
    }
    // By value: callers pass the list's own links (head, head->prev), which the unlinking rewrites.
    void Unlink(Ref<Node> node)
    {
        if (node->next.Get() == node.Get())
            head = nullptr;
        else
        {
            node->next->prev = node->prev;
            node->prev->next = node->next;
            if (head.Get() == node.Get())
                head = node->next;
        }
        Detach(*node);
        --count;
        ++version;
    }
    static void Detach(Node& node)
    {
        node.list = nullptr;
        node.next = nullptr;
        node.prev = nullptr;
    }

    static int32_t VersionOf(Object* collection) { return static_cast<LinkedList*>(collection)->version; }
    static bool Step(CollectionEnumerator& enumerator)
    {
        auto* list = static_cast<LinkedList*>(enumerator._collection.Get());
        Node* next;
        if (enumerator._state == 0)
            next = list->head.Get();
        else
        {
            next = static_cast<Node*>(enumerator._node.Get())->next.Get();
            if (next == list->head.Get())
                next = nullptr;
        }
        if (next == nullptr)
            return false;
        enumerator._node = Ref<Object>(next);
        enumerator._current = Mirel::ScriptRuntime::ElementAsObject(next->item);
        return true;
    }

    static void Describe(Mirel::ScriptRuntime::RuntimeClass* klass)
    {
        using namespace Mirel::ScriptRuntime;
        AddFieldRecord(klass, "head", kFieldAssembly, offsetof(LinkedList, head), nullptr, &ResolveType<Ref<Node>>);
        AddFieldRecord(klass, "count", kFieldAssembly, offsetof(LinkedList, count), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "version", kFieldAssembly, offsetof(LinkedList, version), nullptr, &ResolveType<int32_t>);
        ClassBuilder builder(klass, false);
        builder.Method<&LinkedList::get_Count>("get_Count");
        builder.Method<&LinkedList::get_First>("get_First");
        builder.Method<&LinkedList::get_Last>("get_Last");
        builder.Method<static_cast<Ref<Node> (LinkedList::*)(const T&)>(&LinkedList::AddFirst)>("AddFirst");
        builder.Method<static_cast<Ref<Node> (LinkedList::*)(const T&)>(&LinkedList::AddLast)>("AddLast");
        builder.Method<static_cast<void (LinkedList::*)(const Ref<Node>&)>(&LinkedList::Remove)>("Remove");
        builder.Method<&LinkedList::RemoveFirst>("RemoveFirst");
        builder.Method<&LinkedList::RemoveLast>("RemoveLast");
        builder.Method<&LinkedList::Find>("Find");
        builder.Method<&LinkedList::Contains>("Contains");
        builder.Method<&LinkedList::Clear>("Clear");
        builder.Method<&LinkedList::GetEnumerator>("GetEnumerator");
    }
};

} // namespace System::Collections::Generic
