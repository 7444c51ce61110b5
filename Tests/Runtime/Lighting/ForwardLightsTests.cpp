#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// An object's forward lights and the light constants of the forward passes, on a recording device.
namespace
{
using Vec4 = std::array<float, 4>;

class ForwardLightsTest : public testing::Test
{
protected:
    ForwardLightsTest()
    {
        m_Data.m_Type = kLightDirectional;
        // Shining along -y, turned a little about x.
        m_Data.localToWorld.SetIdentity();
        SetColumn(2, {0.0f, -0.8f, 0.6f, 0.0f});
        m_Data.vertexLight.color[0] = 0.9f;
        m_Data.vertexLight.color[1] = 0.5f;
        m_Data.vertexLight.color[2] = 0.25f;
        m_Data.vertexLight.color[3] = 1.0f;
        m_Light = ActiveLight{};
        m_Light.sharedData = &m_Data;
        m_Light.type = kLightDirectional;
        m_Light.cullingMask = ~0u;
        m_Renderer.UpdateTransformInfo();
        m_Node = VisibleNode{};
        m_Node.renderer = &m_Renderer;
        m_Node.transformInfo = m_Renderer.GetTransformInfo();
    }

    void SetColumn(int column, const Vec4& value)
    {
        for (int row = 0; row < 4; ++row)
            m_Data.localToWorld.Get(row, column) = value[size_t(row)];
    }
    Vec4 Vector(const char* name)
    {
        const auto& v = m_Device.GetBuiltinParamValues().Vector(FindVectorParam(name));
        return {v.x, v.y, v.z, v.w};
    }
    void SetVector(const char* name, const Vec4& value)
    {
        m_Device.GetBuiltinParamValues().Vector(FindVectorParam(name)) = {value[0], value[1], value[2], value[3]};
    }

    RecordingGfxDevice m_Device;
    SharedLightData m_Data{kMemTempAlloc};
    ActiveLight m_Light;
    RendererTesting::TestRenderer m_Renderer;
    VisibleNode m_Node;
};

// The main light is the camera's first directional record when the object's layer is in its
// culling mask and it has no cookie; the block takes the settings' ambient; in vertex-lit mode
// there is neither.
TEST_F(ForwardLightsTest, BlockTakesTheMainLightAndTheAmbient)
{
    ActiveLights lights;
    lights.lights.push_back(m_Light);
    lights.hasMainLight = true;
    ForwardLightSettings settings;
    settings.ambient.sh[0] = 0.5f;
    settings.ambient.sh[26] = 0.25f;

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
    ForwardLightBuffer buffer(kMemTempAlloc);
    for (const Case& c : cases)
    {
        m_Renderer.layer = c.layer;
        lights.lights[0].cullingMask = c.mask;
        lights.lights[0].hasCookie = c.cookie;
        settings.flags = c.flags;
        // An earlier block first: blocks are addressed by offset while the buffer grows.
        const size_t offset = BuildForwardObjectLights(buffer, nullptr, 0, lights, m_Node, settings);
        const ForwardObjectLights& block = GetForwardObjectLights(buffer, offset);
        EXPECT_EQ(block.mainLight != nullptr, c.main) << c.what;
        if (c.main)
        {
            EXPECT_EQ(block.mainLight, &lights.lights[0]) << c.what;
        }
        EXPECT_EQ(block.ambientSH.sh[0], c.ambient0) << c.what;
        EXPECT_EQ(block.pixelLightCount + block.vertexLightCount, 0) << c.what;
        EXPECT_EQ(block.pixelLightFade, 1.0f) << c.what;
    }
    lights.lights.clear();
}

// The base pass with a main light: the direction towards it with w 0, its colour, "DIRECTIONAL" in
// place of another light keyword, vertex lighting off; without one a black colour and the
// direction left as it was.
TEST_F(ForwardLightsTest, BaseLightsSetTheMainLightOrBlack)
{
    ShaderKeywordSet keywords;
    keywords.Enable(kShaderKeywordPoint);
    keywords.Enable(kShaderKeywordVertexLightOn);
    ForwardObjectLights block{};
    block.mainLight = &m_Light;
    SetupForwardBaseLights(block, m_Device, keywords);
    const Vec4 position = Vector("_WorldSpaceLightPos0");
    EXPECT_FLOAT_EQ(position[1], 0.8f);
    EXPECT_FLOAT_EQ(position[2], -0.6f);
    EXPECT_EQ(position[3], 0.0f);
    EXPECT_EQ(Vector("_LightColor0"), (Vec4{0.9f, 0.5f, 0.25f, 1.0f}));
    EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordDirectional));
    EXPECT_FALSE(keywords.IsEnabled(kShaderKeywordPoint));
    EXPECT_FALSE(keywords.IsEnabled(kShaderKeywordVertexLightOn));

    block.mainLight = nullptr;
    SetupForwardBaseLights(block, m_Device, keywords);
    EXPECT_EQ(Vector("_LightColor0"), (Vec4{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(Vector("_WorldSpaceLightPos0")[1], 0.8f);
}

// An additional light's colour is faded; a point light's position has w 1 and "POINT"; no lights
// and vertex lights off clear every light keyword and the eight vertex slots.
TEST_F(ForwardLightsTest, AdditionalAndNoLights)
{
    m_Data.m_Type = kLightPoint;
    SetColumn(3, {1.0f, 2.0f, 3.0f, 1.0f});
    ShaderKeywordSet keywords;
    SetupForwardAddLight(m_Light, 0.5f, m_Device, keywords);
    EXPECT_EQ(Vector("_WorldSpaceLightPos0"), (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(Vector("_LightColor0"), (Vec4{0.45f, 0.25f, 0.125f, 0.5f}));
    EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordPoint));

    for (int32_t i = 0; i < 8; ++i)
        SetVector(("mirel_LightColor" + std::to_string(i)).c_str(), {1, 1, 1, 1});
    keywords.Enable(kShaderKeywordVertexLightOn);
    SetupNoLights(m_Device, keywords);
    EXPECT_EQ(Vector("_LightColor0"), (Vec4{0, 0, 0, 0}));
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Vector(("mirel_LightColor" + std::to_string(i)).c_str()), (Vec4{0, 0, 0, 0})) << i;
        EXPECT_EQ(Vector(("mirel_LightPosition" + std::to_string(i)).c_str()), (Vec4{0, 0, 1, 0})) << i;
    }
    EXPECT_EQ(Vector("mirel_VertexLightParams"), (Vec4{0, 0, 1, 0}));
    for (int32_t bit :
         {int32_t(kShaderKeywordSpot), int32_t(kShaderKeywordDirectional), int32_t(kShaderKeywordDirectionalCookie),
          int32_t(kShaderKeywordPoint), int32_t(kShaderKeywordPointCookie), int32_t(kShaderKeywordVertexLightOn)})
        EXPECT_FALSE(keywords.IsEnabled(bit)) << bit;
}
} // namespace
