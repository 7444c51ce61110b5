#pragma once

#include "ScriptAPI/Core/Component.h"

// A setter of the scene's: on start, every air drag on its object and active children takes the
// set linear and quadratic coefficients, each multiplied by the mass of the rigid body beside that
// drag when scaleByMass is set. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class SetAirDrag final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SetAirDrag, MirelEngine::MonoBehaviour, "Tarnwell", "SetAirDrag")

    MIREL_FIELD(float, linearDrag) = 0.0f;
    MIREL_FIELD(float, quadraticDrag) = 0.0f;
    MIREL_FIELD(bool, scaleByMass) = false;

    // A drag without a rigid body beside it, while scaleByMass is set, raises NullReferenceException
    // there; the drags before it keep their new values.
    void Start();
    MIREL_METHOD(Start)
};

} // namespace Tarnwell
