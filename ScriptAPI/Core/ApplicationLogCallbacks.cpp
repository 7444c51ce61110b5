#include "ScriptAPI/Core/Application.h"

#include <atomic>

namespace MirelEngine
{
namespace
{
// A handler field as a logging thread may read it while the main thread replaces it.
Ref<LogCallback> LoadHandlers(Ref<LogCallback>& field)
{
    return std::atomic_ref<Ref<LogCallback>>(field).load(std::memory_order_acquire);
}

void StoreHandlers(Ref<LogCallback>& field, Ref<LogCallback> handlers)
{
    std::atomic_ref<Ref<LogCallback>>(field).store(handlers, std::memory_order_release);
}

void Combine(Ref<LogCallback>& field, Ref<LogCallback> handler)
{
    StoreHandlers(field, LogCallback::Combine(LoadHandlers(field).Get(), handler.Get()));
}

void Remove(Ref<LogCallback>& field, Ref<LogCallback> handler)
{
    StoreHandlers(field, LogCallback::Remove(LoadHandlers(field).Get(), handler.Get()));
}
} // namespace

void Application::ApplicationAddLogMessageReceived(Ref<LogCallback> handler)
{
    Combine(s_LogCallbackHandler, handler);
    s_SetLogCallbackDefined(1);
}

void Application::ApplicationRemoveLogMessageReceived(Ref<LogCallback> handler)
{
    Remove(s_LogCallbackHandler, handler);
}

void Application::ApplicationAddLogMessageReceivedThreaded(Ref<LogCallback> handler)
{
    Combine(s_LogCallbackHandlerThreaded, handler);
    s_SetLogCallbackDefined(1);
}

void Application::ApplicationRemoveLogMessageReceivedThreaded(Ref<LogCallback> handler)
{
    Remove(s_LogCallbackHandlerThreaded, handler);
}

void Application::RegisterLegacyLogCallback(Ref<LogCallback> handler, bool threaded)
{
    Ref<LogCallback> previous = LoadHandlers(s_RegisterLogCallbackDeprecated);
    if (!previous.IsNull())
    {
        ApplicationRemoveLogMessageReceived(previous);
        ApplicationRemoveLogMessageReceivedThreaded(previous);
    }
    StoreHandlers(s_RegisterLogCallbackDeprecated, handler);
    if (handler.IsNull())
        return;
    if (threaded)
        ApplicationAddLogMessageReceivedThreaded(handler);
    else
        ApplicationAddLogMessageReceived(handler);
}

void Application::ApplicationCallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace,
                                             LogType type, bool invokedOnMainThread)
{
    if (invokedOnMainThread)
    {
        if (Ref<LogCallback> handlers = LoadHandlers(s_LogCallbackHandler); !handlers.IsNull())
            handlers->Invoke(logString, stackTrace, type);
    }
    if (Ref<LogCallback> handlers = LoadHandlers(s_LogCallbackHandlerThreaded); !handlers.IsNull())
        handlers->Invoke(logString, stackTrace, type);
}

} // namespace MirelEngine
