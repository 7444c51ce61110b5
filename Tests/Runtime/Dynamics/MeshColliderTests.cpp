#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/Colliders/CollisionMeshData.h"
#include "Runtime/Dynamics/Colliders/MemoryStream.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace dynamicstest;

namespace
{
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The physics module in its slot, meshes made through the class factory, and colliders on game
// objects of the manager fixture.
class MeshColliderTests : public PhysicsManagerFixture
{
protected:
    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // The runtime's start-up publishes the module; a test main without it gets one here.
        m_Installed = GetPhysicsModule() == nullptr;
        if (m_Installed)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
    }
    void TearDown() override
    {
        PhysicsManagerFixture::TearDown();
        for (Mesh* mesh : meshes)
            DestroySingleObject(mesh);
        meshes.clear();
        if (m_Installed)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
    }

    IPhysics& Module() { return *GetPhysicsModule(); }

    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<int32_t>& indices,
                  int topology = kPrimitiveTriangles, const char* name = "Crate")
    {
        Mesh& mesh = static_cast<Mesh&>(*ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        meshes.push_back(&mesh);
        mesh.SetName(name);
        mesh.SetVertices(positions.data(), uint32_t(positions.size()));
        EXPECT_TRUE(mesh.SetTriangles(indices.data(), uint32_t(indices.size()), 0, topology, Mesh::kMarkCollisionStale));
        return mesh;
    }

    // A unit cube around the origin: 8 corners, 12 triangles.
    Mesh& NewCube(const char* name = "Crate")
    {
        std::vector<Vector3f> corners;
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
        return NewMesh(corners, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5},
                       kPrimitiveTriangles, name);
    }

    MeshCollider& AddMeshCollider(GameObject& gameObject, Mesh& mesh, bool convex)
    {
        auto& collider = static_cast<MeshCollider&>(*AddComponent(gameObject, MeshCollider::kClassID));
        collider.SetConvex(convex);
        collider.SetMesh(mesh.GetInstanceID());
        return collider;
    }

    Rigidbody& AddBody(GameObject& gameObject, bool kinematic)
    {
        auto& body = static_cast<Rigidbody&>(*AddComponent(gameObject, Rigidbody::kClassID));
        body.SetIsKinematic(kinematic);
        return body;
    }

    std::vector<Mesh*> meshes;

private:
    bool m_Installed = false;
};

// A turn about the z axis, in radians.
Quaternionf TurnZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
}

PhysicsKit::Vec3 ShapeScale(const MeshCollider& collider)
{
    return collider.GetShape()->getGeometry().meshScale.scale;
}
} // namespace

// --- The byte stream ---

TEST(MemoryStream, GrowsByAPageOrTwiceTheWriteAndReadsOnlyWhatHoldsData)
{
    struct Case
    {
        std::vector<uint32_t> writes;
        uint32_t capacity;
    };
    const Case cases[] = {
        {{5000}, 10000}, {{100}, 4096}, {{100, 4000}, 8192}, {{4096}, 4096}, {{0}, 4096}, {{3000, 3000}, 8192},
    };
    std::vector<uint8_t> source(10000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 7);
    for (const Case& c : cases)
    {
        MemoryStream stream(nullptr, 0);
        uint32_t total = 0;
        for (uint32_t n : c.writes)
        {
            EXPECT_EQ(stream.write(source.data(), n), n);
            total += n;
        }
        EXPECT_EQ(stream.GetCapacity(), c.capacity) << c.writes[0];
        EXPECT_EQ(stream.GetLength(), total);
        // An owning stream reads back the bytes written, never the rest of its capacity.
        std::vector<uint8_t> back(c.capacity);
        EXPECT_EQ(stream.read(back.data(), c.capacity), total);
        EXPECT_EQ(stream.read(back.data(), 1), 0u);
    }

    uint8_t caller[10];
    for (int i = 0; i < 10; ++i)
        caller[i] = uint8_t(i);
    MemoryStream over(caller, 10);
    EXPECT_FALSE(over.OwnsBuffer());
    uint8_t out[16] = {};
    EXPECT_EQ(over.read(out, 4), 4u);
    EXPECT_EQ(over.read(out + 4, 16), 6u);
    EXPECT_EQ(over.read(out, 1), 0u);
    EXPECT_EQ(std::memcmp(out, caller, 10), 0);
}

// --- Extraction ---

TEST_F(MeshColliderTests, UnsupportedTopologiesAndUnreadableMeshesCookNothingAndSayWhy)
{
    const std::vector<Vector3f> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case
    {
        int topology;
        std::vector<int32_t> indices;
        bool readable;
        std::string message;
    };
    const Case cases[] = {
        {kPrimitiveQuads, {0, 1, 2, 3}, true,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's "
         "Import Settings. , Mesh asset path \"\" Mesh name \"Panel\""},
        {kPrimitiveLines, {0, 1, 2, 3}, true,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". , Mesh asset path \"\" Mesh name \"Panel\""},
        {kPrimitiveTriangles, {0, 1, 2}, false,
         "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. , Mesh asset "
         "path \"\" Mesh name \"Panel\""},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = NewMesh(quad, c.indices, c.topology, "Panel");
        mesh.SetIsReadable(c.readable);
        for (bool convex : {true, false})
        {
            LogCapture log;
            EXPECT_EQ(Module().CreateCollisionMesh(mesh, convex, Matrix4x4f::Identity(), 0), nullptr);
            const std::string text = log.Text();
            EXPECT_EQ(Count(text, c.message), 1u) << text;
            EXPECT_EQ(Count(text, "Failed") + Count(text, "couldn't"), 1u) << text;
        }
    }
    // A sub-mesh with no index data names itself.
    Mesh& bare = static_cast<Mesh&>(*ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    meshes.push_back(&bare);
    bare.SetName("Bare");
    bare.SetVertices(quad.data(), 4);
    bare.SetSubMeshCount(1);
    {
        LogCapture log;
        EXPECT_EQ(Module().CreateCollisionMesh(bare, false, Matrix4x4f::Identity(), 0), nullptr);
        EXPECT_EQ(Count(log.Text(), "Failed getting triangles. Submesh 0 has no indices. , Mesh asset path \"\" Mesh "
                                    "name \"Bare\""),
                  1u)
            << log.Text();
    }

    // A mesh without vertices fails without a word.
    Mesh& empty = NewMesh({}, {});
    LogCapture log;
    EXPECT_EQ(Module().CreateCollisionMesh(empty, false, Matrix4x4f::Identity(), 0), nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MeshColliderTests, ExtractionTurnsStripsIntoTrianglesWeldsAndWarnsOnceOfNonFiniteVertices)
{
    const std::vector<Vector3f> fan = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}};
    Mesh& strip = NewMesh(fan, {0, 1, 2, 2, 3, 4}, kPrimitiveTriangleStrip);
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> triangles;
    dynamic_array<int> remap;
    ASSERT_TRUE(ExtractCollisionMeshData(strip, vertices, triangles, remap));
    EXPECT_EQ(std::vector<uint16_t>(triangles.begin(), triangles.end()), (std::vector<uint16_t>{0, 1, 2, 3, 2, 4}));

    // Vertex 7 is NaN, vertex 8 infinite, and vertex 9 sits on vertex 0.
    std::vector<Vector3f> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    points[7] = Vector3f(nan, 1.0f, 1.0f);
    points.push_back(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
    points.push_back(points[0]);
    Mesh& mesh = NewMesh(points, {9, 1, 2, 1, 3, 2, 0, 4, 1, 1, 4, 5, 0, 2, 4, 2, 6, 4, 7, 6, 5});
    for (bool convex : {true, false})
    {
        LogCapture log;
        void* kitMesh = Module().CreateCollisionMesh(mesh, convex, Matrix4x4f::Identity(), 0);
        ASSERT_NE(kitMesh, nullptr) << convex;
        const std::string text = log.Text();
        EXPECT_EQ(Count(text, "contains a non-finite value"), 1u) << text;
        EXPECT_EQ(Count(text, "Collision mesh vertex at index 7 contains a non-finite value (nan, 1.000000, 1.000000). "
                              "This might cause a crash. , Mesh asset path \"\" Mesh name \"Crate\""),
                  1u)
            << text;
        if (convex)
        {
            // The seven finite corners.
            EXPECT_EQ(static_cast<PhysicsKit::ConvexMesh*>(kitMesh)->getNbVertices(), 7u);
            Module().ReleaseConvexMesh(kitMesh);
        }
        else
        {
            // Vertex 9 welded into vertex 0; the triangle over the NaN vertex is dropped.
            auto* triangleMesh = static_cast<PhysicsKit::TriangleMesh*>(kitMesh);
            EXPECT_EQ(triangleMesh->getNbVertices(), 9u);
            EXPECT_EQ(triangleMesh->getNbTriangles(), 6u);
            EXPECT_EQ(triangleMesh->getTriangles()[0], 0u);
            Module().ReleaseTriangleMesh(kitMesh);
        }
    }
}

// --- The module ---

TEST_F(MeshColliderTests, CookedBytesReadBackAndTheCookingPassLeavesTheParametersAsTheyWere)
{
    Mesh& cube = NewCube();
    for (bool convex : {true, false})
    {
        dynamic_array<uint8_t> bytes;
        Module().CookCollisionMesh(cube, convex, 0, bytes);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(GetCooking()->getParams().midphaseQuantization, 1);
        void* kitMesh = Module().CreateMeshFromCookedData(convex, bytes.data(), bytes.size());
        ASSERT_NE(kitMesh, nullptr);
        if (convex)
        {
            EXPECT_EQ(static_cast<PhysicsKit::ConvexMesh*>(kitMesh)->getNbVertices(), 8u);
            Module().ReleaseConvexMesh(kitMesh);
        }
        else
        {
            EXPECT_EQ(static_cast<PhysicsKit::TriangleMesh*>(kitMesh)->getNbTriangles(), 12u);
            Module().ReleaseTriangleMesh(kitMesh);
        }
        // The other kind, and the bytes cut short, are refused.
        LogCapture log;
        EXPECT_EQ(Module().CreateMeshFromCookedData(!convex, bytes.data(), bytes.size()), nullptr);
        EXPECT_EQ(Module().CreateMeshFromCookedData(convex, bytes.data(), bytes.size() - 4), nullptr);
    }
    Mesh& hidden = NewCube();
    hidden.SetIsReadable(false);
    dynamic_array<uint8_t> bytes;
    bytes.resize(16);
    LogCapture log;
    Module().CookCollisionMesh(hidden, true, 1, bytes);
    EXPECT_TRUE(bytes.empty());
    Module().FreeMemory(nullptr);
    EXPECT_EQ(GetPhysics()->getNbCollisionMeshes(), 0u);
}

TEST_F(MeshColliderTests, RigidBodyStateAndGravityPassThroughTheModule)
{
    GameObject& gameObject = NewGameObject("body");
    Rigidbody& body = AddBody(gameObject, false);
    const RigidbodyState state = {{1, 2, 3}, {0, 0, 0, 1}, {4, 5, 6}, {0.5f, 0, 0}};
    Module().SetRigidbodyState(body, state);
    RigidbodyState back{};
    Module().GetRigidbodyState(body, back);
    EXPECT_EQ(std::memcmp(&back, &state, sizeof(state)), 0);
    EXPECT_EQ(Module().GetRigidbodyVelocity(body).y, 5.0f);
    // Named as a component by libraries that cannot name the body's class; another component is
    // no body.
    EXPECT_EQ(Module().GetComponentBodyVelocity(body).y, 5.0f);
    EXPECT_EQ(Module().GetComponentBodyVelocity(body.GetGameObject().GetTransform()).y, 0.0f);
    EXPECT_EQ(Module().GetGravity().y, -9.81f);
}

// --- The mesh collider ---

TEST_F(MeshColliderTests, PlainScalesUseTheSharedMeshAndShearOrMirroringBakesACopy)
{
    Mesh& cube = NewCube();
    void* const shared[2] = {cube.GetTriangleCollisionMesh(), cube.GetConvexCollisionMesh()};
    ASSERT_NE(shared[0], nullptr);
    ASSERT_NE(shared[1], nullptr);
    struct Case
    {
        const char* name;
        Vector3f parentScale;
        Quaternionf rotation;
        Vector3f scale;
        bool shared;
        Vector3f meshScale;
    };
    const Quaternionf none(0, 0, 0, 1);
    const Quaternionf turned = TurnZ(0.7853982f);
    const Case cases[] = {
        {"uniform", {1, 1, 1}, none, {2, 2, 2}, true, {2, 2, 2}},
        {"rotated non-uniform", {1, 1, 1}, turned, {1, 2, 1}, true, {1, 2, 1}},
        {"sheared", {1, 2, 1}, turned, {1, 1, 1}, false, {1, 1, 1}},
        {"mirrored non-uniform", {1, 1, 1}, none, {-1, 2, 1}, false, {1, 1, 1}},
        // The transform counts a mirroring as a non-uniform scale, so a uniform one bakes too.
        {"mirrored uniform", {1, 1, 1}, none, {-2, -2, -2}, false, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        for (bool convex : {true, false})
        {
            GameObject& parent = NewGameObject("parent");
            parent.GetTransform().SetLocalScale(c.parentScale);
            GameObject& child = NewGameObject("child", &parent);
            child.GetTransform().SetLocalRotation(c.rotation);
            child.GetTransform().SetLocalScale(c.scale);
            MeshCollider& collider = AddMeshCollider(child, cube, convex);
            ASSERT_NE(collider.GetShape(), nullptr) << c.name;
            EXPECT_EQ(collider.IsUsingSharedMesh(), c.shared) << c.name;
            const PhysicsKit::Vec3 scale = ShapeScale(collider);
            EXPECT_NEAR(scale.x, c.meshScale.x, 1e-5f) << c.name;
            EXPECT_NEAR(scale.y, c.meshScale.y, 1e-5f) << c.name;
            EXPECT_NEAR(scale.z, c.meshScale.z, 1e-5f) << c.name;
            const PhysicsKit::Geometry& geometry = collider.GetShape()->getGeometry();
            void* kitMesh = convex ? static_cast<void*>(geometry.convexMesh) : static_cast<void*>(geometry.triangleMesh);
            EXPECT_EQ(kitMesh == (convex ? shared[1] : shared[0]), c.shared) << c.name;
            EXPECT_EQ(GetPhysics()->getNbCollisionMeshes(), c.shared ? 2u : 3u) << c.name;
            // A baked copy goes with the collider's shape.
            DestroyObjectHighLevel(&collider);
            EXPECT_EQ(GetPhysics()->getNbCollisionMeshes(), 2u) << c.name;
        }
    }
}

TEST_F(MeshColliderTests, AShearedUnreadableMeshBuildsNothingAndTriggersMustBeConvex)
{
    Mesh& cube = NewCube();
    cube.SetIsReadable(false);
    GameObject& parent = NewGameObject("parent");
    parent.GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    GameObject& child = NewGameObject("child", &parent);
    child.GetTransform().SetLocalRotation(TurnZ(0.5f));
    {
        LogCapture log;
        MeshCollider& collider = AddMeshCollider(child, cube, true);
        EXPECT_EQ(collider.GetShape(), nullptr);
        EXPECT_GE(Count(log.Text(), "This MeshCollider requires the mesh to be marked as readable in order to be usable "
                                    "with the given transform."),
                  1u);
    }

    Mesh& readable = NewCube("Bumper");
    GameObject& trigger = NewGameObject("trigger");
    MeshCollider& collider = AddMeshCollider(trigger, readable, true);
    collider.SetIsTrigger(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    LogCapture log;
    collider.SetConvex(false);
    EXPECT_EQ(Count(log.Text(), "Triggers on concave MeshColliders are not supported"), 1u);
    EXPECT_TRUE(collider.GetConvex());
    EXPECT_EQ(collider.GetShape()->getGeometryType(), PhysicsKit::kGeometryConvexMesh);

    GameObject& plain = NewGameObject("plain");
    MeshCollider& concave = AddMeshCollider(plain, readable, false);
    concave.SetIsTrigger(true);
    EXPECT_EQ(Count(log.Text(), "Triggers on concave MeshColliders are not supported"), 2u);
    EXPECT_FALSE(concave.GetIsTrigger());
}

TEST_F(MeshColliderTests, AConcaveColliderLeavesANonKinematicBodyAndSaysSoOnceAtTheNextFixedUpdate)
{
    Mesh& cube = NewCube("Deck");
    GameObject& gameObject = NewGameObject("Bridge");
    Rigidbody& body = AddBody(gameObject, true);
    MeshCollider& collider = AddMeshCollider(gameObject, cube, false);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getGeometryType(), PhysicsKit::kGeometryTriangleMesh);
    EXPECT_EQ(collider.GetAttachedRigidbody(), &body);

    LogCapture log;
    body.SetIsKinematic(false);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_EQ(log.Text(), "");
    manager->FixedUpdate();
    const std::string text = log.Text();
    EXPECT_EQ(Count(text, "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Mirel 5."), 1u)
        << text;
    EXPECT_EQ(Count(text, "Scene hierarchy path \"Bridge\", Mesh asset path \"\" Mesh name \"Deck\""), 1u) << text;
    log.Clear();
    manager->FixedUpdate();
    EXPECT_EQ(log.Text(), "");

    // Kinematic again: the shape comes back, and a breach queued meanwhile is taken back.
    body.SetIsKinematic(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    body.SetIsKinematic(false);
    body.SetIsKinematic(true);
    manager->FixedUpdate();
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MeshColliderTests, TheColliderFollowsEditsAndDeletionOfItsMesh)
{
    Mesh& cube = NewCube();
    GameObject& gameObject = NewGameObject("crate");
    MeshCollider& collider = AddMeshCollider(gameObject, cube, true);
    PhysicsKit::Shape* shape = collider.GetShape();
    ASSERT_NE(shape, nullptr);
    collider.SetMesh(cube.GetInstanceID());
    EXPECT_EQ(collider.GetShape(), shape);

    // An edit marks the mesh changed: the same mesh again rebuilds, with a copy of the new positions
    // while the mesh's own physics meshes are stale.
    std::vector<Vector3f> bigger;
    for (int i = 0; i < 8; ++i)
        bigger.push_back(Vector3f((i & 1) ? 2.0f : -2.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 2.0f : -2.0f));
    cube.SetVertices(bigger.data(), 8);
    EXPECT_TRUE(collider.IsMeshChanged());
    collider.SetMesh(cube.GetInstanceID());
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_FALSE(collider.IsMeshChanged());
    EXPECT_FALSE(collider.IsUsingSharedMesh());
    Vector3f centre, extents;
    collider.GetBounds(centre, extents);
    EXPECT_NEAR(extents.x, 2.0f, 1e-4f);

    // A fresh cache is shared again; scale changes follow with the mesh scale.
    cube.GetCollisionShapes().Release();
    cube.GetCollisionShapes().Reset();
    gameObject.GetTransform().SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_TRUE(collider.IsUsingSharedMesh());
    EXPECT_NEAR(ShapeScale(collider).y, 3.0f, 1e-5f);
    collider.GetBounds(centre, extents);
    EXPECT_NEAR(extents.x, 6.0f, 1e-4f);

    DestroySingleObject(&cube);
    meshes.erase(std::find(meshes.begin(), meshes.end(), &cube));
    EXPECT_EQ(collider.GetShape(), nullptr);
}

TEST_F(MeshColliderTests, ResetTakesTheMeshFilterMesh)
{
    Mesh& cube = NewCube();
    GameObject& gameObject = NewGameObject("crate");
    auto& filter = static_cast<MeshFilter&>(*AddComponent(gameObject, MeshFilter::kClassID));
    filter.SetSharedMesh(cube.GetInstanceID());
    auto& collider = static_cast<MeshCollider&>(*AddComponent(gameObject, MeshCollider::kClassID));
    collider.ResetToDefaults();
    EXPECT_EQ(collider.GetMesh().GetInstanceID(), cube.GetInstanceID());
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getGeometryType(), PhysicsKit::kGeometryTriangleMesh);
}


TEST_F(MeshColliderTests, AScaleThatCannotBeCookedKeepsTheSharedMeshInItsShape)
{
    Mesh& cube = NewCube();
    GameObject& parent = NewGameObject("parent");
    GameObject& child = NewGameObject("child", &parent);
    child.GetTransform().SetLocalRotation(TurnZ(0.5f));
    MeshCollider& collider = AddMeshCollider(child, cube, true);
    ASSERT_NE(collider.GetShape(), nullptr);
    ASSERT_TRUE(collider.IsUsingSharedMesh());
    auto* shared = static_cast<PhysicsKit::ConvexMesh*>(cube.GetConvexCollisionMesh());

    // The mesh turns to quads without marking its physics meshes stale; a shear then needs a copy
    // that cannot be cooked.
    const int32_t quads[4] = {0, 1, 3, 2};
    ASSERT_TRUE(cube.SetTriangles(quads, 4, 0, kPrimitiveQuads, 0));
    LogCapture log;
    parent.GetTransform().SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    EXPECT_EQ(Count(log.Text(), "Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1u)
        << log.Text();
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getGeometry().convexMesh, shared);
    EXPECT_TRUE(collider.IsUsingSharedMesh());

    // The collider going leaves the mesh its own reference.
    DestroyObjectHighLevel(&collider);
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    EXPECT_EQ(GetPhysics()->getNbCollisionMeshes(), 1u);
}
