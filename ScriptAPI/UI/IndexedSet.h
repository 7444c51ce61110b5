#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// MirelEngine.UI.IndexedSet: an ordered set with constant-time membership test, insertion and
// removal, for the UI library's rebuild queues and per-canvas lists. The list keeps the order,
// the map each item's index in it; removal moves the last item into the hole, so it costs
// constant time and changes the order of what remains. Callers iterate by index: enumeration is
// not offered. Main thread only.
namespace MirelEngine::UI
{
using Mirel::ScriptRuntime::Ref;

template <class T>
class IndexedSet final : public System::Object
{
    MIREL_GENERIC_CLASS(IndexedSet, System::Object, "MirelEngine.UI", "IndexedSet", T)

    using ItemList = System::Collections::Generic::List<T>;
    using IndexMap = System::Collections::Generic::Dictionary<T, int32_t>;
    using Comparison = Mirel::ScriptRuntime::Delegate<int32_t(T, T)>;
    using Predicate = Mirel::ScriptRuntime::Delegate<bool(T)>;

    MIREL_FIELD_F(Ref<ItemList>, m_List, Mirel::ScriptRuntime::kFieldPrivate) = ItemList::New();
    MIREL_FIELD_F(Ref<IndexMap>, m_Dictionary, Mirel::ScriptRuntime::kFieldPrivate) = IndexMap::New();

    // A present item raises the map's duplicate-key error and leaves the set as it was.
    void Add(const T& item)
    {
        m_Dictionary->Add(item, m_List->Count());
        m_List->Add(item);
    }
    bool AddUnique(const T& item)
    {
        if (m_Dictionary->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(const T& item)
    {
        int32_t index = -1;
        if (!m_Dictionary->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    // The former last item takes the removed one's place.
    void RemoveAt(int32_t index)
    {
        ItemList& list = *m_List;
        T item = list[index];
        m_Dictionary->Remove(item);
        const int32_t last = list.Count() - 1;
        if (index != last)
        {
            T moved = list[last];
            list[index] = moved;
            m_Dictionary->Set(moved, index);
        }
        list.RemoveAt(last);
    }
    bool Contains(const T& item) { return m_Dictionary->ContainsKey(item); }
    int32_t IndexOf(const T& item)
    {
        int32_t index = -1;
        return m_Dictionary->TryGetValue(item, index) ? index : -1;
    }
    int32_t get_Count() { return m_List->Count(); }
    int32_t Count() { return m_List->Count(); }
    bool get_IsReadOnly() { return false; }
    // Out of range raises the list's range error.
    T get_Item(int32_t index) { return (*m_List)[index]; }
    T operator[](int32_t index) { return (*m_List)[index]; }
    void set_Item(int32_t index, const T& item)
    {
        T old = (*m_List)[index];
        m_Dictionary->Remove(old);
        (*m_List)[index] = item;
        m_Dictionary->Set(item, index);
    }
    void Clear()
    {
        m_List->Clear();
        m_Dictionary->Clear();
    }
    void CopyTo(Ref<Mirel::ScriptRuntime::ManagedArray<T>> array, int32_t arrayIndex)
    {
        if (array.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("array");
        const int32_t count = m_List->Count();
        if (arrayIndex < 0 || arrayIndex > array->GetLength() || array->GetLength() - arrayIndex < count)
            Mirel::ScriptRuntime::ThrowArgumentOutOfRange("arrayIndex");
        for (int32_t i = 0; i < count; ++i)
            array->Data()[arrayIndex + i] = (*m_List)[i];
    }
    [[noreturn]] void Insert(int32_t, const T&)
    {
        Mirel::ScriptRuntime::Raise<System::NotSupportedException>(
            "An indexed set keeps its own order; Insert is not supported.");
    }
    [[noreturn]] Ref<System::Object> GetEnumerator() { Mirel::ScriptRuntime::Raise<System::NotImplementedException>(); }
    // Not stable; every item's index is written anew afterwards.
    void Sort(Ref<Comparison> comparison)
    {
        m_List->Sort(comparison);
        const int32_t count = m_List->Count();
        for (int32_t i = 0; i < count; ++i)
            m_Dictionary->Set((*m_List)[i], i);
    }
    // The former last item moves into a removed item's slot, so that slot is tested again.
    void RemoveAll(Ref<Predicate> match)
    {
        int32_t i = 0;
        while (i < m_List->Count())
        {
            T item = (*m_List)[i];
            if (match->Invoke(item))
                Remove(item);
            else
                ++i;
        }
    }

    MIREL_METHOD(Add)
    MIREL_METHOD(AddUnique)
    MIREL_METHOD(Remove)
    MIREL_METHOD(RemoveAt)
    MIREL_METHOD(Contains)
    MIREL_METHOD(IndexOf)
    MIREL_METHOD(get_Count)
    MIREL_METHOD(get_IsReadOnly)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(set_Item)
    MIREL_METHOD(Clear)
    MIREL_METHOD(CopyTo)
    MIREL_METHOD(Insert)
    MIREL_METHOD(GetEnumerator)
    MIREL_METHOD(Sort)
    MIREL_METHOD(RemoveAll)
};

} // namespace MirelEngine::UI
