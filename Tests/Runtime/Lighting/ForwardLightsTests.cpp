#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/LightAttenuationCurve.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Culling/ObjectLightLists.h"
#include "Runtime/Camera/Lights/ForwardLights.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

// An object's forward lights and the light constants of the forward passes, on a recording device.
namespace
{
using Vec4 = std::array<float, 4>;

const int32_t kLightKeywords[] = {kShaderKeywordSpot, kShaderKeywordDirectional, kShaderKeywordDirectionalCookie,
                                  kShaderKeywordPoint, kShaderKeywordPointCookie};

class ForwardLightsTest : public testing::Test
{
protected:
    ForwardLightsTest()
    {
        m_Renderer.UpdateTransformInfo();
        m_Node = VisibleNode{};
        m_Node.renderer = &m_Renderer;
        m_Node.transformInfo = m_Renderer.GetTransformInfo();
        m_Settings.ambient.sh[0] = 0.5f;
        m_Settings.ambient.sh[26] = 0.25f;
    }

    // A light record with its own shared data; directional lights shine along -y turned about x.
    ActiveLight& AddLight(int32_t type, float importance, int32_t renderMode = 0)
    {
        SharedLightData& data = m_Data.emplace_back(kMemTempAlloc);
        data.m_Type = type;
        data.m_Range = 10.0f;
        data.localToWorld.SetIdentity();
        if (type == kLightDirectional)
            SetColumn(data, 2, {0.0f, -0.8f, 0.6f, 0.0f});
        else
            SetColumn(data, 3, {1.0f, 2.0f, 3.0f, 1.0f});
        data.linearColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
        data.vertexLight.color[0] = 0.9f;
        data.vertexLight.color[1] = 0.5f;
        data.vertexLight.color[2] = 0.25f;
        data.vertexLight.color[3] = 1.0f;
        ActiveLight light{};
        light.sharedData = &data;
        light.type = type;
        light.renderMode = renderMode;
        light.cullingMask = ~0u;
        light.fade = 1.0f;
        m_Lights.lights.push_back(light);
        m_List.push_back(ObjectLightEntry{int32_t(m_Lights.lights.size() - 1), importance});
        return m_Lights.lights[m_Lights.lights.size() - 1];
    }
    static void SetColumn(SharedLightData& data, int column, const Vec4& value)
    {
        for (int row = 0; row < 4; ++row)
            data.localToWorld.Get(row, column) = value[size_t(row)];
    }
    const ForwardObjectLights& Build()
    {
        const size_t offset =
            BuildForwardObjectLights(m_Buffer, m_List.data(), int32_t(m_List.size()), m_Lights, m_Node, m_Settings);
        return GetForwardObjectLights(m_Buffer, offset);
    }
    // The block's references as light indices.
    std::vector<int32_t> References(const ForwardObjectLights& block) const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < block.pixelLightCount + block.vertexLightCount; ++i)
            out.push_back(int32_t(block.GetLights()[i] - m_Lights.lights.data()));
        return out;
    }
    Vec4 Vector(const char* name)
    {
        const auto& v = m_Device.GetBuiltinParamValues().Vector(FindVectorParam(name));
        return {v.x, v.y, v.z, v.w};
    }
    Vec4 Vector(const std::string& name) { return Vector(name.c_str()); }
    void SetVector(const std::string& name, const Vec4& value)
    {
        m_Device.GetBuiltinParamValues().Vector(FindVectorParam(name.c_str())) = {value[0], value[1], value[2],
                                                                                  value[3]};
    }
    Matrix4x4f& LightMatrix() { return m_Device.GetBuiltinParamValues().Matrix(FindMatrixParam("_LightMatrix0")); }

    ~ForwardLightsTest() override { m_Lights.lights.clear(); }

    RecordingGfxDevice m_Device;
    std::deque<SharedLightData> m_Data;
    ActiveLights m_Lights;
    std::vector<ObjectLightEntry> m_List;
    ForwardLightSettings m_Settings;
    ForwardLightBuffer m_Buffer{kMemTempAlloc};
    RendererTesting::TestRenderer m_Renderer;
    VisibleNode m_Node;
    ShaderPassContext m_Context;
};

// The main light is the camera's first directional record when the object's layer is in its
// culling mask and it has no cookie; the block takes the settings' ambient; in vertex-lit mode
// there is neither. Blocks are addressed by offset while the buffer grows.
TEST_F(ForwardLightsTest, BlockTakesTheMainLightAndTheAmbient)
{
    AddLight(kLightDirectional, 5.0f);
    m_Lights.hasMainLight = true;
    struct Case
    {
        const char* what;
        int32_t layer;
        uint32_t mask;
        uint8_t cookie;
        uint8_t flags;
        bool main;
        float ambient0;
    };
    const Case cases[] = {
        {"in the mask", 3, 1u << 3, 0, 0, true, 0.5f},
        {"layer masked out", 4, 1u << 3, 0, 0, false, 0.5f},
        {"with a cookie", 0, ~0u, 1, 0, false, 0.5f},
        {"lightmapped", 0, ~0u, 0, ForwardLightSettings::kLightmapped, true, 0.5f},
        {"vertex-lit", 0, ~0u, 0, ForwardLightSettings::kVertexLit, false, 0.0f},
    };
    m_List.clear();
    for (const Case& c : cases)
    {
        m_Renderer.layer = c.layer;
        m_Lights.lights[0].cullingMask = c.mask;
        m_Lights.lights[0].hasCookie = c.cookie;
        m_Settings.flags = c.flags;
        const ForwardObjectLights& block = Build();
        EXPECT_EQ(block.mainLight != nullptr, c.main) << c.what;
        EXPECT_EQ(block.ambientSH.sh[0], c.ambient0) << c.what;
        EXPECT_EQ(block.pixelLightCount + block.vertexLightCount, 0) << c.what;
        EXPECT_EQ(block.pixelLightFade, 1.0f) << c.what;
    }
}

// A renderer lit by probes starts from zero harmonics (the probes' are added when they can be had:
// here no lightmap settings are active) and takes no main light whose lighting is in the
// lightmaps; the probe flags decide whether its usage counts.
TEST_F(ForwardLightsTest, ProbeLitRendererDropsTheAmbient)
{
    AddLight(kLightDirectional, 5.0f).lightmapState = 1;
    m_Lights.hasMainLight = true;
    m_List.clear();
    m_Renderer.SetLightProbeUsage(2);
    struct Case
    {
        uint8_t flags;
        bool usesProbes;
    };
    const Case cases[] = {
        {0, false},
        {ForwardLightSettings::kProbesHaveCells, false},
        {ForwardLightSettings::kProbesHavePositions, true},
    };
    for (const Case& c : cases)
    {
        m_Settings.flags = c.flags;
        const ForwardObjectLights& block = Build();
        EXPECT_EQ(block.ambientSH.sh[0], c.usesProbes ? 0.0f : 0.5f) << int(c.flags);
        EXPECT_EQ(block.mainLight != nullptr, !c.usesProbes) << int(c.flags);
    }
}

// Three point lights (10, 9, 8) with a quota of 2: the second is faded by how close the third
// comes and handed on as the first vertex light; a render-mode gap of 1000 keeps the fade at 1
// and hands nothing on.
TEST_F(ForwardLightsTest, LastPixelLightFadesAndIsHandedOn)
{
    AddLight(kLightPoint, 10.0f);
    AddLight(kLightPoint, 9.0f);
    AddLight(kLightPoint, 8.0f);
    m_Settings.pixelLightQuota = 2;
    const ForwardObjectLights& block = Build();
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(block.pixelLightCount, 2);
    EXPECT_EQ(block.vertexLightCount, 2);
    EXPECT_EQ(References(block), (std::vector<int32_t>{0, 1, 1, 2}));
    EXPECT_FLOAT_EQ(block.pixelLightFade, (9.0f - 8.0f) / (10.0f - 8.0f + 0.001f));
    EXPECT_EQ(block.vertexLightFade, 1.0f);
    EXPECT_EQ(block.ambientSH.sh[0], 0.5f);

    m_List[0].score = 1010.0f;
    const ForwardObjectLights& apart = Build();
    EXPECT_EQ(apart.pixelLightFade, 1.0f);
    EXPECT_EQ(References(apart), (std::vector<int32_t>{0, 1, 2}));
}

// With four vertex lights already, the handed-on light pushes the last one out and the vertex
// fade is taken at the last one kept.
TEST_F(ForwardLightsTest, HandOnKeepsFourVertexLights)
{
    const float importances[] = {10.0f, 9.0f, 8.0f, 7.5f, 7.0f, 6.0f, 5.0f};
    for (float importance : importances)
        AddLight(kLightPoint, importance);
    m_Settings.pixelLightQuota = 2;
    const ForwardObjectLights& block = Build();
    EXPECT_EQ(block.pixelLightCount, 2);
    EXPECT_EQ(block.vertexLightCount, 4);
    // Entry 6 went to the harmonics, entry 5 dropped out for the handed-on light.
    EXPECT_EQ(References(block), (std::vector<int32_t>{0, 1, 1, 2, 3, 4}));
    EXPECT_NE(block.ambientSH.sh[0], 0.5f);
    // The last vertex light kept is entry 4: its fade is taken between entries 3 and 5.
    EXPECT_FLOAT_EQ(block.vertexLightFade, (7.0f - 6.0f) / (7.5f - 6.0f + 0.001f));
}

// Quota 0: mode-0 lights go to the four vertex slots then the harmonics, a mode-1 light is still
// per-pixel unless the shader has no additional pass; a lightmapped object drops what is neither
// main nor per-pixel and hands nothing on; a directional light that is not main goes into the
// harmonics, never the vertex list.
TEST_F(ForwardLightsTest, QuotaZeroLightmapsAndDirectionalLights)
{
    for (int i = 0; i < 5; ++i)
        AddLight(kLightPoint, 10.0f - float(i));
    const ForwardObjectLights& five = Build();
    EXPECT_EQ(five.pixelLightCount, 0);
    EXPECT_EQ(five.vertexLightCount, 4);
    EXPECT_EQ(References(five), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_NE(five.ambientSH.sh[0], 0.5f);

    m_Lights.lights[2].renderMode = 1;
    const ForwardObjectLights& always = Build();
    EXPECT_EQ(always.pixelLightCount, 1);
    EXPECT_EQ(References(always), (std::vector<int32_t>{2, 0, 1, 3, 4}));
    m_Settings.flags = ForwardLightSettings::kNoAdditionalPixelLights;
    EXPECT_EQ(Build().pixelLightCount, 0);

    m_Settings.flags = ForwardLightSettings::kLightmapped;
    m_Settings.pixelLightQuota = 2;
    m_Lights.lights[2].renderMode = 0;
    const ForwardObjectLights& baked = Build();
    EXPECT_EQ(References(baked), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(baked.vertexLightCount, 0);
    EXPECT_EQ(baked.ambientSH.sh[0], 0.5f);
    EXPECT_EQ(baked.ambientSH.sh[26], 0.25f);

    // A main light first, a second directional light that finds the quota full.
    m_Lights.lights.clear();
    m_List.clear();
    m_Settings.flags = 0;
    m_Settings.pixelLightQuota = 0;
    AddLight(kLightDirectional, 20.0f);
    AddLight(kLightDirectional, 10.0f);
    m_Lights.hasMainLight = true;
    const ForwardObjectLights& directional = Build();
    EXPECT_EQ(directional.mainLight, &m_Lights.lights[0]);
    EXPECT_EQ(directional.vertexLightCount, 0);
    SphericalHarmonicsL2 expected = m_Settings.ambient;
    AddLightToSH(m_Node, *m_Lights.lights[1].sharedData, expected, 1.0f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(directional.ambientSH.sh[i], expected.sh[i]) << i;
}

// Vertex-lit mode keeps the first eight of twelve (off-screen ones too) and a zero ambient; other
// modes leave off-screen records out when the node says its list holds some, fades over what is
// left.
TEST_F(ForwardLightsTest, VertexLitModeAndOffScreenLights)
{
    for (int i = 0; i < 12; ++i)
        AddLight(kLightPoint, 20.0f - float(i));
    m_Lights.lights[1].offScreen = 1;
    m_Node.hasAdditionalLights = true;
    m_Settings.flags = ForwardLightSettings::kVertexLit;
    m_Settings.pixelLightQuota = 2;
    const ForwardObjectLights& vertexLit = Build();
    EXPECT_EQ(vertexLit.pixelLightCount, 0);
    EXPECT_EQ(vertexLit.vertexLightCount, 8);
    EXPECT_EQ(References(vertexLit), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(vertexLit.mainLight, nullptr);
    for (float value : vertexLit.ambientSH.sh)
        EXPECT_EQ(value, 0.0f);

    m_Lights.lights.clear();
    m_List.clear();
    AddLight(kLightPoint, 10.0f);
    AddLight(kLightPoint, 9.5f).offScreen = 1;
    AddLight(kLightPoint, 9.0f);
    AddLight(kLightPoint, 8.0f);
    m_Settings.flags = 0;
    const ForwardObjectLights& filtered = Build();
    EXPECT_EQ(References(filtered), (std::vector<int32_t>{0, 2, 2, 3}));
    EXPECT_FLOAT_EQ(filtered.pixelLightFade, (9.0f - 8.0f) / (10.0f - 8.0f + 0.001f));
    // Without the node's flag the list is taken as it is.
    m_Node.hasAdditionalLights = false;
    EXPECT_EQ(References(Build()), (std::vector<int32_t>{0, 1, 1, 2, 3}));
}

// A spot or point light is folded in from the object's centre towards it, attenuated by the
// larger of its distance and the bounds' extent; at the centre it has no direction and no NaN.
TEST_F(ForwardLightsTest, LightsFoldIntoTheHarmonics)
{
    SharedLightData& data = *AddLight(kLightPoint, 1.0f).sharedData;
    struct Case
    {
        Vec4 position;
        Vector3f direction;
        float squaredDistance;
    };
    // Unit bounds: e^2 = 3.
    const Case cases[] = {
        {{0, 0, 0, 1}, Vector3f(0, 0, 0), 3.0f},
        {{0, 4, 0, 1}, Vector3f(0, 1, 0), 16.0f},
        {{1, 1, 0, 1}, Vector3f(0.70710677f, 0.70710677f, 0), 3.0f},
    };
    for (const Case& c : cases)
    {
        SetColumn(data, 3, c.position);
        SphericalHarmonicsL2 sh;
        AddLightToSH(m_Node, data, sh, 0.5f);
        const float a = 0.5f / (1.0f + 25.0f * c.squaredDistance / 100.0f);
        SphericalHarmonicsL2 expected;
        expected.AddDirectionalLight(c.direction, ColorRGBAf(0.5f * a, 0.25f * a, 1.0f * a, a));
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        {
            EXPECT_FALSE(std::isnan(sh.sh[i])) << i;
            EXPECT_NEAR(sh.sh[i], expected.sh[i], 1e-6f) << c.position[1] << " " << i;
        }
    }
    // Bounds larger than the range scale the term by range^2 / e^2.
    data.m_Range = 1.0f;
    SetColumn(data, 3, {0, 0, 0, 1});
    SphericalHarmonicsL2 wide;
    AddLightToSH(m_Node, data, wide, 1.0f);
    const float a = 1.0f / (1.0f + 25.0f * 3.0f) / 3.0f;
    SphericalHarmonicsL2 expected;
    expected.AddDirectionalLight(Vector3f(0, 0, 0), ColorRGBAf(0.5f * a, 0.25f * a, a, a));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(wide.sh[i], expected.sh[i], 1e-6f) << i;
}

// The eight vertex slots: a count of 0 clears them, the light keywords and the parameters; a 60
// degree spot's cone; a directional light towards it in view space; a count above 8 is taken as 8.
TEST_F(ForwardLightsTest, VertexLightConstants)
{
    for (int32_t i = 0; i < 8; ++i)
        SetVector("mirel_LightColor" + std::to_string(i), {1, 1, 1, 1});
    m_Context.keywords.Enable(kShaderKeywordPoint);
    m_Context.keywords.Enable(kShaderKeywordDirectional);
    SetVertexLightConstants(0, nullptr, m_Device, m_Context.keywords);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Vector("mirel_LightColor" + std::to_string(i)), (Vec4{0, 0, 0, 0})) << i;
        EXPECT_EQ(Vector("mirel_LightPosition" + std::to_string(i)), (Vec4{0, 0, 1, 0})) << i;
    }
    EXPECT_EQ(Vector("mirel_VertexLightParams"), (Vec4{0, 0, 1, 0}));
    for (int32_t bit : kLightKeywords)
        EXPECT_FALSE(m_Context.keywords.IsEnabled(bit)) << bit;

    // View: a translation by (0, 0, -5).
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    m_Device.GetBuiltinParamValues().Matrix(FindMatrixParam("mirel_MatrixV")) = view;
    VertexLightParameters records[12];
    for (VertexLightParameters& r : records)
    {
        r.type = kLightPoint;
        r.spotAngle = -1.0f;
        r.range = 2.0f;
        r.quadraticAttenuation = 6.25f;
        r.position[0] = 1;
        r.position[3] = 1;
    }
    records[0].type = kLightSpot;
    records[0].spotAngle = 60.0f;
    records[0].spotDirection[2] = 1.0f;
    records[1].type = kLightDirectional;
    records[1].position[0] = 0;
    records[1].position[1] = 1;
    records[1].position[3] = 0;
    SetVertexLightConstants(12, records, m_Device, m_Context.keywords);
    const float pi = 3.14159265f;
    const Vec4 atten = Vector("mirel_LightAtten0");
    EXPECT_FLOAT_EQ(atten[0], std::cos(pi / 6.0f));
    EXPECT_NEAR(atten[1], 1.0f / (std::cos(pi / 12.0f) - std::cos(pi / 6.0f)), 1e-3f);
    EXPECT_EQ(atten[2], 6.25f);
    EXPECT_EQ(atten[3], 4.0f);
    EXPECT_EQ(Vector("mirel_SpotDirection0"), (Vec4{-0.0f, -0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(Vector("mirel_LightPosition0"), (Vec4{1, 0, -5, 1}));
    EXPECT_EQ(Vector("mirel_LightPosition1"), (Vec4{-0.0f, -1.0f, -0.0f, 0.0f}));
    EXPECT_EQ(Vector("mirel_LightAtten2"), (Vec4{-1, 1, 6.25f, 4.0f}));
    EXPECT_EQ(Vector("mirel_SpotDirection2"), (Vec4{0, 0, 1, 0}));
    EXPECT_EQ(Vector("mirel_VertexLightParams"), (Vec4{8, 0, 1, 0}));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShaderKeywordSpot));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kShaderKeywordPoint));

    // A vertex-lit pass: colours scaled by the record's fade, alpha 1; points only give "POINT".
    ActiveLight& faded = AddLight(kLightPoint, 1.0f);
    faded.fade = 0.5f;
    faded.sharedData->vertexLight = records[2];
    faded.sharedData->vertexLight.color[0] = 0.8f;
    faded.sharedData->vertexLight.color[3] = 0.3f;
    const ActiveLight* list[] = {&faded};
    SetupVertexLitLights(1, list, m_Device, m_Context.keywords);
    EXPECT_EQ(Vector("mirel_LightColor0"), (Vec4{0.4f, 0, 0, 1}));
    EXPECT_EQ(Vector("mirel_LightColor1"), (Vec4{0, 0, 0, 0}));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShaderKeywordPoint));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kShaderKeywordSpot));
}

// The base pass's four lanes: three vertex lights leave the fourth at position 0, attenuation 1
// and black; the first is weighted by one minus the pixel fade, the last by the vertex fade; none
// clears the keyword and leaves the lanes.
TEST_F(ForwardLightsTest, BaseLightsFillTheFourLanes)
{
    const Vec4 positions[] = {{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 1}};
    const float ranges[] = {5.0f, 2.0f, 10.0f};
    std::vector<const ActiveLight*> references;
    for (int i = 0; i < 3; ++i)
    {
        ActiveLight& light = AddLight(kLightPoint, 1.0f);
        SetColumn(*light.sharedData, 3, positions[i]);
        light.sharedData->m_Range = ranges[i];
    }
    for (const ActiveLight& light : m_Lights.lights)
        references.push_back(&light);
    ForwardObjectLights fields{};
    fields.vertexLightCount = 3;
    fields.pixelLightFade = 0.25f;
    fields.vertexLightFade = 0.5f;
    const size_t offset = AppendForwardObjectLights(m_Buffer, fields, references.data());
    SetVector("mirel_LightColor3", {1, 1, 1, 1});
    SetupForwardBaseLights(GetForwardObjectLights(m_Buffer, offset), m_Device, m_Context);
    EXPECT_EQ(Vector("mirel_4LightPosX0"), (Vec4{1, 4, 7, 0}));
    EXPECT_EQ(Vector("mirel_4LightPosY0"), (Vec4{2, 5, 8, 0}));
    EXPECT_EQ(Vector("mirel_4LightPosZ0"), (Vec4{3, 6, 9, 0}));
    EXPECT_EQ(Vector("mirel_4LightAtten0"), (Vec4{1.0f, 6.25f, 0.25f, 1.0f}));
    EXPECT_EQ(Vector("mirel_LightColor0"), (Vec4{0.9f * 0.75f, 0.5f * 0.75f, 0.25f * 0.75f, 0.75f}));
    EXPECT_EQ(Vector("mirel_LightColor1"), (Vec4{0.9f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(Vector("mirel_LightColor2"), (Vec4{0.45f, 0.25f, 0.125f, 0.5f}));
    EXPECT_EQ(Vector("mirel_LightColor3"), (Vec4{0, 0, 0, 0}));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShaderKeywordVertexLightOn));
    EXPECT_EQ(Vector("_LightColor0"), (Vec4{0, 0, 0, 0}));

    ForwardObjectLights none{};
    none.pixelLightFade = 1.0f;
    SetupForwardBaseLights(none, m_Device, m_Context);
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kShaderKeywordVertexLightOn));
    EXPECT_EQ(Vector("mirel_4LightPosX0"), (Vec4{1, 4, 7, 0}));
}

// A directional light without cookie sets only "DIRECTIONAL" and leaves the matrix and the light
// texture alone; a point light binds the attenuation ramp with "POINT" ("POINT_COOKIE" with a
// cookie) and its matrix scales by the range; a directional cookie of size 0 still gives a finite
// matrix.
TEST_F(ForwardLightsTest, AdditionalLightKeywordsMatrixAndTexture)
{
    UploadRecordingDevice device;
    TextureDeviceScope scope{device};
    DestroyBuiltinTexturesForTesting();
    GetBuiltinTextures();
    ASSERT_NE(GetAttenuationTexture(), nullptr);
    const int32_t textureID = GetPropertyID("_LightTexture0");

    ActiveLight& directional = AddLight(kLightDirectional, 1.0f);
    Matrix4x4f marker;
    marker.SetScale(Vector3f(7, 7, 7));
    device.GetBuiltinParamValues().Matrix(FindMatrixParam("_LightMatrix0")) = marker;
    for (int32_t bit : kLightKeywords)
        m_Context.keywords.Enable(bit);
    SetupForwardAddLight(directional, 0.5f, device, m_Context);
    for (int32_t bit : kLightKeywords)
        EXPECT_EQ(m_Context.keywords.IsEnabled(bit), bit == kShaderKeywordDirectional) << bit;
    EXPECT_EQ(device.GetBuiltinParamValues().Matrix(FindMatrixParam("_LightMatrix0")).Get(0, 0), 7.0f);
    EXPECT_FALSE(m_Context.properties.HasProperty(textureID));
    const auto& color = device.GetBuiltinParamValues().Vector(FindVectorParam("_LightColor0"));
    EXPECT_EQ((Vec4{color.x, color.y, color.z, color.w}), (Vec4{0.45f, 0.25f, 0.125f, 0.5f}));

    ActiveLight& point = AddLight(kLightPoint, 1.0f);
    SetupForwardAddLight(point, 1.0f, device, m_Context);
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShaderKeywordPoint));
    const int32_t index = m_Context.properties.FindPropertyIndex(kShaderPropertyTexture, textureID);
    ASSERT_GE(index, 0);
    EXPECT_EQ(TextureId(m_Context.properties.GetTexture(index).textureId), GetAttenuationTexture()->GetTextureID());
    const Matrix4x4f& matrix = device.GetBuiltinParamValues().Matrix(FindMatrixParam("_LightMatrix0"));
    // The point (1, 2, 3) + (10, 0, 0) lies at the range: (1, 0, 0) in the light's space.
    Matrix4x4f worldToLocal;
    worldToLocal.SetTranslate(Vector3f(-1, -2, -3));
    point.sharedData->worldToLocal = worldToLocal;
    SetupForwardAddLight(point, 1.0f, device, m_Context);
    const Vector3f local = matrix.MultiplyPoint3(Vector3f(11, 2, 3));
    EXPECT_FLOAT_EQ(local.x, 1.0f);
    EXPECT_FLOAT_EQ(local.y, 0.0f);
    point.hasCookie = 1;
    SetLightKeywords(point, m_Context.keywords);
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kShaderKeywordPointCookie));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kShaderKeywordPoint));

    directional.hasCookie = 1;
    directional.sharedData->m_CookieSize = 0.0f;
    Matrix4x4f cookieMatrix;
    ASSERT_TRUE(ComputeLightMatrix(directional, cookieMatrix));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(cookieMatrix.GetPtr()[i])) << i;
    directional.sharedData->m_CookieSize = 4.0f;
    ASSERT_TRUE(ComputeLightMatrix(directional, cookieMatrix));
    EXPECT_FLOAT_EQ(cookieMatrix.MultiplyPoint3(Vector3f(2, 0, 0)).x, 1.0f);
    DestroyBuiltinTexturesForTesting();
}

// In a linear project a colour component of 1.5 becomes 1.5^2.2 and one of exactly 1 stays 1.
TEST_F(ForwardLightsTest, LinearColourReachesTheLightColour)
{
    ActiveLight& light = AddLight(kLightDirectional, 1.0f);
    SharedLightData& data = *light.sharedData;
    data.m_Color = ColorRGBAf(1.5f, 1.0f, 0.0f, 1.0f);
    data.m_Intensity = 1.0f;
    data.ComputeVertexLightParameters(true);
    SetupForwardAddLight(light, 1.0f, m_Device, m_Context);
    const Vec4 color = Vector("_LightColor0");
    EXPECT_FLOAT_EQ(color[0], std::pow(1.5f, 2.2f));
    EXPECT_EQ(color[1], 1.0f);
    EXPECT_EQ(color[2], 0.0f);
}

TEST(LightAttenuationCurveTest, CurveValues)
{
    EXPECT_EQ(LightAttenuationCurve(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightAttenuationCurve(0.5f), 1.0f / 13.5f);
    EXPECT_EQ(LightAttenuationCurve(1.0f), 0.0f);
    EXPECT_EQ(LightAttenuationCurve(1.2f), 0.0f);
    // Continuous where the fade starts.
    EXPECT_NEAR(LightAttenuationCurve(0.64f), 1.0f / 17.0f, 1e-6f);
}

TEST(LightImportanceTest, BiasAndAttenuation)
{
    EXPECT_EQ(LightRenderModeBias(0), 0.0f);
    EXPECT_EQ(LightRenderModeBias(1), 1000.0f);
    EXPECT_EQ(LightRenderModeBias(2), -1000.0f);
    EXPECT_EQ(LightRenderModeBias(3), 0.0f);
    EXPECT_FLOAT_EQ(LightImportanceAttenuation(4.0f, 10.0f), 1.0f / 2.0f);
}

// The scissor of a per-pixel light: its rectangle on the viewport, offset by the viewport's origin
// unless told not to; a light without a rectangle covers the viewport rather than vanishing.
TEST_F(ForwardLightsTest, LightScissorRectangles)
{
    const RectInt viewport{10, 20, 200, 100};
    struct Case
    {
        const char* what;
        Vec4 rect;
        uint32_t flags;
        RectInt expected;
    };
    const Case cases[] = {
        {"offset", {0.25f, 0.5f, 0.5f, 0.25f}, 0, {60, 70, 100, 25}},
        {"not offset", {0.25f, 0.5f, 0.5f, 0.25f}, kLightScissorNoViewportOffset, {50, 50, 100, 25}},
        {"empty", {0, 0, 0, 0}, 0, {10, 20, 200, 100}},
        {"no height", {0.5f, 0.5f, 0.5f, 0.0f}, 0, {10, 20, 200, 100}},
    };
    for (const Case& c : cases)
    {
        m_Device.DisableScissor();
        SetLightScissorRect(c.rect.data(), viewport, c.flags, m_Device);
        EXPECT_TRUE(m_Device.IsScissorEnabled()) << c.what;
        EXPECT_TRUE(m_Device.GetScissorRect() == c.expected) << c.what;
    }
    SetScissorState(false, viewport, m_Device);
    EXPECT_FALSE(m_Device.IsScissorEnabled());
}
} // namespace
