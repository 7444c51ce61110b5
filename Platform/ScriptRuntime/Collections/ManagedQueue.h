#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"

#include <iterator>

// The core library's first-in-first-out queue.

namespace System::Collections::Generic
{

// The core library's first-in-first-out queue (System.Collections.Generic.Queue`1): a ring in one
// managed array that doubles when full. Walking it, by range-for or as IEnumerable, starts at the
// head (the next to leave). Dequeue and Peek on an empty queue raise InvalidOperationException
// "Queue empty.".
template <class T>
class Queue final : public Object, public IEnumerable
{
public:
    explicit Queue(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    Queue() = default;

    using Items = Mirel::ScriptRuntime::ManagedArray<T>;

    static Mirel::ScriptRuntime::RuntimeClass* StaticClass()
    {
        using namespace Mirel::ScriptRuntime;
        static std::atomic<RuntimeClass*> slot{nullptr};
        return CoreGenericInstanceClass<Queue, T>(slot, &CoreClasses::queueDefinition, &Describe);
    }

    static Queue* New() { return Mirel::ScriptRuntime::New<Queue>(); }

    int32_t Count() const { return _size; }
    int32_t get_Count() const { return _size; }

    void Enqueue(const T& item)
    {
        if (_array.IsNull() || _size == _array->GetLength())
            Grow();
        _array->Data()[_tail] = item;
        _tail = (_tail + 1) % _array->GetLength();
        ++_size;
        ++_version;
    }
    T Dequeue()
    {
        if (_size == 0)
            Mirel::ScriptRuntime::Raise<InvalidOperationException>("Queue empty.");
        T* slot = &_array->Data()[_head];
        T item = *slot;
        *slot = T(); // the queue keeps no reference to what it handed out
        _head = (_head + 1) % _array->GetLength();
        --_size;
        ++_version;
        return item;
    }
    T Peek()
    {
        if (_size == 0)
            Mirel::ScriptRuntime::Raise<InvalidOperationException>("Queue empty.");
        return _array->Data()[_head];
    }
    bool Contains(const T& item)
    {
        for (int32_t i = 0; i < _size; ++i)
        {
            if (Mirel::ScriptRuntime::ElementsEqual(At(i), item))
                return true;
        }
        return false;
    }
    void Clear()
    {
        for (int32_t i = 0; i < _size; ++i)
            At(i) = T();
        _head = 0;
        _tail = 0;
        _size = 0;
        ++_version;
    }

    Ref<IEnumerator> GetEnumerator() override
    {
        return CollectionEnumerator::Make(this, _version, &Step, &VersionOf);
    }

    // The i-th element from the head.
    T& At(int32_t i) { return _array->Data()[(_head + i) % _array->GetLength()]; }

    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        Iterator(Queue* queue, int32_t i)
            : m_Queue(queue)
            , m_Index(i)
        {
        }
        T& operator*() const { return m_Queue->At(m_Index); }
        Iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Index == other.m_Index; }

    private:
        Queue* m_Queue;
        int32_t m_Index;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, _size); }

    Ref<Items> _array;
    int32_t _head = 0;
    int32_t _tail = 0;
    int32_t _size = 0;
    int32_t _version = 0;

private:
    void Grow()
    {
        const int32_t capacity = _array.IsNull() ? 4 : _array->GetLength() * 2;
        Ref<Items> items = Items::New(capacity);
        for (int32_t i = 0; i < _size; ++i)
            items->Data()[i] = At(i);
        _array = items;
        _head = 0;
        _tail = _size;
    }

    static int32_t VersionOf(Object* collection) { return static_cast<Queue*>(collection)->_version; }
    static bool Step(CollectionEnumerator& enumerator)
    {
        auto* queue = static_cast<Queue*>(enumerator._collection.Get());
        const int32_t next = enumerator._state == 0 ? 0 : enumerator._index + 1;
        if (next >= queue->_size)
            return false;
        enumerator._index = next;
        enumerator._current = Mirel::ScriptRuntime::ElementAsObject(queue->At(next));
        return true;
    }

    static void Describe(Mirel::ScriptRuntime::RuntimeClass* klass)
    {
        using namespace Mirel::ScriptRuntime;
        AddFieldRecord(klass, "_array", kFieldPrivate, offsetof(Queue, _array), nullptr, &ResolveType<Ref<Items>>);
        AddFieldRecord(klass, "_head", kFieldPrivate, offsetof(Queue, _head), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "_tail", kFieldPrivate, offsetof(Queue, _tail), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "_size", kFieldPrivate, offsetof(Queue, _size), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "_version", kFieldPrivate, offsetof(Queue, _version), nullptr, &ResolveType<int32_t>);
        ClassBuilder builder(klass, false);
        builder.Method<&Queue::get_Count>("get_Count");
        builder.Method<&Queue::Clear>("Clear");
        builder.Method<&Queue::Contains>("Contains");
        builder.Method<&Queue::Enqueue>("Enqueue");
        builder.Method<&Queue::Dequeue>("Dequeue");
        builder.Method<&Queue::Peek>("Peek");
        builder.Method<&Queue::GetEnumerator>("GetEnumerator");
    }
};

} // namespace System::Collections::Generic
