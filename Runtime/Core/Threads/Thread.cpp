#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <sched.h>

namespace
{
// Linux keeps 16 bytes of a thread's name, terminator included.
constexpr size_t kMaxThreadNameLength = 15;

const char* PrintableName(const char* name)
{
    return name != nullptr ? name : "";
}

// Looked up at run time so that a C library without it simply leaves threads unnamed.
void NameCurrentThread(const char* name)
{
    using SetNameFunction = int (*)(pthread_t, const char*);
    void* symbol = dlsym(RTLD_DEFAULT, "pthread_setname_np");
    if (symbol == nullptr)
        return;

    char shortName[kMaxThreadNameLength + 1];
    const size_t length = strnlen(name, kMaxThreadNameLength);
    std::memcpy(shortName, name, length);
    shortName[length] = '\0';
    reinterpret_cast<SetNameFunction>(symbol)(pthread_self(), shortName);
}
}

// --- PlatformThread ---

bool PlatformThread::Create(Thread* thread, uint32_t stackSize, int processorMask)
{
    m_DefaultPriority = 0;
    m_ProcessorMask = processorMask;

    pthread_attr_t attributes;
    pthread_attr_t* attributesToUse = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        // Below the system minimum the attribute would be refused and the size silently ignored.
        const size_t minimum = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attributes, std::max<size_t>(stackSize, minimum));
        attributesToUse = &attributes;
    }

    pthread_t handle = 0;
    const int result = pthread_create(&handle, attributesToUse, &Thread::StartWrapper, thread);
    if (attributesToUse != nullptr)
        pthread_attr_destroy(attributesToUse);

    if (result != 0)
    {
        m_Handle = 0;
        MIREL_LOG_ERROR("Failed to create thread '%s': %d", PrintableName(thread->m_Name), result);
        return false;
    }
    m_Handle = handle;

    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Handle, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;

    if (thread->m_Priority != kThreadPriorityNormal)
        UpdatePriority(thread);
    return true;
}

void PlatformThread::Join(const Thread* thread)
{
    if (pthread_equal(m_Handle, GetCurrentThreadId()))
        MIREL_LOG_ERROR("***Thread '%s' tried to join itself!***", PrintableName(thread->m_Name));

    if (m_Handle != 0)
    {
        const int result = pthread_join(m_Handle, nullptr);
        if (result != 0)
            MIREL_LOG_ERROR("Error joining threads: %d", result);
        m_Handle = 0;
    }
}

int PlatformThread::MapPriority(int level, int minimum, int maximum, int defaultPriority)
{
    if (maximum < minimum)
        return minimum;

    int target;
    switch (level)
    {
        case kThreadPriorityHigh:
            target = maximum;
            break;
        case kThreadPriorityNormal:
            target = defaultPriority;
            break;
        case kThreadPriorityBelowNormal:
            target = minimum + (defaultPriority - minimum) / 2;
            break;
        default:
            target = minimum;
            break;
    }
    // The start priority may come from another policy (the thread's policy can change after it
    // starts); a value outside this policy's range would be refused.
    return std::clamp(target, minimum, maximum);
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    if (m_Handle == 0)
        return;

    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Handle, &policy, &parameters) != 0)
        return;

    const int minimum = sched_get_priority_min(policy);
    const int maximum = sched_get_priority_max(policy);
    if (minimum == -1 || maximum == -1)
        return;

    const int target = MapPriority(thread->m_Priority, minimum, maximum, m_DefaultPriority);
    if (target == parameters.sched_priority)
        return;

    parameters.sched_priority = target;
    // Raising a real-time priority needs privileges the player usually lacks; the thread then keeps
    // running at its current priority, which is not worth a report.
    pthread_setschedparam(m_Handle, policy, &parameters);
}

// --- Thread ---

Thread::~Thread()
{
    // The start wrapper writes the running flag when the entry function returns.
    MIREL_ASSERT(!IsRunning());
}

void Thread::Run(ThreadEntryFunction entry, void* userData, uint32_t stackSize, int processorMask)
{
    MIREL_ASSERT(!IsRunning());

    m_QuitRequested.store(false, std::memory_order_seq_cst);
    m_EntryFunction = entry;
    m_UserData = userData;
    m_Running.store(true, std::memory_order_seq_cst);

    // Owners wait for a thread that never started: leave it not running so that WaitForExit
    // finds nothing to join.
    if (!m_Thread.Create(this, stackSize, processorMask))
        m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();

    m_Thread.Join(this);
    m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
}

void Thread::SetPriority(int level)
{
    if (level == m_Priority)
        return;
    m_Priority = level;
    if (IsRunning())
        m_Thread.UpdatePriority(this);
}

void* Thread::StartWrapper(void* threadObject)
{
    Thread* thread = static_cast<Thread*>(threadObject);

    GetMemoryManager().InitializeThread(0);

    // The processor mask is not applied on this platform.

    if (thread->m_Name != nullptr)
        NameCurrentThread(thread->m_Name);

    void* result = thread->m_EntryFunction(thread->m_UserData);

    // After this store the owner may destroy the Thread: nothing below may touch it.
    thread->m_Running.store(false, std::memory_order_seq_cst);

    GetMemoryManager().CleanupThread();
    return result;
}

timespec Thread::GetSleepInterval(double seconds)
{
    float single = static_cast<float>(seconds);
    if (single < 0.0f)
        single -= 0.99999994f;

    // Out-of-range and NaN inputs would make the conversion undefined; cap them at the extremes.
    constexpr float kLimit = 9.0e18f;
    int64_t wholeSeconds;
    if (single >= kLimit)
        wholeSeconds = static_cast<int64_t>(kLimit);
    else if (single <= -kLimit)
        wholeSeconds = -static_cast<int64_t>(kLimit);
    else if (single != single)
        wholeSeconds = 0;
    else
        wholeSeconds = static_cast<int64_t>(single);

    // Single precision may round the seconds past the double value (or far from it for large
    // values); nanosleep refuses a fraction outside [0, 1 s), so keep it inside.
    const double fraction = seconds - static_cast<double>(wholeSeconds);
    int64_t nanoseconds = 0;
    if (fraction > 0.0)
        nanoseconds = std::min<int64_t>(static_cast<int64_t>(std::min(fraction, 1.0) * 1000000.0), 999999) * 1000;

    timespec interval{};
    interval.tv_sec = static_cast<time_t>(wholeSeconds);
    interval.tv_nsec = static_cast<long>(nanoseconds);
    return interval;
}

void Thread::Sleep(double seconds)
{
    const timespec interval = GetSleepInterval(seconds);
    nanosleep(&interval, nullptr);
}
