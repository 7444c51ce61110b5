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

template <class T>
class PrefsValue : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(PrefsValue, System::Object, "Game.Persistence", "PrefsValue", T)
    using ChangedHandler = Mirel::ScriptRuntime::Delegate<void(T)>;

    PrefsValue() = default;
    explicit PrefsValue(Ref<System::String> key)
        : key(key)
    {
    }

    bool HasKey() { return MirelEngine::PlayerPrefs::HasKey(key); }
    void add_Changed(Ref<ChangedHandler> handler) { Changed += handler.Get(); }
    void remove_Changed(Ref<ChangedHandler> handler) { Changed -= handler.Get(); }
    MIREL_METHOD(HasKey)
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)

    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(T)>, Changed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, key, Mirel::ScriptRuntime::kFieldPrivate);

protected:
    // The preferences are saved after every store, so a value set survives a crash.
    void Stored(T value)
    {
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
    PrefsBool(Ref<System::String> key, bool defaultValue)
        : Base(key)
        , defaultValue(defaultValue ? 1 : 0)
    {
    }

    bool Get();
    void Set(bool value);
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    MIREL_FIELD_F(int32_t, defaultValue, Mirel::ScriptRuntime::kFieldPrivate) = 0;
};

class PrefsInt final : public PrefsValue<int32_t>
{
    using Base = PrefsValue<int32_t>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefsInt, Base, "Game.Persistence", "PrefsInt")
    PrefsInt() = default;
    PrefsInt(Ref<System::String> key, int32_t defaultValue)
        : Base(key)
        , defaultValue(defaultValue)
    {
    }

    int32_t Get();
    void Set(int32_t value);
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    MIREL_FIELD_F(int32_t, defaultValue, Mirel::ScriptRuntime::kFieldPrivate) = 0;
};

class PrefsFloat final : public PrefsValue<float>
{
    using Base = PrefsValue<float>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefsFloat, Base, "Game.Persistence", "PrefsFloat")
    PrefsFloat() = default;
    PrefsFloat(Ref<System::String> key, float defaultValue)
        : Base(key)
        , defaultValue(defaultValue)
    {
    }

    float Get();
    void Set(float value);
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
    PrefsString(Ref<System::String> key, Ref<System::String> defaultValue)
        : Base(key)
        , defaultValue(defaultValue)
    {
    }

    Ref<System::String> Get();
    void Set(Ref<System::String> value);
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    MIREL_FIELD_F(Ref<System::String>, defaultValue, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Game::Persistence
