#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"
#include "Runtime/BaseClasses/Messages/AnimatorMoveData.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Dynamics/PhysicsBody.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The rigid body component that makes its game object a simulated body, and its constraint bits.

namespace PhysicsKit
{
class RigidDynamic;
class VehicleNoDrive;
struct WheelQueryResult;
} // namespace PhysicsKit

// Rigid-body constraint bits.
enum RigidbodyConstraints : int32_t
{
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezePosition = 14,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezeRotation = 112,
};

// Makes its game object a simulated body: one kit dynamic actor (user data: this body) that carries
// the shapes of the colliders on the game object and below it up to the next active body. The body
// keeps its stored settings and re-applies them whenever the actor is rebuilt, computes mass, centre
// of mass and inertia from the shapes unless they were set, turns forces into kit calls and joins
// the manager's depth and interpolation lists while its actor is in the scene. The actor's pose and
// its mass frame are kept apart: a change of the mass frame re-seats the shapes, the actor stays.
// Main thread only, never while the scene simulates.
class Rigidbody : public Component, public IPhysicsBody
{
    MIREL_DECLARE_OBJECT_CLASS(Rigidbody, Component, 54)

public:
    explicit Rigidbody(MemoryLabel label);
    ~Rigidbody() override;

    // Registers the transform and root-motion handlers.
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void OnGameObjectChanged(uint32_t supportedMessages) override;
    void DeactivateComponent(uint32_t deactivationMode) override;

    // IPhysicsBody.
    PhysicsKit::RigidDynamic* GetActor() const override { return m_Actor; }
    Transform* GetBodyTransform() const override;
    GameObject* GetBodyGameObject() const override { return GetGameObjectPtr(); }
    RigidbodyInterpolation GetInterpolation() const override { return RigidbodyInterpolation(m_Interpolate); }
    uint32_t GetConstraints() const override { return uint32_t(m_Constraints); }
    void EnforceConstraints() override { ApplyConstraints(); }
    bool IsPoseDrivenByKinematicTarget() const override { return (m_StateFlags & 1) != 0; }

    void CreateActor(bool inScene);
    void ReleaseActor(bool moveColliders);
    bool IsInScene() const { return m_InScene; }

    void SetMass(float mass);
    float GetMass() const;
    float GetStoredMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t constraints);
    void SetFreezeRotation(bool freeze);
    void SetCollisionDetectionMode(int32_t mode);
    // The mode the attached shapes are built with.
    int32_t GetCollisionDetectionMode() const { return m_AppliedCollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_AppliedDetectCollisions; }
    void SetInterpolation(int32_t interpolation);
    InterpolationRecord* GetInterpolationRecord() const { return m_Interpolation; }
    bool IsInertiaAutomatic() const { return m_InertiaAutomatic; }

    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    Vector3f GetWorldCenterOfMass() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    // Force modes: 0 force, 1 impulse, 2 velocity change, 5 acceleration.
    void AddForce(const Vector3f& force, int32_t mode);
    void AddTorque(const Vector3f& torque, int32_t mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode);
    // The closest point of the attached shapes' world boxes; returns its squared distance.
    float ClosestPointOnBounds(const Vector3f& point, Vector3f& closest) const;

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void UpdateMassDistribution();
    void ApplyConstraints();

    // The vehicle of the wheel colliders under this body, its per-slot query results and its
    // number in the wheel-vehicle set; written only by the wheel colliders.
    PhysicsKit::VehicleNoDrive* GetVehicle() const { return m_Vehicle; }
    PhysicsKit::WheelQueryResult* GetWheelQueryResults() const { return m_WheelQueryResults; }
    int32_t GetVehicleNumber() const { return m_VehicleNumber; }
    void SetVehicle(PhysicsKit::VehicleNoDrive* vehicle, PhysicsKit::WheelQueryResult* results, int32_t number)
    {
        m_Vehicle = vehicle;
        m_WheelQueryResults = results;
        m_VehicleNumber = number;
    }
    void SetVehicleNumber(int32_t number) { m_VehicleNumber = number; }
    void SyncPoseFromTransform();
    void RegisterDepth();

private:
    bool IsActorKinematic() const;
    void UpdateVehicleSprungMasses();
    void UpdateInterpolationRecord();
    void SetKinematicTarget(const Vector3f* position, const Quaternionf* rotation);
    // Null parts stay as they are.
    void Teleport(const Vector3f* position, const Quaternionf* rotation);
    void Move(const Vector3f* position, const Quaternionf* rotation);
    // Logs "Rotation quaternions must be unit length." for a rotation that is not.
    bool CheckUnitRotation(const Quaternionf& rotation) const;
    void SendForceRecreate();
    // A shape of the actor belongs to a mesh collider that is not convex.
    bool HasConcaveMeshShape() const;
    // A non-convex mesh collider sits on the transform's game object or below it.
    static bool HasConcaveMeshCollider(const Transform& transform);
    void TransformChanged(uint32_t changeMask);

    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnAnimatorMoveBuiltin(Object& receiver, int32_t messageIndex, MessagePayload& data);

    PhysicsBodyNode m_DepthNode;
    PhysicsKit::RigidDynamic* m_Actor = nullptr;
    PhysicsKit::VehicleNoDrive* m_Vehicle = nullptr;
    PhysicsKit::WheelQueryResult* m_WheelQueryResults = nullptr;
    int32_t m_VehicleNumber = -1;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_InertiaAutomatic = true;
    bool m_CenterOfMassAutomatic = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate = 0;
    int32_t m_StateFlags = 0;
    InterpolationRecord* m_Interpolation = nullptr;
};

