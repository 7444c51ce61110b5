#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightAttenuationCurve.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraRenderGLESScene.h"
#include "Tests/Runtime/Camera/CommandBufferWriter.h"
#include "Tests/Runtime/Camera/ShadowRays.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The lights and shadows the camera's forward loop draws with, headless on the OpenGL ES device:
// the base and additive passes' light terms, a directional light's shadow map and the spot and
// point lights' maps the built-in additive pass reads, read back against values the tests compute
// from the light settings and the scene.

namespace
{
using namespace camera_render_gles;

class ShadowsAndLightsGLESTest : public CameraRenderGLESTest
{
protected:
    // A plane of 40 x 40 at y = 0 facing up; null when its triangles are refused.
    Mesh* MakeGroundPlane()
    {
        auto* plane = &Produce<Mesh>();
        const Vector3f positions[4] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
        const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        const int32_t triangles[6] = {0, 2, 1, 0, 3, 2};
        plane->SetVertices(positions, 4);
        plane->SetNormals(normals, 4);
        return plane->SetTrianglesFromScript(triangles, 6, 0) ? plane : nullptr;
    }
};

// The forward loop's light terms on a white quad facing the camera: a directional main light and a
// point light, drawn with a test shader whose base pass outputs the main light's N.L x
// "_LightColor0" plus the four vertex lanes' point-light formula, and whose additive pass outputs a
// per-pixel light's N.L x "_LightColor0" x the attenuation texture at d^2 / range^2 (through
// "_LightMatrix0"). Five pixels match the values computed here from the light settings: with the
// point light per-pixel (render mode 1) through the attenuation curve, and with it per-vertex
// (render mode 2) through the vertex lanes' 1 / (1 + 25 d^2 / range^2). The ramp reads as alpha
// in both its 16-bit and its 8-bit form.
TEST_P(ShadowsAndLightsGLESTest, ForwardBaseAndAddLightTermsMatchTheLightSettings)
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
    auto* quad = &Produce<Mesh>();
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

    m_CameraObject->GetTransform().SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    m_CameraObject->GetTransform().SetRotation(Quaternionf::identity());
    m_Camera->SetFieldOfView(60.0f);
    m_Camera->SetFarClipPlane(50.0f);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));

    const Vector3f toSun = sunObject.GetTransform().TransformDirection(Vector3f(0, 0, -1));
    const Transform& eye = m_CameraObject->GetTransform();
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
TEST_P(ShadowsAndLightsGLESTest, CubeShadowsThePlaneBelowItUnderADirectionalLight)
{
    constexpr int32_t kShadowWidth = 160;
    constexpr int32_t kShadowHeight = 120;
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const GraphicsCapabilities savedCaps = caps;
    DrawIntoSurfaces(kShadowWidth, kShadowHeight);

    QualitySetting& level = InstallShadowQuality(15.0f);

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
    Mesh* cube = &MakeCube(0.5f, kWoundOutward);
    Mesh* plane = MakeGroundPlane();
    ASSERT_NE(plane, nullptr);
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

    m_CameraObject->GetTransform().SetPosition(Vector3f(0.0f, 5.0f, -5.0f));
    m_CameraObject->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.7853982f, 0.0f, 0.0f)));
    m_Camera->SetFieldOfView(60.0f);
    m_Camera->SetNearClipPlane(0.3f);
    m_Camera->SetFarClipPlane(30.0f);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    const Transform& eye = m_CameraObject->GetTransform();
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
                const bool hitsCube =
                    MeetsBox(origin, direction, std::numeric_limits<float>::infinity(), cubeCentre, Vector3f(0.5f, 0.5f, 0.5f));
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
    Texture2D* white = &MakeWhiteTexture();
    auto* graphics = &Produce<GraphicsSettings>();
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
    for (GameObject* holder : holders)
        DestroyObjectHighLevel(holder);
}

// The built-in "Standard" material's additive pass under a spot light and a point light above a
// plane, with a unit cube between them, drawn by the forward loop (no directional light, so the
// base pass gives only the ambient). Each pixel whose centre ray meets the plane is classed by the
// segment from that point to the light: through the cube (shrunk a little) it is in the shadow and
// reads albedo x ambient; clear of the cube (grown a little) it reads albedo x (ambient + the
// light's colour x N.L x its falloff at d^2 / range^2). The cube stands off the light's axis, so
// that a mirrored or turned map puts the shadow elsewhere; the point light's shadow crosses from
// the cube map's face below into its side face. The spot light's white cookie leaves its cone
// square. The spot light's depth map is compared in the shader and, where the device has shadow
// samplers, through one; a light of shadow type 0 leaves the shadowed pixels lit as the others, and
// so does a device without shadow samplers, which casts no shadows.
TEST_P(ShadowsAndLightsGLESTest, StandardAdditivePassReceivesSpotAndPointShadows)
{
    constexpr int32_t kShadowWidth = 160;
    constexpr int32_t kShadowHeight = 120;
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const GraphicsCapabilities savedCaps = caps;
    DrawIntoSurfaces(kShadowWidth, kShadowHeight);
    InstallShadowQuality(15.0f);

    BuiltinShaderScope builtins;
    Shader* standard = builtins.Load(200, "Standard");
    ASSERT_NE(standard, nullptr);
    Texture2D* white = &MakeWhiteTexture();
    const std::array<float, 3> albedo = {0.6f, 0.5f, 0.4f};
    Mirel::Material* material = Mirel::Material::CreateMaterial(*standard, 0);
    m_Made.push_back(material);
    const float colour[4] = {albedo[0], albedo[1], albedo[2], 1.0f};
    material->SetVector(GetPropertyID("_Color"), colour);
    material->SetTexture(GetPropertyID("_MainTex"), white);

    Mesh* plane = MakeGroundPlane();
    ASSERT_NE(plane, nullptr);
    const Vector3f cubeCentre(1.6f, 1.0f, 0.3f);
    GameObject& cubeObject = MakeMeshObject("Cube", MakeCube(0.5f, kWoundOutward), *material);
    cubeObject.GetTransform().SetPosition(cubeCentre);
    GameObject& planeObject = MakeMeshObject("Plane", *plane, *material);
    planeObject.QueryComponent<MeshRenderer>()->SetCastShadows(kShadowCastingOff);
    m_Objects.push_back(&cubeObject);
    m_Objects.push_back(&planeObject);

    RenderSettings& settings = InstallRenderSettings();
    settings.SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    const SphericalHarmonicsL2& probe = settings.GetAmbientProbe();
    const float ambient[3] = {probe.sh[0] - probe.sh[6], probe.sh[9] - probe.sh[15], probe.sh[18] - probe.sh[24]};

    const Vector3f lightPosition(0.0f, 3.0f, 0.0f);
    GameObject& lightObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    m_Objects.push_back(&lightObject);
    lightObject.GetTransform().SetPosition(lightPosition);
    lightObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f)));
    Light& light = *lightObject.QueryComponent<Light>();
    light.SetColor(ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f));
    light.SetIntensity(2.0f);
    light.SetRange(20.0f);

    m_CameraObject->GetTransform().SetPosition(Vector3f(1.5f, 7.0f, -3.5f));
    m_CameraObject->GetTransform().SetRotation(EulerToQuaternion(Vector3f(1.1f, 0.0f, 0.0f)));
    m_Camera->SetFieldOfView(60.0f);
    m_Camera->SetNearClipPlane(0.3f);
    m_Camera->SetFarClipPlane(30.0f);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    const Transform& eye = m_CameraObject->GetTransform();

    // Whether the segment from p to the light passes through the cube of the half extent.
    const auto blocked = [&](const Vector3f& p, float half) {
        return MeetsBox(p, lightPosition - p, 1.0f, cubeCentre, Vector3f(half, half, half));
    };
    // Each pixel's plane point, or none where its ray meets the cube or misses the plane.
    struct Sample
    {
        int32_t px;
        int32_t py;
        Vector3f p;
        bool shadowed;
    };
    std::vector<Sample> samples;
    {
        const Matrix4x4f& projection = m_Camera->GetProjectionMatrix();
        const Vector3f origin = eye.GetPosition();
        for (int32_t py = 0; py < kShadowHeight; ++py)
            for (int32_t px = 0; px < kShadowWidth; ++px)
            {
                const float x = ((px + 0.5f) / kShadowWidth * 2.0f - 1.0f) / projection.Get(0, 0);
                const float y = ((py + 0.5f) / kShadowHeight * 2.0f - 1.0f) / projection.Get(1, 1);
                const Vector3f direction = eye.TransformDirection(Vector3f(x, y, 1.0f));
                if (direction.y >= 0.0f)
                    continue;
                const Vector3f p = origin + direction * (-origin.y / direction.y);
                // Pixels that see the cube (grown, to keep off its edge) are not compared.
                bool seesCube = false;
                for (float s = 0.0f; s < 1.0f && !seesCube; s += 0.01f)
                {
                    const Vector3f q = origin + (p - origin) * s - cubeCentre;
                    seesCube = std::fabs(q.x) < 0.56f && std::fabs(q.y) < 0.56f && std::fabs(q.z) < 0.56f;
                }
                if (seesCube)
                    continue;
                const bool inShadow = blocked(p, 0.42f);
                if (!inShadow && blocked(p, 0.58f))
                    continue;
                samples.push_back(Sample{px, py, p, inShadow});
            }
    }
    const auto shadowedCount = std::count_if(samples.begin(), samples.end(), [](const Sample& s) { return s.shadowed; });
    ASSERT_GT(shadowedCount, 100) << "the shadow lies in view";
    // The point light's shadow reaches past the diagonal between the face below and the side face.
    ASSERT_TRUE(std::any_of(samples.begin(), samples.end(), [&](const Sample& s) {
        return s.shadowed && s.p.x - lightPosition.x > lightPosition.y;
    }));
    ASSERT_TRUE(std::any_of(samples.begin(), samples.end(), [&](const Sample& s) {
        return s.shadowed && s.p.x - lightPosition.x < lightPosition.y;
    }));

    const bool shadowsPossible = savedCaps.hasShadowSamplers;
    struct Case
    {
        const char* name;
        LightType type;
        bool native;
    };
    for (const Case& drawn : {Case{"spot, compared", kLightSpot, false}, Case{"spot, native", kLightSpot, true},
                              Case{"point", kLightPoint, false}})
    {
        caps.hasNativeShadowMaps = drawn.native && savedCaps.hasShadowSamplers;
        if (drawn.native != caps.hasNativeShadowMaps || (drawn.type == kLightSpot && !drawn.native &&
                                                         !savedCaps.hasDepthTextures))
            continue;
        SharedLightData& data = light.GetWritableLightData();
        data.m_Type = drawn.type;
        data.m_SpotAngle = 120.0f;
        data.m_Cookie.SetInstanceID(drawn.type == kLightSpot ? white->GetInstanceID() : 0);
        for (const int32_t shadowType : {1, 0})
        {
            SCOPED_TRACE(std::string(drawn.name) + ", shadow type " + std::to_string(shadowType));
            light.GetWritableLightData().m_Shadows.m_Type = shadowType;
            light.UpdateDerivedData();
            CameraManager::CullAndRenderCamera(*m_Camera);
            std::vector<uint8_t> pixels;
            ASSERT_TRUE(ReadPixels(pixels, kShadowWidth, kShadowHeight));
            const float* lightColor = light.GetLightData().vertexLight.color;
            const float range = light.GetLightData().m_Range;
            int32_t wrong = 0;
            std::string firstWrong;
            for (const Sample& sample : samples)
            {
                const bool dark = sample.shadowed && shadowType != 0 && shadowsPossible;
                const Vector3f toLight = lightPosition - sample.p;
                const float squared = Dot(toLight, toLight);
                const float lit = toLight.y / std::sqrt(squared) * LightAttenuationCurve(squared / (range * range));
                const uint8_t* got = &pixels[(size_t(sample.py) * kShadowWidth + size_t(sample.px)) * 4];
                for (int32_t ch = 0; ch < 3; ++ch)
                {
                    const float expected =
                        std::min(1.0f, albedo[size_t(ch)] * (ambient[ch] + (dark ? 0.0f : lightColor[ch] * lit)));
                    if (std::fabs(float(got[ch]) - expected * 255.0f) > 3.0f && wrong++ == 0)
                        firstWrong = std::to_string(sample.px) + "," + std::to_string(sample.py) + " (" +
                                     (sample.shadowed ? "shadow" : "light") + ") channel " + std::to_string(ch) +
                                     ": " + std::to_string(got[ch]) + " for " + std::to_string(expected * 255.0f);
                }
            }
            EXPECT_EQ(wrong, 0) << "first " << firstWrong;
        }
    }
    caps = savedCaps;
}

INSTANTIATE_TEST_SUITE_P(Levels, ShadowsAndLightsGLESTest, testing::Values(1, 3));
} // namespace
