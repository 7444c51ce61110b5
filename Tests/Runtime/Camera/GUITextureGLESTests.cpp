/*
 * Draws one GUI texture through the real OpenGL ES device and compares every pixel read back with
 * the expected colour. The drawing suite is started once for the test case, and each test opens
 * its own 64 by 64 scene in SetUp. The texture and the GUI material depend on the device, so they
 * are released before the scene is stopped.
 */
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/GUITexture.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

// A white texture drawn in screen space with the built-in GUI-texture material from the built data,
// headless on the OpenGL ES device: the pixels read back are white exactly inside the rectangle
// and the clear colour everywhere else.

namespace
{
constexpr int32_t kSize = 64;

class GUITextureGLESTest : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite() { StartDrawingSuite({}, Texture2D::kClassID); }
    static void TearDownTestSuite() { StopSceneSuite(); }

    void SetUp() override { StartScene(3, kSize, kSize, kSurfaceViewport); }
    void TearDown() override
    {
        // Both releases need a live device and so come before StopScene. The device may be missing
        // if the scene did not start, and the texture is null if the test ended before making it.
        if (m_Device != nullptr && m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        if (m_Device != nullptr)
            ReleaseGUITextureMaterial();
        StopScene();
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlasts the
    // scene.
    VertexFormatScope m_VertexFormats;
    Texture2D* m_Texture = nullptr;
};
} // namespace

TEST_F(GUITextureGLESTest, AWhiteTextureCoversExactlyItsPixelRectangle)
{
    if (m_Device == nullptr)
        return;
    ASSERT_NE(GetGUITextureMaterial(), nullptr);
    m_Texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(m_Texture->Resize(32, 32, kTexFormatRGBA32, 0, 1, -1, nullptr));
    {
        ImageBuffer texels;
        ASSERT_TRUE(m_Texture->GetWritableImage(texels, 0, 0));
        // Four bytes per RGBA32 texel, all 255, give opaque white. The texture is uniform, so
        // scaling 32 by 32 texels to 30 by 16 pixels cannot change the colour.
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32 * 4; ++x)
                texels.GetRowPtr(y)[x] = 255;
    }
    m_Texture->UploadTexture(false);

    // One unit is one pixel, and with an identity world matrix the rectangle's numbers are pixel
    // positions.
    LoadPixelMatrix(Rectf{0.0f, 0.0f, float(kSize), float(kSize)}, *m_Device, true, false);
    m_Device->SetWorldMatrix(Matrix4x4f::Identity());
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Covers x 10 to 39 and y 20 to 35. It is off centre vertically, so an upside-down image would
    // land on rows 28 to 43 and fail.
    const Rectf rect{10.0f, 20.0f, 30.0f, 16.0f};
    DrawGUITexture(rect, m_Texture, ColorRGBA32(255, 255, 255, 255), nullptr);

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
    int32_t mismatches = 0;
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            // Pixel centres inside the rectangle, y counted from the bottom as the pixel matrix does.
            const bool inside = x >= 10 && x < 40 && y >= 20 && y < 36;
            const std::array<int32_t, 4> expected =
                inside ? std::array<int32_t, 4>{255, 255, 255, 255} : std::array<int32_t, 4>{0, 0, 255, 255};
            const std::array<int32_t, 4> actual = PixelAt(pixels, kSize, x, y);
            // Alpha is left out of the comparison.
            if (actual[0] != expected[0] || actual[1] != expected[1] || actual[2] != expected[2])
            {
                // Only the first four wrong pixels are printed, but all are counted for the final
                // check.
                if (++mismatches <= 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << actual[0] << " " << actual[1] << " "
                                  << actual[2];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
