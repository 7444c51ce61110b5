#pragma once

#include "ScriptAPI/Core/Object.h"

// MirelEngine.GameObject: the script side of a game object. Main thread, like every script.
namespace MirelEngine
{

class GameObject : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameObject, Object, "MirelEngine", "GameObject")
    GameObject() = default;
};

} // namespace MirelEngine
