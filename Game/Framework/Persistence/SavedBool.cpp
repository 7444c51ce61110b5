/*
 * Puts a cache inside each record in front of an integer preference, with an absent value meaning
 * not read yet.
 */
#include "Game/Framework/Persistence/SavedBool.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

namespace Tarnwell
{

bool SavedBool::Get(bool defaultValue)
{
    // Any stored number but 0 reads as true. The default is cached as well, so a later Get with a
    // different default still returns the first result.
    if (!value.hasValue && !MirelEngine::Application::get_isEditor())
        value = OptionalBool{true, MirelEngine::PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) != 0};
    return value.hasValue ? value.value : defaultValue;
}

void SavedBool::Set(bool newValue)
{
    if (value.hasValue && value.value == newValue)
        return;
    value = OptionalBool{true, newValue};
    if (MirelEngine::Application::get_isEditor())
        return;
    MirelEngine::PlayerPrefs::SetInt(key, newValue ? 1 : 0);
    MirelEngine::PlayerPrefs::Save();
}

void SavedBool::MarshalForPlatformCall(MirelEngine::MarshalDirection)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>("%s", kMarshalRefusal);
}

} // namespace Tarnwell
