#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Color.h"

// MirelEngine.Texture2D: the script side of the engine's 2D textures: new textures of a size, the
// shared white texture that untextured canvas graphics draw with, and bilinear reads of a readable
// texture's pixels. Main thread.
namespace MirelEngine
{

class Texture2D : public Texture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Texture2D, Texture, "MirelEngine", "Texture2D")
    Texture2D() {}
    // A new ARGB32 texture with mip maps, its colours in sRGB; a size the device cannot hold raises
    // MirelException.
    Texture2D(int32_t width, int32_t height) { s_InternalCreate(this, width, height, 5, 1, 0, nullptr); }

    // Null until the engine made its built-in textures.
    static Ref<Texture2D> get_whiteTexture() { return Ref<Texture2D>::FromObject(s_GetWhiteTexture()); }
    // The first image's colour at normalised (u, v), filtered between its four nearest texels and
    // wrapped or clamped by the wrap mode; MirelException when the pixels cannot be read.
    Color GetPixelBilinear(float u, float v)
    {
        Color colour{};
        s_GetPixelBilinear(this, u, v, BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
        return colour;
    }
    MIREL_METHOD(get_whiteTexture)
    MIREL_METHOD(GetPixelBilinear)

    MIREL_BOUND_MEMBER(s_InternalCreate, void(System::Object*, int32_t, int32_t, int32_t, int32_t, int32_t, void*),
                       "MirelEngine.Texture2D::Internal_Create(MirelEngine.Texture2D,System.Int32,System.Int32,"
                       "MirelEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)");
    MIREL_BOUND_MEMBER(s_GetWhiteTexture, System::Object*(), "MirelEngine.Texture2D::get_whiteTexture()");
    MIREL_BOUND_MEMBER(
        s_GetPixelBilinear, void(System::Object*, float, float, Mirel::ScriptRuntime::BindingColor*),
        "MirelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(MirelEngine.Texture2D,System.Single,System.Single,MirelEngine.Color&)");
};

} // namespace MirelEngine
