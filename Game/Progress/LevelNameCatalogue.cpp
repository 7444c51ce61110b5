/*
 * Looks up a name key by walking the records in stored order; a match without a name key ends the
 * search with null.
 */
#include "Game/Progress/LevelNameCatalogue.h"

namespace Game
{

Ref<System::String> LevelNameCatalogue::FindNameKey(Ref<System::String> key)
{
    if (key.IsNull() || records.IsNull())
        return nullptr;
    for (int32_t i = 0; i < records->GetLength(); ++i)
    {
        const Ref<LevelNameRecord>& record = (*records)[i];
        if (!record.IsNull() && System::String::Equals(record->key, key))
            return record->nameKey;
    }
    return nullptr;
}

} // namespace Game
