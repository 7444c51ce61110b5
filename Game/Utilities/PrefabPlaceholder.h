#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

// Game.PrefabPlaceholder: stands in a scene or prefab for another prefab, so that a prefab can
// hold others without the copies being made into it. When the game runs it copies the prefab in
// its own place (parent, local pose, name, sibling place and active state) and expands the
// placeholders inside the copy in turn. The copy goes back to the pool with the placeholder when
// the prefab's Poolable is enabled. Main thread.
namespace MirelEngine
{
class Transform;
}

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PrefabPlaceholder : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PrefabPlaceholder, MirelEngine::MonoBehaviour, "Game", "PrefabPlaceholder")

    static constexpr const char* kMissingPrefabWarning = "PrefabPlaceholder: no prefab to place; disabled";

    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
    MIREL_FIELD(bool, releaseWithPlaceholder) = false;
    MIREL_FIELD(Ref<MirelEngine::Transform>, instance);

    // Copies the prefab in this place, once; nothing without a prefab.
    void Build();
    // Build, then the same for every placeholder inside the copy, inactive ones included, depth
    // first in hierarchy order.
    void BuildRecursive();
    // Hands the copy, if any, to the framework's release; forgets it in any case.
    void Release();
    bool HasInstance();
    Ref<MirelEngine::GameObject> GetInstance();
    void SetInstance(Ref<MirelEngine::GameObject> copy);
    MIREL_METHOD(Build)
    MIREL_METHOD(BuildRecursive)
    MIREL_METHOD(Release)
    MIREL_METHOD(HasInstance)
    MIREL_METHOD(GetInstance)
    MIREL_METHOD(SetInstance)

    // The check runs on awake, before the build on start, so it sees only a copy stored with the
    // scene and registers that one with the pool; copies built here come from the pool already.
    void Awake();
    void Start();
    void OnDestroy();
};

} // namespace Game
