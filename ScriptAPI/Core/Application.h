#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Debug.h"

// MirelEngine.Application: for now its log callbacks, through which scripts hear every log
// message, native or scripted (the application's other members join this class).
//
// Once a handler is subscribed, the engine's log routine calls CallLogCallback for every message,
// on the thread that logged it (a thread other than the main one only once it is attached to the
// script runtime; one that cannot attach skips the call). Main-thread handlers hear only the main
// thread's messages; threaded handlers hear every message and must be safe on any thread. Scripts
// subscribe and unsubscribe on the main thread; the handler fields are read and written whole, so
// a logging thread sees either the old or the new handler list, and the lists are immutable.
namespace MirelEngine
{

// (condition, stack trace, type).
using LogCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>, Ref<System::String>, LogType)>;

class Application : public System::Object
{
    MIREL_CLASS(Application, System::Object, "MirelEngine", "Application")

    // logMessageReceived and logMessageReceivedThreaded. Adding switches on the engine's forwarding
    // of log messages (it stays on for the process); removing leaves it as it is.
    static void ApplicationAddLogMessageReceived(Ref<LogCallback> handler);
    static void ApplicationRemoveLogMessageReceived(Ref<LogCallback> handler);
    static void ApplicationAddLogMessageReceivedThreaded(Ref<LogCallback> handler);
    static void ApplicationRemoveLogMessageReceivedThreaded(Ref<LogCallback> handler);

    // The old single-handler registration: removes the handler registered last time from both
    // lists, then subscribes this one (nothing for null) to the threaded or the main-thread list.
    [[deprecated("Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.")]]
    static void ApplicationRegisterLogCallback(Ref<LogCallback> handler, bool threaded)
    {
        RegisterLegacyLogCallback(handler, threaded);
    }
    [[deprecated("Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.")]]
    static void ApplicationRegisterLogCallback(Ref<LogCallback> handler)
    {
        RegisterLegacyLogCallback(handler, false);
    }

    // Called by the engine for every message once forwarding is on: the main-thread handlers when
    // the message arose on the main thread, then the threaded handlers.
    static void ApplicationCallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace, LogType type,
                                           bool invokedOnMainThread);
    MIREL_MEMBER_(builder.Method<&MirelSelf::ApplicationCallLogCallback>("CallLogCallback"))

    MIREL_STATIC_FIELD_F(Ref<LogCallback>, s_LogCallbackHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LogCallback>, s_LogCallbackHandlerThreaded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LogCallback>, s_RegisterLogCallbackDeprecated, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_SetLogCallbackDefined, void(int32_t), "MirelEngine.Application::SetLogCallbackDefined(System.Boolean)");

private:
    static void RegisterLegacyLogCallback(Ref<LogCallback> handler, bool threaded);
};

} // namespace MirelEngine
