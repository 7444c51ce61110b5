#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Physics/ConfigurableJoint.h"

#include <cstdint>

// A level mechanism that moves a body up and down: it switches the target position of the
// configurable joint on its object between amplitude above and below the anchor every interval
// seconds, and the joint's own drive (set up in the scene) pulls the body there. The engine stops
// the switching with the object. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class JointTargetOscillator : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(JointTargetOscillator, MirelEngine::MonoBehaviour, "Game", "JointTargetOscillator")

    // Seconds between two switches.
    MIREL_FIELD(float, interval) = 2.0f;
    // Distance of the target from the anchor; a negative one swaps the two targets.
    MIREL_FIELD(float, amplitude) = 10.0f;
    // The current side, +1 or -1.
    MIREL_FIELD(int32_t, direction) = 1;
    MIREL_FIELD(Ref<MirelEngine::ConfigurableJoint>, joint);

    void Start();
    MIREL_METHOD(Start)

    // Endless: the first target is set at once, then one switch per interval.
    static Ref<System::Collections::IEnumerator> Oscillate(Ref<JointTargetOscillator> oscillator);
};

} // namespace Game
