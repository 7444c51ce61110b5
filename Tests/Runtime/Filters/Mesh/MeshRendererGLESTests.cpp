#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

// A mesh renderer's quad drawn headless on the OpenGL ES device through its render node's own
// routine, with a material of the engine's solid-colour error shader (magenta, culling off) from
// the built data. The test projects the quad's corners itself and checks the pixels inside and
// around that rectangle.

namespace
{
constexpr int32_t kSize = 32;
constexpr uint8_t kMagenta[4] = {255, 0, 255, 255};

class MeshRendererGLESTest : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartDrawingSuite({Concrete<Mesh>(), Abstract<Renderer>(), Concrete<MeshRenderer>()}, MeshRenderer::kClassID);
    }
    static void TearDownTestSuite() { StopSceneSuite(); }

    void SetUp() override { StartScene(3, kSize, kSize, kSurfaceViewport); }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Queue.Cleanup();
        StopScene();
    }

    VertexFormatScope m_VertexFormats;
    ShaderPassContext m_Context;
    RenderNodeQueue m_Queue;
};
} // namespace

TEST_F(MeshRendererGLESTest, TheNodesQuadCoversExactlyThePixelsItsCornersProjectTo)
{
    Shader* error = nullptr;
    {
        LogCapture capture;
        error = Shader::GetErrorShader();
    }
    ASSERT_NE(error, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*error, 0);
    m_Made.push_back(material);

    // An off-centre quad in the xy plane, its two triangles wound both ways (the shader culls
    // nothing).
    Mesh& quad = Produce<Mesh>();
    const Vector3f corners[4] = {{-0.6f, -0.3f, 0}, {0.9f, -0.3f, 0}, {0.9f, 0.7f, 0}, {-0.6f, 0.7f, 0}};
    quad.SetVertices(corners, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 3, 2};
    ASSERT_TRUE(quad.SetTrianglesFromScript(triangles, 6, 0));
    MeshRenderer& renderer = Produce<MeshRenderer>();
    renderer.SetSharedMesh(PPtr<Mesh>(quad.GetInstanceID()));
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(PPtr<Mirel::Material>(material->GetInstanceID()), 0);
    const int32_t node = renderer.AddToRenderNodeQueue(m_Queue, -1, -1, 0);
    ASSERT_GE(node, 0);
    ASSERT_NE(m_Queue.nodes[node].renderCallback, nullptr);

    // The view scales and shifts what the node's (identity) world matrix places.
    static constexpr float scale[2] = {0.75f, 0.5f};
    static constexpr float shift[2] = {-0.125f, 0.25f};
    Matrix4x4f view;
    view.SetIdentity();
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(0, 0) = scale[0];
    projection.Get(1, 1) = scale[1];
    projection.Get(0, 3) = shift[0];
    projection.Get(1, 3) = shift[1];
    m_Device->SetViewMatrix(view);
    m_Device->SetProjectionMatrix(projection);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const ShaderChannelBindings* bindings = material->SetPass(0, m_Context, 0);
    ASSERT_NE(bindings, nullptr);
    m_Queue.nodes[node].renderCallback(m_Queue, uint32_t(node), *bindings, 0);

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));

    // The rectangle in pixels: clip = scale * p + shift, pixel = (clip + 1) / 2 * size, rows from
    // the bottom as the device reads them back.
    auto toPixel = [](float p, int axis) { return ((scale[axis] * p + shift[axis]) + 1.0f) * 0.5f * float(kSize); };
    const float left = toPixel(-0.6f, 0), right = toPixel(0.9f, 0);
    const float bottom = toPixel(-0.3f, 1), top = toPixel(0.7f, 1);
    int inside = 0, outside = 0;
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            // Distance of the pixel's centre from the rectangle's edges, inside positive.
            const float depth = std::min(std::min(cx - left, right - cx), std::min(cy - bottom, top - cy));
            const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
            if (depth >= 1.0f)
            {
                ++inside;
                for (int c = 0; c < 4; ++c)
                    EXPECT_LE(std::abs(int(p[c]) - int(kMagenta[c])), 1) << "inside " << x << "," << y << " " << c;
            }
            else if (depth <= -2.0f)
            {
                ++outside;
                const uint8_t clear[4] = {0, 0, 0, 255};
                for (int c = 0; c < 4; ++c)
                    EXPECT_LE(std::abs(int(p[c]) - int(clear[c])), 1) << "outside " << x << "," << y << " " << c;
            }
        }
    }
    // The rectangle spans 18 x 8 pixels, from (6.8, 17.6) to (24.8, 25.6).
    EXPECT_EQ(inside, 16 * 6);
    EXPECT_GT(outside, 0);
}
