#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Graphics/Texture.h"

// MirelEngine.Texture2D: the script side of the engine's 2D textures, so far only the shared white
// texture that untextured canvas graphics draw with. Main thread.
namespace MirelEngine
{

class Texture2D : public Texture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Texture2D, Texture, "MirelEngine", "Texture2D")
    Texture2D() {}

    // Null until the engine made its built-in textures.
    static Ref<Texture2D> get_whiteTexture() { return Ref<Texture2D>::FromObject(s_GetWhiteTexture()); }
    MIREL_METHOD(get_whiteTexture)

    MIREL_BOUND_MEMBER(s_GetWhiteTexture, System::Object*(), "MirelEngine.Texture2D::get_whiteTexture()");
};

} // namespace MirelEngine
