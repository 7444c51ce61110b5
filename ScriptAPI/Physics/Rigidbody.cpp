/*
 * Carries vectors and rotations between scripts and the native body. Getters hand over the address
 * of a local for the native side to fill and return it by value; setters, moves and forces pass
 * the address of a local holding the input. Nothing is cached here, so each read is a fresh native
 * call, and a change must go through a setter: altering a returned vector leaves the body as it
 * was.
 */
#include "ScriptAPI/Physics/Rigidbody.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::BindingQuaternion;
using Mirel::ScriptRuntime::BindingVector3;
} // namespace

// Values going in are copied to a local first: the caller's value may live in a managed object
// that the native side must not see change under it.

Vector3 Rigidbody::get_velocity()
{
    // A copy of the state at the time of the call; changing one component of the velocity takes a
    // get, an edit and a set.
    Vector3 value{};
    s_GetVelocity(this, BindingOf<BindingVector3>(value));
    return value;
}

void Rigidbody::set_velocity(const Vector3& value)
{
    const Vector3 copy = value;
    s_SetVelocity(this, BindingOf<BindingVector3>(copy));
}

Vector3 Rigidbody::get_angularVelocity()
{
    Vector3 value{};
    s_GetAngularVelocity(this, BindingOf<BindingVector3>(value));
    return value;
}

void Rigidbody::set_angularVelocity(const Vector3& value)
{
    const Vector3 copy = value;
    s_SetAngularVelocity(this, BindingOf<BindingVector3>(copy));
}

Vector3 Rigidbody::get_centerOfMass()
{
    Vector3 value{};
    // In the body's own space, whereas get_worldCenterOfMass asks the native side for the world
    // point through its own call.
    s_GetCenterOfMass(this, BindingOf<BindingVector3>(value));
    return value;
}

void Rigidbody::set_centerOfMass(const Vector3& value)
{
    const Vector3 copy = value;
    s_SetCenterOfMass(this, BindingOf<BindingVector3>(copy));
}

Vector3 Rigidbody::get_worldCenterOfMass()
{
    Vector3 value{};
    s_GetWorldCenterOfMass(this, BindingOf<BindingVector3>(value));
    return value;
}

Vector3 Rigidbody::get_position()
{
    Vector3 value{};
    s_GetPosition(this, BindingOf<BindingVector3>(value));
    return value;
}

void Rigidbody::set_position(const Vector3& value)
{
    const Vector3 copy = value;
    s_SetPosition(this, BindingOf<BindingVector3>(copy));
}

Quaternion Rigidbody::get_rotation()
{
    Quaternion value{};
    s_GetRotation(this, BindingOf<BindingQuaternion>(value));
    return value;
}

void Rigidbody::MovePosition(const Vector3& position)
{
    // Goes to a different native member than set_position, so the two are not interchangeable for
    // a kinematic body.
    const Vector3 copy = position;
    s_MovePosition(this, BindingOf<BindingVector3>(copy));
}

void Rigidbody::MoveRotation(const Quaternion& rotation)
{
    const Quaternion copy = rotation;
    s_MoveRotation(this, BindingOf<BindingQuaternion>(copy));
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode)
{
    const Vector3 copy = force;
    // The mode crosses as its number, so Acceleration arrives as 5, not 3; the enum values must
    // stay in step with the native side.
    s_AddForce(this, BindingOf<BindingVector3>(copy), static_cast<int32_t>(mode));
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode)
{
    const Vector3 copy = torque;
    s_AddTorque(this, BindingOf<BindingVector3>(copy), static_cast<int32_t>(mode));
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode)
{
    // Both vectors need their own local, because the native call receives two addresses at once.
    const Vector3 forceCopy = force;
    const Vector3 positionCopy = position;
    s_AddForceAtPosition(this, BindingOf<BindingVector3>(forceCopy), BindingOf<BindingVector3>(positionCopy),
                         static_cast<int32_t>(mode));
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode)
{
    // Only the position is passed by address; the force, radius and modifier are floats passed by
    // value and need no local.
    const Vector3 copy = explosionPosition;
    s_AddExplosionForce(this, explosionForce, BindingOf<BindingVector3>(copy), explosionRadius, upwardsModifier,
                        static_cast<int32_t>(mode));
}

} // namespace MirelEngine
