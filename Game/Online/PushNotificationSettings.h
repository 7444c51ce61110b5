#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// The push-notification facade's settings, set by the game's start-up before the facade is first
// used: the off switch (while it is set, the facade's first use creates nothing and answers none)
// and the two configured values the back end is started with. Each setting is handed to the
// push-notification stand-in as it is set; the values are its keys and are journalled redacted.
// Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class PushNotificationSettings final : public System::Object
{
    MIREL_CLASS(PushNotificationSettings, System::Object, "Game.Online", "PushNotificationSettings")

    MIREL_STATIC_FIELD_F(bool, disabled, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::String>, firstValue, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::String>, secondValue, Mirel::ScriptRuntime::kFieldPrivate);

    static bool get_Disabled() { return disabled; }
    static void set_Disabled(bool value)
    {
        disabled = value;
        s_SetDisabled(value ? 1 : 0);
    }
    static Ref<System::String> get_FirstValue() { return firstValue; }
    static void set_FirstValue(Ref<System::String> value)
    {
        firstValue = value;
        s_SetValue(System::String::New("firstValue"), value.Get());
    }
    static Ref<System::String> get_SecondValue() { return secondValue; }
    static void set_SecondValue(Ref<System::String> value)
    {
        secondValue = value;
        s_SetValue(System::String::New("secondValue"), value.Get());
    }
    MIREL_METHOD(get_Disabled)
    MIREL_METHOD(set_Disabled)
    MIREL_METHOD(get_FirstValue)
    MIREL_METHOD(set_FirstValue)
    MIREL_METHOD(get_SecondValue)
    MIREL_METHOD(set_SecondValue)

    MIREL_BOUND_MEMBER(s_SetDisabled, void(int32_t), "Mirel.Services.PushNotifications::SetDisabled(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetValue, void(System::String*, System::String*),
                       "Mirel.Services.PushNotifications::SetValue(System.String,System.String)");
};

} // namespace Game::Online
