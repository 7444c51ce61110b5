/*
 * Cooks small point and triangle sets into bytes, loads them back as meshes, and checks hulls,
 * mass, refusal of bad bytes, resting contact and ray hits. The cook helpers return plain byte
 * vectors; a ByteStream built from one is handed to physics, and the mesh it creates goes into a
 * Geometry for a shape or for a direct ray. Height fields skip the cooking and are made from
 * samples. Meshes are reference counted: the creator holds one reference and a shape using the
 * mesh holds another.
 */
#include "Platform/PhysicsKit/Cooking.h"
#include "Platform/PhysicsKit/SceneQuery.h"
#include "Tests/Platform/PhysicsKit/PhysicsKitTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace kittest;

namespace
{
// Cooked bytes in a vector: written by the cooker, read back by the factory.
class ByteStream final : public PhysicsKit::OutputStream, public PhysicsKit::InputData
{
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    // Appends at the end and leaves the read position alone, so writing and reading do not disturb
    // each other.
    uint32_t write(const void* source, uint32_t count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    uint32_t read(void* destination, uint32_t count) override
    {
        // The position moves only by what was read, so it stays within the size and this
        // subtraction cannot wrap. With 30 bytes and the position at 24, a read of 12 gives 6 and
        // the next one gives 0.
        const uint32_t available = uint32_t(bytes.size()) - position;
        count = std::min(count, available);
        std::memcpy(destination, bytes.data() + position, count);
        position += count;
        return count;
    }
    uint32_t getLength() const override { return uint32_t(bytes.size()); }
    uint32_t tell() const override { return position; }
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
};

// Three packed floats, 12 bytes: the stride the cook helpers pass for points.
struct Vertex
{
    float x, y, z;
};

// The corners of a box of the given half size.
std::vector<Vertex> BoxCorners(float h)
{
    std::vector<Vertex> corners;
    // The bits of i choose the signs of x, y and z: corner 5 (binary 101) is (h, -h, h). Corners 0
    // to 3 are therefore the face at z = -h, which the damaged-bytes test uses for its two
    // triangles.
    for (int i = 0; i < 8; ++i)
        corners.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
    return corners;
}

// Points on a sphere, n of them, spread by the golden angle.
std::vector<Vertex> SpherePoints(int n, float radius)
{
    std::vector<Vertex> points;
    for (int i = 0; i < n; ++i)
    {
        // The middle of the i-th of n equal slices of height, which cut equal areas from a sphere.
        // For n = 4 the values are 0.75, 0.25, -0.25 and -0.75; the poles are not reached.
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(n);
        const float r = std::sqrt(1.0f - y * y);
        const float phi = 2.39996323f * float(i);
        points.push_back({radius * r * std::cos(phi), radius * y, radius * r * std::sin(phi)});
    }
    return points;
}

class PhysicsKitMeshTests : public KitFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, as the cooker is made on its foundation.
        KitFixture::SetUp();
        cooking = PhysicsKit::CreateCooking(PhysicsKit::kVersion, *foundation, {});
        ASSERT_NE(cooking, nullptr);
    }
    void TearDown() override
    {
        // Released before the base takes down what the cooker was made from. It is null when SetUp
        // failed, since TearDown still runs then.
        if (cooking != nullptr)
            cooking->release();
        KitFixture::TearDown();
    }

    std::vector<uint8_t> CookConvex(const std::vector<Vertex>& points)
    {
        PhysicsKit::ConvexMeshDesc desc;
        desc.points = {points.data(), 12, uint32_t(points.size())};
        desc.flags = PhysicsKit::kConvexComputeConvex;
        ByteStream stream;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        // After a failure the caller still gets whatever was written.
        EXPECT_TRUE(cooking->cookConvexMesh(desc, stream));
        return stream.bytes;
    }

    std::vector<uint8_t> CookTriangles(const std::vector<Vertex>& points, const std::vector<uint16_t>& indices,
                                       uint16_t flags = PhysicsKit::kMesh16BitIndices)
    {
        PhysicsKit::TriangleMeshDesc desc;
        desc.points = {points.data(), 12, uint32_t(points.size())};
        // A triangle is three 16-bit indices, hence the stride of 6. The flags a caller passes
        // must keep kMesh16BitIndices to match; a count that is no multiple of 3 loses its tail.
        desc.triangles = {indices.data(), 6, uint32_t(indices.size() / 3)};
        desc.flags = flags;
        ByteStream stream;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, stream));
        return stream.bytes;
    }

    // A flat 20 m ground of two triangles at y = 0.
    PhysicsKit::TriangleMesh* Ground()
    {
        const std::vector<Vertex> corners = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
        // Both triangles are wound so that their normals, by the right-hand rule, point up (+y).
        // They share the diagonal x = z. The caller owns the returned reference.
        ByteStream stream(CookTriangles(corners, {0, 2, 1, 0, 3, 2}));
        return physics->createTriangleMesh(stream);
    }

    PhysicsKit::Cooking* cooking = nullptr;
};
} // namespace

TEST_F(PhysicsKitMeshTests, ConvexHullOfABoxCarriesItsMassInformation)
{
    std::vector<Vertex> points = BoxCorners(1.0f);
    // Inside points and non-finite points take no part in the hull.
    points.push_back({0.2f, 0.1f, -0.3f});
    points.push_back({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    ByteStream stream(CookConvex(points));
    PhysicsKit::ConvexMesh* mesh = physics->createConvexMesh(stream);
    ASSERT_NE(mesh, nullptr);
    // Ten points went in and the eight corners remain. Six square faces of two triangles each make
    // 12.
    EXPECT_EQ(mesh->getNbVertices(), 8u);
    EXPECT_EQ(mesh->getNbTriangles(), 12u);
    float mass = 0.0f;
    float inertia[9];
    PhysicsKit::Vec3 centre;
    mesh->getMassInformation(mass, inertia, centre);
    // Mass at density 1, that is the volume: 2 x 2 x 2.
    EXPECT_NEAR(mass, 8.0f, 1e-4f);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    // A cube of side 2 and mass 8: m (a^2 + a^2) / 12 about every axis, no products.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(inertia[i], (i % 4 == 0) ? 16.0f / 3.0f : 0.0f, 1e-3f) << i;
    // No tolerance: the bounds must end exactly at the corner, without a margin.
    EXPECT_NEAR(mesh->getLocalBounds().maximum.z, 1.0f, 0.0f);

    // A body of that hull scaled by 2 along x gets twice the mass.
    PhysicsKit::RigidDynamic* body = physics->createRigidDynamic({});
    PhysicsKit::MeshScale scale;
    scale.scale = {2.0f, 1.0f, 1.0f};
    ASSERT_NE(body->createShape(PhysicsKit::Geometry::Convex(mesh, scale), nullptr), nullptr);
    ASSERT_TRUE(PhysicsKit::RigidBodyExt::updateMassAndInertia(*body, 1.0f));
    EXPECT_NEAR(body->getMass(), 16.0f, 1e-3f);
    // Scaled, the box is 4 x 2 x 2. About y the sides along x and z count: 16 (4^2 + 2^2) / 12 =
    // 26.67.
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().y, 16.0f * (16.0f + 4.0f) / 12.0f, 1e-2f);
    body->release();
    mesh->release();
}

TEST_F(PhysicsKitMeshTests, LargeHullsAreReducedToTheVertexLimit)
{
    // Every point on a sphere is a corner of the hull, so none of the 4000 drops out as an inside
    // point and the limit has to act.
    ByteStream stream(CookConvex(SpherePoints(4000, 1.0f)));
    PhysicsKit::ConvexMesh* mesh = physics->createConvexMesh(stream);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->getNbVertices(), 256u);
    // A floor as well as a ceiling, so that a reduction to a handful of vertices fails too.
    EXPECT_GE(mesh->getNbVertices(), 64u);
    float mass = 0.0f;
    float inertia[9];
    PhysicsKit::Vec3 centre;
    // At density 1 the mass is the volume, 4 pi / 3 for the ball. A hull with its corners on the
    // sphere encloses less, so 0.5 of room is left.
    mesh->getMassInformation(mass, inertia, centre);
    // Still nearly the unit ball.
    EXPECT_NEAR(mass, 4.18879f, 0.5f);
    mesh->release();
}

TEST_F(PhysicsKitMeshTests, TriangleCookingDropsDegenerateTrianglesAndKeepsTheRemap)
{
    const std::vector<Vertex> points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // The middle triangle names vertex 1 twice and has no area. The remap leads from a cooked
    // triangle to its input one, so after the drop cooked triangle 1 stands for input triangle 2.
    const std::vector<uint16_t> indices = {0, 1, 2, 1, 1, 3, 0, 2, 3};
    ByteStream stream(CookTriangles(points, indices, PhysicsKit::kMesh16BitIndices | PhysicsKit::kMeshFlipNormals));
    PhysicsKit::TriangleMesh* mesh = physics->createTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    // Stops here on a wrong count, because the lines below read two remap entries and six indices.
    ASSERT_EQ(mesh->getNbTriangles(), 2u);
    EXPECT_EQ(mesh->getTrianglesRemap()[0], 0u);
    EXPECT_EQ(mesh->getTrianglesRemap()[1], 2u);
    // Flipped: the second and third corners swap.
    const std::vector<uint16_t> triangles(mesh->getTriangles(), mesh->getTriangles() + 6);
    EXPECT_EQ(triangles, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(mesh->getTriangleMeshFlags(), PhysicsKit::kMesh16BitIndices | PhysicsKit::kMeshFlipNormals);
    mesh->release();

    // A triangle naming a missing vertex fails the cooking.
    PhysicsKit::TriangleMeshDesc desc;
    // Four points allow indices 0 to 3, so 4 is the first one out of range.
    const std::vector<uint16_t> bad = {0, 1, 4};
    desc.points = {points.data(), 12, 4};
    desc.triangles = {bad.data(), 6, 1};
    desc.flags = PhysicsKit::kMesh16BitIndices;
    ByteStream out;
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, out));
}

TEST_F(PhysicsKitMeshTests, DamagedOrForeignCookedBytesGiveNoMesh)
{
    const std::vector<uint8_t> convex = CookConvex(BoxCorners(1.0f));
    const std::vector<uint8_t> triangles = CookTriangles(BoxCorners(1.0f), {0, 1, 2, 2, 1, 3});
    // Takes the bytes by value, so each case damages its own copy and the cooked originals stay
    // whole for the next one.
    auto patched = [](std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Its square, 1e40, is past the largest float of about 3.4e38.
    const float giant = 1e20f;
    uint32_t nanBits, giantBits;
    // The patches write 32-bit words, so the floats are passed as their bit patterns.
    std::memcpy(&nanBits, &nan, 4);
    std::memcpy(&giantBits, &giant, 4);
    struct Case
    {
        const char* name;
        bool convex;
        std::vector<uint8_t> bytes;
    };
    // The patches rest on the cooked layout: version at byte 4, flags at 8, vertex count at 12,
    // triangle count at 16, vertices from 24 and, after 8 vertices of 12 bytes, indices from 120.
    // There 0x00090000 on a little-endian machine sets the first index to 0 and the second to 9.
    // The remap comes last, where 7 is too high for two input triangles. A change of the cooked
    // format has to be followed here.
    const Case cases[] = {
        {"empty", true, {}},
        {"header only", true, cut(convex, 24)},
        {"one byte short", true, cut(convex, convex.size() - 1)},
        {"one byte more", true, [&] { auto b = convex; b.push_back(0); return b; }()},
        {"triangle bytes as convex", true, triangles},
        {"convex bytes as triangles", false, convex},
        {"another version", true, patched(convex, 4, 2)},
        {"unknown flags", false, patched(triangles, 8, 0x8000)},
        {"vertex count past the bytes", true, patched(convex, 12, 9)},
        {"hull past 256 vertices", true, patched(convex, 12, 300)},
        {"huge triangle count", false, patched(triangles, 16, 0x40000000)},
        {"non-finite vertex", true, patched(convex, 24, nanBits)},
        // Finite, but its hull's inertia and the shape's bounds would overflow.
        {"giant vertex", false, patched(triangles, 24, giantBits)},
        {"index past the vertices", false, patched(triangles, 24 + 8 * 12, 0x00090000)},
        {"remap past the input", false, patched(triangles, triangles.size() - 4, 7)},
    };
    for (const Case& c : cases)
    {
        ByteStream stream(c.bytes);
        // Cleared for each case, so the count of one below shows that this input was reported
        // exactly once.
        errors.reports.clear();
        void* mesh = c.convex ? static_cast<void*>(physics->createConvexMesh(stream))
                              : static_cast<void*>(physics->createTriangleMesh(stream));
        EXPECT_EQ(mesh, nullptr) << c.name;
        ASSERT_EQ(errors.reports.size(), 1u) << c.name;
        EXPECT_EQ(errors.reports[0].code, PhysicsKit::kInvalidParameter) << c.name;
    }
    // A refused mesh must not stay registered either.
    EXPECT_EQ(physics->getNbCollisionMeshes(), 0u);
}

TEST_F(PhysicsKitMeshTests, BodiesRestOnTriangleMeshesAndHeightFieldsThatShapesKeepAlive)
{
    PhysicsKit::TriangleMesh* ground = Ground();
    ASSERT_NE(ground, nullptr);
    PhysicsKit::RigidStatic* floor = physics->createRigidStatic({});
    ASSERT_NE(floor->createShape(PhysicsKit::Geometry::Triangles(ground), nullptr), nullptr);
    scene->addActor(*floor);
    // The creator lets go; the shape keeps the mesh.
    EXPECT_EQ(ground->getReferenceCount(), 2u);
    ground->release();
    EXPECT_EQ(physics->getNbCollisionMeshes(), 1u);

    // Samples left at their defaults make a flat field, so its height comes from the actor's y = 1
    // alone.
    std::vector<PhysicsKit::HeightFieldSample> samples(9);
    PhysicsKit::HeightFieldDesc fieldDesc;
    fieldDesc.nbRows = 3;
    fieldDesc.nbColumns = 3;
    fieldDesc.samples = samples.data();
    PhysicsKit::HeightField* field = physics->createHeightField(fieldDesc);
    ASSERT_NE(field, nullptr);
    PhysicsKit::RigidStatic* terrain = physics->createRigidStatic({{}, {20.0f, 1.0f, 0.0f}});
    // Three samples a side make two cells of 5 m, so the field covers x from 20 to 30 and z from 0
    // to 10. The ball comes down on its middle.
    ASSERT_NE(terrain->createShape(PhysicsKit::Geometry::Terrain(field, 1.0f, 5.0f, 5.0f), nullptr), nullptr);
    scene->addActor(*terrain);

    PhysicsKit::RigidDynamic* box = physics->createRigidDynamic({{}, {0.0f, 2.0f, 0.0f}});
    box->createShape(PhysicsKit::Geometry::Box({0.5f, 0.5f, 0.5f}), nullptr);
    scene->addActor(*box);
    PhysicsKit::RigidDynamic* ball = physics->createRigidDynamic({{}, {25.0f, 3.0f, 5.0f}});
    ball->createShape(PhysicsKit::Geometry::Sphere(0.5f), nullptr);
    scene->addActor(*ball);
    Step(120);
    // Half the box's height above the ground at 0, and below, the ball's radius above the terrain
    // at 1. The box lands across the edge the two ground triangles share.
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 1.5f, 0.05f);

    const PhysicsKit::Bounds3 bounds = terrain->getWorldBounds(1.0f);
    EXPECT_NEAR(bounds.minimum.x, 20.0f, 1e-4f);
    EXPECT_NEAR(bounds.maximum.z, 10.0f, 1e-4f);

    // The last shape going takes the mesh with it.
    floor->release();
    // The one left is the height field, which is counted along with the meshes.
    EXPECT_EQ(physics->getNbCollisionMeshes(), 1u);
    EXPECT_TRUE(errors.reports.empty());
}

// The tessellation bit of the samples picks the diagonal each cell is split along: set, from
// (row, column) to (row + 1, column + 1); clear, the other one. A ray down finds the cell's top
// both against the geometry alone and through the scene, which leaves out the back faces of
// meshes unless asked.
TEST_F(PhysicsKitMeshTests, HeightFieldCellsSplitAlongTheDiagonalTheirSamplesMark)
{
    struct Case
    {
        uint8_t material;
        float expected;
    };
    // At row 0.6, column 0.3 the marked split puts the ray in the triangle (0,0), (1,0), (1,1),
    // whose height equals the column: 0.3. The other split puts it in (0,0), (1,0), (0,1), as 0.6
    // + 0.3 < 1, and that triangle is flat at 0.
    for (const Case& c : {Case{0x80, 0.3f}, Case{0x00, 0.0f}})
    {
        SCOPED_TRACE(int(c.material));
        // Only the far corner (row 1, column 1) is raised, to 1 at this height scale.
        std::vector<PhysicsKit::HeightFieldSample> samples(4);
        for (PhysicsKit::HeightFieldSample& sample : samples)
            sample.materialIndex0 = c.material;
        // Samples are stored row by row, so index 3 is row 1, column 1; 100 times the height scale
        // of 0.01 gives 1.
        samples[3].height = 100;
        PhysicsKit::HeightFieldDesc fieldDesc;
        fieldDesc.nbRows = 2;
        fieldDesc.nbColumns = 2;
        fieldDesc.samples = samples.data();
        PhysicsKit::HeightField* field = physics->createHeightField(fieldDesc);
        ASSERT_NE(field, nullptr);
        const PhysicsKit::Geometry terrain = PhysicsKit::Geometry::Terrain(field, 0.01f, 1.0f, 1.0f);
        PhysicsKit::RaycastHit hit;
        // Rows run along x, columns along z.
        ASSERT_EQ(PhysicsKit::RaycastGeometry({0.6f, 5.0f, 0.3f}, {0.0f, -1.0f, 0.0f}, terrain, {}, 10.0f, 15, 1, &hit), 1u);
        EXPECT_NEAR(5.0f - hit.distance, c.expected, 1e-4f);

        PhysicsKit::RigidStatic* actor = physics->createRigidStatic({});
        ASSERT_NE(actor->createShape(terrain, nullptr), nullptr);
        scene->addActor(*actor);
        PhysicsKit::HitBuffer<PhysicsKit::RaycastHit> closest;
        ASSERT_TRUE(PhysicsKit::Raycast(*scene, {0.6f, 5.0f, 0.3f}, {0.0f, -1.0f, 0.0f}, 10.0f, closest,
                                        PhysicsKit::kHitPosition | PhysicsKit::kHitDistance, {}, nullptr));
        ASSERT_TRUE(closest.hasBlock);
        EXPECT_NEAR(closest.block.position.y, c.expected, 1e-4f);
        // Taken out before the next pass, which puts its own terrain in the same place and would
        // otherwise have this one under its ray too.
        scene->removeActor(*actor);
        actor->release();
        field->release();
    }
}

TEST_F(PhysicsKitMeshTests, RayHitsOnTriangleMeshesNameTheTriangleAndWhereOnIt)
{
    PhysicsKit::TriangleMesh* mesh = Ground();
    ASSERT_NE(mesh, nullptr);
    const PhysicsKit::Geometry ground = PhysicsKit::Geometry::Triangles(mesh);
    const PhysicsKit::Vec3 down{0.0f, -1.0f, 0.0f};
    // One origin on either side of the diagonal x = z, so each of the two triangles is hit once.
    for (const PhysicsKit::Vec3 origin : {PhysicsKit::Vec3{5.0f, 1.0f, -2.0f}, PhysicsKit::Vec3{-5.0f, 1.0f, 2.0f}})
    {
        PhysicsKit::RaycastHit hit;
        ASSERT_EQ(PhysicsKit::RaycastGeometry(origin, down, ground, {}, 10.0f, 15, 1, &hit), 1u);
        EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
        // Checked before the index is used to read the triangle's corners.
        ASSERT_LT(hit.faceIndex, mesh->getNbTriangles());
        // The point is rebuilt from the triangle's corners and the coordinates.
        const uint16_t* triangles = mesh->getTriangles();
        const PhysicsKit::Vec3* vertices = mesh->getVertices();
        const PhysicsKit::Vec3& a = vertices[triangles[3 * hit.faceIndex]];
        const PhysicsKit::Vec3& b = vertices[triangles[3 * hit.faceIndex + 1]];
        const PhysicsKit::Vec3& c = vertices[triangles[3 * hit.faceIndex + 2]];
        // The weights of the three corners add up to 1; u belongs to the second corner and v to
        // the third. For the first ray, on corners (-10, -10), (10, 10) and (10, -10) in x and z,
        // w = 0.25, u = 0.4 and v = 0.35 give back x = 5 and z = -2. Swapped coordinates would
        // miss z.
        const float w = 1.0f - hit.u - hit.v;
        EXPECT_NEAR(w * a.x + hit.u * b.x + hit.v * c.x, origin.x, 1e-3f);
        EXPECT_NEAR(w * a.z + hit.u * b.z + hit.v * c.z, origin.z, 1e-3f);
    }
    mesh->release();
}
