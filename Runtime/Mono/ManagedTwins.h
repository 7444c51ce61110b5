#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// Binding native engine objects to their managed twins. A twin holds the object's instance id and
// native pointer; the object holds the twin through a strong handle, so the twin lives as long as
// the object does, and a destroyed object leaves its twin with a null native pointer.

// Under the object mutex: when the object already has a twin, returns it and leaves the given
// managed object untouched; otherwise stores the native pointer and instance id into the managed
// object, hands it to the object (Object::SetCachedScriptingObject) and returns it. Of two threads
// binding the same object, the first stored wins.
ManagedObject* BindManagedTwin(ManagedObject* twin, Object* object);

// Null for 0 and for an id that gives no object; else the twin of the object behind the id
// (loading it when needed). Main thread.
ManagedObject* InstanceIDToScriptingObject(InstanceID instanceID);

// The reference reads of script fields: null for 0 and for an id that gives no object; else the
// twin of the object (null for a script component without its managed object). With the load-path
// option (kLoadPathRead, set by the persistent manager on every object it reads, on either thread)
// the object is found under the object mutex or through the persistent manager's thread-safe
// lookup; without it by the ordinary dereference, which may load it (main thread).
ManagedObject* ScriptingObjectFromInstanceIDForTransfer(InstanceID instanceID, uint32_t transferOptions);
