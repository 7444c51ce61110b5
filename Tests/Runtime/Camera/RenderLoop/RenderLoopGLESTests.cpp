#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraRenderGLESScene.h"
#include "Tests/Runtime/Camera/GoldenLitScene.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// The camera's render loop headless on the OpenGL ES device: the depth texture, the forward loop's
// golden lit frame, a lightmapped quad and the built-in "Standard" material, and the deferred
// camera's image through the final blit; the pixels are read back.

namespace
{
using namespace camera_render_gles;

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

// What the depth read-back hook sees while the render still holds the depth texture.
Mirel::Material* s_ReadMaterial = nullptr;
RenderSurfaceBase* s_ReadColor = nullptr;
std::array<int32_t, 4> s_Encoded = {};
bool s_Read = false;

class RenderLoopGLESTest : public CameraRenderGLESTest
{
};

// A camera with a depth texture mode renders "_CameraDepthTexture": at the centre, where a quad
// of a material with a shadow-caster pass lies 5 units ahead, the value is the depth the test's own
// projection gives that distance.
TEST_P(RenderLoopGLESTest, DepthTextureHoldsTheQuadsProjectedDepth)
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

    auto* quad = &Produce<Mesh>();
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
TEST_P(RenderLoopGLESTest, GoldenLitFrameMatchesRayCastScene)
{
    constexpr int32_t kGoldenWidth = golden_lit::kWidth;
    constexpr int32_t kGoldenHeight = golden_lit::kHeight;
    DrawIntoSurfaces(kGoldenWidth, kGoldenHeight);

    const std::vector<golden_lit::Box>& boxes = golden_lit::Boxes();
    // A box of half extent 1, each face with its own normal; the boxes are scaled by their
    // half extents.
    Mesh* cube = &MakeCube(1.0f, kWoundAlike);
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

    GameObject& lightObject = CreateGameObject("Light", "Transform", "Light", nullptr);
    holders.push_back(&lightObject);
    lightObject.GetTransform().SetRotation(EulerToQuaternion(golden_lit::kLightEuler));
    Light& light = *lightObject.QueryComponent<Light>();
    light.GetWritableLightData().m_Type = kLightDirectional;
    light.UpdateDerivedData();

    // The view as the evaluation sees it: the camera's own projection, the light's direction and
    // colour as the light computed them, and the constant term of the ambient probe.
    golden_lit::View view = golden_lit::SetUpScene(InstallRenderSettings(), m_CameraObject->GetTransform(), *m_Camera);
    view.toLight = lightObject.GetTransform().TransformDirection(Vector3f(0, 0, -1));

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
}

// A cube of the built-in "Standard" material (from the built data) under one directional light,
// drawn by the camera's forward loop: the face towards the viewer is the material colour times
// (the ambient probe's constant term + light x N.L); with the light black only the ambient share
// is left, so neither the light values nor the ambient may go missing.
TEST_P(RenderLoopGLESTest, StandardMaterialCubeIsLitInTheMaterialColour)
{
    constexpr int64_t kStandardPathID = 200;
    LoadPlayerBuiltinResources();
    Shader* standard = LoadBuiltinShader(kStandardPathID);
    ASSERT_NE(standard, nullptr);
    ASSERT_TRUE(standard->IsSupported());

    // A unit cube, each face counter-clockwise seen from outside.
    Mesh* cube = &MakeCube(0.5f, kWoundOutward);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*standard, 0);
    m_Made.push_back(material);
    const float albedo[4] = {0.9f, 0.5f, 0.3f, 1.0f};
    material->SetVector(GetPropertyID("_Color"), albedo);
    // A white main texture of the test's own, as this device has no built-in textures.
    Texture2D* white = &MakeWhiteTexture();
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
    DestroyMade();
    DestroySingleObject(standard);
    UnloadPlayerBuiltinResources();
}

// A camera on the light pre-pass path draws into a temporary (with nothing to draw and no lighting
// shader, only its final pass's clear); the final stage's blit brings that image into its target
// texture. (The deferred shading path draws nothing at all without its shader.)
TEST_P(RenderLoopGLESTest, DeferredCameraImageReachesItsTargetThroughTheBlit)
{
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(66, "Hidden/BlitCopy"), nullptr);
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsDeferred = true;
    caps.supportsLegacyDeferred = true;
    caps.renderTextureFormatSupport[1] = true;
    auto* target = &Produce<RenderTexture>();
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

// The lightmap test shader's programs: one variant samples "mirel_Lightmap" through
// "mirel_LightmapST" at the quad's own 0-1 coordinates (its corners at -1 and 1), the other draws a
// flat colour. GLSL ES 1.00, which both levels compile.
constexpr const char kLightmapOnProgram[] =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp vec4 mirel_LightmapST;\nvarying highp vec2 lm;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  lm = (_glesVertex.xy * 0.5 + 0.5) * mirel_LightmapST.xy + mirel_LightmapST.zw; }\n#endif\n"
    "#ifdef FRAGMENT\nprecision highp float;\nuniform sampler2D mirel_Lightmap;\nvarying highp vec2 lm;\n"
    "void main() { gl_FragColor = vec4(texture2D(mirel_Lightmap, lm).rgb, 1.0); }\n#endif\n";
constexpr const char kLightmapOffProgram[] =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nprecision highp float;\n"
    "void main() { gl_FragColor = vec4(0.2, 0.6, 0.4, 1.0); }\n#endif\n";

// A program record of both stages whose variant is the keyword's, positions bound.
std::vector<uint8_t> VariantRecord(const std::string& code, const char* keyword)
{
    BinaryRecordWriting::Bytes record;
    record.Header(kGLSLType).Word(1).Text(keyword).Text(code).Word(0);
    record.Word(1).Word(0).Word(0);
    record.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

// Lightmap settings of the test's own as the scene's for as long as the scope lives.
class LightmapSettingsScope
{
public:
    LightmapSettingsScope()
        : m_Previous(GetLightmapSettings()),
          m_Settings(static_cast<LightmapSettings*>(
              ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault)))
    {
        SetGlobalManager(kManagerLightmapSettings, m_Settings);
    }
    ~LightmapSettingsScope()
    {
        SetGlobalManager(kManagerLightmapSettings, m_Previous);
        DestroySingleObject(m_Settings);
    }
    LightmapSettingsScope(const LightmapSettingsScope&) = delete;
    LightmapSettingsScope& operator=(const LightmapSettingsScope&) = delete;
    LightmapSettings& Get() { return *m_Settings; }

private:
    LightmapSettings* m_Previous;
    LightmapSettings* m_Settings;
};

// A quad of lightmap index 0 with a 2 x 2 lightmap, drawn by the forward base pass of a shader
// whose programs have a "LIGHTMAP_ON" and a "LIGHTMAP_OFF" variant: its centre shows the texel the
// renderer's scale-offset puts there; with index 0xFFFF (no lightmap) the flat colour of the other
// variant.
TEST_P(RenderLoopGLESTest, LightmappedQuadSamplesItsLightmapAtTheScaleOffset)
{
    // Records 0 and 1 are the variants; their keywords come with the records.
    std::string programs;
    for (const char* level : {"gles", "gles3"})
        for (const char* index : {"0", "1"})
            programs += std::string("SubProgram \"") + level + "\" { GpuProgramIndex " + index + " } ";
    programs = "{ " + programs + "} ";
    Shader* shader = MakeShader("Shader \"Test/Lightmapped\" { SubShader { Pass { Tags { \"LightMode\" = "
                                "\"FORWARDBASE\" } Cull Off ZWrite Off ZTest Always Program \"vp\" " +
                                    programs + "Program \"fp\" " + programs + "} } }",
                                {VariantRecord(kLightmapOnProgram, "LIGHTMAP_ON"),
                                 VariantRecord(kLightmapOffProgram, "LIGHTMAP_OFF")});
    ASSERT_NE(shader, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(material);

    // Texels from the bottom row: red, green; blue, white. Point-filtered, so that a coordinate
    // anywhere in a texel gives its colour.
    auto& lightmap = Produce<Texture2D>();
    ASSERT_TRUE(lightmap.Resize(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
    const ColorRGBA32 texels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    lightmap.SetPixels32(0, texels, 4);
    lightmap.SetFilterMode(0);
    lightmap.Apply();
    LightmapSettingsScope settings;
    dynamic_array<LightmapData> lightmaps;
    lightmaps.push_back(LightmapData{PPtr<Texture2D>(lightmap.GetInstanceID()), PPtr<Texture2D>()});
    settings.Get().SetLightmaps(lightmaps);

    auto* quad = &Produce<Mesh>();
    const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    quad->SetVertices(corners, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(quad->SetTrianglesFromScript(triangles, 6, 0));
    GameObject& holder = MakeMeshObject("Quad", *quad, *material);
    m_Objects.push_back(&holder);
    holder.GetTransform().SetPosition(Vector3f(0, 0, 2));
    MeshRenderer& renderer = *holder.QueryComponent<MeshRenderer>();
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    // The quad's centre is at its coordinates (0.5, 0.5): scaled by (0.5, 0.5) and offset by
    // (0.5, 0) that is (0.75, 0.25), texel (1, 0); the default scale-offset would give (0.5, 0.5),
    // the corner of all four.
    const float scaleOffset[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    const float centre[2] = {0.5f * scaleOffset[0] + scaleOffset[2], 0.5f * scaleOffset[1] + scaleOffset[3]};
    const ColorRGBA32& texel = texels[size_t(int32_t(centre[1] * 2.0f) * 2 + int32_t(centre[0] * 2.0f))];
    renderer.SetLightmapScaleOffset(scaleOffset, 0);
    struct Case
    {
        int32_t index;
        std::array<int32_t, 3> expected;
    };
    const Case cases[] = {
        {0, {texel.r, texel.g, texel.b}},
        {-1, {51, 153, 102}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        renderer.SetLightmapIndexChecked(c.index, 0);
        CameraManager::CullAndRenderCamera(*m_Camera);
        const std::array<int32_t, 3> pixel = CenterPixel();
        for (size_t ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(pixel[ch], c.expected[ch], 1) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RenderLoopGLESTest, testing::Values(1, 3));
} // namespace
