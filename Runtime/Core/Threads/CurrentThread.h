#pragma once

#include <pthread.h>

// The calling thread's id and whether it is the main thread.

using ThreadId = pthread_t;

// The calling thread's handle.
inline ThreadId GetCurrentThreadId()
{
    return pthread_self();
}

// The main thread is recorded during static initialisation and again by the runtime start-up;
// it is never cleared.
void SetCurrentThreadAsMainThread();
ThreadId GetMainThreadId();
bool CurrentThreadIsMainThread();
