#pragma once

// The reusable managed sample array the script audio filters receive.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingApi.h"

#include <cstdint>

// One managed float array of the system's block length × its widest channel count, kept alive by a
// strong handle, which the filters hand to their scripts so that the usual block allocates nothing.
// Owned by the audio manager. The filter callback holds the filter lock while it obtains, fills and
// reads back an array on the kit's mixer thread; Initialise holds it while it replaces the array,
// on the main thread.
class ScriptAudioBufferProvider
{
public:
    ScriptAudioBufferProvider() { Initialise(); }
    ~ScriptAudioBufferProvider();
    ScriptAudioBufferProvider(const ScriptAudioBufferProvider&) = delete;
    ScriptAudioBufferProvider& operator=(const ScriptAudioBufferProvider&) = delete;

    // Makes the array again from the system's block (nothing while audio is disabled); the earlier
    // array's handle is freed.
    void Initialise();
    // An array of exactly `length` floats: the cached one when its length matches; otherwise a new
    // one holding the cached array's first values, the rest zero. Under the filter lock.
    ScriptingArray* GetFilterArray(int32_t length);
    Mutex& GetFilterLock() { return m_FilterLock; }
    // Under the filter lock, or on the main thread.
    ScriptingArray* GetCachedArray() const { return m_FilterArray; }

private:
    void ReleaseArray();

    ScriptingArray* m_FilterArray = nullptr;
    ScriptingGCHandle m_FilterArrayHandle{};
    int32_t m_FilterArrayLength = 0;
    Mutex m_FilterLock;
};
