#pragma once

#include "ScriptAPI/Core/Component.h"

// MirelEngine.Transform: the script side of a game object's position, rotation, scale and place
// in the hierarchy. Main thread, like every script.
namespace MirelEngine
{

class Transform : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Transform, Component, "MirelEngine", "Transform")
    Transform() = default;
};

} // namespace MirelEngine
