// The static batch's vertex pass against the plainest way to do its main work, in the same run:
// 100 meshes of 650 vertices (positions and normals), each placed by its own rotation and
// translation, combined into one mesh, against a loop that transforms the same positions and
// normals into a preallocated interleaved array. "ratio" = ours / reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Together with kVerticesPerMesh this makes 65,000 combined vertices.
constexpr uint32_t kMeshCount = 100;
constexpr uint32_t kVerticesPerMesh = 650;

struct PlacedVertex
{
    Vector3f position;
    Vector3f normal;
};

void CombineVerticesAgainstPlainLoop(benchmark::State& state)
{
    std::vector<Mesh*> meshes;
    // Kept for the whole run because the reference loop reads these arrays, while the combiner
    // works from the meshes filled with the same data.
    std::vector<std::vector<Vector3f>> positions(kMeshCount), normals(kMeshCount);
    CombineInstanceList instances(kMemTempAlloc);
    for (uint32_t m = 0; m < kMeshCount; ++m)
    {
        positions[m].resize(kVerticesPerMesh);
        normals[m].resize(kVerticesPerMesh);
        for (uint32_t i = 0; i < kVerticesPerMesh; ++i)
        {
            // Adding the mesh number shifts the angle by one radian per mesh, and the factor m + 1
            // below widens x, so no two meshes hold the same shape.
            const float a = float(i) * 0.01f + float(m);
            positions[m][i] = Vector3f(std::cos(a) * float(m + 1), float(i % 25), std::sin(a));
            // The constant 0.5 keeps the vector's length well away from zero before it is
            // normalised.
            normals[m][i] = Normalize(Vector3f(std::cos(a), 0.5f, std::sin(a)));
        }
        Mesh* mesh = MIREL_NEW(Mesh, kMemBaseObject, kMemBaseObject);
        mesh->SetVertices(positions[m].data(), kVerticesPerMesh);
        mesh->SetNormals(normals[m].data(), kVerticesPerMesh);
        meshes.push_back(mesh);
        CombineInstance& instance = instances.push_back();
        // Gives the fields that are not set below their default values.
        instance = CombineInstance();
        instance.mesh = mesh;
        // A quaternion stores the sine and cosine of half the angle, so mesh m turns by 0.01 * m
        // radians about the y axis: mesh 50 has half = 0.25 and turns by 0.5.
        const float half = 0.005f * float(m);
        instance.transform.SetTR(Vector3f(float(m) * 3.0f, 0.0f, float(m % 10)),
                                 Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
    }
    Mesh* target = MIREL_NEW(Mesh, kMemBaseObject, kMemBaseObject);
    std::vector<PlacedVertex> placed(size_t(kMeshCount) * kVerticesPerMesh);
    CompareWithReference(
        state, {.ours = "combine", .reference = "plain_loop", .unitsPerRound = double(placed.size())},
        [&] {
            StaticBatchingCombineVertices(instances, "Batch", *target, true);
            benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
        },
        [&] {
            PlacedVertex* out = placed.data();
            for (uint32_t m = 0; m < kMeshCount; ++m)
            {
                // instances was filled in the same order as positions and normals, so one m
                // selects matching data in all three.
                const Matrix4x4f& matrix = instances[m].transform;
                for (uint32_t i = 0; i < kVerticesPerMesh; ++i, ++out)
                {
                    out->position = matrix.MultiplyPoint3(positions[m][i]);
                    // Normals take the rotation but not the translation. The transforms have no
                    // scale, so the plain matrix keeps them at unit length and no renormalising is
                    // needed.
                    out->normal = matrix.MultiplyVector3(normals[m][i]);
                }
            }
            benchmark::DoNotOptimize(placed.data());
            benchmark::ClobberMemory();
        });
    // Meshes are released only after the comparison, since the instances hold plain pointers to
    // them.
    MIREL_DELETE(target, kMemBaseObject);
    for (Mesh* mesh : meshes)
        MIREL_DELETE(mesh, kMemBaseObject);
}
BENCHMARK(CombineVerticesAgainstPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
