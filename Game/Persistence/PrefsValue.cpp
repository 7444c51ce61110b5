#include "Game/Persistence/PrefsValue.h"

#include "Game/Persistence/GamePlatformMapping.h"
#include "Game/Persistence/PreferenceClasses.h"

namespace Game::Persistence
{
using MirelEngine::PlayerPrefs;

bool PrefsBool::Get()
{
    if (!HasKey())
    {
        PlayerPrefs::SetInt(key, defaultValue);
        PlayerPrefs::Save();
    }
    return PlayerPrefs::GetInt(key, 0) != 0;
}

void PrefsBool::Set(bool value)
{
    PlayerPrefs::SetInt(key, value ? 1 : 0);
    Stored(value);
}

int32_t PrefsInt::Get()
{
    if (!HasKey())
    {
        PlayerPrefs::SetInt(key, defaultValue);
        PlayerPrefs::Save();
    }
    return PlayerPrefs::GetInt(key, 0);
}

void PrefsInt::Set(int32_t value)
{
    PlayerPrefs::SetInt(key, value);
    Stored(value);
}

float PrefsFloat::Get()
{
    if (!HasKey())
    {
        PlayerPrefs::SetFloat(key, defaultValue);
        PlayerPrefs::Save();
    }
    return PlayerPrefs::GetFloat(key, 0.0f);
}

void PrefsFloat::Set(float value)
{
    PlayerPrefs::SetFloat(key, value);
    Stored(value);
}

Ref<System::String> PrefsString::Get()
{
    if (!HasKey())
    {
        PlayerPrefs::SetString(key, defaultValue);
        PlayerPrefs::Save();
    }
    return PlayerPrefs::GetString(key, System::String::Empty());
}

void PrefsString::Set(Ref<System::String> value)
{
    PlayerPrefs::SetString(key, value);
    Stored(value);
}

void RegisterPreferenceClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterGenericClass<PrefsValue>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsBool>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsInt>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsFloat>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsString>(image);
    Mirel::ScriptRuntime::RegisterClass<GamePlatformMapping>(image);
}

} // namespace Game::Persistence
