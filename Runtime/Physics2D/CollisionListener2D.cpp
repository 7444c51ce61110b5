#include "Runtime/Physics2D/CollisionListener2D.h"

void CollisionListener2D::BeginContact(PhysicsKit2D::Contact*)
{
}

void CollisionListener2D::EndContact(PhysicsKit2D::Contact*)
{
}

void CollisionListener2D::EndContactsOfCollider(Collider2D&, bool)
{
}

void CollisionListener2D::DropContactsOfBody(Rigidbody2D&)
{
}

void CollisionListener2D::Dispatch()
{
}
