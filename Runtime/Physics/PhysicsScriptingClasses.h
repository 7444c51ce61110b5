#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// The managed classes of "MirelEngine.dll" that the physics' internal calls and its collision
// messages make objects of, looked up once by name in namespace "MirelEngine". Built on first use,
// which also registers the rebuild and the release with the script manager, so that the table
// follows the managed code when it is reloaded. A required class that is missing is logged when the
// table is built; every entry may be null and every user checks. Main thread.
struct PhysicsScriptingClasses
{
    RuntimeClass* clothSphereColliderPair = nullptr; // optional
    RuntimeClass* collision = nullptr;               // required
    RuntimeClass* contactPoint = nullptr;            // optional
    RuntimeClass* controllerColliderHit = nullptr;   // required
    RuntimeClass* raycastHit = nullptr;              // optional
};

const PhysicsScriptingClasses& GetPhysicsScriptingClasses();
// Null until the table is built, and again once it is released.
const PhysicsScriptingClasses* GetPhysicsScriptingClassesIfBuilt();

// The pair registered with the script manager: the rebuild at the start of every fill of its core
// class cache, the release when the scripting domain goes.
void RebuildPhysicsScriptingClasses();
void ReleasePhysicsScriptingClasses();
