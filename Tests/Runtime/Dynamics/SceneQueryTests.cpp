/*
 * Runs scene queries against small worlds built from boxes, spheres and one triangle mesh, and
 * compares the hits with distances worked out from the shapes' sizes. The fixture makes sure the
 * raycast and physics interfaces exist, then its helpers place colliders that the tests filter by
 * layer, trigger flag and body state. Queries go three ways: through the manager's query buffers,
 * through the raycast interface, and straight at a single collider. The all-hits queries hand back
 * references, so a test reads or copies one result before it runs the next query of that kind.
 * Lists of colliders are sorted by address on both sides before they are compared, because the
 * order of hits is not part of what is checked.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SceneQueries.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace dynamicstest;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
const Vector3f kRight(1.0f, 0.0f, 0.0f);

class SceneQueryTests : public PhysicsManagerFixture
{
protected:
    // The base fixture is set up first, then each interface is installed only if its getter
    // answers null. The two flags record what was installed here, so that TearDown takes away
    // exactly that and leaves an interface the runtime published in place.
    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // The runtime's start-up publishes the interfaces; a test main without it gets them here.
        m_InstalledRaycast = GetRaycastInterface() == nullptr;
        if (m_InstalledRaycast)
            InstallModuleInterface<PhysicsRaycast, IRaycast>(&SetRaycastInterface, kMemPhysics);
        m_InstalledModule = GetPhysicsModule() == nullptr;
        if (m_InstalledModule)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
    }
    void TearDown() override
    {
        // The base fixture goes first, while the meshes and the interfaces still exist; the meshes
        // follow, and the interfaces that SetUp installed go last.
        PhysicsManagerFixture::TearDown();
        for (Mesh* mesh : meshes)
            DestroySingleObject(mesh);
        if (m_InstalledRaycast)
            UninstallModuleInterface<PhysicsRaycast, IRaycast>(&GetRaycastInterface, &SetRaycastInterface, kMemPhysics);
        if (m_InstalledModule)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
    }

    SceneQueryBuffers& Queries() { return manager->GetSceneQueryBuffers(); }

    // A box collider of the given size on a new game object at a position.
    BoxCollider& Box(const Vector3f& position, float size = 1.0f, const char* name = "box")
    {
        // The size is the full edge length, not half of it: a box of size 2 at the origin spans -1
        // to 1 on each axis, and one of size 1 at x = 5 presents its near face at 4.5.
        GameObject& gameObject = NewGameObject(name);
        gameObject.GetTransform().SetPosition(position);
        auto& box = static_cast<BoxCollider&>(*AddComponent(gameObject, BoxCollider::kClassID));
        box.SetSize(Vector3f(size, size, size));
        return box;
    }

    SphereCollider& Sphere(const Vector3f& position, float radius)
    {
        GameObject& gameObject = NewGameObject("sphere");
        gameObject.GetTransform().SetPosition(position);
        auto& sphere = static_cast<SphereCollider&>(*AddComponent(gameObject, SphereCollider::kClassID));
        sphere.SetRadius(radius);
        return sphere;
    }

    // Gives the collider's own game object a body, which makes it a moving collider instead of a
    // static one. Gravity is off so that a step of the world would not pull it away from where the
    // test placed it.
    Rigidbody& Body(Collider& collider)
    {
        auto& body = static_cast<Rigidbody&>(*AddComponent(collider.GetGameObject(), Rigidbody::kClassID));
        body.SetUseGravity(false);
        return body;
    }

    // Sorting by address makes the result independent of hit order. Repeats are kept on purpose,
    // so a collider reported twice shows up as a difference in length or as equal neighbours.
    std::vector<Collider*> HitColliders(const dynamic_array<RaycastHit>& hits)
    {
        std::vector<Collider*> colliders;
        for (const RaycastHit& hit : hits)
            colliders.push_back(hit.collider);
        std::sort(colliders.begin(), colliders.end());
        return colliders;
    }

    // Meshes a test produced itself. A test has to add its mesh here, since TearDown destroys what
    // this list holds.
    std::vector<Mesh*> meshes;

private:
    bool m_InstalledRaycast = false;
    bool m_InstalledModule = false;
};

// Takes its argument by value, so a constant expected list can be passed and stays as it was. The
// order is the one HitColliders produces, which lets the two be compared directly.
std::vector<Collider*> Sorted(std::vector<Collider*> colliders)
{
    std::sort(colliders.begin(), colliders.end());
    return colliders;
}
} // namespace

TEST_F(SceneQueryTests, RaysLeaveOutTheColliderTheyStartInWhileCapsulesReportIt)
{
    // This box contains the ray's origin, while the next one spans 4.5 to 5.5 along x, so a
    // forward query can meet one from within and one from outside.
    BoxCollider& inside = Box(Vector3f(0.0f, 0.0f, 0.0f), 2.0f);
    BoxCollider& ahead = Box(Vector3f(5.0f, 0.0f, 0.0f));
    const Ray ray{Vector3f(0.0f, 0.0f, 0.0f), kRight};

    const dynamic_array<RaycastHit>& rays = Queries().RaycastAll(ray, -1, kQueryTriggerUseGlobal, kInfinity);
    ASSERT_EQ(rays.size(), 1u);
    EXPECT_EQ(rays[0].collider, &ahead);
    EXPECT_NEAR(rays[0].distance, 4.5f, 1e-3f);
    EXPECT_NEAR(rays[0].point.x, 4.5f, 1e-3f);
    // The normal points back against the ray, out of the near face. The face index is -1 because a
    // box has no triangles to name.
    EXPECT_NEAR(rays[0].normal.x, -1.0f, 1e-3f);
    EXPECT_EQ(rays[0].faceIndex, -1);

    RaycastHit closest;
    ASSERT_TRUE(Queries().Raycast(ray, closest, -1, kQueryTriggerUseGlobal, kInfinity));
    EXPECT_EQ(closest.collider, &ahead);
    // The near face is 4.5 away, so a limit of 4 ends the ray before it, and the box around the
    // origin does not count as a hit either.
    EXPECT_FALSE(Queries().Raycast(ray, closest, -1, kQueryTriggerUseGlobal, 4.0f));

    const dynamic_array<RaycastHit>& sweeps =
        Queries().CapsuleCastAll(Vector3f(0.0f, -0.25f, 0.0f), Vector3f(0.0f, 0.25f, 0.0f), kRight, -1,
                                 kQueryTriggerUseGlobal, 100.0f, 0.25f);
    // The capsule has radius 0.25, so its front touches the far box after 4.5 - 0.25 = 4.25. The
    // box it starts in is reported too, with distance 0 and a zero point, and the loop accepts the
    // two hits in either order.
    ASSERT_EQ(sweeps.size(), 2u);
    for (const RaycastHit& hit : sweeps)
    {
        if (hit.collider == &inside)
        {
            EXPECT_EQ(hit.distance, 0.0f);
            EXPECT_EQ(hit.point, Vector3f(0.0f, 0.0f, 0.0f));
        }
        else
        {
            EXPECT_EQ(hit.collider, &ahead);
            EXPECT_NEAR(hit.distance, 4.25f, 2e-2f);
            EXPECT_EQ(hit.barycentric, Vector2f(0.0f, 0.0f));
        }
    }
    // The closest capsule cast drops the start inside; a sphere cast is a capsule of no length.
    ASSERT_TRUE(Queries().CapsuleCast(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), kRight, closest, -1,
                                      kQueryTriggerUseGlobal, 100.0f, 0.5f));
    EXPECT_EQ(closest.collider, &ahead);
    // With radius 0.5 the front surface reaches the near face after 4.5 - 0.5 = 4.
    EXPECT_NEAR(closest.distance, 4.0f, 2e-2f);
}

TEST_F(SceneQueryTests, AllHitsCollectsEveryColliderAlongTheRayBatchAfterBatch)
{
    // The boxes stand at x = 2, 4, 6 and so on up to 600, with gaps between them, so the ray
    // enters each one separately and none contains its origin.
    for (int i = 0; i < 300; ++i)
        Box(Vector3f(2.0f + 2.0f * float(i), 0.0f, 0.0f), 0.5f);
    const dynamic_array<RaycastHit>& hits =
        Queries().RaycastAll({Vector3f(0.0f, 0.0f, 0.0f), kRight}, -1, kQueryTriggerUseGlobal, kInfinity);
    EXPECT_EQ(hits.size(), 300u);
    std::vector<Collider*> colliders = HitColliders(hits);
    // On a sorted list std::unique returns the end only when no two neighbours are equal. Together
    // with the count of 300 this shows that each box was found exactly once.
    EXPECT_EQ(std::unique(colliders.begin(), colliders.end()), colliders.end());

    // The engine's raycast interface appends after what the caller's array holds.
    dynamic_array<RaycastHit> mine(kMemTempAlloc);
    mine.push_back(RaycastHit());
    GetRaycastInterface()->RaycastAll({Vector3f(0.0f, 0.0f, 0.0f), kRight}, -1, kQueryTriggerUseGlobal, mine, 5.0f);
    // Within 5 units lie the near faces at 1.75 and 3.75, while the third box begins at 5.75. Two
    // hits join the one already in the array, and the empty first entry keeps its null collider.
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].collider, nullptr);
}

TEST_F(SceneQueryTests, TriggersLayersAndBodiesThatDetectNothingFollowTheFilterRules)
{
    // Along the ray the trigger spans 1.5 to 2.5, the ghost box 3.5 to 4.5 and the far box 5.5 to
    // 6.5, so each can be singled out by distance.
    SphereCollider& trigger = Sphere(Vector3f(2.0f, 0.0f, 0.0f), 0.5f);
    trigger.SetIsTrigger(true);
    BoxCollider& far = Box(Vector3f(6.0f, 0.0f, 0.0f));
    // Layer 31 is the sign bit of the 32-bit mask. A mask of -1 includes it, 0x7fffffff is every
    // layer except it, and 0x80000000 is that layer alone.
    far.GetGameObject().SetLayer(31);
    BoxCollider& ghost = Box(Vector3f(4.0f, 0.0f, 0.0f));
    Rigidbody& ghostBody = Body(ghost);
    // Turning detection off on the body hides its collider from the queries, which is why the
    // ghost box is in none of the expected lists below.
    ghostBody.SetDetectCollisions(false);
    const Ray ray{Vector3f(0.0f, 0.0f, 0.0f), kRight};

    // With the setting off, the use-global cases must give the same answer as the ignore case.
    manager->SetQueriesHitTriggers(false);
    struct Case
    {
        int32_t mask;
        QueryTriggerInteraction triggers;
        std::vector<Collider*> expected;
    };
    const Case cases[] = {
        {-1, kQueryTriggerUseGlobal, {&far}},
        {-1, kQueryTriggerIgnore, {&far}},
        {-1, kQueryTriggerCollide, {&trigger, &far}},
        {0x7fffffff, kQueryTriggerCollide, {&trigger}},
        {int32_t(0x80000000u), kQueryTriggerUseGlobal, {&far}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HitColliders(Queries().RaycastAll(ray, c.mask, c.triggers, 100.0f)), Sorted(c.expected))
            << "mask " << c.mask << ", triggers " << c.triggers;
        // The sphere reaches from x = 1 to 7 and touches all three colliders, so the overlap has
        // to return the same list as the ray for each mask and trigger mode.
        const dynamic_array<Collider*>& overlaps = Queries().OverlapSphere(Vector3f(4.0f, 0.0f, 0.0f), 3.0f, c.mask, c.triggers);
        EXPECT_EQ(Sorted(std::vector<Collider*>(overlaps.begin(), overlaps.end())), Sorted(c.expected));
    }
    // Trigger interaction 0 reads the setting when the query starts.
    manager->SetQueriesHitTriggers(true);
    RaycastHit hit;
    ASSERT_TRUE(Queries().Raycast(ray, hit, -1, kQueryTriggerUseGlobal, 100.0f));
    EXPECT_EQ(hit.collider, &trigger);
    EXPECT_TRUE(Queries().CheckSphere(Vector3f(2.0f, 0.0f, 0.0f), 0.1f, -1, kQueryTriggerUseGlobal));
    EXPECT_FALSE(Queries().CheckSphere(Vector3f(2.0f, 0.0f, 0.0f), 0.1f, -1, kQueryTriggerIgnore));
    // Only the ghost box is within reach here, since the trigger ends at 2.5. Asking for triggers
    // does not bring back a body that detects nothing.
    EXPECT_FALSE(Queries().CheckSphere(Vector3f(4.0f, 0.0f, 0.0f), 0.1f, -1, kQueryTriggerCollide));
    // A body that detects collisions again is seen again.
    ghostBody.SetDetectCollisions(true);
    // The ghost box and the far box are hit, and the trigger is ignored.
    EXPECT_EQ(Queries().RaycastAll(ray, -1, kQueryTriggerIgnore, 100.0f).size(), 2u);
    // A limit of 4 passes the ghost box's face at 3.5 and stops short of 5.5, so entry 0 is the
    // ghost box without relying on hit order.
    EXPECT_EQ(GetRaycastInterface()->GetHitOwner(Queries().RaycastAll(ray, -1, kQueryTriggerIgnore, 4.0f)[0]),
              &ghost.GetGameObject());
    EXPECT_EQ(GetRaycastInterface()->GetHitOwner(RaycastHit()), nullptr);
}

TEST_F(SceneQueryTests, TheColliderRayTestIgnoresFiltersAndNeedsAShape)
{
    BoxCollider& box = Box(Vector3f(5.0f, 0.0f, 0.0f), 2.0f);
    // Neither the layer nor the trigger flag matters to this call: it takes no mask and no trigger
    // mode, and tests the one collider it is given.
    box.GetGameObject().SetLayer(2);
    box.SetIsTrigger(true);
    RaycastHit hit;
    ASSERT_TRUE(RaycastCollider(box, {Vector3f(0.0f, 0.0f, 0.0f), kRight}, hit, kInfinity));
    EXPECT_EQ(hit.collider, &box);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_EQ(hit.faceIndex, -1);
    // Used as given: a direction of length 2 halves the distance.
    ASSERT_TRUE(RaycastCollider(box, {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f)}, hit, kInfinity));
    // The near face is at x = 4 and each unit of distance covers 2 units of space, so the result
    // is 4 / 2 = 2.
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
    // The origin is the box's centre, and a ray that starts inside gets no hit here either. The
    // next call misses because its limit of 3 is short of the face at 4.
    EXPECT_FALSE(RaycastCollider(box, {Vector3f(5.0f, 0.0f, 0.0f), kRight}, hit, kInfinity));
    EXPECT_FALSE(RaycastCollider(box, {Vector3f(0.0f, 0.0f, 0.0f), kRight}, hit, 3.0f));
    // An inactive collider has no shape to test, so the same ray that hit at the start now misses.
    box.SetActiveState(false);
    EXPECT_FALSE(RaycastCollider(box, {Vector3f(0.0f, 0.0f, 0.0f), kRight}, hit, kInfinity));
}

TEST_F(SceneQueryTests, TriangleMeshHitsNameTheSourceTriangle)
{
    // A degenerate first triangle that cooking drops: the kit's triangles are renumbered.
    Mesh& mesh = static_cast<Mesh&>(*ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Registered before any assertion can leave the test, so TearDown destroys the mesh even when
    // a check fails.
    meshes.push_back(&mesh);
    mesh.SetName("Ground");
    const Vector3f corners[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Triangle 0 repeats corner 1 and has no area. Triangles 1 and 2 split the square along the
    // diagonal from corner 0 to corner 2, and both are wound to face up, towards the rays.
    const int32_t indices[] = {0, 1, 1, 0, 2, 1, 0, 3, 2};
    mesh.SetVertices(corners, 4);
    ASSERT_TRUE(mesh.SetTriangles(indices, 9, 0, kPrimitiveTriangles, Mesh::kMarkCollisionStale));
    GameObject& ground = NewGameObject("ground");
    auto& collider = static_cast<MeshCollider&>(*AddComponent(ground, MeshCollider::kClassID));
    collider.SetMesh(mesh.GetInstanceID());
    ASSERT_NE(collider.GetShape(), nullptr);
    const Vector3f down(0.0f, -1.0f, 0.0f);
    RaycastHit hit;
    ASSERT_TRUE(Queries().Raycast({Vector3f(5.0f, 1.0f, -5.0f), down}, hit, -1, kQueryTriggerUseGlobal, kInfinity));
    // The point (5, -5) lies on the corner 1 side of the diagonal and (-5, 5) on the corner 3
    // side. The expected indices 1 and 2 still count the dropped triangle, so they can be used
    // directly on the mesh's own index list.
    EXPECT_EQ(hit.faceIndex, 1);
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
    ASSERT_TRUE(Queries().Raycast({Vector3f(-5.0f, 1.0f, 5.0f), down}, hit, -1, kQueryTriggerUseGlobal, kInfinity));
    EXPECT_EQ(hit.faceIndex, 2);
    // The coordinates rebuild the point from the triangle's corners 0, 3 and 2.
    const float w = 1.0f - hit.barycentric.x - hit.barycentric.y;
    // The x coordinate weights the triangle's second corner and y its third, with the first taking
    // what remains. For (-5, 5) the weights are 0.25, 0.5 and 0.25: x = -2.5 - 5 + 2.5 = -5 and z
    // = -2.5 + 5 + 2.5 = 5.
    EXPECT_NEAR(w * corners[0].x + hit.barycentric.x * corners[3].x + hit.barycentric.y * corners[2].x, -5.0f, 1e-3f);
    EXPECT_NEAR(w * corners[0].z + hit.barycentric.x * corners[3].z + hit.barycentric.y * corners[2].z, 5.0f, 1e-3f);
}

TEST_F(SceneQueryTests, BatchedRaycastFindsTheClosestSolidHitOfEachSegment)
{
    // The wall spans x = 4 to 6 and the nearer box 2.5 to 3.5. Only the nearer one has a body, so
    // leaving out moving actors changes which of them is closest.
    BoxCollider& wall = Box(Vector3f(5.0f, 0.0f, 0.0f), 2.0f);
    BoxCollider& nearer = Box(Vector3f(3.0f, 0.0f, 0.0f), 1.0f);
    Rigidbody& body = Body(nearer);
    SphereCollider& trigger = Sphere(Vector3f(0.0f, 0.0f, 5.0f), 1.0f);
    trigger.SetIsTrigger(true);

    dynamic_array<RaycastSegment> segments(kMemTempAlloc);
    segments.push_back({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 0.0f, 0.0f)});   // through both boxes
    segments.push_back({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 10.0f)});   // through the trigger
    segments.push_back({Vector3f(4.5f, 0.0f, 0.0f), Vector3f(4.5f, 0.0f, 5e-7f)});   // shorter than 1e-6
    segments.push_back({Vector3f(0.0f, 5.0f, 0.0f), Vector3f(10.0f, 5.0f, 0.0f)});   // above everything
    BatchedRaycastHit results[4];
    IRaycast& raycast = *GetRaycastInterface();
    // Four segments give one result: the trigger is not reported even though the trigger mode asks
    // for it. The return value counts hits, not segments, so segmentIndex is what ties a result to
    // its input.
    ASSERT_EQ(raycast.BatchedRaycast(segments, results, -1, true, 16, kQueryTriggerCollide, false), 1u);
    EXPECT_EQ(results[0].segmentIndex, 0);
    EXPECT_NEAR(results[0].point.x, 2.5f, 1e-3f);
    EXPECT_EQ(results[0].colliderInstanceID, nearer.GetInstanceID());
    EXPECT_EQ(results[0].bodyInstanceID, body.GetInstanceID());
    // Static actors only: the wall, which is its own body.
    ASSERT_EQ(raycast.BatchedRaycast(segments, results, -1, false, 16, kQueryTriggerCollide, false), 1u);
    EXPECT_EQ(results[0].colliderInstanceID, wall.GetInstanceID());
    EXPECT_EQ(results[0].bodyInstanceID, wall.GetInstanceID());
    // With the nearer box left out, the first surface on the segment is the wall's face at 5 - 1 =
    // 4.
    EXPECT_NEAR(results[0].point.x, 4.0f, 1e-3f);
    // A candidate capacity of zero leaves no room for a hit, so the answer is 0.
    EXPECT_EQ(raycast.BatchedRaycast(segments, results, -1, true, 0, kQueryTriggerCollide, false), 0u);
    // A full candidate list drops the rest.
    EXPECT_LE(raycast.BatchedRaycast(segments, results, -1, true, 1, kQueryTriggerCollide, false), 1u);
}

// A static collider on a layer that the matrix keeps from every layer can touch nothing: its shape
// serves the queries alone, out of the simulated world, and a trigger among them is still left out
// by a query that ignores triggers. A body's collider there keeps simulating (the body needs a
// shape in the world to move), and a layer change gives the shape its flags again.
TEST_F(SceneQueryTests, AStaticColliderOnALayerThatMeetsNoLayerServesTheQueriesAlone)
{
    constexpr int32_t kApart = 20;
    constexpr uint32_t kQueryOnly = PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization;
    // The loop includes the layer itself, because a layer that still met its own colliders would
    // not count as meeting none. Layer 0 loses only this one pair and keeps the rest.
    for (int32_t other = 0; other < PhysicsManager::kLayerCount; ++other)
        manager->IgnoreLayerCollision(kApart, other, true);
    ASSERT_TRUE(manager->LayerMeetsNoLayer(kApart));
    EXPECT_FALSE(manager->LayerMeetsNoLayer(0));

    // The message goes out after the layer is set, so whatever handles it reads the new layer when
    // it works out the shape's flags.
    const auto onLayer = [](Collider& collider, int32_t layer) {
        collider.GetGameObject().SetLayer(layer);
        collider.GetGameObject().SendMessage(kOnLayersChanged);
    };
    BoxCollider& solid = Box(Vector3f(5.0f, 0.0f, 0.0f), 1.0f, "solid");
    onLayer(solid, kApart);
    BoxCollider& trigger = Box(Vector3f(10.0f, 0.0f, 0.0f), 1.0f, "trigger");
    trigger.SetIsTrigger(true);
    onLayer(trigger, kApart);
    BoxCollider& carried = Box(Vector3f(15.0f, 0.0f, 0.0f), 1.0f, "carried");
    // The body is added before the layer changes, so the collider already belongs to a moving
    // actor when its flags are chosen again.
    Body(carried);
    onLayer(carried, kApart);
    EXPECT_EQ(solid.GetShape()->getFlags(), kQueryOnly);
    EXPECT_EQ(trigger.GetShape()->getFlags(), kQueryOnly);
    // Only the simulation bit is compared here, whereas the two static colliders must match the
    // query flags exactly, with neither a simulation nor a trigger bit.
    EXPECT_EQ(carried.GetShape()->getFlags() & PhysicsKit::kShapeSimulation, PhysicsKit::kShapeSimulation);

    // The near faces are at 4.5, 9.5 and 14.5. The limit of 12 used below keeps the carried box
    // out, though it is on the same layer.
    const Ray ray{Vector3f(0.0f, 0.0f, 0.0f), kRight};
    const int32_t apartOnly = 1 << kApart;
    EXPECT_EQ(HitColliders(Queries().RaycastAll(ray, apartOnly, kQueryTriggerCollide, 12.0f)),
              Sorted({&solid, &trigger}));
    EXPECT_EQ(HitColliders(Queries().RaycastAll(ray, apartOnly, kQueryTriggerIgnore, 12.0f)),
              Sorted({&solid}));

    onLayer(solid, 0);
    onLayer(trigger, 0);
    // Back on a layer that meets others, the solid collider regains the simulation flag and the
    // trigger regains the trigger flag instead. Moving the solid one away again shows that the
    // change works in both directions.
    EXPECT_EQ(solid.GetShape()->getFlags(), kQueryOnly | PhysicsKit::kShapeSimulation);
    EXPECT_EQ(trigger.GetShape()->getFlags(), kQueryOnly | PhysicsKit::kShapeTrigger);
    onLayer(solid, kApart);
    EXPECT_EQ(solid.GetShape()->getFlags(), kQueryOnly);
}
