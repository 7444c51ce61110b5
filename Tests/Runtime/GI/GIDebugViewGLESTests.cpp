// A GI debug texture drawn over the screen by its view, headless on the OpenGL ES device with the
// built-in debug shaders from the built data, and read back: the texels where the view's layout
// puts them inside its frame, the device's viewport and matrices as they were, and nothing drawn by
// the viewer in its start state. Expected positions and colours are computed here.
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugTextures.h"
#include "Runtime/GI/Enlighten/GITextureViewer.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace gi_debug_view_tests
{
namespace
{
constexpr int32_t kSize = 16;
constexpr int32_t kTexture = 4;

class GIDebugViewGLESTest : public HeadlessGLESEngineScene
{
protected:
    static void SetUpTestSuite()
    {
        StartScreenSuite(kSize, kSize);
        StartAllEngineClasses();
    }
    static void TearDownTestSuite()
    {
        StopAllEngineClasses();
        StopScreenSuite();
    }

    void SetUp() override
    {
        if (!StartScene(3, kSize, kSize, kSurfaceViewport))
            return;
        m_Device->SetRenderTarget(m_Color, m_Depth);
        m_Device->SetViewport({0, 0, kSize, kSize});
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            ReleaseGIDebugMaterials();
            SetGlobalManager(kManagerScriptMapper, m_SavedNames);
            m_Device->SetBackBufferActive();
        }
        StopScene();
    }

    // The three debug shaders from the built data, listed by their names in a name map of the
    // test's own.
    void InstallDebugShaders()
    {
        ScriptMapper& names = Produce<ScriptMapper>();
        for (const auto& [pathID, name] : {std::pair{int64_t(10804), "Unlit/Color"},
                                           std::pair{int64_t(10805), "Hidden/GIDebug/TextureUV"},
                                           std::pair{int64_t(10806), "Hidden/GIDebug/UV1sAsPositions"}})
        {
            Shader* shader = LoadBuiltinShader(pathID);
            ASSERT_NE(shader, nullptr) << name;
            m_Made.push_back(shader);
            names.AddShader(*shader, name);
        }
        m_SavedNames = GetGlobalManager(kManagerScriptMapper);
        SetGlobalManager(kManagerScriptMapper, &names);
    }

    // A unit quad whose realtime lightmap coordinates cover the left half of the lightmap, drawn by
    // a mesh renderer of one material slot.
    MeshRenderer& MakeLeftHalfRenderer()
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(corners, 4);
        const float lightmapUV[8] = {0, 0, 0.5f, 0, 0.5f, 1, 0, 1};
        mesh.SetUV(2, lightmapUV, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetTrianglesFromScript(triangles, 6, 0));
        MeshRenderer& renderer = Produce<MeshRenderer>();
        renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
        renderer.SetMaterialCount(1);
        return renderer;
    }

    VertexFormatScope m_VertexFormats;
    Object* m_SavedNames = nullptr;

    // Texel (x, y) of the test texture, y counting from its first row.
    static std::array<int32_t, 3> TexelColor(int32_t x, int32_t y) { return {30 + 60 * x, 20 + 70 * y, 200}; }

    // A 4 x 4 albedo debug texture of the known texels.
    Texture2D& MakeAlbedoTexture()
    {
        Texture2D* texture = CreateGIOutputTexture(kTexture, kTexture, kGITextureAlbedo, "test albedo");
        EXPECT_NE(texture, nullptr);
        m_Made.push_back(texture);
        uint8_t* texels = texture->GetSharedData()->GetData();
        for (int32_t y = 0; y < kTexture; ++y)
            for (int32_t x = 0; x < kTexture; ++x)
            {
                const std::array<int32_t, 3> color = TexelColor(x, y);
                uint8_t* texel = texels + size_t(y * kTexture + x) * 4;
                texel[0] = uint8_t(color[0]), texel[1] = uint8_t(color[1]), texel[2] = uint8_t(color[2]);
                texel[3] = 255;
            }
        texture->UploadNow();
        return *texture;
    }
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// At scale 0 the texture draws at its own size with its lower-left corner at (5, 5), its first row
// at the top (the view's projection runs top-down), inside a one-pixel orange frame; nothing else
// changes, and the device's viewport and matrices are the caller's again.
TEST_F(GIDebugViewGLESTest, AnAlbedoTextureReadsBackItsTexelsInsideItsFrame)
{
    if (m_Device == nullptr)
        return;
    InstallDebugShaders();
    Texture2D& texture = MakeAlbedoTexture();

    // The viewer in its start state draws nothing, even with a GI runtime.
    {
        EnlightenRuntimeManager runtime(1);
        GITextureViewer viewer;
        DrawGITextureViewer(viewer);
        EXPECT_EQ(viewer.texture, nullptr);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                ASSERT_TRUE(Near(PixelAt(pixels, kSize, x, y), {0, 0, 0})) << x << ", " << y;
    }

    const RectInt viewport = m_Device->GetViewport();
    Matrix4x4f projection;
    projection.SetOrtho(-2, 2, -1, 1, 0.5f, 7.0f);
    Matrix4x4f view;
    view.SetTranslate({1, 2, 3});
    Matrix4x4f world;
    world.SetTranslate({-3, 0, 0});
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    DrawGIDebugTextureView(&texture, 1, nullptr, kGITextureAlbedo, 0.0f);
    EXPECT_EQ(m_Device->GetViewport(), viewport);
    EXPECT_TRUE(SameMatrix(m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(m_Device->GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(m_Device->GetProjectionMatrix(), projection));

    const GIDebugViewLayout layout = ComputeGIDebugViewLayout(kTexture, kTexture, kSize, kSize, 0.0f);
    ASSERT_EQ(layout.texture, (RectInt{5, 5, kTexture, kTexture}));
    const std::array<int32_t, 3> orange = ColorBytes(layout.frameColor);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
    // Read-back rows count from the bottom: texel row y lies at the texture rect's top minus y.
    for (int32_t y = 0; y < kTexture; ++y)
        for (int32_t x = 0; x < kTexture; ++x)
            EXPECT_TRUE(Near(PixelAt(pixels, kSize, layout.texture.x + x, layout.texture.y + kTexture - 1 - y),
                             TexelColor(x, y)))
                << "texel " << x << ", " << y;
    const RectInt& frame = layout.frame;
    for (int32_t i = 0; i < frame.width; ++i)
    {
        EXPECT_TRUE(Near(PixelAt(pixels, kSize, frame.x + i, frame.y), orange)) << "bottom " << i;
        EXPECT_TRUE(Near(PixelAt(pixels, kSize, frame.x + i, frame.y + frame.height - 1), orange)) << "top " << i;
        EXPECT_TRUE(Near(PixelAt(pixels, kSize, frame.x, frame.y + i), orange)) << "left " << i;
        EXPECT_TRUE(Near(PixelAt(pixels, kSize, frame.x + frame.width - 1, frame.y + i), orange)) << "right " << i;
    }
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{10, 10}, std::pair{3, 6}, std::pair{6, 10}, std::pair{15, 0}})
        EXPECT_TRUE(Near(PixelAt(pixels, kSize, x, y), {0, 0, 0})) << "outside " << x << ", " << y;
}
// Scaled by 1 on the 16 x 16 screen the 4 x 4 texture fills 6 x 6 pixels in a white frame; a mesh
// renderer's realtime lightmap layout (no mapping entry: the whole lightmap) tints the left half of
// the view with the overlay colour, blended by its alpha, and leaves the right half as it was.
TEST_F(GIDebugViewGLESTest, ScaledTheViewFillsTheScreenAndTheRenderersLayoutTintsItsTriangles)
{
    if (m_Device == nullptr)
        return;
    InstallDebugShaders();
    Texture2D& texture = MakeAlbedoTexture();
    MeshRenderer& renderer = MakeLeftHalfRenderer();
    const GIDebugViewLayout layout = ComputeGIDebugViewLayout(kTexture, kTexture, kSize, kSize, 1.0f);
    ASSERT_EQ(layout.texture, (RectInt{5, 5, 6, 6}));

    DrawGIDebugTextureView(&texture, 1, nullptr, kGITextureAlbedo, 1.0f);
    std::vector<uint8_t> plain;
    ASSERT_TRUE(ReadPixels(plain, kSize, kSize));
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawGIDebugTextureView(&texture, 1, &renderer, kGITextureAlbedo, 1.0f);
    std::vector<uint8_t> layered;
    ASSERT_TRUE(ReadPixels(layered, kSize, kSize));

    const RectInt& frame = layout.frame;
    for (int32_t i = 0; i < frame.width; ++i)
        for (const auto& [x, y] : {std::pair{frame.x + i, frame.y}, std::pair{frame.x, frame.y + i},
                                   std::pair{frame.x + i, frame.y + frame.height - 1},
                                   std::pair{frame.x + frame.width - 1, frame.y + i}})
            EXPECT_TRUE(Near(PixelAt(plain, kSize, x, y), {255, 255, 255})) << "frame " << x << ", " << y;
    const ColorRGBAf overlay = kGIDebugOverlayColor;
    for (int32_t y = 0; y < layout.texture.height; ++y)
        for (int32_t x = 0; x < layout.texture.width; ++x)
        {
            const int32_t px = layout.texture.x + x, py = layout.texture.y + y;
            const std::array<int32_t, 4> under = PixelAt(plain, kSize, px, py);
            std::array<int32_t, 3> expected = {under[0], under[1], under[2]};
            if (x < layout.texture.width / 2)
                for (int c = 0; c < 3; ++c)
                    expected[size_t(c)] =
                        int32_t(std::lround(float(under[size_t(c)]) * (1.0f - overlay.a) + 255.0f * overlay[c] * overlay.a));
            EXPECT_TRUE(Near(PixelAt(layered, kSize, px, py), expected)) << x << ", " << y;
        }
}
} // namespace
} // namespace gi_debug_view_tests
