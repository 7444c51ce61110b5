/*
 * Resolves the body, transform and game object behind a 2D hit or collision, and reads a few
 * values of 2D bodies and colliders from the native side. The lookups prefer the attached body and
 * fall back to the collider. Each record's marshalling hook raises, whatever the direction.
 */
#include "ScriptAPI/Physics/Physics2DRecords.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace MirelEngine
{
namespace
{
// Does not return, which lets the [[noreturn]] hooks below end in a plain call to it.
[[noreturn]] void RaiseReferenceField(const char* field, const char* type)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "Cannot marshal field '%s' of type '%s': Reference type field marshaling is not supported.", field, type);
}
} // namespace

Ref<Rigidbody2D> RaycastHit2D::get_rigidbody() const
{
    // Tests for life and not just for null, since a hit kept by a script can outlive its collider.
    if (!EngineObjectIsAlive(m_Collider))
        return nullptr;
    return m_Collider->get_attachedRigidbody();
}

Ref<Transform> RaycastHit2D::get_transform() const
{
    // A dead collider gives a null body here, so both checks below fail and the result is null.
    Ref<Rigidbody2D> body = get_rigidbody();
    if (EngineObjectIsAlive(body))
        return body->get_transform();
    if (EngineObjectIsAlive(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}

void RaycastHit2D::MarshalForPlatformCall(MarshalDirection)
{
    RaiseReferenceField("m_Collider", "RaycastHit2D");
}

void ContactPoint2D::MarshalForPlatformCall(MarshalDirection)
{
    // Names the first of the record's two reference fields; m_OtherCollider is never reached.
    RaiseReferenceField("m_Collider", "ContactPoint2D");
}

Collision2D::Collision2D()
{
    ContactPoint2DArray::StaticClass();
}

// The body while it is alive, else the collider; a null collider raises through the reference.
Ref<Transform> Collision2D::get_transform()
{
    if (EngineObjectIsAlive(m_Rigidbody))
        return m_Rigidbody->get_transform();
    // Unlike RaycastHit2D::get_transform, there is no life check on the collider, so this path
    // does not quietly return null for a missing one.
    return m_Collider->get_transform();
}

Ref<GameObject> Collision2D::get_gameObject()
{
    if (EngineObjectIsAlive(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    return m_Collider->get_gameObject();
}

void Collision2D::MarshalForPlatformCall(MarshalDirection)
{
    RaiseReferenceField("m_Rigidbody", "Collision2D");
}

Vector2 Rigidbody2D::get_position()
{
    Vector2 value{0.0f, 0.0f};
    s_GetPosition(this, BindingOf<V2>(value));
    return value;
}

Vector2 Rigidbody2D::get_velocity()
{
    Vector2 value{0.0f, 0.0f};
    s_GetVelocity(this, BindingOf<V2>(value));
    return value;
}

Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    return Ref<Rigidbody2D>::FromObject(s_GetAttachedRigidbody(this));
}

} // namespace MirelEngine
