#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstdint>

// System.Threading.Monitor and ManualResetEvent: the class library's object lock and its
// manual-reset wait event, for threads attached to the runtime (a thread that waits here must be
// attached, so that the collector can stop it while it waits). Both are built on one process-wide
// mutex and condition variable: waiting costs a wake-up of every waiter, which suits the few,
// short waits scripts make.
namespace System
{
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(ObjectDisposedException, InvalidOperationException, "System",
                                      "ObjectDisposedException", "Cannot access a disposed object.")
} // namespace System

namespace System::Threading
{

MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(SynchronizationLockException, SystemException, "System.Threading",
                                      "SynchronizationLockException",
                                      "Object synchronization method was called from an unsynchronized block of code.")

// Any object as a re-entrant lock: a thread that holds it may enter again and must exit as often.
class Monitor final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Monitor, Object, "System.Threading", "Monitor")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract | Mirel::ScriptRuntime::kTypeSealed)

    // A null object raises ArgumentNullException.
    static void Enter(Ref<Object> obj);
    // As the class library's: lockTaken must come in false (ArgumentException otherwise) and is set
    // once the lock is held.
    static void Enter(Ref<Object> obj, bool& lockTaken);
    // SynchronizationLockException when the calling thread does not hold the lock.
    static void Exit(Ref<Object> obj);
    static bool IsEntered(Ref<Object> obj);

    MIREL_METHOD_SIG(Enter, void (*)(Ref<Object>))
    MIREL_METHOD_SIG(Enter, void (*)(Ref<Object>, bool&))
    MIREL_METHOD(Exit)
    MIREL_METHOD(IsEntered)

private:
    Monitor() = delete;
};

// Holds a monitor for a C++ scope, as the compiler's lock statement does.
class MonitorScope
{
public:
    explicit MonitorScope(Ref<Object> obj)
        : m_Object(obj)
    {
        Monitor::Enter(obj);
    }
    ~MonitorScope() { Monitor::Exit(m_Object); }
    MonitorScope(const MonitorScope&) = delete;
    MonitorScope& operator=(const MonitorScope&) = delete;

private:
    // On the stack, where the collector looks.
    Ref<Object> m_Object;
};

// A wait event that stays signalled until reset: every waiter is released by Set. After Dispose
// (or Close) every operation raises ObjectDisposedException.
class ManualResetEvent final : public Object, public IDisposable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ManualResetEvent, Object, "System.Threading", "ManualResetEvent")
    MIREL_IMPLEMENTS(IDisposable)

    explicit ManualResetEvent(bool initialState);

    bool Set();
    bool Reset();
    // Waits without a time-out; true.
    bool WaitOne();
    // -1 waits without a time-out; another negative raises ArgumentOutOfRangeException. False when
    // the time passed unsignalled.
    bool WaitOne(int32_t millisecondsTimeout);
    void Close() { Dispose(); }
    void Dispose() override;

    MIREL_METHOD(Set)
    MIREL_METHOD(Reset)
    MIREL_METHOD_SIG(WaitOne, bool (ManualResetEvent::*)())
    MIREL_METHOD_SIG(WaitOne, bool (ManualResetEvent::*)(int32_t))
    MIREL_METHOD(Close)
    MIREL_METHOD(Dispose)

    MIREL_FIELD_F(int32_t, m_Signalled, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_Disposed, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace System::Threading

namespace Mirel::ScriptRuntime
{
// Monitor, ManualResetEvent and their exceptions into the core library.
void RegisterThreadingClasses(AssemblyImage* image);
} // namespace Mirel::ScriptRuntime
