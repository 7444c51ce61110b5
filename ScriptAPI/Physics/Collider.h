#pragma once

#include "ScriptAPI/Core/Component.h"

// MirelEngine.Collider: the script side of the colliders, the base of the shape classes. It adds
// no managed field: all state is native. Main thread, like every script.
namespace MirelEngine
{

class Collider : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Collider, Component, "MirelEngine", "Collider")
    Collider() = default;
};

} // namespace MirelEngine
