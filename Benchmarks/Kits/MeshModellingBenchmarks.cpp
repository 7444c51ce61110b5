// BuildMesh of an editable mesh of 10,000 quad faces (40,000 positions, two materials alternating
// by face): the model's sub-mesh grouping and the writes into the reused engine mesh. The
// reference writes the same vertices and the same indices into a mesh as one sub-mesh, the least
// any build of the model into the engine costs. Also, with no reference to compare with: the weld
// of a built mesh of 10,000 vertices (a 50 x 50 grid of quads with their own corners, so that
// neighbouring corners coincide and weld to 2,601), and a ray picked against the 10,000-face model.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/GameAssembly.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/FaceUvSettings.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/Operations/MeshPicking.h"
#include "Kits/MeshModelling/Operations/VertexWelder.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Ray.h"

#include <benchmark/benchmark.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace MM = Kits::MeshModelling;
using SR::Ref;

constexpr int32_t kFaces = 10000;
constexpr int32_t kRowLength = 100;
constexpr int32_t kWeldVertices = 10000;
constexpr int32_t kWeldRowLength = 50;

struct Fixture
{
    Ref<MM::EditableMesh> mesh;
    Ref<ME::Mesh> reference;
    Ref<ME::Mesh::IndexArray> allIndices;
    Ref<MM::EditableMesh> weldGrid;
};

// Quads of unit size in the plane z = 0, each with its own four corners, row by row.
Ref<MM::EditableMesh::PositionArray> QuadGrid(int32_t quads, int32_t rowLength)
{
    Ref<MM::EditableMesh::PositionArray> positions(MM::EditableMesh::PositionArray::New(quads * 4));
    for (int32_t q = 0; q < quads; ++q)
    {
        const float x = float(q % rowLength);
        const float y = float(q / rowLength);
        (*positions)[4 * q] = ME::Vector3{x, y, 0.0f};
        (*positions)[4 * q + 1] = ME::Vector3{x + 1.0f, y, 0.0f};
        (*positions)[4 * q + 2] = ME::Vector3{x, y + 1.0f, 0.0f};
        (*positions)[4 * q + 3] = ME::Vector3{x + 1.0f, y + 1.0f, 0.0f};
    }
    return positions;
}

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        StartScriptAPIBenchmarkProcess("Mesh Modelling Benchmarks");
        Game::RegisterGameAssembly();
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName);
        RememberScriptingClassLookups();
        bridge_benchmark::InstallPhysicsAndScripts({MM::EditableMesh::StaticClass(), MM::MeshEntity::StaticClass()});

        f.mesh = MM::EditableMesh::CreateFromQuads(QuadGrid(kFaces, kRowLength));
        f.weldGrid = MM::EditableMesh::CreateFromQuads(QuadGrid(kWeldVertices / 4, kWeldRowLength));
        // World-space texture coordinates: coincident corners match and weld.
        for (const Ref<MM::MeshFace>& face : *f.weldGrid->faces)
            face->uvSettings->worldSpace = true;
        Ref<ME::Material> second(SR::New<ME::Material>(Ref<ME::Shader>()));
        for (int32_t q = 1; q < kFaces; q += 2)
            (*f.mesh->faces)[q]->material = second;
        f.mesh->BuildMesh();

        f.reference = Ref<ME::Mesh>(SR::New<ME::Mesh>());
        f.allIndices = Ref<ME::Mesh::IndexArray>(ME::Mesh::IndexArray::New(kFaces * 6));
        for (int32_t q = 0; q < kFaces; ++q)
        {
            const int32_t o = 4 * q;
            const int32_t order[6] = {o, o + 1, o + 2, o + 1, o + 3, o + 2};
            for (int32_t i = 0; i < 6; ++i)
                (*f.allIndices)[6 * q + i] = order[i];
        }
        return f;
    }();
    return fixture;
}

void BM_EditableMeshBuild10000Faces(benchmark::State& state)
{
    Fixture& f = GetFixture();
    CompareWithReference(
        state, {.ours = "build_mesh", .reference = "plain_mesh_write", .unitsPerRound = 1, .unit = BenchmarkUnit::kMilliseconds},
        [&] { f.mesh->BuildMesh(); },
        [&] {
            f.reference->set_triangles(Ref<ME::Mesh::IndexArray>());
            f.reference->set_vertices(f.mesh->positions);
            f.reference->set_uv(f.mesh->texCoords);
            f.reference->set_triangles(f.allIndices);
        });
    state.counters["sub_meshes"] = f.mesh->CurrentMesh()->get_subMeshCount();
}
BENCHMARK(BM_EditableMeshBuild10000Faces)->Unit(benchmark::kMillisecond);

// Each round welds a freshly built mesh; the build is not timed.
void BM_WeldBuiltMesh10000Vertices(benchmark::State& state)
{
    Fixture& f = GetFixture();
    int32_t welded = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.weldGrid->BuildMesh();
        f.weldGrid->RefreshMesh();
        state.ResumeTiming();
        MM::VertexWelder::WeldCoincident(f.weldGrid);
        welded = f.weldGrid->CurrentMesh()->get_vertexCount();
    }
    state.counters["vertices_before"] = kWeldVertices;
    state.counters["vertices_after"] = welded;
}
BENCHMARK(BM_WeldBuiltMesh10000Vertices)->Unit(benchmark::kMillisecond);

// A ray straight down onto the middle of the 10,000-face grid, nearest hit of all faces.
void BM_PickRayAgainst10000Faces(benchmark::State& state)
{
    Fixture& f = GetFixture();
    ME::Ray ray{};
    ray.RaySetOrigin(ME::Vector3{50.5f, 50.5f, -10.0f});
    ray.RaySetDirection(ME::Vector3{0.0f, 0.0f, 1.0f});
    Ref<MM::MeshRayHit> hit;
    bool hitSomething = false;
    for (auto _ : state)
    {
        hitSomething = MM::MeshPicking::Raycast(ray, f.mesh, hit, MM::RayCulling::CullNone, 1000.0f);
        benchmark::DoNotOptimize(hitSomething);
    }
    state.counters["hit"] = hitSomething ? 1 : 0;
}
BENCHMARK(BM_PickRayAgainst10000Faces)->Unit(benchmark::kMillisecond);
} // namespace
