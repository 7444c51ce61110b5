#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

// The level's static batching: gathers the scene's objects that never move and has the engine
// batch them under a new root object, logging how many it took and how long it took (an empty
// gathering combines nothing and logs the same way). The level scene start runs the lightmapped
// form when the game settings ask for static batching. Static; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Marks an object, and everything below it, as never to be batched by the lightmapped form (an
// object that is moved, or shown and hidden on its own).
class StaticBatchingExclusion : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(StaticBatchingExclusion, MirelEngine::MonoBehaviour, "Game", "StaticBatchingExclusion")
};

class StaticBatcher final : public System::Object
{
    MIREL_CLASS(StaticBatcher, System::Object, "Game", "StaticBatcher")
    using GameObjectArray = System::TypeArrayOf<MirelEngine::GameObject>;

    static constexpr const char* kBatchRootName = "Static Batch Root";
    // The lightmap indices of baked lightmaps; above them the engine's own marks.
    static constexpr int32_t kLastLightmapIndex = 253;

    // With an empty or null tag, the objects of every renderer; else every object with the tag.
    static void CombineByTypeOrTag(Ref<System::String> tag);
    // The objects of every renderer baked into a lightmap, but those at or below an exclusion.
    static void CombineLightmapped();
    MIREL_METHOD(CombineByTypeOrTag)
    MIREL_METHOD(CombineLightmapped)

    // Combines the objects under a new root and logs the count and the seconds since start.
    static void CombineUnderNewRoot(Ref<GameObjectArray> objects, float start);
};

} // namespace Game
