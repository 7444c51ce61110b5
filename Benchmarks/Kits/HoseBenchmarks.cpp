// One rebuild of the default hose (45 segments of an 8-sided ring, caps: 416 vertices, 2,208
// indices) hung between two end objects, the far one moved before each rebuild, as a frame after
// a move does it: the curve between the ends, the rings and the upload. The reference is the
// upload alone: the same vertices, UVs and indices written into a mesh of its own, with the
// normals and bounds recalculated, the least any rebuild of this tube into the engine costs.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Kits/Splines/Hose/Hose.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"

#include <benchmark/benchmark.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace KS = Kits::Splines;
using SR::Ref;

Ref<ME::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<ME::GameObject>(static_cast<ME::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

struct Fixture
{
    Ref<KS::Hose> hose;
    Ref<ME::GameObject> end;
    Ref<ME::Mesh> reference;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        bridge_benchmark::OpenGameAssembly("Hose Benchmarks");
        bridge_benchmark::InstallPhysicsAndScripts({});
        Ref<ME::GameObject> object = MakeObject("Hose");
        object->AddComponent<ME::MeshFilter>();
        f.hose = SR::RefCast<KS::Hose>(object->AddComponent(SR::TypeOf<KS::Hose>()));
        Ref<ME::GameObject> start = MakeObject("Start");
        f.end = MakeObject("End");
        f.end->get_transform()->set_position(ME::Vector3{1.0f, -0.5f, 3.0f});
        f.hose->startObject = start;
        f.hose->endObject = f.end;
        f.hose->autoRebuild = false;
        f.hose->PrepareMesh();
        f.reference = Ref<ME::Mesh>(SR::New<ME::Mesh>());
        return f;
    }();
    return fixture;
}

void BM_HoseRebuildBetweenMovingEnds(benchmark::State& state)
{
    Fixture& f = GetFixture();
    BenchmarkComparison comparison(
        state, {.ours = "hose_rebuild", .reference = "mesh_upload", .unit = BenchmarkUnit::kMicroseconds});
    float x = 1.0f;
    for (auto _ : state)
    {
        // Untimed: the far end moves a little, so that every rebuild hangs a new curve.
        x = x > 2.0f ? 1.0f : x + 0.01f;
        f.end->get_transform()->set_position(ME::Vector3{x, -0.5f, 3.0f});
        comparison.TimeOurs([&] { f.hose->BuildHose(); });
        comparison.TimeReference([&] {
            f.reference->Clear();
            f.reference->set_subMeshCount(1);
            f.reference->set_vertices(f.hose->vertices);
            f.reference->set_uv(f.hose->uvs);
            f.reference->set_triangles(f.hose->triangles);
            f.reference->RecalculateNormals();
            f.reference->RecalculateBounds();
        });
    }
    comparison.Report();
    state.counters["vertices"] = f.hose->vertexCount;
    state.counters["indices"] = f.hose->triangles->GetLength();
}
BENCHMARK(BM_HoseRebuildBetweenMovingEnds)->Unit(benchmark::kMicrosecond);
} // namespace
