#pragma once

// A box collider and a rigid body as older data stores them: the box at version 1 with half sizes
// in "m_Extents", the body at version 1 with the bool "m_FreezeRotation". Their trees and bytes feed
// the converting read in the tests and the fuzz target.
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

class OldBoxCollider : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(OldBoxCollider, Component, 65)

public:
    explicit OldBoxCollider(MemoryLabel label) : Component(label) {}
    PPtr<PhysicMaterial> material;
    bool isTrigger = false;
    bool enabled = true;
    Vector3f extents{0.5f, 1.0f, 2.0f};
    Vector3f center{0.0f, 0.25f, 0.0f};
};

class OldRigidbody : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(OldRigidbody, Component, 54)

public:
    explicit OldRigidbody(MemoryLabel label) : Component(label) {}
    float mass = 3.0f;
    float drag = 0.5f;
    float angularDrag = 0.25f;
    bool useGravity = false;
    bool isKinematic = false;
    uint8_t interpolate = 1;
    bool freezeRotation = true;
    int32_t collisionDetection = 1;
};
