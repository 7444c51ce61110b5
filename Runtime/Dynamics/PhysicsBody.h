#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// What the physics manager needs of a rigid body to write its pose back and interpolate it.

namespace PhysicsKit
{
class RigidDynamic;
}
class GameObject;
class Transform;

// How a body's transform follows it between fixed steps.
enum RigidbodyInterpolation : int32_t
{
    kInterpolateNone = 0,
    kInterpolateInterpolate = 1,
    kInterpolateExtrapolate = 2,
};

// What the physics manager needs of a rigid body to write its pose back and to interpolate it.
// The rigid body component implements it; it owns its list node and interpolation record and
// links them into the manager while its actor is in the scene. Main thread only.
class IPhysicsBody
{
public:
    virtual PhysicsKit::RigidDynamic* GetActor() const = 0;
    virtual Transform* GetBodyTransform() const = 0;
    virtual GameObject* GetBodyGameObject() const = 0;
    virtual RigidbodyInterpolation GetInterpolation() const = 0;
    // The freeze bits (2, 4, 8 position; 16, 32, 64 rotation); 0 when nothing is frozen.
    virtual uint32_t GetConstraints() const = 0;
    // Puts the frozen axes back after a step.
    virtual void EnforceConstraints() = 0;
    // Set while a kinematic target, not the simulation, decides the pose.
    virtual bool IsPoseDrivenByKinematicTarget() const = 0;

protected:
    ~IPhysicsBody() = default;
};

// A body's place in one of the manager's depth lists (written back parents first).
struct PhysicsBodyNode
{
    IPhysicsBody* body = nullptr;
    PhysicsBodyNode* previous = nullptr;
    PhysicsBodyNode* next = nullptr;
    // -1 while in no list.
    int32_t depth = -1;
};

// The pose of a body at the start of the current fixed step, for interpolation.
struct InterpolationRecord
{
    InterpolationRecord* previous = nullptr;
    InterpolationRecord* next = nullptr;
    bool linked = false;
    Vector3f position;
    Quaternionf rotation;
    IPhysicsBody* body = nullptr;
    // Set when the record is made or the body teleported; cleared at every fixed step.
    bool skip = true;
};
