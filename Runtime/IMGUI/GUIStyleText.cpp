/*
 * Implements the style media with the text rendering module and the device's immediate-mode
 * drawing. Drawing, measuring and caret lookups all get their text mesh from one request builder,
 * so they agree on font, anchor and wrapping. Textures and solid rectangles share a nine-slice
 * routine. Both drawing paths clip by giving vertices a second texture coordinate, computed from
 * the clip rectangle, for the GUI clip materials. Fonts and textures are looked up by ID on each
 * call, and a failed lookup ends in no drawing or a zero result.
 */
#include "Runtime/IMGUI/GUIStyleText.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Filters/Mesh/Mesh.h"

#include <algorithm>

using TextRenderingPrivate::CachedTextMesh;
using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextMeshRequest;

namespace
{
constexpr ClassID kFontClassID = 128;
constexpr ClassID kTextureClassID = 27;
constexpr float kTabSize = 16.0f;

Font* FontOf(InstanceID id)
{
    Object* object = DereferenceInstanceID(id);
    // An ID can name any kind of object, so the class is checked before the static_cast, which
    // checks nothing itself.
    return object != nullptr && IsDerivedFrom(*object, kFontClassID) ? static_cast<Font*>(object) : nullptr;
}

// The style's font, else the default style font, else the built-in default font.
Font* FontChain(const GUIStyle& style)
{
    if (Font* font = FontOf(style.m_Font))
        return font;
    if (Font* font = FontOf(GetDefaultGUIStyleFont()))
        return font;
    Object* fallback = GetDefaultGUIFont();
    return fallback != nullptr && IsDerivedFrom(*fallback, kFontClassID) ? static_cast<Font*>(fallback) : nullptr;
}

CachedTextMesh* TextMesh(const GUIStyle& style, const std::u16string& text, float wrapWidth)
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    // A null result is normal when the text module is absent; callers have to test for it.
    if (module == nullptr)
        return nullptr;
    TextMeshRequest request;
    request.text = text;
    request.font = FontChain(style);
    request.anchor = style.m_Alignment;
    // 3: the horizontal alignment follows the anchor.
    request.alignment = 3;
    request.richText = style.m_RichText;
    request.pixelCorrect = true;
    request.fontSize = style.m_FontSize;
    // The width is dropped unless the style wraps, so callers such as the caret functions can pass
    // the content width without checking. 0 stands for no wrapping.
    request.wrapWidth = style.m_WordWrap ? wrapWidth : 0.0f;
    request.tabSize = kTabSize;
    request.lineSpacing = 1.0f;
    request.fontStyle = style.m_FontStyle;
    return module->GetTextMeshGenerator(request);
}
} // namespace

namespace
{
Texture* TextureOf(InstanceID id)
{
    // ID 0 means no texture and is answered without a lookup.
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, kTextureClassID) ? static_cast<Texture*>(object) : nullptr;
}

// The texture over the rectangle with the GUI clip material: one quad, or nine when the border
// keeps the corners and edges at their size. v runs up the texture, y down the GUI.
void DrawNineSlice(Texture& texture, const Rectf& r, const RectOffset& border, const ColorRGBAf& tint, const Rectf& clip)
{
    if (!IsGfxDeviceCreated())
        return;
    Mirel::Material* material = GetGUIClipMaterial();
    if (material == nullptr)
        return;
    // Looked up on the first call and kept, so later draws skip the search by name.
    static const int32_t s_MainTex = GetPropertyID("_MainTex");
    // The material is shared by all draws of this kind, so the texture has to be set again each
    // time, and before SetPass prepares the pass.
    material->SetTexture(s_MainTex, &texture);
    // Each vertex carries its place on the clip texture, which cuts the draw at the clip.
    const Matrix4x4f clipMatrix = MakeGUIClipTextureMatrix(clip);
    const ShaderChannelBindings* channels = material->SetPass(0, GetGlobalShaderPassContext(), 0);
    if (channels == nullptr)
        return;
    // At least 1, so that a texture reporting no size doesn't cause a division by zero below.
    const float tw = float(std::max(texture.GetDataWidth(), 1));
    const float th = float(std::max(texture.GetDataHeight(), 1));
    // Borders keep their pixel size and the middle stretches: for a rectangle 100 wide at 0,
    // borders of 10 and a texture 40 wide, xs is 0, 10, 90, 100 and us is 0, 0.25, 0.75, 1.
    const float xs[4] = {r.x, r.x + float(border.m_Left), r.x + r.width - float(border.m_Right), r.x + r.width};
    const float us[4] = {0.0f, float(border.m_Left) / tw, 1.0f - float(border.m_Right) / tw, 1.0f};
    const float ys[4] = {r.y, r.y + float(border.m_Top), r.y + r.height - float(border.m_Bottom), r.y + r.height};
    const float vs[4] = {1.0f, 1.0f - float(border.m_Top) / th, float(border.m_Bottom) / th, 0.0f};
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int32_t row = 0; row < 3; ++row)
    {
        for (int32_t column = 0; column < 3; ++column)
        {
            // Drops empty and inverted cells. With a zero border the outer rows and columns have
            // no extent, so just the middle cell is left and the whole texture goes out as one
            // quad.
            if (xs[column + 1] <= xs[column] || ys[row + 1] <= ys[row])
                continue;
            // The corners run around the edge of the cell; listing them row by row would make the
            // quad cross itself.
            const int32_t corners[4][2] = {{column, row}, {column, row + 1}, {column + 1, row + 1}, {column + 1, row}};
            for (const auto& corner : corners)
            {
                const Vector2f clipUV = MapGUIPoint(clipMatrix, Vector2f(xs[corner[0]], ys[corner[1]]));
                device.ImmediateColor(tint.r, tint.g, tint.b, tint.a);
                device.ImmediateTexCoord(0, us[corner[0]], vs[corner[1]], 0.0f);
                device.ImmediateTexCoord(1, clipUV.x, clipUV.y, 0.0f);
                device.ImmediateVertex(xs[corner[0]], ys[corner[1]], 0.0f);
            }
        }
    }
    device.ImmediateEnd();
}
} // namespace

void GUIStyleTextMedia::DrawTexture(InstanceID id, const Rectf& rect, const RectOffset& border, const ColorRGBAf& tint,
                                    const Rectf& clip)
{
    if (Texture* texture = TextureOf(id))
        DrawNineSlice(*texture, rect, border, tint, clip);
}

void GUIStyleTextMedia::DrawText(const GUIStyle& style, const std::u16string& text, float wrapWidth, const Rectf& rect,
                                 const ColorRGBAf& colour, const Rectf& clip)
{
    if (!IsGfxDeviceCreated() || text.empty())
        return;
    const CachedTextMesh* entry = TextMesh(style, text, wrapWidth);
    if (entry == nullptr || entry->mesh == nullptr)
        return;
    // Uses the font recorded with the mesh, not the style's, since the mesh's texture coordinates
    // refer to that font's glyph texture and FontChain may have replaced the style's font.
    Font* font = FontOf(entry->fontInstanceID);
    Texture* glyphs = font != nullptr ? TextureOf(font->GetTextureInstanceId()) : nullptr;
    Mirel::Material* material = GetGUIClipTextMaterial();
    if (glyphs == nullptr || material == nullptr)
        return;
    Mesh& mesh = *entry->mesh;
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0 || mesh.GetSubMeshCount() == 0)
        return;
    // Sized from the vertex count before the mesh writes into them: one position and two floats of
    // texture coordinates per vertex.
    std::vector<Vector3f> positions(vertexCount);
    std::vector<float> uv(size_t(vertexCount) * 2);
    mesh.GetVertices(positions.data());
    mesh.GetUV(0, uv.data(), 2);
    dynamic_array<uint32_t> indices{kMemTempAlloc};
    mesh.GetIndices(indices, 0);

    static const int32_t s_MainTex = GetPropertyID("_MainTex");
    static const int32_t s_Color = GetPropertyID("_Color");
    material->SetTexture(s_MainTex, glyphs);
    const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    // The tint travels in the material, not in the vertices, so it must be set before SetPass in
    // the loop below.
    material->SetVector(s_Color, rgba);
    // The layout's origin goes to the block position in the rectangle; each vertex carries its
    // place on the clip texture, which cuts the text at the clip.
    const Vector2f offset = TextRenderingPrivate::TextGeneratorCache::GetBlockOffset(*entry, rect);
    const Matrix4x4f clipMatrix = MakeGUIClipTextureMatrix(clip);
    GfxDevice& device = GetGfxDevice();
    // The whole triangle list is sent again for each pass; a pass that can't be set is skipped and
    // the others still draw.
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const ShaderChannelBindings* channels = material->SetPass(pass, GetGlobalShaderPassContext(), 0);
        if (channels == nullptr)
            continue;
        device.ImmediateBegin(kPrimitiveTriangles, channels);
        for (uint32_t index : indices)
        {
            // An index beyond the vertex count would read past the end of positions and uv.
            if (index >= vertexCount)
                continue;
            const float x = positions[index].x + offset.x;
            const float y = positions[index].y + offset.y;
            const Vector2f clipUV = MapGUIPoint(clipMatrix, Vector2f(x, y));
            // White, because the text colour is already in _Color.
            device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            device.ImmediateTexCoord(0, uv[2 * index], uv[2 * index + 1], 0.0f);
            device.ImmediateTexCoord(1, clipUV.x, clipUV.y, 0.0f);
            device.ImmediateVertex(x, y, 0.0f);
        }
        device.ImmediateEnd();
    }
}

void GUIStyleTextMedia::DrawRect(const Rectf& rect, const ColorRGBAf& colour, const Rectf& clip)
{
    // A white texture multiplied by the colour gives a solid fill, and the zero border reduces it
    // to one quad. This serves carets, selections and underlines.
    if (Texture2D* white = GetWhiteTexture())
        DrawNineSlice(*white, rect, RectOffset(), colour, clip);
}

Vector2f GUIStyleTextMedia::GetTextSize(const GUIStyle& style, const std::u16string& text, float wrapWidth)
{
    const CachedTextMesh* mesh = TextMesh(style, text, wrapWidth);
    // Only the extent of the bounds is used; where the block sits in a rectangle is worked out
    // when it is drawn.
    return mesh != nullptr ? Vector2f(mesh->bounds.width, mesh->bounds.height) : Vector2f();
}

bool GUIStyleTextMedia::GetTextureSize(InstanceID id, Vector2f& size)
{
    const Texture* texture = TextureOf(id);
    // This false is what marks a background as not live in the style code; size is left unchanged.
    if (texture == nullptr)
        return false;
    size = Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    return true;
}

float GUIStyleTextMedia::GetLineHeight(const GUIStyle& style)
{
    const Font* font = FontChain(style);
    if (font == nullptr)
        return 0.0f;
    // Scales the font's own spacing to the style's size: spacing 18 at font size 16 becomes 36 at
    // style size 32. Style sizes above 500 count as 500, and a style size of 0 uses the spacing as
    // it is.
    if (style.m_FontSize != 0 && font->GetFontSize() != 0)
        return float(std::min(style.m_FontSize, 500)) * font->GetLineSpacing() / float(font->GetFontSize());
    return font->GetLineSpacing();
}

Vector2f GUIStyleTextMedia::GetCaretPosition(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                                             int32_t index)
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    // The content width is the wrap width here, so caret positions follow the line breaks of text
    // wrapped to that same width.
    const CachedTextMesh* mesh = TextMesh(style, text, contentRect.width);
    if (module == nullptr || mesh == nullptr)
        return Vector2f();
    float x = 0.0f;
    float y = 0.0f;
    module->GetCaretPosition(*mesh, contentRect, index, x, y);
    return Vector2f(x, y);
}

int32_t GUIStyleTextMedia::GetCaretIndex(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                                         const Vector2f& point)
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    const CachedTextMesh* mesh = TextMesh(style, text, contentRect.width);
    // Index 0, the start of the text, is the answer when there is no module or mesh, so the result
    // can still be used as a position.
    return module != nullptr && mesh != nullptr ? module->GetCaretIndex(*mesh, contentRect, point) : 0;
}

int32_t GUIStyleTextMedia::GetCharactersFitting(const GUIStyle& style, const std::u16string& text, float width)
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    Font* font = FontChain(style);
    if (module == nullptr || font == nullptr)
        return 0;
    // char16_t and uint16_t have the same size, so the cast changes only the type. The length is
    // passed along, so the callee need not depend on a terminator. The width arrives with the
    // padding already removed by the style.
    return module->GetCharacterIndexAtWidth(*font, reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()),
                                            style.m_FontSize, style.m_FontStyle, width);
}
