/*
 * Resolves the objects behind a collision record and steps through its contacts. The Collision
 * accessors prefer the other object's body and fall back to its collider, while
 * ControllerColliderHit goes through its collider alone. GetEnumerator hands the record's own
 * contact array to a new enumerator, which needs MoveNext before the first get_Current.
 */
#include "ScriptAPI/Physics/Collision.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace MirelEngine
{
Collision::Collision()
{
    ContactPointArray::StaticClass();
}

// The body while it is alive, else the collider; a null collider raises through the reference.
Ref<Transform> Collision::get_transform()
{
    // Tests for life, not just null: a body destroyed after the record was filled also falls
    // through to the collider.
    if (EngineObjectIsAlive(m_Rigidbody))
        return m_Rigidbody->get_transform();
    return m_Collider->get_transform();
}

Ref<GameObject> Collision::get_gameObject()
{
    if (EngineObjectIsAlive(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    return m_Collider->get_gameObject();
}

Ref<System::Collections::IEnumerator> Collision::GetEnumerator()
{
    return Ref<System::Collections::IEnumerator>(CollisionContactEnumerator::New(m_Contacts));
}

Ref<Component> Collision::get_otherComponent() const
{
    if (EngineObjectIsAlive(m_Rigidbody))
        return m_Rigidbody;
    // Nothing is dereferenced here, so a null collider comes back as null instead of raising as in
    // get_transform.
    return m_Collider;
}

void Collision::MarshalForPlatformCall(MarshalDirection)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s", "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported.");
}

CollisionContactEnumerator* CollisionContactEnumerator::New(Ref<ContactPointArray> contacts)
{
    CollisionContactEnumerator* enumerator = Mirel::ScriptRuntime::New<CollisionContactEnumerator>();
    enumerator->contacts = contacts;
    enumerator->currentIndex = -1;
    return enumerator;
}

bool CollisionContactEnumerator::MoveNext()
{
    // Increments before comparing: with two contacts, currentIndex goes from -1 to 0 and 1, both
    // true, then to 2, which returns false.
    return ++currentIndex < contacts->GetLength();
}

Ref<System::Object> CollisionContactEnumerator::get_Current()
{
    ContactPoint& contact = (*contacts.Get())[currentIndex];
    return Ref<System::Object>(Mirel::ScriptRuntime::RuntimeApiObjectBox(ContactPoint::StaticClass(), &contact));
}

Ref<Rigidbody> ControllerColliderHit::get_rigidbody()
{
    // The record stores no body, so each call asks the collider; a static collider gives null.
    return m_Collider->get_attachedRigidbody();
}

Ref<GameObject> ControllerColliderHit::get_gameObject()
{
    return m_Collider->get_gameObject();
}

Ref<Transform> ControllerColliderHit::get_transform()
{
    return m_Collider->get_transform();
}

void ControllerColliderHit::MarshalForPlatformCall(MarshalDirection)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s",
        "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported.");
}

} // namespace MirelEngine
