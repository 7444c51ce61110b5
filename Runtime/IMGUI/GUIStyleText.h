#pragma once

// The media GUI styles measure and draw with: text laid out by the text module's mesh cache with
// the style's font chain, the sizes of live textures, and textures drawn as nine-slice quads with
// the GUI clip material, text meshes with the clip-text material (both cut at the clip rectangle by
// the clip texture).
#include "Runtime/IMGUI/GUIStyle.h"

// Installed by the GUI module while it runs. Main thread.
class GUIStyleTextMedia final : public IGUIStyleMedia
{
public:
    Vector2f GetTextSize(const GUIStyle& style, const std::u16string& text, float wrapWidth) override;
    bool GetTextureSize(InstanceID texture, Vector2f& size) override;
    float GetLineHeight(const GUIStyle& style) override;
    void DrawTexture(InstanceID texture, const Rectf& rect, const RectOffset& border, const ColorRGBAf& tint,
                     const Rectf& clip) override;
    void DrawText(const GUIStyle& style, const std::u16string& text, float wrapWidth, const Rectf& rect,
                  const ColorRGBAf& colour, const Rectf& clip) override;
    void DrawRect(const Rectf& rect, const ColorRGBAf& colour, const Rectf& clip) override;
    Vector2f GetCaretPosition(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                              int32_t index) override;
    int32_t GetCaretIndex(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                          const Vector2f& point) override;
    int32_t GetCharactersFitting(const GUIStyle& style, const std::u16string& text, float width) override;
};
