#pragma once

// The media GUI styles measure with: text laid out by the text module's mesh cache with the style's
// font chain, and the sizes of live textures. Drawing is not built yet: the draw calls do nothing.
#include "Runtime/IMGUI/GUIStyle.h"

// Installed by the GUI module while it runs. Main thread.
class GUIStyleTextMedia final : public IGUIStyleMedia
{
public:
    Vector2f GetTextSize(const GUIStyle& style, const std::u16string& text, float wrapWidth) override;
    bool GetTextureSize(InstanceID texture, Vector2f& size) override;
    float GetLineHeight(const GUIStyle& style) override;
    void DrawTexture(InstanceID, const Rectf&, const RectOffset&, const ColorRGBAf&, const Rectf&) override {}
    void DrawText(const GUIStyle&, const std::u16string&, const Rectf&, const ColorRGBAf&, const Rectf&) override {}
    void DrawRect(const Rectf&, const ColorRGBAf&, const Rectf&) override {}
    Vector2f GetCaretPosition(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                              int32_t index) override;
    int32_t GetCaretIndex(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                          const Vector2f& point) override;
    int32_t GetCharactersFitting(const GUIStyle& style, const std::u16string& text, float width) override;
};
