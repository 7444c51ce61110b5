#pragma once

#include "ScriptAPI/Core/Object.h"

// MirelEngine.Component, MirelEngine.Behaviour and MirelEngine.MonoBehaviour: the script side of
// the components on a game object. Main thread, like every script.
namespace MirelEngine
{
class GameObject;
class Transform;

class Component : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Component, Object, "MirelEngine", "Component")
    Component() = default;
};

class Behaviour : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Behaviour, Component, "MirelEngine", "Behaviour")
    Behaviour() = default;
};

class MonoBehaviour : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MonoBehaviour, Behaviour, "MirelEngine", "MonoBehaviour")
    MonoBehaviour() = default;
};

} // namespace MirelEngine
