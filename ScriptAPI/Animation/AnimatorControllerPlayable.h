#pragma once

#include "ScriptAPI/Animation/Director/Playable.h"

// MirelEngine.Experimental.Director.AnimatorControllerPlayable: the node that runs an animator's
// controller, as the state-machine behaviours' hooks receive it in their long forms. The engine
// makes it for the animator's node, which it keeps owning: Dispose and the finaliser only let go of
// the node, and once the animator releases or destroys the node the object equals null and its
// calls raise NullReferenceException. Main thread.
namespace MirelEngine::Experimental::Director
{

class AnimatorControllerPlayable : public Playable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnimatorControllerPlayable, Playable, "MirelEngine.Experimental.Director",
                                    "AnimatorControllerPlayable")

    // The node is the animator's: none is made here.
    AnimatorControllerPlayable() : Playable(false) {}
};

} // namespace MirelEngine::Experimental::Director
