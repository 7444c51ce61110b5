#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/UI/Graphic.h"

// What a textured graphic draws when it has no texture of its own: the main texture of its
// material when both exist, else the shared white texture. Main thread.
namespace MirelEngine::UI
{
inline Ref<Texture> MaterialOrWhiteTexture(Graphic& graphic)
{
    Ref<Material> material = graphic.get_material();
    if (material != nullptr)
    {
        Ref<Texture> texture = material->GetTexture(System::String::New("_MainTex"));
        if (texture != nullptr)
            return texture;
    }
    return Graphic::s_WhiteTexture;
}
} // namespace MirelEngine::UI
