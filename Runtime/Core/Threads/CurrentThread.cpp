/*
 * Remembers one thread's handle in an unsynchronised global and compares callers with it.
 */
#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
ThreadId g_MainThreadId = pthread_self();
}

void SetCurrentThreadAsMainThread()
{
    g_MainThreadId = pthread_self();
}

ThreadId GetMainThreadId()
{
    return g_MainThreadId;
}

bool CurrentThreadIsMainThread()
{
    // pthread_t is opaque, so portable comparison needs pthread_equal, not ==.
    return pthread_equal(pthread_self(), g_MainThreadId) != 0;
}
