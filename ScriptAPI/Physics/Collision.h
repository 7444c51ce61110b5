#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/RaycastHit.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <cstdint>

// The records the physics hands to scripts with the collision messages ("OnCollisionEnter" and
// the others): MirelEngine.ContactPoint and MirelEngine.Collision, which the engine makes and
// fills for each receiving script, seen from that receiver's side; and MirelEngine
// .ControllerColliderHit, which nothing in the engine makes but which scripts may name. Main
// thread, like every script.
namespace MirelEngine
{
class GameObject;
class Transform;

// One contact: point and normal (as the receiver sees it), the receiver's collider's instance id
// and the other collider's (0 for none). A plain record: platform calls marshal it as its fields.
struct ContactPoint
{
    MIREL_VALUE_TYPE(ContactPoint, "MirelEngine", "ContactPoint")
    MIREL_FIELD_F(Vector3, m_Point, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Vector3, m_Normal, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(int32_t, m_ThisColliderInstanceID, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(int32_t, m_OtherColliderInstanceID, Mirel::ScriptRuntime::kFieldAssembly);

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
};
static_assert(sizeof(ContactPoint) == 32);

using ContactPointArray = Mirel::ScriptRuntime::ManagedArray<ContactPoint>;

// One pair's collision as one of its two objects receives it: the pair's impulse, the other
// object's velocity minus the receiver's, the other object's body (null for a static collider) and
// collider, and the contacts. The engine makes one per receiving script through the parameterless
// constructor and fills the fields.
class Collision : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Collision, System::Object, "MirelEngine", "Collision")
    // Names the contact array's C++ type, so that the array the engine makes next is one.
    Collision();

    MIREL_FIELD_F(Vector3, m_Impulse, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Vector3, m_RelativeVelocity, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<Rigidbody>, m_Rigidbody, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<Collider>, m_Collider, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<ContactPointArray>, m_Contacts, Mirel::ScriptRuntime::kFieldAssembly);

    Vector3 get_impulse() const { return m_Impulse; }
    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
    Ref<Collider> get_collider() const { return m_Collider; }
    // The record's own array, not a copy.
    Ref<ContactPointArray> get_contacts() const { return m_Contacts; }
    // Of the body while it is alive, else of the collider; NullReferenceException when that
    // reference is null.
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
    // A new enumerator over the contacts, each boxed.
    Ref<System::Collections::IEnumerator> GetEnumerator();
    // Kept for old scripts: always the zero vector.
    Vector3 get_tangentForceSum() const { return Vector3{0.0f, 0.0f, 0.0f}; }
    // The body as a component while it is alive, else the collider.
    Ref<Component> get_otherComponent() const;

    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);

    MIREL_METHOD(GetEnumerator)
};

// Steps through a collision's contacts in order.
class CollisionContactEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_NESTED_CLASS(CollisionContactEnumerator, System::Object, Collision, "ContactEnumerator")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_FIELD_F(Ref<ContactPointArray>, contacts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, currentIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;

    static CollisionContactEnumerator* New(Ref<ContactPointArray> contacts);

    bool MoveNext() override;
    Ref<System::Object> get_Current() override;
    void Reset() override { currentIndex = -1; }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
};

// What a character controller's move reports about a collider it touched. No engine class makes
// one; the type has its accessors only.
class ControllerColliderHit : public System::Object
{
    MIREL_CLASS(ControllerColliderHit, System::Object, "MirelEngine", "ControllerColliderHit")

    MIREL_FIELD_F(Ref<Component>, m_Controller, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<Collider>, m_Collider, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Vector3, m_Point, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Vector3, m_Normal, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Vector3, m_MoveDirection, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(float, m_MoveLength, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(bool, m_Push, Mirel::ScriptRuntime::kFieldAssembly);

    Ref<Component> get_controller() const { return m_Controller; }
    Ref<Collider> get_collider() const { return m_Collider; }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
    bool get_push() const { return m_Push; }
    void set_push(bool value) { m_Push = value; }
    // The collider's attached body, game object and transform; NullReferenceException without a
    // collider.
    Ref<Rigidbody> get_rigidbody();
    Ref<GameObject> get_gameObject();
    Ref<Transform> get_transform();

    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
};

} // namespace MirelEngine
