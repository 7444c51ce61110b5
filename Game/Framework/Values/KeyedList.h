#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A short ordered table from text keys to objects, searched linearly, that remembers every key
// asked for and not found: such a key is added with a missing value, so the table afterwards shows
// which keys its callers expected. Meant for tens of entries. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class KeyedListEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedListEntry, System::Object, "Tarnwell", "KeyedListEntry")

    KeyedListEntry() = default;
    KeyedListEntry(Ref<System::String> entryKey, Ref<System::Object> entryValue)
        : key(entryKey)
        , value(entryValue)
    {
    }

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::Object>, value);
};

class KeyedList final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedList, System::Object, "Tarnwell", "KeyedList")

    using Entries = System::Collections::Generic::List<Ref<KeyedListEntry>>;

    KeyedList();

    // Entries keep insertion order; a key may appear more than once (Add does not check), and every
    // search takes the first entry whose key is ordinally equal (a null key equals only null). A
    // null entry put into items by other code fails the search with NullReferenceException.
    MIREL_FIELD(Ref<Entries>, items);

    void Add(Ref<System::String> key, Ref<System::Object> value);
    // The first equal entry's value, or a new entry at the end.
    void Set(Ref<System::String> key, Ref<System::Object> value);
    bool TryGetValue(Ref<System::String> key, Ref<System::Object>& value);
    bool ContainsKey(Ref<System::String> key);
    // The first equal entry's value; a key not present is appended with a null value (once: the
    // next call finds that entry) and null comes back.
    Ref<System::Object> GetOrRecordMissing(Ref<System::String> key);
    // Removes the first equal entry only.
    bool Remove(Ref<System::String> key);

    MIREL_METHOD(Add)
    MIREL_METHOD(Set)
    MIREL_METHOD(TryGetValue)
    MIREL_METHOD(ContainsKey)
    MIREL_METHOD(GetOrRecordMissing)
    MIREL_METHOD(Remove)

private:
    // The index of the first entry with an equal key, or -1.
    int32_t IndexOf(const Ref<System::String>& key);
};
} // namespace Tarnwell
