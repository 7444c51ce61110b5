/*
 * Checks how shadow settings, device capabilities and light data turn into shader keywords, fade
 * values, pass numbers and cascade constants. The fixture installs a recording device and freshly
 * made quality and graphics managers as globals, so the free functions under test see whatever a
 * test has just written there. Results come back as return values, in an output array, in a
 * ShaderKeywordSet, or in the builtin parameter values held by the recording device. The
 * capabilities are global state as well, so they are saved before each test and put back
 * afterwards.
 */
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Lights/ShadowKeywords.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class ShadowReceiverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // A copy, not a reference: tests write straight into GetGraphicsCaps(), and TearDown
        // assigns this copy back so that one test's capabilities don't reach the next.
        m_SavedCaps = GetGraphicsCaps();
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        m_Graphics = static_cast<GraphicsSettings*>(
            ProduceObject(GraphicsSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Graphics->ResetToDefaults();
        SetGlobalManager(kManagerGraphicsSettings, m_Graphics);
    }
    void TearDown() override
    {
        // Each manager slot is cleared before its object is destroyed, so the global table never
        // holds a pointer to a dead manager.
        SetGlobalManager(kManagerGraphicsSettings, nullptr);
        DestroySingleObject(m_Graphics);
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(nullptr);
    }
    // GetCurrent() is read-only, so the const is cast away to edit the current level in place. The
    // edits last for one test only, because SetUp produces a new QualitySettings each time.
    QualitySetting& Quality() { return const_cast<QualitySetting&>(m_Quality->GetCurrent()); }
    void SetScreenSpaceShadows(bool on)
    {
        const_cast<PlatformShaderSettings&>(m_Graphics->GetShaderSettings()).useScreenSpaceShadows = on;
    }

    RecordingGfxDevice m_Device;
    GraphicsCapabilities m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
};

// The keyword bits of a state as "OFF DEPTH SCREEN CUBE SOFT SPLIT NATIVE SINGLE" flags.
std::string Flags(const ShaderKeywordSet& keywords)
{
    std::string out;
    // Both ends are included and the loop counts upwards, so the string relies on the keyword
    // values being consecutive and in the order listed above.
    for (int32_t k = kShaderKeywordShadowsOff; k <= kShaderKeywordShadowsSingleCascade; ++k)
        out += keywords.IsEnabled(k) ? '1' : '0';
    return out;
}
} // namespace

TEST_F(ShadowReceiverTest, KeywordsByLightShadowTypeScreenAndDevice)
{
    struct Case
    {
        const char* name;
        int32_t lightType, shadowType;
        bool screen, softAllowed, native, screenSpaceSetting;
        int32_t projection;
        // OFF DEPTH SCREEN CUBE SOFT SPLIT NATIVE SINGLE
        const char* flags;
    };
    // Each row's flags read from the left: "01001110" means DEPTH, SOFT, SPLIT and NATIVE are on.
    // The two screen rows differ only in screenSpaceSetting, which alone turns NATIVE off.
    const Case cases[] = {
        {"hard never soft", 1, 1, false, true, false, false, 1, "01000100"},
        {"soft when allowed", 1, 2, false, true, true, false, 1, "01001110"},
        {"soft not allowed", 1, 2, false, false, false, false, 1, "01000100"},
        {"point, screen off: cube, never native", 2, 1, false, true, true, false, 0, "00010000"},
        {"spot: depth with native", 0, 1, false, true, true, false, 1, "01000010"},
        {"fit by distance: no split spheres", 1, 1, false, true, false, false, 0, "01000000"},
        {"screen, native without screen-space setting", 1, 1, true, true, true, false, 0, "00100010"},
        {"screen with screen-space setting: not native", 1, 1, true, true, true, true, 0, "00100000"},
        {"no shadows: no split spheres", 1, 0, false, true, false, false, 1, "01000000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasNativeShadowMaps = c.native;
        SetScreenSpaceShadows(c.screenSpaceSetting);
        Quality().shadowProjection = c.projection;
        ShaderKeywordSet keywords;
        // Starting from OFF makes every row also prove that SetShadowKeywords clears it, since all
        // expected strings begin with 0. The second call below proves the reverse, that OFF clears
        // whatever the row had set.
        SetShadowsOffKeyword(keywords);
        SetShadowKeywords(keywords, c.lightType, c.shadowType, c.screen, c.softAllowed);
        EXPECT_EQ(Flags(keywords), c.flags);
        SetShadowsOffKeyword(keywords);
        EXPECT_EQ(Flags(keywords), "10000000");
    }
}

TEST_F(ShadowReceiverTest, SoftShadowsNeedTheDeviceTheQualityLevelAndADistance)
{
    struct Case
    {
        bool noSoftShadows;
        int32_t shadows;
        float distance;
        bool enabled;
    };
    // The first row meets all the conditions; each later row changes one value and must switch
    // soft shadows off by itself.
    const Case cases[] = {{false, 2, 50, true}, {true, 2, 50, false}, {false, 1, 50, false}, {false, 2, 0, false}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().noSoftShadows = c.noSoftShadows;
        Quality().shadows = c.shadows;
        Quality().shadowDistance = c.distance;
        EXPECT_EQ(SoftShadowsEnabled(), c.enabled) << c.noSoftShadows << " " << c.shadows << " " << c.distance;
    }
}

TEST_F(ShadowReceiverTest, LightShadowDataFadesOverTheLastFifthOfTheRadius)
{
    float out[4];
    // Worked through: 1 - 0.75 = 0.25, 100 / 20 = 5, the fade covers the last 4 units of 20 so its
    // scale is 1 / 4, and its offset is -16 / 4 = -4.
    ComputeLightShadowData(100.0f, out, 0.75f, 20.0f, 20.0f);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    EXPECT_FLOAT_EQ(out[3], -4.0f);
    // 0 at the fade's start (16), 1 at the radius.
    EXPECT_FLOAT_EQ(16.0f * out[2] + out[3], 0.0f);
    EXPECT_FLOAT_EQ(20.0f * out[2] + out[3], 1.0f);
    // A radius of zero or less leaves no range to fade over. Scale 0 with offset 1 then gives 1 at
    // every distance, and no division by zero reaches the fade values.
    for (const float radius : {0.0f, -3.0f})
    {
        ComputeLightShadowData(100.0f, out, 1.0f, 20.0f, radius);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], std::numeric_limits<float>::infinity());
        EXPECT_EQ(out[2], 0.0f);
        EXPECT_EQ(out[3], 1.0f);
    }
}

TEST_F(ShadowReceiverTest, CollectionPassIsZeroUnlessSoftShadowsHaveAFilteredPass)
{
    // shadow type, shader level, soft enabled, filtered pass -> pass
    const int32_t cases[][5] = {{1, 30, 1, 1, 0}, {2, 30, 1, 1, 1},  {2, 20, 1, 1, 0}, {2, 30, 0, 1, 0},
                                {2, 30, 1, 0, 0}, {2, 30, 1, -1, 0}, {2, 45, 1, 2, 2}};
    // The row {2, 30, 1, 1, 1} is the plain success, and the zero rows each spoil one of its
    // inputs. A filtered pass of 0 or -1 counts as none, and the last row shows that the pass
    // number itself is returned, not just 1.
    for (const auto& c : cases)
        EXPECT_EQ(SelectScreenSpaceShadowPass(c[0], c[1], c[2] != 0, c[3]), c[4])
            << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
}

TEST_F(ShadowReceiverTest, CascadeConstantsAndTheSingleCascadeKeyword)
{
    Matrix4x4f matrices[4];
    for (int32_t k = 0; k < 4; ++k)
    {
        matrices[k].SetIdentity();
        // Scales of 1, 2, 4 and 8 make each matrix recognisable later, and the expected cascade
        // scales are their inverses: 1, 0.5 and, for the fourth, 0.125.
        matrices[k].Get(0, 0) = float(1 << k);
    }
    // Five borders describe four cascades: cascade k runs from splits[k] to splits[k + 1], so the
    // fourth has near 20 and far 40.
    const float splits[5] = {0.3f, 5.0f, 10.0f, 20.0f, 40.0f};
    const float spheres[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 9}, {0, 0, 0, 16}, {0, 0, 0, 25}};
    ShaderKeywordSet keywords;
    // Although the second argument is 2, the checks on the w components below expect the fourth
    // cascade's values to be published too.
    SetCascadeShadowConstants(matrices, 2, splits, spheres, keywords);
    EXPECT_FALSE(keywords.IsEnabled(kShaderKeywordShadowsSingleCascade));
    const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    const auto vector = [&](const char* name) { return values.vectors[FindVectorParam(name)]; };
    EXPECT_EQ(vector("_LightSplitsNear").x, 0.3f);
    EXPECT_EQ(vector("_LightSplitsNear").w, 20.0f);
    EXPECT_EQ(vector("_LightSplitsFar").x, 5.0f);
    EXPECT_EQ(vector("_LightSplitsFar").w, 40.0f);
    EXPECT_EQ(vector("mirel_ShadowSplitSpheres1").w, 9.0f);
    // The fourth number of a sphere goes out unchanged: 16 stays 16, so callers must pass radii
    // that are already squared.
    EXPECT_EQ(vector("mirel_ShadowSplitSqRadii").z, 16.0f);
    EXPECT_EQ(vector("mirel_ShadowCascadeScales").x, 1.0f);
    EXPECT_NEAR(vector("mirel_ShadowCascadeScales").y, 0.5f, 1e-6f);
    EXPECT_NEAR(vector("mirel_ShadowCascadeScales").w, 0.125f, 1e-6f);
    EXPECT_EQ(const_cast<BuiltinShaderParamValues&>(values).Matrix(FindMatrixParam("_World2Shadow2")).Get(0, 0), 4.0f);
    // The same keyword set is passed again, so this shows the keyword going from off to on when
    // only the second argument changes.
    SetCascadeShadowConstants(matrices, 1, splits, spheres, keywords);
    EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordShadowsSingleCascade));
}
