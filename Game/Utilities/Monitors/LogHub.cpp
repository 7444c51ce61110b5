/*
 * One handler on the framework's log hook serves a whole set of listeners. The first AddListener
 * hooks the handler up, removing the last listener unhooks it, and OnLogMessage passes each
 * message on in the order the listeners joined.
 */
#include "Game/Utilities/Monitors/LogHub.h"

#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

namespace Game::Monitors
{

// Matches by object identity, so an equal delegate held in another object counts as a different
// listener.
int32_t LogHub::IndexOf(MirelEngine::LogCallback* listener)
{
    if (listeners.IsNull())
        return -1;
    for (int32_t i = 0; i < listeners->Count(); ++i)
        if ((*listeners)[i].Get() == listener)
            return i;
    return -1;
}

void LogHub::AddListener(Ref<MirelEngine::LogCallback> listener)
{
    if (listener.IsNull() || IndexOf(listener.Get()) >= 0)
        return;
    if (listeners.IsNull())
        listeners = ListenerList::New();
    if (listeners->Count() == 0)
    {
        // The handler is bound once and kept, so that RemoveListener can unhook the same object.
        if (handler.IsNull())
            handler = MirelEngine::LogCallback::Bind<&LogHub::OnLogMessage>();
        Tarnwell::LogCallbackHook::AddListener(handler);
    }
    listeners->Add(listener);
}

void LogHub::RemoveListener(Ref<MirelEngine::LogCallback> listener)
{
    // Null is never in the list, so removing it ends here like an unknown listener.
    const int32_t index = IndexOf(listener.Get());
    if (index < 0)
        return;
    listeners->RemoveAt(index);
    if (listeners->Count() == 0)
        Tarnwell::LogCallbackHook::RemoveListener(handler);
}

int32_t LogHub::ListenerCount()
{
    return listeners.IsNull() ? 0 : listeners->Count();
}

void LogHub::OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type)
{
    if (listeners.IsNull())
        return;
    // Walked as they were when the message came: a listener may join or leave the set meanwhile.
    using Snapshot = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::LogCallback>>;
    // A listener removed during the walk still gets this message.
    Ref<Snapshot> current(Snapshot::New(listeners->Count()));
    for (int32_t i = 0; i < listeners->Count(); ++i)
        (*current)[i] = (*listeners)[i];
    for (int32_t i = 0; i < current->GetLength(); ++i)
        (*current)[i]->Invoke(message, stackTrace, type);
}

} // namespace Game::Monitors
