#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/ImageFilters/CubemapFilters.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraRenderGLESScene.h"
#include "Tests/Runtime/Camera/CommandBufferWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// A camera's own turn headless on the OpenGL ES device: its clear and its sky, command buffers at
// its events, its render into a cubemap on request and the reflection probes it captures; the
// pixels are read back.

namespace
{
using namespace camera_render_gles;

// The sky's six face colours, face i drawn by pass i: +z, -z, +x, -x, +y, -y.
constexpr std::array<std::array<int32_t, 3>, 6> kFaceColors = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}}};

// One pass's program: the position through the model-view-projection matrix, one flat colour;
// with the position bound, meshes draw with it too.
std::vector<uint8_t> FlatColorRecord(const std::array<int32_t, 3>& color, bool bindPosition = false)
{
    const std::string code = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
                             "void main() { o = vec4(" +
                             std::to_string(color[0] / 255.0f) + ", " + std::to_string(color[1] / 255.0f) + ", " +
                             std::to_string(color[2] / 255.0f) + ", 1.0); }\n#endif\n";
    return ProgramRecord(code, bindPosition);
}

class CameraTurnGLESTest : public CameraRenderGLESTest
{
protected:
    // A shader of one sub-shader whose pass i draws face colour i, without depth test or write.
    Shader* MakeSixColorSkyShader(const std::array<std::array<int32_t, 3>, 6>& colors)
    {
        std::vector<std::vector<uint8_t>> records;
        std::string text = "Shader \"Test/SixColorSky\" { SubShader { Tags { \"Queue\" = \"Background\" } ";
        for (size_t face = 0; face < colors.size(); ++face)
        {
            records.push_back(FlatColorRecord(colors[face]));
            text += PassText("ZWrite Off ZTest Always Cull Off", face);
        }
        text += "} }";
        return MakeShader(text, records);
    }
};

// A camera with a solid clear reads its background colour back on every pixel of its target.
TEST_P(CameraTurnGLESTest, SolidClearFillsEveryPixel)
{
    // What the surface held before the camera drew.
    m_Device->SetRenderTarget(m_Color, m_Depth);
    m_Device->SetViewport({0, 0, kWidth, kHeight});
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    CameraManager::CullAndRenderCamera(*m_Camera);

    const std::vector<uint8_t> pixels = ReadTarget();
    const int32_t expected[4] = {51, 102, 153, 255};
    int32_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        for (size_t c = 0; c < 4; ++c)
            wrong += std::abs(int32_t(pixels[i + c]) - expected[c]) > 1 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " "
                        << int(pixels[3]);
}

// A command buffer at the camera's after-opaque event draws a quad over the left half of clip space
// in one flat colour: that half reads back the colour, the other half the camera's clear.
TEST_P(CameraTurnGLESTest, CommandBufferDrawsOverTheScene)
{
    if (GetParam() == 1)
        GTEST_SKIP() << "the test's programs are GLSL ES 3";
    const std::string code = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                             "void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }\n#endif\n"
                             "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
                             "void main() { o = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";
    Shader* shader =
        MakeShader("Shader \"Test/ClipQuad\" { SubShader { " + PassText("ZWrite Off ZTest Always Cull Off", 0) + "} }",
                   {ProgramRecord(code, true)});
    ASSERT_NE(shader, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(material);
    auto* quad = &Produce<Mesh>();
    const Vector3f corners[4] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
    quad->SetVertices(corners, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(quad->SetTrianglesFromScript(triangles, 6, 0));

    CommandBufferWriter writer;
    writer.DrawMesh(quad->GetInstanceID(), material->GetInstanceID(), 0, -1);
    m_Camera->GetCommandBuffers().GetList(Camera::kEventAfterForwardOpaque)->push_back(writer.Make("left half"));
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    CameraManager::CullAndRenderCamera(*m_Camera);
    m_Camera->GetCommandBuffers().Clear();

    const std::vector<uint8_t> pixels = ReadTarget();
    const std::array<int32_t, 4> drawn = {0, 255, 0, 255};
    const std::array<int32_t, 4> scene = {51, 102, 153, 255};
    int32_t wrong = 0;
    for (int32_t y = 1; y < kHeight - 1; y += 3)
    {
        for (int32_t x = 1; x < kWidth - 1; x += 3)
        {
            if (x == kWidth / 2 - 1 || x == kWidth / 2)
                continue;
            const std::array<int32_t, 4> expected = x < kWidth / 2 ? drawn : scene;
            const std::array<int32_t, 4> p = PixelAt(pixels, kWidth, x, y);
            for (size_t c = 0; c < 4; ++c)
                wrong += std::abs(p[c] - expected[c]) > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "left " << PixelAt(pixels, kWidth, 2, kHeight / 2)[1] << " right "
                        << PixelAt(pixels, kWidth, kWidth - 2, kHeight / 2)[2];
}

// A camera clearing with a six-sided sky of six flat colours sees the +z face at its centre when it
// looks along +z, and the +x face once turned 90 degrees to +x; an enabled sky of its own game
// object takes the render settings' place.
TEST_P(CameraTurnGLESTest, SixSidedSkyShowsTheFaceAhead)
{
    if (GetParam() == 1)
        GTEST_SKIP() << "the test sky's programs are GLSL ES 3";
    Shader* shader = MakeSixColorSkyShader(kFaceColors);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetRuntimeShader()->GetSubShader(0).GetPassCount(), 6);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(material);
    RenderSettings& settings = InstallRenderSettings();
    settings.SetSkyboxMaterialID(material->GetInstanceID());

    m_Camera->SetClearFlags(Camera::kClearSkybox);
    CameraManager::CullAndRenderCamera(*m_Camera);
    const std::array<int32_t, 3> ahead = CenterPixel();
    m_CameraObject->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, 3.14159265f / 2.0f, 0.0f)));
    CameraManager::CullAndRenderCamera(*m_Camera);
    const std::array<int32_t, 3> turned = CenterPixel();

    // The camera's own sky, its faces in the reverse order: +x shows the fourth colour.
    std::array<std::array<int32_t, 3>, 6> reversed = kFaceColors;
    std::reverse(reversed.begin(), reversed.end());
    Shader* ownShader = MakeSixColorSkyShader(reversed);
    ASSERT_NE(ownShader, nullptr);
    Mirel::Material* ownMaterial = Mirel::Material::CreateMaterial(*ownShader, 0);
    m_Made.push_back(ownMaterial);
    auto* own = static_cast<Skybox*>(AddComponent(*m_CameraObject, Skybox::kClassID));
    ASSERT_NE(own, nullptr);
    own->SetMaterial(ownMaterial);
    CameraManager::CullAndRenderCamera(*m_Camera);
    const std::array<int32_t, 3> ownTurned = CenterPixel();
    own->SetEnabled(false);
    CameraManager::CullAndRenderCamera(*m_Camera);
    const std::array<int32_t, 3> ownDisabled = CenterPixel();
    SetGlobalManager(kManagerRenderSettings, nullptr);

    EXPECT_EQ(ahead, kFaceColors[0]) << "+z";
    EXPECT_EQ(turned, kFaceColors[2]) << "+x";
    EXPECT_EQ(ownTurned, reversed[2]) << "the camera's own sky";
    EXPECT_EQ(ownDisabled, kFaceColors[2]) << "a disabled sky of its own is not used";
}

// Six walls of six flat colours around a camera at the origin, one across each axis: rendered into
// a readable Cubemap, each face's centre shows the wall on its side; the camera's target surfaces
// and field of view are its own again afterwards.
TEST_P(CameraTurnGLESTest, RenderToCubemapShowsTheWallOfEachFace)
{
    if (GetParam() == 1)
        GTEST_SKIP() << "the walls' programs are GLSL ES 3";
    // Faces +X, -X, +Y, -Y, +Z, -Z.
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<GameObject*> walls;
    for (int32_t face = 0; face < 6; ++face)
    {
        Shader* shader =
            MakeShader("Shader \"Test/Wall\" { SubShader { " + PassText("ZWrite On ZTest LEqual Cull Off", 0) + "} }",
                       {FlatColorRecord(kFaceColors[size_t(face)], true)});
        ASSERT_NE(shader, nullptr);
        Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
        m_Made.push_back(material);
        const Vector3f n = normals[face];
        const Vector3f u = std::abs(n.x) > 0.5f ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        const Vector3f v = Cross(n, u);
        auto* quad = &Produce<Mesh>();
        const Vector3f corners[4] = {n * 2.0f - u * 3.0f - v * 3.0f, n * 2.0f + u * 3.0f - v * 3.0f,
                                     n * 2.0f + u * 3.0f + v * 3.0f, n * 2.0f - u * 3.0f + v * 3.0f};
        quad->SetVertices(corners, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(quad->SetTrianglesFromScript(triangles, 6, 0));
        GameObject& holder = MakeMeshObject("Wall", *quad, *material);
        walls.push_back(&holder);
    }
    auto* cubemap = &Produce<Cubemap>();
    ASSERT_TRUE(cubemap->Resize(16, 16, kTexFormatARGB32, 0, 6, 1, nullptr));
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    m_Camera->SetFarClipPlane(20.0f);

    ASSERT_TRUE(m_Camera->RenderToCubemap(cubemap, 63));
    for (int32_t face = 0; face < 6; ++face)
    {
        const ColorRGBAf c = cubemap->GetPixel(face, 8, 8);
        EXPECT_EQ((std::array<int32_t, 3>{int32_t(std::lround(c.r * 255)), int32_t(std::lround(c.g * 255)),
                                          int32_t(std::lround(c.b * 255))}),
                  kFaceColors[size_t(face)])
            << "face " << face;
    }
    EXPECT_EQ(m_Camera->GetTargetTextureInstanceID(), 0);
    EXPECT_EQ(m_Camera->GetTargetColorBuffer(0), m_Color) << "the camera's own surfaces are kept";
    EXPECT_EQ(m_Camera->GetTargetDepthBuffer(), m_Depth);
    EXPECT_FLOAT_EQ(m_Camera->GetFieldOfView(), 60.0f);
    for (GameObject* wall : walls)
        DestroyObjectHighLevel(wall);
}

// A cube probe whose background is (0.2, 0.4, 0.6, 0) and that clears to it is captured into a
// cube render texture: every face reads back (51, 102, 153, 255), opaque whatever the alpha.
TEST_P(CameraTurnGLESTest, ProbeCaptureClearsEveryFaceToTheOpaqueBackground)
{
    constexpr int32_t kSize = 16;
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(66, "Hidden/BlitCopy"), nullptr);
    ASSERT_NE(GetReflectionProbeManager(), nullptr);
    auto* cube = &Produce<RenderTexture>();
    cube->SetWidth(kSize);
    cube->SetHeight(kSize);
    cube->SetDimension(kTexDimCube);
    cube->SetDepthFormat(0);
    ASSERT_TRUE(cube->Create());
    GameObject& probeObject = CreateGameObject("Probe", "Transform", nullptr);
    ReflectionProbe probe;
    probe.transform = probeObject.GetTransformPtr();
    probe.clearFlags = Camera::kClearSolidColor;
    probe.backgroundColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f);
    ProbeRenderTarget target;
    ProbeRenderTarget::Init(target);
    target.cubemap = cube;

    CaptureReflectionProbe(target, &probe, 63, false);
    for (int32_t face = 0; face < 6; ++face)
    {
        RenderTexture::BindAsRenderTarget(cube, 0, face, 0);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
        const uint8_t* p = &pixels[(size_t(kSize / 2) * kSize + size_t(kSize / 2)) * 4];
        const std::array<int32_t, 4> centre = {p[0], p[1], p[2], p[3]};
        const std::array<int32_t, 4> expected = {51, 102, 153, 255};
        for (size_t ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(centre[ch], expected[ch], 1) << "face " << face << " channel " << ch;
    }
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    if (Camera* camera = GetReflectionProbeManager()->CreateReflectionProbeCamera())
        DestroyObjectHighLevel(camera->GetGameObjectPtr());
    DestroyObjectHighLevel(&probeObject);
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraTurnGLESTest, testing::Values(1, 3));
} // namespace
