/*
 * Keeps one static chain of listeners behind a single engine subscription and screens messages on
 * their way to it. OnLogMessage walks the filters in the order they were added and invokes the
 * chain unless one of them drops the message. The state is plain static data without locks, which
 * is why everything here has to stay on one thread.
 */
#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{

Ref<LogCallbackHook::FilterList> LogCallbackHook::Filters()
{
    if (filters.IsNull())
        filters = FilterList::New();
    return filters;
}

void LogCallbackHook::AddListener(Ref<MirelEngine::LogCallback> listener)
{
    // RemoveListener leaves the engine handler in place, so the flag stays set even when the chain
    // empties. Without it, each added listener would subscribe the handler again and messages
    // would arrive several times.
    if (!installed)
    {
        MirelEngine::Application::ApplicationAddLogMessageReceived(MirelEngine::LogCallback::Bind<&OnLogMessage>());
        installed = true;
    }
    listeners = MirelEngine::LogCallback::Combine(listeners.Get(), listener.Get());
}

void LogCallbackHook::RemoveListener(Ref<MirelEngine::LogCallback> listener)
{
    listeners = MirelEngine::LogCallback::Remove(listeners.Get(), listener.Get());
}

void LogCallbackHook::AddFilter(Ref<System::String> prefix, bool allowOnce)
{
    // Refused here: a filter without a prefix would fail the prefix test of every later message.
    if (prefix.IsNull())
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("prefix");
    Ref<LogMessageFilter> filter(Mirel::ScriptRuntime::New<LogMessageFilter>());
    filter->prefix = prefix;
    filter->allowOnce = allowOnce;
    filter->fired = false;
    Filters()->Add(filter);
}

void LogCallbackHook::Log(Ref<System::Object> message)
{
    MirelEngine::Debug::DebugLogMessage(message);
}

void LogCallbackHook::LogWarning(Ref<System::Object> message)
{
    MirelEngine::Debug::DebugLogWarningMessage(message);
}

void LogCallbackHook::LogError(Ref<System::Object> message)
{
    MirelEngine::Debug::DebugLogErrorMessage(message);
}

void LogCallbackHook::OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type)
{
    // Listeners that are added or removed during the call change the static field, not this copy,
    // so they take effect from the next message.
    Ref<MirelEngine::LogCallback> current = listeners;
    if (current.IsNull() || dispatching)
        return;
    // A null message has no prefix to test and goes straight to the listeners.
    if (!message.IsNull())
    {
        Ref<FilterList> list = Filters();
        for (int32_t i = 0; i < list->Count(); ++i)
        {
            LogMessageFilter& filter = *(*list)[i];
            if (!message->StartsWith(filter.prefix))
                continue;
            // Passing an allow-once filter does not end the walk. With an allow-once "Net"
            // followed by a plain "Net:", the message "Net: up" spends the first filter and is
            // still dropped by the second.
            if (filter.allowOnce && !filter.fired)
            {
                filter.fired = true;
                continue;
            }
            return;
        }
    }
    // The destructor clears the flag even when a listener throws; if it stayed set, the guard
    // above would discard every later message.
    struct Dispatching
    {
        Dispatching() { dispatching = true; }
        ~Dispatching() { dispatching = false; }
    } scope;
    current->Invoke(message, stackTrace, type);
}

} // namespace Tarnwell
