/*
 * Draws one textured quad through a SpriteRenderer on the real device and compares the pixels read
 * back with values worked out on the CPU. The fixture starts the device once for the suite and a
 * scene for the test. The test fills and uploads a texture, points a sprite at it, gives the
 * sprite and the default material to a renderer, then sets the material's pass before rendering,
 * because Render takes the channel bindings that SetPass returns.
 */
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

// A sprite renderer's quad drawn headless on the OpenGL ES device with the built-in default sprite
// material from the built data: a 2 x 2 texture of four colours, tinted and mirrored in x, read
// back at the centre of each quadrant.

namespace
{
constexpr int32_t kSize = 64;
// Texel (x, y), rows from the bottom.
constexpr uint8_t kTexels[2][2][4] = {
    {{200, 40, 10, 255}, {20, 220, 60, 255}},
    {{60, 90, 250, 255}, {240, 240, 20, 255}},
};

class SpriteRendererGLESTest : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartDrawingSuite({Abstract<Renderer>(), Concrete<Sprite>(), Concrete<SpriteRenderer>()},
                          SpriteRenderer::kClassID);
    }
    static void TearDownTestSuite() { StopSceneSuite(); }

    void SetUp() override { StartScene(3, kSize, kSize, kSurfaceViewport); }
    void TearDown() override { StopScene(); }

    VertexFormatScope m_VertexFormats;
    ShaderPassContext m_Context;
};
} // namespace

TEST_F(SpriteRendererGLESTest, AMirroredTintedSpriteShowsEachTexelInTheMirroredQuadrant)
{
    SpriteRenderer::LoadDefaultSpriteMaterial();
    Mirel::Material* material = SpriteRenderer::GetDefaultSpriteMaterial();
    ASSERT_NE(material, nullptr);

    auto& texture = Produce<Texture2D>();
    ASSERT_TRUE(texture.Resize(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
    {
        // The image is scoped to this block, so the writes through it are finished and it is gone
        // before UploadTexture sends the texels to the device.
        ImageBuffer texels;
        ASSERT_TRUE(texture.GetWritableImage(texels, 0, 0));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                for (int32_t c = 0; c < 4; ++c)
                    texels.GetRowPtr(y)[x * 4 + c] = kTexels[y][x][c];
    }
    texture.SetFilterMode(0);
    texture.UploadTexture(false);

    // A quad over the whole 64-pixel target, its texture coordinates at the corners.
    auto& sprite = Produce<Sprite>();
    sprite.GetRenderDataForEditing().texture = PPtr<Texture2D>(texture.GetInstanceID());
    SharedSpriteRenderData& data = sprite.GetWritableSharedData();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Positions run from -1 to 1 and texture coordinates from 0 to 1, so corner (1, -1) gets (1,
    // 0).
    for (const auto& corner : corners)
        data.vertices.push_back(
            {Vector3f(corner[0], corner[1], 0), Vector2f((corner[0] + 1) / 2, (corner[1] + 1) / 2)});
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        data.indices.push_back(i);

    auto& renderer = Produce<SpriteRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(PPtr<Mirel::Material>(material->GetInstanceID()), 0);
    renderer.SetColor(ColorRGBAf(0.5f, 1, 1, 1));
    // The quad is symmetric about x = 0, so the mirror leaves it covering the target and only
    // exchanges its left and right texels.
    renderer.SetFlipX(true);
    renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));

    // With three identity matrices the vertex positions are already clip coordinates, so -1 to 1
    // spans the whole viewport.
    m_Device->SetWorldMatrix(Matrix4x4f::Identity());
    m_Device->SetViewMatrix(Matrix4x4f::Identity());
    m_Device->SetProjectionMatrix(Matrix4x4f::Identity());
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const ShaderChannelBindings* bindings = material->SetPass(0, m_Context, 0);
    ASSERT_NE(bindings, nullptr);
    renderer.Render(0, *bindings);

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
    // The red tint of 0.5 is the byte 128.
    const float tint[4] = {128.0f / 255.0f, 1, 1, 1};
    for (int32_t qy = 0; qy < 2; ++qy)
    {
        for (int32_t qx = 0; qx < 2; ++qx)
        {
            // Samples at 16 and 48, the quadrant centres. Pixel 16 lies at 16.5 / 64 = 0.258 of
            // the width, close to the texel centre at 0.25 and far from the texel edge at 0.5.
            const int32_t x = qx * 32 + 16, y = qy * 32 + 16;
            const std::array<int32_t, 4> p = PixelAt(pixels, kSize, x, y);
            // Mirrored in x: the left quadrant shows the right texel.
            const uint8_t* texel = kTexels[qy][1 - qx];
            for (int32_t c = 0; c < 4; ++c)
            {
                // Quadrant 0,0 shows texel {20, 220, 60, 255}, so its red is expected at 20 * 128
                // / 255 = 10.04. The tolerance of 2 then accepts the bytes 9 to 12.
                const float expected = float(texel[c]) * tint[c];
                EXPECT_LE(std::abs(float(p[c]) - expected), 2.0f) << "quadrant " << qx << "," << qy << " channel " << c;
            }
        }
    }
}
