#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// MirelEngine.Rigidbody: the script side of a simulated body. It adds no managed field: all state
// is native, every member is a bound member or an overload that fills in the missing values. The
// native side raises NullReferenceException for a null or destroyed receiver. Main thread, like
// every script.
namespace MirelEngine
{

// How a force is applied; passed to the native side unchanged.
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    Acceleration = 5,
};
MIREL_ENUM(ForceMode, "MirelEngine", "ForceMode")
MIREL_ENUM_VALUES(ForceMode, {"Force", ForceMode::Force}, {"Impulse", ForceMode::Impulse},
                  {"VelocityChange", ForceMode::VelocityChange}, {"Acceleration", ForceMode::Acceleration})

// The axes a body may not move along or turn about, as bits; combined values are plain ORs.
enum class RigidbodyConstraints : int32_t
{
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezePosition = 14,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezeRotation = 112,
    FreezeAll = 126,
};
MIREL_ENUM(RigidbodyConstraints, "MirelEngine", "RigidbodyConstraints")
MIREL_ENUM_VALUES(RigidbodyConstraints, {"None", RigidbodyConstraints::None},
                  {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                  {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                  {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                  {"FreezePosition", RigidbodyConstraints::FreezePosition},
                  {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                  {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                  {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                  {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                  {"FreezeAll", RigidbodyConstraints::FreezeAll})

class Rigidbody : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Rigidbody, Component, "MirelEngine", "Rigidbody")
    Rigidbody() {}

    // --- State ---

    // Components along frozen position axes are dropped by the native side.
    Vector3 get_velocity();
    void set_velocity(const Vector3& value);
    // Radians per second; components about frozen rotation axes are dropped.
    Vector3 get_angularVelocity();
    void set_angularVelocity(const Vector3& value);
    void set_drag(float value) { s_SetDrag(this, value); }
    // Held to [1e-7, 1e9] by the native side.
    float get_mass() { return s_GetMass(this); }
    void set_mass(float value) { s_SetMass(this, value); }
    bool get_useGravity() { return s_GetUseGravity(this) != 0; }
    void set_useGravity(bool value) { s_SetUseGravity(this, value ? 1 : 0); }
    bool get_isKinematic() { return s_GetIsKinematic(this) != 0; }
    void set_isKinematic(bool value) { s_SetIsKinematic(this, value ? 1 : 0); }
    // Sets or clears the three rotation bits of the constraints, the others stay.
    void set_freezeRotation(bool value) { s_SetFreezeRotation(this, value ? 1 : 0); }
    void set_constraints(RigidbodyConstraints value) { s_SetConstraints(this, static_cast<int32_t>(value)); }
    // In the body's own space.
    Vector3 get_centerOfMass();
    void set_centerOfMass(const Vector3& value);
    Vector3 get_worldCenterOfMass();
    Vector3 get_position();
    void set_position(const Vector3& value);
    Quaternion get_rotation();

    // --- Motion ---

    // A kinematic body moves there through the next step; any other body is placed there at once.
    void MovePosition(const Vector3& position);
    // A rotation that is not of unit length is refused with an error.
    void MoveRotation(const Quaternion& rotation);
    void Sleep() { s_Sleep(this); }
    void WakeUp() { s_WakeUp(this); }

    // --- Forces ---

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode);
    void AddTorque(float x, float y, float z, ForceMode mode) { AddTorque(Vector3Ctor(x, y, z), mode); }
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using Q = Mirel::ScriptRuntime::BindingQuaternion;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetVelocity, void(O*, V3*), "MirelEngine.Rigidbody::INTERNAL_get_velocity(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetVelocity, void(O*, const V3*), "MirelEngine.Rigidbody::INTERNAL_set_velocity(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetAngularVelocity, void(O*, V3*),
                       "MirelEngine.Rigidbody::INTERNAL_get_angularVelocity(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetAngularVelocity, void(O*, const V3*),
                       "MirelEngine.Rigidbody::INTERNAL_set_angularVelocity(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetDrag, void(O*, float), "MirelEngine.Rigidbody::set_drag(System.Single)");
    MIREL_BOUND_MEMBER(s_GetMass, float(O*), "MirelEngine.Rigidbody::get_mass()");
    MIREL_BOUND_MEMBER(s_SetMass, void(O*, float), "MirelEngine.Rigidbody::set_mass(System.Single)");
    MIREL_BOUND_MEMBER(s_GetUseGravity, int32_t(O*), "MirelEngine.Rigidbody::get_useGravity()");
    MIREL_BOUND_MEMBER(s_SetUseGravity, void(O*, int32_t), "MirelEngine.Rigidbody::set_useGravity(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetIsKinematic, int32_t(O*), "MirelEngine.Rigidbody::get_isKinematic()");
    MIREL_BOUND_MEMBER(s_SetIsKinematic, void(O*, int32_t), "MirelEngine.Rigidbody::set_isKinematic(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetFreezeRotation, void(O*, int32_t), "MirelEngine.Rigidbody::set_freezeRotation(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetConstraints, void(O*, int32_t),
                       "MirelEngine.Rigidbody::set_constraints(MirelEngine.RigidbodyConstraints)");
    MIREL_BOUND_MEMBER(s_GetCenterOfMass, void(O*, V3*), "MirelEngine.Rigidbody::INTERNAL_get_centerOfMass(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetCenterOfMass, void(O*, const V3*),
                       "MirelEngine.Rigidbody::INTERNAL_set_centerOfMass(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetWorldCenterOfMass, void(O*, V3*),
                       "MirelEngine.Rigidbody::INTERNAL_get_worldCenterOfMass(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetPosition, void(O*, V3*), "MirelEngine.Rigidbody::INTERNAL_get_position(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetPosition, void(O*, const V3*), "MirelEngine.Rigidbody::INTERNAL_set_position(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetRotation, void(O*, Q*), "MirelEngine.Rigidbody::INTERNAL_get_rotation(MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_MovePosition, void(O*, const V3*),
                       "MirelEngine.Rigidbody::INTERNAL_CALL_MovePosition(MirelEngine.Rigidbody,MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_MoveRotation, void(O*, const Q*),
                       "MirelEngine.Rigidbody::INTERNAL_CALL_MoveRotation(MirelEngine.Rigidbody,MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_Sleep, void(O*), "MirelEngine.Rigidbody::INTERNAL_CALL_Sleep(MirelEngine.Rigidbody)");
    MIREL_BOUND_MEMBER(s_WakeUp, void(O*), "MirelEngine.Rigidbody::INTERNAL_CALL_WakeUp(MirelEngine.Rigidbody)");
    MIREL_BOUND_MEMBER(s_AddForce, void(O*, const V3*, int32_t),
                       "MirelEngine.Rigidbody::INTERNAL_CALL_AddForce(MirelEngine.Rigidbody,MirelEngine.Vector3&,"
                       "MirelEngine.ForceMode)");
    MIREL_BOUND_MEMBER(s_AddTorque, void(O*, const V3*, int32_t),
                       "MirelEngine.Rigidbody::INTERNAL_CALL_AddTorque(MirelEngine.Rigidbody,MirelEngine.Vector3&,"
                       "MirelEngine.ForceMode)");
    MIREL_BOUND_MEMBER(s_AddForceAtPosition, void(O*, const V3*, const V3*, int32_t),
                       "MirelEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition(MirelEngine.Rigidbody,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&,MirelEngine.ForceMode)");
    MIREL_BOUND_MEMBER(s_AddExplosionForce, void(O*, float, const V3*, float, float, int32_t),
                       "MirelEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce(MirelEngine.Rigidbody,System.Single,"
                       "MirelEngine.Vector3&,System.Single,System.Single,MirelEngine.ForceMode)");
};

} // namespace MirelEngine
