/*
 * Connects the script preference calls to the PlayerPrefs store. Keys and string values are first
 * copied into native text by Key and Text, numbers pass through unchanged, and yes-or-no answers
 * return as script booleans. No value is cached here, so each read asks the store again.
 */
#include "Runtime/Mono/InternalCalls/Core/PlayerPrefsBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <cstdint>

namespace
{
// A null managed string reads as the empty text.
core::string Text(ManagedString* string)
{
    const std::string text = ScriptingStringToUTF8(string);
    // Copied by length, not as a C string, so a zero byte inside the text does not cut it short.
    return core::string(text.data(), text.size());
}

// Passed as the script gave it: the preferences fold every '@' into '_' themselves.
core::string Key(ManagedString* key)
{
    return Text(key);
}

int32_t PlayerPrefs_TrySetInt(ManagedString* key, int32_t value)
{
    return BoolToScriptingBool(PlayerPrefs::SetInt(Key(key), value));
}

int32_t PlayerPrefs_TrySetFloat(ManagedString* key, float value)
{
    return BoolToScriptingBool(PlayerPrefs::SetFloat(Key(key), value));
}

int32_t PlayerPrefs_TrySetSetString(ManagedString* key, ManagedString* value)
{
    return BoolToScriptingBool(PlayerPrefs::SetString(Key(key), Text(value)));
}

int32_t PlayerPrefs_GetInt(ManagedString* key, int32_t defaultValue)
{
    // The store chooses between the saved value and the default. A result of 0 with a default of 0
    // therefore does not tell a saved 0 from a missing key; PlayerPrefs_HasKey does.
    return PlayerPrefs::GetInt(Key(key), defaultValue);
}

float PlayerPrefs_GetFloat(ManagedString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(Key(key), defaultValue);
}

ManagedString* PlayerPrefs_GetString(ManagedString* key, ManagedString* defaultValue)
{
    // The default becomes native text before the lookup, so a null default reaches the store as
    // empty text.
    const core::string value = PlayerPrefs::GetString(Key(key), Text(defaultValue));
    // The view points into value, which stays alive until the new managed string has been made.
    return ScriptingStringFromText(std::string_view(value.data(), value.size()));
}

int32_t PlayerPrefs_HasKey(ManagedString* key)
{
    return BoolToScriptingBool(PlayerPrefs::HasKey(Key(key)));
}

void PlayerPrefs_DeleteKey(ManagedString* key)
{
    PlayerPrefs::DeleteKey(Key(key));
}

void PlayerPrefs_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

// A failed write is logged by the store and stays pending for the next save.
void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}
} // namespace

void RegisterPlayerPrefsBindings()
{
    RegisterInternalCall("MirelEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    RegisterInternalCall("MirelEngine.PlayerPrefs::TrySetFloat", &PlayerPrefs_TrySetFloat);
    // The doubled "Set" belongs to the name that is bound; the string has to match the managed
    // declaration letter for letter.
    RegisterInternalCall("MirelEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetSetString);
    RegisterInternalCall("MirelEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    RegisterInternalCall("MirelEngine.PlayerPrefs::GetFloat", &PlayerPrefs_GetFloat);
    RegisterInternalCall("MirelEngine.PlayerPrefs::GetString", &PlayerPrefs_GetString);
    RegisterInternalCall("MirelEngine.PlayerPrefs::HasKey", &PlayerPrefs_HasKey);
    RegisterInternalCall("MirelEngine.PlayerPrefs::DeleteKey", &PlayerPrefs_DeleteKey);
    RegisterInternalCall("MirelEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_DeleteAll);
    RegisterInternalCall("MirelEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}
