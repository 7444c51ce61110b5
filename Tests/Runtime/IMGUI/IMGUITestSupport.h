#pragma once

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The eight GUI states for one test, freed after it.
class GUIStatesTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateGUIStates(); }
    void TearDown() override { DestroyGUIStates(); }

    GUIState& State() { return GetGUIStateForDisplay(0); }
    // Sets the event and maps it through a fresh clip stack, as a behaviour's GUI begins.
    InputEvent& Begin(int32_t type, Vector2f mouse = {}, ObjectGUIState* object = nullptr)
    {
        InputEvent& event = State().GetEvent();
        InitInputEvent(event, 0);
        event.SetType(type);
        event.mousePosition = mouse;
        State().m_Clip.Reset(event);
        if (object != nullptr)
            BeginGUIObject(State(), *object);
        return event;
    }
};

// Text as wide as 10 pixels per character and 20 high a line; a wrap width breaks it after as
// many whole characters as fit (at least one a line); textures by id: 1 is 100 x 50, 2 is
// 40 x 40, 3 is 16 x 16, 4 is 32 x 32; anything else is gone. Line height 18. Carets: ten
// characters a line, 10 pixels each, 20 pixels a line. Draws are recorded.
class FakeStyleMedia final : public IGUIStyleMedia
{
public:
    static int32_t Lines(const std::u16string& text, float wrapWidth)
    {
        const int32_t perLine = wrapWidth > 0.0f ? std::max(int32_t(wrapWidth / 10.0f), 1) : int32_t(text.size());
        return text.empty() ? 0 : (int32_t(text.size()) + perLine - 1) / perLine;
    }
    Vector2f GetTextSize(const GUIStyle&, const std::u16string& text, float wrapWidth) override
    {
        const int32_t lines = Lines(text, wrapWidth);
        const int32_t perLine = lines > 0 ? (int32_t(text.size()) + lines - 1) / lines : 0;
        return Vector2f(10.0f * float(perLine), 20.0f * float(lines));
    }
    bool GetTextureSize(InstanceID texture, Vector2f& size) override
    {
        switch (texture)
        {
        case 1: size = Vector2f(100.0f, 50.0f); return true;
        case 2: size = Vector2f(40.0f, 40.0f); return true;
        case 3: size = Vector2f(16.0f, 16.0f); return true;
        case 4: size = Vector2f(32.0f, 32.0f); return true;
        default: return false;
        }
    }
    float GetLineHeight(const GUIStyle&) override { return 18.0f; }
    void DrawTexture(InstanceID texture, const Rectf&, const RectOffset&, const ColorRGBAf&, const Rectf&) override
    {
        drawnTextures.push_back(texture);
    }
    void DrawText(const GUIStyle&, const std::u16string& text, float wrapWidth, const Rectf& rect,
                  const ColorRGBAf& colour, const Rectf&) override
    {
        textRects.push_back(rect);
        textLines.push_back(Lines(text, wrapWidth));
        textColours.push_back(colour);
    }

    void DrawRect(const Rectf& rect, const ColorRGBAf&, const Rectf&) override { rects.push_back(rect); }
    Vector2f GetCaretPosition(const GUIStyle&, const std::u16string&, const Rectf& contentRect, int32_t index) override
    {
        return Vector2f(contentRect.x + 10.0f * float(index % 10), contentRect.y + 20.0f * float(index / 10));
    }
    int32_t GetCaretIndex(const GUIStyle&, const std::u16string&, const Rectf& contentRect, const Vector2f& point) override
    {
        return int32_t((point.x - contentRect.x) / 10.0f);
    }
    int32_t GetCharactersFitting(const GUIStyle&, const std::u16string& text, float width) override
    {
        return std::min(int32_t(text.size()), int32_t(width / 10.0f));
    }

    std::vector<InstanceID> drawnTextures;
    std::vector<Rectf> rects;
    std::vector<Rectf> textRects;
    std::vector<int32_t> textLines;
    std::vector<ColorRGBAf> textColours;
};

// Installs the fake media for a scope.
struct ScopedStyleMedia
{
    ScopedStyleMedia() { SetGUIStyleMedia(&media); }
    ~ScopedStyleMedia() { SetGUIStyleMedia(nullptr); }
    FakeStyleMedia media;
};
