/*
 * Turns the true-or-false answer of the TrySet members into an exception: each setter here makes
 * one store call and raises PreferencesException, with one shared message, when the answer is
 * false.
 */
#include "ScriptAPI/Core/PlayerPrefs.h"

namespace MirelEngine
{
namespace
{
constexpr const char* kCouldNotStore = "Could not store preference value";
} // namespace

void PlayerPrefs::SetInt(Ref<System::String> key, int32_t value)
{
    if (!TrySetInt(key, value))
        Mirel::ScriptRuntime::Raise<PreferencesException>("%s", kCouldNotStore);
}

void PlayerPrefs::SetFloat(Ref<System::String> key, float value)
{
    if (!TrySetFloat(key, value))
        Mirel::ScriptRuntime::Raise<PreferencesException>("%s", kCouldNotStore);
}

void PlayerPrefs::SetString(Ref<System::String> key, Ref<System::String> value)
{
    if (!TrySetSetString(key, value))
        Mirel::ScriptRuntime::Raise<PreferencesException>("%s", kCouldNotStore);
}

Ref<System::String> PlayerPrefs::PlayerPrefsGetStringNoDefault(Ref<System::String> key)
{
    // The default handed on is an empty string object rather than a null reference.
    return GetString(key, System::String::Empty());
}

} // namespace MirelEngine
