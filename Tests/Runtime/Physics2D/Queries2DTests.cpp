/*
 * Runs the ray, circle, point and 3D-ray queries against static box colliders and compares the
 * collider, fraction, distance, point and normal that come back. The tests place boxes through
 * Wall, then call a query directly or, in the last test, through the module interface of the
 * fixture's manager. Whether triggers are hit and whether a query may report the collider it
 * starts in are read from the fixture's settings object. A test that changes a setting midway
 * keeps it for the calls that follow, so the order of steps inside a test matters.
 */
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using physics2dtest::Physics2DFixture;
namespace Q = Physics2DQueries;

// Used both as an open depth bound and as an unlimited ray length.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Queries2DTest : public Physics2DFixture
{
protected:
    // A static box collider of the size on a game object at the position.
    TestBoxCollider2D& Wall(Vector3f position, Vector2f size = Vector2f(1.0f, 1.0f), bool trigger = false, int fixtures = 1)
    {
        GameObject& gameObject = NewGameObject("Wall", nullptr, position);
        TestBoxCollider2D& box = AddBox(gameObject);
        box.size = size;
        box.isTrigger = trigger;
        box.fixtureCount = fixtures;
        // The fields were set after the component was added, so the fixtures are built again from
        // them. Without this call the queries would meet the shape made from the collider's
        // initial values.
        box.Recreate(false, nullptr);
        return box;
    }
    // Casts with mask -1, which leaves no layer out, and with the start-inside flag false, so that
    // the setting alone decides about a collider under the origin.
    static int32_t Ray(Vector2f origin, Vector2f direction, float distance, RaycastHit2D* hits, int32_t capacity,
                       float minDepth = -kInfinity, float maxDepth = kInfinity)
    {
        return Q::Raycast(origin, direction, distance, -1, minDepth, maxDepth, false, hits, capacity);
    }
};

TEST_F(Queries2DTest, ARayStartingInsideReportsThatColliderFirstAtFractionZeroOnlyWhenAllowed)
{
    // The 2 x 2 box spans -1 to 1 and so holds the ray's origin. The second box has its near face
    // at 5 - 0.5 = 4.5, which is fraction 4.5 / 10 = 0.45 of the ray.
    TestBoxCollider2D& inside = Wall(Vector3f(0.0f, 0.0f, 0.0f), Vector2f(2.0f, 2.0f));
    TestBoxCollider2D& ahead = Wall(Vector3f(5.0f, 0.0f, 0.0f));
    RaycastHit2D hits[4];
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 4), 2);
    EXPECT_EQ(hits[0].collider, &inside);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].point.x, 0.0f);
    // Back along the ray.
    EXPECT_FLOAT_EQ(hits[0].normal.x, -1.0f);
    EXPECT_EQ(hits[0].normal.y, 0.0f);
    EXPECT_EQ(hits[1].collider, &ahead);
    EXPECT_NEAR(hits[1].fraction, 0.45f, 1e-5f);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-4f);

    // With the setting off the enclosing box is dropped entirely, so the box ahead moves from
    // index 1 to index 0.
    settings->SetQueriesStartInColliders(false);
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 4), 1);
    EXPECT_EQ(hits[0].collider, &ahead);
    // Forced by the caller, whatever the setting.
    EXPECT_EQ(Q::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, -1, -kInfinity, kInfinity, true, hits, 4), 2);
}

TEST_F(Queries2DTest, AColliderOfSeveralFixturesIsReportedOnceAtItsNearestFraction)
{
    // Three boxes side by side from x 2 to x 5.
    TestBoxCollider2D& wall = Wall(Vector3f(2.5f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f), false, 3);
    ASSERT_EQ(wall.GetFixtures().size(), 3u);
    RaycastHit2D hits[4];
    // The array has room for three hits, so a count of 1 shows that the fixtures were merged into
    // one hit and not cut off by the capacity. The nearest face is at x 2, hence 2 / 10 = 0.2.
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 4), 1);
    EXPECT_EQ(hits[0].collider, &wall);
    EXPECT_NEAR(hits[0].fraction, 0.2f, 1e-5f);
    // From the far side the nearest is the last box.
    ASSERT_EQ(Ray(Vector2f(10.0f, 0.0f), Vector2f(-1.0f, 0.0f), 10.0f, hits, 4), 1);
    // From x 10 to the outer face at x 5 is 5 of 10 units. The nearest fixture depends on the
    // ray's direction, not on the order in which the fixtures were made.
    EXPECT_NEAR(hits[0].fraction, 0.5f, 1e-5f);
}

TEST_F(Queries2DTest, AnInfiniteRayReportsFractionsInUnitsOfItsDistance)
{
    Wall(Vector3f(5.5f, 0.0f, 0.0f));
    RaycastHit2D hits[2];
    // The direction has length 3 on purpose. The near face is at 5.5 - 0.5 = 5, and the fraction
    // is 5 and not 5 / 3, so the direction is normalised first and the fraction equals the
    // distance.
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(3.0f, 0.0f), kInfinity, hits, 2), 1);
    EXPECT_NEAR(hits[0].fraction, 5.0f, 1e-3f);
    EXPECT_NEAR(hits[0].distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hits[0].point.x, 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(hits[0].normal.x, -1.0f);
}

TEST_F(Queries2DTest, FiltersByDepthLayerAndTriggerSetting)
{
    // The two boxes differ in depth, layer and trigger flag, so a filter that works removes
    // exactly one of them and the expected count drops from 2 to 1.
    TestBoxCollider2D& deep = Wall(Vector3f(3.0f, 0.0f, 10.0f));
    TestBoxCollider2D& trigger = Wall(Vector3f(6.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f), true);
    trigger.GetGameObject().SetLayer(4);
    RaycastHit2D hits[4];
    struct Case
    {
        const char* name;
        float minDepth, maxDepth;
        int32_t mask;
        bool hitTriggers;
        int32_t expected;
    };
    const Case cases[] = {
        {"everything", -kInfinity, kInfinity, -1, true, 2},
        {"depth [-1, 1] misses z 10", -1.0f, 1.0f, -1, true, 1},
        {"a swapped range is the same range", 1.0f, -1.0f, -1, true, 1},
        {"depth [9, 11] only", 9.0f, 11.0f, -1, true, 1},
        {"layer 4 left out", -kInfinity, kInfinity, ~(1 << 4), true, 1},
        {"triggers invisible", -kInfinity, kInfinity, -1, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again in each round, because the value would otherwise carry over from the case
        // before.
        settings->SetQueriesHitTriggers(c.hitTriggers);
        EXPECT_EQ(Q::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, c.mask, c.minDepth, c.maxDepth, false,
                             hits, 4),
                  c.expected);
    }
    // The last case left triggers invisible, and the next check expects to hit one.
    settings->SetQueriesHitTriggers(true);
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 4, -1.0f, 1.0f), 1);
    EXPECT_EQ(hits[0].collider, &trigger);
    ASSERT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 4, 9.0f, 11.0f), 1);
    EXPECT_EQ(hits[0].collider, &deep);

    // The trigger setting holds for every query.
    settings->SetQueriesHitTriggers(false);
    dynamic_array<Collider2D*> under(kMemTempAlloc);
    // The point is the centre of the trigger box, so only the setting can keep it out of the
    // result.
    EXPECT_EQ(Q::OverlapPointColliders(Vector2f(6.0f, 0.0f), -1, -kInfinity, kInfinity, under), 0);
    // The circle starts above the trigger and would touch its top after 3 - 0.5 - 0.25 = 2.25
    // units, well within the cast distance of 5.
    EXPECT_EQ(Q::CircleCast(Vector2f(6.0f, 3.0f), Vector2f(0.0f, -1.0f), 5.0f, -1, hits, 4, 0.25f, -kInfinity, kInfinity), 0);
}

TEST_F(Queries2DTest, DegenerateQueriesFindNothing)
{
    Wall(Vector3f(2.0f, 0.0f, 0.0f));
    RaycastHit2D hits[2];
    // The wall lies in the path here and in the next call, so the zeros come from the missing
    // capacity and from the tiny radius, not from an empty scene.
    EXPECT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, hits, 0), 0);
    EXPECT_EQ(Q::CircleCast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, -1, hits, 2, 0.0001f, -kInfinity, kInfinity), 0);
    // A zero direction casts no ray: only colliders under the origin.
    EXPECT_EQ(Ray(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), 10.0f, hits, 2), 0);
    EXPECT_EQ(Ray(Vector2f(2.0f, 0.0f), Vector2f(0.0f, 0.0f), 10.0f, hits, 2), 1);
    // A 3D ray parallel to the planes.
    dynamic_array<RaycastHit2D> all(kMemTempAlloc);
    EXPECT_EQ(Q::GetRayIntersection(::Ray{Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 0.0f, 0.0f)}, 10.0f, -1, all), 0);
}

TEST_F(Queries2DTest, ACircleCastReportsTheFirstTouchWithTheNormalTowardsTheCircle)
{
    TestBoxCollider2D& near = Wall(Vector3f(3.0f, 0.0f, 0.0f));
    TestBoxCollider2D& far = Wall(Vector3f(6.0f, 0.0f, 0.0f));
    RaycastHit2D hits[4];
    ASSERT_EQ(Q::CircleCast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, -1, hits, 4, 0.5f, -kInfinity, kInfinity), 2);
    EXPECT_EQ(hits[0].collider, &near);
    EXPECT_EQ(hits[1].collider, &far);
    // The circle's edge meets the face at x 2.5 when its centre is at 2.0 (within the library's
    // target separation).
    EXPECT_NEAR(hits[0].centroid.x, 2.0f, 0.02f);
    EXPECT_NEAR(hits[0].fraction, 0.2f, 0.002f);
    EXPECT_NEAR(hits[0].distance, 2.0f, 0.02f);
    EXPECT_NEAR(hits[0].point.x, 2.5f, 0.02f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.y, 0.0f, 1e-4f);
    // Capacity 1 keeps the nearest.
    ASSERT_EQ(Q::CircleCast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, -1, hits, 1, 0.5f, -kInfinity, kInfinity), 1);
    EXPECT_EQ(hits[0].collider, &near);

    // Starting inside: reported at 0 with the setting, not without it.
    ASSERT_EQ(Q::CircleCast(Vector2f(3.0f, 0.0f), Vector2f(1.0f, 0.0f), 1.0f, -1, hits, 4, 0.25f, -kInfinity, kInfinity), 1);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    // The same setting governs circle casts as well as rays.
    settings->SetQueriesStartInColliders(false);
    EXPECT_EQ(Q::CircleCast(Vector2f(3.0f, 0.0f), Vector2f(1.0f, 0.0f), 1.0f, -1, hits, 4, 0.25f, -kInfinity, kInfinity), 0);
}

TEST_F(Queries2DTest, AThreeDimensionalRayMeetsCollidersInTheOrderOfTheirDepthAlongIt)
{
    // Both boxes cover x 0.1 in their own z planes, while the third spans x 2.5 to 3.5 and is
    // passed by. That leaves two hits, sorted along the ray.
    TestBoxCollider2D& front = Wall(Vector3f(0.0f, 0.0f, 1.0f));
    TestBoxCollider2D& back = Wall(Vector3f(0.0f, 0.0f, 4.0f));
    Wall(Vector3f(3.0f, 0.0f, 2.0f));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    ASSERT_EQ(Q::GetRayIntersection(::Ray{Vector3f(0.1f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)}, kInfinity, -1, hits), 2);
    EXPECT_EQ(hits[0].collider, &front);
    EXPECT_EQ(hits[1].collider, &back);
    // From z -10 to the plane at z 1 is 11 units. With an infinite distance the fraction is that
    // length itself.
    EXPECT_NEAR(hits[0].fraction, 11.0f, 1e-4f);
    EXPECT_NEAR(hits[0].point.x, 0.1f, 1e-6f);
    // Looking the other way, the back comes first; a finite distance gives fractions of it.
    ASSERT_EQ(Q::GetRayIntersection(::Ray{Vector3f(0.1f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f)}, 20.0f, -1, hits), 2);
    EXPECT_EQ(hits[0].collider, &back);
    EXPECT_NEAR(hits[0].fraction, 6.0f / 20.0f, 1e-5f);
    // A slanted ray meets each plane at its own point: the box at z 2 is met at x 3.
    ASSERT_EQ(Q::GetRayIntersection(::Ray{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.5f, 0.0f, 1.0f)}, kInfinity, -1, hits), 1);
    // At z 1 the ray is at x 1.5 and at z 4 at x 6, both outside boxes that end at x 0.5. Only at
    // z 2 does it land inside a box, at 2 * 1.5 = 3.
    EXPECT_NEAR(hits[0].point.x, 3.0f, 1e-4f);
}

TEST_F(Queries2DTest, TheModuleAnswersTheFirstHitOfA3DRayAndTheGameObjectStandingForIt)
{
    // The loose box is made first but lies at z 2, behind the carried one at z 1, so the first hit
    // has to come from depth and not from creation order.
    TestBoxCollider2D& loose = Wall(Vector3f(0.0f, 0.0f, 2.0f));
    GameObject& parent = NewGameObject("Body", nullptr, Vector3f(0.0f, 0.0f, 1.0f));
    AddBody(parent).SetGravityScale(0.0f);
    GameObject& child = NewGameObject("Child", &parent, Vector3f(0.0f, 0.0f, 1.0f));
    TestBoxCollider2D& carried = AddBox(child);
    carried.Recreate(false, nullptr);
    IPhysics2D& module = *manager;
    RaycastHit2D hit;
    ASSERT_TRUE(module.RaycastFirstHit(::Ray{Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f)}, -1, hit, kInfinity));
    EXPECT_EQ(hit.collider, &carried);
    // The body's game object stands for a carried collider, the collider's own for a loose one.
    EXPECT_EQ(module.GetHitGameObject(hit), &parent);
    // Only the collider is replaced and the other fields keep the values of the earlier hit, so
    // the answer follows from the collider alone.
    hit.collider = &loose;
    EXPECT_EQ(module.GetHitGameObject(hit), &loose.GetGameObject());
    hit.collider = nullptr;
    EXPECT_EQ(module.GetHitGameObject(hit), nullptr);
    EXPECT_FALSE(module.RaycastFirstHit(::Ray{Vector3f(9.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f)}, -1, hit, kInfinity));
}

} // namespace
