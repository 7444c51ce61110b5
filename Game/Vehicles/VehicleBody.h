#pragma once

#include "Game/Bridge/Parts/BridgeInteractionMass.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/VehicleAirControl.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collision.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// The component on the main rigid body of a vehicle: its handling parameters, its registered
// wheels, its links to the building controller and the driving input, and the state the rest of
// the game reads (grounded, centre-of-mass velocity, masses). Each fixed step it keeps its
// grounded state, has the controller limit its speed, applies air control while airborne and not
// wrecked, measures its centre of mass's velocity and raises FixedStepDone. It answers each
// wheel's drive request (VehicleDrive.cpp). The vehicle's root holds no body; the wheels are
// bodies of their own joined to this one. Main thread.

namespace Game
{
class BuildingController;
class DestructionTrigger;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleWheel;

using VehicleEventHandler = Mirel::ScriptRuntime::Delegate<void()>;
using VehicleEvent = Mirel::ScriptRuntime::Event<void()>;
using VehicleCollisionHandler = Mirel::ScriptRuntime::Delegate<void(Ref<MirelEngine::Collision>)>;
using VehicleCollisionEvent = Mirel::ScriptRuntime::Event<void(Ref<MirelEngine::Collision>)>;

class VehicleBody : public Tarnwell::InjectableBehaviour, public IBridgeInteractionMass
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleBody, Tarnwell::InjectableBehaviour, "Game", "VehicleBody")
    MIREL_IMPLEMENTS(IBridgeInteractionMass)
    VehicleBody();

    using WheelList = System::Collections::Generic::List<Ref<VehicleWheel>>;

    // Seconds without any wheel contact after which a grounded vehicle counts as airborne.
    static constexpr float kAirborneDelay = 0.2f;

    // --- Handling ---
    // Drive is given only while half the body's speed is below this, or while braking.
    MIREL_FIELD(float, maxDriveSpeed) = 100.0f;
    // Acceleration per unit of throttle.
    MIREL_FIELD(float, acceleration) = 1.0f;
    MIREL_FIELD(float, maxHorizontalAcceleration) = 20.0f;
    // The throttle at which the drive reaches maxHorizontalAcceleration; negative: no ramp.
    MIREL_FIELD(float, pedalRampPoint) = 0.5f;
    MIREL_FIELD(float, brakeForce) = 1.0f;
    // Seconds after start-up without drive or brake.
    MIREL_FIELD(float, driveStartDelay) = 0.5f;
    // -1 back-wheel drive ... 1 front-wheel drive.
    MIREL_FIELD_F(float, driveBalance, Mirel::ScriptRuntime::kFieldPublic, MirelEngine::Range<-1.0f, 1.0f>) = 0.0f;
    MIREL_FIELD_F(float, brakeBalance, Mirel::ScriptRuntime::kFieldPublic, MirelEngine::Range<-1.0f, 1.0f>) = 0.0f;
    // Applied to a negative throttle.
    MIREL_FIELD(float, brakeInputMultiplier) = 10.0f;
    MIREL_FIELD_F(float, accelerationMultiplierIdle, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Range<0.0f, 1.0f>) = 0.5f;
    MIREL_FIELD_F(float, accelerationMultiplierFull, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Range<0.0f, 1.0f>) = 2.0f;
    // The rolling-resistance deceleration of every wheel.
    MIREL_FIELD_F(float, rollingResistance, Mirel::ScriptRuntime::kFieldPublic, MirelEngine::Range<0.0f, 3.0f>) = 0.5f;
    // In order of registration.
    MIREL_FIELD(Ref<WheelList>, wheels);
    // Time.time when the start-up values were set.
    MIREL_FIELD(float, startTime) = 0.0f;
    // Air control: degrees per second, degrees per second squared, units per second.
    MIREL_FIELD(float, airAngularVelocity) = 45.0f;
    MIREL_FIELD(float, airAngularAcceleration) = 45.0f;
    MIREL_FIELD(float, airTranslationVelocity) = 10.0f;
    // Lowers the vehicle's impact on a bridge link.
    MIREL_FIELD(float, bridgeCollisionFactor) = 0.3f;
    // Seconds since the last wheel contact while still counted as grounded.
    MIREL_FIELD(float, airborneTime) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::Rigidbody>, body);
    MIREL_FIELD(Ref<VehicleAirControl>, airControl);
    // At the end of the last fixed step.
    MIREL_FIELD(MirelEngine::Vector3, previousCenterOfMass) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    // A wrecked vehicle still counts for vehicle trigger zones.
    MIREL_FIELD(bool, countsWhenWrecked) = true;
    // Optional.
    MIREL_FIELD(Ref<DestructionTrigger>, destruction);
    // Set once destruction was found missing.
    MIREL_FIELD(bool, noDestruction) = false;
    MIREL_FIELD(Ref<BuildingController>, building);
    MIREL_FIELD(Ref<IDriveInput>, input);
    // The last drive request had a negative throttle.
    MIREL_FIELD(bool, isBraking) = false;
    // Registered wheels whose driven flag is set, counted at start.
    MIREL_FIELD(int32_t, drivenWheelCount) = 0;
    // What the last drive request did: 1 drive, -1 brake, 0 nothing (before the start delay ends).
    MIREL_FIELD_F(int32_t, driveState, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    // --- Events ---
    MIREL_FIELD_F(VehicleEvent, FixedStepDone, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(VehicleCollisionEvent, Collided, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(VehicleEvent, Landed, Mirel::ScriptRuntime::kFieldPrivate);

    // --- State ---
    MIREL_FIELD(bool, isGrounded) = false;
    // World velocity of the centre of mass, measured each fixed step.
    MIREL_FIELD(MirelEngine::Vector3, centerOfMassVelocity) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    // Set by the registry at spawn.
    MIREL_FIELD(float, bridgeInteractionMass) = 0.0f;
    // totalMass at start.
    MIREL_FIELD(float, initialMass) = 0.0f;
    MIREL_FIELD(float, totalMass) = 0.0f;

    void add_FixedStepDone(Ref<VehicleEventHandler> handler) { FixedStepDone += handler.Get(); }
    void remove_FixedStepDone(Ref<VehicleEventHandler> handler) { FixedStepDone -= handler.Get(); }
    void add_Collided(Ref<VehicleCollisionHandler> handler) { Collided += handler.Get(); }
    void remove_Collided(Ref<VehicleCollisionHandler> handler) { Collided -= handler.Get(); }
    void add_Landed(Ref<VehicleEventHandler> handler) { Landed += handler.Get(); }
    void remove_Landed(Ref<VehicleEventHandler> handler) { Landed -= handler.Get(); }
    MIREL_METHOD(add_FixedStepDone)
    MIREL_METHOD(remove_FixedStepDone)
    MIREL_METHOD(add_Collided)
    MIREL_METHOD(remove_Collided)
    MIREL_METHOD(add_Landed)
    MIREL_METHOD(remove_Landed)

    // --- Readable state ---
    bool get_isGrounded() const { return isGrounded; }
    void set_isGrounded(bool value) { isGrounded = value; }
    MirelEngine::Vector3 get_centerOfMassVelocity() const { return centerOfMassVelocity; }
    void set_centerOfMassVelocity(MirelEngine::Vector3 value) { centerOfMassVelocity = value; }
    float get_totalMass() const { return totalMass; }
    void set_totalMass(float value) { totalMass = value; }
    float get_initialMass() const { return initialMass; }
    void set_initialMass(float value) { initialMass = value; }
    float get_bridgeInteractionMass() override { return bridgeInteractionMass; }
    void set_bridgeInteractionMass(float value) { bridgeInteractionMass = value; }
    float get_bridgeCollisionFactor() override { return bridgeCollisionFactor; }
    bool get_isBraking() const { return isBraking; }
    // Whether the drive is giving drive (not braking, start delay over).
    bool IsDriving() const { return driveState > 0; }
    int32_t get_drivenWheelCount() const { return drivenWheelCount; }
    bool get_countsWhenWrecked() const { return countsWhenWrecked; }
    Ref<WheelList> get_wheels() const { return wheels; }
    MIREL_METHOD(get_isGrounded)
    MIREL_METHOD(set_isGrounded)
    MIREL_METHOD(get_centerOfMassVelocity)
    MIREL_METHOD(set_centerOfMassVelocity)
    MIREL_METHOD(get_totalMass)
    MIREL_METHOD(set_totalMass)
    MIREL_METHOD(get_initialMass)
    MIREL_METHOD(set_initialMass)
    MIREL_METHOD(get_bridgeInteractionMass)
    MIREL_METHOD(set_bridgeInteractionMass)
    MIREL_METHOD(get_bridgeCollisionFactor)
    MIREL_METHOD(get_isBraking)
    MIREL_METHOD(IsDriving)
    MIREL_METHOD(get_drivenWheelCount)
    MIREL_METHOD(get_countsWhenWrecked)
    MIREL_METHOD(get_wheels)

    // --- Dependencies: the controller and the input, required; the destruction trigger, optional.
    // After injection: grounded, the body, the start time and the centre of mass. ---
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SetStartValues();
    MIREL_METHOD(SetStartValues)

    // --- Wheels, called by each wheel on enable and disable ---
    void AddWheel(Ref<VehicleWheel> wheel);
    void RemoveWheel(Ref<VehicleWheel> wheel);
    int32_t WheelCount() const { return wheels->Count(); }
    MIREL_METHOD(AddWheel)
    MIREL_METHOD(RemoveWheel)
    MIREL_METHOD(WheelCount)

    // --- Masses: over every rigid body under the vehicle's root, the root included ---
    // Mass-weighted world centre of mass; the body's own position while the bodies weigh nothing.
    MirelEngine::Vector3 ComputeCenterOfMass();
    // The sum of the masses, leaving out bodies marked with VehicleMassExclusion.
    void ComputeTotalMass();
    void RecomputeTotalMass() { ComputeTotalMass(); }
    MIREL_METHOD(ComputeCenterOfMass)
    MIREL_METHOD(ComputeTotalMass)
    MIREL_METHOD(RecomputeTotalMass)

    // The body's velocity in the transform's frame, in grid units: (-x / 2, y / 2).
    MirelEngine::Vector2 GetLocalVelocity();
    // False without a destruction trigger (looked for once); else whether it has exploded.
    bool IsWrecked();
    void RaiseCollided(Ref<MirelEngine::Collision> collision);
    bool AnyWheelInContact();
    // Whether a collision's other object is a vehicle's body or wheel (on the vehicle or the wheel
    // layer): hits that are not the world's.
    static bool IsVehicleCollision(Ref<MirelEngine::Collision> collision);
    // -(the transform's right axis) in grid space, normalised: the vehicle's forward direction.
    MirelEngine::Vector2 ForwardDirection();
    MIREL_METHOD(GetLocalVelocity)
    MIREL_METHOD(IsWrecked)
    MIREL_METHOD(RaiseCollided)
    MIREL_METHOD(AnyWheelInContact)
    MIREL_METHOD(IsVehicleCollision)
    MIREL_METHOD(ForwardDirection)

    // --- Drive (VehicleDrive.cpp) ---
    // The signed drive acceleration this wheel transmits: positive forward, 0 for none. Writes
    // isBraking once the start delay is over.
    float ComputeDriveForce(Ref<VehicleWheel> wheel);
    // acceleration * d, weighted by the wheel's axle share of driveBalance.
    float AccelerationForce(bool isFront, float d);
    // Against the motion v (world units) along the vehicle's forward direction, fading out as one
    // step of braking would stop the vehicle, weighted by the axle share of brakeBalance.
    float BrakeForce(bool isFront, float d, MirelEngine::Vector3 v);
    MIREL_METHOD(ComputeDriveForce)
    MIREL_METHOD(AccelerationForce)
    MIREL_METHOD(BrakeForce)

    // --- Engine messages ---
    // Masses and the driven-wheel count; every wheel has registered by then.
    void Start();
    // The vehicle's fixed step, after the building controller's.
    void FixedUpdate();
    MIREL_METHOD(Start)
    MIREL_METHOD(FixedUpdate)
};

} // namespace Game
