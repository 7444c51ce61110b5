/*
 * Exercises the script-side physics API against real engine objects, comparing what a script would
 * read with what the native physics state holds. Each test builds colliders through the fixture,
 * reaches them through their script twins, and calls queries, property accessors or
 * collision-record builders. The fixture publishes the physics module if none is present and takes
 * it down again afterwards, after the base teardown has run. Collision callbacks run inside a
 * script class that copies plain values into a shared static list, which the fixture empties
 * around each test. Compile-time checks tie the script record layouts to the structs that the
 * bridge fills.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/CollisionEvents.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKitHost.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Physics/PhysicsCollisionScripting.h"
#include "Runtime/Physics/PhysicsQueryScripting.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/Collision.h"
#include "ScriptAPI/Physics/Physics.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gc/gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using script_api_test::Raised;

// Passed as the distance limit when a query should have no far end.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The script side's records are the layouts the bridge writes.
static_assert(offsetof(ME::Collision, m_Impulse) == kScriptingCollisionFieldsOffset);
// Nested fields are checked as the base offset plus their offset in ScriptingCollisionFields, so
// reordering either struct stops the build instead of making a script read one field as another.
static_assert(offsetof(ME::Collision, m_RelativeVelocity) ==
              kScriptingCollisionFieldsOffset + offsetof(ScriptingCollisionFields, relativeVelocity));
static_assert(offsetof(ME::Collision, m_Rigidbody) == kScriptingCollisionFieldsOffset + offsetof(ScriptingCollisionFields, rigidbody));
static_assert(offsetof(ME::Collision, m_Collider) == kScriptingCollisionFieldsOffset + offsetof(ScriptingCollisionFields, collider));
static_assert(offsetof(ME::Collision, m_Contacts) == kScriptingCollisionFieldsOffset + offsetof(ScriptingCollisionFields, contacts));
// Contact points sit side by side in an array, so the size check further down matters as much as
// the offsets: a different element size would misplace every contact after the first.
static_assert(offsetof(ME::ContactPoint, m_ThisColliderInstanceID) == offsetof(ScriptingContactPoint, thisColliderInstanceID));
static_assert(offsetof(ME::ContactPoint, m_OtherColliderInstanceID) == offsetof(ScriptingContactPoint, otherColliderInstanceID));
static_assert(sizeof(ME::ContactPoint) == sizeof(ScriptingContactPoint));

ME::Vector3 V(float x, float y, float z)
{
    return ME::Vector3{x, y, z};
}

ME::Ray RayOf(const ME::Vector3& origin, const ME::Vector3& direction)
{
    ME::Ray ray;
    ray.m_Origin = origin;
    ray.m_Direction = direction;
    return ray;
}

// Compares bit-for-bit results rather than near ones, because callers use it for two calls that
// should end in the same query. The collider is compared by object identity, so two different
// twins would not pass as equal.
void ExpectSameHit(const ME::RaycastHit& a, const ME::RaycastHit& b)
{
    EXPECT_EQ(a.m_Point.x, b.m_Point.x);
    EXPECT_EQ(a.m_Point.y, b.m_Point.y);
    EXPECT_EQ(a.m_Point.z, b.m_Point.z);
    EXPECT_EQ(a.m_Normal.x, b.m_Normal.x);
    EXPECT_EQ(a.m_Normal.y, b.m_Normal.y);
    EXPECT_EQ(a.m_Normal.z, b.m_Normal.z);
    EXPECT_EQ(a.m_FaceID, b.m_FaceID);
    EXPECT_EQ(a.m_Distance, b.m_Distance);
    EXPECT_EQ(a.m_UV.x, b.m_UV.x);
    EXPECT_EQ(a.m_UV.y, b.m_UV.y);
    EXPECT_EQ(a.m_Collider.GetObject(), b.m_Collider.GetObject());
}

// What a script's OnCollisionEnter saw, copied out at once (the collector cannot see into a
// std::vector).
struct SeenCollision
{
    // The defaults describe a callback that got a null record: the handler then changes nothing
    // but received and recordIsNull.
    bool received = false;
    bool recordIsNull = true;
    int32_t contactCount = 0;
    int32_t otherColliderID = 0;
    bool otherBodyIsNull = true;
    int32_t firstThisColliderID = 0;
    int32_t firstOtherColliderID = 0;
    ME::Vector3 impulse{};
};

// A function-local static, because the probe instance is created by the script runtime and the
// test has no direct way to hand it a list. SetUp and TearDown clear it so that entries do not
// leak between tests.
std::vector<SeenCollision>& Seen()
{
    static std::vector<SeenCollision> seen;
    return seen;
}

// Script behaviour whose collision handler records what it was given. It keeps instance IDs and
// numbers instead of references, so the stored entries hold nothing the collector would have to
// know about.
class CollisionProbe : public ME::MonoBehaviour
{
    MIREL_CLASS(CollisionProbe, ME::MonoBehaviour, "Game", "CollisionProbe")
    void OnCollisionEnter(Ref<ME::Collision> collision)
    {
        SeenCollision seen;
        seen.received = true;
        seen.recordIsNull = collision.IsNull();
        // Members are read only from a real record; a null one leaves the defaults and is reported
        // through recordIsNull.
        if (!collision.IsNull())
        {
            seen.contactCount = collision->get_contacts()->GetLength();
            seen.otherColliderID = collision->get_collider()->EngineObjectGetInstanceID();
            seen.otherBodyIsNull = collision->get_rigidbody().IsNull();
            seen.impulse = collision->get_impulse();
            // The array may be empty, and indexing element 0 would then be out of range.
            if (seen.contactCount > 0)
            {
                const ME::ContactPoint& first = (*collision->get_contacts().Get())[0];
                seen.firstThisColliderID = first.m_ThisColliderInstanceID;
                seen.firstOtherColliderID = first.m_OtherColliderInstanceID;
            }
        }
        // An entry is added even for a null record, so a test can tell "called with null" from
        // "not called".
        Seen().push_back(seen);
    }
};

void RegisterPhysicsTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<CollisionProbe>(image);
}

// A physics manager in its slot with the physics module published, and the colliders made here
// seen through their script twins.
class PhysicsScriptTest : public dynamicstest::PhysicsManagerFixture
{
protected:
    // Opens the test assembly so that CollisionProbe can be found as a script class by the tests
    // that add it.
    static void SetUpTestSuite()
    {
        // The static initialiser registers and opens the assembly once per process. A repeated run
        // of the suite reuses the stored result and does not register the same name twice.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIPhysicsTests.dll", &RegisterPhysicsTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIPhysicsTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }

    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // Remembers whether this fixture supplies the module. A module that was already published
        // is left in place by TearDown.
        m_InstalledModule = GetPhysicsModule() == nullptr;
        if (m_InstalledModule)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
        Seen().clear();
    }
    void TearDown() override
    {
        // This is not the mirror of SetUp: the base teardown goes first, while the physics module
        // is still published and the meshes that colliders may use still exist.
        PhysicsManagerFixture::TearDown();
        // Meshes made by NewMesh belong to no game object, so they are destroyed here by hand.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        if (m_InstalledModule)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
        Seen().clear();
    }

    // Builds a cube collider on its own game object. The size is the full edge length, so a box of
    // edge 1 at z 5 has its near face at 5 - 0.5 = 4.5, the distance several tests expect.
    BoxCollider& NativeBox(const Vector3f& position, float size = 1.0f, uint32_t layer = 0)
    {
        GameObject& gameObject = NewGameObject("box");
        gameObject.GetTransform().SetPosition(position);
        gameObject.SetLayer(layer);
        auto& box = static_cast<BoxCollider&>(*AddComponent(gameObject, BoxCollider::kClassID));
        box.SetSize(Vector3f(size, size, size));
        return box;
    }
    // Gives the script twin of an engine object. The default type suits colliders; the camera test
    // names ME::Camera explicitly. The leading :: picks the engine's Object, not a script-side
    // one.
    template <class T = ME::Collider>
    static Ref<T> Twin(::Object& object)
    {
        return Ref<T>::FromObject(ObjectToScriptingObject(&object));
    }
    Ref<ME::Collider> Box(const Vector3f& position, float size = 1.0f, uint32_t layer = 0)
    {
        return Twin(NativeBox(position, size, layer));
    }

    // Creates a mesh and records it in m_Meshes, which makes TearDown its owner; a test must not
    // destroy it as well.
    Mesh& NewMesh()
    {
        Mesh& mesh = static_cast<Mesh&>(*ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(&mesh);
        return mesh;
    }

    bool m_InstalledModule = false;
    std::vector<Mesh*> m_Meshes;
};

// Directions too short to normalise give empty results, and usable ones are scaled to unit length
// before the query.
TEST_F(PhysicsScriptTest, ShortDirectionsQueryNothingAndLongOnesAreNormalised)
{
    Ref<ME::Collider> box = Box(Vector3f(0.0f, 0.0f, 5.0f));
    const ME::Vector3 origin = V(0.0f, 0.0f, 0.0f);
    // The cases are a length of 1e-6, a zero vector, and a vector whose z looks usable but whose
    // x, and therefore length, is NaN. The trace prints z alone, so the NaN case shows up as 1.
    for (const ME::Vector3& tiny : {V(0.0f, 0.0f, 1e-6f), V(0.0f, 0.0f, 0.0f), V(NAN, 0.0f, 1.0f)})
    {
        SCOPED_TRACE(tiny.z);
        Ref<ME::RaycastHitArray> all = ME::Physics::RaycastAll(origin, tiny, kInfinity, -1, ME::QueryTriggerInteraction::UseGlobal);
        // Finding nothing must still yield an array, so that a script can read its length without
        // a null check.
        ASSERT_FALSE(all.IsNull());
        EXPECT_EQ(all->GetLength(), 0);
        Ref<ME::RaycastHitArray> capsules = ME::Physics::CapsuleCastAll(origin, origin, 0.1f, tiny, kInfinity, -1);
        ASSERT_FALSE(capsules.IsNull());
        EXPECT_EQ(capsules->GetLength(), 0);
        // The collider field is cleared even though nothing was queried.
        ME::RaycastHit hit{};
        // A live collider is planted first: a fresh record is already null, and the check after
        // the call would then prove nothing.
        hit.m_Collider = box;
        EXPECT_FALSE(ME::Physics::Raycast(origin, tiny, hit));
        EXPECT_TRUE(hit.m_Collider.IsNull());
        // Planted again because the previous call has just cleared it.
        hit.m_Collider = box;
        EXPECT_FALSE(ME::Physics::CapsuleCast(origin, origin, 0.1f, tiny, hit, kInfinity, -1));
        EXPECT_TRUE(hit.m_Collider.IsNull());
    }

    ME::RaycastHit unit{};
    ME::RaycastHit longer{};
    ASSERT_TRUE(ME::Physics::Raycast(origin, V(0.0f, 0.0f, 1.0f), unit));
    // Dividing (0, 0, 5) by its length 5 gives exactly (0, 0, 1), which is why the two hits can be
    // compared without a tolerance. Unscaled, a limit of 4 would reach z 20 and hit the box, so
    // the later call with that limit would succeed.
    ASSERT_TRUE(ME::Physics::Raycast(origin, V(0.0f, 0.0f, 5.0f), longer));
    ExpectSameHit(unit, longer);
    EXPECT_EQ(unit.m_Collider.GetObject(), box.GetObject());
    EXPECT_NEAR(unit.get_distance(), 4.5f, 1e-4f);
    // The distance is along the unit direction, so a short limit stays short.
    EXPECT_FALSE(ME::Physics::Raycast(origin, V(0.0f, 0.0f, 5.0f), longer, 4.0f));
    Ref<ME::RaycastHitArray> all = ME::Physics::RaycastAll(origin, V(0.0f, 0.0f, 5.0f), kInfinity, -1,
                                                         ME::QueryTriggerInteraction::UseGlobal);
    ASSERT_EQ(all->GetLength(), 1);
    ExpectSameHit((*all.Get())[0], unit);
}

// Overloads called without a mask skip layer 2 for casts but not for OverlapSphere, and an
// explicit mask overrides that choice.
TEST_F(PhysicsScriptTest, LayerTwoIsLeftOutByTheDefaultMasksButNotByTheSphereOverlap)
{
    Ref<ME::Collider> ignored = Box(Vector3f(0.0f, 0.0f, 5.0f), 1.0f, 2);
    const ME::Vector3 origin = V(0.0f, 0.0f, 0.0f);
    const ME::Vector3 forward = V(0.0f, 0.0f, 1.0f);
    ME::RaycastHit hit{};
    EXPECT_FALSE(ME::Physics::Raycast(origin, forward, hit));
    EXPECT_FALSE(ME::Physics::Raycast(RayOf(origin, forward), hit));
    EXPECT_EQ(ME::Physics::RaycastAll(RayOf(origin, forward), kInfinity)->GetLength(), 0);
    EXPECT_EQ(ME::Physics::SphereCastAll(RayOf(origin, forward), 0.25f)->GetLength(), 0);
    // 1 << 2 selects layer 2 alone, showing that the earlier misses came from the default mask and
    // not from the geometry.
    ASSERT_TRUE(ME::Physics::Raycast(origin, forward, hit, kInfinity, 1 << 2));
    EXPECT_EQ(hit.get_collider().GetObject(), ignored.GetObject());

    // No mask is passed here, yet the layer 2 box is reported, unlike in the casts above.
    Ref<ME::Physics::ColliderArray> touching = ME::Physics::OverlapSphere(V(0.0f, 0.0f, 5.0f), 1.0f);
    ASSERT_EQ(touching->GetLength(), 1);
    EXPECT_EQ((*touching.Get())[0].GetObject(), ignored.GetObject());
    EXPECT_EQ(ME::Physics::OverlapSphere(V(0.0f, 50.0f, 0.0f), 1.0f)->GetLength(), 0);
    // -5 is ~4, every bit set except bit 2, so the one box present is masked out; -1 has all bits
    // set and finds it.
    EXPECT_FALSE(ME::Physics::CheckSphere(V(0.0f, 0.0f, 5.0f), 1.0f, -5));
    EXPECT_TRUE(ME::Physics::CheckSphere(V(0.0f, 0.0f, 5.0f), 1.0f, -1));
}

TEST_F(PhysicsScriptTest, SphereCastsAreCapsuleCastsOfZeroLength)
{
    // Edge 2 at z 6 puts the near face at z 5. A sphere of radius 0.5 starting at the origin
    // touches it once its centre has moved 4.5, the distance checked below. The x offset of 0.3
    // keeps the contact away from the box's exact centre.
    Box(Vector3f(0.3f, 0.0f, 6.0f), 2.0f);
    Box(Vector3f(0.0f, 0.0f, 12.0f), 1.0f);
    const ME::Ray ray = RayOf(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 1.0f));
    ME::RaycastHit sphere{};
    ME::RaycastHit capsule{};
    ASSERT_TRUE(ME::Physics::SphereCast(ray, 0.5f, sphere, 20.0f, -1));
    // Both capsule end points are the same, which leaves a sphere of the given radius; the results
    // must then match exactly.
    ASSERT_TRUE(ME::Physics::CapsuleCast(ray.m_Origin, ray.m_Origin, 0.5f, ray.m_Direction, capsule, 20.0f, -1));
    ExpectSameHit(sphere, capsule);
    ME::RaycastHit fromOrigin{};
    ASSERT_TRUE(ME::Physics::SphereCast(ray.m_Origin, 0.5f, ray.m_Direction, fromOrigin, 20.0f, -1));
    ExpectSameHit(fromOrigin, capsule);
    EXPECT_NEAR(sphere.get_distance(), 4.5f, 1e-3f);
    EXPECT_EQ(ME::Physics::SphereCastAll(ray, 0.5f)->GetLength(), 2);
    // The second box's near face is at 11.5, so the sphere would reach it after 11 units. A limit
    // of 8 keeps just the first box.
    EXPECT_EQ(ME::Physics::SphereCastAll(ray, 0.5f, 8.0f, -1)->GetLength(), 1);
}

// Runs the same ray at a trigger sphere under both values of the manager's setting, with
// interaction numbers inside and outside the enum's known values.
TEST_F(PhysicsScriptTest, TriggerInteractionsOutsideTheThreeKnownOnesFollowTheSetting)
{
    GameObject& gameObject = NewGameObject("trigger");
    gameObject.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    auto& sphere = static_cast<SphereCollider&>(*AddComponent(gameObject, SphereCollider::kClassID));
    sphere.SetIsTrigger(true);
    struct Case
    {
        // The manager's own setting, which decides whenever the interaction does not.
        bool settingHitsTriggers;
        int32_t interaction;
        bool hit;
    };
    // Interaction 1 misses and 2 hits whatever the setting is; other numbers follow it. So 7
    // misses with the setting off and hits with it on, and 1 still misses with the setting on.
    const Case cases[] = {{false, 0, false}, {false, 2, true},  {false, 1, false}, {false, 7, false},
                          {false, -1, false}, {true, 7, true},  {true, 1, false},  {true, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interaction);
        // Set again for every case, so no row depends on the one before it.
        manager->SetQueriesHitTriggers(c.settingHitsTriggers);
        ME::RaycastHit hit{};
        EXPECT_EQ(ME::Physics::Raycast(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 1.0f), hit, kInfinity, -1,
                                       static_cast<ME::QueryTriggerInteraction>(c.interaction)),
                  c.hit);
        // Checks the native conversion directly: anything but 1 and 2 becomes
        // kQueryTriggerUseGlobal, including negative numbers and 0 itself.
        EXPECT_EQ(ScriptingTriggerInteraction(c.interaction) == kQueryTriggerUseGlobal,
                  c.interaction != 1 && c.interaction != 2);
    }
}

// Some hit members come from the record itself, others are looked up through the collider at the
// time of the call, so their answers change when the collider gains a body or is destroyed.
TEST_F(PhysicsScriptTest, HitRecordMembersReadTheRecordAndTheCollider)
{
    ME::RaycastHit record{};
    // The stored pair holds the last two barycentric weights and the first is what remains: 1 -
    // 0.25 - 0.5 = 0.25, giving (0.25, 0.25, 0.5).
    record.m_UV = ME::Vector2{0.25f, 0.5f};
    const ME::Vector3 barycentric = record.get_barycentricCoordinate();
    EXPECT_EQ(barycentric.x, 0.25f);
    EXPECT_EQ(barycentric.y, 0.25f);
    EXPECT_EQ(barycentric.z, 0.5f);
    // Without a collider there is nothing to read through.
    EXPECT_TRUE(record.get_rigidbody().IsNull());
    EXPECT_TRUE(record.get_transform().IsNull());
    // Zero even though m_UV is set, because texture coordinates need a mesh to interpolate over
    // and the raw weights are not returned in their place.
    EXPECT_EQ(record.get_textureCoord().x, 0.0f);

    BoxCollider& still = NativeBox(Vector3f(0.0f, 0.0f, 5.0f));
    ME::RaycastHit hit{};
    ASSERT_TRUE(ME::Physics::Raycast(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 1.0f), hit));
    // A box has no triangles, which is reported as -1.
    EXPECT_EQ(hit.get_triangleIndex(), -1);
    EXPECT_TRUE(hit.get_rigidbody().IsNull());
    // With no body attached, the transform is that of the collider's game object.
    EXPECT_EQ(hit.get_transform().GetObject(), ObjectToScriptingObject(&still.GetGameObject().GetTransform()));
    const ME::Vector2 onBox = hit.get_textureCoord();
    EXPECT_EQ(onBox.x, 0.0f);
    EXPECT_EQ(onBox.y, 0.0f);

    // A body on the collider's game object: the hit names it and its transform.
    Rigidbody& body = static_cast<Rigidbody&>(*AddComponent(still.GetGameObject(), Rigidbody::kClassID));
    body.SetUseGravity(false);
    ASSERT_TRUE(ME::Physics::Raycast(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 1.0f), hit));
    EXPECT_EQ(hit.get_rigidbody().GetObject(), ObjectToScriptingObject(&body));
    EXPECT_EQ(hit.get_transform().GetObject(), ObjectToScriptingObject(&still.GetGameObject().GetTransform()));
    EXPECT_EQ(hit.get_collider()->get_attachedRigidbody().GetObject(), ObjectToScriptingObject(&body));

    // A destroyed collider reads as null through the hit instead of raising.
    DestroyObjectHighLevel(&still);
    EXPECT_TRUE(hit.get_rigidbody().IsNull());
    EXPECT_TRUE(hit.get_transform().IsNull());
}

// Maps a 20 by 20 square so that the expected texture coordinate follows from the hit position,
// then calls the interpolation directly with chosen weights.
TEST_F(PhysicsScriptTest, TextureCoordinatesComeFromTheMeshColliderTriangle)
{
    Mesh& mesh = NewMesh();
    const Vector3f corners[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Flat u, v pairs in vertex order. They make u = (x + 10) / 20 and v = (z + 10) / 20 across
    // the square.
    const float uvs[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    // Both triangles are wound so that the cross product of their first two edges points to +y,
    // towards the ray coming from above.
    const int32_t indices[] = {0, 2, 1, 0, 3, 2};
    mesh.SetVertices(corners, 4);
    mesh.SetUV(0, uvs, 4);
    ASSERT_TRUE(mesh.SetTriangles(indices, 6, 0, kPrimitiveTriangles, Mesh::kMarkCollisionStale));
    GameObject& ground = NewGameObject("ground");
    auto& collider = static_cast<MeshCollider&>(*AddComponent(ground, MeshCollider::kClassID));
    collider.SetMesh(mesh.GetInstanceID());
    // Without a shape there is nothing for the ray to hit, so the test stops here with the real
    // cause.
    ASSERT_NE(collider.GetShape(), nullptr);

    ME::RaycastHit hit{};
    // Straight down at x 5, z -5: u = 15 / 20 = 0.75 and v = 5 / 20 = 0.25.
    ASSERT_TRUE(ME::Physics::Raycast(V(5.0f, 1.0f, -5.0f), V(0.0f, -1.0f, 0.0f), hit));
    // Just requires that a triangle is named; which index it gets is left open.
    EXPECT_GE(hit.get_triangleIndex(), 0);
    const ME::Vector2 uv = hit.get_textureCoord();
    EXPECT_NEAR(uv.x, 0.75f, 1e-3f);
    EXPECT_NEAR(uv.y, 0.25f, 1e-3f);
    // No second set: the first one answers for channel 1.
    const ME::Vector2 uv2 = hit.get_textureCoord2();
    EXPECT_NEAR(uv2.x, 0.75f, 1e-3f);
    EXPECT_NEAR(uv2.y, 0.25f, 1e-3f);

    // The interpolation itself, and the refusals.
    const Vector2f corner = CalculateHitTextureCoord(&collider, Vector2f(1.0f, 0.0f), 0, 0);
    EXPECT_EQ(corner.x, 1.0f); // vertex 2 of triangle 0
    EXPECT_EQ(corner.y, 1.0f);
    // The mesh has triangles 0 and 1 only. With these weights either one would give a non-zero x
    // (1 for triangle 0, 0.5 for triangle 1), so a zero shows the index was refused and not
    // clamped.
    EXPECT_EQ(CalculateHitTextureCoord(&collider, Vector2f(0.5f, 0.5f), 7, 0).x, 0.0f);
    EXPECT_EQ(CalculateHitTextureCoord(&collider, Vector2f(0.5f, 0.5f), -1, 0).x, 0.0f);
    EXPECT_EQ(CalculateHitTextureCoord(nullptr, Vector2f(0.5f, 0.5f), 0, 0).x, 0.0f);
}

// Reads and writes a collider through its twin, checks the native side after each write, and then
// repeats the calls once the native collider is gone.
TEST_F(PhysicsScriptTest, ColliderMembersAndTheirRefusalOfDestroyedReceivers)
{
    BoxCollider& native = NativeBox(Vector3f(0.0f, 0.0f, 5.0f), 2.0f);
    Ref<ME::Collider> box = Twin(native);
    EXPECT_TRUE(box->get_enabled());
    EXPECT_FALSE(box->get_isTrigger());
    EXPECT_TRUE(box->get_attachedRigidbody().IsNull());
    const ME::Bounds bounds = box->get_bounds();
    EXPECT_NEAR(bounds.m_Center.z, 5.0f, 1e-4f);
    // Extents are half sizes, so an edge of 2 gives 1.
    EXPECT_NEAR(bounds.m_Extents.x, 1.0f, 1e-2f);

    // The collider's own ray: the direction as given, the receiver as the hit's collider.
    ME::RaycastHit hit{};
    // The direction has length 2 on purpose: this call, unlike the Physics queries, is given a
    // direction that is not of unit length and must still hit.
    ASSERT_TRUE(box->Raycast(RayOf(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 2.0f)), hit, kInfinity));
    EXPECT_EQ(hit.m_Collider.GetObject(), box.GetObject());
    // The ray passes at y 10 while the box spans y -1 to 1. The record still holds the collider
    // from the previous hit, so the null check below shows that a miss clears it.
    EXPECT_FALSE(box->Raycast(RayOf(V(0.0f, 10.0f, 0.0f), V(0.0f, 0.0f, 1.0f)), hit, kInfinity));
    EXPECT_TRUE(hit.m_Collider.IsNull());

    box->set_isTrigger(true);
    EXPECT_TRUE(native.GetIsTrigger());
    box->set_enabled(false);
    EXPECT_FALSE(native.GetEnabled());
    EXPECT_FALSE(ME::Physics::CheckSphere(V(0.0f, 0.0f, 5.0f), 0.5f, -1));
    box->set_enabled(true);
    EXPECT_TRUE(native.GetEnabled());

    DestroyObjectHighLevel(&native);
    const std::pair<std::string, std::string> nullReference{"NullReferenceException", ""};
    // The reference itself is not null here: the twin outlives the native collider, and each
    // member has to notice that the engine object behind it is gone.
    EXPECT_EQ(Raised([&] { box->get_enabled(); }), nullReference);
    EXPECT_EQ(Raised([&] { box->set_isTrigger(false); }), nullReference);
    EXPECT_EQ(Raised([&] { box->get_bounds(); }), nullReference);
    EXPECT_EQ(Raised([&] { box->get_attachedRigidbody(); }), nullReference);
    // Planted so the later null check shows that the output record is cleared even when the call
    // ends in an exception.
    hit.m_Collider = box;
    EXPECT_EQ(Raised([&] { box->Raycast(RayOf(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 1.0f)), hit, kInfinity); }), nullReference);
    EXPECT_TRUE(hit.m_Collider.IsNull());
    // A null reference raises the same exception as a destroyed collider.
    EXPECT_EQ(Raised([&] { Ref<ME::Collider>()->get_isTrigger(); }), nullReference);
}

TEST_F(PhysicsScriptTest, GravityAndTheContactOffsetReachTheManager)
{
    // Written through the script API and read from the manager, so a value kept on the script side
    // alone would fail.
    ME::Physics::set_gravity(V(0.0f, -3.0f, 1.0f));
    EXPECT_EQ(manager->GetGravity().y, -3.0f);
    EXPECT_EQ(manager->GetGravity().z, 1.0f);
    ME::Physics::set_defaultContactOffset(0.05f);
    EXPECT_EQ(ME::Physics::get_defaultContactOffset(), 0.05f);
    // Capturing starts before the rejected call; a message logged earlier would not be in its
    // text.
    LogCapture log;
    // Zero is rejected with a log message and no exception, and the offset stays at the 0.05 set
    // before.
    ME::Physics::set_defaultContactOffset(0.0f);
    EXPECT_EQ(ME::Physics::get_defaultContactOffset(), 0.05f);
    EXPECT_NE(log.Text().find("The default contact offset must be greater than zero"), std::string::npos);
}

// Records holding object references cannot be handed to platform calls. Each must raise in both
// directions, with a message naming the field that blocks it.
TEST_F(PhysicsScriptTest, RecordsWithReferencesRefuseMarshalling)
{
    using Direction = ME::MarshalDirection;
    // Both directions must fail with the same text.
    for (Direction direction : {Direction::ToPlatform, Direction::FromPlatform})
    {
        EXPECT_EQ(Raised([&] { ME::RaycastHit::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{
                      "MarshalDirectiveException",
                      "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported."}));
        // The message names one field, m_Rigidbody, although the record also has m_Collider.
        EXPECT_EQ(Raised([&] { ME::Collision::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{
                      "MarshalDirectiveException",
                      "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."}));
        EXPECT_EQ(Raised([&] { ME::ControllerColliderHit::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{"MarshalDirectiveException",
                                                       "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': "
                                                       "Reference type field marshaling is not supported."}));
    }
}

// Fills a native record by hand, without running a simulation step, and converts it twice: once as
// collider0's owner sees it and once, with reversed set, as collider1's owner does.
TEST_F(PhysicsScriptTest, ACollisionRecordIsSeenFromEachReceiversSide)
{
    BoxCollider& a = NativeBox(Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider& b = NativeBox(Vector3f(3.0f, 0.0f, 0.0f));
    Rigidbody& bodyA = static_cast<Rigidbody&>(*AddComponent(a.GetGameObject(), Rigidbody::kClassID));
    CollisionRecord record;
    record.events = 4;
    // Only collider a has a body. The receiver on a's side therefore sees no other body, while the
    // receiver on b's side sees bodyA.
    record.rigidbody0 = &bodyA;
    record.collider0 = &a;
    record.collider1 = &b;
    record.impulse = Vector3f(1.0f, 2.0f, 3.0f);
    record.relativeVelocity = Vector3f(4.0f, 0.0f, 0.0f);
    record.contactCount = CollisionRecord::kMaxContacts;
    // Fills the record to its limit, and gives each point its index as x so that a lost or
    // reordered contact shows.
    for (uint32_t i = 0; i < record.contactCount; ++i)
        record.contacts[i] = {&a, &b, Vector3f(float(i), 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)};

    // What one receiver should see: which collider is its own, which is the other one, and the
    // signs of the vectors.
    struct Side
    {
        bool reversed;
        Collider* own;
        Collider* other;
        Rigidbody* otherBody;
        float velocityX;
        float normalX;
    };
    // From a's side the stored velocity 4 arrives as -4 and the normal 1 is kept; from b's side
    // the velocity stays 4 and the normal becomes -1. Exactly one of the two flips on each side.
    for (const Side& side : {Side{false, &a, &b, nullptr, -4.0f, 1.0f}, Side{true, &b, &a, &bodyA, 4.0f, -1.0f}})
    {
        SCOPED_TRACE(side.reversed);
        record.reversed = side.reversed;
        Ref<ME::Collision> collision = Ref<ME::Collision>::FromObject(
            static_cast<ManagedObject*>(GetPhysicsModule()->CreateCollisionScriptObject(&record)));
        ASSERT_FALSE(collision.IsNull());
        EXPECT_EQ(collision->get_collider().GetObject(), ObjectToScriptingObject(side.other));
        EXPECT_EQ(collision->get_rigidbody().GetObject(), ObjectToScriptingObject(side.otherBody));
        // The impulse is the same from both sides; reversing does not negate it.
        EXPECT_EQ(collision->get_impulse().y, 2.0f);
        EXPECT_EQ(collision->get_relativeVelocity().x, side.velocityX);
        Ref<ME::ContactPointArray> contacts = collision->get_contacts();
        ASSERT_EQ(contacts->GetLength(), 16);
        // A second call must return the same array, not a new copy.
        EXPECT_EQ(contacts.Get(), collision->get_contacts().Get());
        for (int32_t i = 0; i < 16; ++i)
        {
            const ME::ContactPoint& contact = (*contacts.Get())[i];
            EXPECT_EQ(contact.get_point().x, float(i));
            EXPECT_EQ(contact.get_normal().x, side.normalX);
            // The IDs follow the receiver: this is its own collider, so the pair swaps when the
            // record is reversed.
            EXPECT_EQ(contact.m_ThisColliderInstanceID, side.own->GetInstanceID());
            EXPECT_EQ(contact.m_OtherColliderInstanceID, side.other->GetInstanceID());
        }
        // Enumerating a collision walks its contacts.
        Ref<System::Collections::IEnumerator> each = collision->GetEnumerator();
        int32_t walked = 0;
        while (each->MoveNext())
            ++walked;
        EXPECT_EQ(walked, 16);
        // The body's side answers for the body's game object, the static side for its collider's.
        EXPECT_EQ(collision->get_transform().GetObject(), ObjectToScriptingObject(&side.other->GetGameObject().GetTransform()));
        EXPECT_EQ(collision->get_gameObject().GetObject(), ObjectToScriptingObject(&side.other->GetGameObject()));
    }

    // A body destroyed since: the collider's transform.
    Ref<ME::Collision> collision = Ref<ME::Collision>::FromObject(
        static_cast<ManagedObject*>(GetPhysicsModule()->CreateCollisionScriptObject(&record)));
    // The record still has reversed set from the last pass of the loop, so this collision is b's
    // view, with a as the other collider and bodyA as the other body.
    DestroyObjectHighLevel(&bodyA);
    EXPECT_EQ(collision->get_transform().GetObject(), ObjectToScriptingObject(&a.GetGameObject().GetTransform()));
    EXPECT_EQ(collision->get_otherComponent().GetObject(), ObjectToScriptingObject(&a));
    // With the body destroyed and the collider cleared there is nothing left to take a transform
    // from, so the getter raises.
    collision->m_Collider = nullptr;
    EXPECT_EQ(Raised([&] { collision->get_transform(); }), (std::pair<std::string, std::string>{"NullReferenceException", ""}));
}

// The one test here that goes the whole way: a simulated impact, the collision message, the script
// handler, and the values it copied out.
TEST_F(PhysicsScriptTest, AScriptsOnCollisionEnterReceivesTheRecord)
{
    // A script manager in its slot, not started: its class-id table is what accepts a Collision
    // parameter for the collision messages.
    auto* scripts = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(scripts, nullptr);
    SetGlobalManager(kManagerMonoManager, scripts);
    scripts->RebuildClassIdTable();
    // The ground's top is at y 2 and the falling box's underside at 3 - 0.5 = 2.5. At 5 units per
    // second the gap of 0.5 closes in 0.1 seconds.
    BoxCollider& ground = NativeBox(Vector3f(0.0f, 0.0f, 0.0f), 4.0f);
    BoxCollider& falling = NativeBox(Vector3f(0.0f, 3.0f, 0.0f), 1.0f);
    // The script asset made for the probe when it is added lives until the manager goes: the game
    // object that uses it goes first, then the asset, then the manager that caches its class.
    struct Restore
    {
        // Cleanup sits in a destructor because a failing ASSERT returns from the test at once, and
        // the manager slot must be emptied on that path too.
        MonoManager* scripts;
        GameObject* user;
        // A reference, so that erasing changes the fixture's own list and not a copy.
        std::vector<GameObject*>& owned;
        ~Restore()
        {
            // Taken off the list before it is destroyed, so the base teardown does not meet a dead
            // pointer. The object must still be listed, since erasing at end() is undefined.
            owned.erase(std::find(owned.begin(), owned.end(), user));
            DestroyObjectHighLevel(user);
            dynamic_array<Object*> made;
            // Collects every MonoScript alive, not just the probe's.
            Object::FindObjectsOfType(MonoScript::kClassID, made, false);
            for (Object* script : made)
                DestroySingleObject(script);
            // The slot is emptied before the manager is destroyed, so no lookup can return a dead
            // manager.
            SetGlobalManager(kManagerMonoManager, nullptr);
            DestroySingleObject(scripts);
        }
    } restore{scripts, &falling.GetGameObject(), gameObjects};
    Rigidbody& body = static_cast<Rigidbody&>(*AddComponent(falling.GetGameObject(), Rigidbody::kClassID));
    // With gravity off, the box moves by the velocity set next and nothing else.
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(0.0f, -5.0f, 0.0f));
    Ref<ME::GameObject> fallingObject = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&falling.GetGameObject()));
    ASSERT_FALSE(SR::RefCast<CollisionProbe>(fallingObject->AddComponent(SR::TypeOf<CollisionProbe>())).IsNull());
    // Comes after the probe is attached, because it is the probe that brings the collision handler
    // to this object.
    falling.GetGameObject().UpdateSupportedMessages();
    // Stops at the first recorded collision; 60 steps only bound the wait if none ever comes.
    for (int step = 0; step < 60 && Seen().empty(); ++step)
        manager->FixedUpdate();
    // Exactly one entry is expected, and stopping here otherwise keeps the index below in range.
    ASSERT_EQ(Seen().size(), 1u);
    const SeenCollision& seen = Seen()[0];
    ASSERT_FALSE(seen.recordIsNull);
    EXPECT_GT(seen.contactCount, 0);
    EXPECT_LE(seen.contactCount, 16);
    EXPECT_EQ(seen.otherColliderID, ground.GetInstanceID());
    // The ground was given no Rigidbody.
    EXPECT_TRUE(seen.otherBodyIsNull);
    // The probe sits on the falling box, so that box is this and the ground is other.
    EXPECT_EQ(seen.firstThisColliderID, falling.GetInstanceID());
    EXPECT_EQ(seen.firstOtherColliderID, ground.GetInstanceID());
    // Summing absolute values accepts an impulse in any direction and rejects only a zero one.
    EXPECT_GT(std::fabs(seen.impulse.x) + std::fabs(seen.impulse.y) + std::fabs(seen.impulse.z), 0.0f);
}

// Repeats one query many times and checks that the engine and the physics allocator hand out
// nothing more, while the managed heap grows by the result arrays alone.
TEST_F(PhysicsScriptTest, RaycastAllAllocatesOnlyItsArray)
{
    for (float z : {4.0f, 8.0f, 12.0f})
        Box(Vector3f(0.0f, 0.0f, z));
    const ME::Ray ray = RayOf(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 1.0f));
    // This first call also serves as a warm-up: buffers that grow once are already in place before
    // the counters are read.
    Ref<ME::RaycastHitArray> first = ME::Physics::RaycastAll(ray, kInfinity);
    ASSERT_EQ(first->GetLength(), 3);
    // The collector's own size for the block, which includes its rounding, so the expected total
    // matches what it really hands out.
    const size_t arrayBytes = GC_size(first.Get());
    const uint64_t engineBefore = GetThreadAllocationCount();
    const uint64_t kitBefore = GetPhysicsKitHost().allocator.GetAllocationCount();
    // A running total that does not drop when memory is collected, so a collection during the loop
    // does not disturb the difference.
    const size_t managedBefore = GC_get_total_bytes();
    constexpr int kCalls = 1000;
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(ME::Physics::RaycastAll(ray, kInfinity)->GetLength(), 3);
    const size_t managed = GC_get_total_bytes() - managedBefore;
    EXPECT_EQ(GetThreadAllocationCount(), engineBefore);
    EXPECT_EQ(GetPhysicsKitHost().allocator.GetAllocationCount(), kitBefore);
    // The collector counts thread-local allocations a block at a time; anything else allocated per
    // call (a twin, a box) would add at least 16 bytes a call.
    EXPECT_GE(managed, kCalls * arrayBytes - 8192);
    // An extra 16 bytes per call would come to 16000 over the 1000 calls, well past the slack of
    // 8192.
    EXPECT_LE(managed, kCalls * arrayBytes + 8192);
}

// The mouse events' raycast through a camera at the origin: it hits the box in front only through
// the layers in the caller's mask and the culling mask (the event mask is all layers), never layer
// 2; a distance below the float step, a direction too short to point, a ray that misses and a
// missing physics give null.
TEST_F(PhysicsScriptTest, TheCameraRaycastHitsOnlyThroughTheMasksItHonours)
{
    GameObject& cameraObject = NewGameObject("camera");
    AddComponent(cameraObject, ::Camera::kClassID);
    auto* native = cameraObject.QueryComponent<::Camera>();
    ASSERT_NE(native, nullptr);
    Ref<ME::Camera> camera = Twin<ME::Camera>(*native);
    // Kept so that the global interface can be put back at the end of the test.
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    const ME::Ray forward = RayOf(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 2.0f));
    GameObject& boxObject = NativeBox(Vector3f(0.0f, 0.0f, 5.0f)).GetGameObject();
    struct Case
    {
        const char* name;
        ME::Ray ray;
        float distance;
        int32_t layerMask;
        int32_t cullingMask;
        uint32_t boxLayer;
        bool hits;
    };
    // The box's near face is at z 4.5, so a limit of 4 stops short of it while 100 reaches it. ~(1
    // << 3) opens every layer except the box's own. Apart from the first row, each row spoils one
    // condition, so a wrong hit points at the check that failed.
    const Case cases[] = {
        {"every mask open", forward, 100.0f, -1, -1, 3, true},
        {"the caller's mask 0", forward, 100.0f, 0, -1, 3, false},
        {"the caller's mask without the layer", forward, 100.0f, ~(1 << 3), -1, 3, false},
        {"the culling mask without the layer", forward, 100.0f, -1, ~(1 << 3), 3, false},
        {"layer 2", forward, 100.0f, -1, -1, 2, false},
        {"short of the box", forward, 4.0f, -1, -1, 3, false},
        {"below the float step", forward, 1e-8f, -1, -1, 3, false},
        {"a direction too short", RayOf(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 1e-6f)), 100.0f, -1, -1, 3, false},
        {"away from the box", RayOf(V(0.0f, 0.0f, 0.0f), V(0.0f, 1.0f, 0.0f)), 100.0f, -1, -1, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Culling mask and layer are both set for every row, so no row inherits them from the one
        // before.
        camera->set_cullingMask(c.cullingMask);
        boxObject.SetLayer(c.boxLayer);
        Ref<ME::GameObject> hit = camera->RaycastTry(c.ray, c.distance, c.layerMask);
        // Cast to plain addresses so that the twin and a null pointer can share one expression.
        EXPECT_EQ(static_cast<const void*>(hit.GetObject()),
                  c.hits ? static_cast<const void*>(ObjectToScriptingObject(&boxObject)) : nullptr);
        // There is no 2D physics, so the 2D raycast never hits.
        EXPECT_TRUE(camera->RaycastTry2D(c.ray, c.distance, c.layerMask).IsNull());
    }
    // Without the physics' raycasts nothing is tested.
    camera->set_cullingMask(-1);
    // Together with the open mask this restores the first row's setup, which hit, so a null result
    // can come only from the missing interface.
    boxObject.SetLayer(3);
    SetRaycastInterface(nullptr);
    EXPECT_TRUE(camera->RaycastTry(forward, 100.0f, -1).IsNull());
    // The interface is global, so it has to be restored for whatever runs next. The check before
    // it is an EXPECT, which does not return on failure and so cannot skip this line.
    SetRaycastInterface(raycast);
}

} // namespace
