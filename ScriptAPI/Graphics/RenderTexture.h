#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Graphics/Texture.h"

#include <cstdint>

// MirelEngine.RenderTexture: a texture that cameras and immediate drawing render into, made by a
// script or taken from the engine's pool of temporary targets. No managed field: the size, depth
// bits and colour format are the native texture's, each member one internal call (a null or
// destroyed texture raises NullReferenceException from the native side). The device surfaces are
// made on first use; from then on the native side refuses format and sRGB changes. Main thread,
// like every script.
namespace MirelEngine
{

// How a render texture's colours are read and written: 0 follows the project's colour space,
// Linear never converts, sRGB converts in a linear project.
enum class RenderTextureReadWrite : int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};
MIREL_ENUM(RenderTextureReadWrite, "MirelEngine", "RenderTextureReadWrite")
MIREL_ENUM_VALUES(RenderTextureReadWrite, {"Default", RenderTextureReadWrite::Default},
                  {"Linear", RenderTextureReadWrite::Linear}, {"sRGB", RenderTextureReadWrite::sRGB})

class RenderTexture : public Texture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RenderTexture, Texture, "MirelEngine", "RenderTexture")
    // Twins of native render textures only.
    RenderTexture() {}
    // A new render texture of that size and depth-buffer bits in the device's default colour
    // format, reading and writing sRGB exactly when the project renders in linear space. The
    // native texture is made and bound to this object first, so that the setters below reach it.
    RenderTexture(int32_t width, int32_t height, int32_t depth)
    {
        s_CreateRenderTexture(this);
        s_SetWidth(this, width);
        s_SetHeight(this, height);
        set_depth(depth);
        set_format(RenderTextureFormat::Default);
        s_SetSRGBReadWrite(this, QualitySettings::get_activeColorSpace() == ColorSpace::Linear ? 1 : 0);
    }

    // The render texture's own size calls: the texture base's read the size of any texture kind.
    int32_t get_width() { return s_GetWidth(this); }
    void set_width(int32_t value) { s_SetWidth(this, value); }
    int32_t get_height() { return s_GetHeight(this); }
    void set_height(int32_t value) { s_SetHeight(this, value); }
    // 0 for no depth buffer, up to 16 for the 16-bit one, more for the deeper one.
    void set_depth(int32_t bits) { s_SetDepth(this, bits); }
    // Default stands for the device's default format and reads back as that format.
    RenderTextureFormat get_format() { return RenderTextureFormat(s_GetFormat(this)); }
    void set_format(RenderTextureFormat value) { s_SetFormat(this, int32_t(value)); }
    MIREL_METHOD(get_width)
    MIREL_METHOD(set_width)
    MIREL_METHOD(get_height)
    MIREL_METHOD(set_height)
    MIREL_METHOD(set_depth)
    MIREL_METHOD(get_format)
    MIREL_METHOD(set_format)

    // The current render target; null is the back buffer, both to read and to set.
    static Ref<RenderTexture> get_active() { return Ref<RenderTexture>::FromObject(s_GetActive()); }
    static void set_active(Ref<RenderTexture> value) { s_SetActive(value.Get()); }
    MIREL_METHOD(get_active)
    MIREL_METHOD(set_active)

    // A free pooled texture of that description, or a new one; a width or height below 1 takes
    // the current camera's. Null when the pool refuses the description.
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                           RenderTextureReadWrite readWrite, int32_t sampleCount)
    {
        return Ref<RenderTexture>::FromObject(
            s_GetTemporary(width, height, depthBuffer, int32_t(format), int32_t(readWrite), sampleCount));
    }
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format)
    {
        return GetTemporary(width, height, depthBuffer, format, RenderTextureReadWrite::Default, 1);
    }
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer)
    {
        return GetTemporary(width, height, depthBuffer, RenderTextureFormat::Default, RenderTextureReadWrite::Default, 1);
    }
    // Back to the pool; a texture that did not come from it is logged and kept.
    static void ReleaseTemporary(Ref<RenderTexture> texture) { s_ReleaseTemporary(texture.Get()); }
    using GetTemporaryFull = Ref<RenderTexture> (*)(int32_t, int32_t, int32_t, RenderTextureFormat,
                                                    RenderTextureReadWrite, int32_t);
    MIREL_METHOD_SIG(GetTemporary, GetTemporaryFull)
    MIREL_METHOD(ReleaseTemporary)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_CreateRenderTexture, void(O*),
                       "MirelEngine.RenderTexture::Internal_CreateRenderTexture(MirelEngine.RenderTexture)");
    MIREL_BOUND_MEMBER(s_GetWidth, int32_t(O*), "MirelEngine.RenderTexture::Internal_GetWidth(MirelEngine.RenderTexture)");
    MIREL_BOUND_MEMBER(s_SetWidth, void(O*, int32_t),
                       "MirelEngine.RenderTexture::Internal_SetWidth(MirelEngine.RenderTexture,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetHeight, int32_t(O*),
                       "MirelEngine.RenderTexture::Internal_GetHeight(MirelEngine.RenderTexture)");
    MIREL_BOUND_MEMBER(s_SetHeight, void(O*, int32_t),
                       "MirelEngine.RenderTexture::Internal_SetHeight(MirelEngine.RenderTexture,System.Int32)");
    MIREL_BOUND_MEMBER(s_SetSRGBReadWrite, void(O*, int32_t),
                       "MirelEngine.RenderTexture::Internal_SetSRGBReadWrite(MirelEngine.RenderTexture,System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetDepth, void(O*, int32_t), "MirelEngine.RenderTexture::set_depth(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetFormat, int32_t(O*), "MirelEngine.RenderTexture::get_format()");
    MIREL_BOUND_MEMBER(s_SetFormat, void(O*, int32_t),
                       "MirelEngine.RenderTexture::set_format(MirelEngine.RenderTextureFormat)");
    MIREL_BOUND_MEMBER(s_GetActive, O*(), "MirelEngine.RenderTexture::get_active()");
    MIREL_BOUND_MEMBER(s_SetActive, void(O*), "MirelEngine.RenderTexture::set_active(MirelEngine.RenderTexture)");
    MIREL_BOUND_MEMBER(s_GetTemporary, O*(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t),
                       "MirelEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
                       "MirelEngine.RenderTextureFormat,MirelEngine.RenderTextureReadWrite,System.Int32)");
    MIREL_BOUND_MEMBER(s_ReleaseTemporary, void(O*),
                       "MirelEngine.RenderTexture::ReleaseTemporary(MirelEngine.RenderTexture)");
};

} // namespace MirelEngine
