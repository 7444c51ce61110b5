#pragma once

#include "Game/Online/PushNotificationFacade.h"

// A diagnostic component that logs what the push-notification facade reports while it is
// enabled: the device token as one line, masked to its last four characters, and received
// notifications and registration failures as lines that also become its status. Enabling
// subscribes one handler to each of the facade's three events and disabling removes them, so an
// object enabled again logs each event once. The token line starts with kTokenPrefix, the mark by
// which a log sent elsewhere hides the token.
// Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class PushEventLogger final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PushEventLogger, MirelEngine::MonoBehaviour, "Game.Online", "PushEventLogger")
    PushEventLogger() : MirelEngine::MonoBehaviour() {}

    static constexpr const char* kDefaultStatus = "No push notification event yet";
    static constexpr const char* kTokenPrefix = "Push token: ";
    static constexpr const char* kNotificationPrefix = "Push notification received: ";
    static constexpr const char* kFailurePrefix = "Push registration failed: ";

    MIREL_FIELD(Ref<System::String>, status) = System::String::New(kDefaultStatus);
    // The facade the enable subscribed to, which the disable leaves: asking for the instance again
    // there would make a facade only to unsubscribe from it.
    MIREL_FIELD_F(Ref<PushNotificationFacade>, subscribedTo, Mirel::ScriptRuntime::kFieldPrivate);

    // Nothing while the facade answers null (it shuts down).
    void OnEnable();
    void OnDisable();
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)

    void OnTokenReceived(Ref<System::String> text);
    void OnNotificationReceived(Ref<System::String> text);
    void OnRegistrationFailed(Ref<System::String> text);
    MIREL_METHOD(OnTokenReceived)
    MIREL_METHOD(OnNotificationReceived)
    MIREL_METHOD(OnRegistrationFailed)
};

} // namespace Game::Online
