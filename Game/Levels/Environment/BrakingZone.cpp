/*
 * Slows bodies inside a trigger by a force against their velocity, or turns solid for a moment
 * when a light one enters. Entering weighs the body and stores a braking factor, which the stay
 * callback then applies. Start takes the weight limit from the curve's first key.
 */
#include "Game/Levels/Environment/BrakingZone.h"

#include "Game/GameLayers.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{

Ref<ME::Rigidbody> BodyOf(const Ref<ME::Collider>& collider)
{
    // Dead colliders and dead bodies both come back as null, so the callers need only one null
    // test.
    if (!IsAlive(collider.Get()))
        return nullptr;
    Ref<ME::Rigidbody> body = collider->get_attachedRigidbody();
    return IsAlive(body.Get()) ? body : nullptr;
}
} // namespace

void BrakingZone::Start()
{
    if (curve.IsNull())
        return;
    Ref<MirelEngine::AnimationCurve::KeyframeArray> keys = curve->get_keys();
    // With a first key at 3, a body of mass 3 makes the zone solid and one of 3.5 is braked.
    if (keys->GetLength() > 0)
        massLimit = (*keys)[0].time;
}

float BrakingZone::MassOf(Ref<ME::Rigidbody> body)
{
    Ref<VehicleBody> vehicle = body->GetComponentInParent<VehicleBody>();
    // A wheel is a body of its own beside the vehicle's under the vehicle's root. Only the
    // vehicles' layers climb: a crate placed beside a vehicle in the level weighs what it weighs.
    const int32_t layer = body->get_gameObject()->get_layer();
    // A wheel of mass 1 under the root of a vehicle totalling 12 is weighed as 12, so it is not
    // turned away as a light body.
    if (!IsAlive(vehicle.Get()) && (layer == GameLayers::kVehicleLayer || layer == GameLayers::kWheelLayer))
        if (Ref<ME::Transform> parent = body->get_transform()->get_parent(); !parent.IsNull())
            vehicle = parent->GetComponentInChildren<VehicleBody>();
    return IsAlive(vehicle.Get()) ? vehicle->get_totalMass() : body->get_mass();
}

void BrakingZone::OnTriggerEnter(Ref<ME::Collider> other)
{
    Ref<ME::Rigidbody> body = BodyOf(other);
    if (body.IsNull())
        return;
    const float mass = MassOf(body);
    if (mass <= massLimit)
    {
        Ref<ME::Collider> zone = GetComponent<ME::Collider>();
        if (!IsAlive(zone.Get()))
            return;
        zone->set_isTrigger(false);
        // Found by name, so the constant must match the registered method; otherwise the zone
        // would stay solid.
        Invoke(System::String::New(kRestoreMethodName), kSolidSeconds);
        return;
    }
    // A curve value of 0.5 with factor 2 gives 1, and a velocity of 3 then meets a force of -3.
    // Without a curve the braking is 0.
    braking = (curve.IsNull() ? 0.0f : curve->Evaluate(mass)) * factor;
}

void BrakingZone::OnTriggerStay(Ref<ME::Collider> other)
{
    Ref<ME::Rigidbody> body = BodyOf(other);
    if (body.IsNull())
        return;
    body->AddForce(body->get_velocity() * -braking);
}

void BrakingZone::RestoreTrigger()
{
    Ref<ME::Collider> zone = GetComponent<ME::Collider>();
    if (IsAlive(zone.Get()))
        zone->set_isTrigger(true);
}

} // namespace Game
