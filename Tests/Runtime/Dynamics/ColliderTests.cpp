/*
 * Builds box, sphere and capsule colliders on game objects in a physics scene and compares the kit
 * shapes behind them with expected numbers. A collider turns its own fields and the transform's
 * scale into a shape, which hangs on the nearest active Rigidbody above it or on a static actor.
 * The tests change transforms, bodies, layers, materials or activation and then read the shape
 * again, since such changes can move, rebuild or remove it. Others check the values fitted by
 * Reset, old stored data and the stored field layout.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/Runtime/Dynamics/OldColliderLayouts.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cmath>

using namespace dynamicstest;

namespace
{
class ColliderTests : public PhysicsManagerFixture
{
protected:
    // The cast is unchecked: T::kClassID selects the class that gets built, so it has to be the ID
    // of T itself.
    template <class T>
    T& Add(GameObject& gameObject)
    {
        Component* component = AddComponent(gameObject, T::kClassID);
        EXPECT_NE(component, nullptr);
        return static_cast<T&>(*component);
    }

    // A capsule's stored fields read over an attached capsule, then set up as loading does.
    void LoadCapsule(CapsuleCollider& capsule, float radius, float height, int32_t direction)
    {
        // The bytes have to follow the stored field order: game object reference, empty material
        // reference, trigger off, enabled on, padding, then radius, height, direction and centre.
        // Reading overwrites the game object reference too, so the capsule's own object is written
        // there, by instance ID, to keep the two attached.
        StoredBytes b;
        b.Int(capsule.GetGameObject().GetInstanceID()).Long(0).Int(0).Long(0).Byte(0).Byte(1).Align();
        b.Float(radius).Float(height).Int(direction).Float(0.0f).Float(0.0f).Float(0.0f);
        ASSERT_TRUE(ReadBinary(capsule, b.Array()));
        capsule.InitializeAfterLoad(0);
    }
};

void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Switches TestBounds between answering and declining. It lives at file scope because the query is
// installed as a plain function and has no other way to receive state.
bool s_HasBounds = false;
bool TestBounds(const GameObject&, LocalBounds& bounds)
{
    if (!s_HasBounds)
        return false;
    // The three extents differ so that a collider fitted to the wrong axis gives a wrong number.
    bounds.center = Vector3f(0.0f, 1.0f, 0.0f);
    bounds.extent = Vector3f(1.0f, 2.0f, 0.5f);
    return true;
}
} // namespace

TEST_F(ColliderTests, GeometryFollowsTheLossyScaleWithItsFloors)
{
    GameObject& boxObject = NewGameObject("box");
    boxObject.GetTransform().SetLocalScale(Vector3f(2.0f, -3.0f, 0.0f));
    BoxCollider& box = Add<BoxCollider>(boxObject);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetShape()->getGeometryType(), PhysicsKit::kGeometryBox);
    // The default box is one unit wide, so its half extents are 0.5 * 2 = 1 and 0.5 * 3 = 1.5,
    // with the sign of the scale dropped. The zero scale gives the floor, float's epsilon, instead
    // of a flat box. The tolerance is zero, so the values must match exactly.
    ExpectVector(FromKit(box.GetShape()->getGeometry().halfExtents), Vector3f(1.0f, 1.5f, 1.1920929e-7f), 0.0f);

    GameObject& sphereObject = NewGameObject("sphere");
    sphereObject.GetTransform().SetLocalScale(Vector3f(1.0f, 4.0f, 2.0f));
    SphereCollider& sphere = Add<SphereCollider>(sphereObject);
    ASSERT_NE(sphere.GetShape(), nullptr);
    // A sphere cannot stretch, so the largest scale axis decides: 0.5 * 4 = 2.
    EXPECT_EQ(sphere.GetShape()->getGeometry().radius, 2.0f);

    struct Case
    {
        Vector3f scale;
        float radius, height;
        int32_t direction;
        float expectedRadius, expectedHalfHeight;
    };
    // The height scales with the capsule's axis and the radius with the larger of the other two;
    // halfHeight is half the scaled height minus the scaled radius. In the second row the axis is
    // z: the radius is 0.5 * 3 = 1.5 and halfHeight is 4 * 2 / 2 - 1.5 = 2.5. In the last row a
    // radius of -0.5 gives 1 + 0.5 = 1.5, while the radius itself is raised to 1e-5.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 0.5f, 1.0f, 1, 0.5f, 0.5e-5f},  // the cylinder part clamps
        {{3.0f, 1.0f, 2.0f}, 0.5f, 4.0f, 2, 1.5f, 2.5f},
        {{1.0f, 3.0f, 1.0f}, 0.5f, 4.0f, 7, 0.5f, 5.5f},     // an unknown axis is y
        {{1.0f, 1.0f, 1.0f}, -0.5f, 2.0f, 0, 1e-5f, 1.5f},   // a negative radius lengthens the cylinder
    };
    for (const Case& c : cases)
    {
        GameObject& capsuleObject = NewGameObject("capsule");
        // The scale is set before the collider is added, so the first shape is already built with
        // it.
        capsuleObject.GetTransform().SetLocalScale(c.scale);
        CapsuleCollider& capsule = Add<CapsuleCollider>(capsuleObject);
        LoadCapsule(capsule, c.radius, c.height, c.direction);
        ASSERT_NE(capsule.GetShape(), nullptr);
        const PhysicsKit::Geometry& geometry = capsule.GetShape()->getGeometry();
        EXPECT_NEAR(geometry.radius, c.expectedRadius, 1e-6f) << c.direction;
        EXPECT_NEAR(geometry.halfHeight, c.expectedHalfHeight, 1e-6f) << c.direction;
    }
}

TEST_F(ColliderTests, CapsuleAxisAndCentreGiveTheStaticPoseAndBounds)
{
    GameObject& gameObject = NewGameObject("capsule");
    gameObject.GetTransform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
    LoadCapsule(capsule, 0.5f, 4.0f, 2);
    capsule.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    const PhysicsKit::Transform pose = capsule.GetShape()->getActor()->getGlobalPose();
    ExpectVector(FromKit(pose.p), Vector3f(1.0f, 3.0f, 3.0f));
    // A y part of sin 45° means a quarter turn about y. The kit's capsule lies along x, and the
    // turn lays it along z, the axis that direction 2 selects.
    EXPECT_NEAR(pose.q.y, 0.70710677f, 1e-6f);
    Vector3f center, extents;
    capsule.GetBounds(center, extents);
    ExpectVector(center, Vector3f(1.0f, 3.0f, 3.0f));
    // Along z the box reaches half the height, 4 / 2 = 2; across the axis it reaches the radius,
    // 0.5.
    ExpectVector(extents, Vector3f(0.5f, 0.5f, 2.0f), 1e-5f);
    // The base's box from the shape agrees.
    capsule.Collider::GetBounds(center, extents);
    ExpectVector(extents, Vector3f(0.5f, 0.5f, 2.0f), 1e-5f);
}

TEST_F(ColliderTests, ResetFitsTheRendererBoundsOrTheDefaults)
{
    // The query is shared by the whole program, so the installed one is kept and put back at the
    // end; the next test relies on the engine's own.
    const LocalBoundsQuery installed = SetLocalBoundsQuery(&TestBounds);
    GameObject& gameObject = NewGameObject("fit");
    CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
    BoxCollider& box = Add<BoxCollider>(gameObject);
    SphereCollider& sphere = Add<SphereCollider>(gameObject);
    // The round with bounds comes first, so in the second round the box and the sphere have to
    // lose fitted values to get back to their defaults.
    for (bool hasBounds : {true, false})
    {
        s_HasBounds = hasBounds;
        // Loads values that neither outcome produces, x axis included, so a field that Reset
        // leaves alone is noticed.
        LoadCapsule(capsule, 3.0f, 9.0f, 0);
        capsule.Reset();
        box.Reset();
        sphere.Reset();
        // With extents of (1, 2, 0.5) the capsule stands along y: its radius is the larger of x
        // and z, 1, and its height is 2 * 2 = 4. The box doubles each extent, and the sphere takes
        // the largest, 2.
        EXPECT_EQ(capsule.GetRadius(), hasBounds ? 1.0f : 0.5f);
        EXPECT_EQ(capsule.GetHeight(), hasBounds ? 4.0f : 1.0f);
        EXPECT_EQ(capsule.GetDirection(), 1);
        ExpectVector(capsule.GetCenter(), hasBounds ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
        ExpectVector(box.GetSize(), hasBounds ? Vector3f(2.0f, 4.0f, 1.0f) : Vector3f(1.0f, 1.0f, 1.0f), 0.0f);
        EXPECT_EQ(sphere.GetRadius(), hasBounds ? 2.0f : 0.5f);
        // The existing shape follows the setters.
        EXPECT_NEAR(capsule.GetShape()->getGeometry().radius, capsule.GetRadius(), 1e-6f);
    }
    SetLocalBoundsQuery(installed);
    s_HasBounds = false;
}

// The engine's own answer: a mesh renderer fed by its filter gives a new box its mesh's bounds.
TEST_F(ColliderTests, ABoxAddedBesideAMeshRendererFitsItsMeshBounds)
{
    Mesh* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The three corners reach from -1 to 1, -2 to 2 and -3 to 3, which gives a size of (2, 4, 6)
    // around the origin.
    const Vector3f corners[] = {{-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}, {1.0f, -2.0f, 3.0f}};
    mesh->SetVertices(corners, 3);
    GameObject& gameObject = NewGameObject("drawn");
    Add<MeshFilter>(gameObject).SetSharedMesh(mesh->GetInstanceID());
    Add<MeshRenderer>(gameObject);
    // The box has to come last: it takes its size while being added, and by then the filter must
    // have its mesh and the renderer must exist.
    BoxCollider& box = Add<BoxCollider>(gameObject);
    ExpectVector(box.GetSize(), Vector3f(2.0f, 4.0f, 6.0f));
    ExpectVector(box.GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    // The mesh is an object of its own, not a component of the game object, so the test destroys
    // it itself.
    DestroyObjectHighLevel(mesh);
}

TEST_F(ColliderTests, OldBoxExtentsLoadAsFullSizes)
{
    OldBoxCollider old(kMemDefault);
    BoxCollider box(kMemDefault);
    // Neither collider is attached to a game object, so the sizes checked below come from the
    // conversion while reading and from nothing else.
    ObjectTransferTesting::Read(box, old, sizeof(OldBoxCollider), true);
    ExpectVector(box.GetSize(), Vector3f(1.0f, 2.0f, 4.0f), 0.0f);
    ExpectVector(box.GetCenter(), Vector3f(0.0f, 0.25f, 0.0f), 0.0f);
}

TEST_F(ColliderTests, FilterRecordsNameTheActorKindAndTheRequestedReports)
{
    GameObject& staticObject = NewGameObject("static");
    staticObject.SetLayer(5);
    BoxCollider& fixed = Add<BoxCollider>(staticObject);
    // In the simulation record, word0 holds the layer plus the requested reports, and word2 holds
    // the actor kind, 1 for static and 2 for a body, plus the body's collision settings. The
    // record also leads back to its collider through FromFilterData. The query record keeps word2
    // at 0.
    PhysicsKit::FilterData data = fixed.GetShape()->getSimulationFilterData();
    EXPECT_EQ(data.word2, 1u);
    EXPECT_EQ(data.word0, 5u);
    EXPECT_EQ(Collider::FromFilterData(data), &fixed);
    EXPECT_EQ(fixed.GetShape()->getQueryFilterData().word2, 0u);
    EXPECT_EQ(fixed.GetShape()->getFlags(), 11u);

    fixed.OnGameObjectChanged(1u);
    EXPECT_EQ(fixed.GetShape()->getSimulationFilterData().word0, 5u | 0x21C00u);
    // The second call replaces the requested reports instead of adding to them: 0x21C00 becomes
    // 0x21400, so bit 0x800 has to go. The layer, 5, stays in the low bits.
    fixed.OnGameObjectChanged(2u);
    EXPECT_EQ(fixed.GetShape()->getSimulationFilterData().word0, 5u | 0x21400u);

    GameObject& bodyObject = NewGameObject("body");
    Rigidbody& body = Add<Rigidbody>(bodyObject);
    SphereCollider& sphere = Add<SphereCollider>(bodyObject);
    ASSERT_EQ(sphere.GetAttachedRigidbody(), &body);
    EXPECT_EQ(sphere.GetShape()->getSimulationFilterData().word2, 2u);
    body.SetCollisionDetectionMode(2);
    body.SetDetectCollisions(false);
    // Detection mode 2 adds 12, that is 4 and 8, and turning collisions off adds 16. Going back to
    // mode 1 has to clear the 8 again, so the word is rebuilt rather than only added to.
    EXPECT_EQ(sphere.GetShape()->getSimulationFilterData().word2, 2u | 12u | 16u);
    body.SetCollisionDetectionMode(1);
    EXPECT_EQ(sphere.GetShape()->getSimulationFilterData().word2, 2u | 4u | 16u);

    // Triggers stop simulating and leave the mass to the solid shapes.
    sphere.SetIsTrigger(true);
    // The solid shape had 11 = 8 + 2 + 1. As a trigger it loses bit 1 and gains bit 4, which gives
    // 14.
    EXPECT_EQ(sphere.GetShape()->getFlags(), 8u | 4u | 2u);
    // Here 11 only loses bit 1 and becomes 10, without gaining the trigger bit 4. The next call
    // goes the other way: 14 loses bit 4 and gets bit 1 back, which gives 11.
    EXPECT_EQ(Collider::TriggerRuleFlags(11u, false, PhysicsKit::kGeometryTriangleMesh, true, false), 10u);
    EXPECT_EQ(Collider::TriggerRuleFlags(14u, false, PhysicsKit::kGeometryTriangleMesh, true, true), 11u);
}

TEST_F(ColliderTests, LayerChangesRewriteBothRecords)
{
    GameObject& gameObject = NewGameObject("layered");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    // Reports are requested first, so that the layer change has something to lose: word0 must end
    // as 9 together with 0x21C00.
    box.OnGameObjectChanged(1u);
    gameObject.SetLayer(9);
    // The test sends the layer message itself; it is what makes the collider write its records
    // again.
    gameObject.SendMessage(kOnLayersChanged);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word0, 9u | 0x21C00u);
    EXPECT_EQ(box.GetShape()->getQueryFilterData().word0, 9u | 0x21C00u);
    EXPECT_EQ(box.GetShape()->getQueryFilterData().word2, 0u);
}

TEST_F(ColliderTests, CollidersFollowTheNearestActiveBodyAsTheHierarchyChanges)
{
    GameObject& root = NewGameObject("root");
    Rigidbody& rootBody = Add<Rigidbody>(root);
    GameObject& middle = NewGameObject("middle", &root);
    middle.GetTransform().SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    Rigidbody& middleBody = Add<Rigidbody>(middle);
    GameObject& leaf = NewGameObject("leaf", &middle);
    leaf.GetTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    BoxCollider& box = Add<BoxCollider>(leaf);
    ASSERT_EQ(box.GetAttachedRigidbody(), &middleBody);
    // The local pose is relative to the body that holds the shape. Under the middle body that is
    // only the leaf's own offset.
    ExpectVector(FromKit(box.GetShape()->getLocalPose().p), Vector3f(1.0f, 0.0f, 0.0f));

    // Removing the nearer body moves the collider to the next active ancestor body.
    DestroyObjectHighLevel(&middleBody);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &rootBody);
    // Measured from the root, the offsets of leaf and middle add up: (1, 0, 0) + (0, 2, 0) = (1,
    // 2, 0). A pose left over from the old body would still read (1, 0, 0).
    ExpectVector(FromKit(box.GetShape()->getLocalPose().p), Vector3f(1.0f, 2.0f, 0.0f));

    // Re-parenting under a plain object makes it static.
    GameObject& plain = NewGameObject("plain");
    // Nothing above the plain object has a body, so the search ends empty and the shape goes to a
    // static actor, kind 1 in word2.
    leaf.GetTransform().SetParent(&plain.GetTransform(), kWorldPositionStays);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word2, 1u);

    // Back under the root, then the root's body goes: static again.
    leaf.GetTransform().SetParent(&root.GetTransform(), kWorldPositionStays);
    EXPECT_EQ(box.GetAttachedRigidbody(), &rootBody);
    DestroyObjectHighLevel(&rootBody);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);

    // Deactivating the game object removes the shape; disabling twice does nothing more.
    leaf.SetActive(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    leaf.SetActive(true);
    EXPECT_NE(box.GetShape(), nullptr);
    // This switches the collider alone while its game object stays active. The repeated call has
    // to cope with a shape that is already gone.
    box.SetActiveState(false);
    box.SetActiveState(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    box.SetActiveState(true);
    EXPECT_NE(box.GetShape(), nullptr);
}

TEST_F(ColliderTests, AnInactiveAncestorBodyIsSkipped)
{
    GameObject& root = NewGameObject("root");
    Rigidbody& rootBody = Add<Rigidbody>(root);
    GameObject& middle = NewGameObject("middle", &root);
    Rigidbody& middleBody = Add<Rigidbody>(middle);
    GameObject& leaf = NewGameObject("leaf", &middle);
    BoxCollider& box = Add<BoxCollider>(leaf);
    EXPECT_EQ(box.FindAttachedRigidbody(nullptr), &middleBody);
    // The argument names a body to pass over, so the search climbs past the middle one to the
    // root. It only answers the question: the check below finds the collider still attached to the
    // middle body.
    EXPECT_EQ(box.FindAttachedRigidbody(&middleBody), &rootBody);
    EXPECT_EQ(box.GetAttachedRigidbody(), &middleBody);
}

TEST_F(ColliderTests, IgnoredPairsAreSuppressedAndForgottenOnDeactivation)
{
    GameObject& a = NewGameObject("a");
    GameObject& b = NewGameObject("b");
    BoxCollider& first = Add<BoxCollider>(a);
    BoxCollider& second = Add<BoxCollider>(b);
    // One call marks the pair for both sides, whichever collider it is made on.
    first.SetIgnoring(second, true);
    EXPECT_TRUE(first.IsIgnoring(&second));
    EXPECT_TRUE(second.IsIgnoring(&first));
    // The manager is asked with the filter records rather than the colliders, so this has to
    // happen while both shapes still exist.
    EXPECT_TRUE(manager->GetIgnoreCollision(first.GetShape()->getSimulationFilterData(),
                                            second.GetShape()->getSimulationFilterData()));
    // Deactivating one object forgets the pair on both sides, so the collider that stays active
    // keeps no entry for the other.
    a.SetActive(false);
    EXPECT_FALSE(second.IsIgnoring(&first));
    EXPECT_FALSE(first.IsIgnoring(&second));
}

TEST_F(ColliderTests, StaticPosesFollowTheTransformButNotTheWriteBack)
{
    GameObject& gameObject = NewGameObject("moved");
    SphereCollider& sphere = Add<SphereCollider>(gameObject);
    sphere.SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
    gameObject.GetTransform().SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    // The static pose is the object's position plus the collider's centre: (3, 0, 0) + (0, 0.5,
    // 0).
    ExpectVector(FromKit(sphere.GetShape()->getActor()->getGlobalPose().p), Vector3f(3.0f, 0.5f, 0.0f));
    // With transform messages off, the move to x = 7 does not reach the actor, which stays at x =
    // 3. The messages have to be turned on again before the scale change below, which depends on
    // them.
    manager->SetTransformMessageEnabled(false);
    gameObject.GetTransform().SetPosition(Vector3f(7.0f, 0.0f, 0.0f));
    manager->SetTransformMessageEnabled(true);
    ExpectVector(FromKit(sphere.GetShape()->getActor()->getGlobalPose().p), Vector3f(3.0f, 0.5f, 0.0f));
    gameObject.GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(sphere.GetShape()->getGeometry().radius, 1.0f);
    // The scale change takes the pose from the transform again, so the missed move to x = 7
    // arrives now. The centre scales as well: 0.5 * 2 = 1.
    ExpectVector(FromKit(sphere.GetShape()->getActor()->getGlobalPose().p), Vector3f(7.0f, 1.0f, 0.0f));
}

TEST_F(ColliderTests, MaterialsResolveOrFallBackToTheDefault)
{
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(ProduceObject(PhysicMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The material is produced by hand, so the step that normally follows loading is called here,
    // before its kit material is used.
    material->InitializeAfterLoad(0);
    GameObject& gameObject = NewGameObject("material");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    // The box refers to its material by instance ID, so it can outlive the material and has to
    // look it up again when a shape is built.
    box.SetMaterial(PPtr<PhysicMaterial>(material->GetInstanceID()));
    PhysicsKit::Material* used = nullptr;
    box.GetShape()->getMaterials(&used, 1);
    EXPECT_EQ(used, material->GetMaterial());
    DestroySingleObject(material);
    LogCapture log;
    // The stored ID now names a destroyed object. Rebuilding the shape has to fall back to the
    // default material, and the empty log shows that it does so without a message.
    box.Recreate();
    box.GetShape()->getMaterials(&used, 1);
    EXPECT_EQ(used, GetDefaultKitMaterial());
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ColliderTests, ABodyAddedLaterTakesTheBuiltColliders)
{
    // Attaching to an active game object sets the body up as an activation does, so the built
    // colliders of its hierarchy move onto it at once.
    GameObject& gameObject = NewGameObject("late");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    GameObject& child = NewGameObject("child", &gameObject);
    SphereCollider& sphere = Add<SphereCollider>(child);
    ASSERT_EQ(box.GetAttachedRigidbody(), nullptr);
    Rigidbody& body = Add<Rigidbody>(gameObject);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    // The sphere sits on a child object, so the new body must search the hierarchy below it and
    // not just its own game object.
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &body);
    // Going through inactive and active again must lead to the same attachment as adding the body
    // did.
    gameObject.SetActive(false);
    gameObject.SetActive(true);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    EXPECT_TRUE(body.IsInScene());
}

TEST_F(ColliderTests, StoredFormsOfTheBoxAndTheBody)
{
    BoxCollider box(kMemDefault);
    // The dump pins name, type, order, flags, version and alignment for each stored field, so a
    // change that would alter how saved data is read fails here. The align mark on m_Enabled pads
    // after the two bools, which is the same gap LoadCapsule writes with Align.
    EXPECT_EQ(Dump(ObjectTransferTesting::BuildTree(box, sizeof(BoxCollider)), "meta version align"),
              "BoxCollider Base 0x8000 v2\n"
              "  PPtr<GameObject> m_GameObject 0x10041 v1\n"
              "    int m_FileID 0x10041 v1\n"
              "    SInt64 m_PathID 0x10041 v1\n"
              "  PPtr<PhysicMaterial> m_Material 0x800 v1\n"
              "    int m_FileID 0x800 v1\n"
              "    SInt64 m_PathID 0x800 v1\n"
              "  bool m_IsTrigger 0x800 v1\n"
              "  bool m_Enabled 0x4101 v1 align\n"
              "  Vector3f m_Size 0x200800 v1\n"
              "    float x 0x800 v1\n"
              "    float y 0x800 v1\n"
              "    float z 0x800 v1\n"
              "  Vector3f m_Center 0x200000 v1\n"
              "    float x 0x0 v1\n"
              "    float y 0x0 v1\n"
              "    float z 0x0 v1\n");
    Rigidbody body(kMemDefault);
    // Two bools and a UInt8 take three bytes, so the align mark on m_Interpolate adds one byte and
    // brings the ints after it back to a four-byte boundary.
    EXPECT_EQ(Dump(ObjectTransferTesting::BuildTree(body, sizeof(Rigidbody)), "meta version align"),
              "Rigidbody Base 0x8000 v2\n"
              "  PPtr<GameObject> m_GameObject 0x10041 v1\n"
              "    int m_FileID 0x10041 v1\n"
              "    SInt64 m_PathID 0x10041 v1\n"
              "  float m_Mass 0x800 v1\n"
              "  float m_Drag 0x800 v1\n"
              "  float m_AngularDrag 0x800 v1\n"
              "  bool m_UseGravity 0x800 v1\n"
              "  bool m_IsKinematic 0x0 v1\n"
              "  UInt8 m_Interpolate 0x4000 v1 align\n"
              "  int m_Constraints 0x400001 v1\n"
              "  int m_CollisionDetection 0x0 v1\n");
}

TEST_F(ColliderTests, AShapeTheKitRefusesLeavesNoEmptyStaticActor)
{
    GameObject& gameObject = NewGameObject("huge");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    // The count already includes the static actor that holds this box.
    const uint32_t before = GetDynamicsScene()->getNbActors(PhysicsKit::kSelectRigidStatic);
    // The kit refuses a box of infinite size, so Recreate drops the old shape and gets no new one.
    box.SetSize(Vector3f(INFINITY, 1.0f, 1.0f));
    box.Recreate();
    EXPECT_EQ(box.GetShape(), nullptr);
    // One actor fewer than before: an empty actor left behind would keep the count unchanged.
    EXPECT_EQ(GetDynamicsScene()->getNbActors(PhysicsKit::kSelectRigidStatic), before - 1);
    box.SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    // After the refusal there is no shape, so this call builds one from the valid size, and the
    // static actor count returns to its first value.
    box.CreateShapeIfNeeded();
    EXPECT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(GetDynamicsScene()->getNbActors(PhysicsKit::kSelectRigidStatic), before);
}
