#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleText.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/ScriptAPI/IMGUIGLESScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// The player data's default skin loaded with the built-in resources, and a button labelled "OK"
// drawn headless with its button style at (10, 10, 100, 40): the style's background colour inside
// the rectangle, lit text pixels only inside the text's measured rectangle, the clear colour
// outside; inside a clip group cut at x = 60, nothing right of it. Drawn natively and by the script
// button inside a GUI function.
namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 64;

class DefaultSkinButtonGLESTests : public IMGUIGLESScene
{
protected:
    DefaultSkinButtonGLESTests() : IMGUIGLESScene(kWidth, kHeight) {}
    static void SetUpTestSuite() { StartScreenSuite(kWidth, kHeight); }
    static void TearDownTestSuite() { StopScreenSuite(); }
};

TEST_F(DefaultSkinButtonGLESTests, OKButtonShowsTheSkinBackgroundAndItsTextInsideTheRectangle)
{
    if (m_Device == nullptr)
        return;
    Object* stored = GetDefaultGUISkin();
    ASSERT_NE(stored, nullptr);
    Ref<ME::GUISkin> skin =
        ME::TypedResults::CastTo<ME::GUISkin>(ME::GUIUtility::Internal_GetDefaultSkin(1));
    ASSERT_FALSE(skin.IsNull());
    EXPECT_EQ(static_cast<ManagedObject*>(static_cast<void*>(skin.Get())),
              InstanceIDToScriptingObject(stored->GetInstanceID()));
    ASSERT_FALSE(skin->get_button().IsNull());
    ASSERT_FALSE(skin->get_font().IsNull());
    const auto* button = static_cast<const GUIStyle*>(skin->get_button()->m_Ptr.value);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->m_Normal.m_Background, 0);
    SetDefaultGUIStyleFont(skin->get_font()->EngineObjectGetInstanceID());

    GUIState& state = GetGUIStateForDisplay(0);
    const GUIContent ok{u"OK", 0, u""};
    const Rectf rect(10, 10, 100, 40);
    const Vector2f textSize = m_Media.GetTextSize(*button, ok.text, 0.0f);
    ASSERT_GT(textSize.x, 4.0f);
    const Rectf text = LayoutGUIContent(button->GetContentRect(rect), Vector2f(), textSize, button->m_ImagePosition,
                                        button->m_Alignment, button->m_ContentOffset)
                           .textRect;
    struct Case
    {
        bool fromScript;
        float clipRight;
    };
    // The native button with the skin's style, and the script button inside a GUI function, which
    // takes the default skin's button itself.
    const Case cases[] = {{false, 0.0f}, {false, 60.0f}, {true, 0.0f}, {true, 60.0f}};
    for (const Case& c : cases)
    {
        const float clipRight = c.clipRight;
        SCOPED_TRACE(testing::Message() << "clip " << clipRight << (c.fromScript ? " from script" : ""));
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(kEventRepaint);
        state.m_Clip.Reset(event);
        if (clipRight > 0.0f)
            state.m_Clip.Push(event, Rectf(0, 0, clipRight, float(kHeight)), {}, {}, false);
        if (c.fromScript)
        {
            ObjectGUIState object;
            BeginGUIObject(state, object);
            // The GUI's begin makes the default skin of the skin mode current, as every pass does.
            ME::GUIUtility::BeginGUI(1, 0, 0);
            EXPECT_FALSE(ME::GUI::Button(ME::RectCtor(10.0f, 10.0f, 100.0f, 40.0f), System::String::New("OK")));
            EndGUIObject(state);
        }
        else
        {
            DoButton(state, rect, ok, *button);
        }
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        const auto at = [&](int32_t x, int32_t y) { return PixelAt(pixels, kWidth, x, kHeight - 1 - y); };

        // The normal background's centre texels (72, 72, 72) and the clear colour around.
        for (const std::array<int32_t, 2>& inside : {std::array<int32_t, 2>{20, 20}, {50, 45}})
        {
            const std::array<int32_t, 4> p = at(inside[0], inside[1]);
            for (int32_t channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(p[size_t(channel)], 72, 3) << inside[0] << "," << inside[1];
        }
        for (const std::array<int32_t, 2>& outside :
             {std::array<int32_t, 2>{5, 30}, {115, 30}, {50, 5}, {50, 55}, {70, 30}, {105, 30}})
        {
            const bool cut = clipRight > 0.0f && outside[0] > clipRight;
            const bool beside = outside[0] < 10 || outside[0] >= 110 || outside[1] < 10 || outside[1] >= 50;
            if (!cut && !beside)
                continue;
            const std::array<int32_t, 4> p = at(outside[0], outside[1]);
            EXPECT_EQ(std::max({p[0], p[1], p[2]}), 0) << outside[0] << "," << outside[1];
        }
        // Text pixels are brighter than every part of the background.
        int32_t lit = 0;
        for (int32_t y = 0; y < kHeight; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const std::array<int32_t, 4> p = at(x, y);
                if (std::min({p[0], p[1], p[2]}) <= 180)
                    continue;
                ++lit;
                EXPECT_TRUE(float(x) >= text.x - 1.0f && float(x) < text.x + text.width + 1.0f &&
                            float(y) >= text.y - 1.0f && float(y) < text.y + text.height + 1.0f)
                    << "lit pixel at " << x << "," << y;
                if (clipRight > 0.0f)
                {
                    EXPECT_LE(x, int32_t(clipRight)) << y;
                }
            }
        }
        EXPECT_GT(lit, 10);
    }
    SetDefaultGUIStyleFont(0);
}
} // namespace
