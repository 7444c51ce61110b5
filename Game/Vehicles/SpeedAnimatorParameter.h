#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Core/Component.h"

// Drives the vehicle animators' speed parameter from a wheel: while the wheel has contact the
// value is the vehicle's local forward speed (grid units per second), in the air it decays at
// decayRate per second; the parameter is the value over the vehicle's maxDriveSpeed, times scale.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleBody;
class VehicleWheel;

class SpeedAnimatorParameter : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SpeedAnimatorParameter, MirelEngine::MonoBehaviour, "Game", "SpeedAnimatorParameter")

    // The float parameter every vehicle animator has.
    static constexpr const char* kParameterName = "speed";

    MIREL_FIELD(Ref<MirelEngine::Animator>, animator);
    MIREL_FIELD(Ref<VehicleBody>, vehicle);
    MIREL_FIELD(Ref<VehicleWheel>, wheel);
    MIREL_FIELD(float, scale) = 1.0f;
    // Per second, while the wheel has no contact.
    MIREL_FIELD(float, decayRate) = 0.2f;
    MIREL_FIELD(float, value) = 0.0f;

    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
};

} // namespace Game
