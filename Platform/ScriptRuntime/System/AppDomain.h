#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"

// System.AppDomain, as far as scripts use it: the one domain of the process and its
// unhandled-exception event. An exception "escapes" when it leaves a thread's outermost frame with
// nobody to catch it; the runtime then raises the event on that thread (see
// RuntimeApiRaiseUnhandledException) before the process ends. Subscribing and raising may happen
// on different threads; the event's handler list is kept under a lock.
namespace System
{

class EventArgs : public Object
{
    MIREL_CLASS(EventArgs, Object, "System", "EventArgs")
};

class UnhandledExceptionEventArgs final : public EventArgs
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UnhandledExceptionEventArgs, EventArgs, "System", "UnhandledExceptionEventArgs")
    UnhandledExceptionEventArgs(Ref<Object> exception, bool isTerminating)
        : _Exception(exception)
        , _IsTerminating(isTerminating)
    {
    }

    MIREL_FIELD_F(Ref<Object>, _Exception, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, _IsTerminating, Mirel::ScriptRuntime::kFieldPrivate);

    // Not necessarily an exception: any object may be thrown.
    Ref<Object> get_ExceptionObject() { return _Exception; }
    bool get_IsTerminating() { return _IsTerminating; }
    MIREL_METHOD(get_ExceptionObject)
    MIREL_METHOD(get_IsTerminating)
};

// (sender, arguments): the sender is the domain.
using UnhandledExceptionEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Object>, Ref<UnhandledExceptionEventArgs>)>;

class AppDomain final : public Object
{
    MIREL_CLASS(AppDomain, Object, "System", "AppDomain")

    // Made on first use and kept for the process.
    static Ref<AppDomain> get_CurrentDomain();
    void add_UnhandledException(Ref<UnhandledExceptionEventHandler> handler);
    void remove_UnhandledException(Ref<UnhandledExceptionEventHandler> handler);
    // The subscribers at the moment of the call, null when there are none.
    Ref<UnhandledExceptionEventHandler> GetUnhandledExceptionHandlers();

    MIREL_METHOD(get_CurrentDomain)
    MIREL_METHOD(add_UnhandledException)
    MIREL_METHOD(remove_UnhandledException)

    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<Object>, Ref<UnhandledExceptionEventArgs>)>, UnhandledException,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AppDomain>, s_CurrentDomain, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace System

namespace Mirel::ScriptRuntime
{
// Makes an escaped managed exception raise the unhandled-exception event: the runtime's
// terminate handler, which runs when an exception leaves a thread's outermost frame, raises it for
// a managed exception and then hands over to the handler it replaced. Called once at start-up.
void InstallUnhandledExceptionTerminateHandler();
} // namespace Mirel::ScriptRuntime
