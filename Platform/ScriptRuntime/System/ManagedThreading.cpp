#include "Platform/ScriptRuntime/System/ManagedThreading.h"

#include "Platform/ScriptRuntime/ManagedList.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace System::Threading
{
namespace
{
struct MonitorRecord
{
    std::thread::id owner;
    int32_t count = 0;
    int32_t waiters = 0;
};

// One lock and one condition for every monitor and event. Records exist only while a monitor is
// held or waited for, keyed by the object's address: an object cannot be collected while a thread
// holds or waits for its lock (that thread refers to it), so a key is never reused meanwhile.
struct ThreadingState
{
    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<const Object*, MonitorRecord> monitors;
};

ThreadingState& State()
{
    static ThreadingState* s_State = new ThreadingState; // never destroyed: threads may outlive exit
    return *s_State;
}

void RequireObject(const Ref<Object>& obj)
{
    if (obj.IsNull())
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("obj");
}
} // namespace

void Monitor::Enter(Ref<Object> obj)
{
    RequireObject(obj);
    ThreadingState& state = State();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> hold(state.lock);
    // References into the map stay valid while other records come and go.
    MonitorRecord& record = state.monitors[obj.GetObject()];
    if (record.count > 0 && record.owner == self)
    {
        ++record.count;
        return;
    }
    ++record.waiters;
    state.changed.wait(hold, [&record] { return record.count == 0; });
    --record.waiters;
    record.owner = self;
    record.count = 1;
}

void Monitor::Enter(Ref<Object> obj, bool& lockTaken)
{
    if (lockTaken)
        Mirel::ScriptRuntime::Raise<ArgumentException>("Argument must be initialized to false\nParameter name: lockTaken");
    Enter(obj);
    lockTaken = true;
}

void Monitor::Exit(Ref<Object> obj)
{
    RequireObject(obj);
    ThreadingState& state = State();
    bool held = false;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        auto found = state.monitors.find(obj.GetObject());
        if (found != state.monitors.end() && found->second.count > 0 &&
            found->second.owner == std::this_thread::get_id())
        {
            held = true;
            if (--found->second.count == 0)
            {
                if (found->second.waiters == 0)
                    state.monitors.erase(found);
                else
                    state.changed.notify_all();
            }
        }
    }
    if (!held)
        Mirel::ScriptRuntime::Raise<SynchronizationLockException>();
}

bool Monitor::IsEntered(Ref<Object> obj)
{
    RequireObject(obj);
    ThreadingState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    auto found = state.monitors.find(obj.GetObject());
    return found != state.monitors.end() && found->second.count > 0 &&
           found->second.owner == std::this_thread::get_id();
}

ManualResetEvent::ManualResetEvent(bool initialState)
{
    m_Signalled = initialState ? 1 : 0;
    m_Disposed = false;
}

namespace
{
// Read under the state's lock, like every change of the flag.
void RequireOpen(bool disposed)
{
    if (disposed)
        Mirel::ScriptRuntime::Raise<ObjectDisposedException>();
}
} // namespace

bool ManualResetEvent::Set()
{
    ThreadingState& state = State();
    bool disposed;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        disposed = m_Disposed;
        if (!disposed)
        {
            m_Signalled = 1;
            state.changed.notify_all();
        }
    }
    RequireOpen(disposed);
    return true;
}

bool ManualResetEvent::Reset()
{
    ThreadingState& state = State();
    bool disposed;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        disposed = m_Disposed;
        if (!disposed)
            m_Signalled = 0;
    }
    RequireOpen(disposed);
    return true;
}

bool ManualResetEvent::WaitOne()
{
    return WaitOne(-1);
}

bool ManualResetEvent::WaitOne(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        Mirel::ScriptRuntime::Raise<ArgumentOutOfRangeException>(
            "Number must be either non-negative and less than or equal to Int32.MaxValue or -1.\nParameter name: "
            "millisecondsTimeout");
    ThreadingState& state = State();
    bool disposed;
    bool signalled;
    {
        std::unique_lock<std::mutex> hold(state.lock);
        auto ready = [this] { return m_Signalled != 0 || m_Disposed; };
        if (millisecondsTimeout == -1)
            state.changed.wait(hold, ready);
        else
            state.changed.wait_for(hold, std::chrono::milliseconds(millisecondsTimeout), ready);
        disposed = m_Disposed;
        signalled = m_Signalled != 0;
    }
    RequireOpen(disposed);
    return signalled;
}

void ManualResetEvent::Dispose()
{
    ThreadingState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    m_Disposed = true;
    // A waiter left behind wakes and raises rather than waiting for ever.
    state.changed.notify_all();
}

} // namespace System::Threading

namespace Mirel::ScriptRuntime
{
void RegisterThreadingClasses(AssemblyImage* image)
{
    RegisterClass<System::ObjectDisposedException>(image);
    RegisterClass<System::Threading::SynchronizationLockException>(image);
    RegisterClass<System::Threading::Monitor>(image);
    RegisterClass<System::Threading::ManualResetEvent>(image);
}
} // namespace Mirel::ScriptRuntime
