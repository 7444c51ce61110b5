#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"

#include <iterator>

// The core library's set of distinct elements.

namespace System::Collections::Generic
{

// The core library's set of distinct elements (System.Collections.Generic.HashSet`1): the keys of
// a dictionary, hashed and compared as dictionary keys are (objects by GetHashCode and Equals,
// values by their bits and operator ==). Walking it, by range-for or as IEnumerable, gives the
// elements in the order of their slots: insertion order until an element is removed, whose slot
// the next addition takes.
template <class T>
class HashSet final : public Object, public IEnumerable
{
public:
    explicit HashSet(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    HashSet() = default;

    using Table = Dictionary<T, bool>;

    static Mirel::ScriptRuntime::RuntimeClass* StaticClass()
    {
        using namespace Mirel::ScriptRuntime;
        static std::atomic<RuntimeClass*> slot{nullptr};
        return CoreGenericInstanceClass<HashSet, T>(slot, &CoreClasses::hashSetDefinition, &Describe);
    }

    static HashSet* New() { return Mirel::ScriptRuntime::New<HashSet>(); }

    int32_t Count() const { return _table.IsNull() ? 0 : _table->Count(); }
    int32_t get_Count() const { return Count(); }

    // False, and the set unchanged, when the element is there already.
    bool Add(const T& item)
    {
        if (_table.IsNull())
            _table = Table::New();
        return _table->TryAdd(item, true);
    }
    bool Remove(const T& item) { return !_table.IsNull() && _table->Remove(item); }
    bool Contains(const T& item) { return !_table.IsNull() && _table->ContainsKey(item); }
    void Clear()
    {
        if (!_table.IsNull())
            _table->Clear();
    }
    // Empties the set and keeps its storage for the next elements.
    void ClearKeepingStorage()
    {
        if (!_table.IsNull())
            _table->ClearKeepingStorage();
    }

    Ref<IEnumerator> GetEnumerator() override
    {
        return CollectionEnumerator::Make(this, Version(), &Step, &VersionOf);
    }

    int32_t SlotCount() const { return _table.IsNull() ? 0 : _table->count; }
    bool SlotUsed(int32_t slot) const { return (*_table->hashes)[slot] >= 0; }
    T& SlotElement(int32_t slot) const { return (*_table->keys)[slot]; }
    int32_t Version() const { return _table.IsNull() ? 0 : _table->version; }

    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        Iterator(const HashSet* set, int32_t slot)
            : m_Set(set)
            , m_Slot(slot)
        {
            SkipFree();
        }
        T& operator*() const { return m_Set->SlotElement(m_Slot); }
        Iterator& operator++()
        {
            ++m_Slot;
            SkipFree();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Slot == other.m_Slot; }

    private:
        void SkipFree()
        {
            while (m_Slot < m_Set->SlotCount() && !m_Set->SlotUsed(m_Slot))
                ++m_Slot;
        }
        const HashSet* m_Set;
        int32_t m_Slot;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, SlotCount()); }

    Ref<Table> _table;

private:
    static int32_t VersionOf(Object* collection) { return static_cast<HashSet*>(collection)->Version(); }
    static bool Step(CollectionEnumerator& enumerator)
    {
        auto* set = static_cast<HashSet*>(enumerator._collection.Get());
        int32_t slot = enumerator._state == 0 ? 0 : enumerator._index + 1;
        while (slot < set->SlotCount() && !set->SlotUsed(slot))
            ++slot;
        if (slot >= set->SlotCount())
            return false;
        enumerator._index = slot;
        enumerator._current = Mirel::ScriptRuntime::ElementAsObject(set->SlotElement(slot));
        return true;
    }

    static void Describe(Mirel::ScriptRuntime::RuntimeClass* klass)
    {
        using namespace Mirel::ScriptRuntime;
        AddFieldRecord(klass, "_table", kFieldPrivate, offsetof(HashSet, _table), nullptr, &ResolveType<Ref<Table>>);
        ClassBuilder builder(klass, false);
        builder.Method<&HashSet::get_Count>("get_Count");
        builder.Method<&HashSet::Clear>("Clear");
        builder.Method<&HashSet::Contains>("Contains");
        builder.Method<&HashSet::Add>("Add");
        builder.Method<&HashSet::Remove>("Remove");
        builder.Method<&HashSet::GetEnumerator>("GetEnumerator");
    }
};

} // namespace System::Collections::Generic
