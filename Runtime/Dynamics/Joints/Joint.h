#pragma once

#include "Platform/PhysicsKit/Joint.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The joint component that every physics joint derives from: its bodies, frames, break limits and life cycle.

class Rigidbody;
class Transform;

namespace Mirel
{

// The base of the joint components: connects the rigid body on its own game object to the
// connected body, or to the fixed world when there is none (or it is inactive). It owns the stored
// settings every joint shares and the one kit joint that stands for the component, builds the two
// joint frames from anchor and axes (frame x is the axis, y the normal, z their cross product; both
// frames start in the joint's rest orientation), applies the break thresholds and switches, and
// runs the life cycle: create on set-up of an active game object, release on deactivation and
// destruction. A subclass makes its own kind of kit joint, applies its own settings and ends with
// FinishCreate. The frames are recomputed only there and by the setters; a joint does no work in
// the step. Main thread only, never while the scene simulates.
class Joint : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(Joint, Component, 57)

public:
    // Frame kinds, a bit set.
    enum FrameKind : int
    {
        kFrameOrientation = 1,
        kFramePosition = 2,
        kFrameBoth = 3,
    };

    explicit Joint(MemoryLabel label);
    ~Joint() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void DeactivateComponent(uint32_t deactivationMode) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool autoConfigure);
    virtual void SetEnableCollision(bool enable);
    // World anchor, world axis and world normal (orthonormal).
    virtual void GetWorldAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // Makes or replaces the kit joint, applies the kind's settings, then FinishCreate.
    virtual void Create() = 0;
    // Rebuilds the frames of the given kinds when the joint exists on an active game object.
    virtual void FramesChanged(int kinds);

    // True when it rebuilt the frames (the actors changed or the frames were dirty).
    bool FinishCreate(int ownActorIndex);
    void ReleaseJoint();
    void UpdateFrames(int kinds);
    // The world point of the connected anchor; with autoConfigure the stored connected anchor is
    // first recomputed from the own anchor.
    Vector3f CalculateConnectedAnchor(bool autoConfigure);
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    void SetEnablePreprocessing(bool enable);
    // The force and torque the joint applied in the last step; zero without a kit joint.
    void GetConstraintForce(Vector3f& linear, Vector3f& angular) const;

    void SetConnectedBody(PPtr<Rigidbody> body);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    // The connected body when the reference names one, active or not.
    Rigidbody* ResolveConnectedBody() const;
    // The own game object's rigid body, or null.
    Rigidbody* GetOwnRigidbody() const;

    PhysicsKit::Joint* GetKitJoint() const { return m_Joint; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    bool AreFramesDirty() const { return m_FramesDirty; }

    // The stored runs every joint writes around its own fields (JointTransfer.h).
    template <class TransferFunction>
    void TransferFirstRun(TransferFunction& transfer, bool withAxis, bool withAnchors);
    template <class TransferFunction>
    void TransferSecondRun(TransferFunction& transfer);

    // The orthonormal pair of an axis and a second direction: a vanishing axis is (1, 0, 0), a
    // vanishing second direction perpendicular to the axis.
    static void Orthonormalize(Vector3f& axis, Vector3f& normal);

protected:
    // A new kit joint of the factory's kind, with identity frames, between the own body's actor
    // (made in the scene when the game object is active) and the connected body's actor, or the
    // world; null while the kit is not running or when it refuses the pair.
    template <class KitJoint>
    KitJoint* MakeKitJoint(KitJoint* (*factory)(PhysicsKit::Physics&, PhysicsKit::RigidActor*, const PhysicsKit::Transform&,
                                                PhysicsKit::RigidActor*, const PhysicsKit::Transform&)) const
    {
        PhysicsKit::RigidActor* own = nullptr;
        PhysicsKit::RigidActor* connected = nullptr;
        PhysicsKit::Physics* physics = ActorsForCreate(own, connected);
        if (physics == nullptr)
            return nullptr;
        const PhysicsKit::Transform identity;
        return factory(*physics, own, identity, connected, identity);
    }
    // The kit's physics object, or null while it is not running, and the actors a new joint takes.
    PhysicsKit::Physics* ActorsForCreate(PhysicsKit::RigidActor*& own, PhysicsKit::RigidActor*& connected) const;
    // The connected body when it is the joint's other actor: resolved and active in the hierarchy.
    Rigidbody* ConnectedBodyInUse() const;
    // Wakes the joint's dynamic, non-kinematic actors that are in a scene.
    void WakeJointActors() const;
    bool IsActiveInHierarchy() const;

    PhysicsKit::Joint* m_Joint = nullptr;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor{0.0f, 0.0f, 0.0f};
    Vector3f m_ConnectedAnchor{0.0f, 0.0f, 0.0f};
    Vector3f m_Axis{1.0f, 0.0f, 0.0f};
    bool m_FramesDirty = true;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    PPtr<Rigidbody> m_ConnectedBody;
};

} // namespace Mirel
