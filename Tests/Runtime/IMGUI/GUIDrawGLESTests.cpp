/*
 * Draws a style's background into a small render target, reads the pixels back and compares
 * samples on both sides of each edge. The fixture starts the scene first, then the GUI states and
 * the style media, and takes them down in the opposite order. The test draws the same style twice,
 * once without and once with a clip pushed, so the clip is the only difference between the two
 * rounds.
 */
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleText.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A style's background drawn by the GUI's clip material over the OpenGL ES device on a headless
// context: the texture inside the rectangle, the target's clear colour outside it and beyond a
// clip's edge.
class GUIDrawGLESTests : public HeadlessGLESScene
{
protected:
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kHeight = 64;

    static void SetUpTestSuite() { StartDrawingSuite({}, Mirel::Material::kClassID); }
    static void TearDownTestSuite() { StopSceneSuite(); }
    void SetUp() override
    {
        // Returning from SetUp does not stop the test body from running, so the body and TearDown
        // check m_Device themselves before they touch GUI state.
        if (!StartScene(3, kWidth, kHeight, kSurfaceViewport))
            return;
        CreateGUIStates();
        SetGUIStyleMedia(&m_Media);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The media is a member of this fixture, so the global pointer to it is cleared before
            // the fixture goes away. The states and the texture go while the scene is still up;
            // StopScene comes last and runs in either case.
            SetGUIStyleMedia(nullptr);
            DestroyGUIStates();
            if (m_Texture != nullptr)
                DestroySingleObject(m_Texture);
        }
        StopScene();
    }

    // A 4 x 4 texture of one colour.
    Texture2D& SolidTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        m_Texture =
            static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The 4 x 4 size must match the 16 texels passed below.
        m_Texture->Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr);
        const std::vector<ColorRGBA32> texels(16, ColorRGBA32{r, g, b, 255});
        m_Texture->SetPixels32(0, texels.data(), int32_t(texels.size()));
        m_Texture->Apply();
        return *m_Texture;
    }

    // The colour at a GUI pixel (y downwards) of the read-back rows (bottom up).
    std::vector<int32_t> At(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        // GUI y counts from the top but rows are stored from the bottom, so y = 30 is row 64 - 1 -
        // 30 = 33. At x = 50 the byte offset is (33 * 128 + 50) * 4 = 17096. Alpha is left out of
        // the result.
        const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    GUIStyleTextMedia m_Media;
    // Set by SolidTexture and destroyed in TearDown; it stays null when a test makes no texture.
    Texture2D* m_Texture = nullptr;
};

TEST_F(GUIDrawGLESTests, AStyleBackgroundFillsItsRectangleAndStopsAtTheClip)
{
    if (m_Device == nullptr)
        return;
    Mirel::Material* material = GetGUIClipMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_NE(GetGUIClipTexture(), nullptr);
    GUIStyle style;
    // The style refers to its background by instance ID and not by pointer.
    style.m_Normal.m_Background = SolidTexture(40, 200, 90).GetInstanceID();
    GUIState& state = GetGUIStateForDisplay(0);
    const std::vector<int32_t> fill = {40, 200, 90};
    const std::vector<int32_t> clear = {0, 0, 0};
    struct Case
    {
        bool clipped;
        int32_t x;
        int32_t y;
        bool filled;
    };
    // The rectangle covers x 10 to 109 and y 10 to 49, so (109, 49) is its last filled pixel,
    // while x = 110 and y = 50 are the first ones outside. With the clip, x = 59 is the last
    // filled column and samples from 61 on must be clear.
    const Case cases[] = {
        {false, 50, 30, true},   {false, 10, 10, true},  {false, 109, 49, true}, {false, 5, 30, false},
        {false, 110, 30, false}, {false, 50, 50, false}, {true, 50, 30, true},   {true, 59, 30, true},
        {true, 61, 30, false},   {true, 100, 30, false},
    };
    for (bool clipped : {false, true})
    {
        // Clearing in each round keeps the unclipped fill from showing through where the clipped
        // draw must leave the target black.
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(kEventRepaint);
        state.m_Clip.Reset(event);
        // The clip starts at (0, 0), so it cuts the drawing at x = 60 without moving the style's
        // rectangle.
        if (clipped)
            state.m_Clip.Push(event, Rectf(0, 0, 60, float(kHeight)), {}, {}, false);
        style.Draw(state, Rectf(10, 10, 100, 40), GUIContent(), false, false, false, false);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        for (const Case& c : cases)
        {
            if (c.clipped != clipped)
                continue;
            EXPECT_EQ(At(pixels, c.x, c.y), c.filled ? fill : clear) << c.x << "," << c.y << " clipped " << clipped;
        }
    }
}
} // namespace
