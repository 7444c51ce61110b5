/*
 * Checks which renderers read light probes and which spherical harmonics they then get. The
 * fixture installs lightmap settings as the global manager, points them at a probe asset with one
 * hand-built cell and hands the tests a mesh renderer. The tests change that renderer's usage,
 * lightmap indices, anchor or probe index, then run the lookup and compare coefficients. Each
 * probe holds one value in all its floats, so a single float tells which probes were blended or
 * that the ambient was used.
 */
#include "Runtime/Camera/Lights/RendererProbes.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The caller owns the result; in this fixture each one passes through Track, so TearDown destroys
// it.
template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

SphericalHarmonicsL2 Filled(float value)
{
    SphericalHarmonicsL2 sh;
    for (float& f : sh.sh)
        f = value;
    return sh;
}

// Active lightmap settings whose probe asset is one unit corner tetrahedron (probes at x, y, z and
// the origin, coefficients 1 to 4 in every float), and a mesh renderer.
class RendererProbesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = Track(Make<LightmapSettings>());
        SetGlobalManager(kManagerLightmapSettings, m_Settings);
        m_Probes = Track(Make<LightProbes>());
        LightProbeData& data = m_Probes->GetData();
        data.m_Positions.push_back(Vector3f(1, 0, 0));
        data.m_Positions.push_back(Vector3f(0, 1, 0));
        data.m_Positions.push_back(Vector3f(0, 0, 1));
        data.m_Positions.push_back(Vector3f(0, 0, 0));
        for (int i = 0; i < 4; ++i)
            m_Probes->GetBakedCoefficients().push_back(Filled(float(i + 1)));
        // With ones on the diagonal, a point's first three weights are its x, y and z, and the
        // fourth, for the probe at the origin, is what remains to 1. So (0.25, 0.25, 0.25) gives
        // four quarters and (0, 1, 0) gives probe 1 alone.
        Tetrahedron cell;
        for (int k = 0; k < 4; ++k)
            cell.indices[k] = k;
        for (int i = 0; i < 3; ++i)
            cell.matrix.Get(i, i) = 1.0f;
        data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
        m_Settings->SetLightProbes(PPtr<LightProbes>(m_Probes->GetInstanceID()));
        m_Renderer = Track(Make<MeshRenderer>());
    }
    void TearDown() override
    {
        // The global slot is emptied first, so it does not point at destroyed settings while the
        // objects go, newest first.
        SetGlobalManager(kManagerLightmapSettings, nullptr);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectHighLevel(*it);
    }
    template <class T>
    T* Track(T* object)
    {
        m_Made.push_back(object);
        return object;
    }

    // The half size of 5 reaches far outside the unit cell, so a lookup at a corner of the box
    // instead of its centre would not give the expected weights.
    VisibleNode NodeAt(const Vector3f& centre)
    {
        VisibleNode node{};
        node.renderer = m_Renderer;
        node.transformInfo.worldAABB = AABB(centre, Vector3f(5, 5, 5));
        return node;
    }

    LightmapSettings* m_Settings = nullptr;
    LightProbes* m_Probes = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    std::vector<Object*> m_Made;
};
} // namespace

TEST_F(RendererProbesTest, UsageNeedsItsFlagAndAnUnlightmappedRenderer)
{
    struct Case
    {
        int32_t usage;
        bool tetrahedralized;
        bool present;
        int32_t baked;
        int32_t realtime;
        bool expected;
    };
    // Usage 1 follows the first flag and usage 2 the second; 0 and 3 fail even with both set.
    // Indices -1 and 0xFFFE count as no lightmap, while 0 and 0xFFFD, in either the baked or the
    // realtime slot, rule the probes out.
    const Case cases[] = {
        {1, true, false, -1, -1, true},     {1, false, true, -1, -1, false},       {2, false, true, -1, -1, true},
        {2, true, false, -1, -1, false},    {0, true, true, -1, -1, false},        {3, true, true, -1, -1, false},
        {1, true, true, 0xFFFE, -1, true},  {1, true, true, 0xFFFD, -1, false},    {2, true, true, 0, -1, false},
        {1, true, true, -1, 0xFFFD, false}, {2, true, true, 0xFFFE, 0xFFFE, true},
    };
    for (const Case& c : cases)
    {
        m_Renderer->SetLightProbeUsage(c.usage);
        m_Renderer->SetLightmapIndexChecked(c.baked, 0);
        m_Renderer->SetLightmapIndexChecked(c.realtime, 1);
        EXPECT_EQ(RendererUsesLightProbes(*m_Renderer, c.tetrahedralized, c.present), c.expected)
            << "usage " << c.usage << " flags " << c.tetrahedralized << c.present << " indices " << c.baked << ", "
            << c.realtime;
    }
}

TEST_F(RendererProbesTest, HarmonicsComeFromTheProbesOrTheAmbient)
{
    // Negative, so it cannot be mistaken for a blend of the probes' values 1 to 4.
    const SphericalHarmonicsL2 ambient = Filled(-7.0f);
    SphericalHarmonicsL2 sh;

    // Interpolated at the bounds centre, where all four corners weigh a quarter; the cell found is
    // kept for the next walk.
    m_Renderer->SetLightProbeUsage(1);
    GetRendererSH(NodeAt(Vector3f(0.25f, 0.25f, 0.25f)), ambient, true, sh);
    // (1 + 2 + 3 + 4) / 4 = 2.5; the first and a late float are read to show that the blend covers
    // more than the first coefficient.
    EXPECT_FLOAT_EQ(sh.sh[0], 2.5f);
    EXPECT_FLOAT_EQ(sh.sh[26], 2.5f);
    EXPECT_EQ(m_Renderer->GetLightProbeIndex(), 0);

    // An anchor moves the lookup to its position, whatever the bounds say.
    GameObject& holder = CreateGameObject("anchor", "Transform", nullptr);
    Track(&holder);
    Transform* anchor = holder.QueryComponent<Transform>();
    anchor->SetPosition(Vector3f(0, 1, 0));
    m_Renderer->SetProbeAnchor(PPtr<Transform>(anchor->GetInstanceID()));
    GetRendererSH(NodeAt(Vector3f(0.25f, 0.25f, 0.25f)), ambient, true, sh);
    // The anchor sits exactly on probe 1, whose value is 2; the bounds centre would have given 2.5
    // again.
    EXPECT_FLOAT_EQ(sh.sh[0], 2.0f);
    m_Renderer->SetProbeAnchor(PPtr<Transform>());

    // Usage 2 reads the fixed probe named by the index.
    m_Renderer->SetLightProbeUsage(2);
    // The index that held the found cell under usage 1 now names a probe: 2 is the third one,
    // filled with 3. The centre (9, 9, 9) lies outside the cell and must not matter.
    m_Renderer->SetLightProbeIndex(2);
    GetRendererSH(NodeAt(Vector3f(9, 9, 9)), ambient, true, sh);
    EXPECT_FLOAT_EQ(sh.sh[13], 3.0f);

    // Without the flag, with another usage, or without lightmap settings: the ambient.
    GetRendererSH(NodeAt(Vector3f(0, 0, 0)), ambient, false, sh);
    EXPECT_FLOAT_EQ(sh.sh[0], -7.0f);
    m_Renderer->SetLightProbeUsage(0);
    // Cleared because the previous call already left -7 here; without this the check would pass
    // even if nothing were written.
    sh = Filled(0.0f);
    GetRendererSH(NodeAt(Vector3f(0, 0, 0)), ambient, true, sh);
    EXPECT_FLOAT_EQ(sh.sh[5], -7.0f);
    m_Renderer->SetLightProbeUsage(1);
    // Usage and flag both ask for probes again, so the missing manager alone has to cause the
    // fallback.
    SetGlobalManager(kManagerLightmapSettings, nullptr);
    sh = Filled(0.0f);
    GetRendererSH(NodeAt(Vector3f(0, 0, 0)), ambient, true, sh);
    EXPECT_FLOAT_EQ(sh.sh[0], -7.0f);
}

TEST_F(RendererProbesTest, AnAssetWithoutCellsFallsBackToTheAmbient)
{
    // The probe positions and coefficients stay in the asset; just the cells to interpolate in are
    // gone.
    m_Probes->GetData().m_Tetrahedralization.m_Tetrahedra.clear();
    m_Renderer->SetLightProbeUsage(1);
    const bool uses =
        RendererUsesLightProbes(*m_Renderer, m_Settings->HasLightProbeTetrahedra() && m_Settings->HasLightProbes(),
                                m_Settings->HasLightProbes());
    EXPECT_FALSE(uses);
    SphericalHarmonicsL2 sh;
    GetRendererSH(NodeAt(Vector3f(0.25f, 0.25f, 0.25f)), Filled(0.5f), uses, sh);
    EXPECT_FLOAT_EQ(sh.sh[0], 0.5f);
}
