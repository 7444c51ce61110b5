/*
 * Searches a level's built-in bridges by name in array order, so the first of two entries with the
 * same name wins.
 */
#include "Game/Bridge/SavedBridges/BuiltInBridges.h"

namespace Game
{

Ref<BuiltInBridge> BuiltInBridges::Find(Ref<System::String> entryName)
{
    if (entries.IsNull() || entryName.IsNull())
        return nullptr;
    for (int32_t i = 0; i < entries->GetLength(); ++i)
    {
        Ref<BuiltInBridge> entry = (*entries)[i];
        // Empty slots and unnamed entries are skipped.
        if (!entry.IsNull() && !entry->name.IsNull() && System::String::Equals(entry->name, entryName))
            return entry;
    }
    return nullptr;
}

} // namespace Game
