#pragma once

#include "ScriptAPI/Core/Component.h"

// A component base whose three frame messages forward to three operations of the deriving class:
// Update to OnUpdate, LateUpdate to OnLateUpdate, FixedUpdate to OnFixedUpdate. Main thread.
namespace Tarnwell
{

class UpdateForwarder : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(UpdateForwarder, MirelEngine::MonoBehaviour, "Tarnwell", "UpdateForwarder")

    virtual void OnUpdate() = 0;
    virtual void OnLateUpdate() = 0;
    virtual void OnFixedUpdate() = 0;
    MIREL_METHOD(OnUpdate)
    MIREL_METHOD(OnLateUpdate)
    MIREL_METHOD(OnFixedUpdate)

    void Update() { OnUpdate(); }
    void LateUpdate() { OnLateUpdate(); }
    void FixedUpdate() { OnFixedUpdate(); }
};

} // namespace Tarnwell
