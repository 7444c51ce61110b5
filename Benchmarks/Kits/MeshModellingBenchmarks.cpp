// BuildMesh of an editable mesh of 10,000 quad faces (40,000 positions, two materials alternating
// by face): the model's sub-mesh grouping and the writes into the reused engine mesh. The
// reference writes the same vertices and the same indices into a mesh as one sub-mesh, the least
// any build of the model into the engine costs.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/GameAssembly.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"

#include <benchmark/benchmark.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace MM = Kits::MeshModelling;
using SR::Ref;

constexpr int32_t kFaces = 10000;
constexpr int32_t kRowLength = 100;

struct Fixture
{
    Ref<MM::EditableMesh> mesh;
    Ref<ME::Mesh> reference;
    Ref<ME::Mesh::IndexArray> allIndices;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        StartScriptAPIBenchmarkProcess("Mesh Modelling Benchmarks");
        Game::RegisterGameAssembly();
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName);
        RememberScriptingClassLookups();
        bridge_benchmark::InstallPhysicsAndScripts({MM::EditableMesh::StaticClass(), MM::MeshEntity::StaticClass()});

        // A grid of unit quads in the plane z = 0.
        Ref<MM::EditableMesh::PositionArray> positions(MM::EditableMesh::PositionArray::New(kFaces * 4));
        for (int32_t q = 0; q < kFaces; ++q)
        {
            const float x = float(q % kRowLength);
            const float y = float(q / kRowLength);
            (*positions)[4 * q] = ME::Vector3{x, y, 0.0f};
            (*positions)[4 * q + 1] = ME::Vector3{x + 1.0f, y, 0.0f};
            (*positions)[4 * q + 2] = ME::Vector3{x, y + 1.0f, 0.0f};
            (*positions)[4 * q + 3] = ME::Vector3{x + 1.0f, y + 1.0f, 0.0f};
        }
        f.mesh = MM::EditableMesh::CreateFromQuads(positions);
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
} // namespace
