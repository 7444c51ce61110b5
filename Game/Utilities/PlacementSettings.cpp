/*
 * Scans an owner's entries in order for one fixed key and hands back the value found, or raises.
 */
#include "Game/Utilities/PlacementSettings.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{

Ref<System::String> DefaultEntryLookup::Lookup(Ref<Tarnwell::KeyedValues> owner, Ref<System::String>& value)
{
    if (owner.IsNull() || owner->entries.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    Ref<System::String> key(System::String::New(kEntryKey));
    const int32_t count = owner->entries->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<Tarnwell::KeyedValueEntry>& entry = owner->entries->Data()[i];
        // Null entries are skipped, and the first match ends the scan, so a later entry with the
        // same key is not reached.
        if (!entry.IsNull() && System::String::Equals(entry->key, key))
        {
            value = entry->value;
            return value;
        }
    }
    // The caller's value is still untouched here.
    Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("%s", kNoEntry);
}

} // namespace Game
