#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A bool setting kept in the player preferences: the key and a cached value, written through at
// once. Reading has no side effect; the preference is read once, on the first read.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class SavedBool final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SavedBool, System::Object, "Tarnwell", "SavedBool")
    SavedBool() = default;
    SavedBool(Ref<System::String> key, bool defaultValue) : key(key), defaultValue(defaultValue) {}

    bool get_Value();
    void set_Value(bool value);
    Ref<System::String> get_Key() { return key; }
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)
    MIREL_METHOD(get_Key)

    MIREL_FIELD_F(Ref<System::String>, key, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, defaultValue, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, cached, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, value, Mirel::ScriptRuntime::kFieldPrivate) = false;
};

} // namespace Tarnwell
