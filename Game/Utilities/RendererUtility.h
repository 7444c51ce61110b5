#pragma once

#include "ScriptAPI/Graphics/Renderer.h"

// Renderer helpers of the replay and recording tools. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RendererUtility final : public System::Object
{
    MIREL_CLASS(RendererUtility, System::Object, "Game", "RendererUtility")

    // Puts the material into one slot: the renderer's shared material array is copied, the slot set and
    // the array set back. A slot outside the array raises IndexOutOfRangeException and changes
    // nothing; a null or destroyed renderer raises NullReferenceException.
    static void SetMaterialAt(Ref<MirelEngine::Renderer> renderer, int32_t index, Ref<MirelEngine::Material> material);
    MIREL_METHOD(SetMaterialAt)
};

} // namespace Game
