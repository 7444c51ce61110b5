#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// MirelEngine.Experimental.Director.AnimatorControllerPlayable: the node that runs an animator's
// controller, as the state-machine behaviours' hooks receive it in their long forms. The engine
// hands its twin when the node has one, else null. Main thread.
namespace MirelEngine::Experimental::Director
{

class AnimatorControllerPlayable : public System::Object
{
    MIREL_CLASS(AnimatorControllerPlayable, System::Object, "MirelEngine.Experimental.Director",
                "AnimatorControllerPlayable")
};

} // namespace MirelEngine::Experimental::Director
