// Rebuilds the kit does while a scene runs. One rebuild of the default hose (45 segments of an 8-sided ring, caps: 416 vertices, 2,208
// indices) hung between two end objects, the far one moved before each rebuild, as a frame after
// a move does it: the curve between the ends, the rings and the upload. The reference is the
// upload alone: the same vertices, UVs and indices written into a mesh of its own, with the
// normals and bounds recalculated, the least any rebuild of this tube into the engine costs.
// And one rebuild of a loft whose one layer scatters 24 copies of a 24-vertex block over a 10-unit
// road of another loft, against the same upload of its 576 vertices and 864 indices.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Kits/Splines/Hose/Hose.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/Scatter/SurfaceScatterLayer.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Kits/Splines/SweptSectionLayer.h"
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

template <class C>
Ref<C> Add(const Ref<ME::GameObject>& object)
{
    return SR::RefCast<C>(object->AddComponent(SR::TypeOf<C>()));
}

// A straight curve whose handles sit at the thirds, so that its points move evenly.
Ref<KS::SplineShape> StraightShape(const char* name, ME::Vector3 a, ME::Vector3 b)
{
    Ref<KS::Spline> spline(SR::New<KS::Spline>());
    const ME::Vector3 third = (b - a) * (1.0f / 3.0f);
    spline->AddKnot(a, a, a + third);
    spline->AddKnot(b, b - third, b);
    spline->CalculateLength();
    Ref<KS::SplineShape> shape = Add<KS::SplineShape>(MakeObject(name));
    shape->splines->Clear();
    shape->splines->Add(spline);
    return shape;
}

// 24 vertices on a 2 x 3 x 4 grid, 36 indices walking them.
Ref<ME::Mesh> Block()
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    Ref<ME::Mesh::VertexArray> points = ME::Mesh::VertexArray::New(24);
    for (int32_t i = 0; i < 24; ++i)
        (*points)[i] = ME::Vector3{float(i % 2), float((i / 2) % 3), float(i / 6)} * 0.1f;
    mesh->set_vertices(points);
    mesh->set_uv(ME::Mesh::Vector2Array::New(24));
    Ref<ME::Mesh::IndexArray> indices = ME::Mesh::IndexArray::New(36);
    for (int32_t i = 0; i < 36; ++i)
        (*indices)[i] = i % 24;
    mesh->set_triangles(indices);
    return mesh;
}

struct Fixture
{
    Ref<KS::Hose> hose;
    Ref<ME::GameObject> end;
    Ref<ME::Mesh> reference;
    Ref<KS::LoftObject> scattered;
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

        Ref<KS::LoftObject> road = Add<KS::LoftObject>(MakeObject("Road"));
        Ref<KS::SweptSectionLayer> surface = Add<KS::SweptSectionLayer>(road->get_gameObject());
        surface->pathShape = StraightShape("Path", ME::Vector3{0, 0, 0}, ME::Vector3{0, 0, 10});
        surface->sectionShape = StraightShape("Section", ME::Vector3{-1, 0, 0}, ME::Vector3{1, 0, 0});
        surface->includeKnots = false;
        surface->sectionStep = 1.0f;
        surface->pathStep = 1.0f;
        road->BuildLoftMesh();
        f.scattered = Add<KS::LoftObject>(MakeObject("Scattered"));
        Ref<KS::SurfaceScatterLayer> scatter = Add<KS::SurfaceScatterLayer>(f.scattered->get_gameObject());
        scatter->surfaceLoft = road;
        scatter->layerIndex = 0;
        scatter->sourceMesh = Block();
        scatter->copyCount = 24;
        f.scattered->BuildLoftMesh();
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

void BM_SurfaceScatterRebuild24Copies(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const Ref<ME::Mesh> built = f.scattered->mesh;
    const Ref<ME::Mesh::VertexArray> vertices = built->get_vertices();
    const Ref<ME::Mesh::Vector2Array> uvs = built->get_uv();
    const Ref<ME::Mesh::IndexArray> indices = built->get_triangles();
    CompareWithReference(
        state, {.ours = "scatter_rebuild", .reference = "mesh_upload", .unit = BenchmarkUnit::kMicroseconds},
        [&] {
            f.scattered->rebuild = true;
            f.scattered->BuildLoftMesh();
        },
        [&] {
            f.reference->Clear();
            f.reference->set_subMeshCount(1);
            f.reference->set_vertices(vertices);
            f.reference->set_uv(uvs);
            f.reference->set_triangles(indices);
            f.reference->RecalculateNormals();
            f.reference->RecalculateBounds();
        });
    state.counters["vertices"] = vertices->GetLength();
    state.counters["indices"] = indices->GetLength();
}
BENCHMARK(BM_SurfaceScatterRebuild24Copies)->Unit(benchmark::kMicrosecond);
} // namespace
