#pragma once

#include "Runtime/Core/Threads/CurrentThread.h"

#include <atomic>
#include <cstdint>
#include <ctime>

// Engine threads: their entry function, priority levels and the thread object.

class Thread;

// The entry function of an engine thread: receives the user data given to Thread::Run, and its
// result becomes the thread's exit value.
using ThreadEntryFunction = void* (*)(void* userData);

// Engine priority levels. Any other value (3 included) is treated like kThreadPriorityLow.
enum ThreadPriority : int32_t
{
    kThreadPriorityLow = 0,
    kThreadPriorityBelowNormal = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityHigh = 4,
};

// The POSIX side of a Thread: the handle, the scheduler priority the thread started with, and the
// processor mask its creator asked for. Embedded in its Thread and used only by the thread that
// owns that Thread.
class PlatformThread
{
public:
    PlatformThread() = default;
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // Starts the OS thread for `thread`. Returns false (logged, no thread) when the system refuses.
    bool Create(Thread* thread, uint32_t stackSize, int processorMask);
    // Joins the OS thread, if any, and forgets its handle.
    void Join(const Thread* thread);
    // Applies the Thread's priority level to the running OS thread.
    void UpdatePriority(const Thread* thread) const;

    ThreadId GetHandle() const { return m_Handle; }
    int GetDefaultPriority() const { return m_DefaultPriority; }
    int GetProcessorMask() const { return m_ProcessorMask; }

    // The scheduler priority for an engine level, given the policy's range and the priority the
    // thread started with. Always inside [minimum, maximum]; a policy without a range (Linux's
    // normal time-sharing policy has minimum = maximum = 0) maps every level to that one value.
    static int MapPriority(int level, int minimum, int maximum, int defaultPriority);

private:
    ThreadId m_Handle = 0;
    int m_DefaultPriority = 0;
    // Stored, not applied: threads may run on any processor on this platform.
    int m_ProcessorMask = -1;
};

// An engine thread (job workers, the loading thread, the render worker, ...). The owner names it and
// sets its priority before Run, starts it, and joins it with WaitForExit before destroying or
// re-running it; destroying a Thread does not stop the OS thread. The entry function polls
// IsQuitSignaled to stop cooperatively. Owned and driven by one thread; IsRunning and
// IsQuitSignaled may be read from any thread.
class Thread
{
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 uses the system default; processorMask -1 means any processor.
    void Run(ThreadEntryFunction entry, void* userData, uint32_t stackSize = 0, int processorMask = -1);
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();

    bool IsRunning() const { return m_Running.load(std::memory_order_seq_cst); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_seq_cst); }

    void SetPriority(int level);
    int GetPriority() const { return m_Priority; }

    // The text is not copied: it must outlive the thread. Longer names are cut to the OS limit.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    const PlatformThread& GetPlatformThread() const { return m_Thread; }
    void* GetUserData() const { return m_UserData; }

    // Blocks the calling thread; Sleep(0) is a zero-length sleep that yields the processor.
    static void Sleep(double seconds);
    // The interval Sleep passes to nanosleep: whole seconds rounded downward, the rest in whole
    // microseconds.
    static timespec GetSleepInterval(double seconds);

private:
    friend class PlatformThread;
    static void* StartWrapper(void* threadObject);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    ThreadEntryFunction m_EntryFunction = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    int32_t m_Priority = kThreadPriorityNormal;
    const char* m_Name = nullptr;
};
