#pragma once

#include "ScriptAPI/Core/Component.h"

// MirelEngine.ParticleSystem: the script side of the engine's particle system component. This
// player has no particle module yet, so no system holds or emits particles and the aliveness test
// answers false, for a system and its children alike; the members that reach the native system
// come with the module. Main thread.
namespace MirelEngine
{

class ParticleSystem : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ParticleSystem, Component, "MirelEngine", "ParticleSystem")
    ParticleSystem() {}

    // Whether the system, and with withChildren a system on any child, still has particles or
    // still emits. The plain form includes the children.
    bool IsAlive() { return IsAlive(true); }
    bool IsAlive(bool /*withChildren*/) { return false; }
    MIREL_METHOD_SIG(IsAlive, bool (ParticleSystem::*)())
    MIREL_METHOD_SIG(IsAlive, bool (ParticleSystem::*)(bool))
};

} // namespace MirelEngine
