/*
 * Replaces one material of a renderer by changing a slot in the array it hands out and assigning
 * the whole array back; a renderer that is not alive raises.
 */
#include "Game/Replay/RendererUtility.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{

void RendererUtility::SetMaterialAt(Ref<MirelEngine::Renderer> renderer, int32_t index,
                                    Ref<MirelEngine::Material> material)
{
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(renderer.Get())))
        Mirel::ScriptRuntime::ThrowNullReference();
    Ref<MirelEngine::Renderer::MaterialArray> slots = renderer->get_materials();
    (*slots)[index] = material;
    renderer->set_materials(slots);
}

} // namespace Game
