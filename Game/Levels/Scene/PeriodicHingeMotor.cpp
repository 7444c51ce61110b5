#include "Game/Levels/Scene/PeriodicHingeMotor.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace ME = MirelEngine;

void PeriodicHingeMotor::Start()
{
    joint = GetComponent<ME::HingeJoint>();
    InvokeRepeating(Ref<System::String>(System::String::New(kReverseMethod)), 0.0f, interval);
}

void PeriodicHingeMotor::Reverse()
{
    // A joint that broke away (or never was) leaves only the rhythm.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(joint.Get())))
    {
        ME::JointMotor motor = joint->get_motor();
        motor.set_targetVelocity(static_cast<float>(direction) * speed);
        joint->set_motor(motor);
    }
    direction = -direction;
}

} // namespace Game
