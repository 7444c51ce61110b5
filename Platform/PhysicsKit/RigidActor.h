#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"
#include "Platform/PhysicsKit/Shape.h"

#include <cstdint>

// The physics kit's actors: a static or dynamic pose with the shapes attached to it.

namespace PhysicsKit
{

class Scene;

namespace detail
{
struct ActorCore;
}

// A static or dynamic actor: a pose and the shapes attached to it. Created by the physics object,
// simulated once added to a scene, released by its owner (which removes it from its scene and
// disables every joint that names it). Main thread only, never while its scene simulates. Values
// that are not finite are refused with an invalid-parameter report and change nothing.
class RigidActor
{
public:
    ActorType getType() const;
    void release();
    Scene* getScene() const;
    Transform getGlobalPose() const;
    void setGlobalPose(const Transform& pose, bool autowake = true);
    // Attaches a new shape at a local pose; null for invalid geometry. A null material uses the
    // default material.
    Shape* createShape(const Geometry& geometry, Material* material, const Transform& localPose = {});
    uint32_t getNbShapes() const;
    // Shapes in the order they were attached, from startIndex on.
    uint32_t getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    // Detaches and releases the shape; a touching pair of it is reported lost with its removed flag.
    void detachShape(Shape& shape);
    // The world bounds of every shape, inflated by the given factor around their centre.
    Bounds3 getWorldBounds(float inflation = 1.01f) const;
    void setActorFlag(ActorFlag flag, bool value);
    uint32_t getActorFlags() const;
    // The order in which the physics object created its actors; reports follow it.
    uint64_t getCreationIndex() const;

    void* userData = nullptr;

protected:
    explicit RigidActor(detail::ActorCore& core) : m_Core(&core) {}
    ~RigidActor() = default;
    detail::ActorCore* m_Core;
    friend struct detail::ActorCore;
};

class RigidStatic : public RigidActor
{
protected:
    using RigidActor::RigidActor;
};

class RigidBody : public RigidActor
{
public:
    // Non-positive or non-finite masses are refused; a mass of 0 makes the body immovable.
    void setMass(float mass);
    float getMass() const;
    float getInvMass() const;
    // The centre of mass and principal axes in the actor's frame.
    void setCMassLocalPose(const Transform& pose);
    Transform getCMassLocalPose() const;
    // Principal moments; a component of 0 means infinite inertia about that axis.
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    Vec3 getMassSpaceInertiaTensor() const;
    Vec3 getLinearVelocity() const;
    void setLinearVelocity(const Vec3& velocity, bool autowake = true);
    Vec3 getAngularVelocity() const;
    void setAngularVelocity(const Vec3& velocity, bool autowake = true);
    // Any non-negative value; each step scales velocity by max(0, 1 - damping * dt).
    void setLinearDamping(float damping);
    float getLinearDamping() const;
    void setAngularDamping(float damping);
    float getAngularDamping() const;
    void setMaxAngularVelocity(float velocity);
    float getMaxAngularVelocity() const;
    void addForce(const Vec3& force, ForceMode mode = kForce, bool autowake = true);
    void addTorque(const Vec3& torque, ForceMode mode = kForce, bool autowake = true);
    void clearForce(ForceMode mode = kForce);
    void clearTorque(ForceMode mode = kForce);
    void setRigidBodyFlag(RigidBodyFlag flag, bool value);
    uint32_t getRigidBodyFlags() const;

protected:
    using RigidActor::RigidActor;
};

class RigidDynamic : public RigidBody
{
public:
    // Only for kinematic bodies: the pose the body reaches at the end of the next step.
    void setKinematicTarget(const Transform& target);
    bool getKinematicTarget(Transform& target) const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    // The mass-normalised kinetic energy below which the body may fall asleep.
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const;
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1);
    uint32_t getSolverPositionIterations() const;

protected:
    using RigidBody::RigidBody;
};

// Mass helpers over the attached shapes.
namespace RigidBodyExt
{
// Mass, centre of mass and inertia from the shapes at the given density; false (nothing changed)
// when the body has no shape with volume.
bool updateMassAndInertia(RigidBody& body, float density);
// The same for a given total mass.
bool setMassAndUpdateInertia(RigidBody& body, float mass);
// A force at a world position: the force and the torque it makes about the centre of mass.
void addForceAtPos(RigidBody& body, const Vec3& force, const Vec3& position, ForceMode mode = kForce,
                   bool autowake = true);
} // namespace RigidBodyExt

} // namespace PhysicsKit
