#pragma once

#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <string>

// The legacy screen-space text element drawn over the cameras that have a GUI layer.

namespace Mirel
{
class Material;
}
namespace TextRenderingPrivate
{
class Font;
struct CachedTextMesh;
} // namespace TextRenderingPrivate

// The legacy screen-space text element (class id 132): its game object's position, in viewport
// units, places a block of text over every camera that has a GUI layer. Nothing is kept between
// frames: each draw and hit test asks the text mesh cache again, which keeps the entry alive while
// the element is drawn. A missing font or material falls back to the built-in "Arial.ttf" and its
// material. Main thread.
class GUIText : public GUIElement
{
    MIREL_DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132)

public:
    explicit GUIText(MemoryLabel label) : GUIElement(label) {}

    void ResetToDefaults() override;

    // Draws the block into the camera's pixel rectangle with every pass of the material.
    void RenderGUIElement(const Rectf& cameraRect) override;
    // The block in screen pixels (y up), all zero without text or font; the screen's size places it.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    const std::string& GetText() const { return m_Text; }
    // UTF-8.
    void SetText(const std::string& text) { m_Text = text; }
    int32_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int32_t anchor) { m_Anchor = int16_t(anchor); }
    int32_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int32_t alignment) { m_Alignment = int16_t(alignment); }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    InstanceID GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    void SetFontInstanceID(InstanceID font) { m_Font = PPtr<TextRenderingPrivate::Font>(font); }
    InstanceID GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetMaterialInstanceID(InstanceID material) { m_Material = PPtr<Mirel::Material>(material); }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool on) { m_PixelCorrect = on; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool on) { m_RichText = on; }

    // The font and material the element draws with: its own, the font's material, then the
    // built-in font's. False (with the message logged) when the built-in font or its material is
    // needed and cannot be loaded.
    bool ResolveFontAndMaterial(TextRenderingPrivate::Font*& font, Mirel::Material*& material) const;

private:
    TextRenderingPrivate::CachedTextMesh* GetCachedMesh(TextRenderingPrivate::Font& font) const;
    // Where the layout's origin goes relative to the anchor point (y down).
    Vector2f GetBlockOffset(const TextRenderingPrivate::CachedTextMesh& entry) const;

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<TextRenderingPrivate::Font> m_Font;
    PPtr<Mirel::Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};
