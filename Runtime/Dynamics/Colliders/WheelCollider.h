#pragma once

#include "Platform/PhysicsKit/SceneQuery.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/JointSettings.h"
#include "Runtime/Dynamics/Colliders/WheelTireForce.h"

#include <cstdint>

// The wheel collider: a wheel with suspension and tire under a rigid body, and the set of wheel vehicles.

namespace PhysicsKit
{
class Scene;
class VehicleNoDrive;
struct WheelQueryResult;
} // namespace PhysicsKit

// A wheel under a rigid body. It has no shape of its own: all wheels below one body share one
// vehicle kept on that body, one slot per wheel, with a raycast suspension and a tire driven by the
// two friction curves. The vehicles of all bodies form the manager's wheel-vehicle set, updated in
// every fixed step before the scene simulates. Main thread only.
class WheelCollider : public Collider
{
    MIREL_DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146)

public:
    static constexpr int kMaxWheelsPerBody = 20;

    explicit WheelCollider(MemoryLabel label);
    ~WheelCollider() override;

    // Registers the layer, re-creation and transform handlers of wheels.
    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Reset() override;
    void CleanupBeforeDestroy() override;

    bool SupportsMaterial() const override { return false; }
    bool SupportsIsTrigger() const override { return false; }
    Rigidbody* GetAttachedRigidbody() const override { return m_Body; }
    void CreateShapeForKind(Rigidbody* ignore) override { CreateWheel(ignore); }
    void ScaleChanged() override {}
    void DestroyShape() override { RemoveWheel(); }
    bool IsAttached() const override { return m_Slot >= 0; }
    void TransformChanged(uint32_t changeMask) override;

    void CreateWheel(Rigidbody* ignore);
    void RemoveWheel();
    // Attaches when not registered and active and enabled; returns the slot (-1 when none).
    int EnsureWheel();
    Rigidbody* FindBody(Rigidbody* ignore) const;
    int GetSlot() const { return m_Slot; }

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetSuspensionSpring(const JointSpring& spring);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionDistance(float distance);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetForceAppPointDistance(float distance);
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetWheelDampingRate(float rate);
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetForwardFriction() const { return m_Friction[0]; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_Friction[1]; }

    // Scaled sizes in the vehicle: radius and suspension distance (at least 0.00001) and the force
    // application distance, from the transform's lossy y scale.
    float ScaledRadius() const;
    float ScaledSuspensionDistance() const;
    float ScaledForceAppPointDistance() const;

    // The wheel's slot in its body's vehicle, after the offsets of its centre.
    void UpdateWheelOffsets();

private:
    void AttachWheel(Rigidbody& body);
    void AddWheelToVehicle(Rigidbody& body);
    void InitWheel(Rigidbody& body, PhysicsKit::VehicleNoDrive& vehicle, int slot);
    // The body's vehicle when the wheel is registered on a body that has an actor and a vehicle.
    PhysicsKit::VehicleNoDrive* RegisteredVehicle() const;
    void UpdateForceOffsets(PhysicsKit::VehicleNoDrive& vehicle);
    void UpdateWheelSize(PhysicsKit::VehicleNoDrive& vehicle);
    void UpdateSuspensionTravel(PhysicsKit::VehicleNoDrive& vehicle);
    PhysicsKit::FilterData QueryFilterData(int vehicleNumber) const;

    static void OnLayersChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnForceRecreate(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    float m_Radius = 0.5f;
    JointSpring m_SuspensionSpring{35000.0f, 4500.0f, 0.5f};
    float m_SuspensionDistance = 0.3f;
    float m_ForceAppPointDistance = 0.0f;
    float m_Mass = 20.0f;
    float m_WheelDampingRate = 0.25f;
    // Forward, then sideways: the tire force function reads both from the first one's address.
    WheelFrictionCurve m_Friction[2] = {{0.4f, 1.0f, 0.8f, 0.5f, 1.0f}, {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}};
    Rigidbody* m_Body = nullptr;
    int m_Slot = -1;
};

// The wheel-vehicle set: created and released with the scene.
void CreateWheelVehicleSet(PhysicsKit::Scene& scene);
void ReleaseWheelVehicleSet();
// Registers a vehicle with its per-slot query results; returns its number.
int AddWheelVehicle(PhysicsKit::VehicleNoDrive& vehicle, PhysicsKit::WheelQueryResult* results, uint32_t slotCount);
void RemoveWheelVehicle(PhysicsKit::VehicleNoDrive& vehicle, int number);
// The vehicle's filter records are re-stamped at the next fixed step.
void MarkWheelVehicleDirty(int number);
// Wheel results whose tire touches the collider's shape lose the contact and are in the air.
void ForgetWheelContactsWithCollider(const Collider& collider);
// Sprung masses of every enabled slot from the offsets of its wheel and the total mass.
void UpdateSprungMasses(PhysicsKit::VehicleNoDrive& vehicle, float totalMass);
// Suspension raycasts and the vehicle update of every vehicle, at the start of a fixed step.
void UpdateWheelVehicles(float dt);
int GetWheelVehicleCount();
PhysicsKit::VehicleNoDrive* GetWheelVehicle(int number);
uint32_t GetTotalWheelCount();

// A suspension ray hits neither its own vehicle's body nor triggers, nor what its layer or its
// wheel ignores.
PhysicsKit::QueryHitType WheelRaycastPreFilter(PhysicsKit::FilterData queryFilterData,
                                               PhysicsKit::FilterData objectFilterData, const void* constantBlock,
                                               uint32_t constantBlockSize, uint32_t& hitFlags);
