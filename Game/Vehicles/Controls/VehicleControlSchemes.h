#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"

// The control schemes: each hands the driving controls' two axes to the vehicle in the shape its
// driving code asks for (throttle, air move, air rotate, air torque). A scheme is one of the input
// settings' sources; the vehicle's input relay reads it. Until its control input is injected every
// query answers 0, so a vehicle that spawns first stands still. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleControlSchemeBase : public Tarnwell::InjectableBehaviour, public IDriveInput
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleControlSchemeBase, Tarnwell::InjectableBehaviour, "Game",
                                    "VehicleControlSchemeBase")
    MIREL_IMPLEMENTS(IDriveInput)
    VehicleControlSchemeBase() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<VehicleControlInput>, controlInput);

    float get_Throttle() override { return 0.0f; }
    float get_AirMove() override { return 0.0f; }
    float get_AirRotate() override { return 0.0f; }
    float get_AirTorque() override { return 0.0f; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

protected:
    float Drive() { return controlInput.IsNull() ? 0.0f : controlInput->get_driveAxis(); }
    float Tilt() { return controlInput.IsNull() ? 0.0f : controlInput->get_tiltAxis(); }
};

// The drive axis as the throttle, nothing else.
class DriveOnlyScheme final : public VehicleControlSchemeBase
{
    MIREL_CLASS(DriveOnlyScheme, VehicleControlSchemeBase, "Game", "DriveOnlyScheme")

    float get_Throttle() override { return Drive(); }
};

// The drive axis as the throttle and the tilt axis, reversed, as the air torque.
class DriveReversedTiltScheme final : public VehicleControlSchemeBase
{
    MIREL_CLASS(DriveReversedTiltScheme, VehicleControlSchemeBase, "Game", "DriveReversedTiltScheme")

    float get_Throttle() override { return Drive(); }
    float get_AirTorque() override { return -Tilt(); }
};

// The drive axis as the throttle and the tilt axis as the air rotation.
class DriveTiltScheme final : public VehicleControlSchemeBase
{
    MIREL_CLASS(DriveTiltScheme, VehicleControlSchemeBase, "Game", "DriveTiltScheme")

    float get_Throttle() override { return Drive(); }
    float get_AirRotate() override { return Tilt(); }
};

// The drive axis as both the throttle and the air move.
class DriveDoubledScheme final : public VehicleControlSchemeBase
{
    MIREL_CLASS(DriveDoubledScheme, VehicleControlSchemeBase, "Game", "DriveDoubledScheme")

    float get_Throttle() override { return Drive(); }
    float get_AirMove() override { return Drive(); }
};

} // namespace Game
