#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.PlayerPrefs: small named values kept by the host's defaults store across runs. A
// value reads back only through the getter of the kind it was stored as; any other getter gives
// its default. Every '@' in a key is stored as '_', so two keys that differ only there are one.
// Nothing is cached here: each member is one internal call. Main thread, like every script.
namespace MirelEngine
{

// Raised by the setters when the store refuses a value. The store in this player accepts every
// value, but the setters still test the answer.
class PreferencesException : public System::Exception
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PreferencesException, System::Exception, "MirelEngine", "PreferencesException")
    PreferencesException() = default;
    explicit PreferencesException(Ref<System::String> message)
        : System::Exception(message)
    {
    }
};

class PlayerPrefs : public System::Object
{
    MIREL_CLASS(PlayerPrefs, System::Object, "MirelEngine", "PlayerPrefs")

    // True when the value was stored.
    static bool TrySetInt(Ref<System::String> key, int32_t value) { return s_TrySetInt(key.Get(), value) != 0; }
    static bool TrySetFloat(Ref<System::String> key, float value) { return s_TrySetFloat(key.Get(), value) != 0; }
    static bool TrySetSetString(Ref<System::String> key, Ref<System::String> value)
    {
        return s_TrySetSetString(key.Get(), value.Get()) != 0;
    }
    // PreferencesException when the store refuses the value.
    static void SetInt(Ref<System::String> key, int32_t value);
    static void SetFloat(Ref<System::String> key, float value);
    static void SetString(Ref<System::String> key, Ref<System::String> value);

    static int32_t GetInt(Ref<System::String> key, int32_t defaultValue) { return s_GetInt(key.Get(), defaultValue); }
    static int32_t GetInt(Ref<System::String> key) { return GetInt(key, 0); }
    static float GetFloat(Ref<System::String> key, float defaultValue) { return s_GetFloat(key.Get(), defaultValue); }
    static float PlayerPrefsGetFloatNoDefault(Ref<System::String> key) { return GetFloat(key, 0.0f); }
    static Ref<System::String> GetString(Ref<System::String> key, Ref<System::String> defaultValue)
    {
        return s_GetString(key.Get(), defaultValue.Get());
    }
    static Ref<System::String> PlayerPrefsGetStringNoDefault(Ref<System::String> key);

    static bool HasKey(Ref<System::String> key) { return s_HasKey(key.Get()) != 0; }
    static void DeleteKey(Ref<System::String> key) { s_DeleteKey(key.Get()); }
    static void DeleteAll() { s_DeleteAll(); }
    // Writes the store out now; otherwise that happens on pause, resume and shut-down.
    static void Save() { s_Save(); }

    MIREL_BOUND_MEMBER(s_TrySetInt, int32_t(System::String*, int32_t),
                       "MirelEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)");
    MIREL_BOUND_MEMBER(s_TrySetFloat, int32_t(System::String*, float),
                       "MirelEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)");
    MIREL_BOUND_MEMBER(s_TrySetSetString, int32_t(System::String*, System::String*),
                       "MirelEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
    MIREL_BOUND_MEMBER(s_GetInt, int32_t(System::String*, int32_t), "MirelEngine.PlayerPrefs::GetInt(System.String,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetFloat, float(System::String*, float), "MirelEngine.PlayerPrefs::GetFloat(System.String,System.Single)");
    MIREL_BOUND_MEMBER(s_GetString, System::String*(System::String*, System::String*),
                       "MirelEngine.PlayerPrefs::GetString(System.String,System.String)");
    MIREL_BOUND_MEMBER(s_HasKey, int32_t(System::String*), "MirelEngine.PlayerPrefs::HasKey(System.String)");
    MIREL_BOUND_MEMBER(s_DeleteKey, void(System::String*), "MirelEngine.PlayerPrefs::DeleteKey(System.String)");
    MIREL_BOUND_MEMBER(s_DeleteAll, void(), "MirelEngine.PlayerPrefs::DeleteAll()");
    MIREL_BOUND_MEMBER(s_Save, void(), "MirelEngine.PlayerPrefs::Save()");
};

} // namespace MirelEngine
