#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A value that crosses to a native plugin of the online services: one number and two texts. Two
// values are equal when their numbers are; the texts do not count. Null stands for "no value": two
// nulls are equal, a null and a value are not. The native form holds the number and the two texts
// as UTF-8 copies that the caller owns and frees once the plugin call returns. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

struct PluginValueNative
{
    double number = 0.0;
    char* firstText = nullptr;
    char* secondText = nullptr;
};

class PluginValue final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PluginValue, System::Object, "Game.Online", "PluginValue")
    PluginValue() = default;
    PluginValue(double number, Ref<System::String> firstText, Ref<System::String> secondText)
        : number(number), firstText(firstText), secondText(secondText)
    {
    }

    MIREL_FIELD(double, number) = 0.0;
    MIREL_FIELD(Ref<System::String>, firstText);
    MIREL_FIELD(Ref<System::String>, secondText);

    double get_Number() const { return number; }
    Ref<System::String> get_FirstText() const { return firstText; }
    Ref<System::String> get_SecondText() const { return secondText; }
    MIREL_METHOD(get_Number)
    MIREL_METHOD(get_FirstText)
    MIREL_METHOD(get_SecondText)

    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override;
    static bool op_Equality(Ref<PluginValue> a, Ref<PluginValue> b);
    static bool op_Inequality(Ref<PluginValue> a, Ref<PluginValue> b) { return !op_Equality(a, b); }
    MIREL_METHOD(op_Equality)
    MIREL_METHOD(op_Inequality)

    // Null texts cross as null pointers, and come back as null texts.
    PluginValueNative ToNative() const;
    static Ref<PluginValue> FromNative(const PluginValueNative& native);
    // Frees the two copies and clears them; a cleared form may be freed again.
    static void FreeNative(PluginValueNative& native);
};

} // namespace Game::Online
