#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// A vehicle's destruction trigger, one per vehicle on its body or above it: whether it has
// exploded. Main thread.
namespace Game
{

class DestructionTrigger : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DestructionTrigger, MirelEngine::MonoBehaviour, "Game", "DestructionTrigger")

    MIREL_FIELD(bool, exploded) = false;

    bool get_exploded() const { return exploded; }
    MIREL_METHOD(get_exploded)
};

} // namespace Game
