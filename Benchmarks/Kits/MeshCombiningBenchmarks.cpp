// The mesh combining kit's two hot paths over 200 source objects of 300 vertices each, all with
// normals, tangents and uvs. The add pass of all 200 into an emptied merger is timed against the
// engine's own CombineMeshes of the same meshes and matrices into one mesh, in the same
// iterations. The refresh of 10 moved objects (a twentieth of the vertices) is timed against that
// add pass; its managed allocations are counted (the source reads hand out copies, the merger's
// buffers are never replaced, which the run checks).
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace MC = Kits::MeshCombining;
using SR::Ref;

constexpr int kObjects = 200;
constexpr int kVertices = 300;
constexpr int kMoved = 10;

Ref<ME::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<ME::GameObject>(static_cast<ME::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

::Mesh& NativeMesh(const Ref<ME::Mesh>& mesh)
{
    return *static_cast<::Mesh*>(static_cast<::Object*>(mesh->EngineObjectGetNativePointer()));
}

Ref<ME::Mesh> GridMesh()
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    auto positions = ME::Mesh::VertexArray::New(kVertices);
    auto normals = ME::Mesh::VertexArray::New(kVertices);
    auto tangents = ME::Mesh::Vector4Array::New(kVertices);
    auto uvs = ME::Mesh::Vector2Array::New(kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        (*positions)[i] = ME::Vector3{float(i % 20), float(i / 20), 0};
        (*normals)[i] = ME::Vector3{0, 0, -1};
        (*tangents)[i] = ME::Vector4{1, 0, 0, 1};
        (*uvs)[i] = ME::Vector2{float(i % 20) / 19.0f, float(i / 20) / 14.0f};
    }
    auto triangles = ME::Mesh::IndexArray::New(19 * 14 * 6);
    int n = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 19; ++x)
        {
            const int a = y * 20 + x;
            for (int corner : {a, a + 20, a + 1, a + 1, a + 20, a + 21})
                (*triangles)[n++] = corner;
        }
    mesh->set_vertices(positions);
    mesh->set_normals(normals);
    mesh->set_tangents(tangents);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    return mesh;
}

struct Fixture
{
    Ref<MC::SingleMeshMerger> merger;
    Ref<MC::MeshMergerBase::GameObjectArray> sources;
    Ref<MC::MeshMergerBase::GameObjectArray> moved;
    Ref<ME::Mesh> combined;
    CombineInstanceList instances{kMemTempAlloc};
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        bridge_benchmark::OpenGameAssembly("Mesh Combining Benchmarks");
        Ref<ME::Material> material(SR::New<ME::Material>(Ref<ME::Shader>()));
        Ref<MC::AtlasResultAsset> atlas = ME::ScriptableObject::CreateInstance<MC::AtlasResultAsset>();
        atlas->bakedMaterials = MC::AtlasResultAsset::MaterialArray::New(1);
        (*atlas->bakedMaterials)[0] = material;
        atlas->bakedMaterialRects = MC::AtlasResultAsset::RectArray::New(1);
        (*atlas->bakedMaterialRects)[0] = ME::RectCtor(0, 0, 0.5f, 0.5f);
        atlas->targetMaterial = material;
        f.sources = MC::MeshMergerBase::GameObjectArray::New(kObjects);
        f.moved = MC::MeshMergerBase::GameObjectArray::New(kMoved);
        for (int i = 0; i < kObjects; ++i)
        {
            Ref<ME::GameObject> object = MakeObject("Source");
            object->get_transform()->set_position(ME::Vector3{float(i % 10) * 25.0f, float(i / 10) * 20.0f, 0});
            Ref<ME::Mesh> mesh = GridMesh();
            object->AddComponent<ME::MeshFilter>()->set_sharedMesh(mesh);
            object->AddComponent<ME::MeshRenderer>()->set_sharedMaterial(material);
            (*f.sources)[i] = object;
            if (i % (kObjects / kMoved) == 0)
                (*f.moved)[i / (kObjects / kMoved)] = object;
            CombineInstance& instance = f.instances.push_back();
            instance = CombineInstance{};
            instance.mesh = &NativeMesh(mesh);
            const ME::Matrix4x4 toWorld = object->get_transform()->get_localToWorldMatrix();
            static_assert(sizeof(toWorld) == sizeof(instance.transform));
            std::memcpy(static_cast<void*>(&instance.transform), &toWorld, sizeof toWorld);
        }
        f.merger = SR::New<MC::SingleMeshMerger>();
        f.merger->set_atlasResult(atlas);
        f.merger->set_logLevel(MC::MergeLogLevel::Error);
        // The output objects once, without sources: the passes below run the pass itself.
        f.merger->EnsureOutputObject(nullptr, false);
        f.combined = SR::New<ME::Mesh>();
        return f;
    }();
    return fixture;
}

void BM_MergeAddPass(benchmark::State& state)
{
    Fixture& f = GetFixture();
    BenchmarkComparison comparison(state, {.ours = "merge_add_pass",
                                           .reference = "engine_combine_meshes",
                                           .unitsPerRound = kObjects,
                                           .unit = BenchmarkUnit::kMicroseconds});
    bool merged = true;
    for (auto _ : state)
    {
        f.merger->EmptyMergedMesh();
        comparison.TimeOurs([&f, &merged] { merged = merged && f.merger->IntegrateObjects(f.sources, nullptr, false); });
        comparison.TimeReference([&f] { CombineMeshes(f.instances, NativeMesh(f.combined), true, true); });
    }
    comparison.Report();
    if (!merged || f.merger->vertexBuffer->GetLength() != kObjects * kVertices)
        state.SkipWithError("the add pass did not merge every object");
}
BENCHMARK(BM_MergeAddPass)->Iterations(20);

void BM_MergeRefresh(benchmark::State& state)
{
    Fixture& f = GetFixture();
    f.merger->EmptyMergedMesh();
    if (!f.merger->IntegrateObjects(f.sources, nullptr, false))
        state.SkipWithError("the add pass failed");
    Ref<MC::SingleMeshMerger::VertexArray> buffer = f.merger->vertexBuffer;
    int64_t allocations = 0;
    BenchmarkComparison comparison(state, {.ours = "merge_refresh_10_moved",
                                           .reference = "merge_add_pass",
                                           .unitsPerRound = 1,
                                           .unit = BenchmarkUnit::kMicroseconds});
    float step = 0;
    for (auto _ : state)
    {
        step += 1.0f;
        for (const Ref<ME::GameObject>& object : *f.moved)
            object->get_transform()->set_position(object->get_transform()->get_position() + ME::Vector3{step, 0, 0});
        const int64_t before = SR::RuntimeApiGetThreadAllocationCount();
        comparison.TimeOurs([&f] {
            f.merger->RefreshObjects(f.moved, false, true, true, true, true, false, false, false, false);
        });
        allocations += SR::RuntimeApiGetThreadAllocationCount() - before;
        if (f.merger->vertexBuffer.Get() != buffer.Get())
            state.SkipWithError("the refresh replaced a buffer");
        Ref<MC::SingleMeshMerger> fresh(SR::New<MC::SingleMeshMerger>());
        fresh->set_atlasResult(f.merger->get_atlasResult());
        fresh->set_logLevel(MC::MergeLogLevel::Error);
        fresh->EnsureOutputObject(nullptr, false);
        comparison.TimeReference([&f, &fresh] { fresh->IntegrateObjects(f.sources, nullptr, false); });
    }
    comparison.Report();
    state.counters["managed_allocations_per_refresh"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_MergeRefresh)->Iterations(20);

} // namespace
