/*
 * Checks raycasts, sweeps and overlaps against a small scene of boxes, and raycasts against a
 * single geometry with no scene. Scene tests place boxes with AddBox, run a query whose filter
 * callback classes hits as touch or block, then compare the hits with distances worked out from
 * box positions and half sizes. Touches arrive in batches that a collecting callback gathers,
 * while a blocking hit is read from a hit buffer. The callback is consulted as the flags of the
 * query ask, so flags and filter must be chosen together. Geometry tests pass shape, pose and
 * reach directly and use no filter.
 */
#include "Platform/PhysicsKit/SceneQuery.h"
#include "Tests/Platform/PhysicsKit/PhysicsKitTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace kittest;
using PhysicsKit::Vec3;

namespace
{
constexpr uint32_t kAllFlags = PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitDistance | PhysicsKit::kHitUV;

// Accepts every shape with one hit type, except those whose query word 0 is 7; drops hits at
// distance 0 in the post-filter.
class TestQueryFilter final : public PhysicsKit::QueryFilterCallback
{
public:
    explicit TestQueryFilter(PhysicsKit::QueryHitType hitType) : type(hitType) {}
    // Ignores the query's own filter data and reads the word stored on the shape, so a test
    // excludes a shape by changing that shape. The call count lets a test see how many shapes a
    // query considered.
    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData&, const PhysicsKit::Shape* shape,
                                       const PhysicsKit::RigidActor*, uint32_t&) override
    {
        ++preFiltered;
        return shape->getQueryFilterData().word0 == 7 ? PhysicsKit::kQueryHitNone : type;
    }
    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData&, const PhysicsKit::QueryHit& hit) override
    {
        // The cast presumes a hit that carries a distance. Queries here that ask for the
        // post-filter are all raycasts; sweeps and overlaps use the pre-filter alone.
        return static_cast<const PhysicsKit::LocationHit&>(hit).distance > 0.0f ? type : PhysicsKit::kQueryHitNone;
    }
    PhysicsKit::QueryHitType type;
    int preFiltered = 0;
};

// Collects every batch, as the engine's all-hits callbacks do.
template <class Hit>
class Collect final : public PhysicsKit::HitCallback<Hit>
{
public:
    // The base is constructed before the buffer member, and is given the address and capacity of
    // storage inside this same object.
    Collect() : PhysicsKit::HitCallback<Hit>(buffer, 128) {}
    // Hits are copied out because the same 128 slots serve every batch. Returning true lets the
    // query go on, which is how 300 touches get through a buffer of 128.
    bool processTouches(const Hit* hits, uint32_t count) override
    {
        ++batches;
        all.insert(all.end(), hits, hits + count);
        return true;
    }
    Hit buffer[128];
    std::vector<Hit> all;
    int batches = 0;
};

PhysicsKit::QueryFilterData Flags(uint32_t flags)
{
    PhysicsKit::QueryFilterData data;
    data.flags = flags;
    return data;
}

// Both actor kinds with the pre-filter; the touch-or-block choice then comes from TestQueryFilter.
constexpr uint32_t kFiltered = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPrefilter;
constexpr uint32_t kPostFiltered = kFiltered | PhysicsKit::kQueryPostfilter;
const Vec3 kRight{1.0f, 0.0f, 0.0f};
} // namespace

using PhysicsKitQueryTests = KitFixture;

// The origin lies within the first box, which spans -0.5 to 0.5, while the second has its near
// face at 5 - 0.5 = 4.5. Both must be reported: a start inside counts as a hit and does not hide
// what lies ahead.
TEST_F(PhysicsKitQueryTests, RaysAndSweepsThatStartInsideAShapeHitItAtDistanceZero)
{
    PhysicsKit::RigidActor* inside = AddBox(0.0f, false);
    PhysicsKit::RigidActor* ahead = AddBox(0.0f, false, 0, 0.5f, 5.0f);
    TestQueryFilter touch(PhysicsKit::kQueryHitTouch);

    Collect<PhysicsKit::RaycastHit> rays;
    EXPECT_TRUE(PhysicsKit::Raycast(*scene, {}, kRight, 100.0f, rays, kAllFlags, Flags(kFiltered), &touch));
    ASSERT_EQ(rays.all.size(), 2u);
    // Each hit is told apart by its actor, so the test does not depend on the order in which
    // touches arrive.
    for (const PhysicsKit::RaycastHit& hit : rays.all)
    {
        if (hit.actor == inside)
        {
            EXPECT_EQ(hit.distance, 0.0f);
            // There is no surface crossing to take a normal from, so the expected one is the ray
            // direction reversed, compared exactly.
            EXPECT_EQ(hit.normal.x, -1.0f);
        }
        else
        {
            EXPECT_EQ(hit.actor, ahead);
            EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
            EXPECT_NEAR(hit.position.x, 4.5f, 1e-3f);
            EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
            EXPECT_EQ(hit.faceIndex, 0xffffffffu);
        }
    }
    // The post-filter drops the start inside.
    Collect<PhysicsKit::RaycastHit> filtered;
    // The box around the origin gives distance 0, which fails the greater-than-zero check; the one
    // at 4.5 passes.
    PhysicsKit::Raycast(*scene, {}, kRight, 100.0f, filtered, kAllFlags, Flags(kPostFiltered), &touch);
    ASSERT_EQ(filtered.all.size(), 1u);
    EXPECT_EQ(filtered.all[0].actor, ahead);

    Collect<PhysicsKit::SweepHit> sweeps;
    PhysicsKit::Sweep(*scene, PhysicsKit::Geometry::Capsule(0.25f, 0.5f), {}, kRight, 100.0f, sweeps, kAllFlags,
                      Flags(kFiltered), &touch);
    ASSERT_EQ(sweeps.all.size(), 2u);
    for (const PhysicsKit::SweepHit& hit : sweeps.all)
    {
        if (hit.actor == inside)
        {
            EXPECT_EQ(hit.distance, 0.0f);
        }
        else
        {
            // The capsule reaches 0.5 + 0.25 = 0.75 ahead of its centre along x, so it touches the
            // face at 4.5 after travelling 3.75. The tolerance is wider than for rays.
            EXPECT_NEAR(hit.distance, 5.0f - 0.5f - 0.75f, 2e-2f);
        }
    }
}

// The row has centres at x = 2 to 301 with a half size of 0.25, so one ray along x passes through
// all 300 boxes with gaps between them.
TEST_F(PhysicsKitQueryTests, TouchesStreamInBatchesAndBlocksCutThemShort)
{
    for (int i = 0; i < 300; ++i)
        AddBox(0.0f, false, 0, 0.25f, 2.0f + float(i));
    TestQueryFilter touch(PhysicsKit::kQueryHitTouch);
    Collect<PhysicsKit::RaycastHit> all;
    PhysicsKit::Raycast(*scene, {}, kRight, std::numeric_limits<float>::infinity(), all, kAllFlags, Flags(kPostFiltered),
                        &touch);
    EXPECT_EQ(all.all.size(), 300u);
    // 300 touches through 128 slots arrive as 128, 128 and 44; the last, partly filled batch must
    // be delivered too.
    EXPECT_EQ(all.batches, 3);
    EXPECT_FALSE(all.hasBlock);

    // A block: the closest one, and no touch beyond it.
    TestQueryFilter block(PhysicsKit::kQueryHitBlock);
    PhysicsKit::HitBuffer<PhysicsKit::RaycastHit> closest;
    ASSERT_TRUE(PhysicsKit::Raycast(*scene, {}, kRight, 1000.0f, closest, kAllFlags, Flags(kPostFiltered), &block));
    // The first box is centred at 2, so its near face is at 2 - 0.25 = 1.75.
    EXPECT_NEAR(closest.block.distance, 1.75f, 1e-3f);
    // Any hit stops at the first one it accepts.
    block.preFiltered = 0;
    PhysicsKit::HitBuffer<PhysicsKit::RaycastHit> any;
    EXPECT_TRUE(PhysicsKit::Raycast(*scene, {}, kRight, 1000.0f, any, kAllFlags,
                                    Flags(kFiltered | PhysicsKit::kQueryAnyHit), &block));
    EXPECT_TRUE(any.hasBlock);
    // One pre-filter call, though 300 boxes lie on the ray, shows that the search ended at the
    // first accepted shape. The counter was reset because the previous query used the same filter
    // object.
    EXPECT_EQ(block.preFiltered, 1);
    // Too short a ray hits nothing.
    EXPECT_FALSE(PhysicsKit::Raycast(*scene, {}, kRight, 1.0f, closest, kAllFlags, Flags(kPostFiltered), &block));
}

// Three boxes stand at heights 0, 3 and 6 under a ray going down from y = 10 to -10. The later
// steps change the same actors in turn, so each expectation rests on the state left by the steps
// before it.
TEST_F(PhysicsKitQueryTests, FiltersActorKindsAndQueryFlagFollowTheShapes)
{
    PhysicsKit::RigidActor* ground = AddBox(0.0f, false);
    PhysicsKit::RigidActor* body = AddBox(3.0f, true);
    PhysicsKit::RigidActor* refused = AddBox(6.0f, false);
    PhysicsKit::Shape* refusedShape = nullptr;
    refused->getShapes(&refusedShape, 1);
    PhysicsKit::FilterData word;
    word.word0 = 7;
    // Query filter data is set apart from the simulation filter data that AddBox fills in, and it
    // is what preFilter reads.
    refusedShape->setQueryFilterData(word);
    TestQueryFilter touch(PhysicsKit::kQueryHitTouch);
    const Vec3 down{0.0f, -1.0f, 0.0f};
    // Runs the same downward ray with the given flags and returns the actors touched, in arrival
    // order. Results with two actors are compared by size only, so that order does not matter.
    auto hitsFrom = [&](uint32_t flags) {
        Collect<PhysicsKit::RaycastHit> hits;
        PhysicsKit::Raycast(*scene, {0.0f, 10.0f, 0.0f}, down, 20.0f, hits, kAllFlags, Flags(flags), &touch);
        std::vector<PhysicsKit::RigidActor*> actors;
        for (const auto& hit : hits.all)
            actors.push_back(hit.actor);
        return actors;
    };
    EXPECT_EQ(hitsFrom(kFiltered).size(), 2u);
    EXPECT_EQ(hitsFrom(PhysicsKit::kQueryStatic | PhysicsKit::kQueryPrefilter), std::vector<PhysicsKit::RigidActor*>{ground});
    EXPECT_EQ(hitsFrom(PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPrefilter), std::vector<PhysicsKit::RigidActor*>{body});
    // Without the pre-filter every shape blocks; the closest is the one the filter refused.
    PhysicsKit::HitBuffer<PhysicsKit::RaycastHit> plain;
    ASSERT_TRUE(PhysicsKit::Raycast(*scene, {0.0f, 10.0f, 0.0f}, down, 20.0f, plain, kAllFlags,
                                    Flags(PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic), nullptr));
    // Its top is at 6.5, only 3.5 below the origin, so it hides the other two once no callback
    // turns it away.
    EXPECT_EQ(plain.block.actor, refused);

    // A shape leaving queries, a shape moved, a body that fell: the next query sees each.
    PhysicsKit::Shape* groundShape = nullptr;
    ground->getShapes(&groundShape, 1);
    groundShape->setFlag(PhysicsKit::kShapeSceneQuery, false);
    EXPECT_EQ(hitsFrom(kFiltered), std::vector<PhysicsKit::RigidActor*>{body});
    body->setGlobalPose({{}, {50.0f, 3.0f, 0.0f}});
    // The ground shape is still out of queries and the body is now 50 units aside, which leaves
    // only the refused box on the ray.
    EXPECT_TRUE(hitsFrom(kFiltered).empty());
    groundShape->setFlag(PhysicsKit::kShapeSceneQuery, true);
    body->setGlobalPose({{}, {0.0f, 3.0f, 0.0f}});
    // Sixty steps make one second. The body's underside starts at 2.5 above a ground top at 0.5,
    // and falling 2 units takes about 0.64 s, so it has landed by then.
    Step(60);
    Collect<PhysicsKit::RaycastHit> landed;
    PhysicsKit::Raycast(*scene, {0.0f, 10.0f, 0.0f}, down, 20.0f, landed, kAllFlags, Flags(kFiltered), &touch);
    ASSERT_EQ(landed.all.size(), 2u);
    for (const auto& hit : landed.all)
    {
        if (hit.actor == body)
        {
            // Resting on the ground top at 0.5, a box one unit high has its own top at 1.5.
            EXPECT_NEAR(hit.position.y, 1.5f, 0.05f);
        }
    }
    // A new geometry is what the next query meets.
    groundShape->setGeometry(PhysicsKit::Geometry::Box({0.5f, 2.0f, 0.5f}));
    TestQueryFilter block(PhysicsKit::kQueryHitBlock);
    PhysicsKit::HitBuffer<PhysicsKit::RaycastHit> grown;
    // Asking for static actors alone keeps the body, which sits where the ground has just grown,
    // out of the result.
    ASSERT_TRUE(PhysicsKit::Raycast(*scene, {0.0f, 10.0f, 0.0f}, down, 20.0f, grown, kAllFlags,
                                    Flags(PhysicsKit::kQueryStatic | PhysicsKit::kQueryPrefilter), &block));
    EXPECT_EQ(grown.block.actor, ground);
    // The new half height of 2 puts the top at y = 2, which is 10 - 2 = 8 below the origin.
    EXPECT_NEAR(grown.block.distance, 8.0f, 1e-3f);
    // Shapes and actors that are gone leave nothing behind.
    body->release();
    scene->removeActor(*ground);
    EXPECT_TRUE(hitsFrom(kFiltered).empty());
    // Removal takes the actor out of the scene without destroying it, so the same pointer can be
    // added again and its shape is found as before.
    scene->addActor(*ground);
    EXPECT_EQ(hitsFrom(kFiltered).size(), 1u);
}

TEST_F(PhysicsKitQueryTests, OverlapsFindEachShapeOnceAndAnyHitAnswersAtTheFirst)
{
    PhysicsKit::RigidActor* near = AddBox(0.0f, false);
    AddBox(0.0f, true, 0, 0.5f, 1.2f);
    AddBox(0.0f, false, 0, 0.5f, 4.0f);
    TestQueryFilter touch(PhysicsKit::kQueryHitTouch);
    Collect<PhysicsKit::OverlapHit> spheres;
    PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Sphere(1.0f), {}, spheres, Flags(kFiltered), &touch);
    // The sphere reaches x = 1. The second box begins at 1.2 - 0.5 = 0.7 and overlaps; the third
    // begins at 3.5 and does not.
    EXPECT_EQ(spheres.all.size(), 2u);
    Collect<PhysicsKit::OverlapHit> boxes;
    // This box spans y from 0.4 to 0.8 and so dips into the first box, whose top is at 0.5; at x
    // up to 0.2 it stays clear of the one starting at 0.7.
    PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Box({0.2f, 0.2f, 0.2f}), {{}, {0.0f, 0.6f, 0.0f}}, boxes,
                        Flags(kFiltered), &touch);
    ASSERT_EQ(boxes.all.size(), 1u);
    EXPECT_EQ(boxes.all[0].actor, near);
    // Any hit with no blocking hits: an answer without touch storage.
    TestQueryFilter block(PhysicsKit::kQueryHitBlock);
    PhysicsKit::HitBuffer<PhysicsKit::OverlapHit> check;
    const uint32_t checkFlags = kFiltered | PhysicsKit::kQueryAnyHit | PhysicsKit::kQueryNoBlock;
    // The third box covers x from 3.5 to 4.5, so the small sphere at 4 lies inside it, while the
    // one at 8 below meets nothing. Only the return value is checked.
    EXPECT_TRUE(PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Sphere(0.1f), {{}, {4.0f, 0.0f, 0.0f}}, check,
                                    Flags(checkFlags), &block));
    EXPECT_FALSE(PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Sphere(0.1f), {{}, {8.0f, 0.0f, 0.0f}}, check,
                                     Flags(checkFlags), &block));
    // Volumes the queries do not sweep or overlap are refused.
    EXPECT_FALSE(PhysicsKit::Overlap(*scene, PhysicsKit::Geometry::Sphere(-1.0f), {}, check, Flags(checkFlags), &block));
}

TEST_F(PhysicsKitQueryTests, GeometryRaycastUsesTheDirectionAsGiven)
{
    const PhysicsKit::Geometry box = PhysicsKit::Geometry::Box({1.0f, 1.0f, 1.0f});
    const PhysicsKit::Transform pose{{}, {5.0f, 0.0f, 0.0f}};
    PhysicsKit::RaycastHit hit;
    ASSERT_EQ(PhysicsKit::RaycastGeometry({}, kRight, box, pose, 100.0f, 15, 1, &hit), 1u);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    // The near face is at 5 - 1 = 4, just beyond this reach of 3.9.
    EXPECT_EQ(PhysicsKit::RaycastGeometry({}, kRight, box, pose, 3.9f, 15, 1, &hit), 0u);
    EXPECT_EQ(PhysicsKit::RaycastGeometry({}, {-1.0f, 0.0f, 0.0f}, box, pose, 100.0f, 15, 1, &hit), 0u);
    // A zero direction yields no hit rather than a division by its length or a hit at the origin.
    EXPECT_EQ(PhysicsKit::RaycastGeometry({}, {}, box, pose, 100.0f, 15, 1, &hit), 0u);
    ASSERT_EQ(PhysicsKit::RaycastGeometry({5.0f, 0.0f, 0.0f}, kRight, box, pose, 100.0f, 15, 1, &hit), 1u);
    EXPECT_EQ(hit.distance, 0.0f);
    ASSERT_EQ(PhysicsKit::RaycastGeometry({}, kRight, PhysicsKit::Geometry::Sphere(1.0f), pose,
                                          std::numeric_limits<float>::infinity(), 15, 1, &hit),
              1u);
    EXPECT_NEAR(hit.position.x, 4.0f, 1e-3f);
}

// A ray of unbounded reach is no less exact than a short one: it misses what it passes and hits
// where a short ray hits, for every kind of shape.
TEST_F(PhysicsKitQueryTests, AnUnboundedGeometryRaycastHitsOnlyWhatItReaches)
{
    const PhysicsKit::Transform pose{{}, {5.0f, 0.0f, 0.0f}};
    const PhysicsKit::Geometry shapes[] = {PhysicsKit::Geometry::Box({1.0f, 1.0f, 1.0f}),
                                           PhysicsKit::Geometry::Sphere(1.0f)};
    // The two largest reaches are where arithmetic breaks down: squaring the greatest float
    // overflows, and infinity times the zero y or z of the direction gives NaN.
    for (const float reach : {100.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
    {
        for (const PhysicsKit::Geometry& shape : shapes)
        {
            SCOPED_TRACE(testing::Message() << "reach " << reach << " shape " << int(shape.type));
            PhysicsKit::RaycastHit hit;
            ASSERT_EQ(PhysicsKit::RaycastGeometry({}, kRight, shape, pose, reach, 15, 1, &hit), 1u);
            EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
            EXPECT_NEAR(hit.position.x, 4.0f, 1e-3f);
            EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
            // Passing three units above, pointing away, and slanting past from a camera's place.
            EXPECT_EQ(PhysicsKit::RaycastGeometry({0.0f, 3.0f, 0.0f}, kRight, shape, pose, reach, 15, 1, &hit), 0u);
            EXPECT_EQ(PhysicsKit::RaycastGeometry({}, {-1.0f, 0.0f, 0.0f}, shape, pose, reach, 15, 1, &hit), 0u);
            // Each of these passes over the shape. The first reaches z = 0 after about 12
            // direction lengths, where y is still near 5, well above the shape's top at 1.
            for (const PhysicsKit::Vec3 dir : {PhysicsKit::Vec3{0.37f, -0.41f, 0.83f}, PhysicsKit::Vec3{0.45f, -0.3f, 0.8f},
                                               PhysicsKit::Vec3{0.2f, -0.5f, 0.84f}})
                EXPECT_EQ(PhysicsKit::RaycastGeometry({0.0f, 10.0f, -10.0f}, dir, shape, pose, reach, 15, 1, &hit), 0u)
                    << hit.distance;
        }
    }
    // Rays fanned from a camera's place over a wide thin box (a ground) and past a capsule: a short
    // and an unbounded reach agree, and no hit lies beyond the shape's farthest corner.
    struct Fanned
    {
        PhysicsKit::Geometry shape;
        // An upper bound on the distance from the ray origin (0, 10, -10) to any point of the
        // shape, rounded up. For the box the far corner is about 78.7 away, for the capsule at
        // most about 15.6.
        float farthest;
    };
    const Fanned fanned[] = {{PhysicsKit::Geometry::Box({50.0f, 0.05f, 50.0f}), 80.0f},
                             {PhysicsKit::Geometry::Capsule(0.5f, 1.0f), 17.0f}};
    for (const Fanned& target : fanned)
    {
        // Mismatches are counted and checked once per shape, so a failure gives one message
        // instead of up to a thousand.
        int disagreements = 0;
        for (int i = 0; i < 1000; ++i)
        {
            // Scattered over the square of slopes from -1 to 1 by two fixed sequences.
            const float across = std::fmod(float(i) * 0.618034f, 1.0f);
            const float down = std::fmod(float(i) * 0.754878f + 0.5f, 1.0f);
            // Left unnormalised on purpose of the check below: i = 0 gives (-1, 0, 0.8), whose
            // length is about 1.28.
            const PhysicsKit::Vec3 dir{2.0f * across - 1.0f, 2.0f * down - 1.0f, 0.8f};
            PhysicsKit::RaycastHit near;
            PhysicsKit::RaycastHit far;
            const PhysicsKit::Vec3 origin{0.0f, 10.0f, -10.0f};
            const uint32_t shortHits = PhysicsKit::RaycastGeometry(origin, dir, target.shape, {}, 1000.0f, 15, 1, &near);
            const uint32_t longHits = PhysicsKit::RaycastGeometry(origin, dir, target.shape, {},
                                                                  std::numeric_limits<float>::max(), 15, 1, &far);
            // Hit distances are multiples of the direction as given, so they need its length to
            // become scene units before being compared with the farthest bound.
            const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            // The distances are read only when both casts report a hit, since a miss gives nothing
            // to compare. Two misses count as agreement.
            if (shortHits != longHits || (shortHits == 1 && (std::fabs(near.distance - far.distance) > 1e-3f ||
                                                             far.distance * length > target.farthest)))
                ++disagreements;
        }
        EXPECT_EQ(disagreements, 0) << "shape " << int(target.shape.type);
    }
}
