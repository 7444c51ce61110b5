#pragma once

#include "Runtime/Mono/ScriptingApi.h"

#include <cstdint>

// The services between engine objects and their managed twins that the scripting bridge shares.

class GameObject;

// The services between engine objects and their managed twins that the internal calls and the rest
// of the scripting bridge share: scriptable objects from a type, a name or a managed constructor;
// destruction from scripts; finding live objects of a managed type; components by type name;
// messages by method name to a game object, its children or its parents; wrappers of native items
// that are not engine objects; and a counted attachment of other threads to the runtime. Main
// thread, except the thread attachment.

// Play mode only: with a delay of 0 or less the behaviours of the object (and, for a game object,
// of its direct children) are disabled at once; the object is destroyed by the delayed-call
// manager after the delay.
void DestroyObjectFromScript(InstanceID instanceID, float delay);
// The high-level destroy with its dependency check; null does nothing.
void DestroyImmediateFromScript(Object* object, bool allowDestroyingAssets);

// Modes of FindAllObjectsOfType.
enum FindObjectsMode : int32_t
{
    // Everything except objects hidden with hide-flag value 4.
    kFindObjectsExcludeHidden = 0,
    // As 0, and without persistent objects and without inactive game objects and components.
    kFindObjectsSceneOnly = 1,
    kFindObjectsAll = 2,
};
// The twins of the live objects of the managed type in ascending instance-id order; null (after a
// message) for a missing type or one that is not an engine object type.
ScriptingArray* FindAllObjectsOfType(ManagedObject* type, int32_t mode);

ManagedObject* CreateScriptableObjectFromType(ManagedObject* type, bool awake);
ManagedObject* CreateScriptableObjectFromName(const char* className);
// Called by the managed ScriptableObject constructor: binds the object to a new native object at
// once; Reset, Awake and OnEnable follow when the object's construction ends.
void CreateScriptableObjectForManagedObject(ManagedObject* object);

// An engine component class's first component, or the first script component whose class is the
// named script class or derives from it; null when none.
ManagedObject* GetComponentByTypeName(GameObject& gameObject, const char* typeName);

// The method of that name on every script component (enabled or not) of an active game object,
// with the value as its argument; stops when a call destroys the game object. True when any
// component had the method.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, ManagedObject* value);
// The game object, then its children's hierarchies in child order.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ManagedObject* value);
// The game object, then each parent up to the root; stops at a parent a receiver destroyed.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, ManagedObject* value);

ScriptingArray* CreateScriptingArrayFromObjects(ManagedObject* const* objects, int32_t count, RuntimeClass* elementClass);

// A native item shown to scripts through a managed wrapper whose first field holds the holder's
// address; the holder keeps the wrapper alive through its handle and frees the handle when it goes.
struct TrackedWrapperHolder
{
    ScriptingGCHandle handle = 0;
};
// The holder's live wrapper, or a new one of the class (no constructor run); null for a null
// holder or when none can be made.
ManagedObject* GetOrCreateTrackedWrapper(TrackedWrapperHolder* holder, RuntimeClass* klass);

// Attaches the calling thread, counted, through a table of four entries: the calling thread's
// native id, or null when four other threads hold the entries (the caller then calls no managed
// code). Any thread.
void* ScriptingThreadAttachCounted(ScriptingDomain* domain);
// True when the calling thread had an entry; the last balancing detach detaches it.
bool ScriptingThreadDetachCounted();
