#pragma once

#include "Game/Persistence/KeyValue/XboxPrefsWire.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The console variant's key/value preferences in memory: four ordered lists of (key, value) pairs,
// one per kind (bool, string, int32, float). A key is looked up in its own kind's list only, by
// ordinal comparison; setting a key removes its first pair and appends the new one at the end.
// Main thread.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

#define MIREL_XBOX_PREFS_ENTRY(Name, Type, Default)                                                          \
    class Name final : public System::Object                                                                 \
    {                                                                                                        \
        MIREL_CLASS(Name, System::Object, "Game.Persistence", #Name)                                         \
        MIREL_FIELD(Ref<System::String>, key);                                                               \
        MIREL_FIELD(Type, value) = Default;                                                                  \
    };

MIREL_XBOX_PREFS_ENTRY(XboxPrefsBoolEntry, bool, false)
MIREL_XBOX_PREFS_ENTRY(XboxPrefsStringEntry, Ref<System::String>, nullptr)
MIREL_XBOX_PREFS_ENTRY(XboxPrefsIntEntry, int32_t, 0)
MIREL_XBOX_PREFS_ENTRY(XboxPrefsFloatEntry, float, 0.0f)
#undef MIREL_XBOX_PREFS_ENTRY

class XboxPrefsModel final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(XboxPrefsModel, System::Object, "Game.Persistence", "XboxPrefsModel")
    XboxPrefsModel();

    template <class E>
    using EntryList = System::Collections::Generic::List<Ref<E>>;
    MIREL_FIELD(Ref<EntryList<XboxPrefsBoolEntry>>, bools);
    MIREL_FIELD(Ref<EntryList<XboxPrefsStringEntry>>, strings);
    MIREL_FIELD(Ref<EntryList<XboxPrefsIntEntry>>, ints);
    MIREL_FIELD(Ref<EntryList<XboxPrefsFloatEntry>>, floats);

    bool HasBool(Ref<System::String> key);
    bool GetBool(Ref<System::String> key);
    void SetBool(Ref<System::String> key, bool value);
    bool HasString(Ref<System::String> key);
    // Null when there is none.
    Ref<System::String> GetString(Ref<System::String> key);
    void SetString(Ref<System::String> key, Ref<System::String> value);
    bool HasInt(Ref<System::String> key);
    int32_t GetInt(Ref<System::String> key);
    void SetInt(Ref<System::String> key, int32_t value);
    bool HasFloat(Ref<System::String> key);
    float GetFloat(Ref<System::String> key);
    void SetFloat(Ref<System::String> key, float value);
    MIREL_METHOD(HasBool)
    MIREL_METHOD(GetBool)
    MIREL_METHOD(SetBool)
    MIREL_METHOD(HasString)
    MIREL_METHOD(GetString)
    MIREL_METHOD(SetString)
    MIREL_METHOD(HasInt)
    MIREL_METHOD(GetInt)
    MIREL_METHOD(SetInt)
    MIREL_METHOD(HasFloat)
    MIREL_METHOD(GetFloat)
    MIREL_METHOD(SetFloat)

    // The plain form the file is written from and read into.
    PrefsData ToData();
    static Ref<XboxPrefsModel> FromData(const PrefsData& data);
};

} // namespace Game::Persistence
