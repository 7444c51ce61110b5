#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

// One object per small setting of the game, kept in the player preferences under its key with a
// default: the first Get of a missing key stores the default and saves the preferences, and every
// Set stores, saves and raises Changed (there is no comparison with the stored value). Owned by
// whoever declares the setting; main thread. A store that refuses a value raises the preferences'
// PreferencesException out of Set or the first Get.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

namespace PrefsValueDetail
{
// The preferences' setter and getter of one stored type; the getters fall back to 0 or the empty
// text.
template <class S>
struct Storage;
template <>
struct Storage<int32_t>
{
    static void Write(const Ref<System::String>& key, int32_t value) { MirelEngine::PlayerPrefs::SetInt(key, value); }
    static int32_t Read(const Ref<System::String>& key) { return MirelEngine::PlayerPrefs::GetInt(key, 0); }
};
template <>
struct Storage<float>
{
    static void Write(const Ref<System::String>& key, float value) { MirelEngine::PlayerPrefs::SetFloat(key, value); }
    static float Read(const Ref<System::String>& key) { return MirelEngine::PlayerPrefs::GetFloat(key, 0.0f); }
};
template <>
struct Storage<Ref<System::String>>
{
    static void Write(const Ref<System::String>& key, const Ref<System::String>& value)
    {
        MirelEngine::PlayerPrefs::SetString(key, value);
    }
    static Ref<System::String> Read(const Ref<System::String>& key)
    {
        return MirelEngine::PlayerPrefs::GetString(key, System::String::Empty());
    }
};
} // namespace PrefsValueDetail

template <class T>
class PrefsValue : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(PrefsValue, System::Object, "Game.Persistence", "PrefsValue", T)
    using ChangedHandler = Mirel::ScriptRuntime::Delegate<void(T)>;

    PrefsValue() = default;
    explicit PrefsValue(Ref<System::String> key) : key(key) {}

    bool HasKey() { return MirelEngine::PlayerPrefs::HasKey(key); }
    void add_Changed(Ref<ChangedHandler> handler) { Changed += handler.Get(); }
    void remove_Changed(Ref<ChangedHandler> handler) { Changed -= handler.Get(); }
    MIREL_METHOD(HasKey)
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)

    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(T)>, Changed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, key, Mirel::ScriptRuntime::kFieldPrivate);

protected:
    // The stored value, after storing the default (and saving) when the key is missing.
    template <class S>
    S ReadStoringDefault(const S& defaultValue)
    {
        if (!HasKey())
        {
            PrefsValueDetail::Storage<S>::Write(key, defaultValue);
            MirelEngine::PlayerPrefs::Save();
        }
        return PrefsValueDetail::Storage<S>::Read(key);
    }
    // Saved after every store, so that a value set survives a crash; then the listeners hear it.
    template <class S>
    void StoreAndRaise(const S& stored, T value)
    {
        PrefsValueDetail::Storage<S>::Write(key, stored);
        MirelEngine::PlayerPrefs::Save();
        Changed.Raise(value);
    }
};

// Stored as the int32 1 or 0; any stored value but 0 reads as true.
class PrefsBool final : public PrefsValue<bool>
{
    using Base = PrefsValue<bool>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefsBool, Base, "Game.Persistence", "PrefsBool")
    PrefsBool() = default;
    PrefsBool(Ref<System::String> key, bool defaultValue) : Base(key), defaultValue(defaultValue ? 1 : 0) {}

    bool Get() { return ReadStoringDefault(defaultValue) != 0; }
    void Set(bool value) { StoreAndRaise<int32_t>(value ? 1 : 0, value); }
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    MIREL_FIELD_F(int32_t, defaultValue, Mirel::ScriptRuntime::kFieldPrivate) = 0;
};

class PrefsInt final : public PrefsValue<int32_t>
{
    using Base = PrefsValue<int32_t>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefsInt, Base, "Game.Persistence", "PrefsInt")
    PrefsInt() = default;
    PrefsInt(Ref<System::String> key, int32_t defaultValue) : Base(key), defaultValue(defaultValue) {}

    int32_t Get() { return ReadStoringDefault(defaultValue); }
    void Set(int32_t value) { StoreAndRaise(value, value); }
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    MIREL_FIELD_F(int32_t, defaultValue, Mirel::ScriptRuntime::kFieldPrivate) = 0;
};

class PrefsFloat final : public PrefsValue<float>
{
    using Base = PrefsValue<float>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefsFloat, Base, "Game.Persistence", "PrefsFloat")
    PrefsFloat() = default;
    PrefsFloat(Ref<System::String> key, float defaultValue) : Base(key), defaultValue(defaultValue) {}

    float Get() { return ReadStoringDefault(defaultValue); }
    void Set(float value) { StoreAndRaise(value, value); }
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    MIREL_FIELD_F(float, defaultValue, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
};

// A missing key reads as the empty text once the default is stored; a null default or value is
// stored as the empty text.
class PrefsString final : public PrefsValue<Ref<System::String>>
{
    using Base = PrefsValue<Ref<System::String>>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefsString, Base, "Game.Persistence", "PrefsString")
    PrefsString() = default;
    PrefsString(Ref<System::String> key, Ref<System::String> defaultValue) : Base(key), defaultValue(defaultValue) {}

    Ref<System::String> Get() { return ReadStoringDefault(defaultValue); }
    void Set(Ref<System::String> value) { StoreAndRaise(value, value); }
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    MIREL_FIELD_F(Ref<System::String>, defaultValue, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Game::Persistence
