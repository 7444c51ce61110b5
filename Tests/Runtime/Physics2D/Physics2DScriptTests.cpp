/*
 * Compares what scripts get from 2D physics with the native state behind it. Native objects are
 * built first, then the same data is read through script references: ray queries, body and
 * collider getters, collision records made from a contact record, and the refusal to marshal those
 * records. Object identity is checked by comparing a reference with the script object paired to
 * the native one, and exceptions are compared as pairs of type name and message. The native
 * objects must be alive when a script reference is taken, since later checks destroy them and use
 * the reference again.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Mono/InternalCalls/Physics/Physics2DScripting.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Physics2D.h"
#include "ScriptAPI/Physics/Physics2DRecords.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using script_api_test::Raised;

// Serves as the open end of depth ranges and as an unlimited ray length.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The script side's records are the layouts the bridge writes.
static_assert(offsetof(ME::Collision2D, m_Rigidbody) ==
              kScriptingCollision2DFieldsOffset + offsetof(ScriptingCollision2DFields, rigidbody));
// The native struct describes only the fields, so the offset at which they begin inside the
// managed object is added. A field moved on one side alone stops the build here instead of putting
// a value in the wrong place at run time.
static_assert(offsetof(ME::Collision2D, m_Collider) ==
              kScriptingCollision2DFieldsOffset + offsetof(ScriptingCollision2DFields, collider));
static_assert(offsetof(ME::Collision2D, m_Contacts) ==
              kScriptingCollision2DFieldsOffset + offsetof(ScriptingCollision2DFields, contacts));
static_assert(offsetof(ME::Collision2D, m_RelativeVelocity) ==
              kScriptingCollision2DFieldsOffset + offsetof(ScriptingCollision2DFields, relativeVelocity));
static_assert(offsetof(ME::Collision2D, m_Enabled) ==
              kScriptingCollision2DFieldsOffset + offsetof(ScriptingCollision2DFields, enabled));
// The contact records carry no base offset: both layouts start at the same byte. The size must
// agree as well, because contacts sit in an array and a difference would shift each element after
// the first.
static_assert(sizeof(ME::ContactPoint2D) == sizeof(ScriptingContactPoint2D));
static_assert(offsetof(ME::ContactPoint2D, m_OtherCollider) == offsetof(ScriptingContactPoint2D, otherCollider));

class Physics2DScriptTest : public physics2dtest::Physics2DFixture
{
protected:
    // The test colliders join the engine the suite's environment started.
    static void SetUpTestSuite()
    {
        // The static initialiser runs once per process, so setting up the suite again does not
        // register the classes a second time. Registration comes before the class registry and the
        // message tables are built, so that both are made with the test colliders present.
        static const bool entered = [] {
            RegisterTestColliders2D();
            InitializeClassRegistry();
            GetMessageHandler()->BuildTables();
            return true;
        }();
        (void)entered;
    }
    // Returns the collider rather than the game object, which callers reach through GetGameObject.
    // No Rigidbody2D is added here, so a test that needs one adds it itself.
    TestBoxCollider2D& Box(Vector3f position, GameObject* parent = nullptr)
    {
        GameObject& gameObject = NewGameObject("Box", parent, position);
        TestBoxCollider2D& box = AddBox(gameObject);
        box.Recreate(false, nullptr);
        return box;
    }
    // The caller picks the script type, so a box collider can be read through its base type
    // Collider2D.
    template <class T>
    static Ref<T> Twin(::Object* object)
    {
        return Ref<T>::FromObject(ObjectToScriptingObject(object));
    }
};

TEST_F(Physics2DScriptTest, AScriptRaycastGetsTheInternalQuerysHit)
{
    TestBoxCollider2D& wall = Box(Vector3f(3.0f, 0.5f, 10.0f));
    RaycastHit2D native;
    // The assertion ends the test if there is no hit, since the comparisons below would otherwise
    // run against a record the query had not filled.
    ASSERT_EQ(Physics2DQueries::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, -1, -kInfinity, kInfinity, false,
                                        &native, 1),
              1);
    // The four-argument form spans every depth, so the wall at z 10 is hit.
    const ME::RaycastHit2D hit = ME::Physics2D::Raycast(ME::Vector2{0.0f, 0.0f}, ME::Vector2{1.0f, 0.0f}, 10.0f, -1);
    // Exact equality is right even for floats: both calls ask the same question of the same world,
    // so a difference could only arise on the way to the script.
    EXPECT_EQ(hit.m_Centroid.x, native.centroid.x);
    EXPECT_EQ(hit.m_Centroid.y, native.centroid.y);
    EXPECT_EQ(hit.get_point().x, native.point.x);
    EXPECT_EQ(hit.get_point().y, native.point.y);
    EXPECT_EQ(hit.get_normal().x, native.normal.x);
    EXPECT_EQ(hit.get_normal().y, native.normal.y);
    EXPECT_EQ(hit.m_Distance, native.distance);
    EXPECT_EQ(hit.get_fraction(), native.fraction);
    EXPECT_EQ(hit.get_collider().GetObject(), ObjectToScriptingObject(&wall));
    // No body: the collider's own transform stands for the hit.
    EXPECT_TRUE(hit.get_rigidbody().IsNull());
    EXPECT_EQ(hit.get_transform().GetObject(), ObjectToScriptingObject(&wall.GetGameObject().GetTransform()));

    // Outside the depth range, or nothing ahead: a zero record without a collider.
    for (const ME::RaycastHit2D& missed :
         {ME::Physics2D::Raycast(ME::Vector2{0.0f, 0.0f}, ME::Vector2{1.0f, 0.0f}, 10.0f, -1, -1.0f, 1.0f),
          ME::Physics2D::Raycast(ME::Vector2{0.0f, 0.0f}, ME::Vector2{-1.0f, 0.0f}, 10.0f, -1)})
    {
        // The first query limits depth to -1 to 1 and so leaves out the wall at z 10; the second
        // points towards negative x while the wall stands at x 3. A miss raises nothing, and even
        // the transform getter answers null, so scripts can test the collider.
        EXPECT_TRUE(missed.get_collider().IsNull());
        EXPECT_EQ(missed.get_fraction(), 0.0f);
        EXPECT_EQ(missed.get_point().x, 0.0f);
        EXPECT_EQ(missed.get_normal().x, 0.0f);
        EXPECT_TRUE(missed.get_transform().IsNull());
    }
}

TEST_F(Physics2DScriptTest, GetRayIntersectionAllAnswersAnArrayEvenWhenEmpty)
{
    TestBoxCollider2D& near = Box(Vector3f(0.0f, 0.0f, 1.0f));
    TestBoxCollider2D& far = Box(Vector3f(0.0f, 0.0f, 3.0f));
    ME::Ray ray;
    ray.m_Origin = ME::Vector3{0.0f, 0.0f, -5.0f};
    ray.m_Direction = ME::Vector3{0.0f, 0.0f, 1.0f};
    Ref<ME::RaycastHit2DArray> hits = ME::Physics2D::GetRayIntersectionAll(ray, kInfinity, -1);
    ASSERT_FALSE(hits.IsNull());
    ASSERT_EQ(hits->GetLength(), 2);
    // Hits come in order along the ray: the box at z 1 before the one at z 3.
    EXPECT_EQ((*hits.Get())[0].get_collider().GetObject(), ObjectToScriptingObject(&near));
    EXPECT_EQ((*hits.Get())[1].get_collider().GetObject(), ObjectToScriptingObject(&far));
    // The ray has no end, so the fraction is the plain distance, not a share between 0 and 1: from
    // z -5 to z 1 is 6.
    EXPECT_NEAR((*hits.Get())[0].get_fraction(), 6.0f, 1e-4f);

    // At x 20 the ray passes both boxes by. The result is an array of length 0, so a script can
    // read its length without a null check.
    ray.m_Origin = ME::Vector3{20.0f, 0.0f, -5.0f};
    Ref<ME::RaycastHit2DArray> none = ME::Physics2D::GetRayIntersectionAll(ray, kInfinity, -1);
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none->GetLength(), 0);
}

TEST_F(Physics2DScriptTest, BodyAndColliderMembersReadTheNativeStateAndRefuseDestroyedTwins)
{
    GameObject& parent = NewGameObject("Body", nullptr, Vector3f(1.0f, 2.0f, 0.0f));
    Rigidbody2D& body = AddBody(parent);
    body.SetGravityScale(0.0f);
    // Velocity and pose are written straight into the physics body, past the transform. The
    // getters must therefore read the body, and they answer in degrees: 0.5 radians reads as about
    // 28.65, and 1 radian per second as 57.29578.
    body.GetBody()->SetLinearVelocity(PhysicsKit2D::Vec2(3.0f, -1.0f));
    body.GetBody()->SetAngularVelocity(1.0f);
    body.GetBody()->SetTransform(PhysicsKit2D::Vec2(1.0f, 2.0f), 0.5f);
    Ref<ME::Rigidbody2D> twin = Twin<ME::Rigidbody2D>(&body);
    EXPECT_EQ(twin->get_position().x, 1.0f);
    EXPECT_EQ(twin->get_position().y, 2.0f);
    EXPECT_NEAR(twin->get_rotation(), 0.5f * 57.29578f, 1e-4f);
    EXPECT_EQ(twin->get_velocity().x, 3.0f);
    EXPECT_EQ(twin->get_velocity().y, -1.0f);
    EXPECT_NEAR(twin->get_angularVelocity(), 57.29578f, 1e-4f);

    // A collider on a child finds the body before it has fixtures.
    GameObject& child = NewGameObject("Child", &parent, Vector3f(1.0f, 3.0f, 0.0f));
    TestBoxCollider2D& box = AddBox(child);
    // With the fixtures gone, the attached body cannot be found through a fixture.
    box.DestroyFixtures(false);
    ASSERT_TRUE(box.GetFixtures().empty());
    EXPECT_EQ(Twin<ME::Collider2D>(&box)->get_attachedRigidbody().GetObject(), ObjectToScriptingObject(&body));

    const std::pair<std::string, std::string> nullReference{"NullReferenceException", ""};
    // The reference is taken while the collider still exists. The script object outlives the
    // native one, and a getter called after that must raise.
    Ref<ME::Collider2D> colliderTwin = Twin<ME::Collider2D>(&box);
    DestroyObjectHighLevel(&box);
    EXPECT_EQ(Raised([&] { colliderTwin->get_attachedRigidbody(); }), nullReference);
    DestroyObjectHighLevel(&body);
    EXPECT_EQ(Raised([&] { twin->get_position(); }), nullReference);
    EXPECT_EQ(Raised([&] { twin->get_rotation(); }), nullReference);
    EXPECT_EQ(Raised([&] { twin->get_velocity(); }), nullReference);
    EXPECT_EQ(Raised([&] { twin->get_angularVelocity(); }), nullReference);
    // A reference that is null from the start raises the same exception as one whose native object
    // was destroyed.
    Ref<ME::Rigidbody2D> none;
    EXPECT_EQ(Raised([&] { none->get_position(); }), nullReference);
}

TEST_F(Physics2DScriptTest, ACollisionRecordIsSeenFromEachReceiversSide)
{
    TestBoxCollider2D& a = Box(Vector3f(0.0f, 1.0f, 0.0f));
    TestBoxCollider2D& b = Box(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& bodyA = AddBody(a.GetGameObject());
    ContactRecord2D record;
    // Only A has a rigid body, so the two receivers see different things: B is told of a body, A
    // is told of none.
    record.rigidbodyA = &bodyA;
    record.colliderA = &a;
    record.colliderB = &b;
    record.rigidbodyAID = bodyA.GetInstanceID();
    record.colliderAID = a.GetInstanceID();
    record.colliderBID = b.GetInstanceID();
    record.pointCount = 2;
    // A lies above B, so this normal points from A to B, and both points lie on the face they
    // share at y 0.5.
    record.worldManifold.normal = PhysicsKit2D::Vec2(0.0f, -1.0f);
    record.worldManifold.points[0] = PhysicsKit2D::Vec2(-0.5f, 0.5f);
    record.worldManifold.points[1] = PhysicsKit2D::Vec2(0.5f, 0.5f);
    // vB - vA.
    record.relativeVelocity = Vector2f(1.0f, 3.0f);
    record.enabled = true;

    // What one receiver should see. The body and collider are those of the other party, while the
    // last collider is the receiver's own.
    struct Side
    {
        bool toFirst;
        ::Object* body;
        Collider2D* collider;
        Collider2D* other;
        float sign;
    };
    // The sign turns the stored values round for A: relative velocity (1, 3) becomes (-1, -3) and
    // normal y -1 becomes 1. B gets both as stored.
    for (const Side& side : {Side{true, nullptr, &b, &a, -1.0f}, Side{false, &bodyA, &a, &b, 1.0f}})
    {
        SCOPED_TRACE(side.toFirst);
        record.toFirst = side.toFirst;
        Ref<ME::Collision2D> collision =
            Ref<ME::Collision2D>::FromObject(static_cast<ManagedObject*>(GetPhysics2DModule()->CreateCollision2D(&record)));
        ASSERT_FALSE(collision.IsNull());
        EXPECT_EQ(collision->get_rigidbody().GetObject(), ObjectToScriptingObject(side.body));
        EXPECT_EQ(collision->get_collider().GetObject(), ObjectToScriptingObject(side.collider));
        // A (toFirst) gets vA - vB and the normals from B towards A.
        EXPECT_EQ(collision->get_relativeVelocity().x, side.sign * 1.0f);
        EXPECT_EQ(collision->get_relativeVelocity().y, side.sign * 3.0f);
        EXPECT_TRUE(collision->get_enabled());
        Ref<ME::ContactPoint2DArray> contacts = collision->get_contacts();
        ASSERT_EQ(contacts->GetLength(), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            const ME::ContactPoint2D& contact = (*contacts.Get())[i];
            // The contact points are in world space, so they keep their values and order for both
            // receivers.
            EXPECT_EQ(contact.m_Point.x, i == 0 ? -0.5f : 0.5f);
            EXPECT_EQ(contact.m_Normal.y, -side.sign);
            EXPECT_EQ(contact.m_Collider.GetObject(), ObjectToScriptingObject(side.collider));
            EXPECT_EQ(contact.m_OtherCollider.GetObject(), ObjectToScriptingObject(side.other));
        }
        EXPECT_EQ(collision->get_gameObject().GetObject(), ObjectToScriptingObject(&side.collider->GetGameObject()));
    }

    // A component destroyed since the record was queued reads as null, not as freed memory.
    DestroyObjectHighLevel(&bodyA);
    // The record still holds the old pointer and instance ID of the destroyed body. B's view must
    // give a null body, and its transform then comes from the collider's game object.
    record.toFirst = false;
    Ref<ME::Collision2D> late =
        Ref<ME::Collision2D>::FromObject(static_cast<ManagedObject*>(GetPhysics2DModule()->CreateCollision2D(&record)));
    ASSERT_FALSE(late.IsNull());
    EXPECT_TRUE(late->get_rigidbody().IsNull());
    EXPECT_EQ(late->get_transform().GetObject(), ObjectToScriptingObject(&a.GetGameObject().GetTransform()));
    // With the collider cleared as well, there is nothing left to take a transform from, so the
    // getter raises.
    late->m_Collider = nullptr;
    EXPECT_EQ(Raised([&] { late->get_transform(); }), (std::pair<std::string, std::string>{"NullReferenceException", ""}));
}

TEST_F(Physics2DScriptTest, TheRecordsCannotCrossAPlatformCall)
{
    const std::string tail = ": Reference type field marshaling is not supported.";
    // These are static calls that need no record, and both directions must be refused. The message
    // names one reference field and the record that holds it.
    for (const ME::MarshalDirection direction : {ME::MarshalDirection::ToPlatform, ME::MarshalDirection::FromPlatform})
    {
        EXPECT_EQ(Raised([&] { ME::RaycastHit2D::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{"MarshalDirectiveException",
                                                       "Cannot marshal field 'm_Collider' of type 'RaycastHit2D'" + tail}));
        EXPECT_EQ(Raised([&] { ME::Collision2D::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{"MarshalDirectiveException",
                                                       "Cannot marshal field 'm_Rigidbody' of type 'Collision2D'" + tail}));
        EXPECT_EQ(Raised([&] { ME::ContactPoint2D::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{"MarshalDirectiveException",
                                                       "Cannot marshal field 'm_Collider' of type 'ContactPoint2D'" + tail}));
    }
}

} // namespace
