/*
 * Takes objects out of the engine's bookkeeping and frees them. The destroy and unload paths first
 * have the persistent store, if any, forget the id, then delete under the object mutex, and they
 * differ in whether the destruction is recorded.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"

#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
bool s_ImmediateDestructionDisabled = false;
}

void Object::PrepareForDelete(Object& object)
{
    // Listeners hear of the destruction while the object is still whole and registered.
    if (object.m_EventIndex != nullptr)
    {
        InvokeEvent(object, kObjectEventWillDestroy);
        ReleaseAllEvents(object);
    }
    // Must precede the zeroing of the id, which is the key for the removal.
    EraseFromInstanceIDMap(object);
    object.CleanupBeforeDestroy();
    object.m_InstanceID = 0;
    if (object.m_CachedScriptingObject != nullptr)
        object.SetCachedScriptingObject(nullptr);
}

void DeleteObjectMemory(Object* object)
{
    if (object == nullptr)
        return;
    // Read before the destructor runs: the flags word goes with the object.
    const MemoryLabel label = object->GetMemoryLabel();
    MIREL_DELETE(object, label);
}

void DeleteObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    Object::PrepareForDelete(*object);
    DeleteObjectMemory(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    // Done before the mutex is taken, as the store's locks come first, and while the object still
    // has its id.
    if (object->IsPersistent())
    {
        if (IPersistentObjectStore* store = GetPersistentObjectStore())
            store->ForgetInstanceID(object->GetInstanceID(), true);
    }
    Mutex::AutoLock lock(GetObjectMutex());
    DeleteObjectInternal(object);
}

void UnloadObjectById(InstanceID instanceID)
{
    if (IPersistentObjectStore* store = GetPersistentObjectStore())
        store->ForgetInstanceID(instanceID, false);
    // Covers both the lookup and the deletion. An id without a live object gives null, which the
    // deletion ignores.
    Mutex::AutoLock lock(GetObjectMutex());
    DeleteObjectInternal(FindObjectInInstanceIDMap(instanceID));
}

void SetImmediateDestructionDisabled(bool disabled)
{
    s_ImmediateDestructionDisabled = disabled;
}

bool IsImmediateDestructionDisabled()
{
    return s_ImmediateDestructionDisabled;
}
