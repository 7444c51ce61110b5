/*
 * Collects game objects by renderer, tag or lightmap use and hands them to the engine's static
 * batching. Both public forms note the start time, build an array and pass the two to
 * CombineUnderNewRoot, which creates the root, combines and logs. Renderer searches go through
 * ObjectsOf, which applies the caller's filter and skips destroyed entries.
 */
#include "Game/Levels/Scene/StaticBatcher.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"

#include <cstdio>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
using RendererArray = System::TypeArrayOf<ME::Renderer>;

bool IsBakedIntoLightmap(const Ref<ME::Renderer>& renderer)
{
    const int32_t index = renderer->get_lightmapIndex();
    // Both ends count: 0 and 253 pass, while -1 and 254 do not.
    return index >= 0 && index <= StaticBatcher::kLastLightmapIndex;
}

// The game objects of the renderers that pass, in the renderers' order.
template <class Filter>
Ref<StaticBatcher::GameObjectArray> ObjectsOf(Ref<RendererArray> renderers, Filter passes)
{
    const int32_t count = renderers.IsNull() ? 0 : renderers->GetLength();
    // The array's length is fixed when it is made, so a first pass counts and a second fills. The
    // filter must answer the same in both passes, or the filled entries would not match the
    // length.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (ME::EngineObjectIsAlive(Ref<ME::Object>((*renderers)[i].Get())) && passes((*renderers)[i]))
            ++kept;
    Ref<StaticBatcher::GameObjectArray> objects = StaticBatcher::GameObjectArray::New(kept);
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i)
        if (ME::EngineObjectIsAlive(Ref<ME::Object>((*renderers)[i].Get())) && passes((*renderers)[i]))
            (*objects)[next++] = (*renderers)[i]->get_gameObject();
    return objects;
}
} // namespace

void StaticBatcher::CombineByTypeOrTag(Ref<System::String> tag)
{
    // Taken before the scene is searched, so the logged time covers the gathering as well as the
    // combining.
    const float start = ME::Time::get_realtimeSinceStartup();
    Ref<GameObjectArray> objects;
    // The filter accepts every live renderer here; the tag branch does not look at renderers at
    // all.
    if (System::String::IsNullOrEmpty(tag))
        objects = ObjectsOf(ME::Object::FindObjectsOfType<ME::Renderer>(), [](const Ref<ME::Renderer>&) { return true; });
    else
        objects = ME::GameObject::FindGameObjectsWithTag(tag);
    CombineUnderNewRoot(objects, start);
}

void StaticBatcher::CombineLightmapped()
{
    const float start = ME::Time::get_realtimeSinceStartup();
    Ref<GameObjectArray> objects = ObjectsOf(ME::Object::FindObjectsOfType<ME::Renderer>(), [](const Ref<ME::Renderer>& renderer) {
        // The index test comes first, so the search up the parents runs only for lightmapped
        // renderers.
        return IsBakedIntoLightmap(renderer) &&
               !ME::EngineObjectIsAlive(
                   Ref<ME::Object>(renderer->get_gameObject()->GetComponentInParent<StaticBatchingExclusion>().Get()));
    });
    CombineUnderNewRoot(objects, start);
}

void StaticBatcher::CombineUnderNewRoot(Ref<GameObjectArray> objects, float start)
{
    // An empty array stands in for null, because the count is read from it below.
    if (objects.IsNull())
        objects = GameObjectArray::New(0);
    // A new root is made on every call, even when there is nothing to combine.
    Ref<ME::GameObject> root = SR::New<ME::GameObject>(Ref<System::String>(System::String::New(kBatchRootName)));
    ME::StaticBatchingUtility::Combine(objects, root);
    char line[96];
    std::snprintf(line, sizeof(line), "Static batching: %d objects in %.3f s", objects->GetLength(),
                  double(ME::Time::get_realtimeSinceStartup() - start));
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
}

} // namespace Game
