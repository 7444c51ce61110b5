/*
 * Makes the GUI's clip texture and materials and finds its default font and skin on first request,
 * then keeps them for later calls. The texture and materials are held by pointer; font and skin
 * are held by instance id and resolved on each call, so one that no longer resolves is looked up
 * again. The clip texture is published as a global shader property when it is made, and
 * MakeMaterial requests it before creating a material.
 */
#include "Runtime/IMGUI/GUIResources.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <vector>

namespace
{
constexpr int kFromCode = 4;
constexpr uint32_t kNotSavedNorShown = 61;
constexpr int32_t kWrapClamp = 1;
constexpr int32_t kFilterPoint = 0;
constexpr ClassID kFontClassID = 128;
constexpr ClassID kScriptClassID = 114;
constexpr ClassID kMonoScriptClassID = 115;

Texture2D* s_ClipTexture = nullptr;
Mirel::Material* s_BlitMaterial = nullptr;
Mirel::Material* s_ClipMaterial = nullptr;
Mirel::Material* s_ClipTextMaterial = nullptr;
InstanceID s_DefaultFont = 0;
InstanceID s_DefaultSkin = 0;
int32_t s_DefaultStyleFont = 0;

Mirel::Material* MakeMaterial(Mirel::Material*& slot, const char* shaderName)
{
    if (slot != nullptr)
        return slot;
    GetGUIClipTexture();
    Shader* shader = GetResourceManagerBuiltins().GetBuiltinResource<Shader>(shaderName);
    // A missing shader leaves the slot null, so the next call tries again and callers must accept
    // null.
    if (shader != nullptr)
        slot = Mirel::Material::CreateMaterial(*shader, kNotSavedNorShown);
    return slot;
}

Object* Remembered(InstanceID& id, ClassID classID, const char* name)
{
    if (Object* object = DereferenceInstanceID(id))
        return object;
    Object* found = GetResourceManagerBuiltins().GetBuiltinResource(classID, name);
    // A failed search writes 0 back, so no stale id remains.
    id = found != nullptr ? found->GetInstanceID() : 0;
    return found;
}
} // namespace

uint8_t GUIClipTexel(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Only the outermost texels are transparent: at width 4, columns 0 and 3 give 0, while columns
    // 1 and 2 give 255 in the inner rows.
    return x != 0 && x != width - 1 && y != 0 && y != height - 1 ? 255 : 0;
}

Texture2D* GetGUIClipTexture()
{
    if (s_ClipTexture != nullptr)
        return s_ClipTexture;
    Texture2D* texture = CreateTexture2D(kFromCode, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kNotSavedNorShown);
    texture->Resize(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1, -1, nullptr);
    texture->SetName("MirelGUIClip");
    texture->SetFilterMode(kFilterPoint);
    std::vector<ColorRGBA32> texels;
    texels.reserve(size_t(kGUIClipTextureSize) * kGUIClipTextureSize);
    for (int32_t y = 0; y < kGUIClipTextureSize; ++y)
        for (int32_t x = 0; x < kGUIClipTextureSize; ++x)
            texels.push_back(ColorRGBA32{255, 255, 255, GUIClipTexel(x, y, kGUIClipTextureSize, kGUIClipTextureSize)});
    texture->SetPixels32(0, texels.data(), int32_t(texels.size()));
    texture->Apply();
    // Clamping extends the transparent border outside the texture, so coordinates beyond it sample
    // alpha 0; repeating would bring the opaque middle back.
    texture->SetWrapMode(kWrapClamp);
    texture->ApplySettings();
    // Cached only once filled; a failed creation above leaves the pointer null and is tried again
    // on the next call.
    s_ClipTexture = texture;
    static const int32_t s_ClipTextureID = GetPropertyID("_GUIClipTexture");
    GetGlobalShaderPassContext().properties.SetTexture(s_ClipTextureID, texture);
    return texture;
}

Mirel::Material* GetGUIBlitMaterial()
{
    return MakeMaterial(s_BlitMaterial, "Internal-GUITextureBlit.shader");
}

Mirel::Material* GetGUIClipMaterial()
{
    return MakeMaterial(s_ClipMaterial, "Internal-GUITextureClip.shader");
}

Mirel::Material* GetGUIClipTextMaterial()
{
    return MakeMaterial(s_ClipTextMaterial, "Internal-GUITextureClipText.shader");
}

Object* GetDefaultGUIFont()
{
    Object* font = Remembered(s_DefaultFont, kFontClassID, "Arial.ttf");
    // Logged on each call that finds no font; the caller still gets null.
    if (font == nullptr)
        LogFormatted(4, __FILE__, __LINE__, "Couldn't load default font or font material!");
    return font;
}

Object* GetDefaultGUISkin()
{
    // Checked here as well as in Remembered, so that the script is requested only when the skin
    // has to be looked up.
    if (Object* skin = DereferenceInstanceID(s_DefaultSkin))
        return skin;
    // The skin's script is loaded first: a script component binds its script while it loads.
    GetResourceManagerBuiltins().GetBuiltinResource(kMonoScriptClassID, "GUISkin");
    return Remembered(s_DefaultSkin, kScriptClassID, "GameSkin/GameSkin.guiskin");
}

void SetDefaultGUIStyleFont(int32_t instanceID)
{
    s_DefaultStyleFont = instanceID;
}

int32_t GetDefaultGUIStyleFont()
{
    return s_DefaultStyleFont;
}
