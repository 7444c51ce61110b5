#pragma once

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

// What the script GUI's suites share: a text measure of fixed-width characters, and one
// behaviour's GUI run through the script begin and end for one event.
namespace ScriptGUITesting
{
using Mirel::ScriptRuntime::Ref;

// Every character 7 wide, lines (split at line feeds) lineHeight apart; no wrapping. Carets sit
// at their column and line inside the content rectangle. Nothing is drawn.
class MonospaceMedia final : public IGUIStyleMedia
{
public:
    static constexpr float kAdvance = 7.0f;

    Vector2f GetTextSize(const GUIStyle&, const std::u16string& text, float) override
    {
        size_t widest = 0;
        size_t lines = 1;
        size_t column = 0;
        for (char16_t c : text)
        {
            if (c == u'\n')
            {
                ++lines;
                column = 0;
                continue;
            }
            widest = std::max(widest, ++column);
        }
        return Vector2f(kAdvance * float(widest), lineHeight * float(lines));
    }
    bool GetTextureSize(InstanceID, Vector2f&) override { return false; }
    float GetLineHeight(const GUIStyle&) override { return lineHeight; }
    void DrawTexture(InstanceID, const Rectf&, const RectOffset&, const ColorRGBAf&, const Rectf&) override {}
    void DrawText(const GUIStyle&, const std::u16string&, float, const Rectf&, const ColorRGBAf&, const Rectf&) override
    {
        ++textsDrawn;
    }
    void DrawRect(const Rectf&, const ColorRGBAf& colour, const Rectf&) override { lastRectColour = colour; }
    Vector2f GetCaretPosition(const GUIStyle&, const std::u16string& text, const Rectf& contentRect,
                              int32_t index) override
    {
        int32_t line = 0;
        int32_t column = 0;
        for (int32_t i = 0; i < index && i < int32_t(text.size()); ++i)
        {
            if (text[size_t(i)] == u'\n')
            {
                ++line;
                column = 0;
            }
            else
            {
                ++column;
            }
        }
        return Vector2f(contentRect.x + kAdvance * float(column), contentRect.y + lineHeight * float(line));
    }
    int32_t GetCaretIndex(const GUIStyle&, const std::u16string& text, const Rectf& contentRect,
                          const Vector2f& point) override
    {
        const int32_t line = std::max(0, int32_t(std::floor((point.y - contentRect.y) / lineHeight)));
        const int32_t column = std::max(0, int32_t(std::lround((point.x - contentRect.x) / kAdvance)));
        int32_t index = 0;
        for (int32_t l = 0; l < line; ++l)
        {
            const size_t next = text.find(u'\n', size_t(index));
            if (next == std::u16string::npos)
                return int32_t(text.size());
            index = int32_t(next) + 1;
        }
        const size_t end = text.find(u'\n', size_t(index));
        const int32_t lineEnd = end == std::u16string::npos ? int32_t(text.size()) : int32_t(end);
        return std::min(index + column, lineEnd);
    }
    int32_t GetCharactersFitting(const GUIStyle&, const std::u16string& text, float width) override
    {
        return std::min(int32_t(text.size()), int32_t(width / kAdvance));
    }

    float lineHeight = 14.0f;
    int32_t textsDrawn = 0;
    ColorRGBAf lastRectColour{0.0f, 0.0f, 0.0f, 0.0f};
};

// The GUI module's states and the fixed-width measure for one test; the script GUI's classes hold
// process-wide statics, so each test starts from its own skin.
class ScriptGUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole-tree passes read the screen's size: a 320 x 240 screen unless one exists.
        m_OwnScreen = GetScreenManager() == nullptr;
        if (m_OwnScreen)
        {
            CreateScreenManager();
            static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(320, 240);
        }
        m_OwnModule = !HaveGUIStates();
        if (m_OwnModule)
            CreateIMGUIModule();
        SetGUIStyleMedia(&m_Media);
        MirelEngine::Event::Internal_MakeMasterEventCurrent(0);
        m_Skin = MirelEngine::ScriptableObject::CreateInstance<MirelEngine::GUISkin>();
        ASSERT_FALSE(m_Skin.IsNull());
        m_Skin->Apply();
    }
    void TearDown() override
    {
        MirelEngine::GUIUtility::set_hotControl(0);
        // The skin's native object goes with the test; its styles stay with the GUI's statics.
        if (!m_Skin.IsNull())
            MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Skin.Get()), false);
        GetGUIState().m_KeyboardControl = 0;
        SetGUIStyleMedia(nullptr);
        if (m_OwnModule)
            DestroyIMGUIModule();
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    // The display's event set for one pass, mapped through a fresh clip stack.
    InputEvent& SetEvent(int32_t type, Vector2f mouse = {})
    {
        GUIState& state = GetGUIState();
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(type);
        event.mousePosition = mouse;
        state.m_Clip.Reset(event);
        return event;
    }

    // One event of a behaviour's GUI: the script begin, the body with this test's skin, the end.
    // useLayout 1 lays the tree out at the end of the layout event.
    void Pass(int32_t type, Vector2f mouse, const std::function<void()>& body, int32_t useLayout = 1,
              int32_t owner = 7001)
    {
        SetEvent(type, mouse);
        GUIState& state = GetGUIState();
        BeginGUIObject(state, m_Object);
        try
        {
            MirelEngine::GUIUtility::BeginGUI(0, owner, useLayout);
            MirelEngine::GUI::set_skin(m_Skin);
            body();
            MirelEngine::GUIUtility::EndGUI(useLayout);
        }
        catch (...)
        {
            EndGUIObject(state);
            throw;
        }
        EndGUIObject(state);
    }
    // The layout event, then the same body again in the given event.
    void LayoutThen(int32_t type, Vector2f mouse, const std::function<void()>& body)
    {
        Pass(kEventLayout, mouse, body);
        Pass(type, mouse, body);
    }

    MonospaceMedia m_Media;
    ObjectGUIState m_Object;
    Ref<MirelEngine::GUISkin> m_Skin;
    bool m_OwnModule = false;
    bool m_OwnScreen = false;
};

// The message of the managed exception the call raises, or "" when it raises none.
template <class F>
std::string ManagedMessageOf(F&& call, std::string* className = nullptr)
{
    try
    {
        call();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        if (className != nullptr)
            *className = e.GetException()->GetRuntimeClass()->name;
        return e.GetException()->get_Message()->ToUTF8();
    }
    return "";
}

} // namespace ScriptGUITesting
