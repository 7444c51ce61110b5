#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A text setting kept in the player preferences, as a value record: the cached value (none until
// the first Get or Set) and the key. Read once, written through with a save of the preferences
// when Set changes the cached text; inside the editor the preferences are never touched. Copies
// have separate caches. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// A SavedString's form in a platform call: the value, then the key, each as UTF-8 text that the
// marshalling allocates (null for none) and FreePlatformForm releases.
struct SavedStringNative
{
    char* value = nullptr;
    char* key = nullptr;
};

struct SavedString
{
    MIREL_VALUE_TYPE(SavedString, "Tarnwell", "SavedString")

    SavedString() = default;
    explicit SavedString(Ref<System::String> key) : key(key) {}

    // The cached text; without one, in the editor none, otherwise the stored preference (the
    // default, none taken as the empty text, when there is none), cached.
    Ref<System::String> Get(Ref<System::String> defaultValue);
    // Nothing when a text is cached and equals the new one (ordinally); otherwise none becomes the
    // empty text, is cached and, outside the editor, stored, and the preferences are saved
    // (PreferencesException when the store refuses).
    void Set(Ref<System::String> newValue);
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    SavedStringNative MarshalToPlatform() const;
    static SavedString MarshalFromPlatform(const SavedStringNative& native);
    static void FreePlatformForm(SavedStringNative& native);

    MIREL_FIELD_F(Ref<System::String>, value, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, key, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Tarnwell
