/*
 * Checks which physics body a 2D collider's fixtures land on, and when they are rebuilt, as rigid
 * bodies and transforms around it change. Each test builds a small hierarchy through the shared
 * fixture's helpers, changes it, then compares the collider's own view (fixtures, attached body,
 * body-relative matrix) with the library's body and fixture list. Expected coordinates are
 * relative to the owning body, while the positions given to the helpers are in world space.
 */
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <vector>

namespace collider2dtest
{
using namespace physics2dtest;

using Collider2DTest = Physics2DFixture;

// Needs a collider that has at least one fixture whose shape is a polygon, because neither the
// index nor the cast is checked. The centre is in the body's space, so it shows the offset built
// into the shape.
PhysicsKit2D::Vec2 BoxCentre(const Collider2D& collider)
{
    const auto* shape = static_cast<const PhysicsKit2D::PolygonShape*>(collider.GetFixtures()[0]->GetShape());
    return shape->m_centroid;
}

TEST_F(Collider2DTest, AChildColliderGoesOnItsParentsBodyAndSmallMovesKeepItsFixtures)
{
    GameObject& parent = NewGameObject("Parent", nullptr, Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& body = AddBody(parent);
    GameObject& child = NewGameObject("Child", &parent, Vector3f(3.0f, 1.5f, 0.0f));
    TestBoxCollider2D& box = AddBox(child);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), body.GetBody());
    EXPECT_EQ(box.GetAttachedRigidbody(false), &body);
    // The child's world position minus its parent's gives the offset: (3, 1.5) - (1, 1) = (2,
    // 0.5).
    EXPECT_FLOAT_EQ(box.GetBodyRelativeMatrix().GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(BoxCentre(box).y, 0.5f);
    std::vector<Collider2D*> attached;
    EXPECT_EQ(body.GetAttachedColliders(attached), 1);

    struct Case
    {
        float move;
        bool recreated;
    };
    // The moves add up, since each case starts from the position the one before left. A shift of
    // 0.000001 is too small to rebuild for, while 0.1 rebuilds and brings the shape's centre to x
    // 2.1.
    for (const Case& c : {Case{0.000001f, false}, Case{0.1f, true}})
    {
        const uint32_t creations = box.GetCreationCount();
        const Vector3f position = child.GetTransform().GetLocalPosition();
        child.GetTransform().SetLocalPosition(Vector3f(position.x + c.move, position.y, 0.0f));
        // Compares for a change in the counter, not for an exact number of rebuilds.
        EXPECT_EQ(box.GetCreationCount() != creations, c.recreated) << c.move;
    }
    EXPECT_FLOAT_EQ(BoxCentre(box).x, 2.1f);
    // A body's own moves do not re-create the colliders under it.
    const uint32_t creations = box.GetCreationCount();
    for (int step = 0; step < 3; ++step)
        manager->Step(0.02f);
    EXPECT_EQ(box.GetCreationCount(), creations);
}

TEST_F(Collider2DTest, WithoutARigidBodyTheFixturesGoOnTheGroundBody)
{
    GameObject& root = NewGameObject("Root");
    GameObject& gameObject = NewGameObject("Static", &root, Vector3f(2.0f, 0.0f, 0.0f));
    TestCircleCollider2D& circle = AddCircle(gameObject);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    // With no rigid body on the object or above it, the fixtures still need a library body, and
    // the shared ground body takes that part. It is not a Rigidbody2D, so both forms of the lookup
    // give null.
    EXPECT_EQ(circle.GetFixtures()[0]->GetBody(), GetGroundBody2D());
    EXPECT_EQ(circle.GetAttachedRigidbody(false), nullptr);
    EXPECT_EQ(circle.GetAttachedRigidbody(true), nullptr);
    // The circle's centre is at x 2, so the two points lie 0.3 and 0.6 away, on either side of its
    // edge.
    EXPECT_TRUE(circle.OverlapPoint({2.3f, 0.0f}));
    EXPECT_FALSE(circle.OverlapPoint({2.6f, 0.0f}));

    // A rigid body added above gathers the collider.
    Rigidbody2D& body = AddBody(root);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_EQ(circle.GetFixtures()[0]->GetBody(), body.GetBody());
    // An empty list on the ground body proves that the fixtures were moved, not duplicated.
    EXPECT_EQ(GetGroundBody2D()->GetFixtureList(), nullptr);

    // Disabled, it has no fixtures, and the search still finds the ancestor's body.
    circle.SetEnabled(false);
    EXPECT_TRUE(circle.GetFixtures().empty());
    EXPECT_EQ(circle.GetAttachedRigidbody(false), nullptr);
    EXPECT_EQ(circle.GetAttachedRigidbody(true), &body);
    EXPECT_FALSE(circle.OverlapPoint({2.3f, 0.0f}));
}

TEST_F(Collider2DTest, ReparentingAndDestroyingBodiesMoveTheColliders)
{
    GameObject& first = NewGameObject("First");
    Rigidbody2D& firstBody = AddBody(first);
    GameObject& second = NewGameObject("Second", nullptr, Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody2D& secondBody = AddBody(second);
    GameObject& child = NewGameObject("Child", &first, Vector3f(1.0f, 0.0f, 0.0f));
    TestBoxCollider2D& box = AddBox(child);
    ASSERT_EQ(box.GetAttachedRigidbody(false), &firstBody);

    // Keeping the world position leaves the child at x 1 under a parent at x 5, hence the relative
    // x of -4 below.
    child.GetTransform().SetParent(&second.GetTransform(), kWorldPositionStays);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetAttachedRigidbody(false), &secondBody);
    EXPECT_EQ(firstBody.GetBody()->GetFixtureList(), nullptr);
    EXPECT_FLOAT_EQ(box.GetBodyRelativeMatrix().GetPosition().x, -4.0f);

    // A body of its own on the child, then destroyed: the collider falls back to the parent's body.
    Rigidbody2D& childBody = AddBody(child);
    EXPECT_EQ(box.GetAttachedRigidbody(false), &childBody);
    // Destroys the component alone, so the game object and its box live on. The childBody
    // reference must not be used after this.
    DestroyObjectHighLevel(&childBody);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetAttachedRigidbody(false), &secondBody);
    // The parent's mass now counts the box.
    EXPECT_EQ(secondBody.GetBody()->GetFixtureList(), box.GetFixtures()[0]);
}

TEST_F(Collider2DTest, SeveralFixturesOfOneColliderAreOneAttachedCollider)
{
    GameObject& gameObject = NewGameObject("Triple");
    Rigidbody2D& body = AddBody(gameObject);
    TestBoxCollider2D& box = AddBox(gameObject);
    box.fixtureCount = 3;
    // Setting the field does not touch the existing fixtures; the new count takes effect when they
    // are made again.
    box.Recreate(false, nullptr);
    EXPECT_EQ(box.GetFixtures().size(), 3u);
    std::vector<Collider2D*> attached;
    EXPECT_EQ(body.GetAttachedColliders(attached), 1);
    EXPECT_EQ(attached[0], &box);
    // Automatic mass counts every fixture; sensors count none.
    body.SetUseAutoMass(true);
    // Each of the three boxes adds a mass of 1. Once they are sensors nothing is counted, and the
    // body reports 1 instead of 0.
    EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
    box.isTrigger = true;
    box.Recreate(false, nullptr);
    EXPECT_FLOAT_EQ(body.GetMass(), 1.0f);
}

} // namespace collider2dtest
