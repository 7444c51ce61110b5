#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// The managed collision record a script's collision message receives.

struct CollisionRecord;

// The managed MirelEngine.Collision for one receiver of a collision message: made through its
// parameterless constructor and filled from the manager's record as the receiver sees it (the
// other side's body and collider, the other object's velocity minus the receiver's, the pair's
// impulse, and a new array of at most 16 contacts with the normals turned towards the receiver).
// Null when the script assembly has no Collision or ContactPoint class. Main thread.
ManagedObject* CreateScriptingCollision(const CollisionRecord& record);

// The fields of the managed collision after its object header, and of one managed contact point.
// The script API's records assert the same layout.
struct ScriptingCollisionFields
{
    float impulse[3];
    float relativeVelocity[3];
    ManagedObject* rigidbody;
    ManagedObject* collider;
    ScriptingArray* contacts;
};
struct ScriptingContactPoint
{
    float point[3];
    float normal[3];
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
};
constexpr size_t kScriptingCollisionFieldsOffset = 16;
static_assert(sizeof(ScriptingContactPoint) == 32);
