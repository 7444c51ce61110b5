#include "Runtime/IMGUI/GUIStyleText.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Textures/Texture.h"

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
    request.wrapWidth = style.m_WordWrap ? wrapWidth : 0.0f;
    request.tabSize = kTabSize;
    request.lineSpacing = 1.0f;
    request.fontStyle = style.m_FontStyle;
    return module->GetTextMeshGenerator(request);
}
} // namespace

Vector2f GUIStyleTextMedia::GetTextSize(const GUIStyle& style, const std::u16string& text, float wrapWidth)
{
    const CachedTextMesh* mesh = TextMesh(style, text, wrapWidth);
    return mesh != nullptr ? Vector2f(mesh->bounds.width, mesh->bounds.height) : Vector2f();
}

bool GUIStyleTextMedia::GetTextureSize(InstanceID id, Vector2f& size)
{
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    if (object == nullptr || !IsDerivedFrom(*object, kTextureClassID))
        return false;
    const Texture& texture = *static_cast<const Texture*>(object);
    size = Vector2f(float(texture.GetDataWidth()), float(texture.GetDataHeight()));
    return true;
}

float GUIStyleTextMedia::GetLineHeight(const GUIStyle& style)
{
    const Font* font = FontChain(style);
    if (font == nullptr)
        return 0.0f;
    if (style.m_FontSize != 0 && font->GetFontSize() != 0)
        return float(std::min(style.m_FontSize, 500)) * font->GetLineSpacing() / float(font->GetFontSize());
    return font->GetLineSpacing();
}

Vector2f GUIStyleTextMedia::GetCaretPosition(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                                             int32_t index)
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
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
    return module != nullptr && mesh != nullptr ? module->GetCaretIndex(*mesh, contentRect, point) : 0;
}

int32_t GUIStyleTextMedia::GetCharactersFitting(const GUIStyle& style, const std::u16string& text, float width)
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    Font* font = FontChain(style);
    if (module == nullptr || font == nullptr)
        return 0;
    return module->GetCharacterIndexAtWidth(*font, reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()),
                                            style.m_FontSize, style.m_FontStyle, width);
}
