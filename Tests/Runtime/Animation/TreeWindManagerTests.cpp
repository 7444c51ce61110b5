#include "Runtime/Animation/TreeWindManager.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/WindZone.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

const float kNorth[3] = {0.0f, 0.0f, 1.0f};

ShaderVector4 VectorOf(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyVector, GetPropertyID(name));
    EXPECT_GE(index, 0) << name;
    return index >= 0 ? sheet.GetVector(index) : ShaderVector4 {};
}

float WindEnabled(const ShaderPropertySheet& sheet)
{
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyFloat, GetPropertyID("_WindEnabled"));
    EXPECT_GE(index, 0);
    return index >= 0 ? sheet.GetFloat(index) : -1.0f;
}

// A tree kind's wind with distinct outputs and oscillator steps, advanced once at time 0.
TreeWind MakeTreeWind()
{
    TreeWindParameters parameters;
    for (int n = 0; n < 10; ++n)
        parameters.frequencyCurves[n].fill(float(n + 1));
    TreeWind wind;
    wind.SetParameters(parameters);
    wind.Advance(true, 0.0);
    return wind;
}

class TreeWindManagerTest : public testing::Test
{
protected:
    void TearDown() override
    {
        zones.clear();
        for (GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject);
    }
    WindZone& AddZone(int32_t mode, const Vector3f& position, float strength, float radius = 10.0f)
    {
        GameObject& gameObject = CreateGameObject("Wind", "Transform", nullptr);
        objects.push_back(&gameObject);
        gameObject.GetTransform().SetPosition(position);
        zones.push_back(std::make_unique<WindZone>(&gameObject));
        WindZone& zone = *zones.back();
        zone.mode = mode;
        zone.windMain = strength;
        zone.radius = radius;
        zone.SetEnabled(true);
        return zone;
    }
    WindPhaseRecord FilledState()
    {
        WindPhaseRecord state;
        state.time = 123.0f;
        for (int n = 0; n < 10; ++n)
            state.phases[n] = float(n) + 0.5f;
        state.extra = 7.0f;
        return state;
    }

    TreeWindManager manager;
    std::vector<std::unique_ptr<WindZone>> zones;
    std::vector<GameObject*> objects;
    const AABB bounds {Vector3f(0, 0, 0), Vector3f(1, 2, 1)};
};
} // namespace

TEST_F(TreeWindManagerTest, WithoutZonesASharedWindIsGivenOnlyWhileItHasTargetStrengthOrSettles)
{
    TreeWind wind = MakeTreeWind();
    AddSharedTreeWind(manager, wind);
    AddSharedTreeWind(manager, wind); // once is enough
    ASSERT_EQ(manager.sharedEntries.size(), 1u);
    LocalTreeWind* local = nullptr;

    // Calm and settled: no wind, and the instance's state is zeroed.
    WindPhaseRecord state = FilledState();
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), nullptr);
    WindPhaseRecord zero;
    ClearWindPhaseRecord(zero);
    EXPECT_EQ(std::memcmp(&state, &zero, sizeof(state)), 0);
    EXPECT_FALSE(manager.sharedEntries[0].dirty);

    // A target strength keeps it given and makes the next update advance it.
    wind.SetTarget(kNorth, 0.5f);
    wind.Advance(true, 10.0);
    UpdateTreeWind(manager, 10.0f);
    state = FilledState();
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), &wind);
    EXPECT_TRUE(manager.sharedEntries[0].dirty);
    EXPECT_EQ(local, nullptr);
    // The update after the request advances it, heading for the calm global wind.
    UpdateTreeWind(manager, 11.0f);
    EXPECT_FALSE(manager.sharedEntries[0].dirty);
    EXPECT_EQ(wind.GetLastTime(), 11.0);
    EXPECT_EQ(wind.GetTargetStrength(), 0.0f);
    // Target 0 but still settling: given.
    ASSERT_TRUE(wind.IsChanging());
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), &wind);
    // Settled: no wind, and an update without a request only notes the time.
    UpdateTreeWind(manager, 100.0f);
    ASSERT_FALSE(wind.IsChanging());
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), nullptr);
    UpdateTreeWind(manager, 101.0f);
    EXPECT_EQ(wind.GetLastTime(), 101.0);
    EXPECT_EQ(wind.GetStrength(), 0.0f);

    // A tree kind whose wind is not shared gets none without a local wind.
    TreeWind unshared = MakeTreeWind();
    unshared.SetTarget(kNorth, 1.0f);
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, unshared), nullptr);
    RemoveSharedTreeWind(manager, wind);
    EXPECT_TRUE(manager.sharedEntries.empty());
}

TEST_F(TreeWindManagerTest, AnInstanceGathersItsWindsPhaseStepsOncePerWindTime)
{
    TreeWind wind = MakeTreeWind();
    AddSharedTreeWind(manager, wind);
    wind.SetTarget(kNorth, 1.0f);
    wind.Advance(true, 0.5); // steps of half a second
    float steps[10] = {};
    wind.AddPhaseSteps(steps);
    ASSERT_NE(steps[9], 0.0f);

    UpdateTreeWind(manager, 3.0f);
    LocalTreeWind* local = nullptr;
    WindPhaseRecord state = FilledState();
    ASSERT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), &wind);
    EXPECT_EQ(state.time, 3.0f);
    for (int n = 0; n < 10; ++n)
        EXPECT_FLOAT_EQ(state.phases[n], float(n) + 0.5f + steps[n]) << n;
    // A second draw at the same wind time adds nothing.
    const WindPhaseRecord once = state;
    GetTreeWindForRenderer(manager, state, local, bounds, wind);
    EXPECT_EQ(std::memcmp(&state, &once, sizeof(state)), 0);
}

TEST_F(TreeWindManagerTest, ZeroWindSheetsAreRecognisedByTheirHash)
{
    for (TreeWindLayout layout : {kTreeWindMeshLayout, kTreeWindBillboardLayout})
    {
        SCOPED_TRACE(int(layout));
        ShaderPropertySheet sheet(kMemDefault);
        sheet.SetFloat(GetPropertyID("_Other"), false, 3.0f);
        ResetWindProperties(sheet, layout);
        EXPECT_EQ(sheet.GetPropertyCount(), layout == kTreeWindMeshLayout ? 16 : 4);
        EXPECT_EQ(WindEnabled(sheet), 0.0f);
        EXPECT_EQ(VectorOf(sheet, "_ST_WindBranchAdherences").x, 0.0f);
        sheet.ComputeHash();
        const uint32_t zeroHash = sheet.GetHash();
        WindPhaseRecord state;
        ClearWindPhaseRecord(state);

        // At zero wind already: left alone, even a value changed behind the hash's back.
        const int32_t vectorId = GetPropertyID("_ST_WindVector");
        const float stray[4] = {9, 9, 9, 9};
        sheet.SetVector(vectorId, stray, false);
        ApplyWindProperties(sheet, layout, nullptr, state);
        EXPECT_EQ(VectorOf(sheet, "_ST_WindVector").x, 9.0f);
        EXPECT_EQ(sheet.GetHash(), zeroHash);

        // A sheet in wind goes back to zero wind and its hash.
        TreeWind wind = MakeTreeWind();
        ApplyWindProperties(sheet, layout, &wind, state);
        EXPECT_EQ(WindEnabled(sheet), 1.0f);
        EXPECT_NE(sheet.GetHash(), zeroHash);
        ApplyWindProperties(sheet, layout, nullptr, state);
        EXPECT_EQ(WindEnabled(sheet), 0.0f);
        EXPECT_EQ(VectorOf(sheet, "_ST_WindVector").x, 0.0f);
        EXPECT_EQ(VectorOf(sheet, "_ST_WindGlobal").z, 0.0f);
        EXPECT_EQ(sheet.GetHash(), zeroHash);
    }
}

TEST_F(TreeWindManagerTest, WindValuesGoIntoTheLayoutsWithTheInstancesPhases)
{
    TreeWind wind = MakeTreeWind();
    wind.SetTarget(kNorth, 1.0f);
    wind.Advance(true, 10.0);
    const float* out = wind.Outputs();
    ASSERT_NE(out[TreeWind::kWindGlobal * 4], 0.0f);
    WindPhaseRecord state = FilledState();

    ShaderPropertySheet billboard(kMemDefault);
    ResetWindProperties(billboard, kTreeWindBillboardLayout);
    ApplyWindProperties(billboard, kTreeWindBillboardLayout, &wind, state);
    EXPECT_EQ(billboard.GetPropertyCount(), 4);
    const ShaderVector4 global = VectorOf(billboard, "_ST_WindGlobal");
    EXPECT_EQ(global.x, 0.0f); // always, whatever the wind's phase
    EXPECT_EQ(global.y, out[TreeWind::kWindGlobal * 4 + 1]);
    EXPECT_EQ(VectorOf(billboard, "_ST_WindVector").z, out[TreeWind::kWindVector * 4 + 2]);
    EXPECT_EQ(VectorOf(billboard, "_ST_WindBranchAdherences").w, out[TreeWind::kWindBranchAdherences * 4 + 3]);

    ShaderPropertySheet mesh(kMemDefault);
    ResetWindProperties(mesh, kTreeWindMeshLayout);
    ApplyWindProperties(mesh, kTreeWindMeshLayout, &wind, state);
    struct Replaced
    {
        int vector, component;
    };
    const Replaced replaced[10] = {{TreeWind::kWindGlobal, 0},      {TreeWind::kWindBranch, 0},
                                   {TreeWind::kWindBranch, 2},      {TreeWind::kWindLeaf1Ripple, 0},
                                   {TreeWind::kWindLeaf1Tumble, 0}, {TreeWind::kWindLeaf1Twitch, 2},
                                   {TreeWind::kWindLeaf2Ripple, 0}, {TreeWind::kWindLeaf2Tumble, 0},
                                   {TreeWind::kWindLeaf2Twitch, 2}, {TreeWind::kWindFrondRipple, 0}};
    float expected[60];
    std::memcpy(expected, out, sizeof(expected));
    for (int n = 0; n < 10; ++n)
        expected[replaced[n].vector * 4 + replaced[n].component] = state.phases[n];
    for (int v = 0; v < TreeWind::kOutputVectorCount; ++v)
    {
        const ShaderVector4 value = VectorOf(mesh, TreeWind::kOutputPropertyNames[v]);
        const float* got = &value.x;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(got[c], expected[v * 4 + c]) << TreeWind::kOutputPropertyNames[v] << " " << c;
    }
    // The hash follows the values.
    const uint32_t hash = mesh.GetHash();
    mesh.ComputeHash();
    EXPECT_EQ(mesh.GetHash(), hash);
}

TEST_F(TreeWindManagerTest, ALocalWindLivesUntilItMatchesTheGlobalWindAndHasSettled)
{
    TreeWind wind = MakeTreeWind();
    AddSharedTreeWind(manager, wind);
    // A sphere straight below the tree: its wind blows up through the instance.
    WindZone& sphere = AddZone(WindZone::kSpherical, Vector3f(0, -5, 0), 2.0f);
    LocalTreeWind* local = nullptr;
    WindPhaseRecord state = FilledState();
    UpdateTreeWind(manager, 1.0f);

    TreeWind* given = GetTreeWindForRenderer(manager, state, local, bounds, wind);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(given, &local->wind);
    ASSERT_EQ(manager.localWinds.size(), 1u);
    EXPECT_EQ(manager.localWinds[0], local);
    EXPECT_TRUE(local->needsUpdate);
    EXPECT_EQ(local->wind.GetTargetStrength(), 2.0f);
    EXPECT_EQ(local->wind.GetTargetDirection()[1], 1.0f);
    // A second instance gets a record of its own, kept in address order.
    LocalTreeWind* second = nullptr;
    WindPhaseRecord secondState = FilledState();
    GetTreeWindForRenderer(manager, secondState, second, bounds, wind);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(manager.localWinds.size(), 2u);
    EXPECT_LT(manager.localWinds[0], manager.localWinds[1]);
    ReleaseLocalTreeWind(manager, second);
    ReleaseLocalTreeWind(manager, nullptr); // nothing to give back
    EXPECT_EQ(manager.localWinds.size(), 1u);

    UpdateTreeWind(manager, 50.0f);
    EXPECT_FALSE(local->needsUpdate);
    EXPECT_EQ(local->wind.GetLastTime(), 50.0);
    EXPECT_FALSE(local->wind.IsChanging());

    // The sphere goes: the local wind differs from the calm global wind, so it stays and heads for it.
    sphere.SetEnabled(false);
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), &local->wind);
    UpdateTreeWind(manager, 51.0f);
    EXPECT_EQ(local->wind.GetTargetStrength(), 0.0f);
    // Matching now, but still settling: kept.
    ASSERT_TRUE(local->wind.IsChanging());
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), &local->wind);
    UpdateTreeWind(manager, 100.0f);
    ASSERT_FALSE(local->wind.IsChanging());
    // Settled and within 1e-5 of the global wind: released on this request.
    EXPECT_EQ(GetTreeWindForRenderer(manager, state, local, bounds, wind), nullptr);
    EXPECT_EQ(local, nullptr);
    EXPECT_TRUE(manager.localWinds.empty());
}

TEST_F(TreeWindManagerTest, ALocalWindStartsFromTheSharedWindOrTheKindsParameters)
{
    TreeWind wind = MakeTreeWind();
    wind.SetTarget(kNorth, 0.25f);
    wind.Advance(true, 40.0);
    AddSharedTreeWind(manager, wind);
    AddZone(WindZone::kSpherical, Vector3f(0, -5, 0), 2.0f);
    UpdateTreeWind(manager, 41.0f);
    // The shared wind is in wind: the copy carries its whole state.
    LocalTreeWind* local = nullptr;
    WindPhaseRecord state = FilledState();
    GetTreeWindForRenderer(manager, state, local, bounds, wind);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->wind.GetStrength(), 0.25f);
    EXPECT_EQ(local->wind.GetPhases()[3], wind.GetPhases()[3]);

    // A kind not shared: its parameters, advanced to the wind time.
    TreeWind unshared = MakeTreeWind();
    unshared.Advance(true, 5.0);
    LocalTreeWind* own = nullptr;
    GetTreeWindForRenderer(manager, state, own, bounds, unshared);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->wind.GetLastTime(), 41.0);
    EXPECT_EQ(own->wind.GetStrength(), 0.0f);
    EXPECT_EQ(own->wind.GetParameters().frequencyCurves[9][0], 10.0f);
    // The manager frees what is still lent out when it goes.
}
