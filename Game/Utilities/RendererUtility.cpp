#include "Game/Utilities/RendererUtility.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{

void RendererUtility::SetMaterialAt(Ref<MirelEngine::Renderer> renderer, int32_t index,
                                    Ref<MirelEngine::Material> material)
{
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(renderer.Get())))
        Mirel::ScriptRuntime::ThrowNullReference();
    // The slots as they are: the renderer's own instances would be made for every other slot.
    Ref<MirelEngine::Renderer::MaterialArray> slots = renderer->get_sharedMaterials();
    (*slots)[index] = material;
    renderer->set_sharedMaterials(slots);
}

} // namespace Game
