/*
 * Searches the entry list from the front through IndexOf, so with duplicate keys the earliest
 * entry hides the later ones from reads, Set and Remove.
 */
#include "Game/Framework/Values/KeyedList.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

KeyedList::KeyedList()
    : items(Entries::New())
{
}

int32_t KeyedList::IndexOf(const Ref<System::String>& key)
{
    const int32_t count = items->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // Ref's arrow raises NullReferenceException for a null entry.
        if (System::String::Equals((*items)[i]->key, key))
            return i;
    }
    return -1;
}

void KeyedList::Add(Ref<System::String> key, Ref<System::Object> value)
{
    items->Add(SR::New<KeyedListEntry>(key, value));
}

void KeyedList::Set(Ref<System::String> key, Ref<System::Object> value)
{
    const int32_t index = IndexOf(key);
    if (index < 0)
        Add(key, value);
    else
        (*items)[index]->value = value;
}

bool KeyedList::TryGetValue(Ref<System::String> key, Ref<System::Object>& value)
{
    const int32_t index = IndexOf(key);
    if (index < 0)
    {
        value = nullptr;
        return false;
    }
    value = (*items)[index]->value;
    return true;
}

bool KeyedList::ContainsKey(Ref<System::String> key)
{
    return IndexOf(key) >= 0;
}

Ref<System::Object> KeyedList::GetOrRecordMissing(Ref<System::String> key)
{
    const int32_t index = IndexOf(key);
    if (index >= 0)
        return (*items)[index]->value;
    // From now on ContainsKey and TryGetValue return true for this key, with a null value, and Set
    // fills this same entry instead of appending another.
    Add(key, nullptr);
    return nullptr;
}

bool KeyedList::Remove(Ref<System::String> key)
{
    const int32_t index = IndexOf(key);
    if (index < 0)
        return false;
    // Later entries move down one place and keep their order. With keys a, b, a, removing a leaves
    // b, a, so ContainsKey still finds a.
    items->RemoveAt(index);
    return true;
}
} // namespace Tarnwell
