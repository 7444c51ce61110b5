#pragma once

#include "Runtime/Mono/ScriptingApi.h"

#include <cstddef>

// The managed side of the 2D physics' records: the classes "Collision2D", "ContactPoint2D" and
// "RaycastHit2D" of "MirelEngine.dll", looked up once by name, the managed hit arrays of the
// queries and the managed collision of the 2D collision messages.

struct ContactRecord2D;
struct RaycastHit2D;

// Built on first use and released with the scripting domain (the script manager's pair); an entry
// is null when the assembly lacks the class, and every user checks. Main thread.
struct Physics2DScriptingClasses
{
    RuntimeClass* collision2D = nullptr;
    RuntimeClass* contactPoint2D = nullptr;
    RuntimeClass* raycastHit2D = nullptr;
};
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();

// A new managed array of the hits, the colliders replaced by their twins; null without the class.
ScriptingArray* CreateScriptingHit2DArray(const RaycastHit2D* hits, size_t count);

// The managed MirelEngine.Collision2D of a contact record as its receiver sees it (toFirst: the A
// side, which gets the B side's body and collider, the normals turned and the velocity negated).
// Components destroyed since the record was queued read as null. Null without the classes or
// when an allocation fails.
ManagedObject* CreateScriptingCollision2D(const ContactRecord2D& record);

// The fields of the managed collision after its object header, and of one managed contact point;
// the script API's records assert the same layout.
struct ScriptingCollision2DFields
{
    ManagedObject* rigidbody;
    ManagedObject* collider;
    ScriptingArray* contacts;
    float relativeVelocity[2];
    bool enabled;
};
struct ScriptingContactPoint2D
{
    float point[2];
    float normal[2];
    ManagedObject* collider;
    ManagedObject* otherCollider;
};
constexpr size_t kScriptingCollision2DFieldsOffset = 16;
static_assert(sizeof(ScriptingContactPoint2D) == 32);
