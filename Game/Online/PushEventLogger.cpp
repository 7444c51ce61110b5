/*
 * Connects the facade's three events to this component while it is enabled. OnEnable adds the
 * handlers and records the facade in subscribedTo, and OnDisable removes them from that same
 * facade. Each handler puts its prefix before the text and writes one line to the debug log.
 */
#include "Game/Online/PushEventLogger.h"

#include "Game/Utilities/Logging/LogMask.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game::Online
{
namespace ME = MirelEngine;
using Handler = PushNotificationFacade::TextHandler;

namespace
{
void Log(const Ref<System::String>& text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(text.Get()));
}

Ref<System::String> Prefixed(const char* prefix, const Ref<System::String>& text)
{
    return System::String::Concat(Ref<System::String>(System::String::New(prefix)), text);
}
} // namespace

// The event matches handlers by target and method, so the delegates made here remove the ones
// added on enable.
void PushEventLogger::OnEnable()
{
    Ref<PushNotificationFacade> facade = PushNotificationFacade::get_Instance();
    // Without a facade nothing is recorded in subscribedTo, so the matching disable has nothing to
    // remove.
    if (facade.IsNull())
        return;
    Ref<PushEventLogger> self(this);
    facade->add_TokenReceived(Handler::Bind<&PushEventLogger::OnTokenReceived>(self));
    facade->add_NotificationReceived(Handler::Bind<&PushEventLogger::OnNotificationReceived>(self));
    facade->add_RegistrationFailed(Handler::Bind<&PushEventLogger::OnRegistrationFailed>(self));
    subscribedTo = facade;
}

void PushEventLogger::OnDisable()
{
    Ref<PushNotificationFacade> facade = subscribedTo;
    // Cleared before the early return below, so a destroyed facade is not held on to and the next
    // enable starts afresh.
    subscribedTo = nullptr;
    // The facade may have been destroyed before this component, so being alive is checked, not
    // only being non-null.
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(facade.Get())))
        return;
    Ref<PushEventLogger> self(this);
    facade->remove_TokenReceived(Handler::Bind<&PushEventLogger::OnTokenReceived>(self));
    facade->remove_NotificationReceived(Handler::Bind<&PushEventLogger::OnNotificationReceived>(self));
    facade->remove_RegistrationFailed(Handler::Bind<&PushEventLogger::OnRegistrationFailed>(self));
}

// The device token is a secret: the line shows only its last characters.
void PushEventLogger::OnTokenReceived(Ref<System::String> text)
{
    // Unlike the other two handlers, this one leaves status alone, so not even the masked token
    // reaches that field.
    Log(Prefixed(kTokenPrefix, Game::LogMask::MaskToken(text)));
}

void PushEventLogger::OnNotificationReceived(Ref<System::String> text)
{
    // Status and log line are the same string: the text "hi" gives "Push notification received:
    // hi". The next notification or failure overwrites it.
    status = Prefixed(kNotificationPrefix, text);
    Log(status);
}

void PushEventLogger::OnRegistrationFailed(Ref<System::String> text)
{
    status = Prefixed(kFailurePrefix, text);
    Log(status);
}

} // namespace Game::Online
