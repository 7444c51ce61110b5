#pragma once

#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"

// MirelEngine.UI.RawImage: draws any texture as one quad over the graphic's rectangle, showing the
// part of it that the texture-coordinate rectangle selects (x, y the lower-left corner, width and
// height the shown part; a negative size mirrors, a size above 1 repeats a wrapping texture).
// Without a texture it draws the material's main texture, or the white texture, in its colour.
// Main thread only.
namespace MirelEngine::UI
{

class RawImage : public MaskAwareGraphic
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RawImage, MaskAwareGraphic, "MirelEngine.UI", "RawImage")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Raw Image">)
    RawImage();

    MIREL_FIELD_F(Ref<Texture>, m_Texture, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Rect, m_UVRect, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Ref<Texture> get_texture() { return m_Texture; }
    // The same texture (engine-object equality) changes nothing; another marks mesh and material.
    void set_texture(Ref<Texture> value);
    Rect get_uvRect() { return m_UVRect; }
    // An equal rectangle (all four floats) changes nothing; another marks the mesh.
    void set_uvRect(Rect value);
    Ref<Texture> get_mainTexture() override;
    MIREL_METHOD(get_texture)
    MIREL_METHOD(set_texture)
    MIREL_METHOD(get_uvRect)
    MIREL_METHOD(set_uvRect)
    MIREL_METHOD(get_mainTexture)

    // The shown part of the main texture in whole texels (halves to even), with the upper anchor
    // on the lower one; marks nothing.
    void SetNativeSize() override;
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    MIREL_METHOD(SetNativeSize)
    MIREL_METHOD_SIG(OnPopulateMesh, void (RawImage::*)(Ref<VertexHelper>))
};

} // namespace MirelEngine::UI
