/*
 * Builds the managed collision object that a script's collision message receives.
 * CreateScriptingCollision makes the object, then its contact array and the managed twins, gathers
 * everything in a local struct and copies that into the object in one step. The record describes a
 * pair, and its reversed flag tells which side the receiver is on.
 */
#include "Runtime/Physics/PhysicsCollisionScripting.h"

#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/CollisionEvents.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"

#include <cstring>

namespace
{
// A contact without a collider gets id 0.
InstanceID InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}

void CopyVector(float (&out)[3], const Vector3f& value)
{
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}
} // namespace

ManagedObject* CreateScriptingCollision(const CollisionRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    // Both classes are checked before anything is created, so no half-filled collision is ever
    // returned.
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    ManagedObject* collision = ScriptingObjectNew(classes.collision);
    if (collision == nullptr)
        return nullptr;
    ScriptingObjectInit(collision);

    // The contact array first, so that the fields below are written with no allocation between
    // them and the object that holds them.
    const uint32_t count = record.contactCount < CollisionRecord::kMaxContacts ? record.contactCount
                                                                               : CollisionRecord::kMaxContacts;
    ScriptingArray* contacts = ScriptingArrayNew(classes.contactPoint, sizeof(ScriptingContactPoint), int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        // Contacts carry instance ids instead of object references, so filling an element creates
        // no twins.
        const ContactRecord& contact = record.contacts[i];
        ScriptingContactPoint point;
        CopyVector(point.point, contact.point);
        CopyVector(point.normal, record.NormalForReceiver(i));
        // When reversed is set, the receiver owns collider1 and the other side is collider0.
        const Collider* own = record.reversed ? contact.collider1 : contact.collider0;
        const Collider* other = record.reversed ? contact.collider0 : contact.collider1;
        point.thisColliderInstanceID = InstanceIDOf(own);
        point.otherColliderInstanceID = InstanceIDOf(other);
        std::memcpy(ScriptingArrayElementPtr(contacts, int32_t(i), sizeof(ScriptingContactPoint)), &point, sizeof(point));
    }
    // Both twins are fetched before the fields are gathered, since making one may allocate.
    ManagedObject* rigidbody = ObjectToScriptingObject(record.OtherRigidbody());
    ManagedObject* collider = ObjectToScriptingObject(record.OtherCollider());

    ScriptingCollisionFields fields;
    CopyVector(fields.impulse, record.impulse);
    CopyVector(fields.relativeVelocity, record.RelativeVelocityForReceiver());
    fields.rigidbody = rigidbody;
    fields.collider = collider;
    fields.contacts = contacts;
    // Overwrites whatever the constructor stored in these fields.
    std::memcpy(reinterpret_cast<char*>(collision) + kScriptingCollisionFieldsOffset, &fields, sizeof(fields));
    return collision;
}
