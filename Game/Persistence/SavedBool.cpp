/*
 * Reads a preference stored as an integer, any nonzero number counting as true, and answers from
 * the cached copy after a first read or write.
 */
#include "Game/Persistence/SavedBool.h"

#include "ScriptAPI/Core/PlayerPrefs.h"

namespace Tarnwell
{

bool SavedBool::get_Value()
{
    if (!cached)
    {
        value = MirelEngine::PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) != 0;
        cached = true;
    }
    return value;
}

void SavedBool::set_Value(bool newValue)
{
    value = newValue;
    cached = true;
    MirelEngine::PlayerPrefs::SetInt(key, newValue ? 1 : 0);
}

} // namespace Tarnwell
