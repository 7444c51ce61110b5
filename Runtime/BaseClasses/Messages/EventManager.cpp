/*
 * Keeps each object's callbacks as a singly linked list whose head lives in the object, with all
 * nodes drawn from one shared pool. Adding and removing only relink nodes, and invoking walks from
 * the front, so the newest registration runs first. The pool must exist before the first add. The
 * colour conversion at the end stands apart from this.
 */
#include "Runtime/BaseClasses/Messages/EventManager.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Utilities/PoolAllocator.h"

namespace
{
// The process's event nodes: one block per registered callback.
struct EventPool
{
    static constexpr uint32_t kPageSize = 4096;
    static constexpr int kAlignment = 16;

    PoolAllocator pool{uint32_t(sizeof(EventEntry)), kPageSize, kMemPoolAlloc, kAlignment};
    size_t blocksInUse = 0;

    EventEntry* Allocate()
    {
        void* block = pool.Allocate();
        MIREL_ASSERT(block != nullptr);
        ++blocksInUse;
        return static_cast<EventEntry*>(block);
    }
    void Deallocate(EventEntry* entry)
    {
        pool.Deallocate(entry);
        --blocksInUse;
    }
};

RuntimeStatic<EventPool> s_EventPool(kMemManager, "BaseClasses", "EventManager", kRuntimeStaticCreateOnInitialize,
                                     EventPool::kAlignment);

uint8_t ToByte(float value)
{
    // Both ends are cut off first so the cast stays within a byte. Adding 0.5 rounds to nearest:
    // 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, truncated to 255.
    if (value <= 0.0f)
        return 0;
    if (value > 1.0f)
        return 255;
    return uint8_t(value * 255.0f + 0.5f);
}
}

void RegisterEventManagerModule(RuntimeCallbackRegistry& registry)
{
    s_EventPool.Register(registry, 0);
}

void AddEvent(Object& object, ObjectEventCallback callback, void* userData)
{
    EventEntry* entry = s_EventPool->Allocate();
    entry->userData = userData;
    entry->callback = callback;
    entry->next = object.GetEventIndex();
    object.SetEventIndex(entry);
}

void RemoveEvent(Object& object, ObjectEventCallback callback, void* userData)
{
    EventEntry* previous = nullptr;
    for (EventEntry* entry = object.GetEventIndex(); entry != nullptr; previous = entry, entry = entry->next)
    {
        // New nodes go in front, so among duplicates the latest one is removed.
        if (entry->callback != callback || entry->userData != userData)
            continue;
        if (previous != nullptr)
            previous->next = entry->next;
        else
            object.SetEventIndex(entry->next);
        // The loop must end here, as its step would read the link of a node already returned to
        // the pool.
        s_EventPool->Deallocate(entry);
        return;
    }
}

bool HasEvent(const Object& object, ObjectEventCallback callback, void* userData)
{
    for (const EventEntry* entry = object.GetEventIndex(); entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void InvokeEvent(Object& object, uint32_t eventKind)
{
    EventEntry* entry = object.GetEventIndex();
    while (entry != nullptr)
    {
        // Read first: the callback may remove its own node.
        EventEntry* next = entry->next;
        // A node added during this call goes in front of the walk and is first reached by the next
        // invoke.
        entry->callback(entry->userData, &object, eventKind);
        entry = next;
    }
}

void ReleaseAllEvents(Object& object)
{
    EventEntry* entry = object.GetEventIndex();
    // Detached first, so the object never points at nodes already returned.
    object.SetEventIndex(nullptr);
    while (entry != nullptr)
    {
        EventEntry* next = entry->next;
        s_EventPool->Deallocate(entry);
        entry = next;
    }
}

size_t GetEventPoolBlocksInUse()
{
    // Without a pool the answer is 0, so this can be asked outside the pool's lifetime.
    return s_EventPool.IsCreated() ? s_EventPool->blocksInUse : 0;
}

ColorRGBA32 ColorRGBAfToColorRGBA32(float r, float g, float b, float a)
{
    return ColorRGBA32(ToByte(r), ToByte(g), ToByte(b), ToByte(a));
}
