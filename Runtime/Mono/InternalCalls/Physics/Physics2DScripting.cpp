#include "Runtime/Mono/InternalCalls/Physics/Physics2DScripting.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"

#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <cstring>

namespace
{
constexpr const char* kEngineAssembly = "MirelEngine.dll";
constexpr const char* kEngineNamespace = "MirelEngine";

void FillTable(Physics2DScriptingClasses& table)
{
    table.collision2D = FindScriptingClass(kEngineAssembly, kEngineNamespace, "Collision2D");
    table.contactPoint2D = FindScriptingClass(kEngineAssembly, kEngineNamespace, "ContactPoint2D");
    table.raycastHit2D = FindScriptingClass(kEngineAssembly, kEngineNamespace, "RaycastHit2D");
}

using Storage = ScriptingClassTable<Physics2DScriptingClasses, &FillTable>;

// The twin of a component of the record while it still exists, else null.
ManagedObject* TwinOf(Object* object, InstanceID id)
{
    if (object == nullptr || FindObjectInInstanceIDMap(id) != object)
        return nullptr;
    return ObjectToScriptingObject(object);
}
} // namespace

const Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    return Storage::Get();
}

ScriptingArray* CreateScriptingHit2DArray(const RaycastHit2D* hits, size_t count)
{
    RuntimeClass* elementClass = GetPhysics2DScriptingClasses().raycastHit2D;
    if (elementClass == nullptr)
        return nullptr;
    ScriptingArray* array = ScriptingArrayNew(elementClass, sizeof(RaycastHit2D), int32_t(count));
    if (array == nullptr || count == 0)
        return array;
    auto* elements = static_cast<RaycastHit2D*>(ScriptingArrayElementPtr(array, 0, sizeof(RaycastHit2D)));
    std::memcpy(static_cast<void*>(elements), hits, count * sizeof(RaycastHit2D));
    // Until this pass the collider fields hold native pointers, which the collector ignores.
    for (size_t i = 0; i < count; ++i)
    {
        ManagedObject* twin = ObjectToScriptingObject(elements[i].collider);
        std::memcpy(static_cast<void*>(&elements[i].collider), &twin, sizeof(twin));
    }
    return array;
}

ManagedObject* CreateScriptingCollision2D(const ContactRecord2D& record)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr || classes.contactPoint2D == nullptr)
        return nullptr;
    // The receiver's side: the B side while the message goes to A's scripts, seen from A.
    const bool first = record.toFirst;
    ManagedObject* rigidbody = first ? TwinOf(record.rigidbodyB, record.rigidbodyBID)
                                     : TwinOf(record.rigidbodyA, record.rigidbodyAID);
    ManagedObject* collider = first ? TwinOf(record.colliderB, record.colliderBID)
                                    : TwinOf(record.colliderA, record.colliderAID);
    ManagedObject* other = first ? TwinOf(record.colliderA, record.colliderAID)
                                 : TwinOf(record.colliderB, record.colliderBID);
    const float sign = first ? -1.0f : 1.0f;
    const int32_t count = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    ScriptingArray* contacts = ScriptingArrayNew(classes.contactPoint2D, sizeof(ScriptingContactPoint2D), count);
    if (contacts == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingContactPoint2D point;
        point.point[0] = record.worldManifold.points[i].x;
        point.point[1] = record.worldManifold.points[i].y;
        point.normal[0] = record.worldManifold.normal.x * sign;
        point.normal[1] = record.worldManifold.normal.y * sign;
        point.collider = collider;
        point.otherCollider = other;
        std::memcpy(ScriptingArrayElementPtr(contacts, i, sizeof(ScriptingContactPoint2D)), &point, sizeof(point));
    }
    ManagedObject* collision = ScriptingObjectNew(classes.collision2D);
    if (collision == nullptr)
        return nullptr;
    ScriptingObjectInit(collision);
    ScriptingCollision2DFields fields;
    fields.rigidbody = rigidbody;
    fields.collider = collider;
    fields.contacts = contacts;
    fields.relativeVelocity[0] = record.relativeVelocity.x * sign;
    fields.relativeVelocity[1] = record.relativeVelocity.y * sign;
    fields.enabled = record.enabled;
    std::memcpy(reinterpret_cast<char*>(collision) + kScriptingCollision2DFieldsOffset, &fields, sizeof(fields));
    return collision;
}
