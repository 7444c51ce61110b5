#pragma once

#include "ScriptAPI/Core/Component.h"

// MirelEngine.Rigidbody: the script side of a simulated body. It adds no managed field: all state
// is native. Main thread, like every script.
namespace MirelEngine
{

class Rigidbody : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Rigidbody, Component, "MirelEngine", "Rigidbody")
    Rigidbody() = default;
};

} // namespace MirelEngine
