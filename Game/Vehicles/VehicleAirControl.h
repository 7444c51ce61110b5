#pragma once

#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// A vehicle's control while airborne, in the building plane: a kinematic turn about the world z
// axis and a kinematic push along world x that carry the wheel bodies along (the joints are not
// torn), and a physical angular acceleration about z. Rates are in degrees per second, world units
// per second and degrees per second squared; each step uses Time.deltaTime. No state. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleWheel;

class VehicleAirControl final : public System::Object
{
    MIREL_CLASS(VehicleAirControl, System::Object, "Game", "VehicleAirControl")

    using WheelList = System::Collections::Generic::List<Ref<VehicleWheel>>;

    // Degrees to radians, with the sign that matches Rotate.
    static constexpr float kTorqueFactor = -0.017453292f;

    // Turns the body by -(AirRotate * rate * dt) degrees about z, and the wheels with it about the
    // body's centre of mass.
    void Rotate(Ref<IDriveInput> input, Ref<MirelEngine::Rigidbody> body, Ref<WheelList> wheels, float rate);
    // Moves the body and the wheels by -(AirMove * rate * dt) along world x, unless that is less
    // than the body's own displacement along +x in the step.
    void Move(Ref<IDriveInput> input, Ref<MirelEngine::Rigidbody> body, Ref<WheelList> wheels, float rate);
    // An angular acceleration of AirTorque * rate about z, in radians.
    void Torque(Ref<IDriveInput> input, Ref<MirelEngine::Rigidbody> body, float rate);
    // Every wheel body, in list order, turned by the rotation and moved on the circle about the
    // pivot; wheels without a body are skipped.
    void RotateWheels(Ref<WheelList> wheels, MirelEngine::Quaternion rotation, MirelEngine::Vector3 pivot);
    // Every wheel body, in list order, moved by the offset; wheels without a body are skipped.
    void MoveWheels(Ref<WheelList> wheels, MirelEngine::Vector3 offset);
    MIREL_METHOD(Rotate)
    MIREL_METHOD(Move)
    MIREL_METHOD(Torque)
    MIREL_METHOD(RotateWheels)
    MIREL_METHOD(MoveWheels)
};

} // namespace Game
