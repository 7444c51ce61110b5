/*
 * Turns a vehicle's drive request into forces on one wheel's body and on the body it stands on.
 * WheelStart injects the controller, registry and axle, then SetUp finds the body, vehicle and
 * suspension; enabling hooks ApplyForces to the controller's step event and enters the wheel in
 * the vehicle's list. Between steps, OnCollisionStay or a deck link's report leaves a contact
 * counter and a normal, which ApplyForces reads. A running contact with a null lastCollision is
 * taken as one with the bridge.
 */
#include "Game/Vehicles/VehicleWheel.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleMassExclusion.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/WheelCollider.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNoVehicle = "VehicleWheel: no VehicleBody found in the wheel's parent or its children.";

float Lerp(float a, float b, float t)
{
    return a + (b - a) * ME::MathfClamp01(t);
}

// The surface's tangent for a contact normal: forward (grid +x) on level ground.
ME::Vector2 Tangent(ME::Vector2 normal)
{
    // A quarter turn clockwise: the normal (0, 1) gives (1, 0), and a unit normal gives a unit
    // tangent.
    return ME::Vector2{normal.y, -normal.x};
}

// The wheel is taken by value, so the coroutine's frame keeps its own Ref across the yield.
Ref<System::Collections::IEnumerator> WheelStart(Ref<VehicleWheel> wheel)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(wheel.Get());
    Ref<System::String> axleName =
        System::String::IsNullOrEmpty(wheel->axleName) ? Ref<System::String>() : wheel->axleName;
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine3(Behaviour::Inject<BuildingController>(self, wheel->building),
                                                          Behaviour::Inject<VehicleRegistry>(self, wheel->registry),
                                                          Behaviour::Inject<VehicleAxle>(self, wheel->axle, axleName)));
    wheel->SetUp();
}
} // namespace

Ref<Tarnwell::DependencySet> VehicleWheel::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&WheelStart>(Ref<VehicleWheel>(this)).GetObject());
}

void VehicleWheel::SetUp()
{
    lastCollision = nullptr;
    body = GetComponent<ME::Rigidbody>();
    if (IsAlive(body.Get()))
        lastBodyPosition = body->get_position();
    Ref<ME::Transform> parent = get_transform()->get_parent();
    // The search starts at the parent, so a VehicleBody on the parent or on a sibling is found as
    // well; without a parent just the wheel's own hierarchy is left.
    vehicle = parent.IsNull() ? GetComponentInChildren<VehicleBody>() : parent->GetComponentInChildren<VehicleBody>();
    if (axleBrokenHandler.IsNull())
        axleBrokenHandler = Ref<AxleHandler>(AxleHandler::Bind<&VehicleWheel::OnAxleBroken>(Ref<VehicleWheel>(this)));
    if (IsAlive(axle.Get()))
        axle->add_AxleBroken(axleBrokenHandler);
    if (useSuspensionJoint)
    {
        suspension = GetComponent<ME::ConfigurableJoint>();
        if (IsAlive(suspension.Get()))
        {
            // The joint's own spring is remembered here because ApplyForces overwrites it on the
            // bridge and puts it back afterwards.
            drive = suspension->get_yDrive();
            configuredSpring = drive.get_positionSpring();
        }
    }
    if (!IsAlive(vehicle.Get()))
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kNoVehicle)),
                                            Ref<ME::Object>(this));
    float radius = 0.0f;
    if (Ref<ME::WheelCollider> wheelCollider = GetComponent<ME::WheelCollider>(); IsAlive(wheelCollider.Get()))
        radius = wheelCollider->get_radius();
    else if (Ref<ME::CapsuleCollider> capsule = GetComponent<ME::CapsuleCollider>(); IsAlive(capsule.Get()))
        radius = capsule->get_radius();
    // World units to grid units.
    if (radius > contactOffset)
        contactOffset = radius * 0.5f;
}

void VehicleWheel::OnEnableEx()
{
    if (applyForcesHandler.IsNull())
        applyForcesHandler = Ref<StepHandler>(StepHandler::Bind<&VehicleWheel::ApplyForces>(Ref<VehicleWheel>(this)));
    if (IsAlive(building.Get()))
    {
        // The controller is also remembered apart from the building field, so that OnDisableEx
        // unsubscribes from this same one even if the field has changed since. The vehicle below
        // is treated likewise.
        building->add_BridgeStepped(applyForcesHandler);
        subscribedBuilding = building;
    }
    if (IsAlive(vehicle.Get()))
    {
        vehicle->AddWheel(Ref<VehicleWheel>(this));
        registeredVehicle = vehicle;
    }
}

void VehicleWheel::OnDisableEx()
{
    if (IsAlive(subscribedBuilding.Get()))
        subscribedBuilding->remove_BridgeStepped(applyForcesHandler);
    subscribedBuilding = nullptr;
    if (IsAlive(registeredVehicle.Get()))
        registeredVehicle->RemoveWheel(Ref<VehicleWheel>(this));
    registeredVehicle = nullptr;
}

void VehicleWheel::OnDestroyEx()
{
    if (IsAlive(axle.Get()) && !axleBrokenHandler.IsNull())
        axle->remove_AxleBroken(axleBrokenHandler);
}

// The depth is the wheel's reach plus the road surface offset, less the distance. With the default
// limits, a depth of 0.05 gives 0.05 * 1 / 0.1 = 0.5 and a depth of 0.2 gives 1. The building is
// used unchecked, so it must be set.
float VehicleWheel::ContactDepthFactor(float distance)
{
    const float depth = contactOffset + building->get_roadSurfaceOffset() - distance;
    if (depth <= 0.0f)
        return 0.0f;
    if (depth > saturationDepth)
        return maxDepthFactor;
    return depth * maxDepthFactor / saturationDepth;
}

float VehicleWheel::MassPerWheel()
{
    if (!IsAlive(vehicle.Get()))
        return 0.0f;
    const int32_t count = vehicle->WheelCount();
    return count > 0 ? vehicle->totalMass / static_cast<float>(count) : 0.0f;
}

float VehicleWheel::BridgeLoadPerWheel()
{
    if (!IsAlive(vehicle.Get()))
        return 0.0f;
    const int32_t count = vehicle->WheelCount();
    // Before the vehicle's start (or with no body under it) there is no mass to share yet.
    if (count <= 0 || !(vehicle->initialMass > 0.0f))
        return 0.0f;
    // The ratio of present to initial mass lowers the share: an interaction mass of 8, a total of
    // 3 out of an initial 4 and 2 wheels give 8 * 0.75 / 2 = 3.
    return vehicle->bridgeInteractionMass * (vehicle->totalMass / vehicle->initialMass) / static_cast<float>(count);
}

void VehicleWheel::OnCollisionStay(Ref<ME::Collision> collision)
{
    if (collision.IsNull())
        return;
    Ref<ME::ContactPointArray> contacts = collision->get_contacts();
    if (contacts.IsNull() || contacts->GetLength() < 1)
        return;
    // The first contact point stands for the whole contact. Storing the collision also tells
    // ApplyForces, LimitDrive and RollingResistance that the engine, not a deck link, reported it.
    contactCounter = kContactSteps;
    contactNormal = GridMath::WorldToGrid((*contacts)[0].get_normal()).Vector2Normalized();
    lastCollision = collision;
}

// Works in accelerations. The request must not be 0, as its size is a divisor below, and the
// vehicle must be alive; ApplyForces checks both before it calls.
float VehicleWheel::LimitDrive(float request)
{
    float a = request;
    // The slope: 1 on level ground, the cosine of the surface's angle against the downward
    // direction otherwise.
    const ME::Vector2 gravityVector = building->GetGravityVector();
    const float gravityLength = gravityVector.Vector2Magnitude();
    const ME::Vector2 down = gravityVector.Vector2Normalized();
    const ME::Vector2 into = -contactNormal;
    const float cosine = ME::Vector2Dot(down, into);
    // How steeply the surface rises ahead of the vehicle's own forward direction.
    const float rise = std::fmax(ME::Vector2Dot(vehicle->ForwardDirection(), into), 0.0f);
    // The normal load per unit of mass: the greater of gravity's part into the surface and the
    // drive's push against a rise. With gravity 10, cosine 0.8, rise 0.6 and a request of 30 these
    // are 8 and 10.8, so 10.8 counts.
    float normal = std::fmax(std::fmax(cosine * gravityLength, a * rise * rise), 0.0f);
    if (lastCollision.IsNull())
    {
        // Carried by a deck link: its support force counts as well, once the vehicle has a mass.
        const float massShare = MassPerWheel();
        if (massShare > 0.0f)
            normal = std::fmax(lastBridgeForce / massShare * registry->bridgeNormalFactor, normal);
    }
    float traction = normal * friction * registry->grip;
    if (vehicle->isBraking)
    {
        // While braking, the divisor runs from grip at a standstill, which cancels the factor
        // applied above, to 1 at brakeGripSpeed and beyond, which leaves that factor in full.
        const float speed = std::fabs(vehicle->GetLocalVelocity().x);
        traction = traction / Lerp(registry->grip, 1.0f, speed / registry->brakeGripSpeed);
    }
    // A traction of 5 scales a request of 8 down to 8 * 5 / 8 = 5; a request within the traction
    // passes unchanged.
    const float size = std::fabs(a);
    if (traction / size < 1.0f)
        a = a * traction / size;
    // The cap is compared with the slope-reduced value, not with a itself: 6 with a slope factor
    // of 0.5 gives 3, and a cap of 2 then brings a to 6 * 2 / 3 = 4.
    const float horizontal = a * ME::MathfPow(cosine, building->get_slopeExponent());
    if (horizontal > vehicle->maxHorizontalAcceleration)
        a = a * vehicle->maxHorizontalAcceleration / horizontal;
    return a;
}

void VehicleWheel::ApplyForces()
{
    ME::Vector2 force{0.0f, 0.0f};
    if (driven && contactCounter >= 1 && IsAlive(vehicle.Get()))
    {
        const int32_t drivenCount = vehicle->drivenWheelCount;
        const float request = vehicle->ComputeDriveForce(Ref<VehicleWheel>(this));
        // Both tests guard divisions: by drivenCount below and by the request's size in
        // LimitDrive. An acceleration of 3, an initial mass of 4 and 2 driven wheels give a force
        // of 6.
        if (drivenCount >= 1 && request != 0.0f)
        {
            const float a = LimitDrive(request);
            force = Tangent(contactNormal) * (a * vehicle->initialMass / static_cast<float>(drivenCount));
        }
        force = force + RollingResistance();
    }
    ME::Vector3 worldForce = GridMath::GridToWorld(force);
    // Also kept from the reaction on the body below.
    if (std::isnan(worldForce.x) || std::isnan(worldForce.y) || std::isnan(worldForce.z))
        worldForce = ME::Vector3{0.0f, 0.0f, 0.0f};
    if (IsAlive(body.Get()))
    {
        lastBodyPosition = body->get_position();
        body->AddForce(worldForce, ME::ForceMode::Force);
    }
    bool onBridgeNow = false;
    // The counter drops after the forces are worked out, so a report that sets it to 2 can serve
    // two steps. The reaction is applied here just for engine collisions, not for a deck link.
    if (contactCounter >= 1)
    {
        --contactCounter;
        if (lastCollision.IsNull())
            onBridgeNow = true;
        else if (Ref<ME::Rigidbody> other = lastCollision->get_rigidbody(); IsAlive(other.Get()))
        {
            Ref<ME::ContactPointArray> contacts = lastCollision->get_contacts();
            if (!contacts.IsNull() && contacts->GetLength() > 0)
                other->AddForceAtPosition(-worldForce, (*contacts)[0].get_point(), ME::ForceMode::Force);
        }
    }
    // The joint is written only when the carrier changes. Editing drive alters the stored copy
    // alone, so it has to be set on the joint again.
    if (onBridgeNow != onBridge)
    {
        onBridge = onBridgeNow;
        if (IsAlive(suspension.Get()))
        {
            drive.set_positionSpring(onBridge ? bridgeSpring : configuredSpring);
            suspension->set_yDrive(drive);
        }
    }
}

// Needs a live vehicle. On an engine contact the motion is taken relative to the touched object,
// so a wheel resting on a moving platform is not slowed against the world.
ME::Vector2 VehicleWheel::RollingResistance()
{
    ME::Vector3 velocity{0.0f, 0.0f, 0.0f};
    if (!lastCollision.IsNull())
        velocity = -lastCollision->get_relativeVelocity();
    else if (IsAlive(body.Get()))
        velocity = body->get_velocity();
    return RollingResistanceForce(GridMath::WorldToGrid(velocity), vehicle->rollingResistance);
}

ME::Vector2 VehicleWheel::RollingResistanceForce(ME::Vector2 velocity, float resistance)
{
    if (resistance == 0.0f)
        return ME::Vector2{0.0f, 0.0f};
    const float mass = MassPerWheel();
    ME::Vector2 tangent = Tangent(contactNormal);
    float along = ME::Vector2Dot(tangent, velocity);
    // Against the motion along the surface.
    if (along > 0.0f)
    {
        tangent = -tangent;
        along = -along;
    }
    float size = mass * resistance;
    // Never more than takes the tangential motion away within one step.
    const float step = ME::Time::get_fixedDeltaTime() * resistance;
    // With a resistance of 2 and a step time of 0.02, the full force takes away 0.04 of speed per
    // step. At a speed of 0.01 the size drops from 2 to 0.5 times the mass, which takes away just
    // 0.01 and does not turn the motion round.
    if (step > -along)
        size = size * -along / step;
    return tangent * size;
}

void VehicleWheel::OnAxleBroken(float)
{
    if (Ref<ME::WheelCollider> wheelCollider = GetComponent<ME::WheelCollider>(); IsAlive(wheelCollider.Get()))
        ME::Object::Destroy(Ref<ME::Object>(wheelCollider.Get()), 0.0f);
    else if (Ref<ME::CapsuleCollider> capsule = GetComponent<ME::CapsuleCollider>(); IsAlive(capsule.Get()))
        ME::Object::Destroy(Ref<ME::Object>(capsule.Get()), 0.0f);
    if (IsAlive(body.Get()))
        ME::Object::Destroy(Ref<ME::Object>(body.Get()), 0.0f);
    ME::Object::Destroy(Ref<ME::Object>(this), 0.0f);
    // The joint-break message refuses immediate destruction, so the body lasts until the end of
    // the frame: marked, it no longer counts among the vehicle's bodies from now on.
    get_gameObject()->AddComponent(SR::TypeOf<VehicleMassExclusion>());
    // Has to follow the marking above, or the broken wheel's body would still be weighed in.
    if (IsAlive(vehicle.Get()))
        vehicle->ComputeTotalMass();
}

} // namespace Game
