#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/RenderLoop/LightmapState.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A renderer's lightmap indices against the keywords and built-in textures they select, and the
// decode values a loop sets once.
namespace
{
class LightmapStateTest : public testing::Test
{
protected:
    LightmapStateTest()
    {
        SetGfxDevice(&m_Device);
        m_Settings = static_cast<LightmapSettings*>(
            ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (Texture2D*& texture : m_Textures)
            texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemTexture, kCreateObjectDefault));
        dynamic_array<LightmapData> lightmaps;
        lightmaps.push_back(LightmapData{PPtr<Texture2D>(m_Textures[0]->GetInstanceID()),
                                         PPtr<Texture2D>(m_Textures[1]->GetInstanceID())});
        lightmaps.push_back(LightmapData{PPtr<Texture2D>(m_Textures[2]->GetInstanceID()),
                                         PPtr<Texture2D>(m_Textures[3]->GetInstanceID())});
        m_Settings->SetLightmaps(lightmaps);
        const DynamicLightmapTextureIds triples[1] = {{501, 502, 503}};
        m_Settings->SetDynamicLightmapTextures(triples, 1);
    }
    ~LightmapStateTest() override
    {
        DestroySingleObject(m_Settings);
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        SetGfxDevice(nullptr);
    }

    int32_t Texture(const char* name) { return m_Device.GetBuiltinParamValues().texEnvs[FindTextureParam(name)][0]; }
    int32_t Id(int32_t texture) const { return int32_t(m_Textures[size_t(texture)]->GetTextureID()); }

    RecordingGfxDevice m_Device;
    LightmapSettings* m_Settings = nullptr;
    Texture2D* m_Textures[4] = {};
};

std::string Keywords(const ShaderKeywordSet& keywords)
{
    core::string text;
    ShaderKeywordSetToString(keywords, text);
    return std::string(text.c_str());
}

// The names in the order the set lists them.
std::string Sorted(const std::string& names)
{
    ShaderKeywordSet keywords;
    ParseShaderKeywordString(core::string(names.c_str()), keywords);
    return Keywords(keywords);
}

// Each case starts from the previous case's keywords and every texture at 777, so that a group left
// with two keywords or a texture written when it should not be shows.
TEST_F(LightmapStateTest, IndicesSelectKeywordsAndTextures)
{
    constexpr int32_t kKept = 777;
    constexpr int32_t kOwn0 = -1;
    constexpr int32_t kOwn1 = -2;
    struct Case
    {
        uint16_t baked;
        uint16_t realtime;
        int32_t mode;
        const char* keywords;
        // Expected ids of mirel_Lightmap, mirel_LightmapInd, then the three dynamic ones; kOwn0 and
        // kOwn1 stand for the first and the second lightmap's pair.
        int32_t textures[5];
    };
    const Case cases[] = {
        {0xFFFF, 0xFFFF, 1, "DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_OFF LIGHTMAP_OFF", {kKept, kKept, kKept, kKept, kKept}},
        {0xFFFE, 0xFFFF, 2, "DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_OFF LIGHTMAP_OFF", {kKept, kKept, kKept, kKept, kKept}},
        {0, 0xFFFF, 0, "DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_OFF LIGHTMAP_ON", {kOwn0, kOwn0, kKept, kKept, kKept}},
        {1, 0xFFFF, 1, "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_OFF LIGHTMAP_ON", {kOwn1, kOwn1, kKept, kKept, kKept}},
        {0, 0xFFFF, 2, "DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_OFF LIGHTMAP_ON", {kOwn0, kOwn0, kKept, kKept, kKept}},
        // Past the list: no texture.
        {2, 0xFFFF, 1, "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_OFF LIGHTMAP_ON", {0, 0, kKept, kKept, kKept}},
        {0xFFFE, 0, 0, "DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_ON LIGHTMAP_OFF", {kKept, kKept, 501, kKept, kKept}},
        {0xFFFE, 0, 1, "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_ON LIGHTMAP_OFF", {kKept, kKept, 501, 502, kKept}},
        {0xFFFF, 0, 2, "DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_ON LIGHTMAP_OFF", {kKept, kKept, 501, 502, 503}},
        // 0xFFFE is a realtime atlas index like any other below 0xFFFF: past the list here.
        {1, 0xFFFE, 2, "DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_ON LIGHTMAP_ON", {kOwn1, kOwn1, 0, 0, 0}},
        {0, 1, 1, "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_ON LIGHTMAP_ON", {kOwn0, kOwn0, 0, 0, kKept}},
        {0xFFFF, 0xFFFF, 2, "DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_OFF LIGHTMAP_OFF", {kKept, kKept, kKept, kKept, kKept}},
    };
    const char* const names[5] = {"mirel_Lightmap", "mirel_LightmapInd", "mirel_DynamicLightmap",
                                  "mirel_DynamicDirectionality", "mirel_DynamicNormal"};
    ShaderPassContext context;
    context.keywords.Enable(kShaderKeywordFogLinear);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "baked " << c.baked << " realtime " << c.realtime << " mode " << c.mode);
        for (const char* name : names)
            m_Device.GetBuiltinParamValues().texEnvs[FindTextureParam(name)][0] = kKept;
        m_Settings->SetLightmapsMode(c.mode);
        SetLightmapShaderState(m_Settings, LightmapIndices{c.baked, c.realtime}, context);
        // A keyword outside the groups stays.
        EXPECT_EQ(Keywords(context.keywords), Sorted(std::string(c.keywords) + " FOG_LINEAR"));
        for (int32_t t = 0; t < 5; ++t)
        {
            int32_t expected = c.textures[t];
            if (expected == kOwn0 || expected == kOwn1)
                expected = Id((expected == kOwn0 ? 0 : 2) + (t == 1 ? 1 : 0));
            EXPECT_EQ(Texture(names[t]), expected) << names[t];
        }
    }
    // The lightmapped textures are 2D.
    EXPECT_EQ(m_Device.GetBuiltinParamValues().texEnvs[FindTextureParam("mirel_Lightmap")][1], kTexDim2D);
}

// Without settings every index is past its list; the mode is the default 1.
TEST_F(LightmapStateTest, WithoutSettingsNothingIsBound)
{
    ShaderPassContext context;
    SetLightmapShaderState(nullptr, LightmapIndices{0, 0}, context);
    EXPECT_EQ(Keywords(context.keywords), "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_ON LIGHTMAP_ON");
    EXPECT_EQ(Texture("mirel_Lightmap"), 0);
    EXPECT_EQ(Texture("mirel_DynamicLightmap"), 0);
    EXPECT_EQ(Texture("mirel_DynamicDirectionality"), 0);
}

// The decode values reach the context's properties: the baked ones of the first lightmap's format
// (format 0 here, and without settings), the realtime ones of the colour space.
TEST_F(LightmapStateTest, DecodeValuesReachTheContext)
{
    for (const LightmapSettings* settings :
         {static_cast<const LightmapSettings*>(m_Settings), static_cast<const LightmapSettings*>(nullptr)})
    {
        ShaderPassContext context;
        SetLightmapDecodeValues(settings, context);
        const TextureDecodeValues baked = GetTextureDecodeValues(0, false);
        const TextureDecodeValues realtime = LightmapSettings::GetDynamicLightmapDecodeValues();
        ASSERT_TRUE(context.properties.HasProperty(GetPropertyID("mirel_Lightmap_HDR")));
        ASSERT_TRUE(context.properties.HasProperty(GetPropertyID("mirel_DynamicLightmap_HDR")));
        const ShaderVector4 bakedSet = context.properties.ReadVectorAt(
            uint32_t(context.properties.FindProperty(kShaderPropertyVector, GetPropertyID("mirel_Lightmap_HDR"))));
        const ShaderVector4 realtimeSet = context.properties.ReadVectorAt(uint32_t(
            context.properties.FindProperty(kShaderPropertyVector, GetPropertyID("mirel_DynamicLightmap_HDR"))));
        EXPECT_EQ((std::vector<float>{bakedSet.x, bakedSet.y, bakedSet.z, bakedSet.w}),
                  (std::vector<float>{baked.x, baked.y, baked.z, baked.w}));
        EXPECT_EQ((std::vector<float>{realtimeSet.x, realtimeSet.y, realtimeSet.z, realtimeSet.w}),
                  (std::vector<float>{realtime.x, realtime.y, realtime.z, realtime.w}));
        EXPECT_EQ(realtimeSet.x, 5.0f);
    }
}
} // namespace
