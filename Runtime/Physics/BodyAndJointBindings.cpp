/*
 * Connects the script-side properties and methods of rigid bodies, joints and collider shapes to
 * the engine components behind them. The functions in the unnamed namespace cannot be reached by
 * name from elsewhere; RegisterBodyAndJointBindings hands their addresses to the internal call
 * registry under the managed names. Vectors and quaternions cross by pointer, booleans as int32_t,
 * joint motors and drives as binding records that ToEngine and ToScripting convert, and meshes as
 * managed objects. A new call needs a function here and a registration line whose name and form
 * (plain address or ScriptingNative) fit its signature.
 */
#include "Runtime/Physics/PhysicsBindingUnits.h"

#include "Platform/ScriptRuntime/Bindings/BindingJointRecords.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/Joints/JointSettings.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstddef>

// The internal calls of the bodies, the collider shapes and the joints. Each one resolves its
// receiver first (a null or destroyed one raises NullReferenceException without a message and
// changes nothing), converts the arguments, and calls the one operation of the component that
// does the work; no state lives here.
namespace
{
using Mirel::ScriptRuntime::BindingJointDrive;
using Mirel::ScriptRuntime::BindingJointMotor;

// The joint records cross by reference in their stored layout, field for field.
MIREL_BINDING_SAME_SIZE(JointMotor, BindingJointMotor);
// Each field listed here is also copied by hand in ToEngine and ToScripting, so a field added to
// the motor has to be entered in all three places or its value is lost on the way across.
MIREL_BINDING_SAME_FIELD(JointMotor, targetVelocity, BindingJointMotor, targetVelocity);
MIREL_BINDING_SAME_FIELD(JointMotor, force, BindingJointMotor, force);
MIREL_BINDING_SAME_FIELD(JointMotor, freeSpin, BindingJointMotor, freeSpin);
MIREL_BINDING_SAME_SIZE(JointDrive, BindingJointDrive);
// The pairs are listed one by one because equal sizes alone would not reveal two exchanged fields
// of the same type.
MIREL_BINDING_SAME_FIELD(JointDrive, positionSpring, BindingJointDrive, positionSpring);
MIREL_BINDING_SAME_FIELD(JointDrive, positionDamper, BindingJointDrive, positionDamper);
MIREL_BINDING_SAME_FIELD(JointDrive, maximumForce, BindingJointDrive, maximumForce);

// Starts from a default JointMotor and assigns by field name, so the declaration order of the two
// records does not matter in this direction.
JointMotor ToEngine(const BindingJointMotor& value)
{
    JointMotor motor;
    motor.targetVelocity = value.targetVelocity;
    motor.force = value.force;
    motor.freeSpin = value.freeSpin;
    return motor;
}
BindingJointMotor ToScripting(const JointMotor& motor)
{
    // The braces fill the record by position, so this order must follow the declaration order of
    // BindingJointMotor. Exchanging two values of the same type would still compile and give
    // scripts the wrong numbers.
    return {motor.targetVelocity, motor.force, motor.freeSpin};
}
// Overloaded with the motor version: a setter writes ToEngine(*value) for either record, and the
// argument's type picks the conversion.
JointDrive ToEngine(const BindingJointDrive& value)
{
    JointDrive drive;
    drive.positionSpring = value.positionSpring;
    drive.positionDamper = value.positionDamper;
    drive.maximumForce = value.maximumForce;
    return drive;
}
BindingJointDrive ToScripting(const JointDrive& drive)
{
    // Positional like the motor: spring, damper, then maximum force, in the order
    // BindingJointDrive declares them.
    return {drive.positionSpring, drive.positionDamper, drive.maximumForce};
}

// T cannot be deduced from the argument, so each caller names it. It has to be the native class
// that belongs to the managed class in the name the call is registered under.
template <class T>
T* Self(ManagedObject* self)
{
    // The conversion takes the address of a managed reference, here that of the local parameter,
    // which is gone once this returns. Callers use the result without a null test, because a
    // receiver with no native object raises instead of coming back as null.
    return ScriptingObjectToNative<T>(&self);
}

// --- Rigidbody ---

void Rigidbody_INTERNAL_get_velocity(ManagedObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self)->GetVelocity();
}
// The vector is read through the pointer and passed on unchanged. This layer applies no range or
// NaN check, so any limit has to come from the Rigidbody setter.
void Rigidbody_INTERNAL_set_velocity(ManagedObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self)->SetVelocity(*value);
}
void Rigidbody_INTERNAL_get_angularVelocity(ManagedObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self)->GetAngularVelocity();
}
// Kept apart from the linear velocity on both sides: neither setter here touches the other value.
void Rigidbody_INTERNAL_set_angularVelocity(ManagedObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self)->SetAngularVelocity(*value);
}
// Scalars cross by value, unlike the vectors, so this function is registered by its plain address.
void Rigidbody_set_drag(ManagedObject* self, float drag)
{
    Self<Rigidbody>(self)->SetDrag(drag);
}
float Rigidbody_get_mass(ManagedObject* self)
{
    return Self<Rigidbody>(self)->GetMass();
}
// Zero and negative masses are passed on as they came; nothing is refused or clamped at this
// level.
void Rigidbody_set_mass(ManagedObject* self, float mass)
{
    Self<Rigidbody>(self)->SetMass(mass);
}
// Booleans cross as int32_t in both directions. Returning a C++ bool here would change the
// signature the script side calls through, so the result is converted explicitly.
int32_t Rigidbody_get_useGravity(ManagedObject* self)
{
    return BoolToScriptingBool(Self<Rigidbody>(self)->GetUseGravity());
}
// ScriptingBoolToBool turns the script's integer into a bool before the component sees it, the
// reverse of the getter's conversion.
void Rigidbody_set_useGravity(ManagedObject* self, int32_t use)
{
    Self<Rigidbody>(self)->SetUseGravity(ScriptingBoolToBool(use));
}
int32_t Rigidbody_get_isKinematic(ManagedObject* self)
{
    return BoolToScriptingBool(Self<Rigidbody>(self)->GetIsKinematic());
}
void Rigidbody_set_isKinematic(ManagedObject* self, int32_t kinematic)
{
    Self<Rigidbody>(self)->SetIsKinematic(ScriptingBoolToBool(kinematic));
}
// Calls a different operation from set_constraints, and nothing here merges the two. How a frozen
// rotation and a constraint value combine is settled inside Rigidbody.
void Rigidbody_set_freezeRotation(ManagedObject* self, int32_t freeze)
{
    Self<Rigidbody>(self)->SetFreezeRotation(ScriptingBoolToBool(freeze));
}
// The value goes through as a raw integer, with no bits masked off or tested here.
void Rigidbody_set_constraints(ManagedObject* self, int32_t constraints)
{
    Self<Rigidbody>(self)->SetConstraints(constraints);
}
void Rigidbody_INTERNAL_get_centerOfMass(ManagedObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self)->GetCenterOfMass();
}
void Rigidbody_INTERNAL_set_centerOfMass(ManagedObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self)->SetCenterOfMass(*value);
}
// Has no setter beside it: scripts write the centre of mass through INTERNAL_set_centerOfMass and
// read the world-space one here.
void Rigidbody_INTERNAL_get_worldCenterOfMass(ManagedObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self)->GetWorldCenterOfMass();
}
void Rigidbody_INTERNAL_get_position(ManagedObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self)->GetPosition();
}
// Calls SetPosition, whereas INTERNAL_CALL_MovePosition calls MovePosition. They are separate
// operations of the body, so one must not be replaced by the other.
void Rigidbody_INTERNAL_set_position(ManagedObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self)->SetPosition(*value);
}
// Scripts read the body's rotation through this call; the call registered here for changing it is
// INTERNAL_CALL_MoveRotation.
void Rigidbody_INTERNAL_get_rotation(ManagedObject* self, Quaternionf* value)
{
    *value = Self<Rigidbody>(self)->GetRotation();
}
void Rigidbody_INTERNAL_CALL_MovePosition(ManagedObject* self, const Vector3f* position)
{
    Self<Rigidbody>(self)->MovePosition(*position);
}
void Rigidbody_INTERNAL_CALL_MoveRotation(ManagedObject* self, const Quaternionf* rotation)
{
    Self<Rigidbody>(self)->MoveRotation(*rotation);
}
// Takes the receiver alone, so it is registered by its plain address. The INTERNAL_CALL_ prefix
// does not decide the form of registration; the parameter types do.
void Rigidbody_INTERNAL_CALL_Sleep(ManagedObject* self)
{
    Self<Rigidbody>(self)->Sleep();
}
void Rigidbody_INTERNAL_CALL_WakeUp(ManagedObject* self)
{
    Self<Rigidbody>(self)->WakeUp();
}
// The mode stays a plain integer and is not compared with the known modes here, so AddForce
// receives whatever number the script sent.
void Rigidbody_INTERNAL_CALL_AddForce(ManagedObject* self, const Vector3f* force, int32_t mode)
{
    Self<Rigidbody>(self)->AddForce(*force, mode);
}
void Rigidbody_INTERNAL_CALL_AddTorque(ManagedObject* self, const Vector3f* torque, int32_t mode)
{
    Self<Rigidbody>(self)->AddTorque(*torque, mode);
}
// Force and position have the same type, so exchanging them would compile silently. The order has
// to stay force, position, mode in both the signature and the call.
void Rigidbody_INTERNAL_CALL_AddForceAtPosition(ManagedObject* self, const Vector3f* force, const Vector3f* position,
                                                int32_t mode)
{
    Self<Rigidbody>(self)->AddForceAtPosition(*force, *position, mode);
}
// The neighbouring floats radius and upwardsModifier can likewise be swapped without a compile
// error; the call keeps the order of the signature.
void Rigidbody_INTERNAL_CALL_AddExplosionForce(ManagedObject* self, float force, const Vector3f* position, float radius,
                                               float upwardsModifier, int32_t mode)
{
    Self<Rigidbody>(self)->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}

// --- Joints ---

void Joint_set_breakForce(ManagedObject* self, float force)
{
    // Resolved as Mirel::Joint and not as a concrete joint, so this one entry serves the classes
    // derived from it.
    Self<Mirel::Joint>(self)->SetBreakForce(force);
}
// The motor is converted into a complete record before the assignment, so the caller's record is
// written whole, or left alone when the receiver raises.
void HingeJoint_INTERNAL_get_motor(ManagedObject* self, BindingJointMotor* value)
{
    *value = ToScripting(Self<Mirel::HingeJoint>(self)->GetMotor());
}
// Replaces the whole motor. A script that wants to change only the force has to read the motor,
// alter that field and write all of it back.
void HingeJoint_INTERNAL_set_motor(ManagedObject* self, const BindingJointMotor* value)
{
    // Resolving the receiver in a statement of its own puts it before the read of the record, so a
    // bad receiver raises with nothing converted.
    Mirel::HingeJoint* hinge = Self<Mirel::HingeJoint>(self);
    hinge->SetMotor(ToEngine(*value));
}
void ConfigurableJoint_INTERNAL_set_targetPosition(ManagedObject* self, const Vector3f* position)
{
    Self<Mirel::ConfigurableJoint>(self)->SetTargetPosition(*position);
}
void ConfigurableJoint_INTERNAL_get_yDrive(ManagedObject* self, BindingJointDrive* value)
{
    *value = ToScripting(Self<Mirel::ConfigurableJoint>(self)->GetYDrive());
}
// Like the motor, the drive is replaced as a unit: spring, damper and maximum force are all
// overwritten, even if the script changed just one of them.
void ConfigurableJoint_INTERNAL_set_yDrive(ManagedObject* self, const BindingJointDrive* value)
{
    Mirel::ConfigurableJoint* joint = Self<Mirel::ConfigurableJoint>(self);
    joint->SetYDrive(ToEngine(*value));
}

// --- Collider shapes ---

void BoxCollider_INTERNAL_get_center(ManagedObject* self, Vector3f* value)
{
    *value = Self<BoxCollider>(self)->GetCenter();
}
// Does no more than hand the value over; any update of the physics shape that a new centre calls
// for has to happen inside the collider's setter.
void BoxCollider_INTERNAL_set_center(ManagedObject* self, const Vector3f* value)
{
    Self<BoxCollider>(self)->SetCenter(*value);
}
void BoxCollider_INTERNAL_get_size(ManagedObject* self, Vector3f* value)
{
    *value = Self<BoxCollider>(self)->GetSize();
}
// Negative or zero extents are not filtered here; SetSize receives them as given.
void BoxCollider_INTERNAL_set_size(ManagedObject* self, const Vector3f* value)
{
    Self<BoxCollider>(self)->SetSize(*value);
}

void SphereCollider_INTERNAL_get_center(ManagedObject* self, Vector3f* value)
{
    *value = Self<SphereCollider>(self)->GetCenter();
}
// The centre is set through the concrete class, as for the box, capsule and wheel, so each shape
// has its own entry instead of one shared call on Collider.
void SphereCollider_INTERNAL_set_center(ManagedObject* self, const Vector3f* value)
{
    Self<SphereCollider>(self)->SetCenter(*value);
}
float SphereCollider_get_radius(ManagedObject* self)
{
    return Self<SphereCollider>(self)->GetRadius();
}
void SphereCollider_set_radius(ManagedObject* self, float radius)
{
    Self<SphereCollider>(self)->SetRadius(radius);
}

void CapsuleCollider_INTERNAL_get_center(ManagedObject* self, Vector3f* value)
{
    *value = Self<CapsuleCollider>(self)->GetCenter();
}
void CapsuleCollider_INTERNAL_set_center(ManagedObject* self, const Vector3f* value)
{
    Self<CapsuleCollider>(self)->SetCenter(*value);
}
float CapsuleCollider_get_radius(ManagedObject* self)
{
    return Self<CapsuleCollider>(self)->GetRadius();
}
// Radius and height are set by independent calls, and no relation between them is enforced here. A
// script that changes both passes through a state with one new and one old value.
void CapsuleCollider_set_radius(ManagedObject* self, float radius)
{
    Self<CapsuleCollider>(self)->SetRadius(radius);
}
float CapsuleCollider_get_height(ManagedObject* self)
{
    return Self<CapsuleCollider>(self)->GetHeight();
}
void CapsuleCollider_set_height(ManagedObject* self, float height)
{
    Self<CapsuleCollider>(self)->SetHeight(height);
}
// The direction crosses as a plain integer, without translation to or from an enum.
int32_t CapsuleCollider_get_direction(ManagedObject* self)
{
    return Self<CapsuleCollider>(self)->GetDirection();
}

// The native mesh is wrapped by ObjectToScriptingObject, so the script receives a managed object
// and not an engine pointer.
ManagedObject* MeshCollider_get_sharedMesh(ManagedObject* self)
{
    return ObjectToScriptingObject(Self<MeshCollider>(self)->GetSharedMesh());
}
// The collider keeps the mesh by instance id; a null mesh clears it.
void MeshCollider_set_sharedMesh(ManagedObject* self, ManagedObject* mesh)
{
    // The receiver is resolved before the mesh argument is looked at, so a bad receiver raises
    // whatever mesh was passed.
    MeshCollider* collider = Self<MeshCollider>(self);
    // Only the id is taken from the mesh; it is not resolved to a native Mesh here. Id 0 stands
    // for no mesh.
    collider->SetMesh(mesh != nullptr ? ScriptingObjectGetInstanceId(mesh) : InstanceID(0));
}
void MeshCollider_set_convex(ManagedObject* self, int32_t convex)
{
    Self<MeshCollider>(self)->SetConvex(ScriptingBoolToBool(convex));
}

void WheelCollider_INTERNAL_get_center(ManagedObject* self, Vector3f* value)
{
    *value = Self<WheelCollider>(self)->GetCenter();
}
void WheelCollider_INTERNAL_set_center(ManagedObject* self, const Vector3f* value)
{
    Self<WheelCollider>(self)->SetCenter(*value);
}
float WheelCollider_get_radius(ManagedObject* self)
{
    return Self<WheelCollider>(self)->GetRadius();
}
// The wheel has its own radius entry, resolved as WheelCollider; the sphere and capsule radius
// calls do not serve it.
void WheelCollider_set_radius(ManagedObject* self, float radius)
{
    Self<WheelCollider>(self)->SetRadius(radius);
}
} // namespace

// The names are plain strings that the compiler does not compare with the functions, so a typo
// shows up only when a script makes the call. The pattern is script class, two colons, then the
// C++ name without its class prefix: Rigidbody_set_drag becomes "MirelEngine.Rigidbody::set_drag".
void RegisterBodyAndJointBindings()
{
    // Functions that take engine math types such as Vector3f or Quaternionf by pointer are entered
    // through ScriptingNative.
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_get_velocity", ScriptingNative<&Rigidbody_INTERNAL_get_velocity>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_set_velocity", ScriptingNative<&Rigidbody_INTERNAL_set_velocity>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_get_angularVelocity",
                         ScriptingNative<&Rigidbody_INTERNAL_get_angularVelocity>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_set_angularVelocity",
                         ScriptingNative<&Rigidbody_INTERNAL_set_angularVelocity>);
    // Functions whose parameters are only managed objects, scalars and binding records are entered
    // by plain address.
    RegisterInternalCall("MirelEngine.Rigidbody::set_drag", &Rigidbody_set_drag);
    RegisterInternalCall("MirelEngine.Rigidbody::get_mass", &Rigidbody_get_mass);
    RegisterInternalCall("MirelEngine.Rigidbody::set_mass", &Rigidbody_set_mass);
    RegisterInternalCall("MirelEngine.Rigidbody::get_useGravity", &Rigidbody_get_useGravity);
    RegisterInternalCall("MirelEngine.Rigidbody::set_useGravity", &Rigidbody_set_useGravity);
    RegisterInternalCall("MirelEngine.Rigidbody::get_isKinematic", &Rigidbody_get_isKinematic);
    RegisterInternalCall("MirelEngine.Rigidbody::set_isKinematic", &Rigidbody_set_isKinematic);
    RegisterInternalCall("MirelEngine.Rigidbody::set_freezeRotation", &Rigidbody_set_freezeRotation);
    RegisterInternalCall("MirelEngine.Rigidbody::set_constraints", &Rigidbody_set_constraints);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_get_centerOfMass",
                         ScriptingNative<&Rigidbody_INTERNAL_get_centerOfMass>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_set_centerOfMass",
                         ScriptingNative<&Rigidbody_INTERNAL_set_centerOfMass>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_get_worldCenterOfMass",
                         ScriptingNative<&Rigidbody_INTERNAL_get_worldCenterOfMass>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_get_position", ScriptingNative<&Rigidbody_INTERNAL_get_position>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_set_position", ScriptingNative<&Rigidbody_INTERNAL_set_position>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_get_rotation", ScriptingNative<&Rigidbody_INTERNAL_get_rotation>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_MovePosition",
                         ScriptingNative<&Rigidbody_INTERNAL_CALL_MovePosition>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_MoveRotation",
                         ScriptingNative<&Rigidbody_INTERNAL_CALL_MoveRotation>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_Sleep", &Rigidbody_INTERNAL_CALL_Sleep);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_WakeUp", &Rigidbody_INTERNAL_CALL_WakeUp);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_AddForce", ScriptingNative<&Rigidbody_INTERNAL_CALL_AddForce>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_AddTorque", ScriptingNative<&Rigidbody_INTERNAL_CALL_AddTorque>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition",
                         ScriptingNative<&Rigidbody_INTERNAL_CALL_AddForceAtPosition>);
    RegisterInternalCall("MirelEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce",
                         ScriptingNative<&Rigidbody_INTERNAL_CALL_AddExplosionForce>);

    // The prefix is the script namespace MirelEngine, not the C++ namespace Mirel that the joint
    // classes live in.
    RegisterInternalCall("MirelEngine.Joint::set_breakForce", &Joint_set_breakForce);
    // The motor calls use the plain address although they take a pointer, because
    // BindingJointMotor is already a script-side type. The drive calls below follow the same rule,
    // while set_targetPosition takes a Vector3f and needs ScriptingNative.
    RegisterInternalCall("MirelEngine.HingeJoint::INTERNAL_get_motor", &HingeJoint_INTERNAL_get_motor);
    RegisterInternalCall("MirelEngine.HingeJoint::INTERNAL_set_motor", &HingeJoint_INTERNAL_set_motor);
    RegisterInternalCall("MirelEngine.ConfigurableJoint::INTERNAL_set_targetPosition",
                         ScriptingNative<&ConfigurableJoint_INTERNAL_set_targetPosition>);
    RegisterInternalCall("MirelEngine.ConfigurableJoint::INTERNAL_get_yDrive", &ConfigurableJoint_INTERNAL_get_yDrive);
    RegisterInternalCall("MirelEngine.ConfigurableJoint::INTERNAL_set_yDrive", &ConfigurableJoint_INTERNAL_set_yDrive);

    RegisterInternalCall("MirelEngine.BoxCollider::INTERNAL_get_center", ScriptingNative<&BoxCollider_INTERNAL_get_center>);
    RegisterInternalCall("MirelEngine.BoxCollider::INTERNAL_set_center", ScriptingNative<&BoxCollider_INTERNAL_set_center>);
    RegisterInternalCall("MirelEngine.BoxCollider::INTERNAL_get_size", ScriptingNative<&BoxCollider_INTERNAL_get_size>);
    RegisterInternalCall("MirelEngine.BoxCollider::INTERNAL_set_size", ScriptingNative<&BoxCollider_INTERNAL_set_size>);
    RegisterInternalCall("MirelEngine.SphereCollider::INTERNAL_get_center", ScriptingNative<&SphereCollider_INTERNAL_get_center>);
    RegisterInternalCall("MirelEngine.SphereCollider::INTERNAL_set_center", ScriptingNative<&SphereCollider_INTERNAL_set_center>);
    RegisterInternalCall("MirelEngine.SphereCollider::get_radius", &SphereCollider_get_radius);
    RegisterInternalCall("MirelEngine.SphereCollider::set_radius", &SphereCollider_set_radius);
    RegisterInternalCall("MirelEngine.CapsuleCollider::INTERNAL_get_center", ScriptingNative<&CapsuleCollider_INTERNAL_get_center>);
    RegisterInternalCall("MirelEngine.CapsuleCollider::INTERNAL_set_center", ScriptingNative<&CapsuleCollider_INTERNAL_set_center>);
    RegisterInternalCall("MirelEngine.CapsuleCollider::get_radius", &CapsuleCollider_get_radius);
    RegisterInternalCall("MirelEngine.CapsuleCollider::set_radius", &CapsuleCollider_set_radius);
    RegisterInternalCall("MirelEngine.CapsuleCollider::get_height", &CapsuleCollider_get_height);
    RegisterInternalCall("MirelEngine.CapsuleCollider::set_height", &CapsuleCollider_set_height);
    RegisterInternalCall("MirelEngine.CapsuleCollider::get_direction", &CapsuleCollider_get_direction);
    // Both mesh calls exchange managed objects only, so neither needs the wrapper.
    RegisterInternalCall("MirelEngine.MeshCollider::get_sharedMesh", &MeshCollider_get_sharedMesh);
    RegisterInternalCall("MirelEngine.MeshCollider::set_sharedMesh", &MeshCollider_set_sharedMesh);
    RegisterInternalCall("MirelEngine.MeshCollider::set_convex", &MeshCollider_set_convex);
    RegisterInternalCall("MirelEngine.WheelCollider::INTERNAL_get_center", ScriptingNative<&WheelCollider_INTERNAL_get_center>);
    RegisterInternalCall("MirelEngine.WheelCollider::INTERNAL_set_center", ScriptingNative<&WheelCollider_INTERNAL_set_center>);
    RegisterInternalCall("MirelEngine.WheelCollider::get_radius", &WheelCollider_get_radius);
    RegisterInternalCall("MirelEngine.WheelCollider::set_radius", &WheelCollider_set_radius);
}
