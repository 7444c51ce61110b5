/*
 * Swings a configurable joint's target from one endless coroutine: Start looks the joint up once,
 * then each pass sets the target, waits and flips the side.
 */
#include "Game/Bridge/JointTargetOscillator.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace ME = MirelEngine;

void JointTargetOscillator::Start()
{
    joint = GetComponent<ME::ConfigurableJoint>();
    StartCoroutine(Oscillate(Ref<JointTargetOscillator>(this)));
}

Ref<System::Collections::IEnumerator> JointTargetOscillator::Oscillate(Ref<JointTargetOscillator> oscillator)
{
    for (;;)
    {
        // With the defaults the target is y = 10, then -10 two seconds later. Amplitude is read
        // again on each pass, so a change shows at the next switch.
        const float offset = oscillator->amplitude * static_cast<float>(oscillator->direction);
        // A joint that broke away (or never was) leaves only the rhythm.
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(oscillator->joint.Get())))
            oscillator->joint->set_targetPosition(ME::Vector3{0.0f, offset, 0.0f});
        co_yield Mirel::ScriptRuntime::New<ME::WaitForSeconds>(oscillator->interval);
        oscillator->direction = -oscillator->direction;
    }
}

} // namespace Game
