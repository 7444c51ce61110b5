#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

// The script side of the push-notification service: one component per game whose three events
// each carry one text (the device token once registered, a received notification's payload, a
// registration failure's reason) to their handlers. The service's native callbacks raise them
// through the Raise operations. Instance finds or makes the single component and answers null
// while the facade shuts down or while the push-notification settings switch it off. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class PushNotificationFacade final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PushNotificationFacade, MirelEngine::MonoBehaviour, "Game.Online",
                                    "PushNotificationFacade")
    PushNotificationFacade() : MirelEngine::MonoBehaviour() {}

    using TextHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;

    static constexpr const char* kCreatedObjectName = "PushNotificationFacade";

    MIREL_STATIC_FIELD_F(Ref<PushNotificationFacade>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, shuttingDown, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_FIELD_F(Ref<TextHandler>, TokenReceived, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextHandler>, NotificationReceived, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextHandler>, RegistrationFailed, Mirel::ScriptRuntime::kFieldPrivate);

    // Null while shutting down or switched off; else the kept instance, the one in the scene, or a
    // new object carrying a new facade, kept for the later calls.
    static Ref<PushNotificationFacade> get_Instance();
    static bool get_IsShuttingDown() { return shuttingDown; }
    // Set when the application quits; cleared by the tests' reset.
    static void set_IsShuttingDown(bool value) { shuttingDown = value; }
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(get_IsShuttingDown)
    MIREL_METHOD(set_IsShuttingDown)

    // Adding a handler twice calls it twice; removing one that is not subscribed changes nothing.
    void add_TokenReceived(Ref<TextHandler> handler);
    void remove_TokenReceived(Ref<TextHandler> handler);
    void add_NotificationReceived(Ref<TextHandler> handler);
    void remove_NotificationReceived(Ref<TextHandler> handler);
    void add_RegistrationFailed(Ref<TextHandler> handler);
    void remove_RegistrationFailed(Ref<TextHandler> handler);
    MIREL_METHOD(add_TokenReceived)
    MIREL_METHOD(remove_TokenReceived)
    MIREL_METHOD(add_NotificationReceived)
    MIREL_METHOD(remove_NotificationReceived)
    MIREL_METHOD(add_RegistrationFailed)
    MIREL_METHOD(remove_RegistrationFailed)

    // The native callbacks' entries: each calls the event's handlers in subscription order.
    void RaiseTokenReceived(Ref<System::String> text);
    void RaiseNotificationReceived(Ref<System::String> text);
    void RaiseRegistrationFailed(Ref<System::String> text);
    MIREL_METHOD(RaiseTokenReceived)
    MIREL_METHOD(RaiseNotificationReceived)
    MIREL_METHOD(RaiseRegistrationFailed)

    void OnApplicationQuit() { shuttingDown = true; }
    MIREL_METHOD(OnApplicationQuit)
};

} // namespace Game::Online
