#include "Game/Vehicles/VehicleAirControl.h"
// The wheel holds its vehicle: the body is complete here for the wheel list this file walks.
#include "Game/Vehicles/VehicleBody.h"

#include "Game/Vehicles/VehicleWheel.h"

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
// The wheel's own body, or null for a wheel that is gone or has none.
Ref<ME::Rigidbody> WheelBody(const Ref<VehicleWheel>& wheel)
{
    if (!IsAlive(wheel.Get()))
        return nullptr;
    Ref<ME::Rigidbody> body = wheel->GetComponent<ME::Rigidbody>();
    return IsAlive(body.Get()) ? body : nullptr;
}
} // namespace

void VehicleAirControl::Rotate(Ref<IDriveInput> input, Ref<ME::Rigidbody> body, Ref<WheelList> wheels, float rate)
{
    const float r = input->get_AirRotate();
    if (r == 0.0f)
        return;
    const ME::Quaternion q = ME::QuaternionEuler(0.0f, 0.0f, -(r * rate * ME::Time::get_deltaTime()));
    // The pivot is the centre of mass before the turn: the move belongs to the next physics step.
    const ME::Vector3 pivot = body->get_worldCenterOfMass();
    body->MoveRotation(body->get_rotation() * q);
    RotateWheels(wheels, q, pivot);
}

void VehicleAirControl::Move(Ref<IDriveInput> input, Ref<ME::Rigidbody> body, Ref<WheelList> wheels, float rate)
{
    const float m = input->get_AirMove();
    if (m == 0.0f)
        return;
    const float dt = ME::Time::get_deltaTime();
    const float d = m * rate * dt;
    const float x = d - body->get_velocity().x * dt < 0.0f ? 0.0f : -d;
    const ME::Vector3 offset{x, 0.0f, 0.0f};
    body->MovePosition(body->get_position() + offset);
    MoveWheels(wheels, offset);
}

void VehicleAirControl::Torque(Ref<IDriveInput> input, Ref<ME::Rigidbody> body, float rate)
{
    const float k = input->get_AirTorque();
    if (k == 0.0f)
        return;
    body->AddTorque(ME::Vector3{0.0f, 0.0f, k * rate * kTorqueFactor}, ME::ForceMode::Acceleration);
}

void VehicleAirControl::RotateWheels(Ref<WheelList> wheels, ME::Quaternion rotation, ME::Vector3 pivot)
{
    if (wheels.IsNull())
        return;
    for (int32_t i = 0; i < wheels->Count(); ++i)
    {
        Ref<ME::Rigidbody> b = WheelBody((*wheels)[i]);
        if (b.IsNull())
            continue;
        b->MoveRotation(b->get_rotation() * rotation);
        b->MovePosition(pivot + rotation * (b->get_position() - pivot));
    }
}

void VehicleAirControl::MoveWheels(Ref<WheelList> wheels, ME::Vector3 offset)
{
    if (wheels.IsNull())
        return;
    for (int32_t i = 0; i < wheels->Count(); ++i)
    {
        Ref<ME::Rigidbody> b = WheelBody((*wheels)[i]);
        if (!b.IsNull())
            b->MovePosition(b->get_position() + offset);
    }
}

} // namespace Game
