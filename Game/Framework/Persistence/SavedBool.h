#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"

// A bool setting kept in the player preferences, as a value record: the cached value and the
// key. The preference is read once, by the first Get, and written through (with a save of the
// preferences) by a Set that changes the cached value. Inside the editor the preferences are never
// touched. Copies have separate caches, so keep one record per setting (a static field, or a
// field of its owner) and call through it. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// A bool that may be absent. Two are equal when both lack a value or both hold the same one.
struct OptionalBool
{
    MIREL_VALUE_TYPE(OptionalBool, "Tarnwell", "OptionalBool")
    MIREL_FIELD(bool, hasValue) = false;
    MIREL_FIELD(bool, value) = false;

    static OptionalBool None() { return OptionalBool{false, false}; }
    static OptionalBool Of(bool flag) { return OptionalBool{true, flag}; }
    bool operator==(const OptionalBool& other) const
    {
        return hasValue == other.hasValue && (!hasValue || value == other.value);
    }
};

struct SavedBool
{
    MIREL_VALUE_TYPE(SavedBool, "Tarnwell", "SavedBool")
    static constexpr const char* kMarshalRefusal = "Cannot marshal field 'value' of type 'SavedBool'.";

    SavedBool() = default;
    explicit SavedBool(Ref<System::String> key) : key(key) {}

    // The cached value; without one, outside the editor, the stored preference (the default when
    // there is none) becomes the cached value. In the editor without a cached value: the default.
    bool Get(bool defaultValue);
    // Nothing when the value is cached already; otherwise caches it and, outside the editor,
    // stores it as 1 or 0 and saves the preferences (PreferencesException when the store refuses).
    void Set(bool newValue);
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    // The record cannot cross a platform call (its optional value has no native form): raises
    // MarshalDirectiveException either way.
    [[noreturn]] static void MarshalForPlatformCall(MirelEngine::MarshalDirection direction);

    MIREL_FIELD_F(OptionalBool, value, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, key, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Tarnwell
