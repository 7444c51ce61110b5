#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <atomic>

// The progress record of a bulk load: how many objects it will read, how many it has handled, where
// the progress goes and who wants to see each object right after its read. Owned by the load
// operation; used by the thread that runs the load.
struct LoadProgress
{
    using Callback = void (*)(Object& object, void* userData);
    struct CallbackEntry
    {
        Callback function;
        void* userData;
    };

    // Receives the progress, which another thread may read meanwhile; may be null.
    std::atomic<float>* progressOut = nullptr;
    // The progress value reached when every object is done.
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    dynamic_array<CallbackEntry> callbacks{kMemSerialization};

    // One object handled (also one that was skipped).
    void Step()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        if (progressOut != nullptr)
            progressOut->store(total == 0.0f ? 1.0f : done * scale / total, std::memory_order_relaxed);
    }
    void NotifyRead(Object& object) const
    {
        for (const CallbackEntry& entry : callbacks)
            entry.function(object, entry.userData);
    }
};
