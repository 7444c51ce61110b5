/*
 * Finds or creates the facade and runs the handler lists behind its three events. Subscribers
 * obtain it through get_Instance; the add and remove methods then replace an event's stored
 * delegate, and the Raise methods call whatever is stored at that moment. The static shuttingDown
 * flag and the settings' off switch are consulted on every get_Instance call, so a facade that was
 * already handed out is withheld once either is set.
 */
#include "Game/Online/PushNotificationFacade.h"

#include "Game/Online/PushNotificationSettings.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// The event is taken by reference because the combined delegate has to be stored back into the
// field that Raise reads.
void Add(Ref<PushNotificationFacade::TextHandler>& event, const Ref<PushNotificationFacade::TextHandler>& handler)
{
    event = PushNotificationFacade::TextHandler::Combine(event.Get(), handler.Get());
}

void Remove(Ref<PushNotificationFacade::TextHandler>& event, const Ref<PushNotificationFacade::TextHandler>& handler)
{
    event = PushNotificationFacade::TextHandler::Remove(event.Get(), handler.Get());
}

void Raise(const Ref<PushNotificationFacade::TextHandler>& event, const Ref<System::String>& text)
{
    // Taken first: a handler may unsubscribe while the list runs.
    Ref<PushNotificationFacade::TextHandler> handlers = event;
    // An event without handlers is null. Its text is then dropped, not kept for a later
    // subscriber.
    if (!handlers.IsNull())
        handlers->Invoke(text);
}
} // namespace

Ref<PushNotificationFacade> PushNotificationFacade::get_Instance()
{
    // Tested before anything else, so a late call while the application quits cannot create a new
    // object.
    if (shuttingDown || PushNotificationSettings::get_Disabled())
        return nullptr;
    // The static reference can outlast the component it points to, so a destroyed instance leads
    // to a new search instead of being returned.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get())))
        return instance;
    // A facade already in the scene is adopted first; creating another beside it would split
    // subscribers and raised events between two objects.
    Ref<PushNotificationFacade> found = ME::Object::FindObjectOfType<PushNotificationFacade>();
    if (found.IsNull())
    {
        Ref<ME::GameObject> made =
            SR::New<ME::GameObject>(Ref<System::String>(System::String::New(kCreatedObjectName)));
        found = made->AddComponent<PushNotificationFacade>();
    }
    // Found and made facades are both kept here, which spares later calls the scene search while
    // the component lives.
    instance = found;
    return instance;
}

void PushNotificationFacade::add_TokenReceived(Ref<TextHandler> handler) { Add(TokenReceived, handler); }
void PushNotificationFacade::remove_TokenReceived(Ref<TextHandler> handler) { Remove(TokenReceived, handler); }
void PushNotificationFacade::add_NotificationReceived(Ref<TextHandler> handler) { Add(NotificationReceived, handler); }
void PushNotificationFacade::remove_NotificationReceived(Ref<TextHandler> handler)
{
    Remove(NotificationReceived, handler);
}
void PushNotificationFacade::add_RegistrationFailed(Ref<TextHandler> handler) { Add(RegistrationFailed, handler); }
void PushNotificationFacade::remove_RegistrationFailed(Ref<TextHandler> handler)
{
    Remove(RegistrationFailed, handler);
}

void PushNotificationFacade::RaiseTokenReceived(Ref<System::String> text) { Raise(TokenReceived, text); }
void PushNotificationFacade::RaiseNotificationReceived(Ref<System::String> text) { Raise(NotificationReceived, text); }
void PushNotificationFacade::RaiseRegistrationFailed(Ref<System::String> text) { Raise(RegistrationFailed, text); }

} // namespace Game::Online
