/*
 * Keeps a texture and a texture-coordinate rectangle, marks the graphic dirty when either changes,
 * and fills the mesh with two triangles. Sizing and drawing both ask get_mainTexture, so they
 * agree on the fallback.
 */
#include "ScriptAPI/UI/RawImage.h"

#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/GraphicTextures.h"

namespace MirelEngine::UI
{

RawImage::RawImage()
{
    m_UVRect = RectCtor(0.0f, 0.0f, 1.0f, 1.0f);
    set_useLegacyMeshGeneration(false);
}

void RawImage::set_texture(Ref<Texture> value)
{
    if (m_Texture == value)
        return;
    m_Texture = value;
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (RectEquals(m_UVRect, value))
        return;
    m_UVRect = value;
    // The coordinates live in the vertices, so the material is left alone.
    SetVerticesDirty();
}

Ref<Texture> RawImage::get_mainTexture()
{
    if (m_Texture != nullptr)
        return m_Texture;
    return MaterialOrWhiteTexture(*this);
}

void RawImage::SetNativeSize()
{
    Ref<Texture> texture = get_mainTexture();
    if (texture == nullptr)
        return;
    const float width = MathfRound(float(texture->get_width()) * m_UVRect.RectGetWidth());
    const float height = MathfRound(float(texture->get_height()) * m_UVRect.RectGetHeight());
    Ref<RectTransform> rect = get_rectTransform();
    // With both anchors at one point the size delta is the whole size. A 256-texel width shown at
    // 0.5 gives 128.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2{width, height});
}

void RawImage::OnPopulateMesh(Ref<VertexHelper> vh)
{
    Ref<Texture> texture = get_mainTexture();
    // Cleared before the null check, so a missing texture leaves an empty mesh and not the
    // previous quad.
    vh->Clear();
    if (texture == nullptr)
        return;
    const Rect r = GetPixelAdjustedRect();
    const Color32 colour = ColorToColor32(m_Color);
    const float uMin = m_UVRect.RectGetX();
    const float vMin = m_UVRect.RectGetY();
    const float uMax = m_UVRect.RectGetXMax();
    const float vMax = m_UVRect.RectGetYMax();
    // The index triples below rely on this corner order: lower left, upper left, upper right,
    // lower right, with 0 to 2 as the shared diagonal.
    vh->AddVert(Vector3{r.RectGetX(), r.RectGetY(), 0.0f}, colour, Vector2{uMin, vMin});
    vh->AddVert(Vector3{r.RectGetX(), r.RectGetYMax(), 0.0f}, colour, Vector2{uMin, vMax});
    vh->AddVert(Vector3{r.RectGetXMax(), r.RectGetYMax(), 0.0f}, colour, Vector2{uMax, vMax});
    vh->AddVert(Vector3{r.RectGetXMax(), r.RectGetY(), 0.0f}, colour, Vector2{uMax, vMin});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

} // namespace MirelEngine::UI
