#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Physics/HingeJoint.h"

#include <cstdint>

// Level mechanisms such as swinging barriers: the hinge joint on the object is driven back and
// forth by reversing its motor's target velocity every interval seconds, through the engine's
// repeated invocation (which ends with the object). Only the target velocity changes; the motor's
// force and free spin stay as the scene set them. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PeriodicHingeMotor : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PeriodicHingeMotor, MirelEngine::MonoBehaviour, "Game", "PeriodicHingeMotor")

    // The invoked method's name.
    static constexpr const char* kReverseMethod = "Reverse";

    // Seconds between reversals.
    MIREL_FIELD(float, interval) = 2.0f;
    // Degrees per second.
    MIREL_FIELD(float, speed) = 200.0f;
    // +1 or -1: the sign of the next target velocity.
    MIREL_FIELD(int32_t, direction) = 1;
    MIREL_FIELD(Ref<MirelEngine::HingeJoint>, joint);

    void Start();
    void Reverse();
    MIREL_METHOD(Start)
    MIREL_METHOD(Reverse)
};

// A setting the mechanism scenes carry beside their motors; data only.
class MechanismSetting : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MechanismSetting, MirelEngine::MonoBehaviour, "Game", "MechanismSetting")

    MIREL_FIELD(float, value) = 1.0f;
};

} // namespace Game
