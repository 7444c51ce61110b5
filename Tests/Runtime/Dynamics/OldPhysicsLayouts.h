#pragma once

// The physics settings and the physic material as older data stores them: the settings at
// version 1 with "m_BounceTreshold" and "m_RaycastsHitTrigger", the material with "bouncyness".
// Their trees and bytes feed the converting read in the tests and the fuzz target.
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

class OldPhysicsManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(OldPhysicsManager, GlobalGameManager, 55)

public:
    explicit OldPhysicsManager(MemoryLabel label) : GlobalGameManager(label) { matrix.resize(32, 0xffffffffu); }
    Vector3f gravity{0.0f, -3.0f, 0.0f};
    PPtr<PhysicMaterial> material;
    float bounce = 0.75f;
    float sleep = 0.25f;
    float offset = 0.05f;
    int32_t iterations = 12;
    bool raycastsHitTrigger = false;
    bool adaptiveForce = true;
    dynamic_array<uint32_t> matrix;
};

class OldPhysicMaterial : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(OldPhysicMaterial, NamedObject, 134)

public:
    explicit OldPhysicMaterial(MemoryLabel label) : NamedObject(label) {}
    float dynamicFriction = 0.25f;
    float staticFriction = 0.5f;
    float bouncyness = 0.75f;
    int32_t frictionCombine = 1;
    int32_t bounceCombine = 2;
};
