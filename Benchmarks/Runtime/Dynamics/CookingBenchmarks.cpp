// Cooking the collision meshes of a 20,000-triangle mesh (a sphere of 10,302 vertices with its
// seams and poles, as a model comes) through the physics module, convex and triangle, against
// Bullet's own work on the same points: its hull computer, and its quantised tree over the mesh's
// triangles. Ours also extracts, welds, cleans, writes and reads back the cooked bytes.
// "ratio" = ours / reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// MakeSphere lays out kRings + 2 rows of kSegments + 1 vertices, 102 * 101 = 10,302, so every
// index fits in 16 bits. Raising either count must keep that product at or below 65,536.
constexpr int kRings = 100;
constexpr int kSegments = 100;
constexpr int kTriangles = 2 * kRings * kSegments;

struct SphereMesh
{
    // Owned by whoever called MakeSphere: the struct has no destructor, so each benchmark ends
    // with MIREL_DELETE under the same label the mesh was made with.
    Mesh* mesh = nullptr;
    std::vector<Vector3f> positions;
    // The same triangles as in mesh, narrowed to 16 bits for Bullet, which reads this array in
    // place.
    std::vector<uint16_t> indices;
};

SphereMesh MakeSphere()
{
    SphereMesh sphere;
    for (int ring = 0; ring <= kRings + 1; ++ring)
    {
        const float theta = 3.14159265f * float(ring) / float(kRings + 1);
        for (int segment = 0; segment <= kSegments; ++segment)
        {
            // Segments 0 and 100 land on practically the same point, so each row carries its seam
            // twice, and all 101 vertices of row 0 lie on the pole.
            const float phi = 6.2831853f * float(segment) / float(kSegments);
            sphere.positions.push_back(
                Vector3f(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
        }
    }
    std::vector<int32_t> triangles;
    // Each band adds 100 * 6 = 600 indices, so the 60,000 wanted are reached after 100 bands and
    // the size test ends the loop.
    for (int ring = 0; ring < kRings + 1 && int(triangles.size()) < 3 * kTriangles; ++ring)
    {
        for (int segment = 0; segment < kSegments; ++segment)
        {
            // The quad between this row and the next: ring 1, segment 0 gives a = 101, b = 102, c
            // = 202, d = 203, hence triangles (101, 202, 102) and (102, 202, 203), which share the
            // edge b-c and wind the same way.
            const int a = ring * (kSegments + 1) + segment, b = a + 1, c = a + kSegments + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
    triangles.resize(3 * kTriangles);
    for (int32_t index : triangles)
        sphere.indices.push_back(uint16_t(index));
    sphere.mesh = MIREL_NEW(Mesh, kMemBaseObject, kMemBaseObject);
    sphere.mesh->SetVertices(sphere.positions.data(), uint32_t(sphere.positions.size()));
    sphere.mesh->SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0);
    return sphere;
}

// Starts the physics module on first use, so either benchmark can run alone or first; later calls
// find it running and reuse it.
IPhysics& Physics()
{
    if (GetPhysics() == nullptr)
        PhysicsManager::InitializeClass();
    return *GetPhysicsModule();
}

void ConvexCookingAgainstBulletHull(benchmark::State& state)
{
    IPhysics& physics = Physics();
    SphereMesh sphere = MakeSphere();
    CompareWithReference(
        state, {.ours = "cook_convex", .reference = "bullet_hull", .unit = BenchmarkUnit::kMilliseconds},
        [&] {
            // The release is part of the measured work, as the destruction of the hull is on the
            // other side. The flag true asks for a convex mesh, which has its own release call.
            void* mesh = physics.CreateCollisionMesh(*sphere.mesh, true, Matrix4x4f::Identity(), 0);
            benchmark::DoNotOptimize(mesh);
            physics.ReleaseConvexMesh(mesh);
        },
        [&] {
            btConvexHullComputer hull;
            // Bullet walks the floats from the first x in steps of one Vector3f. The two zeros
            // turn shrinking off, so the hull encloses the points exactly as given.
            hull.compute(&sphere.positions[0].x, int(sizeof(Vector3f)), int(sphere.positions.size()), 0.0f, 0.0f);
            benchmark::DoNotOptimize(hull.vertices.size());
        });
    MIREL_DELETE(sphere.mesh, kMemBaseObject);
}
BENCHMARK(ConvexCookingAgainstBulletHull)->Unit(benchmark::kMillisecond);

void TriangleCookingAgainstBulletTree(benchmark::State& state)
{
    IPhysics& physics = Physics();
    SphereMesh sphere = MakeSphere();
    CompareWithReference(
        state, {.ours = "cook_triangles", .reference = "bullet_tree", .unit = BenchmarkUnit::kMilliseconds},
        [&] {
            void* mesh = physics.CreateCollisionMesh(*sphere.mesh, false, Matrix4x4f::Identity(), 0);
            benchmark::DoNotOptimize(mesh);
            physics.ReleaseTriangleMesh(mesh);
        },
        [&] {
            btIndexedMesh part;
            part.m_numTriangles = kTriangles;
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(sphere.indices.data());
            // Three 16-bit indices per triangle, 3 * 2 bytes; it has to change together with the
            // element type of indices and PHY_SHORT.
            part.m_triangleIndexStride = 6;
            part.m_numVertices = int(sphere.positions.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(sphere.positions.data());
            part.m_vertexStride = sizeof(Vector3f);
            part.m_indexType = PHY_SHORT;
            part.m_vertexType = PHY_FLOAT;
            btTriangleIndexVertexArray* array = new btTriangleIndexVertexArray();
            array->addIndexedMesh(part, PHY_SHORT);
            // The first flag asks for quantised bounds, the second builds the tree in the
            // constructor, which is the work being timed.
            btBvhTriangleMeshShape* tree = new btBvhTriangleMeshShape(array, true, true);
            benchmark::DoNotOptimize(tree);
            // The shape keeps a pointer to the array without owning it, so the shape goes first
            // and the array is deleted separately.
            delete tree;
            delete array;
        });
    MIREL_DELETE(sphere.mesh, kMemBaseObject);
}
BENCHMARK(TriangleCookingAgainstBulletTree)->Unit(benchmark::kMillisecond);
} // namespace
