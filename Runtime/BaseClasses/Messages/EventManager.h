#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// Per-object events: callbacks hung on an object and told when it is destroyed.

class RuntimeCallbackRegistry;

// Per-object events: any code may hang a callback on an object and is told when the object will
// be destroyed (and of a few other happenings). The nodes come from one process-wide pool, created
// and destroyed by runtime callbacks. Main thread; neither the lists nor the pool are locked.

enum ObjectEventKind : uint32_t
{
    // A renderer became visible.
    kObjectEventBecameVisible = 0,
    // A renderer became invisible or left the rendering scene.
    kObjectEventBecameInvisible = 1,
    // The object will be destroyed (sent by Object::PrepareForDelete).
    kObjectEventWillDestroy = 2,
    // An animator is clearing its bindings.
    kObjectEventAnimatorClearing = 3,
};

using ObjectEventCallback = void (*)(void* userData, Object* object, uint32_t eventKind);

// One registered callback; one pool block each.
struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
};
static_assert(sizeof(EventEntry) == 24);

// Puts a new node at the front of the object's list. Duplicates are not checked.
void AddEvent(Object& object, ObjectEventCallback callback, void* userData);
// Unlinks the first node whose callback and user data both match; nothing when none does.
void RemoveEvent(Object& object, ObjectEventCallback callback, void* userData);
bool HasEvent(const Object& object, ObjectEventCallback callback, void* userData);
// Calls every node from the front; each next link is read before the call, so a callback may
// remove its own node.
void InvokeEvent(Object& object, uint32_t eventKind);
// Returns every node of the list to the pool and clears the head.
void ReleaseAllEvents(Object& object);

// Blocks the pool currently hands out (for tests and memory reports).
size_t GetEventPoolBlocksInUse();

// The events' runtime module: the node pool from start-up to clean-up (order 0).
void RegisterEventManagerModule(RuntimeCallbackRegistry& registry);

// Each channel at or below 0 gives 0, above 1 gives 255, others v * 255 + 0.5 truncated.
ColorRGBA32 ColorRGBAfToColorRGBA32(float r, float g, float b, float a);
