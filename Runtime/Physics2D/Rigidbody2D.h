#pragma once

#include "Platform/PhysicsKit2D/PhysicsKit2DTypes.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include <cstdint>
#include <vector>

// The 2D rigid body component: it makes its game object a dynamic or kinematic body of the 2D
// world, gathers the colliders of its hierarchy onto that body, follows moves of its transform and
// gets its pose written back by the manager.

class Collider2D;
struct MessagePayload;

// Constraint bits of m_Constraints.
enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX2D = 1,
    kFreezePositionY2D = 2,
    kFreezeRotation2D = 4,
};

// A pose the body keeps: world position and rotation.
struct Pose2D
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation = Quaternionf::identity();
};

// One library body (user data: this component) while the component is active in an active game
// object. Values from scripts that are not finite are refused before they reach the library.
// Main thread only.
class Rigidbody2D : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(Rigidbody2D, Component, 50)

public:
    static constexpr float kMinMass = 0.0001f;
    static constexpr float kMaxValue = 1000000.0f;

    explicit Rigidbody2D(MemoryLabel label);
    ~Rigidbody2D() override;

    // Registers the transform, layer and root-motion handlers.
    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void DeactivateComponent(uint32_t deactivationMode) override;

    void CreateBody();
    void DestroyBody();
    PhysicsKit2D::Body* GetBody() const { return m_Body; }

    // The body's mass data by the mass rules, then its constraint joints.
    void RecalculateMass();

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetLinearDrag() const { return m_LinearDrag; }
    void SetLinearDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetUseAutoMass(bool automatic);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(uint8_t mode);
    uint8_t GetSleepingMode() const { return m_SleepingMode; }
    void SetSleepingMode(uint8_t mode);
    uint8_t GetCollisionDetection() const { return m_CollisionDetection; }
    void SetCollisionDetection(uint8_t mode);

    Vector2f GetPosition() const;
    // Degrees.
    float GetRotation() const;
    // Places the body directly; not finite values are logged and refused.
    void SetPosition(const Vector2f& position);
    void SetRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second.
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    bool IsSleeping() const;
    bool IsBodyActive() const;
    void Sleep();
    void WakeUp();

    // Scripted moves realised by velocity over the next fixed step; targets that are not finite
    // are logged and refused. The angle is in radians.
    void MovePosition(const Vector2f& target);
    void MoveRotation(float targetAngle);

    // The distinct colliders owning the body's fixtures, sorted by address.
    int32_t GetAttachedColliders(std::vector<Collider2D*>& out) const;
    // Refilters the enabled attached colliders and wakes the body.
    void RefilterColliders();

    // The manager's step: restores what a scripted move saved, links the body for interpolation,
    // and writes the pose of an awake body to its transform.
    void FinishPendingMoves();
    void WriteBackPose();
    void PreparePreviousPose();
    void InterpolatePose(float t, float elapsed);
    bool HasActiveBody() const;
    bool IsPreviousPoseValid() const { return m_PreviousPoseValid; }
    const Pose2D& GetLastPhysicsPose() const { return m_LastPhysicsPose; }

    Rigidbody2DLink& GetDepthLink() { return m_DepthLink; }
    Rigidbody2DLink& GetInterpolationLink() { return m_InterpolationLink; }

private:
    void ResetValues();
    void ApplyProperties();
    void RebuildConstraints(bool recreate);
    // Tells the joint components on the body that it was moved or reset (they remake their
    // library joints), or that it goes away.
    void NotifyJoints(bool destroyed);
    void FinishMovePosition();
    void FinishMoveRotation();
    void RecreateCollidersBelow(bool excludeSelf, bool sendExit);
    void TransformChanged(uint32_t flags);
    void ApplyRootMotion(MessagePayload& data);
    void WriteTransform(const Vector3f& position, const Quaternionf& rotation);
    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnLayersChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnAnimatorMoveBuiltin(Object& receiver, int32_t messageIndex, MessagePayload& data);

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_IsKinematic = false;
    bool m_UseAutoMass = false;
    int32_t m_Constraints = 0;
    uint8_t m_Interpolate = 0;
    uint8_t m_SleepingMode = 1;
    uint8_t m_CollisionDetection = 0;

    PhysicsKit2D::Body* m_Body = nullptr;
    PhysicsKit2D::Joint* m_FreezeXJoint = nullptr;
    PhysicsKit2D::Joint* m_FreezeYJoint = nullptr;
    Rigidbody2DLink m_DepthLink;
    Rigidbody2DLink m_InterpolationLink;
    Pose2D m_PreviousPose;
    Pose2D m_LastWrittenPose;
    Pose2D m_LastPhysicsPose;
    Vector2f m_SavedVelocity{0.0f, 0.0f};
    float m_SavedAngularVelocity = 0.0f;
    bool m_WritingTransform = false;
    bool m_PreviousPoseValid = false;
    bool m_MovePositionPending = false;
    bool m_MoveRotationPending = false;
};
