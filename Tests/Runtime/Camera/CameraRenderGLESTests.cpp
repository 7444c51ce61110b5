#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/ImageFilters/CubemapFilters.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/LightAttenuationCurve.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Camera/CommandBufferWriter.h"
#include "Tests/Runtime/Camera/GoldenLitFrame.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

// Cameras culled and rendered headless on the OpenGL ES device into their own colour and depth
// surfaces, as a camera's turn in the player renders them; the pixels are read back.

namespace
{
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;
// GLSL that every OpenGL ES level makes.
constexpr int32_t kGLSLType = 5;

// The sky's six face colours, face i drawn by pass i: +z, -z, +x, -x, +y, -y.
constexpr std::array<std::array<int32_t, 3>, 6> kFaceColors = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}}};

// A program of both stages as one sub-program record; with the position bound, meshes feed it their
// vertices (immediate-mode drawing needs no binding).
std::vector<uint8_t> ProgramRecord(const std::string& code, bool bindPosition = false)
{
    BinaryRecordWriting::Bytes record;
    record.Header(kGLSLType).Word(0).Text(code).Word(0);
    if (bindPosition)
        record.Word(1).Word(0).Word(0);
    else
        record.Word(0);
    record.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

// The caster: positions through the model-view-projection matrix, nothing but depth.
constexpr const char kCasterProgram[] =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
    "void main() { o = vec4(0.0); }\n#endif\n";
// The read-back: the 0-1 quad over the target, the depth texture's value packed into four bytes.
constexpr const char kDepthReadProgram[] =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nout highp vec2 uv;\n"
    "void main() { uv = _glesVertex.xy; gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nuniform highp sampler2D _CameraDepthTexture;\n"
    "in highp vec2 uv;\nout vec4 o;\n"
    "void main() { float d = min(texture(_CameraDepthTexture, uv).r, 0.99999);\n"
    "  vec4 e = fract(d * vec4(1.0, 255.0, 65025.0, 16581375.0));\n"
    "  o = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0); }\n#endif\n";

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

// The lit test shader's program: albedo x (ambient + light x max(0, n . l)), the ambient being the
// constant term of the probe the forward base pass sets.
std::string LitProgram(const std::array<float, 3>& albedo)
{
    // GLSL ES 1.00, which both levels compile.
    return "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\nvarying highp vec3 n;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           "  n = (_Object2World * vec4(_glesNormal, 0.0)).xyz; }\n#endif\n"
           "#ifdef FRAGMENT\nprecision highp float;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
           "uniform highp vec4 _LightColor0;\nuniform highp vec4 mirel_SHAr;\nuniform highp vec4 mirel_SHAg;\n"
           "uniform highp vec4 mirel_SHAb;\nvarying highp vec3 n;\n"
           "void main() { vec3 ambient = vec3(mirel_SHAr.w, mirel_SHAg.w, mirel_SHAb.w);\n"
           "  float d = max(0.0, dot(normalize(n), _WorldSpaceLightPos0.xyz));\n"
           "  gl_FragColor = vec4(vec3(" +
           std::to_string(albedo[0]) + ", " + std::to_string(albedo[1]) + ", " + std::to_string(albedo[2]) +
           ") * (ambient + _LightColor0.rgb * d), 1.0); }\n#endif\n";
}

// The program record with positions and normals bound.
std::vector<uint8_t> LitRecord(const std::array<float, 3>& albedo)
{
    BinaryRecordWriting::Bytes record;
    record.Header(kGLSLType).Word(0).Text(LitProgram(albedo)).Word(0);
    record.Word(2).Word(0).Word(0).Word(1).Word(2);
    record.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

class CameraRenderGLESTest : public HeadlessGLESScene, public testing::WithParamInterface<int32_t>
{
protected:
    static void SetUpTestSuite()
    {
        HeadlessGLES::SetUpTestSuite();
        InitializeCorvanGlobals();
        StartAllEngineClasses();
        StartScreen(kWidth, kHeight);
        CreateCameraManager();
        CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
    }
    static void TearDownTestSuite()
    {
        DestroyJobSystem();
        ReleaseCameraManager();
        ReleaseScreenManager();
        StopAllEngineClasses();
        CleanupCorvanGlobals();
        HeadlessGLES::TearDownTestSuite();
    }

    void SetUp() override
    {
        HeadlessGLES::SetUp();
        if (IsSkipped())
            return;
        StartDevice(GetParam());
        if (m_Device == nullptr)
            return;
        MakeSurfaces(kWidth, kHeight);
        m_Object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_Object->QueryComponent<Camera>();
        RenderSurfaceBase* const colors[1] = {m_Color};
        ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, colors, m_Depth, nullptr));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DestroyObjectHighLevel(m_Object);
            for (auto made = m_Made.rbegin(); made != m_Made.rend(); ++made)
                DestroySingleObject(*made);
            DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
            DestroyTempBufferPool();
            LogCapture capture;
            m_Device->SetBackBufferActive();
        }
        HeadlessGLESScene::TearDown();
    }

    // One pass of the given state whose two programs are record index.
    static std::string PassText(const std::string& state, size_t index)
    {
        const std::string i = std::to_string(index);
        return "Pass { " + state + " Program \"vp\" { SubProgram \"gles3\" { GpuProgramIndex " + i +
               " } } Program \"fp\" { SubProgram \"gles3\" { GpuProgramIndex " + i + " } } } ";
    }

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

    Shader* MakeShader(const std::string& text, const std::vector<std::vector<uint8_t>>& records)
    {
        auto* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_Made.push_back(shader);
        shader->GetSubProgramBlob() = BinaryRecordWriting::Blob(records);
        shader->SetIsPersistent(true);
        std::vector<int32_t> dependencies;
        ShaderErrors errors;
        Corvan::ParserShader* parsed = nullptr;
        Corvan::RuntimeShader* tree = ParseAndBuildShader(text.data(), text.size(), dependencies, false, parsed, errors,
                                                          m_Device->GetRenderer(), shader);
        Corvan::DestroyParserShader(parsed);
        EXPECT_FALSE(errors.HasErrors());
        if (tree == nullptr)
            return nullptr;
        shader->SetRuntimeShader(tree);
        shader->SelectActiveSubShader();
        return shader;
    }

    std::array<int32_t, 3> CenterPixel()
    {
        const std::array<int32_t, 4> p = PixelAt(ReadTarget(), kWidth, kWidth / 2, kHeight / 2);
        return {p[0], p[1], p[2]};
    }

    // A game object drawing the mesh with the material through a mesh renderer.
    static GameObject& MakeMeshObject(const char* name, Mesh& mesh, Mirel::Material& material)
    {
        GameObject& holder = CreateGameObject(name, "Transform", "MeshRenderer", nullptr);
        auto& renderer = *holder.QueryComponent<MeshRenderer>();
        renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
        return holder;
    }

    // Render settings of the test's own, installed as the scene's.
    RenderSettings& InstallRenderSettings()
    {
        auto* settings =
            static_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(settings);
        SetGlobalManager(kManagerRenderSettings, settings);
        return *settings;
    }

    std::vector<uint8_t> ReadTarget()
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        return pixels;
    }

    // The meshes' vertex formats, which the device tests' main does not start.
    VertexFormatScope m_VertexFormats;
    GameObject* m_Object = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Object*> m_Made;
    static inline Mirel::Material* s_ReadMaterial = nullptr;
    static inline RenderSurfaceBase* s_ReadColor = nullptr;
    static inline std::array<int32_t, 4> s_Encoded = {};
    static inline bool s_Read = false;
};

// A camera with a solid clear reads its background colour back on every pixel of its target.
TEST_P(CameraRenderGLESTest, SolidClearFillsEveryPixel)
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
TEST_P(CameraRenderGLESTest, CommandBufferDrawsOverTheScene)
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
    auto* quad = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(quad);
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
TEST_P(CameraRenderGLESTest, SixSidedSkyShowsTheFaceAhead)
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
    m_Object->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, 3.14159265f / 2.0f, 0.0f)));
    CameraManager::CullAndRenderCamera(*m_Camera);
    const std::array<int32_t, 3> turned = CenterPixel();

    // The camera's own sky, its faces in the reverse order: +x shows the fourth colour.
    std::array<std::array<int32_t, 3>, 6> reversed = kFaceColors;
    std::reverse(reversed.begin(), reversed.end());
    Shader* ownShader = MakeSixColorSkyShader(reversed);
    ASSERT_NE(ownShader, nullptr);
    Mirel::Material* ownMaterial = Mirel::Material::CreateMaterial(*ownShader, 0);
    m_Made.push_back(ownMaterial);
    auto* own = static_cast<Skybox*>(AddComponent(*m_Object, Skybox::kClassID));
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

// A camera with a depth texture mode renders "_CameraDepthTexture": at the centre, where a quad
// of a material with a shadow-caster pass lies 5 units ahead, the value is the depth the test's own
// projection gives that distance.
TEST_P(CameraRenderGLESTest, DepthTextureHoldsTheQuadsProjectedDepth)
{
    if (GetParam() == 1)
        GTEST_SKIP() << "the test's programs are GLSL ES 3";
    const std::string state = "ZWrite On ZTest LEqual Cull Off";
    Shader* caster = MakeShader("Shader \"Test/DepthCaster\" { SubShader { " +
                                    PassText("Tags { \"LightMode\" = \"ShadowCaster\" } " + state, 0) + "} }",
                                {ProgramRecord(kCasterProgram, true)});
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(caster->GetShadowCasterPass(), nullptr);
    Shader* reader =
        MakeShader("Shader \"Test/DepthRead\" { SubShader { " + PassText("ZWrite Off ZTest Always Cull Off", 0) + "} }",
                   {ProgramRecord(kDepthReadProgram)});
    ASSERT_NE(reader, nullptr);
    Mirel::Material* casterMaterial = Mirel::Material::CreateMaterial(*caster, 0);
    m_Made.push_back(casterMaterial);
    s_ReadMaterial = Mirel::Material::CreateMaterial(*reader, 0);
    m_Made.push_back(s_ReadMaterial);

    auto* quad = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(quad);
    const Vector3f corners[4] = {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}};
    quad->SetVertices(corners, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(quad->SetTrianglesFromScript(triangles, 6, 0));
    GameObject& holder = MakeMeshObject("Quad", *quad, *casterMaterial);
    holder.GetTransform().SetPosition(Vector3f(0, 0, 5));

    m_Camera->SetFarClipPlane(20.0f);
    m_Camera->SetDepthTextureMode(1);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    s_ReadColor = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kWidth, kHeight, 1, 1, kTexDim2D,
                                                     kRenderTextureARGB32, 0);
    s_Encoded = {};
    s_Read = false;
    // Read while the render still holds the texture.
    static CameraScriptHooks hooks;
    hooks.postRender = [](Camera& camera) {
        if (camera.GetDepthTexture() == nullptr)
            return;
        GfxDevice& device = GetGfxDevice();
        device.SetRenderTarget(s_ReadColor, nullptr);
        device.SetViewport({0, 0, kWidth, kHeight});
        const ShaderChannelBindings* bindings = s_ReadMaterial->SetPass(0, GetGlobalShaderPassContext(), 0);
        if (bindings == nullptr)
            return;
        device.ImmediateBegin(kPrimitiveTriangles, bindings);
        const float quadCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (const auto& corner : quadCorners)
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        device.ImmediateEnd();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
        ImageReference image(kTexFormatRGBA32, kWidth, kHeight, kWidth * 4, pixels.data());
        s_Read = device.ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0);
        const uint8_t* p = &pixels[(size_t(kHeight / 2) * kWidth + size_t(kWidth / 2)) * 4];
        s_Encoded = {p[0], p[1], p[2], p[3]};
        RenderSurfaceBase* color = camera.GetTargetColorBuffer(0);
        device.SetRenderTarget(color, camera.GetTargetDepthBuffer());
    };
    SetCameraScriptHooks(&hooks);
    CameraManager::CullAndRenderCamera(*m_Camera);
    SetCameraScriptHooks(nullptr);
    m_Device->DestroyRenderSurface(s_ReadColor);
    DestroyObjectHighLevel(&holder);

    ASSERT_TRUE(s_Read);
    const double value = s_Encoded[0] / 255.0 + s_Encoded[1] / (255.0 * 255.0) + s_Encoded[2] / (255.0 * 65025.0) +
                         s_Encoded[3] / (255.0 * 16581375.0);
    // The quad 5 units ahead, in camera space z = -5, through the camera's projection to window
    // depth in 0-1.
    const Matrix4x4f& projection = m_Camera->GetProjectionMatrix();
    const double clipZ = projection[10] * -5.0 + projection[14];
    const double clipW = projection[11] * -5.0 + projection[15];
    const double expected = clipZ / clipW * 0.5 + 0.5;
    EXPECT_NEAR(value, expected, 1e-3);
    EXPECT_GT(expected, 0.9) << "a depth well away from the cleared 1 and from 0";
}

// The golden lit frame: a 320 x 200 camera with a solid clear, one directional light, flat
// ambient, two boxes on a ground plane, drawn by a lit shader's forward base pass. The test casts a
// ray through every pixel centre against the boxes and the plane and shades the nearest hit with
// the shader's formula; pixels within 2 of a silhouette are not compared; a red light changes only
// the red channel of lit pixels.
TEST_P(CameraRenderGLESTest, GoldenLitFrameMatchesRayCastScene)
{
    constexpr int32_t kGoldenWidth = golden_lit::kWidth;
    constexpr int32_t kGoldenHeight = golden_lit::kHeight;
    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kGoldenWidth, kGoldenHeight, 1, 1, kTexDim2D,
                                           kRenderTextureARGB32, 0);
    RenderSurfaceBase* depth = m_Device->CreateRenderDepthSurface(0, kGoldenWidth, kGoldenHeight, 1, kTexDim2D, 2, 0);
    RenderSurfaceBase* const colors[1] = {color};
    ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, colors, depth, nullptr));

    const std::vector<golden_lit::Box>& boxes = golden_lit::Boxes();
    // A unit box: 24 vertices, each face with its own normal.
    auto* cube = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(cube);
    {
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<int32_t> triangles;
        for (int32_t axis = 0; axis < 3; ++axis)
            for (float sign : {-1.0f, 1.0f})
            {
                Vector3f normal(0, 0, 0);
                (&normal.x)[axis] = sign;
                const int32_t u = (axis + 1) % 3;
                const int32_t v = (axis + 2) % 3;
                const int32_t base = int32_t(positions.size());
                for (const auto& corner : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                {
                    Vector3f p = normal;
                    (&p.x)[u] = corner[0];
                    (&p.x)[v] = corner[1];
                    positions.push_back(p);
                    normals.push_back(normal);
                }
                for (int32_t index : {0, 1, 2, 0, 2, 3})
                    triangles.push_back(base + index);
            }
        cube->SetVertices(positions.data(), uint32_t(positions.size()));
        cube->SetNormals(normals.data(), uint32_t(normals.size()));
        ASSERT_TRUE(cube->SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0));
    }
    std::vector<GameObject*> holders;
    for (const golden_lit::Box& box : boxes)
    {
        // One program record for both levels' sub-programs.
        const std::string programs = "{ SubProgram \"gles\" { GpuProgramIndex 0 } "
                                     "SubProgram \"gles3\" { GpuProgramIndex 0 } } ";
        Shader* shader = MakeShader("Shader \"Test/GoldenLit\" { SubShader { Pass { Tags { \"LightMode\" = "
                                    "\"FORWARDBASE\" } Cull Off Program \"vp\" " +
                                        programs + "Program \"fp\" " + programs + "} } }",
                                    {LitRecord(box.albedo)});
        ASSERT_NE(shader, nullptr);
        Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
        m_Made.push_back(material);
        GameObject& holder = MakeMeshObject("Box", *cube, *material);
        holders.push_back(&holder);
        holder.GetTransform().SetPosition(box.center);
        holder.GetTransform().SetLocalScale(box.extent);
    }

    RenderSettings& settings = InstallRenderSettings();
    settings.SetAmbientLight(
        ColorRGBAf(golden_lit::kAmbientColor[0], golden_lit::kAmbientColor[1], golden_lit::kAmbientColor[2], 1.0f));
    GameObject& lightObject = CreateGameObject("Light", "Transform", "Light", nullptr);
    holders.push_back(&lightObject);
    lightObject.GetTransform().SetRotation(EulerToQuaternion(golden_lit::kLightEuler));
    Light& light = *lightObject.QueryComponent<Light>();
    light.GetWritableLightData().m_Type = kLightDirectional;
    light.UpdateDerivedData();

    m_Object->GetTransform().SetPosition(golden_lit::kCameraPosition);
    m_Object->GetTransform().SetRotation(EulerToQuaternion(golden_lit::kCameraEuler));
    m_Camera->SetFieldOfView(golden_lit::kFieldOfView);
    m_Camera->SetFarClipPlane(golden_lit::kFarClip);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(
        ColorRGBAf(golden_lit::kBackground[0], golden_lit::kBackground[1], golden_lit::kBackground[2], 1.0f));

    // The view as the evaluation sees it: the camera's own projection, the light's direction and
    // colour as the light computed them, and the constant term of the ambient probe.
    const SphericalHarmonicsL2& probe = settings.GetAmbientProbe();
    golden_lit::View view;
    view.origin = m_Object->GetTransform().GetPosition();
    view.rotation = m_Object->GetTransform().GetRotation();
    view.projectionX = m_Camera->GetProjectionMatrix().Get(0, 0);
    view.projectionY = m_Camera->GetProjectionMatrix().Get(1, 1);
    view.toLight = lightObject.GetTransform().TransformDirection(Vector3f(0, 0, -1));
    view.ambient = {probe.sh[0] - probe.sh[6], probe.sh[9] - probe.sh[15], probe.sh[18] - probe.sh[24]};

    std::vector<uint8_t> previous;
    for (const std::array<float, 3>& lightColor : {golden_lit::kWhiteLight, golden_lit::kRedLight})
    {
        light.SetColor(ColorRGBAf(lightColor[0], lightColor[1], lightColor[2], 1.0f));
        CameraManager::CullAndRenderCamera(*m_Camera);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kGoldenWidth, kGoldenHeight));

        const float* shaded = light.GetLightData().vertexLight.color;
        view.lightColor = {shaded[0], shaded[1], shaded[2]};
        const golden_lit::Comparison result = golden_lit::Compare(view, pixels);
        EXPECT_EQ(result.wrong, 0) << "of " << result.compared << "; first " << result.firstWrong;
        EXPECT_GT(result.compared, kGoldenWidth * kGoldenHeight / 2);
        EXPECT_GT(result.lit, kGoldenWidth * kGoldenHeight / 4) << "the light reaches much of the frame";
        // Red light after a white one: green and blue keep only the ambient's share.
        if (!previous.empty())
        {
            EXPECT_EQ(golden_lit::UnlitGreenBlueChanges(view, pixels, previous), 0)
                << "unlit pixels do not change with the light's colour";
        }
        previous = pixels;
    }

    SetGlobalManager(kManagerRenderSettings, nullptr);
    for (GameObject* holder : holders)
        DestroyObjectHighLevel(holder);
    RenderSurfaceBase* const own[1] = {m_Color};
    ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, own, m_Depth, nullptr));
    m_Device->SetBackBufferActive();
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// The forward loop's light terms on a white quad facing the camera: a directional main light and a
// point light, drawn with a test shader whose base pass outputs the main light's N.L x
// "_LightColor0" plus the four vertex lanes' point-light formula, and whose additive pass outputs a
// per-pixel light's N.L x "_LightColor0" x the attenuation texture at d^2 / range^2 (through
// "_LightMatrix0"). Five pixels match the values computed here from the light settings: with the
// point light per-pixel (render mode 1) through the attenuation curve, and with it per-vertex
// (render mode 2) through the vertex lanes' 1 / (1 + 25 d^2 / range^2). The ramp reads as alpha
// in both its 16-bit and its 8-bit form.
TEST_P(CameraRenderGLESTest, ForwardBaseAndAddLightTermsMatchTheLightSettings)
{
    // The built-in textures of this test's device.
    DestroyBuiltinTexturesForTesting();
    GetBuiltinTextures();
    ASSERT_NE(GetAttenuationTexture(), nullptr);
    const std::string programs = "{ SubProgram \"gles\" { GpuProgramIndex 0 } "
                                 "SubProgram \"gles3\" { GpuProgramIndex 0 } } ";
    const std::string addPrograms = "{ SubProgram \"gles\" { GpuProgramIndex 1 } "
                                    "SubProgram \"gles3\" { GpuProgramIndex 1 } } ";
    const std::string vertex =
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n"
        "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\nvarying highp vec3 n;\n"
        "varying highp vec3 w;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
        "  w = (_Object2World * _glesVertex).xyz; n = (_Object2World * vec4(_glesNormal, 0.0)).xyz; }\n#endif\n";
    const std::string base =
        vertex +
        "#ifdef FRAGMENT\nprecision highp float;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
        "uniform highp vec4 _LightColor0;\nuniform highp vec4 mirel_4LightPosX0;\nuniform highp vec4 mirel_4LightPosY0;\n"
        "uniform highp vec4 mirel_4LightPosZ0;\nuniform highp vec4 mirel_4LightAtten0;\n"
        "uniform highp vec4 mirel_LightColor0;\nuniform highp vec4 mirel_LightColor1;\n"
        "uniform highp vec4 mirel_LightColor2;\nuniform highp vec4 mirel_LightColor3;\n"
        "varying highp vec3 n;\nvarying highp vec3 w;\n"
        "void main() { vec3 N = normalize(n);\n"
        "  vec3 c = _LightColor0.rgb * max(0.0, dot(N, _WorldSpaceLightPos0.xyz));\n"
        "  vec4 tx = mirel_4LightPosX0 - w.x; vec4 ty = mirel_4LightPosY0 - w.y; vec4 tz = mirel_4LightPosZ0 - w.z;\n"
        "  vec4 l2 = tx * tx + ty * ty + tz * tz;\n"
        "  vec4 ndl = max(vec4(0.0), (tx * N.x + ty * N.y + tz * N.z) * inversesqrt(max(l2, vec4(1e-6))));\n"
        "  vec4 d = ndl / (1.0 + l2 * mirel_4LightAtten0);\n"
        "  c += mirel_LightColor0.rgb * d.x + mirel_LightColor1.rgb * d.y + mirel_LightColor2.rgb * d.z +\n"
        "       mirel_LightColor3.rgb * d.w;\n"
        "  gl_FragColor = vec4(c, 1.0); }\n#endif\n";
    const std::string add =
        vertex +
        "#ifdef FRAGMENT\nprecision highp float;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
        "uniform highp vec4 _LightColor0;\nuniform highp mat4 _LightMatrix0;\nuniform highp sampler2D _LightTexture0;\n"
        "varying highp vec3 n;\nvarying highp vec3 w;\n"
        "void main() { vec3 L = normalize(_WorldSpaceLightPos0.xyz - w);\n"
        "  vec3 lc = (_LightMatrix0 * vec4(w, 1.0)).xyz; float x = dot(lc, lc);\n"
        "  float a = texture2D(_LightTexture0, vec2(x, x)).a;\n"
        "  gl_FragColor = vec4(_LightColor0.rgb * max(0.0, dot(normalize(n), L)) * a, 1.0); }\n#endif\n";
    const auto record = [](const std::string& code) {
        BinaryRecordWriting::Bytes bytes;
        bytes.Header(kGLSLType).Word(0).Text(code).Word(0);
        bytes.Word(2).Word(0).Word(0).Word(1).Word(2);
        bytes.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
        return bytes.data;
    };
    Shader* shader = MakeShader("Shader \"Test/ForwardTerms\" { SubShader { "
                                "Pass { Tags { \"LightMode\" = \"FORWARDBASE\" } Cull Off Program \"vp\" " +
                                    programs + "Program \"fp\" " + programs +
                                    "} Pass { Tags { \"LightMode\" = \"FORWARDADD\" } Cull Off ZWrite Off Blend One One "
                                    "Program \"vp\" " +
                                    addPrograms + "Program \"fp\" " + addPrograms + "} } }",
                                {record(base), record(add)});
    ASSERT_NE(shader, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(material);

    // A quad at z = 0 facing the camera (normal -z), wider than the view.
    auto* quad = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(quad);
    const Vector3f positions[4] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    quad->SetVertices(positions, 4);
    quad->SetNormals(normals, 4);
    ASSERT_TRUE(quad->SetTrianglesFromScript(triangles, 6, 0));
    std::vector<GameObject*> holders;
    GameObject& holder = MakeMeshObject("Quad", *quad, *material);
    holders.push_back(&holder);

    RenderSettings& settings = InstallRenderSettings();
    settings.SetAmbientLight(ColorRGBAf(0, 0, 0, 1));

    GameObject& sunObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
    holders.push_back(&sunObject);
    sunObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.4f, 0.5f, 0.0f)));
    Light& sun = *sunObject.QueryComponent<Light>();
    sun.GetWritableLightData().m_Type = kLightDirectional;
    sun.SetColor(ColorRGBAf(0.5f, 0.4f, 0.3f, 1.0f));
    sun.UpdateDerivedData();

    GameObject& lampObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    holders.push_back(&lampObject);
    const Vector3f lampPosition(0.8f, 0.4f, -1.5f);
    lampObject.GetTransform().SetPosition(lampPosition);
    Light& lamp = *lampObject.QueryComponent<Light>();
    lamp.GetWritableLightData().m_Type = kLightPoint;
    lamp.SetColor(ColorRGBAf(0.45f, 0.55f, 0.6f, 1.0f));
    lamp.SetRange(5.0f);

    m_Object->GetTransform().SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    m_Object->GetTransform().SetRotation(Quaternionf::identity());
    m_Camera->SetFieldOfView(60.0f);
    m_Camera->SetFarClipPlane(50.0f);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));

    const Vector3f toSun = sunObject.GetTransform().TransformDirection(Vector3f(0, 0, -1));
    const Transform& eye = m_Object->GetTransform();
    const Vector3f origin = eye.GetPosition();
    const Vector3f normal(0, 0, -1);
    // Where pixel (px, py)'s centre ray meets the quad.
    const auto hit = [&](int32_t px, int32_t py) {
        const Matrix4x4f& projection = m_Camera->GetProjectionMatrix();
        const float x = ((px + 0.5f) / kWidth * 2.0f - 1.0f) / projection.Get(0, 0);
        const float y = ((py + 0.5f) / kHeight * 2.0f - 1.0f) / projection.Get(1, 1);
        const Vector3f direction = eye.TransformDirection(Vector3f(x, y, 1.0f));
        return origin + direction * (-origin.z / direction.z);
    };
    const std::array<std::array<int32_t, 2>, 5> samples = {
        {{kWidth / 2, kHeight / 2}, {kWidth / 2 + 6, kHeight / 2 + 4}, {kWidth / 2 - 8, kHeight / 2 - 5},
         {kWidth / 2 + 12, kHeight / 2 - 8}, {kWidth / 2 - 4, kHeight / 2 + 9}}};

    for (const int32_t mode : {1, 2})
    {
        lamp.GetWritableLightData().m_RenderMode = mode;
        lamp.UpdateDerivedData();
        // The shader reads the four vertex lanes whether or not any are set: start them dark.
        for (const char* name : {"mirel_LightColor0", "mirel_LightColor1", "mirel_LightColor2", "mirel_LightColor3"})
            m_Device->GetBuiltinParamValues().Vector(FindVectorParam(name)) = {0, 0, 0, 0};
        CameraManager::CullAndRenderCamera(*m_Camera);
        const std::vector<uint8_t> pixels = ReadTarget();
        const float* sunColor = sun.GetLightData().vertexLight.color;
        const float* lampColor = lamp.GetLightData().vertexLight.color;
        for (const auto& sample : samples)
        {
            const Vector3f p = hit(sample[0], sample[1]);
            const Vector3f toLamp = lampPosition - p;
            const float squared = Dot(toLamp, toLamp);
            const float nDotL = std::max(0.0f, Dot(normal, toLamp) / std::sqrt(squared));
            const float falloff = mode == 1 ? LightAttenuationCurve(squared / 25.0f)
                                            : 1.0f / (1.0f + squared * 25.0f / 25.0f);
            const float sunTerm = std::max(0.0f, Dot(normal, toSun));
            const uint8_t* got = &pixels[(size_t(sample[1]) * kWidth + size_t(sample[0])) * 4];
            for (int32_t ch = 0; ch < 3; ++ch)
            {
                const float expected = std::min(1.0f, sunColor[ch] * sunTerm + lampColor[ch] * nDotL * falloff);
                EXPECT_NEAR(int32_t(got[ch]), expected * 255.0f, 3.0f)
                    << "mode " << mode << " pixel " << sample[0] << "," << sample[1] << " channel " << ch;
            }
        }
    }

    SetGlobalManager(kManagerRenderSettings, nullptr);
    for (GameObject* h : holders)
        DestroyObjectHighLevel(h);
    DestroyBuiltinTexturesForTesting();
}

// The engine's shaders loaded from the built data by their local ids and listed under their names
// in a name map of the test's own, for as long as the scope lives.
class BuiltinShaderScope
{
public:
    BuiltinShaderScope()
    {
        LoadPlayerBuiltinResources();
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
    }
    ~BuiltinShaderScope()
    {
        Graphics::ReleaseBlitMaterial();
        ReleaseScreenSpaceShadowMaterial();
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        for (Shader* shader : m_Loaded)
            DestroySingleObject(shader);
        UnloadPlayerBuiltinResources();
    }
    BuiltinShaderScope(const BuiltinShaderScope&) = delete;
    BuiltinShaderScope& operator=(const BuiltinShaderScope&) = delete;

    Shader* Load(int64_t pathID, const char* name)
    {
        Shader* shader = LoadBuiltinShader(pathID);
        if (shader == nullptr || !shader->IsSupported())
            return nullptr;
        m_Loaded.push_back(shader);
        m_Mapper->AddShader(*shader, name);
        return shader;
    }

private:
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Loaded;
};

// A unit cube floating over a plane under a hard-shadowed directional light shining straight
// down, drawn by the forward loop with a test shader whose base pass outputs albedo x (ambient +
// shadow x N.L x "_LightColor0") from "_ShadowMapTexture" through "_World2Shadow", and whose
// caster pass the shadow map draws; then with the built-in "Standard" material of the same colour,
// reading its map itself and, where the device makes depth textures, through the built-in
// screen-space collection; the plane casts no shadow. With native comparison forced on
// (a compared map read by a shadow sampler) and off (a depth map compared in the shader): pixels
// whose centre ray meets the plane inside the cube's footprint read albedo x ambient, the others
// on the plane albedo x (ambient + light), two pixels and a little of the plane away from the
// footprint's edge and from the cube; a light of shadow type 0 leaves both lit, and so does a
// device without shadow samplers, which casts no shadows.
TEST_P(CameraRenderGLESTest, CubeShadowsThePlaneBelowItUnderADirectionalLight)
{
    constexpr int32_t kShadowWidth = 160;
    constexpr int32_t kShadowHeight = 120;
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const GraphicsCapabilities savedCaps = caps;
    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kShadowWidth, kShadowHeight, 1, 1, kTexDim2D,
                                           kRenderTextureARGB32, 0);
    RenderSurfaceBase* depth = m_Device->CreateRenderDepthSurface(0, kShadowWidth, kShadowHeight, 1, kTexDim2D, 2, 0);
    RenderSurfaceBase* const colors[1] = {color};
    ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, colors, depth, nullptr));

    auto* quality =
        static_cast<QualitySettings*>(ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(quality);
    quality->ResetToDefaults();
    QualitySettings* savedQuality = GetQualitySettingsIfLoaded();
    SetGlobalManager(kManagerQualitySettings, quality);
    QualitySetting& level = const_cast<QualitySetting&>(quality->GetCurrent());
    level.shadows = 1;
    level.shadowDistance = 15.0f;
    level.shadowCascades = 1;
    level.shadowProjection = 1;
    level.shadowResolution = 3;

    const std::array<float, 3> albedo = {0.6f, 0.5f, 0.4f};
    const std::string vertex = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
                               "varying highp vec3 n;\nvarying highp vec3 w;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                               "  w = (_Object2World * _glesVertex).xyz;\n"
                               "  n = (_Object2World * vec4(_glesNormal, 0.0)).xyz; }\n#endif\n";
    const std::string vertex3 = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nin vec3 _glesNormal;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
                                "out highp vec3 n;\nout highp vec3 w;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                "  w = (_Object2World * _glesVertex).xyz;\n"
                                "  n = (_Object2World * vec4(_glesNormal, 0.0)).xyz; }\n#endif\n";
    const std::string lighting =
        "  vec3 ambient = vec3(mirel_SHAr.w, mirel_SHAg.w, mirel_SHAb.w);\n"
        "  float d = max(0.0, dot(normalize(n), _WorldSpaceLightPos0.xyz));\n"
        "  vec3 c = vec3(" +
        std::to_string(albedo[0]) + ", " + std::to_string(albedo[1]) + ", " + std::to_string(albedo[2]) +
        ") * (ambient + shadow * _LightColor0.rgb * d);\n";
    const std::string uniforms = "uniform highp vec4 _WorldSpaceLightPos0;\nuniform highp vec4 _LightColor0;\n"
                                 "uniform highp vec4 mirel_SHAr;\nuniform highp vec4 mirel_SHAg;\n"
                                 "uniform highp vec4 mirel_SHAb;\nuniform highp mat4 _World2Shadow;\n";
    // The depth map compared here, as GLSL ES 1.00 for both levels.
    const std::string compared =
        vertex + "#ifdef FRAGMENT\nprecision highp float;\n" + uniforms +
        "uniform highp sampler2D _ShadowMapTexture;\nvarying highp vec3 n;\nvarying highp vec3 w;\n"
        "void main() { vec4 s = _World2Shadow * vec4(w, 1.0);\n"
        "  float shadow = s.z - 0.002 > texture2D(_ShadowMapTexture, s.xy).r ? 0.0 : 1.0;\n" +
        lighting + "  gl_FragColor = vec4(c, 1.0); }\n#endif\n";
    // The compared map through a shadow sampler: the extension on the first level, GLSL ES 3 above.
    const std::string native2 =
        vertex + "#ifdef FRAGMENT\n#extension GL_EXT_shadow_samplers : require\nprecision highp float;\n" + uniforms +
        "uniform highp sampler2DShadow _ShadowMapTexture;\nvarying highp vec3 n;\nvarying highp vec3 w;\n"
        "void main() { vec4 s = _World2Shadow * vec4(w, 1.0);\n"
        "  float shadow = shadow2DEXT(_ShadowMapTexture, vec3(s.xy, s.z - 0.002));\n" +
        lighting + "  gl_FragColor = vec4(c, 1.0); }\n#endif\n";
    const std::string native3 =
        vertex3 + "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n" + uniforms +
        "uniform highp sampler2DShadow _ShadowMapTexture;\nin highp vec3 n;\nin highp vec3 w;\nout vec4 o;\n"
        "void main() { vec4 s = _World2Shadow * vec4(w, 1.0);\n"
        "  float shadow = texture(_ShadowMapTexture, vec3(s.xy, s.z - 0.002));\n" +
        lighting + "  o = vec4(c, 1.0); }\n#endif\n";
    const std::string caster = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                               "#ifdef FRAGMENT\nprecision mediump float;\n"
                               "void main() { gl_FragColor = vec4(0.0); }\n#endif\n";
    // A program record with positions and normals bound, of the variant of the given keywords.
    const auto litRecord = [](const std::string& code, const std::vector<std::string>& keywords) {
        BinaryRecordWriting::Bytes bytes;
        bytes.Header(kGLSLType).Word(uint32_t(keywords.size()));
        for (const std::string& keyword : keywords)
            bytes.Text(keyword);
        bytes.Text(code).Word(0);
        bytes.Word(2).Word(0).Word(0).Word(1).Word(2);
        bytes.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
        return bytes.data;
    };
    // Without shadows the same light without a map: the variant of "SHADOWS_OFF".
    const std::string unshadowed = vertex + "#ifdef FRAGMENT\nprecision highp float;\n" + uniforms +
                                   "varying highp vec3 n;\nvarying highp vec3 w;\n"
                                   "void main() { float shadow = 1.0;\n" +
                                   lighting + "  gl_FragColor = vec4(c, 1.0); }\n#endif\n";
    // The base pass's variants (their records carry the shadow keywords each is for).
    const auto variant = [](const char* api, int32_t index) {
        return "SubProgram \"" + std::string(api) + "\" { GpuProgramIndex " + std::to_string(index) + " } ";
    };
    std::string base;
    for (const char* api : {"gles", "gles3"})
    {
        const bool three = std::string(api) == "gles3";
        base += variant(api, 3) + variant(api, 0) + variant(api, three ? 2 : 1);
    }
    const std::string casterPrograms = "{ SubProgram \"gles\" { GpuProgramIndex 4 } "
                                       "SubProgram \"gles3\" { GpuProgramIndex 4 } } ";
    const std::string text =
        "Shader \"Test/ShadowedLit\" { SubShader { Pass { Tags { \"LightMode\" = \"FORWARDBASE\" } Cull Off "
        "Program \"vp\" { " + base + "} Program \"fp\" { " + base + "} "
        "} Pass { Tags { \"LightMode\" = \"ShadowCaster\" } ZWrite On ZTest LEqual Cull Off Program \"vp\" " +
        casterPrograms + "Program \"fp\" " + casterPrograms + "} } }";
    Shader* shader = MakeShader(text, {litRecord(compared, {"SHADOWS_DEPTH"}),
                                       litRecord(native2, {"SHADOWS_DEPTH", "SHADOWS_NATIVE"}),
                                       litRecord(native3, {"SHADOWS_DEPTH", "SHADOWS_NATIVE"}),
                                       litRecord(unshadowed, {"SHADOWS_OFF"}), ProgramRecord(caster, true)});
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);

    // A unit cube of 24 vertices, each face with its own normal, and a plane of 40 x 40 at y = 0.
    auto* cube = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(cube);
    {
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<int32_t> triangles;
        for (int32_t axis = 0; axis < 3; ++axis)
            for (float sign : {-1.0f, 1.0f})
            {
                Vector3f normal(0, 0, 0);
                (&normal.x)[axis] = sign;
                const int32_t u = (axis + 1) % 3;
                const int32_t v = (axis + 2) % 3;
                const int32_t base = int32_t(positions.size());
                for (const auto& corner : {std::array<float, 2>{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
                {
                    Vector3f p = normal * 0.5f;
                    (&p.x)[u] = corner[0];
                    (&p.x)[v] = corner[1];
                    positions.push_back(p);
                    normals.push_back(normal);
                }
                // Counter-clockwise seen from outside, as the built-in material culls the back.
                const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
                const int32_t flipped[6] = {0, 2, 1, 0, 3, 2};
                for (int32_t index : (sign < 0 ? flipped : quad))
                    triangles.push_back(base + index);
            }
        cube->SetVertices(positions.data(), uint32_t(positions.size()));
        cube->SetNormals(normals.data(), uint32_t(normals.size()));
        ASSERT_TRUE(cube->SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0));
    }
    auto* plane = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(plane);
    {
        const Vector3f positions[4] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
        const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        const int32_t triangles[6] = {0, 2, 1, 0, 3, 2};
        plane->SetVertices(positions, 4);
        plane->SetNormals(normals, 4);
        ASSERT_TRUE(plane->SetTrianglesFromScript(triangles, 6, 0));
    }
    const Vector3f cubeCentre(0.0f, 1.25f, 0.0f);

    RenderSettings& settings = InstallRenderSettings();
    settings.SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    GameObject& lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
    lightObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f)));
    Light& light = *lightObject.QueryComponent<Light>();
    light.GetWritableLightData().m_Type = kLightDirectional;
    light.UpdateDerivedData();
    const Vector3f toLight = lightObject.GetTransform().TransformDirection(Vector3f(0, 0, -1));
    ASSERT_NEAR(toLight.y, 1.0f, 1e-5f) << "the light shines straight down";

    m_Object->GetTransform().SetPosition(Vector3f(0.0f, 5.0f, -5.0f));
    m_Object->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.7853982f, 0.0f, 0.0f)));
    m_Camera->SetFieldOfView(60.0f);
    m_Camera->SetNearClipPlane(0.3f);
    m_Camera->SetFarClipPlane(30.0f);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    const Transform& eye = m_Object->GetTransform();
    ASSERT_LT(eye.TransformDirection(Vector3f(0, 0, 1)).y, -0.5f) << "the camera looks down at the cube";

    // Each pixel's class from its centre ray: 0 the cube or nothing, 1 the plane in the cube's
    // shadow, 2 the plane in the light; -1 the plane too near the footprint's edge.
    const auto classes = [&]() {
        std::vector<int32_t> out(size_t(kShadowWidth) * kShadowHeight, 0);
        const Matrix4x4f& projection = m_Camera->GetProjectionMatrix();
        const Vector3f origin = eye.GetPosition();
        for (int32_t py = 0; py < kShadowHeight; ++py)
            for (int32_t px = 0; px < kShadowWidth; ++px)
            {
                const float x = ((px + 0.5f) / kShadowWidth * 2.0f - 1.0f) / projection.Get(0, 0);
                const float y = ((py + 0.5f) / kShadowHeight * 2.0f - 1.0f) / projection.Get(1, 1);
                const Vector3f direction = eye.TransformDirection(Vector3f(x, y, 1.0f));
                // The cube by slabs.
                float nearest = 0.0f;
                float farthest = std::numeric_limits<float>::infinity();
                bool hitsCube = true;
                for (int32_t a = 0; a < 3 && hitsCube; ++a)
                {
                    const float o = (&origin.x)[a] - (&cubeCentre.x)[a];
                    const float d = (&direction.x)[a];
                    if (std::fabs(d) < 1e-9f)
                    {
                        hitsCube = std::fabs(o) <= 0.5f;
                        continue;
                    }
                    float t0 = (-0.5f - o) / d;
                    float t1 = (0.5f - o) / d;
                    if (t0 > t1)
                        std::swap(t0, t1);
                    nearest = std::max(nearest, t0);
                    farthest = std::min(farthest, t1);
                    hitsCube = nearest <= farthest;
                }
                if (hitsCube || direction.y >= 0.0f)
                    continue;
                const Vector3f p = origin + direction * (-origin.y / direction.y);
                // How far inside the footprint (negative outside).
                const float inside = std::min(0.5f - std::fabs(p.x), 0.5f - std::fabs(p.z));
                out[size_t(py) * kShadowWidth + size_t(px)] = std::fabs(inside) < 0.08f ? -1 : inside > 0.0f ? 1 : 2;
            }
        return out;
    };
    const std::vector<int32_t> pixelClasses = classes();
    const auto comparable = [&](int32_t px, int32_t py) {
        const int32_t own = pixelClasses[size_t(py) * kShadowWidth + size_t(px)];
        if (own <= 0)
            return false;
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx)
            {
                const int32_t x = px + dx;
                const int32_t y = py + dy;
                if (x < 0 || y < 0 || x >= kShadowWidth || y >= kShadowHeight ||
                    pixelClasses[size_t(y) * kShadowWidth + size_t(x)] != own)
                    return false;
            }
        return true;
    };

    const SphericalHarmonicsL2& probe = settings.GetAmbientProbe();
    const float ambient[3] = {probe.sh[0] - probe.sh[6], probe.sh[9] - probe.sh[15], probe.sh[18] - probe.sh[24]};
    std::vector<GameObject*> holders = {&lightObject};
    // A device without shadow samplers (the first level without the extension) casts no shadows at
    // all: there the plane is lit everywhere.
    const bool shadowsPossible = savedCaps.hasShadowSamplers;

    // The built-in material and collection, with a white main texture of the test's own (this
    // device has no built-in textures).
    BuiltinShaderScope builtins;
    Shader* standard = builtins.Load(200, "Standard");
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(builtins.Load(64, "Hidden/Internal-PrePassCollectShadows"), nullptr);
    auto* white = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(white);
    ASSERT_TRUE(white->Resize(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
    {
        ImageBuffer texels;
        ASSERT_TRUE(white->GetWritableImage(texels, 0, 0));
        for (int32_t y = 0; y < 2; ++y)
            std::fill_n(texels.GetRowPtr(y), 2 * 4, uint8_t(255));
    }
    white->UploadTexture(false);
    auto* graphics = static_cast<GraphicsSettings*>(
        ProduceObject(GraphicsSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(graphics);
    graphics->ResetToDefaults();
    GraphicsSettings* savedGraphics = GetGraphicsSettingsIfLoaded();
    SetGlobalManager(kManagerGraphicsSettings, graphics);
    const bool depthTextures =
        savedCaps.supportsRenderTextures && savedCaps.renderTextureFormatSupport[1]; // the depth format

    // Screen space, the collection picks each pixel's cascade (by split sphere with projection 1,
    // else by view depth) and filters soft shadows 5 x 5. A light buffer that clears the map to
    // depth 0 before the casters are drawn into it, or the collected mask to black after it, puts
    // every pixel in shadow.
    struct Drawn
    {
        const char* name;
        Shader* shader;
        bool screenSpace;
        int32_t cascades;
        int32_t projection;
        bool soft;
        int32_t lightEvent = -1;
    };
    for (const Drawn& drawn : {Drawn{"test shader", shader, false, 1, 1, false},
                               Drawn{"Standard", standard, false, 1, 1, false},
                               Drawn{"Standard, screen space", standard, true, 1, 1, false},
                               Drawn{"Standard, screen space, four cascades by sphere", standard, true, 4, 1, false},
                               Drawn{"Standard, screen space, two cascades by depth", standard, true, 2, 0, false},
                               Drawn{"Standard, screen space, soft", standard, true, 1, 1, true},
                               Drawn{"test shader, light buffer clears the map", shader, false, 1, 1, false,
                                     Light::kEventBeforeShadowMap},
                               Drawn{"Standard, screen space, light buffer clears the mask", standard, true, 1, 1,
                                     false, Light::kEventAfterScreenspaceMask}})
    for (const bool native : {false, true})
    {
        level.shadows = drawn.soft ? 2 : 1;
        level.shadowCascades = drawn.cascades;
        level.shadowProjection = drawn.projection;
        caps.hasNativeShadowMaps = native && savedCaps.hasShadowSamplers;
        if (native != caps.hasNativeShadowMaps || (!native && !savedCaps.hasDepthTextures))
            continue;
        if (drawn.screenSpace && !depthTextures)
            continue;
        const_cast<PlatformShaderSettings&>(graphics->GetShaderSettings()).useScreenSpaceShadows = drawn.screenSpace;
        m_Camera->SetDepthTextureMode(drawn.screenSpace ? 1 : 0);
        Mirel::Material* material = Mirel::Material::CreateMaterial(*drawn.shader, 0);
        m_Made.push_back(material);
        const float colour[4] = {albedo[0], albedo[1], albedo[2], 1.0f};
        material->SetVector(GetPropertyID("_Color"), colour);
        material->SetTexture(GetPropertyID("_MainTex"), white);
        GameObject& cubeObject = MakeMeshObject("Cube", *cube, *material);
        cubeObject.GetTransform().SetPosition(cubeCentre);
        GameObject& planeObject = MakeMeshObject("Plane", *plane, *material);
        planeObject.QueryComponent<MeshRenderer>()->SetCastShadows(kShadowCastingOff);
        if (drawn.lightEvent >= 0)
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            CommandBufferWriter writer;
            writer.ClearRenderTarget(kGfxClearColor | kGfxClearDepth, black, 0.0f, 0);
            light.GetCommandBuffers().GetList(drawn.lightEvent)->push_back(writer.Make("darkening buffer"));
        }
        for (const int32_t shadowType : {drawn.soft ? 2 : 1, 0})
        {
            SCOPED_TRACE(std::string(drawn.name) + ", " + (native ? "native" : "compared") + ", shadow type " +
                         std::to_string(shadowType));
            light.GetWritableLightData().m_Shadows.m_Type = shadowType;
            light.UpdateDerivedData();
            CameraManager::CullAndRenderCamera(*m_Camera);
            std::vector<uint8_t> pixels;
            ASSERT_TRUE(ReadPixels(pixels, kShadowWidth, kShadowHeight));
            // The screen-space path collected the map (its texture stays pooled after the frame).
            if (drawn.screenSpace && shadowType != 0 && shadowsPossible)
            {
                dynamic_array<Object*> textures;
                Object::FindObjectsOfType(RenderTexture::kClassID, textures, false);
                EXPECT_TRUE(std::any_of(textures.begin(), textures.end(), [](Object* texture) {
                    return std::string(static_cast<RenderTexture*>(texture)->GetName()) == "Screenspace ShadowMap";
                }));
            }
            const float* lightColor = light.GetLightData().vertexLight.color;
            int32_t compared[3] = {0, 0, 0};
            int32_t wrong = 0;
            std::string firstWrong;
            for (int32_t py = 0; py < kShadowHeight; ++py)
                for (int32_t px = 0; px < kShadowWidth; ++px)
                {
                    if (!comparable(px, py))
                        continue;
                    const int32_t kind = pixelClasses[size_t(py) * kShadowWidth + size_t(px)];
                    const bool shadowed =
                        (kind == 1 || drawn.lightEvent >= 0) && shadowType != 0 && shadowsPossible;
                    ++compared[kind];
                    const uint8_t* got = &pixels[(size_t(py) * kShadowWidth + size_t(px)) * 4];
                    for (int32_t ch = 0; ch < 3; ++ch)
                    {
                        const float expected =
                            std::min(1.0f, albedo[size_t(ch)] * (ambient[ch] + (shadowed ? 0.0f : lightColor[ch])));
                        if (std::fabs(float(got[ch]) - expected * 255.0f) > 3.0f)
                        {
                            if (wrong++ == 0)
                                firstWrong = std::to_string(px) + "," + std::to_string(py) + " channel " +
                                             std::to_string(ch) + ": " + std::to_string(got[ch]) + " for " +
                                             std::to_string(expected * 255.0f);
                        }
                    }
                }
            EXPECT_EQ(wrong, 0) << "first " << firstWrong;
            EXPECT_GT(compared[1], 20) << "shadowed pixels compared";
            EXPECT_GT(compared[2], kShadowWidth * kShadowHeight / 4) << "lit pixels compared";
        }
        light.GetCommandBuffers().Clear();
        DestroyObjectHighLevel(&cubeObject);
        DestroyObjectHighLevel(&planeObject);
    }

    caps = savedCaps;
    m_Camera->SetDepthTextureMode(0);
    SetGlobalManager(kManagerGraphicsSettings, savedGraphics);
    SetGlobalManager(kManagerRenderSettings, nullptr);
    SetGlobalManager(kManagerQualitySettings, savedQuality);
    for (GameObject* holder : holders)
        DestroyObjectHighLevel(holder);
    RenderSurfaceBase* const own[1] = {m_Color};
    ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, own, m_Depth, nullptr));
    m_Device->SetBackBufferActive();
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// A cube of the built-in "Standard" material (from the built data) under one directional light,
// drawn by the camera's forward loop: the face towards the viewer is the material colour times
// (the ambient probe's constant term + light x N.L); with the light black only the ambient share
// is left, so neither the light values nor the ambient may go missing.
TEST_P(CameraRenderGLESTest, StandardMaterialCubeIsLitInTheMaterialColour)
{
    constexpr int64_t kStandardPathID = 200;
    LoadPlayerBuiltinResources();
    Shader* standard = LoadBuiltinShader(kStandardPathID);
    ASSERT_NE(standard, nullptr);
    ASSERT_TRUE(standard->IsSupported());

    // A unit cube, each face counter-clockwise seen from outside.
    auto* cube = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(cube);
    {
        std::vector<Vector3f> positions, normals;
        std::vector<float> uv;
        std::vector<int32_t> triangles;
        const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int32_t a = 0; a < 3; ++a)
            for (float sign : {-1.0f, 1.0f})
            {
                const Vector3f n = axes[a] * sign;
                const Vector3f u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
                const int32_t first = int32_t(positions.size());
                for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                {
                    positions.push_back(n * 0.5f + u * (0.5f * c[0]) + v * (0.5f * c[1]));
                    normals.push_back(n);
                    uv.push_back(0.5f + 0.5f * c[0]);
                    uv.push_back(0.5f + 0.5f * c[1]);
                }
                const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
                const int32_t flipped[6] = {0, 2, 1, 0, 3, 2};
                for (int32_t i : (sign < 0 ? flipped : quad))
                    triangles.push_back(first + i);
            }
        cube->SetVertices(positions.data(), uint32_t(positions.size()));
        cube->SetNormals(normals.data(), uint32_t(normals.size()));
        cube->SetUV(0, uv.data(), uint32_t(positions.size()));
        ASSERT_TRUE(cube->SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0));
    }
    Mirel::Material* material = Mirel::Material::CreateMaterial(*standard, 0);
    m_Made.push_back(material);
    const float albedo[4] = {0.9f, 0.5f, 0.3f, 1.0f};
    material->SetVector(GetPropertyID("_Color"), albedo);
    // A white main texture of the test's own, as this device has no built-in textures.
    auto* white = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(white);
    ASSERT_TRUE(white->Resize(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
    {
        ImageBuffer texels;
        ASSERT_TRUE(white->GetWritableImage(texels, 0, 0));
        for (int32_t y = 0; y < 2; ++y)
            std::fill_n(texels.GetRowPtr(y), 2 * 4, uint8_t(255));
    }
    white->UploadTexture(false);
    material->SetTexture(GetPropertyID("_MainTex"), white);

    // The cube ahead of the camera, turned 30 degrees about y; the light shines along +z.
    constexpr float kTurn = 0.5235988f;
    GameObject& holder = MakeMeshObject("Cube", *cube, *material);
    holder.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
    holder.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, kTurn, 0.0f)));
    RenderSettings& settings = InstallRenderSettings();
    settings.SetAmbientLight(ColorRGBAf(0.2f, 0.25f, 0.1f, 1.0f));
    GameObject& lightObject = CreateGameObject("Light", "Transform", "Light", nullptr);
    Light& light = *lightObject.QueryComponent<Light>();
    light.GetWritableLightData().m_Type = kLightDirectional;
    light.UpdateDerivedData();
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

    const SphericalHarmonicsL2& probe = settings.GetAmbientProbe();
    const float ambient[3] = {probe.sh[0] - probe.sh[6], probe.sh[9] - probe.sh[15], probe.sh[18] - probe.sh[24]};
    const float nDotL = std::cos(kTurn);
    for (const ColorRGBAf& lightColor : {ColorRGBAf(0.8f, 0.7f, 0.6f, 1.0f), ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)})
    {
        light.SetColor(lightColor);
        CameraManager::CullAndRenderCamera(*m_Camera);
        const std::array<int32_t, 3> centre = CenterPixel();
        const float* applied = light.GetLightData().vertexLight.color;
        for (size_t ch = 0; ch < 3; ++ch)
        {
            const float lit = std::min(1.0f, albedo[ch] * (ambient[ch] + applied[ch] * nDotL));
            EXPECT_NEAR(centre[ch], std::lround(lit * 255.0f), 3) << "channel " << ch << ", light " << lightColor.r;
        }
    }
    EXPECT_GT(ambient[0], 0.01f) << "the ambient reaches the probe";

    SetGlobalManager(kManagerRenderSettings, nullptr);
    DestroyObjectHighLevel(&holder);
    DestroyObjectHighLevel(&lightObject);
    for (Object* made : m_Made)
        DestroySingleObject(made);
    m_Made.clear();
    DestroySingleObject(standard);
    UnloadPlayerBuiltinResources();
}

// A plain blit of a 64 x 64 texture of known pixels into a render texture of the same size reads
// back the same pixels (within 1), through the built-in copy shader.
TEST_P(CameraRenderGLESTest, PlainBlitCopiesEveryPixel)
{
    constexpr int32_t kSize = 64;
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(66, "Hidden/BlitCopy"), nullptr);
    auto* source = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(source);
    ASSERT_TRUE(source->Resize(kSize, kSize, kTexFormatRGBA32, 0, 1, -1, nullptr));
    const auto expected = [](int32_t x, int32_t y) {
        return std::array<int32_t, 4>{x * 4, y * 4, (x + y) * 2, 255 - x};
    };
    {
        ImageBuffer texels;
        ASSERT_TRUE(source->GetWritableImage(texels, 0, 0));
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                const std::array<int32_t, 4> c = expected(x, y);
                for (int32_t ch = 0; ch < 4; ++ch)
                    texels.GetRowPtr(y)[x * 4 + ch] = uint8_t(c[size_t(ch)]);
            }
    }
    source->SetFilterMode(0);
    source->UploadTexture(false);
    auto* target =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(target);
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(0);
    ASSERT_TRUE(target->Create());

    {
        LogCapture capture;
        Graphics::Blit(source, target);
        EXPECT_EQ(capture.Text(), "");
    }
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(target, 0, -1, 0));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
    int32_t wrong = 0;
    std::string first;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
            const std::array<int32_t, 4> c = expected(x, y);
            bool off = false;
            for (int32_t ch = 0; ch < 4; ++ch)
                off = off || std::abs(int32_t(p[ch]) - c[size_t(ch)]) > 1;
            if (off && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[0]) + " " +
                        std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
        }
    EXPECT_EQ(wrong, 0) << "first " << first;
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
}

// A camera on the light pre-pass path draws into a temporary (with nothing to draw and no lighting
// shader, only its final pass's clear); the final stage's blit brings that image into its target
// texture. (The deferred shading path draws nothing at all without its shader.)
TEST_P(CameraRenderGLESTest, DeferredCameraImageReachesItsTargetThroughTheBlit)
{
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(66, "Hidden/BlitCopy"), nullptr);
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsDeferred = true;
    caps.supportsLegacyDeferred = true;
    caps.renderTextureFormatSupport[1] = true;
    auto* target =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(target);
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    m_Camera->SetTargetTexture(target->GetInstanceID());
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    for (int32_t path : {Camera::kRenderPathPrePass})
    {
        SCOPED_TRACE(path);
        // What the target held before.
        RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
        m_Camera->SetRenderingPath(path);
        ASSERT_EQ(m_Camera->GetActualRenderingPath(), path);
        CameraManager::CullAndRenderCamera(*m_Camera);
        RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
        EXPECT_EQ(CenterPixel(), (std::array<int32_t, 3>{51, 102, 153}));
    }
    m_Camera->SetTargetTexture(0);
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
}

// Six walls of six flat colours around a camera at the origin, one across each axis: rendered into
// a readable Cubemap, each face's centre shows the wall on its side; the camera's target surfaces
// and field of view are its own again afterwards.
TEST_P(CameraRenderGLESTest, RenderToCubemapShowsTheWallOfEachFace)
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
        auto* quad = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(quad);
        const Vector3f corners[4] = {n * 2.0f - u * 3.0f - v * 3.0f, n * 2.0f + u * 3.0f - v * 3.0f,
                                     n * 2.0f + u * 3.0f + v * 3.0f, n * 2.0f - u * 3.0f + v * 3.0f};
        quad->SetVertices(corners, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(quad->SetTrianglesFromScript(triangles, 6, 0));
        GameObject& holder = MakeMeshObject("Wall", *quad, *material);
        walls.push_back(&holder);
    }
    auto* cubemap = static_cast<Cubemap*>(ProduceObject(Cubemap::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(cubemap);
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
TEST_P(CameraRenderGLESTest, ProbeCaptureClearsEveryFaceToTheOpaqueBackground)
{
    constexpr int32_t kSize = 16;
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(66, "Hidden/BlitCopy"), nullptr);
    ASSERT_NE(GetReflectionProbeManager(), nullptr);
    auto* cube =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(cube);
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

// The built-in cube filter shaders on the device: a blend at 0.25 of two flat cubes reads back three
// quarters of the first and one of the second on every face, and the blurred mip chain of a flat
// cube keeps its colour on every face of every mip.
TEST_P(CameraRenderGLESTest, CubeFilterShadersBlendAndBlurFlatCubes)
{
    if (GetParam() == 1)
        GTEST_SKIP() << "no mip-mapped render textures at this level";
    constexpr int32_t kSize = 8;
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(10771, "Hidden/CubeBlend"), nullptr);
    ASSERT_NE(builtins.Load(10772, "Hidden/CubeCopy"), nullptr);
    ASSERT_NE(builtins.Load(10773, "Hidden/CubeBlur"), nullptr);
    const auto makeCube = [&](bool mipMapped) {
        auto* cube = static_cast<RenderTexture*>(
            ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(cube);
        cube->SetWidth(kSize);
        cube->SetHeight(kSize);
        cube->SetDimension(kTexDimCube);
        cube->SetDepthFormat(0);
        cube->SetUseMipMap(mipMapped);
        cube->SetGenerateMips(false);
        EXPECT_TRUE(cube->Create());
        return cube;
    };
    const auto fill = [&](RenderTexture* cube, const ColorRGBAf& color) {
        for (int32_t mip = 0; (kSize >> mip) > 0; ++mip)
            for (int32_t face = 0; face < 6; ++face)
            {
                RenderTexture::BindAsRenderTarget(cube, mip, face, 0);
                m_Device->Clear(kGfxClearColor, color, 1.0f, 0);
            }
    };
    // The centre texel of a face's mip.
    const auto read = [&](RenderTexture* cube, int32_t mip, int32_t face) {
        RenderTexture::BindAsRenderTarget(cube, mip, face, 0);
        const int32_t size = kSize >> mip;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, size, size));
        const uint8_t* p = &pixels[(size_t(size / 2) * size + size_t(size / 2)) * 4];
        return std::array<int32_t, 3>{p[0], p[1], p[2]};
    };
    const auto near = [](const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
        for (size_t ch = 0; ch < 3; ++ch)
            if (std::abs(a[ch] - b[ch]) > 2)
                return false;
        return true;
    };

    RenderTexture* a = makeCube(false);
    RenderTexture* b = makeCube(false);
    RenderTexture* blended = makeCube(false);
    fill(a, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    fill(b, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_TRUE(BlendCubemaps(a, b, blended, 0.25f));
    for (int32_t face = 0; face < 6; ++face)
    {
        const std::array<int32_t, 3> c = read(blended, 0, face);
        EXPECT_TRUE(near(c, {191, 0, 64})) << "face " << face << ": " << c[0] << " " << c[1] << " " << c[2];
    }

    RenderTexture* chain = makeCube(true);
    RenderTexture* work = makeCube(true);
    ASSERT_TRUE(chain->HasMipMaps());
    fill(chain, ColorRGBAf(0.2f, 0.6f, 0.4f, 1.0f));
    EXPECT_EQ(ConvolveCubemap(chain, work, false, 63, 1, -1, true), 1);
    for (int32_t mip = 0; (kSize >> mip) > 0; ++mip)
        for (int32_t face = 0; face < 6; ++face)
        {
            const std::array<int32_t, 3> c = read(chain, mip, face);
            EXPECT_TRUE(near(c, {51, 153, 102}))
                << "mip " << mip << " face " << face << ": " << c[0] << " " << c[1] << " " << c[2];
        }
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    CleanupCubemapFilters();
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraRenderGLESTest, testing::Values(1, 3));
} // namespace
