/*
 * Checks the culling filters on small hand-made scenes by comparing the indices or flag bits they
 * leave with expected ones. The range filters fill an index list from a span of items, while the
 * list filters shrink a given list in place and keep its order. Many cases sit exactly on a
 * boundary, where the signed distance plus the box's reach is 0 and the item must be kept. One
 * test also compares the list filter with a simpler plane test on 2000 generated boxes.
 */
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using RendererTesting::TestRenderer;

// The cube [-10, 10]^3 as six planes, inner side where n·p + d >= 0.
std::vector<Plane> CubePlanes()
{
    // The normals point inwards: {-1, 0, 0} with 10 gives -x + 10 >= 0, which is x <= 10.
    return {{{1, 0, 0}, 10}, {{-1, 0, 0}, 10}, {{0, 1, 0}, 10}, {{0, -1, 0}, 10}, {{0, 0, 1}, 10}, {{0, 0, -1}, 10}};
}

CullingParameters CubeParameters()
{
    CullingParameters parameters;
    const std::vector<Plane> planes = CubePlanes();
    // The parameters are used after the local plane vector is gone, so they must not point into
    // it.
    SetCullingPlanes(parameters, planes.data(), int32_t(planes.size()));
    return parameters;
}

std::vector<int32_t> Kept(const VisibleIndexList& list)
{
    // Only the first count entries are survivors; storage beyond them may hold leftovers.
    return std::vector<int32_t>(list.indices, list.indices + list.count);
}

TEST(CullingFilters, BoxesTouchingAPlaneAreKeptAndOrderHolds)
{
    const CullingParameters parameters = CubeParameters();
    // Box 1 gives -11 + 10 + 1 = 0 and stays, box 2 gives -11.5 + 10 + 1 = -0.5 and goes. Box 3
    // misses the y = -10 face by the same 0.5. Box 5 has no extent but lies inside, so it stays.
    const std::vector<AABB> boxes = {
        AABB({0, 0, 0}, {1, 1, 1}),
        // n·c + d + |n|·e = 0 exactly: touching the x = 10 face from outside.
        AABB({11, 0, 0}, {1, 1, 1}),
        AABB({11.5f, 0, 0}, {1, 1, 1}),
        AABB({0, -20, 0}, {9.5f, 9.5f, 9.5f}),
        AABB({0, 0, 30}, {1, 1, 1}),
        AABB({-9, 9, -9}, {0, 0, 0}),
    };
    std::vector<int32_t> storage(boxes.size());
    // The list starts with count 0 because the range form fills it; the last value is the size of
    // the storage.
    VisibleIndexList range {storage.data(), 0, int32_t(storage.size())};
    CullBoxRange(parameters, boxes.data(), 0, int32_t(boxes.size()), range);
    EXPECT_EQ(Kept(range), (std::vector<int32_t> {0, 1, 5}));

    // The list form keeps the same survivors of a given list, in its order.
    std::vector<int32_t> listed = {5, 4, 1, 2, 0};
    // Here the count starts full, since the list form reads its candidates from the same storage
    // it writes the survivors to.
    VisibleIndexList list {listed.data(), int32_t(listed.size()), int32_t(listed.size())};
    CullBoxList(parameters, boxes.data(), list);
    EXPECT_EQ(Kept(list), (std::vector<int32_t> {5, 1, 0}));

    // No planes pass every box.
    CullingParameters none;
    SetCullingPlanes(none, nullptr, 0);
    // The range is half-open, so 1 to 5 covers boxes 1 to 4. The list still holds three entries
    // from the first call, and the expected result shows they are replaced, not appended to.
    CullBoxRange(none, boxes.data(), 1, 5, range);
    EXPECT_EQ(Kept(range), (std::vector<int32_t> {1, 2, 3, 4}));
}

TEST(CullingFilters, BoxListKeepsWhatThePlaneAtATimeTestKeeps)
{
    // The fixed seed gives the same generator sequence on each run, so a failure can be repeated.
    std::mt19937 random(3);
    // Centres reach 5 units past the cube's faces, which yields boxes inside, outside and across
    // them.
    std::uniform_real_distribution<float> coordinate(-15.0f, 15.0f);
    std::uniform_real_distribution<float> size(0.0f, 4.0f);
    std::vector<AABB> boxes(2000);
    for (AABB& box : boxes)
        box = AABB({coordinate(random), coordinate(random), coordinate(random)}, {size(random), size(random), size(random)});
    std::vector<Plane> planes = CubePlanes();
    // These three slanted normals have unit length (0.36 + 0.64 = 1) and two non-zero components,
    // so a box's reach mixes two of its extents.
    planes.push_back({{0.6f, 0.8f, 0}, 4});
    planes.push_back({{0, -0.6f, 0.8f}, 6});
    planes.push_back({{-0.8f, 0, -0.6f}, 9});
    // One group, two groups (one and two planes in the second), more than two.
    for (int32_t count : {1, 4, 5, 6, 9})
    {
        SCOPED_TRACE(count);
        CullingParameters parameters;
        SetCullingPlanes(parameters, planes.data(), count);
        std::vector<int32_t> storage(boxes.size());
        // Candidates run from 1999 down to 0, so a filter that returned them in ascending order
        // would fail.
        for (size_t i = 0; i < boxes.size(); ++i)
            storage[i] = int32_t(boxes.size() - 1 - i);
        VisibleIndexList list {storage.data(), int32_t(storage.size()), int32_t(storage.size())};
        CullBoxList(parameters, boxes.data(), list);
        std::vector<int32_t> expected;
        // The index is signed because the loop ends when it drops below 0, which an unsigned one
        // never does.
        for (int32_t i = int32_t(boxes.size()) - 1; i >= 0; --i)
            if (IntersectAABBPlanes(boxes[size_t(i)], planes.data(), count))
                expected.push_back(i);
        EXPECT_EQ(Kept(list), expected);
        // Some boxes must stay and some must go; otherwise a filter that kept or dropped
        // everything could match.
        EXPECT_GT(expected.size(), 0u);
        EXPECT_LT(expected.size(), boxes.size());
    }
}

TEST(CullingFilters, SpheresSetOrClearTheirBit)
{
    const CullingParameters parameters = CubeParameters();
    // The second sphere gives -12 + 10 = -2, exactly -r, and counts as inside; the third gives
    // -2.5 and is outside.
    const std::vector<Sphere> spheres = {
        {{0, 0, 0}, 1},
        // Tangent from outside: n·c + d = -r.
        {{12, 0, 0}, 2},
        {{12.5f, 0, 0}, 2},
    };
    struct Case
    {
        bool clearWhenOutside;
        std::vector<uint8_t> expected;
    };
    // The third sphere starts with 0x80 already set: clearing turns 0x81 into 0x01, and not
    // clearing leaves the old bit. The low bit has to survive in both cases.
    const Case cases[] = {{true, {0x81, 0x81, 0x01}}, {false, {0x81, 0x81, 0x81}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearWhenOutside);
        // Rebuilt for each case because the call changes the flags in place.
        std::vector<uint8_t> flags = {0x01, 0x01, 0x81};
        CullSpheresIntoFlags(parameters, spheres.data(), 0, 3, flags.data(), 0x80, c.clearWhenOutside);
        EXPECT_EQ(flags, c.expected);
    }
}

TEST(CullingFilters, LayerAndLevelOfDetail)
{
    TestRenderer renderer;
    const uint8_t masks[] = {0x01, 0x06};
    const float fades[] = {0, 0};
    // Group 0 has state 0x01 and group 1 has 0x06. The parameters keep a pointer to this view, so
    // it must outlive their use.
    const LODDataView view {masks, fades, 2};
    CullingParameters parameters = CubeParameters();
    // Clears only bit 4, so nodes on layer 4 are the ones masked out.
    parameters.cullingMask = ~(1u << 4);
    parameters.lodData = &view;
    parameters.lodDataCount = 1;

    struct Case
    {
        const char* name;
        SceneNode node;
        bool visible;
    };
    auto node = [&](int32_t layer, uint16_t group, uint32_t lodMask, uint8_t disabled = 0, bool hasRenderer = true) {
        SceneNode n;
        n.renderer = hasRenderer ? &renderer : nullptr;
        n.layer = layer;
        n.lodIndexA = group;
        n.lodMask = lodMask;
        n.disabled = disabled;
        return n;
    };
    // A node passes when its LOD mask shares a bit with its group's state: 0x04 & 0x06 is
    // non-zero, but 0x02 & 0x01 is 0. Group 7 lies past the two states held, so it fails despite a
    // non-zero mask.
    const Case cases[] = {
        {"plain", node(0, 0, 0), true},
        {"layer masked out", node(4, 0, 0), false},
        {"LOD mask 0 ignores the state", node(0, 1, 0), true},
        {"no common bit with the group's state", node(0, 0, 0x02), false},
        {"a common bit", node(0, 1, 0x04), true},
        {"group beyond the camera's state", node(0, 7, 0x01), false},
        {"disabled", node(0, 0, 0, 1), false},
        {"no renderer", node(0, 0, 0, 0, false), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNodeVisibleByLayerAndLOD(c.node, parameters), c.visible) << c.name;

    // A disabled node is dropped by the first filter of a block, whatever its box.
    std::vector<SceneNode> nodes = {node(0, 0, 0, 1), node(0, 0, 0)};
    std::vector<int32_t> storage(2);
    VisibleIndexList out {storage.data(), 0, 2};
    CullNodeRangeByLayerAndLOD(parameters, nodes.data(), 0, 2, out);
    EXPECT_EQ(Kept(out), (std::vector<int32_t> {1}));
}

TEST(CullingFilters, LayerDistances)
{
    TestRenderer renderer;
    SceneNode near;
    near.renderer = &renderer;
    near.layer = 3;
    SceneNode unlimited = near;
    // Layer 5 never gets a distance below, so this node relies on the default being no limit.
    unlimited.layer = 5;
    const AABB box({0, 0, 50}, {1, 1, 1});

    struct Case
    {
        int32_t mode;
        float distance;
        bool nearKept;
    };
    // With a planar distance of 10 the box gives -50 + 10 + 1 = -39 and is culled; with 49 it
    // gives exactly 0 and stays. In the last case a distance of 10 has no effect because the mode
    // is none.
    const Case cases[] = {
        {kLayerCullSpherical, 10, false}, {kLayerCullSpherical, 50, true}, {kLayerCullPlanar, 10, false},
        // The box reaches z = 49, within the plane at 49.
        {kLayerCullPlanar, 49, true},     {kLayerCullNone, 10, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " distance " << c.distance);
        CullingParameters parameters;
        parameters.layerCullMode = c.mode;
        parameters.layerCullDistances[3] = c.distance;
        // Planar mode measures along the view direction: the plane z <= d has normal (0, 0, -1).
        parameters.layerCullPlaneNormal = Vector3f(0, 0, -1);
        EXPECT_EQ(IsNodeWithinLayerDistance(near, box, parameters), c.nearKept);
        // Distance 0 never culls, in either mode.
        EXPECT_TRUE(IsNodeWithinLayerDistance(unlimited, AABB({0, 0, 1e6f}, {1, 1, 1}), parameters));
    }
}

TEST(CullingFilters, ShadowCasters)
{
    TestRenderer caster;
    TestRenderer lightmapped;
    lightmapped.SetLightmapIndexChecked(3, 0);
    TestRenderer noShadows;
    noShadows.SetCastShadows(kShadowCastingOff);
    // The renderer is taken by reference because the node stores its address; a by-value copy
    // would be gone on return.
    auto node = [](TestRenderer& renderer, int32_t layer) {
        SceneNode n;
        n.renderer = &renderer;
        n.layer = layer;
        return n;
    };
    // By index: 0 is plain, 1 lightmapped, 2 casts no shadows, 3 is on the masked layer 2, and 4
    // is on layer 1, the only layer given a distance.
    const std::vector<SceneNode> nodes = {node(caster, 0), node(lightmapped, 0), node(noShadows, 0), node(caster, 2),
                                          node(caster, 1)};
    // All boxes are the same, so differences in the result come from the nodes alone.
    const std::vector<AABB> boxes(nodes.size(), AABB({0, 0, 20}, {1, 1, 1}));

    struct Case
    {
        bool excludeLightmapped;
        float layerOneDistance;
        bool spherical;
        std::vector<int32_t> kept;
    };
    // The boxes' near side is at z = 19, so a layer distance of 10 drops node 4 and 30 keeps it. A
    // planar 19 gives -20 + 19 + 1 = 0 and keeps it too, while distance 0 sets no limit.
    const Case cases[] = {
        {false, 0, true, {0, 1, 4}},
        {true, 0, true, {0, 4}},
        {true, 10, true, {0}},
        {true, 30, true, {0, 4}},
        {true, 10, false, {0}},
        {true, 19, false, {0, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.excludeLightmapped << " " << c.layerOneDistance << " " << c.spherical);
        ShadowCullRange range;
        range.cullingMask = ~(1u << 2);
        range.excludeLightmapped = c.excludeLightmapped;
        range.layerShadowCullDistances[1] = c.layerOneDistance;
        range.layerShadowCullSpherical = c.spherical;
        range.planeNormal = Vector3f(0, 0, -1);
        // Refilled for each case, as the filter overwrites the list.
        std::vector<int32_t> storage = {0, 1, 2, 3, 4};
        VisibleIndexList list {storage.data(), 5, 5};
        CullShadowCasterList(range, nodes.data(), boxes.data(), list);
        EXPECT_EQ(Kept(list), c.kept);
    }

    ShadowCullRange range;
    std::vector<int32_t> storage = {0, 3};
    VisibleIndexList list {storage.data(), 2, 2};
    std::vector<AABB> spread = boxes;
    // Boxes are looked up by the index stored in the list, so entry 3 is the one to move, not
    // position 1. It now lies inside the sphere, while box 0 starts at z = 19, well past radius 5.
    spread[3] = AABB({0, 0, 0}, {1, 1, 1});
    CullShadowCasterListBySphere(range, nodes.data(), spread.data(), Sphere {{0, 0, 0}, 5}, list);
    EXPECT_EQ(Kept(list), (std::vector<int32_t> {3}));
}

TEST(CullingFilters, ShadowDistance)
{
    ShadowCullRange range;
    range.shadowSphereCenter = Vector3f(0, 0, 0);
    range.shadowSphereRadius = 10;
    // Must be kept equal to the radius squared, here 10 * 10, as both are set by hand.
    range.shadowSphereRadiusSquared = 100;
    EXPECT_TRUE(IsBoxWithinShadowDistance(range, AABB({0, 0, 9}, {0, 0, 0})));
    // The nearest point counts, not the centre: 12 - 2.5 = 9.5 is within 10, while 12 - 1 = 11 in
    // the next check is not.
    EXPECT_TRUE(IsBoxWithinShadowDistance(range, AABB({0, 0, 12}, {0, 0, 2.5f})));
    EXPECT_FALSE(IsBoxWithinShadowDistance(range, AABB({0, 0, 12}, {0, 0, 1})));
    range.shadowDistanceSpherical = false;
    range.shadowDistancePlane = Plane {{0, 0, -1}, 10};
    // The plane gives -11 + 10 + 1 = 0, so the box stays. Its nearest point (4, 4, 10) is more
    // than 10 from the centre, so the sphere would have rejected it.
    EXPECT_TRUE(IsBoxWithinShadowDistance(range, AABB({5, 5, 11}, {1, 1, 1})));
    EXPECT_FALSE(IsBoxWithinShadowDistance(range, AABB({0, 0, 12}, {1, 1, 1})));
}
} // namespace
