#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/IntegerHash.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The id map from instance ids to live objects, the object mutex that guards it, and the id counter.

class RuntimeCallbackRegistry;

// The process-wide id map from InstanceID to live object, the object mutex that guards it, the
// run-time id counter and the lookups built on them. The map exists between the object system's
// start-up and shut-down callbacks; the mutex for the whole process. The map is changed only under
// the object mutex; the unlocked lookups are main-thread operations.

// The map's reserved keys: never instance ids.
constexpr InstanceID kInstanceIDMapEmptyKey = -1;
constexpr InstanceID kInstanceIDMapDeletedKey = -2;
// Buckets of a freshly created map.
constexpr size_t kInstanceIDMapInitialBuckets = 131072;

// The map's hash: a 32-bit integer mix of the id taken as unsigned.
constexpr uint32_t HashInstanceID(InstanceID instanceID)
{
    return MixInteger32(uint32_t(instanceID));
}

// The object mutex: recursive; taken after the persistent manager's own locks, never before.
Mutex& GetObjectMutex();
void LockObjectMutex();
void UnlockObjectMutex();

// The object system's start-up and shut-down halves for the map (the callbacks also create and
// destroy the class registry).
void CreateInstanceIDMap();
void DestroyInstanceIDMap();

// The object system's runtime module: the class registry, the id map and the registration of
// produced objects, from start-up to clean-up (order 0).
void RegisterObjectIdMapModule(RuntimeCallbackRegistry& registry);
// For reports and tests; main thread.
size_t GetInstanceIDMapSize();
size_t GetInstanceIDMapBucketCount();

// Once the global managers and their assets are loaded, later run-time ids continue at -10,002
// or below, whatever was made before.
constexpr InstanceID kRuntimeInstanceIdFloorAfterStartup = -10000;
// Lowers the run-time counter to floor when it is above it; under the object mutex.
void LowerRuntimeInstanceIdCounter(InstanceID floor = kRuntimeInstanceIdFloorAfterStartup);

// The persistent manager's side of the lookups and destroys: installed by it, faked by tests, null
// until then (then nothing is loaded and nothing is stored). The implementation does its own
// locking, taking its locks before the object mutex.
class IPersistentObjectStore
{
public:
    virtual ~IPersistentObjectStore() = default;
    // Loads the object stored under a positive id, or null (the store reports its own failures).
    virtual Object* LoadObject(InstanceID instanceID) = 0;
    // The object being created for the id at this moment, without loading; null when none.
    virtual Object* FindObjectBeingCreated(InstanceID instanceID) = 0;
    // The loading thread's lookup: the store's lock, then the object mutex.
    virtual Object* FindObjectFromLoadingThread(InstanceID instanceID) = 0;
    // The class id of the stored object the id maps to, or -1 when it maps to none.
    virtual ClassID GetStoredObjectClassID(InstanceID instanceID) = 0;
    // Reads the stored script asset under the id now, inside the read of the component that names
    // it, unless it is alive or read already: a component is bound to its script before its own
    // fields are read. Ids of other objects are left alone.
    virtual void ReadStoredScriptAsset(InstanceID) {}
    // Drops the id's file mapping; with recordDestroyed the object is also recorded as destroyed
    // in its file.
    virtual void ForgetInstanceID(InstanceID instanceID, bool recordDestroyed) = 0;
};
IPersistentObjectStore* GetPersistentObjectStore();
void SetPersistentObjectStore(IPersistentObjectStore* store);

// --- Lookups ---

// Takes the object's own entry out of the map (an entry of another object under the same id stays);
// false when there was none. The caller holds the object mutex.
bool EraseFromInstanceIDMap(Object& object);
// The map's object for the id, or null; no lock, no load.
Object* FindObjectInInstanceIDMap(InstanceID instanceID);
// How many entries have left the map (and how often the map went): while it is unchanged, an object
// found for an id is still the map's object for that id, since an id held by one object is never
// given to another. Any thread, without the object mutex.
// Relaxed: it orders nothing, and the map it describes is itself read without the mutex. Read
// inline by every delayed call a pass makes.
extern std::atomic<uint64_t> g_InstanceIDMapEraseCount;
inline uint64_t GetInstanceIDMapEraseCount()
{
    return g_InstanceIDMapEraseCount.load(std::memory_order_relaxed);
}
// What dereferencing a reference gives: null for 0, the map's object, else a load. Main thread,
// no lock.
Object* DereferenceInstanceID(InstanceID instanceID);
// Ids of 0 or below give null; others are loaded by the persistent manager.
Object* LoadObjectByInstanceId(InstanceID instanceID);

// InstanceIDToObject options.
enum InstanceIDToObjectOptions : uint32_t
{
    // Look up under the object mutex and, on a miss, ask for an object being created (no load).
    kInstanceIDToObjectThreadSafe = 1u << 0,
};
Object* InstanceIDToObject(InstanceID instanceID, uint32_t options);
// The reference readers' lookup: the loading-thread lookup when loadingThread is set.
Object* ResolveLoadedReference(InstanceID instanceID, bool loadingThread);
// True when the map holds the object, or the persistent manager maps the id to a stored object of
// a registered, concrete class. Main thread.
bool IsObjectAvailable(InstanceID instanceID);
// Appends every object the map holds, in the map's order. Main thread; takes the object mutex.
void CollectAllObjectsInInstanceIDMap(dynamic_array<Object*>& objects);
// Replaces by 0 every id the map holds. The persistent manager calls it with its lock held.
void FilterLoadedInstanceIds(InstanceID* instanceIDs, size_t count);
