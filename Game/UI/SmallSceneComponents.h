#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"

// Small scene pieces beside the views: switching a transform's children on or off, a follower
// that orbits its target on a circle in the target's own plane, and the remover of a second copy
// of a named object. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ChildActivation : public System::Object
{
    MIREL_CLASS(ChildActivation, System::Object, "Game", "ChildActivation")

    // Sets every live direct child's object active or inactive, whatever it was; nothing for no
    // transform. The child count is read again on every pass, as a child's activation may run
    // code that adds or removes children.
    static void SetChildrenActive(Ref<MirelEngine::Transform> transform, bool active);
    MIREL_METHOD(SetChildrenActive)
};

// Each update, while the target lives: looks at the point lookDistance ahead of the target and
// stands on the circle of the radius about the target in the target's own x-y plane, at angle
// turns from its x axis.
class OrbitFollower : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(OrbitFollower, MirelEngine::MonoBehaviour, "Game", "OrbitFollower")

    MIREL_FIELD(Ref<MirelEngine::Component>, target);
    MIREL_FIELD(float, radius) = 4.0f;
    MIREL_FIELD(float, angle) = 0.0f;
    MIREL_FIELD(float, lookDistance) = 8.0f;
    MIREL_FIELD(MirelEngine::Vector3, lookPoint);

    void Update();
    void OnDrawGizmos();
};

// Keeps the first object of a name: a later one whose object has the same name as another live
// remover's destroys its own object as it wakes.
class DuplicateRemover : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DuplicateRemover, MirelEngine::MonoBehaviour, "Game", "DuplicateRemover")

    void Awake();
};

} // namespace Game
