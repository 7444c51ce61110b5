#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/Renderers/Renderable.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredLights.h"
#include "Runtime/Camera/RenderLoop/DeferredReflections.h"
#include "Runtime/Camera/RenderLoop/DeferredShadingRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightAttenuationCurve.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GoldenLitScene.h"
#include "Tests/Runtime/Camera/ShadowRays.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Cameras of the deferred shading and light pre-pass paths rendered headless on the OpenGL ES
// device, the paths switched on through the capability record (no device reports them here); the
// engine's deferred shaders come from the built player data, the golden lit test shader from its
// content through the baker, and the pixels are read back.

namespace
{
constexpr int32_t kRenderTextureARGB32 = 0;

// The built-in resource file's deferred shaders (the player's graphics settings name them).
constexpr int64_t kDeferredShadingID = 70;
constexpr int64_t kDeferredReflectionsID = 71;
constexpr int64_t kPrePassLightingID = 72;
constexpr int64_t kCombineDepthNormalsID = 65;
constexpr int64_t kCollectShadowsID = 64;

std::string ReadContentFile(const std::string& name)
{
    std::ifstream in(std::string(MIREL_CONTENT_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The texture a global property names, when it is a render texture.
RenderTexture* GlobalRenderTexture(const char* name)
{
    const ShaderPropertySheet& sheet = GetGlobalShaderPassContext().properties;
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyTexture, GetPropertyID(name));
    if (index < 0)
        return nullptr;
    return FindRenderTextureByTextureId(TextureId(sheet.GetTexture(index).textureId));
}

class DeferredRenderGLESTest : public HeadlessGLESEngineScene, public testing::WithParamInterface<int32_t>
{
protected:
    static void SetUpTestSuite() { StartEngineSuite(golden_lit::kWidth, golden_lit::kHeight); }
    static void TearDownTestSuite() { StopEngineSuite(); }

    void SetUp() override
    {
        HeadlessGLES::SetUp();
        if (IsSkipped())
            return;
        StartDevice(GetParam());
        if (m_Device == nullptr)
            return;
        m_SavedCaps = GetGraphicsCaps();
        // No device reports the deferred paths: the tests switch them on, deferred shading only
        // where the G-buffer's four colour targets can be bound (not on OpenGL ES 2).
        GetGraphicsCaps().supportsDeferred = HasFourTargets();
        GetGraphicsCaps().supportsLegacyDeferred = true;
        // The deferred paths draw into a temporary that the camera's final stage blits into its
        // target texture.
        m_Target = static_cast<RenderTexture*>(
            ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Target->SetWidth(golden_lit::kWidth);
        m_Target->SetHeight(golden_lit::kHeight);
        m_Target->SetColorFormat(kRenderTextureARGB32);
        m_Target->SetDepthFormat(2);
        StartCamera();
        m_Camera->SetTargetTexture(m_Target->GetInstanceID());

        m_Builtins.emplace();
        m_Graphics = static_cast<GraphicsSettings*>(
            ProduceObject(GraphicsSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Graphics->ResetToDefaults();
        m_SavedGraphics = GetGraphicsSettingsIfLoaded();
        SetGlobalManager(kManagerGraphicsSettings, m_Graphics);
        for (const auto& [kind, id] :
             {std::pair<int, int64_t>{0, kDeferredShadingID}, {1, kDeferredReflectionsID}, {2, kPrePassLightingID}})
        {
            Shader* shader = m_Builtins->Load(id);
            ASSERT_NE(shader, nullptr) << "built-in shader " << id;
            m_Graphics->GetBuiltinShaderSettings(kind).shader = PPtr<Shader>(shader->GetInstanceID());
        }
        ASSERT_NE(m_Builtins->Load(kCombineDepthNormalsID, "Hidden/Internal-CombineDepthNormals"), nullptr);
        // The camera's intermediate target reaches its own through the blit copy.
        ASSERT_NE(m_Builtins->Load(66, "Hidden/BlitCopy"), nullptr);
        GetBuiltinTextures();
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            StopCamera();
            ReleaseDeferredMaterials(true);
            ForgetDeferredLightMeshes();
            SetGlobalManager(kManagerGraphicsSettings, m_SavedGraphics);
            DestroySingleObject(m_Graphics);
            DestroyBuiltinTexturesForTesting();
            m_Builtins.reset();
            GetGraphicsCaps() = m_SavedCaps;
            LogCapture capture;
            RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
            m_Device->SetBackBufferActive();
            DestroySingleObject(m_Target);
        }
        HeadlessGLESScene::TearDown();
    }

    // The golden lit test shader as its content holds it, its programs through the baker.
    Shader* MakeGoldenLitShader() { return MakeShaderFromContent(ReadContentFile("GoldenLit.shader")); }

    Shader* MakeShaderFromContent(const std::string& text, const std::vector<ContentJson>& extraPrograms = {})
    {
        const ContentJson programs = ContentJson::parse(ReadContentFile("GoldenLit.programs.json"));
        std::vector<std::vector<uint8_t>> records;
        for (const ContentJson& program : programs)
            records.push_back(EncodeSubProgramRecord(program, "GoldenLit.programs.json"));
        for (const ContentJson& program : extraPrograms)
            records.push_back(EncodeSubProgramRecord(program, "extra program"));
        return MakeShader(text, records);
    }

    // The golden lit test shader with a shadow caster pass after its own, writing depth (and a
    // colour of 0).
    Shader* MakeShadowCastingGoldenLitShader()
    {
        std::string text = ReadContentFile("GoldenLit.shader");
        text.replace(text.find("Test/GoldenLit"), 14, "Test/GoldenLitShadowed");
        const size_t end = text.rfind("    }\n    Fallback");
        const std::string index = std::to_string(ContentJson::parse(ReadContentFile("GoldenLit.programs.json")).size());
        const std::string programs = "{ SubProgram \"gles\" { GpuProgramIndex " + index +
                                     " } SubProgram \"gles3\" { GpuProgramIndex " + index + " } }";
        text.insert(end, "        Pass {\n            Tags { \"LightMode\" = \"ShadowCaster\" }\n"
                         "            ZWrite On ZTest LEqual Cull Off\n            Program \"vp\" " +
                             programs + "\n            Program \"fp\" " + programs + "\n        }\n");
        const ContentJson caster = {
            {"type", 5},
            {"code",
             {"#ifdef VERTEX", "attribute vec4 _glesVertex;", "uniform highp mat4 glstate_matrix_mvp;",
              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }", "#endif", "#ifdef FRAGMENT",
              "precision mediump float;", "void main() { gl_FragColor = vec4(0.0); }", "#endif"}},
            {"bindings", {{0, 0}}},
            {"parameterGroups", {{{"name", "$Globals"}}}}};
        return MakeShaderFromContent(text, {caster});
    }

    // The golden lit test shader with its forward base pass alone: the deferred paths hand its
    // objects back for the forward pass.
    Shader* MakeForwardOnlyGoldenLitShader()
    {
        const std::string full = ReadContentFile("GoldenLit.shader");
        const size_t first = full.find("Pass {");
        const size_t second = full.find("Pass {", first + 1);
        const size_t end = full.rfind("    }\n    Fallback");
        std::string text = full.substr(0, second) + full.substr(end);
        size_t name = text.find("Test/GoldenLit");
        text.replace(name, 14, "Test/GoldenLitForward");
        return MakeShaderFromContent(text);
    }

    // A mesh object of the test's, destroyed with the scene.
    GameObject& MakeMeshObject(const char* name, Mesh& mesh, Mirel::Material& material)
    {
        m_Objects.push_back(&HeadlessGLESEngineScene::MakeMeshObject(name, mesh, material));
        return *m_Objects.back();
    }

    // The golden lit scene: the boxes with the shader, the render settings' ambient, the camera's
    // place; with a light unless told otherwise. Answers the evaluation's view.
    golden_lit::View BuildGoldenLitScene(Shader& shader, bool withLight, RenderSettings** outSettings = nullptr)
    {
        Mesh& box = MakeCube(1.0f, kWoundAlike);
        for (const golden_lit::Box& b : golden_lit::Boxes())
        {
            Mirel::Material* material = Mirel::Material::CreateMaterial(shader, 0);
            m_Made.push_back(material);
            const float color[4] = {b.albedo[0], b.albedo[1], b.albedo[2], 1.0f};
            material->SetVector(GetPropertyID("_Color"), color);
            GameObject& holder = MakeMeshObject("Box", box, *material);
            holder.GetTransform().SetPosition(b.center);
            holder.GetTransform().SetLocalScale(b.extent);
        }
        RenderSettings& settings = InstallRenderSettings();
        if (outSettings != nullptr)
            *outSettings = &settings;
        golden_lit::View view = golden_lit::SetUpScene(settings, m_CameraObject->GetTransform(), *m_Camera);
        if (withLight)
        {
            GameObject& lightObject = CreateGameObject("Light", "Transform", "Light", nullptr);
            m_Objects.push_back(&lightObject);
            lightObject.GetTransform().SetRotation(EulerToQuaternion(golden_lit::kLightEuler));
            m_Light = lightObject.QueryComponent<Light>();
            m_Light->GetWritableLightData().m_Type = kLightDirectional;
            m_Light->UpdateDerivedData();
            view.toLight = lightObject.GetTransform().TransformDirection(Vector3f(0, 0, -1));
        }
        return view;
    }

    std::vector<uint8_t> RenderFrame()
    {
        CameraManager::CullAndRenderCamera(*m_Camera);
        RenderTexture::BindAsRenderTarget(m_Target, 0, -1, 0);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, golden_lit::kWidth, golden_lit::kHeight));
        return pixels;
    }

    // A 4 x 4 cookie (a cubemap's six faces for a point light) whose every texel lets the given share
    // of the light through.
    Texture2D& MakeUniformCookie(bool cube, float share)
    {
        auto* cookie = static_cast<Texture2D*>(&ProduceMade(cube ? Cubemap::kClassID : Texture2D::kClassID));
        EXPECT_TRUE(cookie->Resize(4, 4, kTexFormatARGB32, 0, cube ? 6 : 1, -1, nullptr));
        for (int32_t face = 0; face < (cube ? 6 : 1); ++face)
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    cookie->SetPixel(face, x, y, ColorRGBAf(1.0f, 1.0f, 1.0f, share));
        cookie->UploadTexture(true);
        return *cookie;
    }

    // The G-buffer's four colour targets: the third level's.
    bool HasFourTargets() const
    {
        return m_Device->GetRenderer() != kGfxRendererOpenGLES20 && GetGraphicsCaps().maxMRTs >= 4;
    }

    VertexFormatScope m_VertexFormats;
    GraphicsCapabilities m_SavedCaps;
    RenderTexture* m_Target = nullptr;
    Light* m_Light = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    GraphicsSettings* m_SavedGraphics = nullptr;
    std::optional<BuiltinShaderScope> m_Builtins;
};

// The golden lit frame drawn by the deferred shading path (at the level of four colour targets;
// on OpenGL ES 2 a deferred camera falls back to the forward path) and by the light pre-pass path
// (at both levels), in LDR and, where the device renders half-float targets, in HDR: every compared pixel within 3/255
// of the ray-cast evaluation; a red light then changes only the red channel of lit pixels. The deferred HDR camera
// lights into its own target and composes nothing.
TEST_P(DeferredRenderGLESTest, GoldenLitFrameMatchesRayCastSceneOnBothPaths)
{
    Shader* shader = MakeGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    golden_lit::View view = BuildGoldenLitScene(*shader, true);
    struct Case
    {
        int32_t path;
        bool hdr;
    };
    const Case cases[] = {{Camera::kRenderPathDeferred, false},
                          {Camera::kRenderPathDeferred, true},
                          {Camera::kRenderPathPrePass, false},
                          {Camera::kRenderPathPrePass, true}};
    int32_t drawn = 0;
    for (const Case& c : cases)
    {
        if (c.hdr && !GetGraphicsCaps().renderTextureFormatSupport[2])
            continue;
        SCOPED_TRACE(testing::Message() << "path " << c.path << " hdr " << c.hdr);
        m_Camera->SetRenderingPath(c.path);
        m_Camera->SetHDR(c.hdr);
        // Without deferred shading (OpenGL ES 2) a deferred camera draws forward.
        const bool drawsForward = c.path == Camera::kRenderPathDeferred && !HasFourTargets();
        ASSERT_EQ(m_Camera->GetActualRenderingPath(), drawsForward ? Camera::kRenderPathForward : c.path);
        std::vector<uint8_t> previous;
        for (const std::array<float, 3>& lightColor : {golden_lit::kWhiteLight, golden_lit::kRedLight})
        {
            m_Light->SetColor(ColorRGBAf(lightColor[0], lightColor[1], lightColor[2], 1.0f));
            GetGlobalShaderPassContext().properties.SetTexture(GetPropertyID("_LightBuffer"), GetWhiteTexture());
            const std::vector<uint8_t> pixels = RenderFrame();
            if (c.path == Camera::kRenderPathDeferred && !drawsForward)
            {
                // An HDR camera lights into its own target and draws no final pass; in LDR the
                // final pass composes G-buffer target 3.
                const RenderTexture* lighting = GlobalRenderTexture("_CameraGBufferTexture3");
                ASSERT_NE(lighting, nullptr);
                EXPECT_STREQ(lighting->GetName(), c.hdr ? "ImageEffects Temp" : "Deferred GBuffer");
                const RenderTexture* composed = GlobalRenderTexture("_LightBuffer");
                EXPECT_EQ(composed, c.hdr ? nullptr : lighting);
            }
            const float* shaded = m_Light->GetLightData().vertexLight.color;
            view.lightColor = {shaded[0], shaded[1], shaded[2]};
            const golden_lit::Comparison result = golden_lit::Compare(view, pixels);
            EXPECT_EQ(result.wrong, 0) << "of " << result.compared << "; first " << result.firstWrong;
            EXPECT_GT(result.compared, golden_lit::kWidth * golden_lit::kHeight / 2);
            EXPECT_GT(result.lit, golden_lit::kWidth * golden_lit::kHeight / 4);
            if (!previous.empty())
            {
                EXPECT_EQ(golden_lit::UnlitGreenBlueChanges(view, pixels, previous), 0);
            }
            previous = pixels;
        }
        ++drawn;
    }
    EXPECT_GE(drawn, 1);
}

// A directional light's cookie scales its light by the cookie's alpha where the cookie falls: a
// cookie letting half of the light through gives the golden lit frame of a light of half its
// colour, on both paths.
TEST_P(DeferredRenderGLESTest, DirectionalCookieScalesTheLightOnBothPaths)
{
    Shader* shader = MakeGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    golden_lit::View view = BuildGoldenLitScene(*shader, true);
    Texture2D& cookie = MakeUniformCookie(false, 0.5f);
    m_Light->GetWritableLightData().m_Cookie = PPtr<Texture>(cookie.GetInstanceID());
    m_Light->UpdateDerivedData();
    ASSERT_TRUE(m_Light->GetLightData().hasCookie);
    const float* shaded = m_Light->GetLightData().vertexLight.color;
    const float share = 128.0f / 255.0f;
    view.lightColor = {shaded[0] * share, shaded[1] * share, shaded[2] * share};
    for (const int32_t path : {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass})
    {
        if (path == Camera::kRenderPathDeferred && !HasFourTargets())
            continue;
        SCOPED_TRACE(testing::Message() << "path " << path);
        m_Camera->SetRenderingPath(path);
        const golden_lit::Comparison result = golden_lit::Compare(view, RenderFrame());
        EXPECT_EQ(result.wrong, 0) << "of " << result.compared << "; first " << result.firstWrong;
        EXPECT_GT(result.lit, golden_lit::kWidth * golden_lit::kHeight / 4);
    }
}

// Whether the ray from a point towards the light meets one of the golden lit boxes standing on
// the ground.
bool InBoxShadow(const Vector3f& point, const Vector3f& toLight)
{
    const std::vector<golden_lit::Box>& boxes = golden_lit::Boxes();
    for (size_t b = 1; b < boxes.size(); ++b)
        if (MeetsBox(point, toLight, 1000.0f, boxes[b].center, boxes[b].extent))
            return true;
    return false;
}

// The golden lit boxes, drawn with a shadow caster pass, cast hard shadows from the directional
// light onto the ground (which casts none itself): on both paths every compared ground pixel is
// albedo x ambient where a ray towards the light meets a box and albedo x (ambient + light x n . l)
// elsewhere, leaving out the ground within 0.2 of a shadow's edge. The receivers' depth drawn with
// the caster passes leaves the G-buffer and normals as the geometry pass wrote them. A device
// without shadow samplers casts no shadows: there the ground is lit everywhere.
TEST_P(DeferredRenderGLESTest, DirectionalShadowsDarkenTheGroundBehindTheBoxes)
{
    Shader* shader = MakeShadowCastingGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    golden_lit::View view = BuildGoldenLitScene(*shader, true);
    m_Objects.front()->QueryComponent<MeshRenderer>()->SetCastShadows(kShadowCastingOff);
    ASSERT_NE(m_Builtins->Load(kCollectShadowsID, "Hidden/Internal-PrePassCollectShadows"), nullptr);
    InstallShadowQuality(40.0f);
    m_Light->GetWritableLightData().m_Shadows.m_Type = 1;
    m_Light->GetWritableLightData().m_Shadows.m_Strength = 1.0f;
    m_Light->UpdateDerivedData();
    const float* shaded = m_Light->GetLightData().vertexLight.color;
    view.lightColor = {shaded[0], shaded[1], shaded[2]};
    const std::array<float, 3>& albedo = golden_lit::Boxes()[0].albedo;
    const bool shadowsPossible = GetGraphicsCaps().hasShadowSamplers;

    for (const int32_t path : {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass})
    {
        if (path == Camera::kRenderPathDeferred && !HasFourTargets())
            continue;
        SCOPED_TRACE(testing::Message() << "path " << path);
        m_Camera->SetRenderingPath(path);
        const std::vector<uint8_t> pixels = RenderFrame();
        int32_t counts[2] = {0, 0};
        int32_t wrong = 0;
        std::string first;
        for (int32_t py = 0; py < golden_lit::kHeight; ++py)
            for (int32_t px = 0; px < golden_lit::kWidth; ++px)
            {
                const golden_lit::Hit hit = golden_lit::Cast(view, px + 0.5f, py + 0.5f);
                if (hit.box != 0 || hit.normal.y < 0.5f || golden_lit::NearEdge(view, px, py, hit))
                    continue;
                const float x = (px + 0.5f) / golden_lit::kWidth * 2.0f - 1.0f;
                const float y = (py + 0.5f) / golden_lit::kHeight * 2.0f - 1.0f;
                const Vector3f direction =
                    RotateVectorByQuat(view.rotation, Vector3f(x / view.projectionX, y / view.projectionY, 1.0f));
                const Vector3f point = view.origin + direction * (-view.origin.y / direction.y);
                const bool inShadow = InBoxShadow(point, view.toLight);
                bool nearEdge = false;
                for (const Vector3f& offset :
                     {Vector3f(0.2f, 0, 0), Vector3f(-0.2f, 0, 0), Vector3f(0, 0, 0.2f), Vector3f(0, 0, -0.2f)})
                    nearEdge = nearEdge || InBoxShadow(point + offset, view.toLight) != inShadow;
                if (nearEdge)
                    continue;
                ++counts[inShadow ? 1 : 0];
                const bool shadowed = inShadow && shadowsPossible;
                const float light = shadowed ? 0.0f : std::max(0.0f, view.toLight.y);
                const uint8_t* p = &pixels[(size_t(py) * golden_lit::kWidth + size_t(px)) * 4];
                for (int32_t ch = 0; ch < 3; ++ch)
                {
                    const float expected = std::min(1.0f, albedo[size_t(ch)] * (view.ambient[size_t(ch)] +
                                                                                view.lightColor[size_t(ch)] * light));
                    if (std::fabs(float(p[ch]) - expected * 255.0f) > 3.0f && wrong++ == 0)
                        first = std::to_string(px) + "," + std::to_string(py) + (shadowed ? " shadowed" : " lit") +
                                " channel " + std::to_string(ch) + ": " + std::to_string(p[ch]) + " expected " +
                                std::to_string(expected * 255.0f);
                }
            }
        EXPECT_EQ(wrong, 0) << "first " << first;
        EXPECT_GT(counts[1], 50) << "ground in a box's shadow compared";
        EXPECT_GT(counts[0], 2000) << "lit ground compared";
    }
}

// A point light over the ground drawn as the built-in sphere, its volume wholly between the planes
// (stencil-marked first) and around the camera (front-culled, depth compare greater): on both
// paths every compared ground pixel is albedo x (ambient + max(0, n . l) x the attenuation ramp at
// d^2 / range^2), within 6/255 for the ramp's steps, dark beyond the range.
TEST_P(DeferredRenderGLESTest, PointLightVolumeLightsTheGroundByItsAttenuation)
{
    Shader* shader = MakeGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    const golden_lit::View view = BuildGoldenLitScene(*shader, false);
    GameObject& lampObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    m_Objects.push_back(&lampObject);
    Light& lamp = *lampObject.QueryComponent<Light>();
    lamp.GetWritableLightData().m_Type = kLightPoint;
    const golden_lit::Box& ground = golden_lit::Boxes()[0];
    // A cube cookie letting half of the light through halves it everywhere.
    Texture2D& cookie = MakeUniformCookie(true, 0.5f);
    const float cookieShare = 128.0f / 255.0f;
    struct Case
    {
        Vector3f position;
        float range;
        bool cookie;
        const char* what;
    };
    // The camera sits at (0, 3, -8).
    const Case cases[] = {{Vector3f(0.0f, 0.5f, -3.5f), 2.5f, false, "between the planes"},
                          {Vector3f(0.0f, 2.0f, -5.5f), 4.0f, false, "around the camera"},
                          {Vector3f(0.0f, 2.0f, -5.5f), 4.0f, true, "around the camera, with a cookie"}};
    for (const Case& c : cases)
    {
        lamp.GetWritableLightData().m_Range = c.range;
        lamp.GetWritableLightData().m_Cookie = c.cookie ? PPtr<Texture>(cookie.GetInstanceID()) : PPtr<Texture>();
        lamp.UpdateDerivedData();
        lampObject.GetTransform().SetPosition(c.position);
        for (const int32_t path : {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass})
        {
            if (path == Camera::kRenderPathDeferred && !HasFourTargets())
                continue;
            SCOPED_TRACE(testing::Message() << c.what << ", path " << path);
            m_Camera->SetRenderingPath(path);
            const std::vector<uint8_t> pixels = RenderFrame();
            int32_t lit = 0;
            int32_t wrong = 0;
            std::string first;
            for (int32_t py = 0; py < golden_lit::kHeight; py += 2)
                for (int32_t px = 0; px < golden_lit::kWidth; px += 2)
                {
                    const golden_lit::Hit hit = golden_lit::Cast(view, px + 0.5f, py + 0.5f);
                    if (hit.box != 0 || hit.normal.y < 0.5f || golden_lit::NearEdge(view, px, py, hit))
                        continue;
                    // Where the pixel's ray meets the ground's top.
                    const float x = (px + 0.5f) / golden_lit::kWidth * 2.0f - 1.0f;
                    const float y = (py + 0.5f) / golden_lit::kHeight * 2.0f - 1.0f;
                    const Vector3f direction =
                        RotateVectorByQuat(view.rotation, Vector3f(x / view.projectionX, y / view.projectionY, 1.0f));
                    const Vector3f point = view.origin + direction * (-view.origin.y / direction.y);
                    const Vector3f toLamp = c.position - point;
                    const float squared = SqrMagnitude(toLamp) / (c.range * c.range);
                    // Close to the range's edge the ramp's last steps are left out.
                    if (std::fabs(squared - 1.0f) < 0.1f)
                        continue;
                    const float uncovered =
                        std::max(0.0f, toLamp.y / Magnitude(toLamp)) * LightAttenuationCurve(squared);
                    lit += uncovered > 0.1f ? 1 : 0;
                    const float light = uncovered * (c.cookie ? cookieShare : 1.0f);
                    const uint8_t* p = &pixels[(size_t(py) * golden_lit::kWidth + size_t(px)) * 4];
                    for (int32_t ch = 0; ch < 3; ++ch)
                    {
                        const float expected = ground.albedo[size_t(ch)] * (view.ambient[size_t(ch)] + light) * 255.0f;
                        if (std::fabs(float(p[ch]) - expected) > 6.0f && wrong++ == 0)
                            first = std::to_string(px) + "," + std::to_string(py) + " channel " + std::to_string(ch) +
                                    ": " + std::to_string(p[ch]) + " expected " + std::to_string(expected);
                    }
                }
            EXPECT_EQ(wrong, 0) << "first " << first;
            EXPECT_GT(lit, 50) << "the light reaches a good part of the ground";
        }
    }
}

// A spot light and a point light over the golden lit ground, with a cube of the built-in
// "Standard" material between them (its caster pass draws the maps; the deferred paths hand the
// cube itself back for the forward pass), on both paths: each ground pixel whose segment to the
// light passes through the cube (shrunk a little) reads albedo x ambient, one clear of it (the
// cube grown a little) albedo x (ambient + max(0, n . l) x the attenuation ramp at
// d^2 / range^2), within 6/255 for the ramp's steps. The cube stands off the light's axis, so a
// mirrored or turned map puts the shadow elsewhere; the point light's shadow crosses from the cube
// map's face below into a side face. The spot light's white cookie leaves its cone square; its
// depth map is compared in the shader and, where the device has shadow samplers, through one. A
// device without shadow samplers casts no shadows.
TEST_P(DeferredRenderGLESTest, SpotAndPointShadowsDarkenTheGroundOnBothPaths)
{
    Shader* shader = MakeGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    const golden_lit::View view = BuildGoldenLitScene(*shader, false);
    for (GameObject* box : m_Objects)
        box->QueryComponent<MeshRenderer>()->SetCastShadows(kShadowCastingOff);
    Shader* standard = m_Builtins->Load(200, "Standard");
    ASSERT_NE(standard, nullptr);
    Mirel::Material* casterMaterial = Mirel::Material::CreateMaterial(*standard, 0);
    m_Made.push_back(casterMaterial);
    const Vector3f cubeCentre(0.9f, 1.4f, -1.6f);
    constexpr float kHalf = 0.4f;
    MakeMeshObject("Caster", MakeCube(kHalf, kWoundOutward), *casterMaterial)
        .GetTransform()
        .SetPosition(cubeCentre);
    InstallShadowQuality(40.0f);

    const Vector3f lampPosition(0.3f, 2.6f, -2.2f);
    GameObject& lampObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    m_Objects.push_back(&lampObject);
    lampObject.GetTransform().SetPosition(lampPosition);
    lampObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f)));
    Light& lamp = *lampObject.QueryComponent<Light>();
    Texture2D& cookie = MakeUniformCookie(false, 1.0f);
    constexpr float kRange = 9.0f;
    const golden_lit::Box& ground = golden_lit::Boxes()[0];
    const bool shadowsPossible = GetGraphicsCaps().hasShadowSamplers;

    // Whether the segment from p to the lamp passes through the cube of the half extent.
    const auto blocked = [&](const Vector3f& p, float half) {
        return MeetsBox(p, lampPosition - p, 1.0f, cubeCentre, Vector3f(half, half, half));
    };

    struct Case
    {
        const char* name;
        LightType type;
        bool native;
    };
    for (const Case& drawn : {Case{"spot, compared", kLightSpot, false}, Case{"spot, native", kLightSpot, true},
                              Case{"point", kLightPoint, false}})
    {
        const LightType type = drawn.type;
        GetGraphicsCaps().hasNativeShadowMaps = drawn.native && m_SavedCaps.hasShadowSamplers;
        if (drawn.native != GetGraphicsCaps().hasNativeShadowMaps ||
            (type == kLightSpot && !drawn.native && !m_SavedCaps.hasDepthTextures))
            continue;
        SharedLightData& data = lamp.GetWritableLightData();
        data.m_Type = type;
        data.m_Range = kRange;
        data.m_SpotAngle = 120.0f;
        data.m_Shadows.m_Type = 1;
        data.m_Shadows.m_Strength = 1.0f;
        data.m_Cookie = type == kLightSpot ? PPtr<Texture>(cookie.GetInstanceID()) : PPtr<Texture>();
        lamp.UpdateDerivedData();
        const float* colour = lamp.GetLightData().vertexLight.color;
        for (const int32_t path : {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass})
        {
            if (path == Camera::kRenderPathDeferred && !HasFourTargets())
                continue;
            SCOPED_TRACE(testing::Message() << drawn.name << ", path " << path);
            m_Camera->SetRenderingPath(path);
            const std::vector<uint8_t> pixels = RenderFrame();
            int32_t counts[2] = {0, 0};
            bool beyondDiagonal = false;
            int32_t wrong = 0;
            std::string first;
            for (int32_t py = 0; py < golden_lit::kHeight; ++py)
                for (int32_t px = 0; px < golden_lit::kWidth; ++px)
                {
                    const golden_lit::Hit hit = golden_lit::Cast(view, px + 0.5f, py + 0.5f);
                    if (hit.box != 0 || hit.normal.y < 0.5f || golden_lit::NearEdge(view, px, py, hit))
                        continue;
                    const float x = (px + 0.5f) / golden_lit::kWidth * 2.0f - 1.0f;
                    const float y = (py + 0.5f) / golden_lit::kHeight * 2.0f - 1.0f;
                    const Vector3f direction =
                        RotateVectorByQuat(view.rotation, Vector3f(x / view.projectionX, y / view.projectionY, 1.0f));
                    const Vector3f point = view.origin + direction * (-view.origin.y / direction.y);
                    // Not where the caster cube (grown off its edges) stands in front of the ground.
                    bool seesCube = false;
                    for (float s = 0.0f; s < 1.0f && !seesCube; s += 0.01f)
                    {
                        const Vector3f q = view.origin + (point - view.origin) * s - cubeCentre;
                        seesCube = std::fabs(q.x) < kHalf + 0.06f && std::fabs(q.y) < kHalf + 0.06f &&
                                   std::fabs(q.z) < kHalf + 0.06f;
                    }
                    const bool inShadow = blocked(point, kHalf - 0.08f);
                    if (seesCube || (!inShadow && blocked(point, kHalf + 0.08f)))
                        continue;
                    const Vector3f toLamp = lampPosition - point;
                    const float squared = SqrMagnitude(toLamp) / (kRange * kRange);
                    // Within the range, and for the spot light inside its cone (its volume ends at
                    // the cone's square).
                    if (squared > 0.9f || (type == kLightSpot && toLamp.y < std::cos(0.96f) * Magnitude(toLamp)))
                        continue;
                    ++counts[inShadow ? 1 : 0];
                    const Vector3f fromLamp = point - lampPosition;
                    beyondDiagonal = beyondDiagonal ||
                                     (inShadow && std::max(std::fabs(fromLamp.x), std::fabs(fromLamp.z)) > -fromLamp.y);
                    const bool shadowed = inShadow && shadowsPossible;
                    const float light =
                        shadowed ? 0.0f : std::max(0.0f, toLamp.y / Magnitude(toLamp)) * LightAttenuationCurve(squared);
                    const uint8_t* p = &pixels[(size_t(py) * golden_lit::kWidth + size_t(px)) * 4];
                    for (int32_t ch = 0; ch < 3; ++ch)
                    {
                        const float expected =
                            std::min(1.0f, ground.albedo[size_t(ch)] * (view.ambient[size_t(ch)] + colour[ch] * light)) *
                            255.0f;
                        if (std::fabs(float(p[ch]) - expected) > 6.0f && wrong++ == 0)
                            first = std::to_string(px) + "," + std::to_string(py) + (shadowed ? " shadowed" : " lit") +
                                    " channel " + std::to_string(ch) + ": " + std::to_string(p[ch]) + " expected " +
                                    std::to_string(expected);
                    }
                }
            EXPECT_EQ(wrong, 0) << "first " << first;
            EXPECT_GT(counts[1], 100) << "ground in the cube's shadow compared";
            EXPECT_GT(counts[0], 2000) << "lit ground compared";
            if (type == kLightPoint)
            {
                EXPECT_TRUE(beyondDiagonal) << "the shadow reaches a side face of the cube map";
            }
        }
    }
}

// A camera that asks for a depth-normals texture gets "Camera DepthNormals" from the combine of the
// deferred path's depth and normals: the ground below the view's centre reads an upward view
// normal (encoded away from the flat 0.5 of a normal facing the camera) and a depth inside 0-1.
TEST_P(DeferredRenderGLESTest, DepthNormalsComeFromTheCombinedDepthAndNormals)
{
    Shader* shader = MakeGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    BuildGoldenLitScene(*shader, true);
    m_Camera->SetDepthTextureMode(2);
    for (const int32_t path : {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass})
    {
        if (path == Camera::kRenderPathDeferred && !HasFourTargets())
            continue;
        SCOPED_TRACE(testing::Message() << "path " << path);
        m_Camera->SetRenderingPath(path);
        RenderFrame();
        RenderTexture* depthNormals = GlobalRenderTexture("_CameraDepthNormalsTexture");
        ASSERT_NE(depthNormals, nullptr);
        EXPECT_STREQ(depthNormals->GetName(), "Camera DepthNormals");
        EXPECT_EQ(GlobalRenderTexture("_LastCameraDepthNormalsTexture"), depthNormals);
        RenderTexture::BindAsRenderTarget(depthNormals, 0, -1, 0);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, depthNormals->GetWidth(), depthNormals->GetHeight()));
        // A ground pixel low in the frame: the view normal leans up (y well above the middle).
        const std::array<int32_t, 4> ground = PixelAt(pixels, depthNormals->GetWidth(), 10, 10);
        EXPECT_GT(ground[1], 128 + 40) << ground[0] << " " << ground[1];
        const float depth = ground[2] / 255.0f + ground[3] / (255.0f * 255.0f);
        EXPECT_GT(depth, 0.0f);
        EXPECT_LT(depth, 0.2f) << "the near ground lies in the first fifth of the far plane's 100";
        RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    }
}

// A camera that clears nothing (clear flags 4) has its G-buffer colour cleared and nothing else: a
// frame drawn with a wall before the view's centre leaves its depth in the camera's pooled
// intermediate; with the wall gone, the boxes behind fail that depth, so the centre of G-buffer
// target 0 holds the cleared (0, 0, 0, 0) rather than the box's albedo, and the background keeps
// what the target held. A camera that clears depth only draws the box there.
TEST_P(DeferredRenderGLESTest, ClearNothingClearsOnlyTheGBufferColour)
{
    if (!HasFourTargets())
        GTEST_SKIP() << "the deferred shading path needs four colour targets";
    Shader* shader = MakeGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    const golden_lit::View view = BuildGoldenLitScene(*shader, true);
    m_Camera->SetRenderingPath(Camera::kRenderPathDeferred);
    const int32_t cx = golden_lit::kWidth / 2;
    const int32_t cy = golden_lit::kHeight / 2;
    const golden_lit::Hit behind = golden_lit::Cast(view, cx + 0.5f, cy + 0.5f);
    ASSERT_GE(behind.box, 0) << "a box lies behind the view's centre";
    const std::array<float, 3>& boxAlbedo = golden_lit::Boxes()[size_t(behind.box)].albedo;

    Mirel::Material* wallMaterial = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(wallMaterial);
    const float wallColor[4] = {0.2f, 0.9f, 0.3f, 1.0f};
    wallMaterial->SetVector(GetPropertyID("_Color"), wallColor);
    GameObject& wall = MakeMeshObject("Wall", MakeCube(1.0f, kWoundAlike), *wallMaterial);
    const Vector3f forward = m_CameraObject->GetTransform().TransformDirection(Vector3f(0, 0, 1));
    wall.GetTransform().SetPosition(golden_lit::kCameraPosition + forward * 2.0f);
    wall.GetTransform().SetRotation(m_CameraObject->GetTransform().GetRotation());
    wall.GetTransform().SetLocalScale(Vector3f(0.3f, 0.3f, 0.05f));

    const auto gbufferCentre = [&]() {
        RenderTexture* albedo = GlobalRenderTexture("_CameraGBufferTexture0");
        EXPECT_NE(albedo, nullptr);
        std::vector<uint8_t> pixels;
        if (albedo == nullptr)
            return std::array<int32_t, 4>{-1, -1, -1, -1};
        RenderTexture::BindAsRenderTarget(albedo, 0, -1, 0);
        EXPECT_TRUE(ReadPixels(pixels, albedo->GetWidth(), albedo->GetHeight()));
        return PixelAt(pixels, albedo->GetWidth(), cx, cy);
    };
    const auto near = [](const std::array<int32_t, 4>& p, const std::array<float, 3>& c) {
        for (size_t ch = 0; ch < 3; ++ch)
            if (std::abs(p[ch] - int32_t(std::lround(c[ch] * 255.0f))) > 2)
                return false;
        return true;
    };

    struct Case
    {
        uint32_t clearFlags;
        bool boxDrawn;
    };
    for (const Case& c : {Case{Camera::kClearNothing, false}, Case{Camera::kClearDepthOnly, true}})
    {
        SCOPED_TRACE(testing::Message() << "clear flags " << c.clearFlags);
        wall.SetActive(true);
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        RenderFrame();
        EXPECT_TRUE(near(gbufferCentre(), {wallColor[0], wallColor[1], wallColor[2]}));

        wall.SetActive(false);
        m_Camera->SetClearFlags(c.clearFlags);
        RenderTexture::BindAsRenderTarget(m_Target, 0, -1, 0);
        m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        const std::vector<uint8_t> pixels = RenderFrame();
        const std::array<int32_t, 4> centre = gbufferCentre();
        if (c.boxDrawn)
            EXPECT_TRUE(near(centre, boxAlbedo)) << centre[0] << " " << centre[1] << " " << centre[2];
        else
            EXPECT_EQ(centre, (std::array<int32_t, 4>{0, 0, 0, 0}));
        // The top left corner is background: the target's red, no camera colour clear.
        EXPECT_EQ(golden_lit::Cast(view, 0.5f, golden_lit::kHeight - 0.5f).box, -1);
        const std::array<int32_t, 4> corner = PixelAt(pixels, golden_lit::kWidth, 0, golden_lit::kHeight - 1);
        EXPECT_TRUE(Near(corner, {255, 0, 0}));
    }
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
}

// Reads the render settings' fog while the camera's queue-2000 callbacks run, that is while the
// objects of that queue are drawn forward.
class FogWitness : public Renderable
{
public:
    void RenderRenderable(const CullResults&, ShaderPassContext&) override
    {
        const RenderSettings* settings = GetRenderSettings();
        seen.push_back(settings != nullptr && settings->GetFog());
    }
    std::vector<bool> seen;
};

// Objects whose shader has no deferred sub-shader come back from the deferred shading loop and are
// drawn forward (matching the evaluation) with fog off, the fog setting restored after; on the
// forward path the same objects draw with fog on.
TEST_P(DeferredRenderGLESTest, ObjectsWithoutDeferredPassesDrawForwardWithFogOffAndFogRestored)
{
    if (!HasFourTargets())
        GTEST_SKIP() << "the deferred shading path needs four colour targets";
    Shader* shader = MakeForwardOnlyGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    RenderSettings* settings = nullptr;
    golden_lit::View view = BuildGoldenLitScene(*shader, true, &settings);
    ASSERT_NE(settings, nullptr);
    settings->SetFog(true);
    FogWitness witness;
    GetCameraManager().AddRenderable(witness, 2000);
    for (const int32_t path : {Camera::kRenderPathDeferred, Camera::kRenderPathForward})
    {
        SCOPED_TRACE(testing::Message() << "path " << path);
        witness.seen.clear();
        m_Camera->SetRenderingPath(path);
        const std::vector<uint8_t> pixels = RenderFrame();
        const float* shaded = m_Light->GetLightData().vertexLight.color;
        view.lightColor = {shaded[0], shaded[1], shaded[2]};
        const golden_lit::Comparison result = golden_lit::Compare(view, pixels);
        EXPECT_EQ(result.wrong, 0) << "of " << result.compared << "; first " << result.firstWrong;
        EXPECT_GT(result.lit, golden_lit::kWidth * golden_lit::kHeight / 4);
        ASSERT_FALSE(witness.seen.empty());
        EXPECT_EQ(witness.seen.front(), path != Camera::kRenderPathDeferred);
        EXPECT_TRUE(settings->GetFog());
    }
    GetCameraManager().RemoveRenderable(witness);
}

// Without lights the light pre-pass path's final pass reads the 16 x 16 "Fake Light Buffer":
// white in LDR and black in HDR, both meaning no light, so the frame is albedo x ambient. The depth
// the later passes read is "Deferred BasePassDepth" on OpenGL ES 2 and "Deferred Depth" (the
// target's depth resolved) on OpenGL ES 3.
TEST_P(DeferredRenderGLESTest, PrePassWithoutLightsReadsTheFakeLightBuffer)
{
    Shader* shader = MakeGoldenLitShader();
    ASSERT_NE(shader, nullptr);
    const golden_lit::View view = BuildGoldenLitScene(*shader, false);
    m_Camera->SetRenderingPath(Camera::kRenderPathPrePass);
    for (const bool hdr : {false, true})
    {
        if (hdr && !GetGraphicsCaps().renderTextureFormatSupport[2])
            continue;
        SCOPED_TRACE(testing::Message() << "hdr " << hdr);
        m_Camera->SetHDR(hdr);
        const std::vector<uint8_t> pixels = RenderFrame();
        const golden_lit::Comparison result = golden_lit::Compare(view, pixels);
        EXPECT_EQ(result.wrong, 0) << "of " << result.compared << "; first " << result.firstWrong;
        const RenderTexture* buffer = GlobalRenderTexture("_LightBuffer");
        ASSERT_NE(buffer, nullptr);
        EXPECT_STREQ(buffer->GetName(), "Fake Light Buffer");
        EXPECT_EQ(buffer->GetWidth(), 16);
        EXPECT_EQ(buffer->GetHeight(), 16);
        const RenderTexture* depth = GlobalRenderTexture("_CameraDepthTexture");
        ASSERT_NE(depth, nullptr);
        EXPECT_STREQ(depth->GetName(),
                     m_Device->GetRenderer() == kGfxRendererOpenGLES20 ? "Deferred BasePassDepth" : "Deferred Depth");
    }
}

// A reflections texture the pool refuses (here: asked for outside any camera, so without a size)
// is reported with its format and draws nothing; the composite then adds nothing, leaving
// "_CameraReflectionsTexture" as it was.
TEST_P(DeferredRenderGLESTest, RefusedReflectionsTextureIsReportedAndNothingIsComposited)
{
    CameraRenderLoop* loop = CreateCameraRenderLoop(*m_Camera);
    const CurrentCameraView* savedView = GetCurrentCameraView();
    SetCurrentCameraView(nullptr);
    const int32_t reflectionsID = GetPropertyID("_CameraReflectionsTexture");
    ShaderPropertySheet& globals = GetGlobalShaderPassContext().properties;
    globals.SetTexture(reflectionsID, GetWhiteTexture());
    const int32_t format = GetGraphicsCaps().renderTextureFormatSupport[8] ? 8 : 0;
    RenderTexture* reflections = reinterpret_cast<RenderTexture*>(1);
    {
        LogCapture capture;
        RenderDeferredReflections(*loop, nullptr, reflections);
        EXPECT_NE(capture.Text().find("Failed to create RenderTexture with format " + std::to_string(format)),
                  std::string::npos)
            << capture.Text();
    }
    EXPECT_EQ(reflections, nullptr);
    CompositeDeferredReflections(*loop, reflections, nullptr, nullptr, false);
    const int32_t index = globals.FindPropertyIndex(kShaderPropertyTexture, reflectionsID);
    ASSERT_GE(index, 0);
    EXPECT_EQ(TextureId(globals.GetTexture(index).textureId), GetWhiteTexture()->GetTextureID());
    SetCurrentCameraView(savedView);
    DeleteCameraRenderLoop(loop);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Levels, DeferredRenderGLESTest, testing::Values(1, 3));
