#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// Air drag in the fixed step, growing linearly and quadratically with speed:
// D(v) = -(v normalised) * (a |v| + b |v|^2). AirDrag slows the rigid body of its own object,
// AirDragGroup every rigid body under its object's root (a whole vehicle). With a = b = 0 neither
// touches a body. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The drag vector for a velocity; zero for a body at rest (the normalised zero vector is zero).
MirelEngine::Vector3 AirDragVector(MirelEngine::Vector3 velocity, float linearDrag, float quadraticDrag);

class AirDrag : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AirDrag, MirelEngine::MonoBehaviour, "Game", "AirDrag")

    // a: drag per unit of speed.
    MIREL_FIELD(float, linearDrag) = 0.0f;
    // b: drag per unit of squared speed.
    MIREL_FIELD(float, quadraticDrag) = 0.0f;
    // The drag is an acceleration (the same for any mass) rather than a force.
    MIREL_FIELD(bool, asAcceleration) = true;
    MIREL_FIELD(Ref<MirelEngine::Rigidbody>, body);

    void Start();
    void FixedUpdate();
    MIREL_METHOD(Start)
    MIREL_METHOD(FixedUpdate)
};

class AirDragGroup : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AirDragGroup, MirelEngine::MonoBehaviour, "Game", "AirDragGroup")

    using BodyArray = System::TypeArrayOf<MirelEngine::Rigidbody>;

    MIREL_FIELD(float, linearDrag) = 0.0f;
    MIREL_FIELD(float, quadraticDrag) = 0.0f;
    // As an acceleration each body's force is scaled by its own mass.
    MIREL_FIELD(bool, asAcceleration) = true;
    // Every body under the root at start-up, in the engine's order.
    MIREL_FIELD(Ref<BodyArray>, bodies);

    void Start();
    void FixedUpdate();
    MIREL_METHOD(Start)
    MIREL_METHOD(FixedUpdate)
};

} // namespace Game
