#pragma once

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"

// The 2D world's contact listener: it hears the library's contacts begin and end inside a step and
// delivers the collision and trigger messages after it.

class Collider2D;
class Rigidbody2D;

// Owned by the 2D physics state. Main thread only.
class CollisionListener2D : public PhysicsKit2D::ContactListener
{
public:
    void BeginContact(PhysicsKit2D::Contact* contact) override;
    void EndContact(PhysicsKit2D::Contact* contact) override;

    // The collider's fixtures go away: its contact entries end, with exit messages when sendExit is
    // set, and its pending messages are cancelled.
    void EndContactsOfCollider(Collider2D& collider, bool sendExit);
    // The body goes away: its entries are dropped without messages.
    void DropContactsOfBody(Rigidbody2D& body);
    // Delivers the step's messages; the manager runs it with immediate destruction refused.
    void Dispatch();
};
