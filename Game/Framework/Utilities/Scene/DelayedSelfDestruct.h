#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Destroys its game object a set time after it starts, or at once when asked, the way
// GameObjectHelpers.DestroyNextFrame does: deactivated at once, then destroyed (or, for a pooled
// instance, returned to its pool) when the deferred call queue next runs. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class DelayedSelfDestruct : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DelayedSelfDestruct, MirelEngine::MonoBehaviour, "Tarnwell", "DelayedSelfDestruct")

    // The method Start schedules by name.
    static constexpr const char* kDestroyMethod = "DestroySelf";

    // Kept in the stored layout; this class does not read it.
    MIREL_FIELD_F(Ref<System::Object>, reserved, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(float, delay) = 0.0f;

    void Start();
    // GameObjectHelpers.DestroyNextFrame on the object.
    void DestroySelf();
    // Cancels the scheduled destroy, then destroys the object the same way.
    void DestroyNow();
    MIREL_METHOD(DestroySelf)
    MIREL_METHOD(DestroyNow)
};

} // namespace Tarnwell
