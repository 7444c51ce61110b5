/*
 * Keeps the map from instance ids to live objects and builds registration, lookup, type search and
 * removal on it. Start-up creates the class registry, then the map, then installs the hook that
 * registers produced objects, and shut-down undoes this in reverse. Objects enter through the
 * register functions, which refuse an id another object holds, and leave through the erase
 * function. A reference is looked up in the map first, and a miss may go on to the persistent
 * store if one is set. The map holds plain pointers and owns none of the objects.
 */
#include "Runtime/BaseClasses/ObjectIdMap.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>

std::atomic<uint64_t> g_InstanceIDMapEraseCount{0};

namespace
{
// The bucket storage goes to label "STL" like every container of the library's kind.
template <class T>
using STLLabelAllocator = LabelStlAllocator<T, kMemSTL>;

struct InstanceIDHasher
{
    size_t operator()(InstanceID instanceID) const { return HashInstanceID(instanceID); }
};

using InstanceIDMap = google::dense_hash_map<InstanceID, Object*, InstanceIDHasher, std::equal_to<InstanceID>,
                                             STLLabelAllocator<std::pair<const InstanceID, Object*>>>;

// Null before start-up and after shut-down, so the functions below test it and then report nothing
// found.
InstanceIDMap* s_IdMap = nullptr;

// Run-time ids count down in steps of two from here, so the first one is -12; -1 and -2 stay free
// for the map's reserved keys.
InstanceID s_LowestRuntimeInstanceId = -10;

IPersistentObjectStore* s_PersistentStore = nullptr;

// The produce hook: mode 2 callers hold the mutex already; an object AssignNewInstanceId has
// registered comes back here and is found in place.
void RegisterProducedObject(Object& object, ObjectCreationMode mode)
{
    if (mode == kCreateObjectMutexHeld)
        Object::RegisterInstanceId(object);
    else
        Object::RegisterInstanceIdLocked(object);
}

void StartObjectSystem(void*)
{
    CreateClassRegistry();
    CreateInstanceIDMap();
    // Installed last, so that no produced object arrives before there is a map to hold it.
    SetProducedObjectRegisterFunction(&RegisterProducedObject);
}

void StopObjectSystem(void*)
{
    SetProducedObjectRegisterFunction(nullptr);
    DestroyInstanceIDMap();
    DestroyClassRegistry();
}

// Creates the object mutex during static initialisation, before any thread can race for it.
[[maybe_unused]] const bool s_ObjectMutexCreated = (GetObjectMutex(), true);

// Takes no lock. The visitor must not add or remove map entries, since an insertion can rehash the
// table under the running iteration.
template <class Visit>
void ForEachObjectOfType(ClassID classID, Visit visit)
{
    // The class id indexes the derivation matrix, so its range and the matrix itself are checked
    // before the walk.
    if (s_IdMap == nullptr || classID < 0 || classID >= kClassIdCount || g_ClassDerivationMatrix.words == nullptr)
        return;
    for (const auto& entry : *s_IdMap)
    {
        Object* object = entry.second;
        // Class bits beyond the registry's range would index past the matrix.
        if (object != nullptr && object->GetClassID() < kClassIdCount && IsDerivedFrom(object->GetClassID(), classID))
            visit(*object);
    }
}
}

void RegisterObjectIdMapModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&StartObjectSystem, &StopObjectSystem, 0, nullptr);
}

Mutex& GetObjectMutex()
{
    // Destroyed at process exit, after the runtime's clean-up.
    static Mutex mutex;
    return mutex;
}

void LockObjectMutex()
{
    GetObjectMutex().Lock();
}

void UnlockObjectMutex()
{
    GetObjectMutex().Unlock();
}

void CreateInstanceIDMap()
{
    MIREL_ASSERT(s_IdMap == nullptr);
    // A second creation keeps the existing map with its entries.
    if (s_IdMap != nullptr)
        return;
    // The library sizes the table for at most half full: this is the largest count that still
    // gives kInstanceIDMapInitialBuckets.
    s_IdMap = MIREL_NEW(InstanceIDMap, kMemBaseObject, kInstanceIDMapInitialBuckets / 2 - 1);
    // The library needs the empty key before the first insertion and the deleted key before the
    // first erase.
    s_IdMap->set_empty_key(kInstanceIDMapEmptyKey);
    s_IdMap->set_deleted_key(kInstanceIDMapDeletedKey);
}

void DestroyInstanceIDMap()
{
    // Frees the table only; objects still registered are not deleted.
    MIREL_DELETE(s_IdMap, kMemBaseObject);
    s_IdMap = nullptr;
    // Counts as a removal, so a lookup result remembered from before no longer passes as current.
    g_InstanceIDMapEraseCount.fetch_add(1, std::memory_order_relaxed);
}

size_t GetInstanceIDMapSize()
{
    return s_IdMap != nullptr ? s_IdMap->size() : 0;
}

size_t GetInstanceIDMapBucketCount()
{
    return s_IdMap != nullptr ? s_IdMap->bucket_count() : 0;
}

// The caller holds the object mutex. The step comes before the read: a counter of -10 yields -12,
// then -14.
InstanceID TakeNextRuntimeInstanceId()
{
    s_LowestRuntimeInstanceId -= 2;
    return s_LowestRuntimeInstanceId;
}

void LowerRuntimeInstanceIdCounter(InstanceID floor)
{
    Mutex::AutoLock lock(GetObjectMutex());
    // Moves downwards only, so ids already given out do not come round again. With a floor of
    // -10000, a counter at -50 drops to -10000, while one at -12000 stays.
    if (s_LowestRuntimeInstanceId > floor)
        s_LowestRuntimeInstanceId = floor;
}

void Object::AssignNewInstanceId(Object& object)
{
    // One lock spans taking the id and registering it, so another thread cannot draw from the
    // counter in between.
    Mutex::AutoLock lock(GetObjectMutex());
    object.SetInstanceID(TakeNextRuntimeInstanceId());
    // The id and class bits are set before registration, which reads the id as its key and makes
    // the object visible to type searches.
    object.SetClassBits();
    RegisterInstanceId(object);
}

// The caller holds the object mutex. Registering the same object again under its id succeeds and
// changes nothing.
bool Object::RegisterInstanceId(Object& object)
{
    MIREL_ASSERT(s_IdMap != nullptr);
    if (s_IdMap == nullptr)
        return false;
    const InstanceID instanceID = object.GetInstanceID();
    MIREL_ASSERT(instanceID != 0 && instanceID != kInstanceIDMapEmptyKey && instanceID != kInstanceIDMapDeletedKey);
    if (instanceID == 0 || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return false;

    // The insertion leaves an existing entry alone and returns it, so one probe serves both the
    // store and the duplicate test.
    const std::pair<InstanceIDMap::iterator, bool> inserted = s_IdMap->insert(std::make_pair(instanceID, &object));
    if (inserted.second || inserted.first->second == &object)
        return true;
    // Overwriting would orphan the earlier object, and keeping both would let the later one's
    // delete erase the earlier one's entry: the earlier object stays, the later one is refused.
    char message[256];
    std::snprintf(message, sizeof(message),
                  "Instance id %d is already registered to another object; the new object of class '%s' was not "
                  "registered",
                  instanceID, ClassIdToName(object.GetDynamicClassID()));
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, instanceID, 0, 0);
    return false;
}

bool Object::RegisterInstanceIdLocked(Object& object)
{
    Mutex::AutoLock lock(GetObjectMutex());
    return RegisterInstanceId(object);
}

bool Object::SetClassBitsAndRegister(Object& object)
{
    object.SetClassBits();
    return RegisterInstanceId(object);
}

void Object::FindObjectsOfType(ClassID classID, dynamic_array<Object*>& result, bool sortById)
{
    // Results are appended, and only the new part is sorted. The start is kept as an index because
    // growing the array can move its storage.
    const size_t first = result.size();
    ForEachObjectOfType(classID, [&result](Object& object) { result.push_back(&object); });
    if (sortById)
        std::sort(result.begin() + first, result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindAllObjectIDsOfType(ClassID classID, dynamic_array<InstanceID>& result, bool sortById)
{
    const size_t first = result.size();
    ForEachObjectOfType(classID, [&result](Object& object) { result.push_back(object.GetInstanceID()); });
    // Ascending order puts later run-time ids first and positive ids last: -12, 5, -14 becomes
    // -14, -12, 5.
    if (sortById)
        std::sort(result.begin() + first, result.end());
}

IPersistentObjectStore* GetPersistentObjectStore()
{
    return s_PersistentStore;
}

void SetPersistentObjectStore(IPersistentObjectStore* store)
{
    s_PersistentStore = store;
}

Object* FindObjectInInstanceIDMap(InstanceID instanceID)
{
    // The reserved keys must never reach the library's find.
    if (s_IdMap == nullptr || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return nullptr;
    const InstanceIDMap::const_iterator found = s_IdMap->find(instanceID);
    return found != s_IdMap->end() ? found->second : nullptr;
}

Object* DereferenceInstanceID(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectInInstanceIDMap(instanceID))
        return object;
    return LoadObjectByInstanceId(instanceID);
}

Object* LoadObjectByInstanceId(InstanceID instanceID)
{
    // Run-time ids are negative, so a miss on -12, for example, ends here without asking the
    // store.
    if (instanceID <= 0 || s_PersistentStore == nullptr)
        return nullptr;
    return s_PersistentStore->LoadObject(instanceID);
}

Object* InstanceIDToObject(InstanceID instanceID, uint32_t options)
{
    // Without the thread-safe option this is the plain lookup, which may load the object.
    if ((options & kInstanceIDToObjectThreadSafe) == 0)
        return DereferenceInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    {
        // The inner scope releases the mutex before the store is asked.
        Mutex::AutoLock lock(GetObjectMutex());
        if (Object* object = FindObjectInInstanceIDMap(instanceID))
            return object;
    }
    // Outside the object mutex: the store takes its own lock first.
    return s_PersistentStore != nullptr ? s_PersistentStore->FindObjectBeingCreated(instanceID) : nullptr;
}

Object* ResolveLoadedReference(InstanceID instanceID, bool loadingThread)
{
    if (!loadingThread)
        return DereferenceInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    // The store does its own locking, so the object mutex is not taken here first; that would
    // reverse the lock order.
    if (s_PersistentStore != nullptr)
        return s_PersistentStore->FindObjectFromLoadingThread(instanceID);
    Mutex::AutoLock lock(GetObjectMutex());
    return FindObjectInInstanceIDMap(instanceID);
}

bool IsObjectAvailable(InstanceID instanceID)
{
    if (FindObjectInInstanceIDMap(instanceID) != nullptr)
        return true;
    if (s_PersistentStore == nullptr || instanceID == 0)
        return false;
    // Only the stored class is examined, and nothing is loaded. An abstract class counts as
    // unavailable because it cannot be instantiated.
    const ClassRecord* record = FindClassRecord(s_PersistentStore->GetStoredObjectClassID(instanceID));
    return record != nullptr && !record->isAbstract;
}

void CollectAllObjectsInInstanceIDMap(dynamic_array<Object*>& objects)
{
    if (s_IdMap == nullptr)
        return;
    // Held through the whole walk, so that no registration can rehash the table meanwhile.
    Mutex::AutoLock lock(GetObjectMutex());
    objects.reserve(objects.size() + s_IdMap->size());
    for (const auto& entry : *s_IdMap)
        objects.push_back(entry.second);
}

void FilterLoadedInstanceIds(InstanceID* instanceIDs, size_t count)
{
    if (s_IdMap == nullptr)
        return;
    // Entries keep their places: if only 5 is loaded, {5, 7} becomes {0, 7}. Reserved keys are
    // skipped, not looked up, and stay as they are.
    for (size_t i = 0; i < count; ++i)
    {
        if (instanceIDs[i] != kInstanceIDMapEmptyKey && instanceIDs[i] != kInstanceIDMapDeletedKey &&
            s_IdMap->find(instanceIDs[i]) != s_IdMap->end())
            instanceIDs[i] = 0;
    }
}

bool EraseFromInstanceIDMap(Object& object)
{
    if (s_IdMap == nullptr)
        return false;
    const InstanceID instanceID = object.GetInstanceID();
    if (instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return false;
    const InstanceIDMap::iterator found = s_IdMap->find(instanceID);
    // Only the object's own entry: a refused duplicate must not take the registered one with it.
    if (found == s_IdMap->end() || found->second != &object)
        return false;
    s_IdMap->erase(found);
    // Raised only after a real removal, so a refused duplicate does not disturb remembered
    // lookups.
    g_InstanceIDMapEraseCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

