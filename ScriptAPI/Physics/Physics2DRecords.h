#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Physics/Collider2D.h"
#include "ScriptAPI/Physics/Rigidbody2D.h"

#include <cstdint>

// The records the 2D physics hands to scripts: MirelEngine.RaycastHit2D (a query's hit),
// MirelEngine.ContactPoint2D and MirelEngine.Collision2D (what the 2D collision messages carry,
// seen from the receiver's side). The engine fills their fields; the members only read them. All
// three hold references, so a platform call cannot carry them. Main thread, like every script.
namespace MirelEngine
{
class GameObject;
class Transform;

// One collider a 2D query met: the cast shape's position at the hit, the contact point and the
// surface normal, the distance and the fraction along the query, and the collider.
struct RaycastHit2D
{
    MIREL_VALUE_TYPE(RaycastHit2D, "MirelEngine", "RaycastHit2D")
    MIREL_FIELD_F(Vector2, m_Centroid, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Vector2, m_Point, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Vector2, m_Normal, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Distance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Fraction, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Collider2D>, m_Collider, Mirel::ScriptRuntime::kFieldPrivate);

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Ref<Collider2D> get_collider() const { return m_Collider; }
    // Null when the collider is null or destroyed, else the collider's attached body (or null).
    Ref<Rigidbody2D> get_rigidbody() const;
    // The body's transform while the body is alive, else the collider's while it is alive, else null.
    Ref<Transform> get_transform() const;

    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
};
static_assert(sizeof(RaycastHit2D) == 40);
MIREL_BINDING_SAME_SIZE(RaycastHit2D, Mirel::ScriptRuntime::BindingRaycastHit2D);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, m_Centroid, Mirel::ScriptRuntime::BindingRaycastHit2D, centroid);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, m_Point, Mirel::ScriptRuntime::BindingRaycastHit2D, point);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, m_Normal, Mirel::ScriptRuntime::BindingRaycastHit2D, normal);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, m_Distance, Mirel::ScriptRuntime::BindingRaycastHit2D, distance);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, m_Fraction, Mirel::ScriptRuntime::BindingRaycastHit2D, fraction);
MIREL_BINDING_SAME_FIELD(RaycastHit2D, m_Collider, Mirel::ScriptRuntime::BindingRaycastHit2D, collider);

using RaycastHit2DArray = Mirel::ScriptRuntime::ManagedArray<RaycastHit2D>;

// One contact point of a 2D collision: the point, the normal as the receiver sees it, the
// receiver's collider and the other one. No members of its own.
struct ContactPoint2D
{
    MIREL_VALUE_TYPE(ContactPoint2D, "MirelEngine", "ContactPoint2D")
    MIREL_FIELD_F(Vector2, m_Point, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Vector2, m_Normal, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<Collider2D>, m_Collider, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<Collider2D>, m_OtherCollider, Mirel::ScriptRuntime::kFieldAssembly);

    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
};
static_assert(sizeof(ContactPoint2D) == 32);
MIREL_BINDING_SAME_SIZE(ContactPoint2D, Mirel::ScriptRuntime::BindingContactPoint2D);
MIREL_BINDING_SAME_FIELD(ContactPoint2D, m_Point, Mirel::ScriptRuntime::BindingContactPoint2D, point);
MIREL_BINDING_SAME_FIELD(ContactPoint2D, m_Normal, Mirel::ScriptRuntime::BindingContactPoint2D, normal);
MIREL_BINDING_SAME_FIELD(ContactPoint2D, m_Collider, Mirel::ScriptRuntime::BindingContactPoint2D, collider);
MIREL_BINDING_SAME_FIELD(ContactPoint2D, m_OtherCollider, Mirel::ScriptRuntime::BindingContactPoint2D, otherCollider);

using ContactPoint2DArray = Mirel::ScriptRuntime::ManagedArray<ContactPoint2D>;

// One 2D collision as one of its two sides receives it: the other side's body (null without one)
// and collider, the contacts, the receiver's velocity minus the other's at the first contact, and
// whether the library contact was enabled. The engine makes and fills one per message.
class Collision2D : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Collision2D, System::Object, "MirelEngine", "Collision2D")
    // Names the contact array's C++ type, so that the array the engine makes next is one.
    Collision2D();

    MIREL_FIELD_F(Ref<Rigidbody2D>, m_Rigidbody, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<Collider2D>, m_Collider, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<ContactPoint2DArray>, m_Contacts, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Vector2, m_RelativeVelocity, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(bool, m_Enabled, Mirel::ScriptRuntime::kFieldAssembly);

    Ref<Rigidbody2D> get_rigidbody() const { return m_Rigidbody; }
    Ref<Collider2D> get_collider() const { return m_Collider; }
    // The record's own array, not a copy.
    Ref<ContactPoint2DArray> get_contacts() const { return m_Contacts; }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
    bool get_enabled() const { return m_Enabled; }
    // Of the body while it is alive, else of the collider; NullReferenceException when that
    // reference is null.
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();

    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
};

} // namespace MirelEngine
