#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// An insertion-ordered map for the short maps of the game's components: two parallel lists,
// searched from the front with the stored key's own equality. Keys are not unique; a search finds
// the first. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

template <class TKey, class TValue>
class KeyedValueList final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(KeyedValueList, System::Object, "Tarnwell", "KeyedValueList", TKey, TValue)

    using KeyList = System::Collections::Generic::List<TKey>;
    using ValueList = System::Collections::Generic::List<TValue>;

    KeyedValueList() : keys(Ref<System::Object>(KeyList::New())), values(Ref<System::Object>(ValueList::New())) {}

    // The two lists, held as objects: the generic definition cannot name lists of its own
    // parameters. The value at each index belongs to the key at the same index.
    MIREL_FIELD_F(Ref<System::Object>, keys, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Object>, values, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Count() { return Keys().Count(); }
    // Appends without looking for the key.
    void Add(const TKey& key, const TValue& value)
    {
        Keys().Add(key);
        Values().Add(value);
    }
    // A stored null key raises NullReferenceException when the search reaches it.
    bool TryGetValue(const TKey& key, TValue& value)
    {
        const int32_t index = IndexOf(key);
        value = index >= 0 ? Values()[index] : TValue();
        return index >= 0;
    }
    bool ContainsKey(const TKey& key)
    {
        TValue ignored;
        return TryGetValue(key, ignored);
    }
    // The stored value, or the default appended under the key.
    TValue GetOrAdd(const TKey& key)
    {
        const int32_t index = IndexOf(key);
        if (index >= 0)
            return Values()[index];
        Add(key, TValue());
        return TValue();
    }
    // Replaces the first match's value, or appends the pair.
    void Set(const TKey& key, const TValue& value)
    {
        const int32_t index = IndexOf(key);
        if (index >= 0)
            Values()[index] = value;
        else
            Add(key, value);
    }
    void Clear()
    {
        Keys().Clear();
        Values().Clear();
    }
    MIREL_METHOD(get_Count)
    MIREL_METHOD(Add)
    MIREL_METHOD(TryGetValue)
    MIREL_METHOD(ContainsKey)
    MIREL_METHOD(GetOrAdd)
    MIREL_METHOD(Set)
    MIREL_METHOD(Clear)

private:
    KeyList& Keys() { return *static_cast<KeyList*>(keys.GetObject()); }
    ValueList& Values() { return *static_cast<ValueList*>(values.GetObject()); }

    // The stored key's typed equality, called with the searched key.
    static bool KeyEquals(const TKey& stored, const TKey& searched)
    {
        if constexpr (Mirel::ScriptRuntime::IsRef<TKey>::value)
        {
            if (stored.IsNull())
                Mirel::ScriptRuntime::ThrowNullReference();
            return stored->Equals(searched.GetObject());
        }
        else
            return stored == searched;
    }
    int32_t IndexOf(const TKey& key)
    {
        KeyList& list = Keys();
        const int32_t count = list.Count();
        for (int32_t i = 0; i < count; ++i)
            if (KeyEquals(list[i], key))
                return i;
        return -1;
    }
};

} // namespace Tarnwell
