#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

// Components for merged skinned meshes, which keep the bounds they were written with: two refit
// the bounds of the skinned renderer on their object every frame (around its bones, or around a
// list of objects' renderers), and one switches a list of behaviours on or off together. A
// failed start-up is one log line and leaves the component inert.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class SkinnedBoundsFromBonesComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SkinnedBoundsFromBonesComponent, MirelEngine::MonoBehaviour, "Kits.MeshCombining",
                "SkinnedBoundsFromBonesComponent")
    using TransformArray = System::TypeArrayOf<MirelEngine::Transform>;
    MIREL_FIELD(Ref<MirelEngine::SkinnedMeshRenderer>, skinnedRenderer);
    MIREL_FIELD(Ref<TransformArray>, boneTransforms);

    void StartUp();
    void RefitBounds();
    MIREL_METHOD(StartUp)
    MIREL_METHOD(RefitBounds)
    MIREL_METHOD_AS(Start, StartUp)
    MIREL_METHOD_AS(Update, RefitBounds)
};

class SkinnedBoundsFromObjectsComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SkinnedBoundsFromObjectsComponent, MirelEngine::MonoBehaviour, "Kits.MeshCombining",
                "SkinnedBoundsFromObjectsComponent")
    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    MIREL_FIELD(Ref<GameObjectList>, boundsSources);
    MIREL_FIELD(Ref<MirelEngine::SkinnedMeshRenderer>, skinnedRenderer);

    void StartUp();
    void RefitBounds();
    MIREL_METHOD(StartUp)
    MIREL_METHOD(RefitBounds)
    MIREL_METHOD_AS(Start, StartUp)
    MIREL_METHOD_AS(Update, RefitBounds)
};

class BehaviourListSwitchComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BehaviourListSwitchComponent, MirelEngine::MonoBehaviour, "Kits.MeshCombining",
                                    "BehaviourListSwitchComponent")
    using BehaviourList = System::Collections::Generic::List<Ref<MirelEngine::Behaviour>>;
    BehaviourListSwitchComponent() { behaviours = BehaviourList::New(); }
    MIREL_FIELD(Ref<BehaviourList>, behaviours);

    // One error line when the object has no skinned renderer.
    void CheckSkinnedRenderer();
    // Every behaviour still there, in order; destroyed ones are skipped.
    void EnableAll() { SwitchAll(true); }
    void DisableAll() { SwitchAll(false); }
    MIREL_METHOD(CheckSkinnedRenderer)
    MIREL_METHOD(EnableAll)
    MIREL_METHOD(DisableAll)

private:
    void SwitchAll(bool enabled);
};

} // namespace Kits::MeshCombining
