#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"

#include <atomic>
#include <utility>

// The core library's generic list, and the classes of generic instances.

namespace Mirel::ScriptRuntime
{

struct GenericInstanceDescription
{
    RuntimeClass* definition;
    std::vector<RuntimeClass*> arguments;
    uint32_t instanceSize;
    ConstructFunction constructUninitialized;
    ConstructFunction constructDefault;
    void (*describe)(RuntimeClass* klass);
};

// The class of one instance of a generic definition, made once (under the metadata lock) into the
// given slot.
RuntimeClass* GetGenericInstanceClass(std::atomic<RuntimeClass*>& slot, const GenericInstanceDescription& description);

// The class of Self, the instance of a core library generic definition over Arguments: one atomic
// load once it is made. Self has the uninitialised and the default constructor; describe enters
// its field records.
template <class Self, class... Arguments>
RuntimeClass* CoreGenericInstanceClass(std::atomic<RuntimeClass*>& slot, RuntimeClass* CoreClasses::*definition,
                                       void (*describe)(RuntimeClass* klass))
{
    RuntimeClass* klass = slot.load(std::memory_order_acquire);
    if (klass != nullptr)
        return klass;
    return GetGenericInstanceClass(slot, GenericInstanceDescription{
                                             GetCoreClasses().*definition,
                                             {ResolveClass<Arguments>()...},
                                             sizeof(Self),
                                             [](void* memory) { new (memory) Self(UninitializedTag{}); },
                                             [](void* memory) { new (memory) Self; },
                                             describe,
                                         });
}

[[noreturn]] void ThrowArgumentOutOfRange(const char* parameter);
// ArgumentNullException naming the parameter (ManagedGenericCollections.cpp).
[[noreturn]] void ThrowArgumentNullParameter(const char* parameter);

} // namespace Mirel::ScriptRuntime

namespace System::Collections::Generic
{

// The core library's generic list. Its fields are laid out as compiled scripts and the field
// serializer expect: after the header the items array (offset 16, the second declared field),
// the signed 32-bit count (offset 24) and version (offset 28).
template <class T>
class List : public Object
{
public:
    explicit List(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    List() = default;

    using Items = Mirel::ScriptRuntime::ManagedArray<T>;

    static Mirel::ScriptRuntime::RuntimeClass* StaticClass()
    {
        using namespace Mirel::ScriptRuntime;
        static std::atomic<RuntimeClass*> slot{nullptr};
        if (RuntimeClass* klass = slot.load(std::memory_order_acquire))
            return klass;
        // The item array's C++ type names its class first: arrays that internal calls make for a
        // list they fill (component queries) are then of the type the list reads them as.
        Items::StaticClass();
        return CoreGenericInstanceClass<List, T>(slot, &CoreClasses::listDefinition, &Describe);
    }

    static List* New() { return Mirel::ScriptRuntime::New<List>(); }
    // An empty list with room for capacity items before it grows; a negative capacity raises
    // ArgumentOutOfRangeException.
    static List* New(int32_t capacity)
    {
        if (capacity < 0)
            Mirel::ScriptRuntime::ThrowArgumentOutOfRange("capacity");
        List* list = New();
        if (capacity > 0)
            list->_items = Items::New(capacity);
        return list;
    }
    // How many items the list holds before it grows.
    int32_t get_Capacity() const { return _items.IsNull() ? 0 : _items->GetLength(); }

    int32_t Count() const { return _size; }
    int32_t get_Count() const { return _size; }

    void Add(const T& item)
    {
        if (_items.IsNull() || _size == _items->GetLength())
            Grow(_size + 1);
        _items->Data()[_size++] = item;
        ++_version;
    }
    T& operator[](int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            Mirel::ScriptRuntime::ThrowArgumentOutOfRange("index");
        return _items->Data()[index];
    }
    T get_Item(int32_t index) { return (*this)[index]; }
    void set_Item(int32_t index, const T& item)
    {
        (*this)[index] = item;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            Mirel::ScriptRuntime::ThrowArgumentOutOfRange("index");
        T* data = _items->Data();
        for (int32_t i = index; i + 1 < _size; ++i)
            data[i] = data[i + 1];
        data[--_size] = T();
        ++_version;
    }
    void Clear()
    {
        for (int32_t i = 0; i < _size; ++i)
            _items->Data()[i] = T();
        _size = 0;
        ++_version;
    }
    // Sorts in place by a comparison delegate (int(T, T): negative, zero or positive), as
    // List.Sort(Comparison) does: not stable. Heap sort, so every element stays in the list's own
    // array (where the collector sees it) while the comparison runs, and a comparison that answers
    // inconsistently leaves the elements in some order instead of reading past the list.
    template <class Comparison>
    void Sort(const Ref<Comparison>& comparison)
    {
        if (comparison.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("comparison");
        T* data = begin();
        auto less = [&comparison](const T& a, const T& b) { return comparison->Invoke(a, b) < 0; };
        auto siftDown = [&](int32_t root, int32_t size) {
            while (true)
            {
                int32_t largest = root;
                const int32_t left = 2 * root + 1;
                const int32_t right = left + 1;
                if (left < size && less(data[largest], data[left]))
                    largest = left;
                if (right < size && less(data[largest], data[right]))
                    largest = right;
                if (largest == root)
                    return;
                std::swap(data[root], data[largest]);
                root = largest;
            }
        };
        for (int32_t i = _size / 2 - 1; i >= 0; --i)
            siftDown(i, _size);
        for (int32_t end = _size - 1; end > 0; --end)
        {
            std::swap(data[0], data[end]);
            siftDown(0, end);
        }
        ++_version;
    }
    T* begin() { return _items.IsNull() ? nullptr : _items->Data(); }
    T* end() { return begin() + _size; }

    static constexpr int32_t _defaultCapacity = 4;
    Ref<Items> _items;
    int32_t _size = 0;
    int32_t _version = 0;
    Ref<Object> _syncRoot;
    static inline Ref<Items> _emptyArray;

private:
    void Grow(int32_t minimum)
    {
        int32_t capacity = _items.IsNull() ? _defaultCapacity : _items->GetLength() * 2;
        if (capacity < minimum)
            capacity = minimum;
        Ref<Items> items = Items::New(capacity);
        for (int32_t i = 0; i < _size; ++i)
            items->Data()[i] = _items->Data()[i];
        _items = items;
    }

    static void Describe(Mirel::ScriptRuntime::RuntimeClass* klass)
    {
        using namespace Mirel::ScriptRuntime;
        static int32_t s_DefaultCapacity = _defaultCapacity;
        AddFieldRecord(klass, "_defaultCapacity", kFieldPrivate | kFieldStatic | kFieldLiteral | kFieldHasDefault, -1,
                       &s_DefaultCapacity, &ResolveType<int32_t>);
        AddFieldRecord(klass, "_items", kFieldPrivate, offsetof(List, _items), nullptr, &ResolveType<Ref<Items>>);
        AddFieldRecord(klass, "_size", kFieldPrivate, offsetof(List, _size), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "_version", kFieldPrivate, offsetof(List, _version), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "_syncRoot", kFieldPrivate, offsetof(List, _syncRoot), nullptr, &ResolveType<Ref<Object>>);
        AddFieldRecord(klass, "_emptyArray", kFieldPrivate | kFieldStatic | kFieldInitOnly, -1, &_emptyArray,
                       &ResolveType<Ref<Items>>);
        ClassBuilder builder(klass, false);
        builder.Method<&List::get_Count>("get_Count");
        builder.Method<&List::get_Capacity>("get_Capacity");
        builder.Method<&List::Clear>("Clear");
        builder.Method<&List::Add>("Add");
        builder.Method<&List::get_Item>("get_Item");
        builder.Method<&List::set_Item>("set_Item");
        builder.Method<&List::RemoveAt>("RemoveAt");
    }
};

} // namespace System::Collections::Generic
