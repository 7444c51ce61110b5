/*
 * Checks the render settings object through what it leaves behind: the built-in shader vectors
 * held by a recording device, the global fog keywords, the ambient probe, and the reflection probe
 * manager. The fixture installs that device before it makes any settings, and destroys the
 * settings before it takes the device away. The load tests write one settings object to bytes,
 * read them into another and compare the fields; for older formats they edit the type tree that
 * describes the bytes, not the bytes. Several tests change state shared by the whole process, such
 * as fog keywords, the manager slot, built-in resources and registered callbacks, and put it back
 * before they end.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LinearColorSpace.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct Vec4
{
    float x, y, z, w;
};

// Every settings object comes from Make, so a test never destroys one itself.
class RenderSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The global device pointer refers to a member of the fixture, so it has to be cleared
        // again before the fixture goes away.
        SetGfxDevice(&m_Device);
        m_Settings = Make();
    }
    void TearDown() override
    {
        // The colour space goes back first because it is a project-wide setting and
        // FlatSkyGivesOnlyTheRedConstantTerm leaves it linear after its last pass.
        UseLinearSpace(false);
        for (RenderSettings* settings : m_Made)
            DestroySingleObject(settings);
        // Comes last so that the recording device is still installed while the settings are
        // destroyed.
        SetGfxDevice(nullptr);
    }

    // Produces a settings object at its defaults and records it in m_Made for TearDown. Because a
    // copy starts from defaults, values that a load test finds different from the defaults must
    // have come from the read.
    RenderSettings* Make()
    {
        auto* settings = static_cast<RenderSettings*>(
            ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
        m_Made.push_back(settings);
        return settings;
    }

    // Returns a copy of the vector the device holds now. A later write to the device does not
    // change it, which ScriptAmbientChangeReachesTheProbeAtOnceAndTheVectorsLater needs for its
    // "before" value.
    Vec4 Vector(const char* name) const
    {
        const auto& v = m_Device.GetBuiltinParamValues().vectors[FindVectorParam(name)];
        return Vec4{v.x, v.y, v.z, v.w};
    }

    // Lists the enabled fog keywords in the fixed order linear, exp, exp2. Comparing the whole
    // list catches a missing keyword as well as one left over from another mode.
    static std::vector<int> FogKeywords()
    {
        std::vector<int> enabled;
        for (int keyword : {kShaderKeywordFogLinear, kShaderKeywordFogExp, kShaderKeywordFogExp2})
        {
            if (GetGlobalShaderPassContext().keywords.IsEnabled(keyword))
                enabled.push_back(keyword);
        }
        return enabled;
    }

    // What a stored copy of source reads back as after load, through source's own tree with the
    // root's version set to storedVersion and the named fields renamed.
    void ReadOlder(RenderSettings& target, RenderSettings& source, int storedVersion,
                   std::initializer_list<std::pair<const char*, const char*>> renames = {})
    {
        const dynamic_array<uint8_t> data = ObjectTransferTesting::Write(source);
        TypeTree tree = ObjectTransferTesting::BuildTree(source, sizeof(RenderSettings));
        // Only the tree claims the older version; the data is still laid out as the current one.
        // That is enough to make the converting read take its upgrade paths.
        tree.EditNode(tree.Root()).m_Version = int16_t(storedVersion);
        for (const auto& [from, to] : renames)
        {
            // The read matches fields by name, so a renamed node makes the same bytes appear under
            // an old name, or hides them when the new name is unknown to the settings. A path that
            // is not found ends this helper, but not the test that called it.
            const TypeTreeIterator node = tree.FindByPath(tree.Root(), from);
            ASSERT_FALSE(node.IsNull()) << from;
            tree.SetName(node, to);
        }
        MemoryCacheReader reader(data);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size(), tree.Root());
        target.TransferSafeRead(read);
        EXPECT_FALSE(read.IsCorrupted());
        // A separate step after the read, as in the round-trip test, so the checks see the object
        // as a finished load leaves it.
        target.CheckConsistency();
    }

    void UseLinearSpace(bool linear) { m_LinearColorSpace.Use(linear); }

    RecordingGfxDevice m_Device;
    RenderSettings* m_Settings = nullptr;
    // Holds every object from Make, m_Settings included; TearDown destroys each once.
    std::vector<RenderSettings*> m_Made;
    LinearColorSpace m_LinearColorSpace;
};

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ. A failure is reported at these lines, so
// looping callers add a SCOPED_TRACE to tell which case it was.
void ExpectVec(const Vec4& actual, const Vec4& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}
void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected)
{
    ExpectVec({actual.r, actual.g, actual.b, actual.a}, {expected.r, expected.g, expected.b, expected.a});
}
} // namespace

TEST_F(RenderSettingsTest, FogVectorsAndKeywordFollowTheEffectiveMode)
{
    struct Case
    {
        const char* name;
        bool fog;
        // 1 is linear, 2 exponential and 3 exponential squared.
        int32_t mode;
        float density, start, end;
        Vec4 start4, end4, density4, params;
        std::vector<int> keywords;
    };
    // With fog on, params.x is density / sqrt(ln 2) and params.y is density / ln 2: 0.01 gives
    // 0.01 / 0.83255 = 0.012011 and 0.01 / 0.69315 = 0.014427. In linear mode z is -1 / (end -
    // start) and w is end / (end - start): 10 to 30 gives -1 / 20 = -0.05 and 30 / 20 = 1.5. A
    // range of 0.00005 is too short to divide by, so z and w stay 0 while the linear keyword is
    // still set. With fog off the given values are ignored and far distances with zero density are
    // expected.
    const Case cases[] = {
        {"off, even in linear mode",
         false,
         1,
         0.5f,
         10,
         20,
         {10000, 10000, 10000, 10000},
         {20000, 20000, 20000, 20000},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {}},
        {"exponential squared",
         true,
         3,
         0.01f,
         0,
         300,
         {0, 0, 0, 0},
         {300, 300, 300, 300},
         {0.01f, 0.01f, 0.01f, 0.01f},
         {0.012011224f, 0.01442695f, 0, 0},
         {kShaderKeywordFogExp2}},
        {"exponential",
         true,
         2,
         0.5f,
         0,
         300,
         {0, 0, 0, 0},
         {300, 300, 300, 300},
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.6005612f, 0.7213475f, 0, 0},
         {kShaderKeywordFogExp}},
        {"linear",
         true,
         1,
         0.0f,
         10,
         30,
         {10, 10, 10, 10},
         {30, 30, 30, 30},
         {0, 0, 0, 0},
         {0, 0, -0.05f, 1.5f},
         {kShaderKeywordFogLinear}},
        {"linear, range too short",
         true,
         1,
         0.1f,
         50,
         50.00005f,
         {50, 50, 50, 50},
         {50.00005f, 50.00005f, 50.00005f, 50.00005f},
         {0.1f, 0.1f, 0.1f, 0.1f},
         {0.12011224f, 0.1442695f, 0, 0},
         {kShaderKeywordFogLinear}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A keyword left from before is removed.
        GetGlobalShaderPassContext().keywords.Enable(kShaderKeywordFogExp);
        // Fog may still be on from the case before, so the vectors are only checked once SetFog
        // has run as well.
        m_Settings->SetFogSettings(c.mode, c.density, c.start, c.end);
        m_Settings->SetFog(c.fog);
        ExpectVec(Vector("mirel_FogStart"), c.start4);
        ExpectVec(Vector("mirel_FogEnd"), c.end4);
        ExpectVec(Vector("mirel_FogDensity"), c.density4);
        ExpectVec(Vector("mirel_FogParams"), c.params);
        EXPECT_EQ(FogKeywords(), c.keywords);
    }
    // Leaves no fog keyword enabled in the global pass context, which outlives this test.
    m_Settings->SetFog(false);
}

TEST_F(RenderSettingsTest, FogFactorIgnoresTheMode)
{
    // No fog has been turned on yet, so the factor is 0 at any distance tried.
    EXPECT_EQ(m_Settings->CalcFogFactor(100.0f), 0.0f);
    m_Settings->SetFogSettings(1, 0.01f, 0, 300);
    m_Settings->SetFog(true);
    // Density 0.01 times distance 100 is 1, hence 1 - exp(-1), about 0.632. The linear ramp from 0
    // to 300 that mode 1 suggests would give 100 / 300, about 0.333.
    EXPECT_FLOAT_EQ(m_Settings->CalcFogFactor(100.0f), 1.0f - std::exp(-1.0f));
    EXPECT_FLOAT_EQ(m_Settings->CalcFogFactor(0.0f), 0.0f);
    m_Settings->SetFog(false);
}

TEST_F(RenderSettingsTest, FlatSkyGivesOnlyTheRedConstantTerm)
{
    // Red converts to itself, so the linear project gives the same probe and vectors.
    for (const bool linear : {false, true})
    {
        SCOPED_TRACE(linear ? "linear" : "gamma");
        UseLinearSpace(linear);
        m_Settings->SetAmbientMode(3);
        // Three pure, different colours: if the equator or ground leaked into the flat probe, a
        // green or blue coefficient would no longer be zero.
        m_Settings->SetAmbientColors({1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1});
        m_Settings->SetAmbientIntensity(1.0f);
        const SphericalHarmonicsL2& probe = m_Settings->GetAmbientProbe();
        EXPECT_GT(probe.sh[0], 0.0f);
        // A flat ambient has no direction and pure red has no green or blue, so of all the
        // coefficients only red's constant term may differ from zero.
        for (int i = 1; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_EQ(probe.sh[i], 0.0f) << i;
        SphericalHarmonicsL2 expected;
        // Takes the expected value from the probe's own ambient function, so the test does not fix
        // the scale of the constant term.
        expected.AddAmbientLight(ColorRGBAf{1, 0, 0, 1});
        EXPECT_FLOAT_EQ(probe.sh[0], expected.sh[0]);

        m_Settings->SetupAmbientShaderGlobals();
        ExpectVec(Vector("mirel_AmbientSky"), {1, 0, 0, 1});
        // This vector carries half of the sky colour, alpha included.
        ExpectVec(Vector("glstate_lightmodel_ambient"), {0.5f, 0, 0, 0.5f});
    }
}

TEST_F(RenderSettingsTest, TrilightProbeSeparatesSkyAndGround)
{
    m_Settings->SetAmbientMode(1);
    // Greys keep the channels equal, so red and blue can be compared below. The sky is brighter
    // than the ground, 0.5 against 0.1, which makes the y term positive.
    m_Settings->SetAmbientColors({0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1});
    m_Settings->UpdateAmbientProbe();
    const SphericalHarmonicsL2& probe = m_Settings->GetAmbientProbe();
    // The y term carries sky minus ground; the flat modes leave it at zero.
    EXPECT_GT(probe.GetCoefficient(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(probe.GetCoefficient(0, 1), probe.GetCoefficient(2, 1));
    m_Settings->SetAmbientMode(3);
    m_Settings->UpdateAmbientProbe();
    // The colours are unchanged, so an exact zero shows that the probe was rebuilt rather than
    // added to.
    EXPECT_EQ(m_Settings->GetAmbientProbe().GetCoefficient(0, 1), 0.0f);
}

TEST_F(RenderSettingsTest, StoredProbeUsedInProbeModeOrWithASkybox)
{
    SphericalHarmonicsL2 stored;
    // Every coefficient is different and none is zero, so a dropped or swapped one shows up. sh[1]
    // becomes 1.5, while a flat probe has 0 there; the checks below use that to tell the two
    // apart.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        stored.sh[i] = float(i) + 0.5f;
    m_Settings->SetStoredAmbientProbe(stored);
    m_Settings->SetAmbientColors({1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1});

    // Skybox mode without a material: the flat probe from the sky colour.
    m_Settings->SetAmbientMode(0);
    m_Settings->UpdateAmbientProbe();
    EXPECT_EQ(m_Settings->GetAmbientProbe().sh[1], 0.0f);
    EXPECT_GT(m_Settings->GetAmbientProbe().sh[0], 0.0f);
    // A skybox material that does not resolve is the same as none.
    m_Settings->SetSkyboxMaterialID(987654);
    m_Settings->UpdateAmbientProbe();
    EXPECT_EQ(m_Settings->GetAmbientProbe().sh[1], 0.0f);

    // In mode 4 the stored probe is taken over unchanged, so the comparison is exact and the red
    // ambient colours play no part.
    m_Settings->SetAmbientMode(4);
    m_Settings->UpdateAmbientProbe();
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(m_Settings->GetAmbientProbe().sh[i], stored.sh[i]) << i;
}

TEST_F(RenderSettingsTest, ScriptAmbientChangeReachesTheProbeAtOnceAndTheVectorsLater)
{
    m_Settings->SetAmbientMode(3);
    m_Settings->SetAmbientIntensity(1.0f);
    // Brings the vectors up to date first, so that the comparison after SetAmbientLight starts
    // from a known state.
    m_Settings->SetupAmbientShaderGlobals();
    const Vec4 before = Vector("mirel_AmbientSky");
    const float constantBefore = m_Settings->GetAmbientProbe().sh[0];
    m_Settings->SetAmbientLight(ColorRGBAf{0.9f, 0.1f, 0.1f, 1});
    EXPECT_NE(m_Settings->GetAmbientProbe().sh[0], constantBefore);
    // The device still holds the old sky colour: only SetupAmbientShaderGlobals sends the new one.
    ExpectVec(Vector("mirel_AmbientSky"), before);
    m_Settings->SetupAmbientShaderGlobals();
    ExpectVec(Vector("mirel_AmbientSky"), {0.9f, 0.1f, 0.1f, 1});
}

TEST_F(RenderSettingsTest, StoredFormRoundTripsAndIsMadeConsistentOnLoad)
{
    // Values out of range on purpose. After load the density 3 is 1, and the end, only 0.00005
    // past the start, is pushed to start + 0.01 = 50.01.
    m_Settings->SetFogSettings(1, 3.0f, 50, 50.00005f);
    m_Settings->SetFogColor({0.1f, 0.2f, 0.3f, 0.4f});
    m_Settings->SetAmbientColors({0.2f, 0.3f, 0.4f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.6f, 0.6f, 0.6f, 1});
    m_Settings->SetAmbientMode(1);
    m_Settings->SetHaloStrength(2.0f);
    struct Case
    {
        // What is set, then what is expected after load. Resolution 1 becomes 2; bounces are held
        // to 1 through 5, so 0 becomes 1 and 9 becomes 5. The last case is in range and passes
        // unchanged.
        int32_t resolution, bounces, loadedResolution, loadedBounces;
    };
    for (const Case& c : {Case{1, 0, 2, 1}, Case{64, 9, 64, 5}, Case{128, 3, 128, 3}})
    {
        SCOPED_TRACE(c.bounces);
        m_Settings->SetReflectionSettings(1, c.resolution, c.bounces, 0.75f);
        // Runs both the direct read and the one that converts through a type tree, since they have
        // to agree.
        for (bool converting : {false, true})
        {
            RenderSettings& copy = *Make();
            ObjectTransferTesting::Read(copy, *m_Settings, sizeof(RenderSettings), converting);
            copy.CheckConsistency();
            EXPECT_EQ(copy.GetDefaultReflectionResolution(), c.loadedResolution);
            EXPECT_EQ(copy.GetReflectionBounces(), c.loadedBounces);
            EXPECT_FLOAT_EQ(copy.GetLinearFogEnd(), 50.01f);
            EXPECT_EQ(copy.GetFogDensity(), 1.0f);
            EXPECT_EQ(copy.GetHaloStrength(), 1.0f);
            EXPECT_EQ(copy.GetFogMode(), 1);
            ExpectColor(copy.GetFogColor(), (ColorRGBAf{0.1f, 0.2f, 0.3f, 0.4f}));
            ExpectColor(copy.GetAmbientEquatorColor(), (ColorRGBAf{0.5f, 0.5f, 0.5f, 1}));
            EXPECT_EQ(copy.GetAmbientMode(), 1);
            EXPECT_EQ(copy.GetReflectionIntensity(), 0.75f);
        }
    }
}

TEST_F(RenderSettingsTest, StoredTreeNamesAndFlags)
{
    const TypeTree tree = ObjectTransferTesting::BuildTree(*m_Settings, sizeof(RenderSettings));
    // Raise this together with the stored version, and add a case to the older-version tests when
    // a load from the previous version needs converting.
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    struct Field
    {
        const char* name;
        const char* type;
        // The expected state of the 0x800 bit alone; the node's other flags are masked out and not
        // checked.
        uint32_t meta;
    };
    const Field fields[] = {
        {"m_Fog", "bool", 0x800},
        {"m_FogColor", "ColorRGBA", 0x800},
        {"m_LinearFogEnd", "float", 0x800},
        {"m_AmbientSkyColor", "ColorRGBA", 0},
        {"m_SkyboxMaterial", "PPtr<Material>", 0x800},
        {"m_SpotCookie", "PPtr<Texture2D>", 0},
        {"m_CustomReflection", "PPtr<Cubemap>", 0x800},
        {"m_AmbientProbe", "SphericalHarmonicsL2", 0},
        {"m_AmbientProbe.sh[26]", "float", 0},
        {"m_GeneratedSkyboxReflection", "PPtr<Cubemap>", 0x800},
        {"m_Sun", "PPtr<Light>", 0},
    };
    // Names and types are part of the stored format: a converting read finds its fields by name,
    // so a rename here means that existing data needs an upgrade path.
    for (const Field& f : fields)
    {
        SCOPED_TRACE(f.name);
        const TypeTreeIterator node = tree.FindByPath(tree.Root(), f.name);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.GetType(), f.type);
        EXPECT_EQ(node.GetNode().m_MetaFlag & 0x800u, f.meta);
    }
    // The last stored field.
    EXPECT_STREQ(tree.Root().FirstChild().LastSibling().GetName(), "m_Sun");
}

TEST_F(RenderSettingsTest, VersionOneSingleAmbientLoadsFlat)
{
    m_Settings->SetAmbientColors({0.2f, 0.3f, 0.4f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.8f, 0.8f, 0.8f, 1});
    // Stores mode 1 so that the flat mode 3 found after load can only come from the version
    // upgrade.
    m_Settings->SetAmbientMode(1);
    // Both old names for the single ambient colour have to be accepted.
    for (const char* oldName : {"m_AmbientLight", "m_Ambient"})
    {
        SCOPED_TRACE(oldName);
        RenderSettings& copy = *Make();
        // The equator and ground get names the settings do not know, as if the old data had only
        // one colour. Their stored values, 0.9 and 0.8, would show up in the copy if they were
        // still read.
        ReadOlder(copy, *m_Settings, 1,
                  {{"m_AmbientSkyColor", oldName},
                   {"m_AmbientEquatorColor", "m_Unused1"},
                   {"m_AmbientGroundColor", "m_Unused2"}});
        const ColorRGBAf flat{0.2f, 0.3f, 0.4f, 1};
        EXPECT_EQ(copy.GetAmbientMode(), 3);
        ExpectColor(copy.GetAmbientSkyColor(), flat);
        ExpectColor(copy.GetAmbientEquatorColor(), flat);
        ExpectColor(copy.GetAmbientGroundColor(), flat);
    }
}

TEST_F(RenderSettingsTest, OlderVersionsTakeTheEquatorAndGammaIntensities)
{
    m_Settings->SetAmbientColors({0.1f, 0.1f, 0.1f, 1}, {0.6f, 0.5f, 0.4f, 1}, {0, 0, 0, 1});
    m_Settings->SetAmbientMode(3);
    m_Settings->SetReflectionSettings(0, 128, 1, 0.5f);
    struct Case
    {
        int version;
        ColorRGBAf sky;
        float reflection;
    };
    // The sRGB encoding of 0.5, about 0.735. Versions before 6 are expected to have their
    // reflection intensity converted this way.
    const float gammaHalf = 1.055f * std::pow(0.5f, 0.4166667f) - 0.055f;
    // Version 4 gets both upgrades: the sky takes the equator colour and the intensity is
    // converted. Version 5 gets only the conversion, and version 6 is read as stored.
    const Case cases[] = {{4, {0.6f, 0.5f, 0.4f, 1}, gammaHalf},
                          {5, {0.1f, 0.1f, 0.1f, 1}, gammaHalf},
                          {6, {0.1f, 0.1f, 0.1f, 1}, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        RenderSettings& copy = *Make();
        ReadOlder(copy, *m_Settings, c.version);
        ExpectColor(copy.GetAmbientSkyColor(), c.sky);
        EXPECT_FLOAT_EQ(copy.GetReflectionIntensity(), c.reflection);
    }
}

TEST_F(RenderSettingsTest, ApplyHandsTheDefaultReflectionToTheProbes)
{
    ASSERT_NE(GetReflectionProbeManager(), nullptr);
    m_Settings->SetReflectionSettings(0, 128, 1, 0.25f);
    // Starts just before Apply, so the count below covers what Apply prints.
    LogCapture log;
    m_Settings->Apply();
    // No built-in resource file here: the cookie cannot be loaded and stays empty.
    ASSERT_EQ(log.Prints().size(), 1u);
    EXPECT_EQ(m_Settings->GetSpotCookieID(), 0);
    EXPECT_EQ(GetReflectionProbeManager()->GetDefaultReflection(), 0);
    EXPECT_EQ(GetReflectionProbeManager()->GetDefaultReflectionIntensity(), 0.25f);
    // Without a halo texture the global one is the built-in and the setting stays empty.
    EXPECT_EQ(m_Settings->GetHaloTextureID(), 0);
}

TEST_F(RenderSettingsTest, SoftIsTheDefaultCookieAndApplyLoadsItWhenTheCookieIsMissing)
{
    // The manager may already exist in this process. It is removed at the end only if this test
    // created it.
    const bool ownsPersistentManager = GetPersistentManagerPtr() == nullptr;
    if (ownsPersistentManager)
        CreatePersistentManager();
    // Starts from a fresh set of built-ins, so that the entries looked up below come from this
    // registration.
    DestroyBuiltinResources();
    CreateBuiltinResources();
    GetResourceManagerBuiltins().RegisterBuiltinResources();
    InstanceID softID = 0;
    for (const BuiltinResourceEntry& entry : GetResourceManagerBuiltins().GetEntries())
    {
        // The name alone is not enough, since an entry of another class could share it.
        if (entry.classID == Texture2D::kClassID && std::string(entry.name) == "Soft.psd")
            softID = entry.instanceID;
    }
    ASSERT_NE(softID, 0);

    // The default names the built-in entry and leaves it in its file.
    m_Settings->ResetToDefaults();
    // SetUp took its defaults before the built-ins were registered, which is why they are reset
    // again here.
    EXPECT_EQ(m_Settings->GetSpotCookieID(), softID);
    // Naming the cookie must not load it: the ID is known, but no object exists for it yet.
    EXPECT_EQ(FindObjectInInstanceIDMap(softID), nullptr);

    // The built-in texture, as loading it from the resource file leaves it.
    Object* soft = ProduceObject(Texture2D::kClassID, softID, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(soft, nullptr);
    ASSERT_EQ(FindObjectInInstanceIDMap(softID), soft);
    // The two ways a cookie can be missing: none is set, or the ID does not resolve to an object.
    for (const InstanceID missing : {InstanceID(0), InstanceID(987654)})
    {
        SCOPED_TRACE(missing);
        m_Settings->SetSpotCookieID(missing);
        m_Settings->Apply();
        EXPECT_EQ(m_Settings->GetSpotCookieID(), softID);
        EXPECT_EQ(m_Settings->GetSpotCookie(), soft);
    }

    // Removes the texture and recreates the built-ins without registering them, because
    // ApplyHandsTheDefaultReflectionToTheProbes expects a cookie that cannot be loaded.
    DestroySingleObject(soft);
    DestroyBuiltinResources();
    CreateBuiltinResources();
    if (ownsPersistentManager)
        CleanupPersistentManager();
}

TEST_F(RenderSettingsTest, ActiveSceneCallbackOnlyActsOnTheSlotsSettings)
{
    // With no settings in the slot the callback does nothing.
    Object* previous = GetGlobalManager(kManagerRenderSettings);
    // Called directly rather than through the callback list, so that only the render settings' own
    // handler meets the empty slot.
    SetGlobalManager(kManagerRenderSettings, nullptr);
    RenderSettings::OnActiveSceneChanged(nullptr, nullptr);

    m_Settings->SetFogSettings(3, 0.01f, 0, 300);
    m_Settings->SetFog(false);
    RenderSettings& active = *Make();
    // A second settings object for the slot, which makes m_Settings the one that belongs to a
    // scene that is not active.
    active.SetFogSettings(2, 0.5f, 0, 300);
    SetGlobalManager(kManagerRenderSettings, &active);
    LogCapture log;
    // Loading a scene that is not the active one applies nothing.
    m_Settings->InitializeAfterLoad(0);
    EXPECT_TRUE(FogKeywords().empty());
    // Goes through the global list, so this also depends on the class having registered its
    // handler there.
    GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr);
    ExpectVec(Vector("mirel_FogStart"), {10000, 10000, 10000, 10000});
    // The slot must let go of the second object before TearDown destroys it.
    SetGlobalManager(kManagerRenderSettings, previous);
}

TEST_F(RenderSettingsTest, ClassCleanupUnregistersTheActiveSceneCallback)
{
    const uint32_t registered = GetGlobalCallbacks().activeSceneChanged.GetCount();
    // Class-wide, not tied to an instance: m_Settings still exists while its class is cleaned up
    // and set up again.
    RenderSettings::CleanupClass();
    // The render settings' own callback and the probe pool's release.
    EXPECT_EQ(GetGlobalCallbacks().activeSceneChanged.GetCount(), registered - 2);
    EXPECT_EQ(GetReflectionProbeManager(), nullptr);
    // Puts the callbacks and the probe manager back for the tests that follow. The equal count
    // shows that nothing is registered twice.
    RenderSettings::InitializeClass();
    EXPECT_EQ(GetGlobalCallbacks().activeSceneChanged.GetCount(), registered);
    EXPECT_NE(GetReflectionProbeManager(), nullptr);
}
