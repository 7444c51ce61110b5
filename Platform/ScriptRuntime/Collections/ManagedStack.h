#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"

#include <iterator>

// The core library's last-in-first-out stack.

namespace System::Collections::Generic
{

// The core library's last-in-first-out stack (System.Collections.Generic.Stack`1) over one managed
// array that doubles when full. Walking it, by range-for or as IEnumerable, starts at the top.
// Pop and Peek on an empty stack raise InvalidOperationException "Stack empty.".
template <class T>
class Stack final : public Object, public IEnumerable
{
public:
    explicit Stack(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    Stack() = default;

    using Items = Mirel::ScriptRuntime::ManagedArray<T>;

    static Mirel::ScriptRuntime::RuntimeClass* StaticClass()
    {
        using namespace Mirel::ScriptRuntime;
        static std::atomic<RuntimeClass*> slot{nullptr};
        return CoreGenericInstanceClass<Stack, T>(slot, &CoreClasses::stackDefinition, &Describe);
    }

    static Stack* New() { return Mirel::ScriptRuntime::New<Stack>(); }

    int32_t Count() const { return _size; }
    int32_t get_Count() const { return _size; }

    void Push(const T& item)
    {
        if (_array.IsNull() || _size == _array->GetLength())
            Grow();
        _array->Data()[_size++] = item;
        ++_version;
    }
    T Pop()
    {
        if (_size == 0)
            Mirel::ScriptRuntime::Raise<InvalidOperationException>("Stack empty.");
        T* slot = &_array->Data()[--_size];
        T item = *slot;
        *slot = T(); // the stack keeps no reference to what it handed out
        ++_version;
        return item;
    }
    T Peek()
    {
        if (_size == 0)
            Mirel::ScriptRuntime::Raise<InvalidOperationException>("Stack empty.");
        return _array->Data()[_size - 1];
    }
    bool Contains(const T& item)
    {
        for (int32_t i = 0; i < _size; ++i)
        {
            if (Mirel::ScriptRuntime::ElementsEqual(_array->Data()[i], item))
                return true;
        }
        return false;
    }
    void Clear()
    {
        for (int32_t i = 0; i < _size; ++i)
            _array->Data()[i] = T();
        _size = 0;
        ++_version;
    }

    Ref<IEnumerator> GetEnumerator() override
    {
        return CollectionEnumerator::Make(this, _version, &Step, &VersionOf);
    }

    // Top first.
    std::reverse_iterator<T*> begin() { return std::reverse_iterator<T*>(Data() + _size); }
    std::reverse_iterator<T*> end() { return std::reverse_iterator<T*>(Data()); }

    Ref<Items> _array;
    int32_t _size = 0;
    int32_t _version = 0;

private:
    T* Data() { return _array.IsNull() ? nullptr : _array->Data(); }

    void Grow()
    {
        const int32_t capacity = _array.IsNull() ? 4 : _array->GetLength() * 2;
        Ref<Items> items = Items::New(capacity);
        for (int32_t i = 0; i < _size; ++i)
            items->Data()[i] = _array->Data()[i];
        _array = items;
    }

    static int32_t VersionOf(Object* collection) { return static_cast<Stack*>(collection)->_version; }
    static bool Step(CollectionEnumerator& enumerator)
    {
        auto* stack = static_cast<Stack*>(enumerator._collection.Get());
        const int32_t next = enumerator._state == 0 ? stack->_size - 1 : enumerator._index - 1;
        if (next < 0)
            return false;
        enumerator._index = next;
        enumerator._current = Mirel::ScriptRuntime::ElementAsObject(stack->_array->Data()[next]);
        return true;
    }

    static void Describe(Mirel::ScriptRuntime::RuntimeClass* klass)
    {
        using namespace Mirel::ScriptRuntime;
        AddFieldRecord(klass, "_array", kFieldPrivate, offsetof(Stack, _array), nullptr, &ResolveType<Ref<Items>>);
        AddFieldRecord(klass, "_size", kFieldPrivate, offsetof(Stack, _size), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "_version", kFieldPrivate, offsetof(Stack, _version), nullptr, &ResolveType<int32_t>);
        ClassBuilder builder(klass, false);
        builder.Method<&Stack::get_Count>("get_Count");
        builder.Method<&Stack::Clear>("Clear");
        builder.Method<&Stack::Contains>("Contains");
        builder.Method<&Stack::Push>("Push");
        builder.Method<&Stack::Pop>("Pop");
        builder.Method<&Stack::Peek>("Peek");
        builder.Method<&Stack::GetEnumerator>("GetEnumerator");
    }
};

} // namespace System::Collections::Generic
