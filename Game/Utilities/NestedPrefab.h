#pragma once

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Component.h"

// Game.NestedPrefab: stands in a prefab for another prefab that is copied in its place on demand,
// so that a prefab can hold others without the copies being made into it. The copy takes the
// marker's parent, local pose, name and sibling place, and follows the marker's active state.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class NestedPrefab : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(NestedPrefab, MirelEngine::MonoBehaviour, "Game", "NestedPrefab")

    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, instance, Mirel::ScriptRuntime::kFieldPrivate);

    // Copies the prefab now (once; nothing without a prefab), then does the same for every
    // NestedPrefab inside the copy, inactive ones included.
    void SpawnRecursive();
    Ref<MirelEngine::GameObject> get_Instance() { return instance; }
    MIREL_METHOD(SpawnRecursive)
    MIREL_METHOD(get_Instance)

    void OnEnable();
    void OnDisable();
};

} // namespace Game
