/*
 * Turns buttons, tilt keys and outside values into two signed axes. UpdateBy works out which
 * controls are held, advances their ramps, derives the axes from those ramps and raises the press
 * events last, so listeners see the finished state of the frame. The drive pair's held flags
 * persist between frames to detect the moment of a press.
 */
#include "Game/Vehicles/Controls/VehicleControlInput.h"

#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/KeyCode.h"

#include <algorithm>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
Ref<VehicleControl> MakeControl(ME::KeyCode key)
{
    Ref<VehicleControl> control = Mirel::ScriptRuntime::New<VehicleControl>();
    control->keyCode = static_cast<int32_t>(key);
    return control;
}
} // namespace

VehicleControlInput::VehicleControlInput() : InjectableBehaviour()
{
    // Only the tilt pair has keys; the drive controls are the on-screen buttons' alone.
    forwardControl = MakeControl(ME::KeyCode::None);
    backwardControl = MakeControl(ME::KeyCode::None);
    tiltPositiveControl = MakeControl(ME::KeyCode::RightArrow);
    tiltNegativeControl = MakeControl(ME::KeyCode::LeftArrow);
}

void VehicleControlInput::Update()
{
    UpdateBy(ME::Time::get_deltaTime());
}

void VehicleControlInput::UpdateBy(float deltaTime)
{
    const bool wasForward = forwardHeld;
    const bool wasBackward = backwardHeld;
    // The button and the outside value are merged before the edge test, so passing from one to the
    // other without a gap raises no second event.
    forwardHeld = forwardControl->pressed || externalDrive > 0.0f;
    backwardHeld = backwardControl->pressed || externalDrive < 0.0f;
    forwardControl->ramp->UpdateBy(forwardHeld, deltaTime);
    backwardControl->ramp->UpdateBy(backwardHeld, deltaTime);

    const bool tiltPositive =
        ME::Input::GetKey(tiltPositiveControl->keyCode) || tiltPositiveControl->pressed || externalTilt > 0.0f;
    const bool tiltNegative =
        ME::Input::GetKey(tiltNegativeControl->keyCode) || tiltNegativeControl->pressed || externalTilt < 0.0f;
    tiltPositiveControl->ramp->UpdateBy(tiltPositive, deltaTime);
    tiltNegativeControl->ramp->UpdateBy(tiltNegative, deltaTime);

    // The ramps must already be advanced here, as StepAxis reads their new values.
    driveAxis = StepAxis(driveAxis, forwardControl, backwardControl, deltaTime);
    tiltAxis = StepAxis(tiltAxis, tiltPositiveControl, tiltNegativeControl, deltaTime);

    if (forwardHeld && !wasForward)
        ForwardPressed.Raise();
    if (backwardHeld && !wasBackward)
        BackwardPressed.Raise();
}

float VehicleControlInput::StepAxis(float axis, const Ref<VehicleControl>& positive, const Ref<VehicleControl>& negative,
                                    float deltaTime)
{
    const float negativeValue = negative->ramp->value;
    const float positiveValue = positive->ramp->value;
    // The negative control wins when both are held, and a held control replaces the axis at once:
    // with riseSpeed 3 and a 0.02 s frame, a fresh negative press takes 0.8 straight to -0.06.
    // After release the ramp is 0, so the axis decays from where it stood: 0.5 with a decayRate of
    // 1 and a 0.1 s frame becomes 0.4. The min and max stop it at 0 instead of crossing over.
    if (negativeValue > 0.0f)
        axis = -negativeValue;
    else if (positiveValue > 0.0f)
        axis = positiveValue;
    else if (axis < 0.0f)
        axis = std::min(axis + negative->decayRate * deltaTime, 0.0f);
    else if (axis > 0.0f)
        axis = std::max(axis - positive->decayRate * deltaTime, 0.0f);
    // A ramp stored out of range, or an axis set from outside, never reaches the vehicle as more
    // than full.
    return std::clamp(axis, -1.0f, 1.0f);
}

} // namespace Game
