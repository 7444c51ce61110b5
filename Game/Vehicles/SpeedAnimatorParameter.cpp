/*
 * Looks up the animator, wheel and vehicle once at start, then feeds the animator a speed ratio
 * each frame.
 */
#include "Game/Vehicles/SpeedAnimatorParameter.h"

#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNoAnimator = "SpeedAnimatorParameter: no Animator on the object.";
} // namespace

void SpeedAnimatorParameter::Start()
{
    animator = GetComponent<ME::Animator>();
    wheel = GetComponentInParent<VehicleWheel>();
    if (IsAlive(wheel.Get()))
    {
        // The search starts at the wheel's parent, so a body that is a sibling of the wheel is
        // found; a wheel without a parent searches below itself.
        Ref<ME::Transform> parent = wheel->get_transform()->get_parent();
        vehicle = parent.IsNull() ? wheel->GetComponentInChildren<VehicleBody>()
                                  : parent->GetComponentInChildren<VehicleBody>();
    }
    if (!IsAlive(animator.Get()))
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kNoAnimator)),
                                            Ref<ME::Object>(this));
}

// The decay is exponential, so it does not depend on the frame rate: at decayRate 0.2, a value of
// 10 falls to about 3.7 after 5 seconds in the air.
void SpeedAnimatorParameter::Update()
{
    // Without its vehicle there is no speed to show.
    if (!IsAlive(vehicle.Get()))
        return;
    // A wheel gone with its axle is in the air for good.
    if (IsAlive(wheel.Get()) && wheel->HasContact())
        value = vehicle->GetLocalVelocity().x;
    else
        value = value * ME::MathfExp(-ME::Time::get_deltaTime() * decayRate);
    // A value of 6 with maxDriveSpeed 12 and scale 1 gives 0.5.
    if (IsAlive(animator.Get()))
        animator->SetFloat(Ref<System::String>(System::String::New(kParameterName)),
                           value / vehicle->maxDriveSpeed * scale);
}

} // namespace Game
