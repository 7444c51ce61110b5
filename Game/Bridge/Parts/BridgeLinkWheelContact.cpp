#include "Game/Bridge/Parts/BridgeLink.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Game/Bridge/Parts/DeckWheelContact.h"

#include <algorithm>
#include <cmath>

// The link's side of a wheel on the deck: the wheels are not carried by the engine's collisions
// (the collision matrix keeps wheels off decks) but by each deck link in the controller's step.
namespace Game
{
namespace ME = MirelEngine;

namespace
{
// sign(0) = +1: a wheel on the line is on the positive side.
inline float SideOf(float y)
{
    return y < 0.0f ? -1.0f : 1.0f;
}
} // namespace

Ref<DeckWheelContact> BuildingController::GetStepWheels()
{
    if (stepWheels.IsNull())
        stepWheels = Mirel::ScriptRuntime::New<DeckWheelContact>();
    stepWheels->Refresh(m_Stepping ? s_StepCount : 0);
    return stepWheels;
}

bool BridgeLink::MeasureDeckFrame(DeckFrame& frame)
{
    if (controller.IsNull() || isBroken || ends.IsNull() || ends->GetLength() != 2)
        return false;
    BridgeJoint* start = ends->Data()[0].Get();
    BridgeJoint* end = ends->Data()[1].Get();
    if (!IsAlive(start) || !IsAlive(end))
        return false;
    const ME::Vector2 u = GetVector(controller->GetStepFixedTime());
    frame.length = GetCurrentLength();
    if (!(frame.length > 0.0f))
        return false;
    const ME::Vector3 world = GridMath::GridToWorld(u);
    frame.along = world * (1.0f / world.Vector3Magnitude());
    frame.across = ME::Vector3Cross(frame.along, ME::Vector3{0.0f, 0.0f, 1.0f});
    frame.origin = GridMath::GridToWorld(start->GetStepGridPosition());
    frame.normal = GridMath::WorldToGrid(frame.across).Vector2Normalized();
    frame.ends[0] = start;
    frame.ends[1] = end;
    return true;
}

void BridgeLink::ApplyWheelContacts()
{
    if (!isDeck || controller.IsNull())
        return;
    ApplyWheelContacts(controller->GetStepWheels());
}

void BridgeLink::ApplyWheelContacts(Ref<DeckWheelContact> found)
{
    if (!isDeck || found.IsNull() || found->Count() == 0 || found->positions.IsNull())
        return;
    DeckFrame frame;
    if (!MeasureDeckFrame(frame))
        return;
    DeckWheelContact& lists = *found;
    const int32_t count = std::min({lists.wheels->Count(), lists.bodies->Count(), lists.positions->GetLength()});
    for (int32_t i = 0; i < count; ++i)
    {
        // Only wheels are listed.
        VehicleWheel* wheel = static_cast<VehicleWheel*>((*lists.wheels)[i].Get());
        ME::Rigidbody* body = (*lists.bodies)[i].Get();
        // Destroyed since the step's query: skipped, as a missing component is.
        if (!IsAlive(wheel) || !IsAlive(body))
            continue;
        ContactWheel(frame, *wheel, *body, (*lists.positions)[i]);
    }
}

void BridgeLink::ContactWheel(DeckFrame& frame, VehicleWheel& wheel, ME::Rigidbody& body, ME::Vector3& position)
{
    BuildingController& owner = *controller;
    const ME::Vector2 a = frame.ToLink(wheel.lastBodyPosition);
    ME::Vector2 b = frame.ToLink(position);
    if (b.x < 0.0f || b.x > frame.length)
        return;
    if (owner.tunnellingCorrection && CorrectPenetration(frame, body, position, a, b, wheel.contactOffset))
        b = frame.ToLink(position);
    // The wheel's depth factor reads its own controller's road offset; a wheel not yet set up has
    // none and is not carried.
    if (wheel.building.IsNull())
        return;
    const float depth = wheel.ContactDepthFactor(std::fabs(b.y)) * owner.gravity;
    if (!(depth > 0.0f))
        return;

    const ME::Vector3 worldNormal = GridMath::GridToWorld(frame.normal);
    const float speed = ME::Vector2Dot(GridMath::WorldToGrid(body.get_velocity()) - frame.MeanVelocity(), frame.normal);
    // Without a vehicle registry nothing damps the contact.
    const float damping = vehicleRegistry.IsNull() ? 0.0f : vehicleRegistry->get_bridgeContactDamping();
    const ME::Vector3 damper = worldNormal * (speed * -damping);

    const float side = SideOf(b.y);
    wheel.SetContact(true);
    wheel.contactNormal = frame.normal * side;
    wheel.lastCollision = nullptr;

    const ME::Vector3 support = frame.across * (side * depth * kWorldPerGrid);
    const ME::Vector3 force = (support + damper) * wheel.MassPerWheel();
    body.AddForce(force, ME::ForceMode::Force);
    wheel.lastBridgeForce = force.Vector3Magnitude();

    const ME::Vector3 reaction = support * (-wheel.BridgeLoadPerWheel() * owner.jointGravity / owner.gravity);
    const float t = b.x / frame.length;
    GetEnd(0)->AddWorldForce(reaction * (1.0f - t));
    GetEnd(1)->AddWorldForce(reaction * t);
}

bool BridgeLink::CorrectPenetration(DeckFrame& frame, ME::Rigidbody& body, ME::Vector3& position, ME::Vector2 a,
                                    ME::Vector2 b, float reach)
{
    const ME::Vector3 worldNormal = GridMath::GridToWorld(frame.normal);
    if (SideOf(a.y) != SideOf(b.y))
    {
        // Passed through since the last step: back to the reach's distance on the side it came from.
        const float direction = SideOf(b.y - a.y);
        position = position + worldNormal * (-(direction * reach) - b.y);
        body.set_position(position);
        RemoveNormalVelocity(body, frame.MeanVelocity(), worldNormal * direction);
        return true;
    }
    const float margin = (1.0f - controller->contactMargin) * reach;
    const float distance = std::fabs(b.y);
    if (margin - distance > 0.0f)
    {
        const float side = SideOf(b.y);
        position = position + worldNormal * (side * (margin - distance + kPenetrationClearance));
        body.set_position(position);
        RemoveNormalVelocity(body, frame.MeanVelocity(), worldNormal * side);
        return true;
    }
    return false;
}

void BridgeLink::RemoveNormalVelocity(ME::Rigidbody& body, ME::Vector2 meanVelocity, ME::Vector3 normal)
{
    const ME::Vector3 mean = GridMath::GridToWorld(meanVelocity);
    const ME::Vector3 relative = body.get_velocity() - mean;
    body.set_velocity(relative - ME::Vector3Project(relative, normal) + mean);
}

} // namespace Game
