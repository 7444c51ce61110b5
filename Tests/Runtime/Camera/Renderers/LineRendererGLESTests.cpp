#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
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

// A line renderer drawn headless on the OpenGL ES device, 4 pixels wide from the left edge to the
// right, red to blue, with a shader that shows the vertex colour (the built-in sprite shader over
// a white texture); its colours read back along the line and the background beside it.

namespace
{
constexpr int32_t kSize = 64;
constexpr int32_t kLineWidthPixels = 4;

class LineRendererGLESTest : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartDrawingSuite({Abstract<Behaviour>(), Concrete<Camera>(), Abstract<Renderer>(), Concrete<SpriteRenderer>(),
                           Concrete<LineRenderer>(&LineRenderer::InitializeClass, &LineRenderer::CleanupClass)},
                          LineRenderer::kClassID);
    }
    static void TearDownTestSuite() { StopSceneSuite(); }

    void SetUp() override { StartScene(3, kSize, kSize, kSurfaceViewport); }
    void TearDown() override { StopScene(); }

    VertexFormatScope m_VertexFormats;
    ShaderPassContext m_Context;
};
} // namespace

TEST_F(LineRendererGLESTest, ARedToBlueLineShowsTheInterpolatedColoursAndNothingBesideIt)
{
    SpriteRenderer::LoadDefaultSpriteMaterial();
    Mirel::Material* material = SpriteRenderer::GetDefaultSpriteMaterial();
    ASSERT_NE(material, nullptr);

    // Camera, view and projection all identity: the target spans -1 to 1, the line at depth 0.5.
    auto& camera = Produce<Camera>();
    camera.SetWorldToCameraMatrix(Matrix4x4f::Identity());
    camera.SetProjectionMatrix(Matrix4x4f::Identity());

    auto& line = Produce<LineRenderer>();
    line.ResetToDefaults();
    line.SetPosition(0, Vector3f(-1, 0, 0.5f));
    line.SetPosition(1, Vector3f(1, 0, 0.5f));
    const float width = 2.0f * float(kLineWidthPixels) / float(kSize);
    line.GetWritableParameters().startWidth = width;
    line.GetWritableParameters().endWidth = width;
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    // A white texture through the renderer's own sheet leaves the vertex colour as it is.
    Texture2D& white = MakeWhiteTexture();
    ShaderPropertySheet& sheet = *line.GetWritablePropertySheet();
    sheet.SetTextureId(GetPropertyID("_MainTex"), white.GetTextureID(), 2);
    sheet.ComputeHash();

    m_Device->SetWorldMatrix(Matrix4x4f::Identity());
    m_Device->SetViewMatrix(Matrix4x4f::Identity());
    m_Device->SetProjectionMatrix(Matrix4x4f::Identity());
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    const ShaderChannelBindings* bindings = material->SetPass(0, m_Context, 0);
    ASSERT_NE(bindings, nullptr);
    BaseRenderer* renderers[1] = {&line};
    LineRenderer::PrepareForCamera(renderers, 1, camera);
    line.Render(0, *bindings);

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
    // Rows 30 to 33 are the line's 4 pixels about the middle; 29 and 34 lie one pixel outside.
    for (int32_t x : {kSize / 4, kSize / 2, 3 * kSize / 4})
    {
        const float t = (float(x) + 0.5f) / float(kSize);
        const float expected[3] = {255.0f * (1.0f - t), 0.0f, 255.0f * t};
        for (int32_t y : {30, 33})
        {
            const std::array<int32_t, 4> p = PixelAt(pixels, kSize, x, y);
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(float(p[c]) - expected[c]), 3.0f) << "x " << x << " y " << y << " channel " << c;
        }
        for (int32_t y : {29, 34})
        {
            const std::array<int32_t, 4> p = PixelAt(pixels, kSize, x, y);
            EXPECT_EQ((std::array<int32_t, 3>{p[0], p[1], p[2]}), (std::array<int32_t, 3>{0, 255, 0}))
                << "x " << x << " y " << y;
        }
    }
}
