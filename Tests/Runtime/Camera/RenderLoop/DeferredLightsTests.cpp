#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredLights.h"
#include "Runtime/Camera/RenderLoop/DeferredReflections.h"
#include "Runtime/Camera/RenderLoop/DeferredShadingRenderLoop.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Lighting/SharedLightData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// The deferred paths' stencil scheme, light plans, light list, object order and probe order, as
// plain values: what each light pass tests and writes, independent of any device.

namespace
{
// One active light over a shared record the test owns.
struct TestLight
{
    explicit TestLight(int32_t type) : data(kMemTempAlloc)
    {
        data.m_Type = type;
        light = ActiveLight();
        light.sharedData = &data;
        light.type = type;
        light.cullingMask = 0xFFFFFFFFu;
    }
    SharedLightData data;
    ActiveLight light;
};

constexpr float kFade[4] = {0.25f, 0.5f, 0.75f, 1.5f};

TEST(DeferredLayerStencil, FirstFourExcludedLayersGetBitsThreeToZeroAndLaterOnesNone)
{
    LayerStencilTable table;
    // Layers 2, 5, 8, 9 and 20 excluded by some light; the fifth (20) gets no bit.
    BuildLayerStencilTable(table, (1u << 2) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 20));
    EXPECT_EQ(table.excludedCount, 5);
    struct Case
    {
        int32_t layer;
        uint32_t bit;
    };
    const Case cases[] = {{2, 0x8}, {5, 0x4}, {8, 0x2}, {9, 0x1}, {20, 0}, {0, 0}, {31, 0}, {-1, 0}, {32, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LayerStencilBit(c.layer, table), c.bit) << "layer " << c.layer;

    // A light's layer mask: the bits of the excluded layers it does not light.
    struct MaskCase
    {
        uint32_t cullingMask;
        uint32_t expected;
    };
    const MaskCase masks[] = {
        {0xFFFFFFFFu, 0},                      // every layer: no stencil culling at all
        {~(1u << 5), 0x4},                     // leaves out layer 5
        {~((1u << 2) | (1u << 9)), 0x8 | 0x1}, // two of them
        {~(1u << 20), 0},                      // the fifth has no bit: lit anyway
        {0, 0x8 | 0x4 | 0x2 | 0x1},            // nothing: every layer with a bit is kept out
    };
    for (const MaskCase& m : masks)
        EXPECT_EQ(LightLayerStencilMask(m.cullingMask, table), m.expected) << std::hex << m.cullingMask;
}

TEST(DeferredLayerStencil, ObjectReferenceCarriesGeometryLightmapShadowDistanceAndLayerBits)
{
    LayerStencilTable table;
    BuildLayerStencilTable(table, 1u << 4);
    struct Case
    {
        bool notLightmapped;
        bool beyond;
        int32_t layer;
        uint32_t expected;
    };
    const Case cases[] = {
        {false, false, 0, 0x80}, {true, false, 0, 0xC0},  {false, true, 0, 0xA0},
        {true, true, 4, 0xE8},   {false, false, 4, 0x88},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredStencilReference(c.notLightmapped, c.beyond, c.layer, table), c.expected);
}

TEST(DeferredShadowDistance, ObjectBeyondOnlyWhenItsWholeBoxLiesPastTheDistance)
{
    const float straightAhead[3] = {0.0f, 0.0f, 1.0f};
    const float diagonal[3] = {0.6f, 0.0f, 0.8f};
    struct Case
    {
        float distance;
        float viewDepth;
        const float* row;
        Vector3f extents;
        bool beyond;
    };
    const Case cases[] = {
        {10.0f, 12.0f, straightAhead, Vector3f(1, 1, 1), true},
        {10.0f, 11.0f, straightAhead, Vector3f(1, 1, 1), false}, // touches the distance
        {10.0f, 12.0f, straightAhead, Vector3f(1, 1, 3), false}, // reaches back over it
        {10.0f, 12.0f, diagonal, Vector3f(3, 0, 1), false},      // 0.6 * 3 + 0.8 * 1 = 2.6 of reach
        {10.0f, 13.0f, diagonal, Vector3f(3, 0, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBeyondShadowDistance(c.distance, c.viewDepth, c.row, c.extents), c.beyond)
            << c.viewDepth << " " << c.extents.z;
}

TEST(DeferredLightPlan, VolumesQuadsCullingAndDepthByPlaneCrossing)
{
    LayerStencilTable table;
    BuildLayerStencilTable(table, 0);
    struct Case
    {
        int32_t type;
        bool nearPlane;
        bool farPlane;
        bool asQuad;
        bool marked;
        int32_t cull;
        int32_t depth;
    };
    // Cull 0 off, 1 front, 2 back; depth 4 less-equal, 5 greater.
    const Case cases[] = {
        {kLightPoint, false, false, false, true, 2, 4},
        {kLightPoint, true, false, false, false, 1, 5}, // the camera inside the volume
        {kLightPoint, true, true, true, false, 0, 4},   // both planes: a screen quad
        {kLightPoint, false, true, false, false, 2, 4},
        {kLightSpot, true, false, false, false, 1, 5},
        {kLightDirectional, false, false, true, false, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " near " << c.nearPlane << " far " << c.farPlane);
        TestLight light(c.type);
        light.light.crossesNearPlane = c.nearPlane;
        light.light.crossesFarPlane = c.farPlane;
        const DeferredLightPlan plan = PlanDeferredLight(light.light, table, kFade);
        EXPECT_EQ(plan.asQuad, c.asQuad);
        EXPECT_EQ(plan.markVolume, c.marked);
        ASSERT_EQ(plan.passCount, 1);
        EXPECT_EQ(plan.passes[0].cullMode, c.cull);
        EXPECT_EQ(plan.passes[0].depthCompare, c.depth);
        // A marked volume is tested and cleared through the scratch bit.
        EXPECT_EQ(plan.passes[0].reference, c.marked ? 0x90u : 0x80u);
        EXPECT_EQ(plan.passes[0].readMask, c.marked ? 0x90 : 0x80);
        EXPECT_EQ(plan.passes[0].writeMask, c.marked ? 0x10 : 0xFF);
        EXPECT_EQ(plan.passes[0].clearsVolumeMark, c.marked);
    }
}

TEST(DeferredLightPlan, LightmapClassesSetPassesReferencesAndSwappedFades)
{
    LayerStencilTable table;
    BuildLayerStencilTable(table, 1u << 3);
    // Realtime, lightmapped with realtime shadows (mode 1), mixed (other modes), area.
    TestLight realtime(kLightPoint);
    TestLight shadowsOnly(kLightPoint);
    shadowsOnly.data.m_ActuallyLightmapped = true;
    shadowsOnly.data.m_Lightmapping = 1;
    TestLight mixed(kLightPoint);
    mixed.data.m_ActuallyLightmapped = true;
    mixed.data.m_Lightmapping = 2;
    TestLight area(kLightArea);
    EXPECT_EQ(DeferredLightmapClass(realtime.data), 0);
    EXPECT_EQ(DeferredLightmapClass(shadowsOnly.data), 1);
    EXPECT_EQ(DeferredLightmapClass(mixed.data), 2);
    EXPECT_EQ(DeferredLightmapClass(area.data), 2);

    // Lightmapped lights light only unlightmapped pixels (0x40 in the reference and read mask).
    shadowsOnly.light.crossesNearPlane = true;
    const DeferredLightPlan one = PlanDeferredLight(shadowsOnly.light, table, kFade);
    ASSERT_EQ(one.passCount, 1);
    EXPECT_EQ(one.passes[0].reference, 0xC0u);
    EXPECT_EQ(one.passes[0].readMask, 0xC0);

    // Mixed: lightmapped pixels get the second pass; z and w of both vectors swap between them,
    // and a light leaving out layer 3 reads its bit too.
    mixed.data.m_Shadows.m_Strength = 0.75f;
    mixed.light.cullingMask = ~(1u << 3);
    mixed.light.crossesNearPlane = true;
    const DeferredLightPlan two = PlanDeferredLight(mixed.light, table, kFade);
    ASSERT_EQ(two.passCount, 2);
    EXPECT_FALSE(two.markVolume) << "only realtime lights are marked";
    EXPECT_EQ(two.layerMask, 0x8u);
    EXPECT_EQ(two.passes[0].reference, 0xC0u);
    EXPECT_EQ(two.passes[1].reference, 0x80u);
    EXPECT_EQ(two.passes[0].readMask, 0x88);
    EXPECT_EQ(two.passes[1].readMask, 0x88);
    const float first[2][4] = {{0.25f, 0.5f, 0.0f, 0.0f}, {0.25f, 0.5f, 0.75f, 1.5f}};
    const float second[2][4] = {{0.25f, 0.5f, 0.75f, 1.5f}, {0.25f, 0.5f, 0.0f, 0.0f}};
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(two.passes[0].lightmapFade[k], first[0][k]) << k;
        EXPECT_FLOAT_EQ(two.passes[1].lightmapFade[k], second[0][k]) << k;
        // _LightShadowData's x is 1 - strength.
        EXPECT_FLOAT_EQ(two.passes[0].lightShadowData[k], k == 0 ? 0.25f : first[1][k]) << k;
        EXPECT_FLOAT_EQ(two.passes[1].lightShadowData[k], k == 0 ? 0.25f : second[1][k]) << k;
    }
}

TEST(DeferredLightPassList, MainLightStandsApartAndLightsWithoutDataAreLeftOut)
{
    TestLight sun(kLightDirectional);
    TestLight lamp(kLightPoint);
    TestLight spot(kLightSpot);
    ActiveLights lights;
    lights.lights.push_back(sun.light);
    lights.lights.push_back(lamp.light);
    ActiveLight empty = spot.light;
    empty.sharedData = nullptr;
    lights.lights.push_back(empty);
    lights.lights.push_back(spot.light);
    lights.hasMainLight = true;

    // Value-initialised: no camera, cull results or shadow cache.
    const auto loopHolder = std::make_unique<CameraRenderLoop>();
    CameraRenderLoop& loop = *loopHolder;
    const BoundsMinMax noReceivers{Vector3f(1, 1, 1), Vector3f(-1, -1, -1)};
    LightPassList list;
    PrepareLightPassList(list, lights, loop, noReceivers);
    EXPECT_EQ(list.mainLight.light, &lights.lights[0]);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.entries[0].light, &lights.lights[1]);
    EXPECT_EQ(list.entries[1].light, &lights.lights[3]);
    for (int32_t i = 0; i < list.count; ++i)
        EXPECT_EQ(list.entries[i].shadowJob, nullptr) << "no shadows without a quality level";
    ReleaseLightPassList(list);
    EXPECT_EQ(list.entries, nullptr);

    // Without a main light the first light is an ordinary entry.
    lights.hasMainLight = false;
    PrepareLightPassList(list, lights, loop, noReceivers);
    EXPECT_EQ(list.mainLight.light, nullptr);
    EXPECT_EQ(list.count, 3);
    ReleaseLightPassList(list);
    // The records are the test's own: nothing to give back.
    lights.lights.resize_uninitialized(0);
}

TEST(DeferredLightMatrix, SpotMapsItsConeAndPointKeepsItsWorldToLight)
{
    TestLight spot(kLightSpot);
    spot.data.m_Range = 10.0f;
    spot.data.spotCotangent = 2.0f;
    // A point on the cone's axis half-way along projects to the cookie's centre.
    const Matrix4x4f m = ComputeDeferredLightMatrix(spot.data);
    // The texture coordinate of a light-space point, divided by w.
    const auto project = [&](float x, float y, float z, int32_t row) {
        const float v = m.Get(row, 0) * x + m.Get(row, 1) * y + m.Get(row, 2) * z + m.Get(row, 3);
        const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 2) * z + m.Get(3, 3);
        return v / w;
    };
    EXPECT_NEAR(project(0.0f, 0.0f, 5.0f, 0), 0.5f, 1e-5f);
    EXPECT_NEAR(project(0.0f, 0.0f, 5.0f, 1), 0.5f, 1e-5f);
    // The cone's edge (x / z = 1 / cotangent) reaches the cookie's border.
    EXPECT_NEAR(std::fabs(project(2.5f, 0.0f, 5.0f, 0) - 0.5f), 0.5f, 1e-5f);

    TestLight point(kLightPoint);
    point.data.worldToLocal.SetTranslate(Vector3f(1, 2, 3));
    const Matrix4x4f p = ComputeDeferredLightMatrix(point.data);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(p[i], point.data.worldToLocal[i]);
}

TEST(DeferredObjectOrder, KeysInOrderAndNearerFirstForEqualMaterials)
{
    RenderObjectEntry base{};
    base.renderQueue = 2000;
    base.lightmapIndex = 0xFFFF;
    base.dynamicLightmapIndex = 0xFFFF;
    const auto with = [&](auto change) {
        RenderObjectEntry e = base;
        change(e);
        return e;
    };
    struct Case
    {
        RenderObjectEntry first;
        RenderObjectEntry second;
        const char* what;
    };
    const Case cases[] = {
        {with([](RenderObjectEntry& e) { e.sortingKey = 1; }), with([](RenderObjectEntry& e) { e.sortingKey = 2; }),
         "sorting key"},
        {with([](RenderObjectEntry& e) { e.renderQueue = 1000; }), base, "queue"},
        {with([](RenderObjectEntry& e) { e.lightmapIndex = 1; }), base, "lightmaps"},
        {with([](RenderObjectEntry& e) { e.staticBatchKey = 5; }), base, "static batch key, larger first"},
        {with([](RenderObjectEntry& e) { e.sortDistance = -1.0f; }),
         with([](RenderObjectEntry& e) { e.sortDistance = -4.0f; }), "the larger sort distance (nearer) first"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(CompareRenderObjectsDeferred(c.first, c.second, false)) << c.what;
        EXPECT_FALSE(CompareRenderObjectsDeferred(c.second, c.first, false)) << c.what;
    }
    // The light pre-pass order breaks the last tie by the larger sort value.
    const RenderObjectEntry high = with([](RenderObjectEntry& e) { e.sortValue = 9; });
    EXPECT_FALSE(CompareRenderObjectsDeferred(high, base, false));
    EXPECT_TRUE(CompareRenderObjectsPrePass(high, base, false));
    EXPECT_FALSE(CompareRenderObjectsPrePass(base, high, false));

    // Sorted in place, a list of one or none is left alone.
    RenderObjectList list(kMemTempAlloc);
    SortRenderObjectEntries(list, true, false);
    list.push_back(high);
    SortRenderObjectEntries(list, true, false);
    EXPECT_EQ(list[0].sortValue, 9);
    // Many entries come out in the comparator's order.
    for (int32_t i = 0; i < 300; ++i)
        list.push_back(with([&](RenderObjectEntry& e) { e.sortingKey = uint32_t((i * 7919) % 97); }));
    SortRenderObjectEntries(list, true, false);
    for (size_t i = 1; i < list.size(); ++i)
        ASSERT_FALSE(CompareRenderObjectsDeferred(list[i], list[i - 1], true)) << i;
}

TEST(DeferredReflectionProbes, LowerImportanceFirstThenLargerBoxesAndPlaneReach)
{
    dynamic_array<DeferredReflectionProbe> probes(kMemTempAlloc);
    const auto add = [&](int32_t importance, float extent, int32_t index) {
        DeferredReflectionProbe& p = probes.push_back();
        p = DeferredReflectionProbe{{0, 0, 0}, {extent, extent, extent}, 0.0f, importance, index};
    };
    add(2, 1.0f, 0);
    add(1, 1.0f, 1);
    add(1, 5.0f, 2);
    add(0, 9.0f, -1); // without data: importance 1, no size
    SortDeferredReflectionProbes(probes);
    const int32_t expected[] = {2, 1, -1, 0};
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i].index, expected[i]) << i;

    struct Case
    {
        float depth;
        float size;
        bool nearPlane;
        bool farPlane;
    };
    // Planes at 0.3 and 100.
    const Case cases[] = {{50, 10, false, false}, {5, 10, true, false}, {95, 10, false, true}, {50, 60, true, true}};
    for (const Case& c : cases)
    {
        bool reachesNear = false;
        bool reachesFar = false;
        ProbeReachesPlanes(c.depth, c.size, 0.3f, 100.0f, reachesNear, reachesFar);
        EXPECT_EQ(reachesNear, c.nearPlane) << c.depth << " " << c.size;
        EXPECT_EQ(reachesFar, c.farPlane) << c.depth << " " << c.size;
    }
}
} // namespace
