#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"

// MirelEngine.Texture: the script side of every texture kind: its size, its filter and wrap
// settings and the device's native object for it. No managed field; each member is one internal
// call, and the native side raises NullReferenceException for a null or destroyed texture. The
// size is read-only: assigning it always raises MirelException. Main thread, like every script.
namespace MirelEngine
{

enum class FilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};
MIREL_ENUM(FilterMode, "MirelEngine", "FilterMode")
MIREL_ENUM_VALUES(FilterMode, {"Point", FilterMode::Point}, {"Bilinear", FilterMode::Bilinear},
                  {"Trilinear", FilterMode::Trilinear})

enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
};
MIREL_ENUM(TextureWrapMode, "MirelEngine", "TextureWrapMode")
MIREL_ENUM_VALUES(TextureWrapMode, {"Repeat", TextureWrapMode::Repeat}, {"Clamp", TextureWrapMode::Clamp})

class Texture : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Texture, Object, "MirelEngine", "Texture")
    Texture() {}

    // Overridable: the whole-level forms of Texture2D's pixel calls read the size through these.
    virtual int32_t get_width() { return s_GetWidth(this); }
    virtual void set_width(int32_t /*value*/) { RaiseReadOnlySize(); }
    virtual int32_t get_height() { return s_GetHeight(this); }
    virtual void set_height(int32_t /*value*/) { RaiseReadOnlySize(); }
    void set_filterMode(FilterMode value) { s_SetFilterMode(this, int32_t(value)); }
    TextureWrapMode get_wrapMode() { return TextureWrapMode(s_GetWrapMode(this)); }
    void set_wrapMode(TextureWrapMode value) { s_SetWrapMode(this, int32_t(value)); }
    // The device's own object for the texture (the GL texture name on OpenGL ES); zero without one.
    System::IntPtr GetNativeTexturePtr() { return System::IntPtr{s_GetNativeTexturePtr(this)}; }
    int32_t GetNativeTextureID() { return s_GetNativeTextureID(this); }
    MIREL_METHOD(get_width)
    MIREL_METHOD(set_width)
    MIREL_METHOD(get_height)
    MIREL_METHOD(set_height)
    MIREL_METHOD(set_filterMode)
    MIREL_METHOD(get_wrapMode)
    MIREL_METHOD(set_wrapMode)
    MIREL_METHOD(GetNativeTexturePtr)
    MIREL_METHOD(GetNativeTextureID)

private:
    using O = System::Object;
    [[noreturn]] static void RaiseReadOnlySize()
    {
        Mirel::ScriptRuntime::Raise<MirelException>("A texture's width and height are read-only.");
    }

public:
    MIREL_BOUND_MEMBER(s_GetWidth, int32_t(O*), "MirelEngine.Texture::Internal_GetWidth(MirelEngine.Texture)");
    MIREL_BOUND_MEMBER(s_GetHeight, int32_t(O*), "MirelEngine.Texture::Internal_GetHeight(MirelEngine.Texture)");
    MIREL_BOUND_MEMBER(s_SetFilterMode, void(O*, int32_t),
                       "MirelEngine.Texture::set_filterMode(MirelEngine.FilterMode)");
    MIREL_BOUND_MEMBER(s_GetWrapMode, int32_t(O*), "MirelEngine.Texture::get_wrapMode()");
    MIREL_BOUND_MEMBER(s_SetWrapMode, void(O*, int32_t),
                       "MirelEngine.Texture::set_wrapMode(MirelEngine.TextureWrapMode)");
    MIREL_BOUND_MEMBER(s_GetNativeTexturePtr, void*(O*), "MirelEngine.Texture::GetNativeTexturePtr()");
    MIREL_BOUND_MEMBER(s_GetNativeTextureID, int32_t(O*), "MirelEngine.Texture::GetNativeTextureID()");
};

} // namespace MirelEngine
