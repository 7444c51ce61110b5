#pragma once

#include "Platform/PhysicsKit/Shape.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The collider component, the base of every 3D collision shape, and the poses it works in.

namespace PhysicsKit
{
class RigidActor;
}
class PhysicMaterial;
class Rigidbody;
class Transform;

// A rigid pose in world or body space: rotation, then translation.
struct ColliderPose
{
    Quaternionf rotation;
    Vector3f position;
};

// The base of every 3D collision shape component. A collider stands in the scene as one kit shape,
// carried by the actor of the nearest active rigid body on its game object or above it, or else by
// a static actor of its own. It owns the shape's material, trigger flags, filter records and local
// pose, and follows transform, layer, message and activity changes. It changes actor only by
// destroying its shape and creating a new one. Main thread only, never while the scene simulates.
class Collider : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(Collider, Component, 56)

public:
    explicit Collider(MemoryLabel label);
    ~Collider() override;

    // Registers the layer, re-creation and transform handlers.
    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;
    void OnGameObjectChanged(uint32_t supportedMessages) override;
    void DeactivateComponent(uint32_t deactivationMode) override;

    virtual void SetActiveState(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body whose actor carries the shape; null without a shape or on a static actor.
    virtual Rigidbody* GetAttachedRigidbody() const;
    virtual void GetBounds(Vector3f& center, Vector3f& extents) const;
    // Destroys an existing shape, builds the kind's geometry and attaches it.
    virtual void CreateShapeForKind(Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void DestroyShape();
    // Stands in the scene: has its shape (a wheel: its slot).
    virtual bool IsAttached() const { return m_Shape != nullptr; }
    void Recreate();
    void CreateShapeIfNeeded();
    virtual ColliderPose ComputeWorldPose(const Transform& transform) const;
    virtual void TransformChanged(uint32_t changeMask);
    virtual void UpdateStaticActorPose();

    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void CreateActorAndShape(const PhysicsKit::Geometry& geometry, Rigidbody* ignore);
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignore) const;
    void CreateIfActiveIgnoring(Rigidbody* ignore);
    // The collider's frame in the body's frame; false (logged) when it is not finite.
    bool ComputeRelativeMatrix(const Transform& bodyTransform, ColliderPose& relative) const;
    void UpdateBodyMassDistribution();
    // Sorted by address; read by the pair filter.
    bool IsIgnoring(const Collider* other) const;
    // Makes the pair of colliders ignore each other or collide again.
    void SetIgnoring(Collider& other, bool ignore);

    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }
    bool IsActiveAndEnabled() const;

    // The requested pair flags for a game object's supported-message bits.
    static uint32_t ReportFlagsForMessages(uint32_t supportedMessages);
    // The shape flags the trigger rule gives.
    static uint32_t TriggerRuleFlags(uint32_t flags, bool trigger, PhysicsKit::GeometryType type, bool dynamicActor,
                                     bool kinematicActor);
    // The collider a filter record names (words 1 and 3), null for none.
    static const Collider* FromFilterData(const PhysicsKit::FilterData& data);

protected:
    // The lossy scale of the transform.
    Vector3f GetScale() const;
    // The world frame of a centre point in local space, turned by an axis rotation after the
    // transform's world rotation.
    ColliderPose ComputeCenterFrame(const Vector3f& center, const Quaternionf& axis) const;
    // The transform-change reaction of the kinds that build their shape from a centre: the parent
    // step of the base, then scale, pose and mass.
    void PrimitiveTransformChanged(uint32_t changeMask);
    // The stored enabled flag and the closing alignment, which every kind stores last.
    template <class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled", 257);
        transfer.Align();
    }
    PhysicsKit::Shape* m_Shape = nullptr;

private:
    void CreateShapeOnActor(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int32_t collisionMode,
                            bool collisionsOff, uint32_t bodyMessages);
    PhysicsKit::Material* ResolveKitMaterial() const;
    void ApplyTriggerRule();
    void RemoveFromIgnoreSets();

    static void OnLayersChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnForceRecreate(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    dynamic_array<Collider*> m_IgnoredColliders{kMemPhysics};
    float m_ContactOffset = 0.0f;
};

// The world box of a shape at its actor's pose times its local pose.
PhysicsKit::Bounds3 ShapeWorldBounds(const PhysicsKit::Shape& shape);

// The kit's vector and pose types for the engine's.
inline PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
inline Vector3f FromKit(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline PhysicsKit::Quat ToKit(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}
inline Quaternionf FromKit(const PhysicsKit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
inline PhysicsKit::Transform ToKit(const ColliderPose& pose)
{
    return {ToKit(pose.rotation), ToKit(pose.position)};
}
