#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleText.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// Style text drawn headless through the text module's mesh cache and the built-in font with the
// GUI's clip-text material, every engine class started as the player starts them: lit pixels lie
// only inside the text's measured rectangle and never past a clip's edge, in the state's colour.
namespace
{
constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 64;

class GUITextGLESTests : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartAllEngineClasses();
    }
    static void TearDownTestSuite()
    {
        StopAllEngineClasses();
        StopSceneSuite();
    }
    void SetUp() override
    {
        if (!StartScene(3, kWidth, kHeight, kSurfaceViewport))
            return;
        TextRenderingPrivate::CreateTextRenderingModule();
        CreateGUIStates();
        SetGUIStyleMedia(&m_Media);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            SetGUIStyleMedia(nullptr);
            DestroyGUIStates();
            TextRenderingPrivate::DestroyTextRenderingModule();
        }
        StopScene();
    }

    // Starts a repaint of display 0 over the whole target, or cut at x = clipRight.
    GUIState& BeginRepaint(float clipRight)
    {
        GUIState& state = GetGUIStateForDisplay(0);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(kEventRepaint);
        state.m_Clip.Reset(event);
        if (clipRight > 0.0f)
            state.m_Clip.Push(event, Rectf(0, 0, clipRight, float(kHeight)), {}, {}, false);
        return state;
    }

    // The GUI pixels (y downwards) whose brightest channel is above the threshold.
    struct Lit
    {
        int32_t count = 0;
        Rectf box{1e9f, 1e9f, -2e9f, -2e9f};
        std::array<int32_t, 3> brightest{};
    };
    Lit LitPixels(int32_t threshold)
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        Lit lit;
        float x1 = -1e9f;
        float y1 = -1e9f;
        for (int32_t y = 0; y < kHeight && !pixels.empty(); ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const std::array<int32_t, 4> p = PixelAt(pixels, kWidth, x, kHeight - 1 - y);
                if (std::max({p[0], p[1], p[2]}) <= threshold)
                    continue;
                ++lit.count;
                lit.box.x = std::min(lit.box.x, float(x));
                lit.box.y = std::min(lit.box.y, float(y));
                x1 = std::max(x1, float(x + 1));
                y1 = std::max(y1, float(y + 1));
                if (p[0] + p[1] + p[2] > lit.brightest[0] + lit.brightest[1] + lit.brightest[2])
                    lit.brightest = {p[0], p[1], p[2]};
            }
        }
        lit.box.width = x1 - lit.box.x;
        lit.box.height = y1 - lit.box.y;
        return lit;
    }

    GUIStyleTextMedia m_Media;
};

TEST_F(GUITextGLESTests, TextLightsOnlyItsMeasuredRectangleAndStopsAtTheClip)
{
    if (m_Device == nullptr)
        return;
    ASSERT_NE(GetDefaultGUIFont(), nullptr);
    ASSERT_NE(GetGUIClipTextMaterial(), nullptr);
    GUIStyle style;
    style.m_FontSize = 24;
    style.m_Normal.m_TextColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
    const GUIContent content{u"WMW", 0, u""};
    const Vector2f measured = style.CalcSize(GetGUIStateForDisplay(0), content);
    ASSERT_GT(measured.x, 20.0f);
    ASSERT_LT(measured.x, 100.0f);

    struct Case
    {
        int32_t alignment;
        float clipRight;
    };
    // Upper left, middle centre and lower right in a 100 x 40 rectangle; then cut at x = 60.
    const Case cases[] = {{0, 0.0f}, {4, 0.0f}, {8, 0.0f}, {0, 60.0f}, {4, 60.0f}};
    const Rectf rect(10, 10, 100, 40);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " clip " << c.clipRight);
        style.m_Alignment = c.alignment;
        GUIState& state = BeginRepaint(c.clipRight);
        style.Draw(state, rect, content, false, false, false, false);
        // Where the style puts a block of the measured size.
        const GUIContentLayout layout =
            LayoutGUIContent(style.GetContentRect(rect), Vector2f(), measured, style.m_ImagePosition, c.alignment, {});
        const Rectf& text = layout.textRect;
        const Lit lit = LitPixels(40);
        ASSERT_GT(lit.count, 30);
        EXPECT_GE(lit.box.x, text.x - 1.0f);
        EXPECT_GE(lit.box.y, text.y - 1.0f);
        EXPECT_LE(lit.box.x + lit.box.width, text.x + text.width + 1.0f);
        EXPECT_LE(lit.box.y + lit.box.height, text.y + text.height + 1.0f);
        // The text colour: red and green lit, blue dark.
        EXPECT_GE(lit.brightest[0], 200);
        EXPECT_GE(lit.brightest[1], 200);
        EXPECT_LE(lit.brightest[2], 40);
        if (c.clipRight > 0.0f)
        {
            EXPECT_LE(lit.box.x + lit.box.width, c.clipRight);
        }
        else if (c.alignment == 4)
        {
            EXPECT_GT(lit.box.x + lit.box.width, 62.0f);
        }
    }
}
} // namespace
