#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collision.h"
#include "ScriptAPI/Physics/ConfigurableJoint.h"
#include "ScriptAPI/Physics/JointRecords.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// One wheel of a vehicle: a rigid body with a wheel or capsule collider. It keeps a short memory
// of its last contact, whether the engine's collisions reported it (ground, level objects) or a
// deck link of the bridge did, and once per simulated bridge step turns its vehicle's drive
// request into a force along the contact surface, limited by traction and by the vehicle's
// horizontal cap, adds rolling resistance, applies the sum to its own body and the reaction to the
// body it stands on. On a deck link it switches its suspension joint to the bridge spring. Grid
// units throughout, converted only where the engine's bodies are pushed. Main thread only.

namespace Game
{
class BuildingController;
class VehicleAxle;
class VehicleRegistry;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleBody;

class VehicleWheel : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleWheel, Tarnwell::InjectableBehaviour, "Game", "VehicleWheel")
    VehicleWheel() : InjectableBehaviour() {}

    // A contact keeps the wheel in contact for this many bridge steps after its last report.
    static constexpr int32_t kContactSteps = 2;

    MIREL_FIELD(float, maxDepthFactor) = 1.0f;
    // Grid units.
    MIREL_FIELD(float, saturationDepth) = 0.1f;
    // The wheel's reach below its body's centre, grid units; raised at start-up from the collider.
    MIREL_FIELD(float, contactOffset) = 0.1f;
    MIREL_FIELD(bool, isFront) = false;
    MIREL_FIELD(Ref<VehicleBody>, vehicle);
    // Bridge steps of contact left.
    MIREL_FIELD(int32_t, contactCounter) = 0;
    // Transmits drive and rolling resistance.
    MIREL_FIELD(bool, driven) = true;
    MIREL_FIELD(Ref<MirelEngine::Rigidbody>, body);
    MIREL_FIELD(Ref<MirelEngine::ConfigurableJoint>, suspension);
    MIREL_FIELD(bool, useSuspensionJoint) = false;
    // The suspension's vertical spring while a deck link carries the wheel.
    MIREL_FIELD(float, bridgeSpring) = 2.0f;
    MIREL_FIELD(float, configuredSpring) = 0.0f;
    // The suspension's vertical drive as last applied.
    MIREL_FIELD(MirelEngine::JointDrive, drive);
    MIREL_FIELD(bool, onBridge) = false;
    // Where the body was when the forces were last applied; the deck links read it.
    MIREL_FIELD(MirelEngine::Vector3, lastBodyPosition);
    // The last engine collision; a deck link's contact clears it.
    MIREL_FIELD(Ref<MirelEngine::Collision>, lastCollision);
    // The size of the last support force of a deck link (written by the link).
    MIREL_FIELD(float, lastBridgeForce) = 0.0f;
    MIREL_FIELD(float, friction) = 0.5f;
    MIREL_FIELD(Ref<BuildingController>, building);
    MIREL_FIELD(Ref<VehicleRegistry>, registry);
    MIREL_FIELD(Ref<VehicleAxle>, axle);
    MIREL_FIELD_F(Ref<System::String>, axleName, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Name of the GameObject in the hierarchy of the vehicle that has the Axle to be "
                                       "used.\nOr empty if the first Axle found should be used">,
                  MirelEngine::Serialization::FormerlySerializedAs<"jointName">);
    // Unit normal of the contact in grid space, from the surface towards the wheel.
    MIREL_FIELD(MirelEngine::Vector2, contactNormal);

    // --- Contact ---
    bool HasContact() const { return contactCounter > 0; }
    // A deck link's report: touching renews the contact, else it runs down one step.
    void SetContact(bool touching)
    {
        if (touching)
            contactCounter = kContactSteps;
        else if (contactCounter > 0)
            --contactCounter;
    }
    // 0 above the road, rising linearly with the depth below it to maxDepthFactor at
    // saturationDepth and beyond.
    float ContactDepthFactor(float distance);
    // The vehicle's totalMass shared by its wheels, and its bridge-interaction mass shared the same
    // way and lowered as the vehicle loses parts; 0 while the vehicle has no wheel, no initial mass
    // (before its start) or is missing.
    float MassPerWheel();
    float BridgeLoadPerWheel();
    MIREL_METHOD(HasContact)
    MIREL_METHOD(SetContact)
    MIREL_METHOD(ContactDepthFactor)
    MIREL_METHOD(MassPerWheel)
    MIREL_METHOD(BridgeLoadPerWheel)

    // --- Forces, once per simulated bridge step (on BridgeStepped) ---
    void ApplyForces();
    // A drive request of the vehicle limited by the traction of the present contact and by the
    // vehicle's horizontal cap: the acceleration ApplyForces turns into this wheel's force.
    float LimitDrive(float request);
    MirelEngine::Vector2 RollingResistance();
    MirelEngine::Vector2 RollingResistanceForce(MirelEngine::Vector2 velocity, float resistance);
    MIREL_METHOD(ApplyForces)
    MIREL_METHOD(RollingResistance)
    MIREL_METHOD(RollingResistanceForce)

    // The axle broke: the wheel becomes an inert object and the vehicle weighs itself again.
    void OnAxleBroken(float force);
    MIREL_METHOD(OnAxleBroken)

    // --- Engine messages and the base's hooks ---
    void OnCollisionStay(Ref<MirelEngine::Collision> collision);
    MIREL_METHOD(OnCollisionStay)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)

    // The set-up after injection: body, vehicle, axle subscription, suspension and reach.
    void SetUp();

    // Made once: the handlers given to the controller's and the axle's events.
    using StepHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using AxleHandler = Mirel::ScriptRuntime::Delegate<void(float)>;
    MIREL_FIELD_F(Ref<StepHandler>, applyForcesHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AxleHandler>, axleBrokenHandler, Mirel::ScriptRuntime::kFieldPrivate);
    // The controller whose BridgeStepped and the vehicle whose list hold this wheel.
    MIREL_FIELD_F(Ref<BuildingController>, subscribedBuilding, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VehicleBody>, registeredVehicle, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Game
