/*
 * Scans the entry array in order and compares names, so an unset array or an empty slot simply
 * counts as no match.
 */
#include "Game/Replay/Playback/ReplayPrefabLibrary.h"

namespace Game
{

Ref<ReplayPrefabEntry> ReplayPrefabLibrary::FindEntry(Ref<System::String> name)
{
    if (entries.IsNull())
        return nullptr;
    for (int32_t i = 0; i < entries->GetLength(); ++i)
    {
        Ref<ReplayPrefabEntry> entry = (*entries)[i];
        if (!entry.IsNull() && System::String::Equals(entry->name, name))
            return entry;
    }
    return nullptr;
}
} // namespace Game
