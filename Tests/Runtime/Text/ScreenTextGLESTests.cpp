#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// A legacy screen text element drawn headless on a 640 x 480 target with the built-in font and its
// material from the built player data, every engine class started as the player starts them: the
// lit pixels of "Hi" lie inside the element's screen rectangle, which is centred on (320, 240) for
// a middle-centre anchor at (0.5, 0.5) and moves with the pixel offset; the camera's GUI layer
// draws it and hits it at its centre; without the built-in font's material nothing is drawn.
namespace
{
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

class ScreenTextGLESTest : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartAllEngineClasses();
        StartScreen(kWidth, kHeight);
        CreateCameraManager();
    }
    static void TearDownTestSuite()
    {
        ReleaseCameraManager();
        ReleaseScreenManager();
        StopAllEngineClasses();
        StopSceneSuite();
    }
    void SetUp() override
    {
        if (!StartScene(3, kWidth, kHeight, kSurfaceViewport))
            return;
        TextRenderingPrivate::CreateTextRenderingModule();
        m_Camera = &CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
        m_Text = &CreateGameObject("Text", "Transform", "GUIText", nullptr);
        Element().SetText("Hi");
        Element().SetAnchor(4);
        m_Text->GetTransform().SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DestroyObjectHighLevel(m_Text);
            DestroyObjectHighLevel(m_Camera);
            GetGUIElementRegistry()->ApplyPendingChanges();
            TextRenderingPrivate::DestroyTextRenderingModule();
        }
        StopScene();
    }
    GUIText& Element() { return *m_Text->QueryComponent<GUIText>(); }

    // The lit pixels (y up, as the screen rectangle) and their count outside the rectangle.
    struct Lit
    {
        int32_t count = 0;
        int32_t outside = 0;
    };
    Lit LitPixels(const Rectf& rect)
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        Lit lit;
        for (int32_t y = 0; y < kHeight && !pixels.empty(); ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const std::array<int32_t, 4> p = PixelAt(pixels, kWidth, x, y);
                if (std::max({p[0], p[1], p[2]}) <= 96)
                    continue;
                ++lit.count;
                if (!(float(x) >= rect.x - 1.0f && float(x) < rect.x + rect.width + 1.0f && float(y) >= rect.y - 1.0f &&
                      float(y) < rect.y + rect.height + 1.0f))
                    ++lit.outside;
            }
        }
        return lit;
    }

    VertexFormatScope m_VertexFormats;
    GameObject* m_Camera = nullptr;
    GameObject* m_Text = nullptr;
};

TEST_F(ScreenTextGLESTest, HiLightsOnlyItsScreenRectCentredOnTheAnchorPoint)
{
    if (m_Device == nullptr)
        return;
    struct Case
    {
        Vector2f offset;
        Vector2f centre;
    };
    // (10, -5): 10 right and 5 down (y up).
    for (const Case& c : {Case{{0, 0}, {320, 240}}, Case{{10, -5}, {330, 235}}})
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << "," << c.offset.y);
        Element().SetPixelOffset(c.offset);
        const Rectf rect = Element().GetScreenRect(Rectf(0, 0, kWidth, kHeight));
        ASSERT_GT(rect.width, 8.0f);
        ASSERT_GT(rect.height, 8.0f);
        EXPECT_NEAR(rect.x + rect.width * 0.5f, c.centre.x, 1.0f);
        EXPECT_NEAR(rect.y + rect.height * 0.5f, c.centre.y, 1.0f);

        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        Element().RenderGUIElement(Rectf(0, 0, kWidth, kHeight));
        const Lit lit = LitPixels(rect);
        EXPECT_GT(lit.count, 10);
        EXPECT_EQ(lit.outside, 0);
    }
}

// Aligned lines are shifted inside the block, never out of it: the rectangle keeps its anchored
// place and every lit pixel stays in it.
TEST_F(ScreenTextGLESTest, AlignedLinesStayInsideTheAnchoredBlock)
{
    if (m_Device == nullptr)
        return;
    struct Case
    {
        int32_t anchor;
        int32_t alignment;
        const char* text;
        // Where the anchor point (320, 240) lies on the block, from the left and from the bottom.
        Vector2f onBlock;
    };
    const Case cases[] = {
        {0, 1, "Hi\nA wider line", {0.0f, 1.0f}},
        {8, 2, "A\nA wider line", {1.0f, 0.0f}},
        {4, 1, "Hi\nA wider line", {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " alignment " << c.alignment);
        Element().SetText(c.text);
        Element().SetAnchor(c.anchor);
        Element().SetAlignment(c.alignment);
        const Rectf rect = Element().GetScreenRect(Rectf(0, 0, kWidth, kHeight));
        EXPECT_NEAR(rect.x + rect.width * c.onBlock.x, 320.0f, 1.0f);
        EXPECT_NEAR(rect.y + rect.height * c.onBlock.y, 240.0f, 1.0f);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        Element().RenderGUIElement(Rectf(0, 0, kWidth, kHeight));
        const Lit lit = LitPixels(rect);
        EXPECT_GT(lit.count, 20);
        EXPECT_EQ(lit.outside, 0);
    }
}

TEST_F(ScreenTextGLESTest, TheCamerasLayerDrawsTheElementAndHitsItAtItsCentre)
{
    if (m_Device == nullptr)
        return;
    GUILayer& layer = *m_Camera->QueryComponent<GUILayer>();
    const Rectf rect = Element().GetScreenRect(Rectf(0, 0, kWidth, kHeight));
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    layer.RenderGUILayer();
    const Lit lit = LitPixels(rect);
    EXPECT_GT(lit.count, 10);
    EXPECT_EQ(lit.outside, 0);
    EXPECT_EQ(layer.HitTest(Vector2f(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f)), &Element());
    EXPECT_EQ(layer.HitTest(Vector2f(rect.x + rect.width + 2.0f, rect.y)), nullptr);
}

// An element with neither font nor material takes both from the built-in font; when that font
// has no material the element says so and draws nothing.
TEST_F(ScreenTextGLESTest, WithoutTheBuiltInMaterialNothingIsDrawn)
{
    if (m_Device == nullptr)
        return;
    TextRenderingPrivate::Font* builtin = TextRenderingPrivate::GetBuiltinTextFont();
    ASSERT_NE(builtin, nullptr);
    TextRenderingPrivate::Font* font = nullptr;
    Mirel::Material* material = nullptr;
    ASSERT_TRUE(Element().ResolveFontAndMaterial(font, material));
    EXPECT_EQ(font, builtin);
    EXPECT_EQ(material->GetInstanceID(), builtin->GetDefaultMaterial().GetInstanceID());

    const PPtr<Mirel::Material> kept = builtin->GetDefaultMaterial();
    builtin->SetDefaultMaterial(PPtr<Mirel::Material>());
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    LogCapture log;
    Element().RenderGUIElement(Rectf(0, 0, kWidth, kHeight));
    builtin->SetDefaultMaterial(kept);
    EXPECT_EQ(CountOf(log.Text(), "Couldn't load default font material!"), 1u) << log.Text();
    EXPECT_EQ(LitPixels(Rectf(0, 0, 0, 0)).count, 0);
}
} // namespace
