#pragma once

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

// The 2D physics state: the one world of the process, its shared static ground body and contact
// listener, and the pair filter the world asks.

class IPhysics2D;

// One instance from the settings class's set-up to its clean-up, reached through the accessors
// below. The world may be replaced after an unload, so nobody keeps its pointer across frames.
class ContactFilter2D : public PhysicsKit2D::ContactFilter
{
public:
    // The pair test of the world: layers by the settings' matrix.
    bool ShouldCollide(PhysicsKit2D::Fixture* fixtureA, PhysicsKit2D::Fixture* fixtureB) override;

    IPhysics2D* manager = nullptr;
    PhysicsKit2D::World* world = nullptr;
    PhysicsKit2D::Body* groundBody = nullptr;
    CollisionListener2D listener;
};

// Creates the state with a world of gravity (0, -9.81) and installs the player-loop hooks.
void CreatePhysics2DState();
void DestroyPhysics2DState();
// After an unload: a world with nothing but an empty ground body is made anew with this gravity.
void RecreateWorldIfEmpty(float gravityX, float gravityY);

ContactFilter2D* GetPhysics2DState();
// Null while no state exists.
PhysicsKit2D::World* GetPhysics2DWorld();
PhysicsKit2D::Body* GetGroundBody2D();
CollisionListener2D* GetCollisionListener2D();
// The manager the state drives: the one it was created with, else the module slot's.
IPhysics2D* GetPhysics2DManagerInterface();
