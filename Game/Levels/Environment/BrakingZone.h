#pragma once

#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Physics/Collider.h"

// A trigger volume of the level (mud, sand, a net) that slows the heavy bodies passing through it
// by a force against their velocity, its factor read from a curve over the body's mass. A body too
// light to be slowed meets the zone as a solid for a moment instead, so it bounces off rather than
// sinking through unchanged. The zone's own collider is the trigger. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BrakingZone : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BrakingZone, MirelEngine::MonoBehaviour, "Game", "BrakingZone")

    // How long a light body finds the zone solid.
    static constexpr float kSolidSeconds = 0.2f;
    static constexpr const char* kRestoreMethodName = "RestoreTrigger";

    // Braking factor over mass.
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, curve);
    MIREL_FIELD(float, factor) = 1.0f;
    // Bodies at or below this mass make the zone solid; the time of the curve's first key from the
    // start on.
    MIREL_FIELD(float, massLimit) = 2.0f;
    // The braking factor of the last body that entered.
    MIREL_FIELD(float, braking) = 1.0f;

    // A curve without keys keeps the default limit.
    void Start();
    MIREL_METHOD(Start)
    void OnTriggerEnter(Ref<MirelEngine::Collider> other);
    MIREL_METHOD(OnTriggerEnter)
    void OnTriggerStay(Ref<MirelEngine::Collider> other);
    MIREL_METHOD(OnTriggerStay)
    // The zone a trigger again, invoked by name after a light body made it solid.
    void RestoreTrigger();
    MIREL_METHOD(RestoreTrigger)

    // The mass the zone weighs a body by: a vehicle's whole mass when the body belongs to one (the
    // vehicle's own body or below it, or a wheel or body on the vehicles' layers beside it under
    // the vehicle's root), else the body's own.
    static float MassOf(Ref<MirelEngine::Rigidbody> body);
    MIREL_METHOD(MassOf)
};

} // namespace Game
