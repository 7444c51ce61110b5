/*
 * Runs a small per-step state machine over the vehicle's jump. The collision callback just sets
 * touchedGround, and the next running step consumes it, so stunts are queued, landed and discarded
 * from the step and not from physics callbacks. Within a step the order matters: touch-down by
 * collision, then expiry of the grace time, then wheel contact or take-off, and flips last. Points
 * leave this class as stunt objects handed to the ledger, which holds them as pending until the
 * step decides.
 */
#include "Game/Levels/Run/AirTimeTracker.h"

#include "Game/Levels/Run/Stunts.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> TrackerSetUp(Ref<AirTimeTracker> tracker)
{
    co_yield AirTimeTracker::AsRoutineStep(AirTimeTracker::Combine2(
        tracker->DeclareStepDependencies(),
        AirTimeTracker::Inject<LevelStateMachine>(tracker, tracker->stateMachine)));
    // SetUp reads the vehicle and the body's rotation, so it has to come after the injection and
    // TakeVehicle.
    tracker->TakeVehicle();
    tracker->SetUp();
}
} // namespace

Ref<Tarnwell::DependencySet> AirTimeTracker::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&TrackerSetUp>(Ref<AirTimeTracker>(this)).GetObject());
}

void AirTimeTracker::SetUp()
{
    // Starting from the current angle keeps the first step from counting the body's initial tilt
    // as rotation.
    lastAngle = BodyAngle();
    ResetRotation();
    // The flag keeps a repeated SetUp from adding the handler twice.
    if (!m_Subscribed && IsAlive(vehicle.Get()))
    {
        m_Subscribed = true;
        vehicle->add_Collided(VehicleCollisionHandler::Bind<&AirTimeTracker::OnCollided>(Ref<AirTimeTracker>(this)));
    }
    cooldown = 0.0f;
}

void AirTimeTracker::OnDestroyEx()
{
    if (!m_Subscribed || !IsAlive(vehicle.Get()))
        return;
    vehicle->remove_Collided(VehicleCollisionHandler::Bind<&AirTimeTracker::OnCollided>(Ref<AirTimeTracker>(this)));
    m_Subscribed = false;
}

void AirTimeTracker::OnDependenciesChanged()
{
    AirTimeTrackerBase::OnDependenciesChanged();
    if (!DidChange(stateMachine) || stateMachine->GetState() != static_cast<int32_t>(LevelState::Driving))
        return;
    ResetRotation();
    // The run begins as a jump that is not timed: the first grounded step closes it, and with
    // airTime at 0 no air-time stunt results.
    jumpActive = true;
    airTime = 0.0f;
    timing = false;
    stuntLedger->ClearPending();
}

void AirTimeTracker::ResetRotation()
{
    accumulatedRotation = 0.0f;
    rotationDirection = 0;
}

void AirTimeTracker::OnCollided(Ref<ME::Collision> collision)
{
    if (collision.IsNull() || VehicleBody::IsVehicleCollision(collision))
        return;
    Ref<ME::ContactPointArray> contacts = collision->get_contacts();
    if (contacts.IsNull())
        return;
    // For a unit normal, y above 0.5 means a surface tilted less than 60 degrees from horizontal;
    // walls and ceilings do not count.
    for (int32_t i = 0; i < contacts->GetLength(); ++i)
        // The up axis dotted with the normal: its y.
        if ((*contacts)[i].get_normal().y > 0.5f)
            touchedGround = true;
}

void AirTimeTracker::QueueAirTime()
{
    const int32_t seconds = ME::MathfFloorToInt(airTime);
    if (seconds < 1)
        return;
    // An air time of 2.7 s pays for 2 whole seconds, while the stunt also receives the exact 2.7.
    // Clearing airTime afterwards keeps a collision followed by wheel contact from paying for the
    // same seconds twice.
    stuntLedger->QueueStunt(SR::New<AirTimeStunt>(scoreEvaluator->airTimePointsPerSecond * seconds, seconds, airTime));
    airTime = 0.0f;
}

float AirTimeTracker::BodyAngle()
{
    return ME::MathfRepeat(vehicleComponent->get_rotation().QuaternionGetEulerAngles().z, 360.0f);
}

void AirTimeTracker::OnRunningStep()
{
    const float step = ME::Time::get_fixedDeltaTime();
    const bool wrecked = vehicle->IsWrecked();
    // A wreck stops the clock and the flip test, but its pending stunts can still land or be lost
    // below.
    if (timing && !wrecked)
        airTime += step;

    // Down by a collision from above: the air time so far counts, the grace time starts.
    if (touchedGround && jumpActive)
    {
        timing = false;
        QueueAirTime();
        // Further touches while the grace time runs do not extend it.
        if (cooldown <= 0.0f)
            cooldown = scoreEvaluator->airTimeCooldown;
        touchedGround = false;
        ResetRotation();
    }

    // No wheel contact within the grace time: the jump's stunts are lost.
    if (cooldown > 0.0f)
    {
        // Tested before wheel contact: if the grace time ends on the very step the wheels touch
        // down, the stunts are lost.
        cooldown -= step;
        if (cooldown <= 0.0f)
        {
            if (stuntLedger->HasPendingStunts())
                stuntLedger->DiscardPending();
            airTime = 0.0f;
        }
    }

    if (vehicle->get_isGrounded())
    {
        if (jumpActive)
        {
            // Queued before the pending check, so that the air-time stunt lands together with the
            // jump's flips.
            QueueAirTime();
            if (stuntLedger->HasPendingStunts())
                stuntLedger->LandPending();
            ResetRotation();
            jumpActive = false;
            timing = false;
            return;
        }
    }
    else if (!jumpActive)
    {
        jumpActive = true;
        timing = true;
        airTime = 0.0f;
        // A contact reported while still driving on the ground must not end the new jump on its
        // next step.
        touchedGround = false;
    }

    if (!wrecked && cooldown <= 0.0f)
        DetectFlips();
}

void AirTimeTracker::DetectFlips()
{
    const float angle = BodyAngle();
    // The signed shortest way round, so passing 360 is harmless: from 350 to 10 is +20, not -340.
    const float delta = ME::MathfAngleDelta(lastAngle, angle);
    lastAngle = angle;
    accumulatedRotation += delta;
    // A step without rotation keeps testing the last direction; right after a reset there is none,
    // so neither flip is tested.
    if (delta > 0.0f || (delta == 0.0f && rotationDirection == 1))
    {
        rotationDirection = 1;
        TestFrontFlip(angle);
    }
    else if (delta < 0.0f || (delta == 0.0f && rotationDirection == 2))
    {
        rotationDirection = 2;
        TestBackFlip(angle);
    }
}

void AirTimeTracker::TestFrontFlip(float angle)
{
    // Both the angle window and the net rotation must fit, so rocking back and forth through the
    // window is not enough. The reset makes a second flip earn its full rotation again.
    if (stuntLedger->frontFlipMinAngle <= angle && angle < stuntLedger->frontFlipMaxAngle &&
        accumulatedRotation > stuntLedger->minFlipRotation)
    {
        stuntLedger->QueueStunt(SR::New<FrontFlipStunt>(stuntLedger->frontFlipPoints));
        ResetRotation();
    }
}

void AirTimeTracker::TestBackFlip(float angle)
{
    if (stuntLedger->backFlipMinAngle < angle && angle <= stuntLedger->backFlipMaxAngle &&
        accumulatedRotation < -stuntLedger->minFlipRotation)
    {
        stuntLedger->QueueStunt(SR::New<BackFlipStunt>(stuntLedger->backFlipPoints));
        ResetRotation();
    }
}

} // namespace Game
