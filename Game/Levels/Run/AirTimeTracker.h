#pragma once

#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/VehicleStepBehaviour.h"
#include "ScriptAPI/Physics/Collision.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// Turns a vehicle's jumps into stunts. A jump starts when the vehicle leaves the ground; its whole
// seconds in the air become an air-time stunt, and a rotation past the ledger's minimum that ends
// in the flip window becomes a front or back flip (also on the ground: a loop is a flip). The
// jump's stunts wait in the stunt ledger until the vehicle is grounded again, which lands them, or
// until the grace time after a collision from above runs out without wheel contact, which discards
// them. Sits on the vehicle's body object; steps only while the run is undecided. Main thread.
namespace Game
{

using AirTimeTrackerBase = VehicleStepBehaviour<MirelEngine::Rigidbody>;

class AirTimeTracker : public AirTimeTrackerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AirTimeTracker, AirTimeTrackerBase, "Game", "AirTimeTracker")
    AirTimeTracker() : AirTimeTrackerBase() {}

    // The body's rotation about z at the last step, degrees.
    MIREL_FIELD(float, lastAngle) = 0.0f;
    // Signed rotation since the last reset, degrees.
    MIREL_FIELD(float, accumulatedRotation) = 0.0f;
    MIREL_FIELD(bool, jumpActive) = true;
    // Seconds airborne in the current jump.
    MIREL_FIELD(float, airTime) = 0.0f;
    // airTime is being counted.
    MIREL_FIELD(bool, timing) = false;
    // Seconds left of the grace time after a touch-down by collision.
    MIREL_FIELD(float, cooldown) = 0.0f;
    // A collision with an upward-facing contact was reported.
    MIREL_FIELD(bool, touchedGround) = false;
    // 1 while the last rotation change was positive, 2 while negative, 0 after a reset.
    MIREL_FIELD(int32_t, rotationDirection) = 0;
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);

    // The base's two dependencies and the state machine; then the base's second step and SetUp.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The start angle, the collision subscription and no grace time.
    void SetUp();
    MIREL_METHOD(SetUp)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)
    // Entering Driving starts a new run: no jump in progress counted, no pending stunts.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)

    void OnRunningStep() override;
    void OnSubscribed() override { ResetRotation(); }
    MIREL_METHOD(OnRunningStep)
    MIREL_METHOD(OnSubscribed)

    void ResetRotation();
    // Nothing for another vehicle or a wheel; else any contact facing up counts as a touch-down.
    void OnCollided(Ref<MirelEngine::Collision> collision);
    // The whole seconds of airTime, when there is at least one, as a pending air-time stunt.
    void QueueAirTime();
    // The body's rotation about z, degrees in [0, 360).
    float BodyAngle();
    MIREL_METHOD(ResetRotation)
    MIREL_METHOD(OnCollided)
    MIREL_METHOD(QueueAirTime)
    MIREL_METHOD(BodyAngle)

private:
    void DetectFlips();
    void TestFrontFlip(float angle);
    void TestBackFlip(float angle);

    bool m_Subscribed = false;
};

} // namespace Game
