/*
 * Pairs native objects with their managed twins, at most one cached twin per object. A lookup
 * returns the cached twin, or creates one from the nearest managed class and binds it; a handle
 * keeps it alive until release.
 */
#include "Runtime/Mono/ManagedTwins.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Serialize/TransferOptions.h"

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

uint64_t RetainTwin(ScriptingObjectPtr twin)
{
    return ScriptingGCHandleNew(static_cast<ManagedObject*>(twin));
}

void ReleaseTwin(ScriptingObjectPtr twin, uint64_t handle)
{
    // The twin stays behind as a managed object that compares equal to null.
    if (twin != nullptr)
        ScriptingObjectSetNativePointer(static_cast<ManagedObject*>(twin), nullptr);
    ScriptingGCHandleFree(static_cast<ScriptingGCHandle>(handle));
}

const ScriptingTwinLink kTwinLink = {&RetainTwin, &ReleaseTwin};

ClassID BaseClassIdOf(ClassID classID)
{
    // An unregistered id gives 0, which ends the walk in CreateScriptingObjectForClassID.
    return FindClassRecord(classID) != nullptr ? GetSuperClassId(classID) : 0;
}
} // namespace

ManagedObject* CreateScriptingObjectForClassID(ClassID classID)
{
    for (ClassID id = classID; id > 0; id = BaseClassIdOf(id))
    {
        // The nearest base with a managed class wins, so a native class without one appears as its
        // base type.
        if (RuntimeClass* klass = GetScriptingClassForClassID(id))
            return ScriptingObjectNew(klass);
    }
    return nullptr;
}

ManagedObject* BindManagedTwin(ManagedObject* twin, Object* object)
{
    // Every twin bound from here on is kept alive by its object's handle.
    SetScriptingTwinLink(&kTwinLink);
    // Check and store happen under one lock, so two threads can't bind different twins. If one
    // exists already, the twin passed in stays unbound; callers should use the returned one.
    Mutex::AutoLock lock(GetObjectMutex());
    if (ScriptingObjectPtr existing = object->GetCachedScriptingObject())
        return static_cast<ManagedObject*>(existing);
    ScriptingObjectSetNativePointer(twin, object);
    ScriptingObjectSetInstanceId(twin, object->GetInstanceID());
    object->SetCachedScriptingObject(twin);
    return twin;
}

ManagedObject* ObjectToScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Asked before the script component test, so an instantiated component's twin is still
    // returned.
    if (ScriptingObjectPtr twin = object->GetCachedScriptingObject())
        return static_cast<ManagedObject*>(twin);
    const ClassID classID = object->GetClassID();
    // A script component gets its twin only when its script is instantiated.
    if (classID == kMonoBehaviourClassID)
        return nullptr;
    ManagedObject* twin = CreateScriptingObjectForClassID(classID);
    if (twin == nullptr)
        return nullptr;
    return BindManagedTwin(twin, object);
}

ManagedObject* InstanceIDToScriptingObject(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ObjectToScriptingObject(DereferenceInstanceID(instanceID));
}

ManagedObject* ScriptingObjectFromInstanceIDForTransfer(InstanceID instanceID, uint32_t transferOptions)
{
    if (instanceID == 0)
        return nullptr;
    const bool loadPath = (transferOptions & kLoadPathRead) != 0;
    return ObjectToScriptingObject(ResolveLoadedReference(instanceID, loadPath));
}
