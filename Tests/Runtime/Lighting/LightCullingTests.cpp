/*
 * Places lights in front of a camera, runs the light culling stage and compares the records it
 * returns with hand-worked numbers. The usual path is MakeLight, a change to the light's data or
 * the quality level, then CullLights, which fills a CullResults with planes, shadow culling
 * parameters and finally the light records; FindRecord leads from a light back to its record.
 * Other tests call one step directly: the extent check, the light lists, the shadow parameters,
 * the fit sphere or the packing of index lists. Fixture tests share one camera, quality level and
 * job system, so those that loop over cases remove their lights before the next cull.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// A camera at the origin looking down +z (near 0.3, far 20, 90 degrees, square), the lights a test
// makes, and a job system of eight workers; the current quality level is the test's to change.
class LightCullingTest : public testing::Test
{
protected:
    // The camera is created once the quality settings are registered as the global manager, so
    // code that looks them up through the manager table finds this test's instance.
    void SetUp() override
    {
        CreateJobSystemWithWorkerCount(8, "Lights", "Light worker");
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        // Projection 0 switches the fit sphere off, and a shadow distance of 1000 lies far beyond
        // the far plane at 20, so neither limits shadows until a test sets them.
        Quality().shadowProjection = 0;
        Quality().shadowDistance = 1000.0f;
        // The camera must stay the first entry of m_Objects: tests reach it as m_Objects[0], and
        // they remove lights from the back of the list or cut it down to one element.
        m_Objects.push_back(&CreateGameObject("Camera", "Transform", "Camera", nullptr));
        m_Camera = m_Objects.back()->QueryComponent<Camera>();
        m_Camera->SetFieldOfView(90.0f);
        m_Camera->SetAspect(1.0f);
        m_Camera->SetNearClipPlane(0.3f);
        m_Camera->SetFarClipPlane(20.0f);
    }
    // Takes things down in reverse order of SetUp: objects while the settings and the job system
    // still exist, the job system last.
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        // Cleared before the object is destroyed, so the manager table does not keep a pointer to
        // freed settings.
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        DestroyJobSystem();
    }

    // The tests set the current level's fields directly, as a loaded level would hold them.
    QualitySetting& Quality() { return const_cast<QualitySetting&>(m_Quality->GetCurrent()); }

    // Creates a light on its own object and hands it to m_Objects, so TearDown destroys it unless
    // the test does so earlier. The new object is the last entry, which is why a test can remove
    // the latest light with back() and pop_back(). Identity rotation points a spot light down +z,
    // the way the camera looks. Spot angle, shadows and mask keep their defaults; tests change
    // them on the returned light.
    Light& MakeLight(int32_t type, const Vector3f& position, float range = 1.0f,
                     const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& object = CreateGameObject("light", "Transform", nullptr);
        m_Objects.push_back(&object);
        object.QueryComponent<Transform>()->SetPosition(position);
        object.QueryComponent<Transform>()->SetRotation(rotation);
        Light& light = *static_cast<Light*>(AddComponent(object, Light::kClassID));
        light.GetWritableLightData().m_Type = type;
        light.SetRange(range);
        return light;
    }

    // The camera's cull of its lights in the caller's order: planes and mask, shadow culling
    // parameters, then the light culling stage.
    void CullLights(CullResults& results)
    {
        // The parameters live inside results, and the shadow parameters keep a pointer to results
        // as their sceneCullData, so results has to stay in place as long as they are in use.
        CullingParameters& parameters = results.parameters;
        m_Camera->SetupCullingPlanes(parameters);
        parameters.position = m_Camera->GetPosition();
        parameters.cullingMask = m_Camera->GetCullingMask();
        parameters.cullLights = true;
        // Has to run before the light stage, which has no argument for shadow parameters and
        // receives them as part of results.
        ComputeShadowCullParams(*m_Camera, parameters, results, results.shadowCullParams);
        CullLightsForCamera(parameters, results);
    }

    // Matches on the address of the light's data, because records are sorted into groups and their
    // position says nothing about creation order. Returns null when the light was dropped, so
    // callers dereference the result only for lights they expect to be kept. The pointer leads
    // into active.lights and dies with the results.
    static const ActiveLight* FindRecord(const ActiveLights& active, const Light& light)
    {
        for (const ActiveLight& record : active.lights)
            if (record.sharedData == &light.GetLightData())
                return &record;
        return nullptr;
    }

    // Owned by the fixture: produced in SetUp, destroyed in TearDown.
    QualitySettings* m_Quality = nullptr;
    // Belongs to the first object in m_Objects and goes away with it.
    Camera* m_Camera = nullptr;
    // The camera's object, then the lights in the order they were made.
    std::vector<GameObject*> m_Objects;
};

// Reads count consecutive floats, so a caller can pass the first float of a struct or array. A
// plane is four floats, a normal and a distance: 8 covers two planes and 24 all six. A count of 0
// gives true.
bool AllFinite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// A spot light needs both an angle and a range: with range 10, an angle of 0.001 is enough and
// 0.0005 is not, and at 30 degrees a range of 0.0005 fails. A point light has a much lower limit,
// between 1e-9 and 1e-7. A directional light passes with both at zero.
TEST_F(LightCullingTest, LightHasExtent)
{
    struct Case
    {
        int32_t type;
        float range, spotAngle;
        bool extent;
    };
    const Case cases[] = {
        {kLightSpot, 10.0f, 0.0005f, false}, {kLightSpot, 10.0f, 0.001f, true},  {kLightSpot, 0.0005f, 30.0f, false},
        {kLightPoint, 1e-7f, 30.0f, true},   {kLightPoint, 1e-9f, 30.0f, false}, {kLightDirectional, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.range << " " << c.spotAngle);
        Light& light = MakeLight(c.type, {0, 0, 0}, c.range);
        light.GetWritableLightData().m_SpotAngle = c.spotAngle;
        EXPECT_EQ(LightHasExtent(light), c.extent);
    }
}

// The filter as a cull sees it: what is collected, and the lightmap state it is collected with.
TEST_F(LightCullingTest, CollectsOnlyRelevantLights)
{
    // The lightmapState is compared only when collected is true; for the dropped lights it is a
    // filler.
    struct Case
    {
        const char* name;
        bool lightmapped;
        int32_t lightmapping;
        uint32_t mask;
        bool collected;
        int32_t lightmapState;
    };
    // The first and third rows share lightmapping 4 and differ in the lightmapped flag alone, so
    // the flag decides that the third is dropped. With the flag set, 2 and 4 are dropped, while 1
    // is kept with state 1.
    const Case cases[] = {
        {"realtime", false, 4, ~0u, true, 0},
        {"baked", true, 2, ~0u, false, 0},
        {"baked, all modes", true, 4, ~0u, false, 0},
        {"mixed: lit from the lightmaps", true, 1, ~0u, true, 1},
        {"no layer in common", false, 4, 1u << 3, false, 0},
    };
    // The camera sees every layer but 3. The last case's light has layer 3 alone, so the two masks
    // have no bit in common.
    m_Camera->SetCullingMask(~(1u << 3));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& light = MakeLight(kLightPoint, {0, 0, 5}, 1.0f);
        SharedLightData& data = light.GetWritableLightData();
        data.m_ActuallyLightmapped = c.lightmapped;
        data.m_Lightmapping = c.lightmapping;
        data.m_CullingMask = c.mask;
        // A shadow keeps the mixed light on screen.
        data.m_Shadows.m_Type = 1;
        CullResults results;
        CullLights(results);
        // An assertion that stops the test, because lights[0] is read below. The list of spheres
        // must stay in step with the records: one sphere for the light that is collected, none for
        // one that is dropped.
        ASSERT_EQ(results.activeLights.lights.size(), c.collected ? 1u : 0u);
        ASSERT_EQ(results.localLightSpheres.size(), c.collected ? 1u : 0u);
        if (c.collected)
        {
            EXPECT_EQ(results.activeLights.lights[0].lightmapState, c.lightmapState);
        }
        // The light must be gone before the next case, or that cull would collect it too and the
        // expected counts of 1 and 0 would be wrong.
        DestroyObjectHighLevel(m_Objects.back());
        m_Objects.pop_back();
    }
}

TEST_F(LightCullingTest, GetLightsByTypeAndLayer)
{
    Light& point = MakeLight(kLightPoint, {0, 0, 0});
    Light& masked = MakeLight(kLightPoint, {0, 0, 0});
    // Clears bit 4 and leaves the others, so this light is missing from layer 4 and present in
    // layer 5.
    masked.GetWritableLightData().m_CullingMask = ~(1u << 4);
    Light& spot = MakeLight(kLightSpot, {0, 0, 0});
    const LightManager& manager = *GetLightManager();
    EXPECT_EQ(manager.GetLights(kLightPoint, 4).size(), 1u);
    EXPECT_EQ(manager.GetLights(kLightPoint, 4)[0], &point);
    // Layer 36 is layer 4.
    EXPECT_EQ(manager.GetLights(kLightPoint, 36).size(), 1u);
    // Layer 5 is in both masks, so both point lights come back, in the order they were made: the
    // masked one is second.
    ASSERT_EQ(manager.GetLights(kLightPoint, 5).size(), 2u);
    EXPECT_EQ(manager.GetLights(kLightPoint, 5)[1], &masked);
    ASSERT_EQ(manager.GetLights(kLightSpot, 0).size(), 1u);
    EXPECT_EQ(manager.GetLights(kLightSpot, 0)[0], &spot);
    EXPECT_TRUE(manager.GetLights(kLightDirectional, 0).empty());
}

// A point light of range 2 beyond the far plane (20): visible while its sphere reaches inside,
// fading for one more radius, then dropped.
TEST_F(LightCullingTest, PointLightsFadeOutsideThePlanes)
{
    // A group of -1 means that no record is expected at all.
    struct Case
    {
        float z;
        int32_t group;
        float fade;
    };
    // The fade falls from 1 to 0 over one radius past the plane: 1 - (z - range - 20) / range. At
    // z 23 the sphere's nearest point is at 21, so the fade is 1 - 1 / 2 = 0.5. At 22 the sphere
    // just touches the plane, which already counts as outside but with a full fade of 1. At 24 the
    // fade reaches 0 and the light is dropped.
    const Case cases[] = {
        {10.0f, kActiveLightsVisiblePoint, 1.0f},
        {23.0f, kActiveLightsOtherPoint, 0.5f},
        {22.0f, kActiveLightsOtherPoint, 1.0f},
        {24.0f, -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        MakeLight(kLightPoint, {0, 0, c.z}, 2.0f);
        CullResults results;
        CullLights(results);
        const ActiveLights& active = results.activeLights;
        if (c.group < 0)
            EXPECT_TRUE(active.lights.empty());
        else
        {
            ASSERT_EQ(active.lights.size(), 1u);
            EXPECT_EQ(active.groupCounts[c.group], 1);
            const ActiveLight& record = active.lights[0];
            EXPECT_FLOAT_EQ(record.fade, c.fade);
            const bool visible = c.group == kActiveLightsVisiblePoint;
            EXPECT_EQ(record.onScreen, visible);
            EXPECT_EQ(record.offScreen, visible ? 0 : 1);
            // Element 2 is the rectangle's width; a light in the other group has an empty
            // rectangle.
            EXPECT_EQ(record.screenRect[2] > 0.0f, visible);
        }
        DestroyObjectHighLevel(m_Objects.back());
        m_Objects.pop_back();
    }
}

// The rectangle is the projected cube: its near face at z 4 spans x and y from -1 to 1, a quarter
// of the half-width of the view there.
TEST_F(LightCullingTest, ScreenRectangleOfAPointLightIsItsProjectedCube)
{
    Light& light = MakeLight(kLightPoint, {0, 0, 5}, 1.0f);
    CullResults results;
    CullLights(results);
    ASSERT_EQ(results.activeLights.groupCounts[kActiveLightsVisiblePoint], 1);
    const ActiveLight& record = *FindRecord(results.activeLights, light);

    const Matrix4x4f& worldToClip = m_Camera->GetWorldToClipMatrix();
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of corner choose the signs of x, y and z: corner 5, binary 101, is (1, -1, 6).
        const float p[4] = {corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, 5.0f + (corner & 4 ? 1.0f : -1.0f),
                            1.0f};
        float clip[4] = {};
        // Matrix times column vector, row by row, the convention in which the projection stands to
        // the left of the view matrix.
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                clip[row] += worldToClip.Get(row, k) * p[k];
        // The divide by w is well defined because all corners lie in front of the camera, at z 4
        // or 6. The near face wins: its x / w is 1 / 4, against 1 / 6 for the far face.
        minX = std::min(minX, clip[0] / clip[3]);
        maxX = std::max(maxX, clip[0] / clip[3]);
        minY = std::min(minY, clip[1] / clip[3]);
        maxY = std::max(maxY, clip[1] / clip[3]);
    }
    // From the -1 to 1 clip range to a rectangle of minimum and size in 0 to 1. With edges at
    // -0.25 and 0.25, the minimum is 0.75 / 2 = 0.375 and the size 0.5 / 2 = 0.25.
    const float expected[4] = {(minX + 1) / 2, (minY + 1) / 2, (maxX - minX) / 2, (maxY - minY) / 2};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(record.screenRect[k], expected[k], 1e-5f) << k;
        // The same rectangle from numbers worked by hand, so an error in the camera's matrix,
        // which the first check also uses, would still show.
        EXPECT_NEAR(record.screenRect[k], k < 2 ? 0.375f : 0.25f, 1e-5f) << k;
    }
    EXPECT_TRUE(record.onScreen);
    EXPECT_FALSE(record.crossesNearPlane);
    EXPECT_FALSE(record.crossesFarPlane);
    EXPECT_EQ(record.bounds.m_Center, Vector3f(0, 0, 5));
    EXPECT_EQ(record.bounds.m_Extent, Vector3f(1, 1, 1));
    EXPECT_EQ(record.lightIndex, 0);
    EXPECT_EQ(record.positionRange[2], 5.0f);
}

// Lights the camera only partly sees, or sees by their sphere without seeing them at all.
TEST_F(LightCullingTest, LightsAtTheEdgesOfTheView)
{
    // Through the near plane: clipped there, with a finite rectangle.
    Light& straddling = MakeLight(kLightPoint, {0, 0, 0.5f}, 1.0f);
    // Behind the camera, pointing away: its sphere reaches the view, its cone does not.
    Light& behind = MakeLight(kLightSpot, {0, 0, -1}, 5.0f, Quaternionf(0, 1, 0, 0));
    // Just beyond the far plane, pointing away: its sphere reaches inside.
    Light& beyond = MakeLight(kLightSpot, {0, 0, 21}, 2.0f);
    // Through the far plane.
    Light& far = MakeLight(kLightPoint, {0, 0, 19.5f}, 1.0f);
    CullResults results;
    CullLights(results);
    const ActiveLights& active = results.activeLights;
    // Neither spot light gets a rectangle, yet they part ways: the one past the far plane stays in
    // the visible group with offScreen 0, and the one behind the camera moves to the other group
    // with offScreen 1.
    EXPECT_EQ(active.groupCounts[kActiveLightsVisibleSpot], 1);
    EXPECT_EQ(active.groupCounts[kActiveLightsVisiblePoint], 2);
    EXPECT_EQ(active.groupCounts[kActiveLightsOtherSpot], 1);

    const ActiveLight& clipped = *FindRecord(active, straddling);
    EXPECT_TRUE(clipped.onScreen);
    EXPECT_TRUE(AllFinite(clipped.screenRect, 4));
    // At the near plane, z 0.3, the view is 0.3 wide to each side and the light's cube 1, so the
    // rectangle is wider than the whole view and is not cut to a width of 1. The cube's corners
    // behind the camera would give a negative w, hence the clip before the divide.
    EXPECT_GT(clipped.screenRect[2], 1.0f);
    EXPECT_TRUE(clipped.crossesNearPlane);
    EXPECT_FALSE(clipped.crossesFarPlane);

    const ActiveLight& unseen = *FindRecord(active, behind);
    // The pointer difference is the record's index; being at the group's start means that the
    // record was filed in that group, which holds one light.
    EXPECT_EQ(&unseen - active.lights.data(), active.GroupStart(kActiveLightsOtherSpot));
    EXPECT_EQ(unseen.fade, 1.0f);
    EXPECT_FALSE(unseen.onScreen);
    EXPECT_EQ(unseen.offScreen, 1);
    EXPECT_EQ(unseen.screenRect[2], 0.0f);

    const ActiveLight& past = *FindRecord(active, beyond);
    EXPECT_EQ(&past - active.lights.data(), active.GroupStart(kActiveLightsVisibleSpot));
    EXPECT_FALSE(past.onScreen);
    EXPECT_EQ(past.offScreen, 0);
    EXPECT_EQ(past.screenRect[2], 0.0f);
    EXPECT_TRUE(past.crossesFarPlane);
    // The box around the pyramid: apex at z 21, base at 23, half as wide as range x tan 15.
    EXPECT_NEAR(past.bounds.m_Center.z, 22.0f, 1e-5f);
    // Relies on the light's default spot angle being 30 degrees: half of it is 15, and 2 x tan 15
    // is about 0.536.
    EXPECT_NEAR(past.bounds.m_Extent.x, 2.0f * std::tan(15.0f * 3.14159265f / 180.0f), 1e-4f);

    // The sphere spans z 18.5 to 20.5, with the far plane at 20 in between.
    EXPECT_TRUE(FindRecord(active, far)->crossesFarPlane);
}

// Who casts shadows here: within the shadow distance, in the fit sphere, and a lightmapped light
// without shadows leaves the screen.
TEST_F(LightCullingTest, LocalShadowsFollowTheShadowDistanceAndFitSphere)
{
    // With a distance of 10, the close light (nearest point at z 4) keeps its shadow, while the
    // distant one (14) and the mixed one (11) lose theirs. For the mixed light, whose light comes
    // from the lightmaps, losing the shadow also empties its rectangle.
    Quality().shadowDistance = 10.0f;
    Light& close = MakeLight(kLightPoint, {0, 0, 5}, 1.0f);
    Light& distant = MakeLight(kLightPoint, {0, 0, 15}, 1.0f);
    Light& mixed = MakeLight(kLightPoint, {0, 0, 12}, 1.0f);
    mixed.GetWritableLightData().m_ActuallyLightmapped = true;
    mixed.GetWritableLightData().m_Lightmapping = 1;
    {
        CullResults results;
        CullLights(results);
        EXPECT_TRUE(FindRecord(results.activeLights, close)->castsShadows);
        EXPECT_FALSE(FindRecord(results.activeLights, distant)->castsShadows);
        const ActiveLight& lightmapped = *FindRecord(results.activeLights, mixed);
        EXPECT_FALSE(lightmapped.castsShadows);
        EXPECT_FALSE(lightmapped.onScreen);
        EXPECT_EQ(lightmapped.screenRect[3], 0.0f);
    }
    // The fit sphere (b = 0.4 x (1 - 90 / 180) = 0.2): centre at z 2, radius 8. A light off to the
    // side within the shadow distance misses it.
    Quality().shadowProjection = 1;
    // Its distance to the camera is sqrt(7.5² + 8²), about 10.97, so less its radius of 1 it is
    // just within 10. To the sphere's centre at z 2 it is sqrt(7.5² + 6²), about 9.6, and 8.6 is
    // more than the radius of 8. It is also inside the view, which is 8 wide to each side at z 8,
    // so the sphere alone denies it the shadow.
    Light& aside = MakeLight(kLightPoint, {7.5f, 0, 8}, 1.0f);
    CullResults results;
    CullLights(results);
    const ShadowCullParams& camera = results.shadowCullParams;
    EXPECT_EQ(camera.fitSphereUsed, 1);
    EXPECT_NEAR(camera.fitSphereCentre.z, 2.0f, 1e-5f);
    EXPECT_NEAR(camera.fitSphereRadius, 8.0f, 1e-5f);
    EXPECT_TRUE(FindRecord(results.activeLights, close)->castsShadows);
    EXPECT_FALSE(FindRecord(results.activeLights, aside)->castsShadows);
}

TEST_F(LightCullingTest, ShadowCullParamsOfAPlainCamera)
{
    // Away from the origin, a world-space plane differs from a camera-relative one: the far plane
    // is at z 3 + 20 = 23, not 20.
    m_Objects[0]->QueryComponent<Transform>()->SetPosition({1, 2, 3});
    Quality().shadowDistance = 8.0f;
    CullResults results;
    CullingParameters& parameters = results.parameters;
    m_Camera->SetupCullingPlanes(parameters);
    ShadowCullParams& params = results.shadowCullParams;
    ComputeShadowCullParams(*m_Camera, parameters, results, params);
    EXPECT_TRUE(params.shadowFrustumValid);
    EXPECT_EQ(params.camera, m_Camera);
    EXPECT_EQ(params.sceneCullData, &results);
    EXPECT_EQ(params.cameraPosition, Vector3f(1, 2, 3));
    EXPECT_EQ(params.viewDirection, Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(params.shadowDistance, 8.0f);
    EXPECT_FLOAT_EQ(params.shadowDistanceRatio, 8.0f / 20.0f);
    EXPECT_FLOAT_EQ(params.cameraNear, 0.3f);
    EXPECT_FLOAT_EQ(params.cameraFar, 20.0f);
    // With a plain projection the shadow frustum uses the camera's matrix as it is, so the
    // elements are compared exactly and not within a tolerance.
    const Matrix4x4f& worldToClip = m_Camera->GetWorldToClipMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(params.shadowWorldToClip[i], worldToClip[i]) << i;
    EXPECT_FLOAT_EQ(params.farPlaneBase, 3.0f);
    // Near at z 3.3, far at 23 for the camera and 11 for shadows; the sides are the camera's.
    EXPECT_FLOAT_EQ(params.cameraCullPlanes[4].GetDistanceToPoint({1, 2, 3.3f}), 0.0f);
    // Index 4 is the near plane and 5 the far one; 0 to 3 are the sides. The shadow set differs in
    // its far plane, at 3 + 8 = 11.
    EXPECT_FLOAT_EQ(params.cameraCullPlanes[5].GetDistanceToPoint({1, 2, 23}), 0.0f);
    EXPECT_FLOAT_EQ(params.shadowCullPlanes[5].GetDistanceToPoint({1, 2, 11}), 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(params.cameraCullPlanes[i].distance, parameters.cullingPlanes[i].distance, 1e-5f) << i;
        EXPECT_NEAR(params.shadowCullPlanes[i].normal.x, parameters.cullingPlanes[i].normal.x, 1e-5f) << i;
    }
    // No stable fit in this level.
    EXPECT_EQ(params.fitSphereUsed, 0);
    // A sphere this large contains lights at ordinary distances, so a test against it rejects none
    // of them.
    EXPECT_EQ(params.fitSphereRadius, 1e15f);
    EXPECT_EQ(params.fitSphereCentre, Vector3f(0, 0, 0));
}

TEST_F(LightCullingTest, ShadowsWantedForLightType)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole process, so they are copied here and put back at
    // the end. The checks in the loop are EXPECTs, which carry on after a failure; an ASSERT would
    // return early and leave the changed values to later tests.
    const GraphicsCapabilities saved = caps;
    // All the needed capabilities are switched on, so a case's answer depends only on the fields
    // that the loop sets.
    caps.supportsRenderTextures = caps.hasRenderToCubemap = caps.hasShadowSamplers = true;
    caps.maxRenderTextureSize = 1024;
    struct Case
    {
        const char* name;
        int32_t shadows;
        float distance;
        bool renderTextures;
        // The point column also serves for spot lights: both local types must give the same
        // answer.
        bool directional, point;
    };
    const Case cases[] = {
        {"everything", 2, 50.0f, true, true, true},
        {"no shadows in the level", 0, 50.0f, true, false, false},
        {"no distance: only directional lights go without", 1, 0.0f, true, false, true},
        {"no render textures", 2, 50.0f, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quality().shadows = c.shadows;
        Quality().shadowDistance = c.distance;
        caps.supportsRenderTextures = c.renderTextures;
        EXPECT_EQ(ShadowsWantedForLightType(kLightDirectional), c.directional);
        EXPECT_EQ(ShadowsWantedForLightType(kLightPoint), c.point);
        EXPECT_EQ(ShadowsWantedForLightType(kLightSpot), c.point);
    }
    caps = saved;
}

TEST_F(LightCullingTest, ShiftFactor)
{
    struct Case
    {
        bool orthographic;
        float fieldOfView, factor;
    };
    // The factor is 0.4 x (1 - angle / 180), held between 0 and 0.4: 90 gives 0.2, 200 would give
    // about -0.04 and becomes 0, and -20 would give about 0.44 and becomes 0.4. An orthographic
    // camera ignores the angle; 60 would otherwise give about 0.27.
    const Case cases[] = {
        {true, 60.0f, 0.4f},   {false, 0.0f, 0.4f},   {false, 90.0f, 0.2f},
        {false, 180.0f, 0.0f}, {false, 200.0f, 0.0f}, {false, -20.0f, 0.4f},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetOrthographic(c.orthographic);
        // The angle is passed in separately, so it can vary here while the camera's own field of
        // view stays at 90.
        EXPECT_FLOAT_EQ(GetShadowSphereShiftFactor(*m_Camera, c.fieldOfView), c.factor) << c.fieldOfView;
    }
    // The fit sphere of an orthographic camera moves 0.4 of the distance forward.
    m_Camera->SetOrthographic(true);
    Quality().shadowProjection = 1;
    Vector3f centre(0, 0, 0);
    // Both arguments are read and written: the radius goes in as the shadow distance, 10, and
    // comes out as 10 - 0.4 x 10 = 6, with the centre moved 4 forward.
    float radius = 10.0f;
    EXPECT_EQ(ComputeShadowFitSphere(*m_Camera, centre, radius), 1);
    EXPECT_NEAR(centre.z, 4.0f, 1e-5f);
    EXPECT_NEAR(radius, 6.0f, 1e-5f);
    // With the fit off, the call returns 0 and leaves the radius alone. It still holds 6 from the
    // call before; another fit would have made it 3.6.
    Quality().shadowProjection = 0;
    EXPECT_EQ(ComputeShadowFitSphere(*m_Camera, centre, radius), 0);
    EXPECT_NEAR(radius, 6.0f, 1e-5f);
}

// An oblique near plane skews the frustum: shadows are culled against the plain one instead.
TEST_F(LightCullingTest, ObliqueProjectionGetsAPlainShadowFrustum)
{
    // Row 2 yields clip depth. Nonzero terms for x and y make the depth vary across the view,
    // which is what tilts the near plane.
    Matrix4x4f oblique = m_Camera->GetProjectionMatrix();
    oblique.Get(2, 0) = 0.5f;
    oblique.Get(2, 1) = 0.25f;
    m_Camera->SetProjectionMatrix(oblique);
    CullResults results;
    ComputeShadowCullParams(*m_Camera, results.parameters, results, results.shadowCullParams);
    const ShadowCullParams& params = results.shadowCullParams;
    Matrix4x4f plain;
    // Rebuilds the projection from the near and far distances stored in the parameters, so the
    // expected matrix has the same depth range as the shadow frustum.
    m_Camera->CalculateProjection(plain, params.cameraNear, params.cameraFar);
    const Matrix4x4f expected = plain * m_Camera->GetWorldToCameraMatrix();
    const Matrix4x4f& own = m_Camera->GetWorldToClipMatrix();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(params.shadowWorldToClip[i], expected[i]) << i;
        // The camera's own matrix is recorded unchanged, with its tilt; only the shadow matrix is
        // replaced.
        EXPECT_EQ(params.cameraWorldToClip[i], own[i]) << i;
    }
    // Shows that the two matrices really differ, without which the comparisons above could pass
    // with no replacement made.
    EXPECT_NE(params.shadowWorldToClip.Get(2, 0), own.Get(2, 0));
    // The inverse must belong to the replaced matrix, so their product is the identity. In 16
    // elements, the indices divisible by 5 (0, 5, 10, 15) form the diagonal.
    const Matrix4x4f identity = params.shadowWorldToClip * params.shadowClipToWorld;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << i;
}

// Near equal to far: no inverse, so no shadows, the camera's own planes and no NaN, in the
// parameters or the light records.
TEST_F(LightCullingTest, DegenerateProjectionCullsWithoutShadowsOrNaN)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        // A view set by a script: the camera's own near and far planes come from the broken matrix.
        bool explicitView;
    };
    // The explicit view comes last because the loop never resets the camera's view matrix, and it
    // would carry over into any case after it.
    const Case cases[] = {{"perspective", false, false}, {"orthographic", true, false}, {"explicit view", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Camera->SetOrthographic(c.orthographic);
        // Sets the matrix that the camera already has: the view stays the same, but it now counts
        // as given from outside.
        if (c.explicitView)
            m_Camera->SetWorldToCameraMatrix(m_Camera->GetWorldToCameraMatrix());
        // Near and far both at 5 make the projection's depth terms divide by far - near = 0.
        m_Camera->SetNearClipPlane(5.0f);
        m_Camera->SetFarClipPlane(5.0f);
        // The fit sphere is asked for and both lights have shadows turned on, so their absence
        // below comes from the projection and not from the settings.
        Quality().shadowProjection = 1;
        MakeLight(kLightPoint, {0, 0, 5}, 1.0f).GetWritableLightData().m_Shadows.m_Type = 1;
        MakeLight(kLightSpot, {0, 0, 4}, 3.0f).GetWritableLightData().m_Shadows.m_Type = 1;
        CullResults results;
        CullLights(results);
        const ShadowCullParams& params = results.shadowCullParams;
        EXPECT_FALSE(params.shadowFrustumValid);
        EXPECT_EQ(params.shadowDistance, 0.0f);
        EXPECT_EQ(params.fitSphereUsed, 0);
        const CullingParameters& parameters = results.parameters;
        // Without an inverse there are no frustum corners to build planes from, so both sets take
        // over the side planes of the culling parameters, compared here for exact equality.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(params.cameraCullPlanes[i].normal, parameters.cullingPlanes[i].normal) << i;
            EXPECT_EQ(params.shadowCullPlanes[i].distance, parameters.cullingPlanes[i].distance) << i;
        }
        // Planes 4 and 5, eight floats, are not finite in the culling parameters in this case.
        // They must not be copied, and the checks on 24 floats below prove that both sets hold
        // finite values in their place.
        if (c.explicitView)
            EXPECT_FALSE(AllFinite(&parameters.cullingPlanes[4].normal.x, 8)) << "the camera's own near and far";
        else
        {
            EXPECT_EQ(params.cameraCullPlanes[5].normal, parameters.cullingPlanes[5].normal);
            EXPECT_EQ(params.shadowCullPlanes[4].distance, parameters.cullingPlanes[4].distance);
        }
        // Every float of the record, the planes, matrices and sphere included.
        EXPECT_TRUE(AllFinite(params.shadowClipToWorld.GetPtr(), 16));
        EXPECT_TRUE(AllFinite(params.shadowWorldToClip.GetPtr(), 16));
        EXPECT_TRUE(AllFinite(params.cameraWorldToClip.GetPtr(), 16));
        EXPECT_TRUE(AllFinite(&params.cameraCullPlanes[0].normal.x, 24));
        EXPECT_TRUE(AllFinite(&params.shadowCullPlanes[0].normal.x, 24));
        // The square has to fit in a float too: the radius of 1e15 used without a fit squares to
        // 1e30, below the limit of about 3.4e38.
        EXPECT_TRUE(std::isfinite(params.fitSphereRadiusSquared));
        for (const ActiveLight& record : results.activeLights.lights)
        {
            EXPECT_FALSE(record.castsShadows);
            EXPECT_TRUE(AllFinite(record.screenRect, 4));
            EXPECT_TRUE(AllFinite(&record.bounds.m_Center.x, 3));
            EXPECT_TRUE(AllFinite(&record.bounds.m_Extent.x, 3));
            EXPECT_TRUE(std::isfinite(record.fade));
        }
        // Destroys the lights from the back and stops before index 0, which is the camera that the
        // next case still needs.
        for (size_t i = m_Objects.size(); i > 1; --i)
            DestroyObjectHighLevel(m_Objects[i - 1]);
        m_Objects.resize(1);
    }
}

// Compares field by field, since a memcmp of the whole struct would also read padding bytes, whose
// content is unspecified.
bool SameRecord(const ActiveLight& a, const ActiveLight& b)
{
    // Floats are compared by their bits: 0.0 and -0.0 count as different, and a NaN equals itself
    // if the bits match. Any change in the arithmetic between the two runs therefore shows,
    // however small.
    const auto same = [](const float* x, const float* y, int n) {
        for (int i = 0; i < n; ++i)
            if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0)
                return false;
        return true;
    };
    return a.sharedData == b.sharedData && a.shadowSlot == b.shadowSlot && a.castsShadows == b.castsShadows &&
           a.onScreen == b.onScreen && a.lightmapState == b.lightmapState && a.cullingMask == b.cullingMask &&
           a.crossesNearPlane == b.crossesNearPlane && a.crossesFarPlane == b.crossesFarPlane &&
           same(&a.bounds.m_Center.x, &b.bounds.m_Center.x, 3) && same(&a.bounds.m_Extent.x, &b.bounds.m_Extent.x, 3) &&
           same(a.screenRect, b.screenRect, 4) && a.hasCookie == b.hasCookie && a.renderMode == b.renderMode &&
           a.type == b.type && a.lightIndex == b.lightIndex && same(a.positionRange, b.positionRange, 4) &&
           same(&a.luminance, &b.luminance, 1) && a.offScreen == b.offScreen && same(&a.fade, &b.fade, 1);
}

// 1,000 random spot and point lights, culled with the job system at 0 and at 8 workers: the same
// records in the same order, the visible groups in list order.
TEST_F(LightCullingTest, RecordsDoNotDependOnTheWorkerCount)
{
    Quality().shadowDistance = 12.0f;
    Quality().shadowProjection = 1;
    m_Camera->SetFarClipPlane(40.0f);
    // A fixed seed repeats the same scene on each run of one build. Another standard library may
    // turn the seed into other positions, which does not matter, as both culls see the same
    // lights.
    std::mt19937 random(119);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3f position(unit(random) * 50.0f, unit(random) * 50.0f, unit(random) * 50.0f);
        const Quaternionf rotation = Normalize(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        Light& light =
            MakeLight(i % 3 == 0 ? kLightSpot : kLightPoint, position, 1.0f + 9.0f * std::fabs(unit(random)), rotation);
        // Spot angles run from 10 to 90 degrees, and the odd lights have shadows, so both kinds of
        // light occur with and without them.
        SharedLightData& data = light.GetWritableLightData();
        data.m_SpotAngle = 10.0f + 80.0f * std::fabs(unit(random));
        data.m_Shadows.m_Type = i % 2;
        // Comes after the direct writes, so that the derived data is worked out from the final
        // values.
        light.UpdateDerivedData();
    }
    // Holds copies, because the first cull's results are gone by the second pass. The sharedData
    // pointers in them stay comparable since the lights live through both.
    std::vector<ActiveLight> serial;
    // The run without workers comes first, as it supplies the reference for the second.
    for (uint32_t workers : {0u, 8u})
    {
        SCOPED_TRACE(workers);
        // Replaces the job system that SetUp made; TearDown destroys the last one created here.
        DestroyJobSystem();
        CreateJobSystemWithWorkerCount(workers, "Lights", "Light worker");
        CullResults results;
        CullLights(results);
        const ActiveLights& active = results.activeLights;
        // With empty groups the comparison would prove little, so the scene must fill them first.
        ASSERT_GT(active.groupCounts[kActiveLightsVisibleSpot], 0);
        ASSERT_GT(active.groupCounts[kActiveLightsVisiblePoint], 0);
        ASSERT_GT(active.groupCounts[kActiveLightsOtherPoint], 0);
        // The other groups hold the fading lights, then the visible ones without a rectangle.
        for (int32_t group : {kActiveLightsVisibleSpot, kActiveLightsVisiblePoint})
        {
            // Starts at the second record and compares each with its neighbour: the index must
            // rise strictly, so a light filed twice in a group would fail as well.
            const int32_t start = active.GroupStart(group);
            for (int32_t i = start + 1; i < start + active.groupCounts[group]; ++i)
                EXPECT_LT(active.lights[size_t(i) - 1].lightIndex, active.lights[size_t(i)].lightIndex);
        }
        if (workers == 0)
        {
            serial.assign(active.lights.begin(), active.lights.end());
            continue;
        }
        ASSERT_EQ(active.lights.size(), serial.size());
        for (size_t i = 0; i < serial.size(); ++i)
            EXPECT_TRUE(SameRecord(active.lights[i], serial[i])) << i;
    }
}

TEST(CombineIndexLists, PacksEachBlockBehindThePreviousOnes)
{
    // Three blocks of four slots with 2, 1 and 3 entries in use; -1 marks the free slots. Packing
    // happens in the same array: 0 and 1 stay, 4 moves from slot 4 to slot 2, and 8, 9 and 10 move
    // from slots 8 to 10 to slots 3 to 5, which makes a count of 6.
    int32_t indices[12] = {0, 1, -1, -1, 4, -1, -1, -1, 8, 9, 10, -1};
    VisibleIndexList list{indices, 0, 12};
    auto* job = static_cast<IndexListCombineJob*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(IndexListCombineJob)));
    job->out = &list;
    job->blockCount = 3;
    // A block gives its first slot, its capacity and the number of entries in use. Three are
    // filled in, to match blockCount.
    job->blocks[0] = {0, 4, 2};
    job->blocks[1] = {4, 4, 1};
    job->blocks[2] = {8, 4, 3};
    CombineIndexLists(job);
    ASSERT_EQ(list.count, 6);
    const int32_t expected[6] = {0, 1, 4, 8, 9, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], expected[i]) << i;
}
} // namespace
