/*
 * Keeps the running state of a vehicle and passes it on to the rest of the game. Injection fills
 * the links to other objects, and SetStartValues then takes the body and a first centre of mass,
 * the earlier sample that FixedUpdate needs for its velocity. Wheels put themselves into one
 * shared list, from which Start counts the driven ones and each fixed step reads contact. The
 * order inside the step matters, since its events let handlers read state that has just been
 * updated.
 */
#include "Game/Vehicles/VehicleBody.h"

#include "Game/Vehicles/VehicleWheel.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/GameLayers.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/VehicleMassExclusion.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// Runs as a coroutine: the three injections are yielded as one combined step, and the start values
// are set only once the coroutine is resumed after it. The destruction trigger alone has a
// fallback, null.
Ref<System::Collections::IEnumerator> VehicleStart(Ref<VehicleBody> vehicle)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine3(
        Behaviour::Inject<BuildingController>(vehicle, vehicle->building),
        Behaviour::Inject<IDriveInput>(vehicle, vehicle->input),
        Behaviour::InjectWithFallback<DestructionTrigger>(vehicle, vehicle->destruction, nullptr, false)));
    vehicle->SetStartValues();
}
} // namespace

VehicleBody::VehicleBody()
    : InjectableBehaviour()
{
    // Made in the constructor because the wheel methods use the list without a null check, and
    // wheels register before Start.
    wheels = WheelList::New();
    airControl = SR::New<VehicleAirControl>();
}

Ref<Tarnwell::DependencySet> VehicleBody::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&VehicleStart>(Ref<VehicleBody>(this)).GetObject());
}

void VehicleBody::SetStartValues()
{
    // A vehicle spawned in the air therefore gets no air control until kAirborneDelay has passed,
    // and a touchdown before that raises no Landed.
    isGrounded = true;
    body = GetComponent<ME::Rigidbody>();
    startTime = ME::Time::get_time();
    // Without this sample the first step would take the distance from the world origin as one step
    // of motion.
    previousCenterOfMass = ComputeCenterOfMass();
}

// Duplicates are not filtered: a wheel added twice counts twice in WheelCount and needs two
// removals.
void VehicleBody::AddWheel(Ref<VehicleWheel> wheel)
{
    wheels->Add(wheel);
}

void VehicleBody::RemoveWheel(Ref<VehicleWheel> wheel)
{
    // Matches by object identity and removes the first hit only; an unregistered wheel changes
    // nothing.
    for (int32_t i = 0; i < wheels->Count(); ++i)
        if ((*wheels)[i].Get() == wheel.Get())
        {
            wheels->RemoveAt(i);
            return;
        }
}

ME::Vector3 VehicleBody::ComputeCenterOfMass()
{
    Ref<System::TypeArrayOf<ME::Rigidbody>> bodies =
        get_transform()->get_root()->GetComponentsInChildren<ME::Rigidbody>();
    ME::Vector3 weighted{0.0f, 0.0f, 0.0f};
    float mass = 0.0f;
    for (int32_t i = 0; i < bodies->GetLength(); ++i)
    {
        Ref<ME::Rigidbody> b = (*bodies)[i];
        const float m = b->get_mass();
        // Masses 100 at x = 0 and 300 at x = 4 give 1200 / 400, a centre at x = 3.
        weighted = weighted + b->get_worldCenterOfMass() * m;
        mass += m;
    }
    // Bodies that weigh nothing have no centre of mass: the vehicle's own position stands in.
    if (mass <= 0.0f)
        return get_transform()->get_position();
    return weighted / mass;
}

void VehicleBody::ComputeTotalMass()
{
    Ref<System::TypeArrayOf<ME::Rigidbody>> bodies =
        get_transform()->get_root()->GetComponentsInChildren<ME::Rigidbody>();
    float mass = 0.0f;
    for (int32_t i = 0; i < bodies->GetLength(); ++i)
    {
        Ref<ME::Rigidbody> b = (*bodies)[i];
        // ComputeCenterOfMass still includes the excluded bodies, so the mass it divides by can
        // exceed totalMass.
        if (b->GetComponent<VehicleMassExclusion>().IsNull())
            mass += b->get_mass();
    }
    totalMass = mass;
}

ME::Vector2 VehicleBody::GetLocalVelocity()
{
    if (!IsAlive(body.Get()))
        return ME::Vector2{0.0f, 0.0f};
    const ME::Vector3 local = get_transform()->get_worldToLocalMatrix().Matrix4x4MultiplyVector(body->get_velocity());
    // A local velocity of (-10, 4) gives (5, 2): x changes sign because forward is the negative
    // right axis.
    return ME::Vector2{-local.x / 2.0f, local.y / 2.0f};
}

bool VehicleBody::IsWrecked()
{
    if (noDestruction)
        return false;
    if (!IsAlive(destruction.Get()))
    {
        // The miss is remembered, so a trigger assigned afterwards is no longer looked at.
        noDestruction = true;
        return false;
    }
    return destruction->get_IsTriggered();
}

void VehicleBody::RaiseCollided(Ref<ME::Collision> collision)
{
    Collided.Raise(collision);
}

bool VehicleBody::IsVehicleCollision(Ref<ME::Collision> collision)
{
    Ref<ME::GameObject> other;
    // With neither a rigid body nor a collider, other stays null and the answer is false.
    if (!collision->get_rigidbody().IsNull() || !collision->get_collider().IsNull())
        other = collision->get_gameObject();
    if (!IsAlive(other.Get()))
        return false;
    const int32_t layer = other->get_layer();
    return layer == GameLayers::kVehicleLayer || layer == GameLayers::kWheelLayer;
}

bool VehicleBody::AnyWheelInContact()
{
    for (int32_t i = 0; i < wheels->Count(); ++i)
    {
        Ref<VehicleWheel> wheel = (*wheels)[i];
        if (IsAlive(wheel.Get()) && wheel->HasContact())
            return true;
    }
    return false;
}

ME::Vector2 VehicleBody::ForwardDirection()
{
    return GridMath::WorldToGrid(-get_transform()->TransformGetRight()).Vector2Normalized();
}

void VehicleBody::Start()
{
    InjectableBehaviour::Start();
    ComputeTotalMass();
    // A snapshot: later calls to RecomputeTotalMass change totalMass but not this value.
    initialMass = totalMass;
    int32_t driven = 0;
    for (int32_t i = 0; i < wheels->Count(); ++i)
        if (IsAlive((*wheels)[i].Get()) && (*wheels)[i]->driven)
            ++driven;
    drivenWheelCount = driven;
}

void VehicleBody::FixedUpdate()
{
    // Airborne only after a while without any wheel contact; grounded again at the first one.
    if (AnyWheelInContact())
    {
        airborneTime = 0.0f;
        if (!isGrounded)
        {
            // Set before the event, so that Landed handlers already read the vehicle as grounded.
            isGrounded = true;
            Landed.Raise();
        }
    }
    else if (isGrounded)
    {
        // Contact resets the time, so short hops do not add up. With 0.03 s steps, six give 0.18
        // and the seventh, 0.21, makes the vehicle airborne.
        airborneTime += ME::Time::get_deltaTime();
        if (airborneTime > kAirborneDelay)
            isGrounded = false;
    }

    if (IsAlive(building.Get()))
        building->ClampVelocity(body);

    if (!IsWrecked() && !isGrounded && IsAlive(body.Get()) && !input.IsNull())
    {
        airControl->Rotate(input, body, wheels, airAngularVelocity);
        airControl->Move(input, body, wheels, airTranslationVelocity);
        airControl->Torque(input, body, airAngularAcceleration);
    }

    const ME::Vector3 c = ComputeCenterOfMass();
    // Measured from positions, so moving the vehicle by hand shows up as speed. A shift of 0.1 in
    // a 0.02 s step reads as 5 units per second.
    centerOfMassVelocity = (c - previousCenterOfMass) / ME::Time::get_fixedDeltaTime();
    previousCenterOfMass = ComputeCenterOfMass();

    FixedStepDone.Raise();
}

} // namespace Game
