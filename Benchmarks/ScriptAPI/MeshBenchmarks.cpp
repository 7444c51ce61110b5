// Mesh.vertices from script, read and written, on a mesh of 10,000 vertices: each call copies the
// whole channel across the boundary, so the reference is a memcpy of the same bytes plus one
// managed array of that size, made in the same round.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Graphics/Mesh.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using VertexArray = MirelEngine::Mesh::VertexArray;

// One native mesh, its script twin and a managed copy of its positions are made once and shared by
// both benchmarks. Each benchmark first calls Ready, which proves that the vertices survived the
// trip from native memory to a managed array, and only then times a getter or setter call against
// the hand-written copy.
constexpr int32_t kVertexCount = 10000;
constexpr size_t kChannelBytes = size_t(kVertexCount) * sizeof(Vector3f);

struct Fixture
{
    ::Mesh* native = nullptr;
    Ref<MirelEngine::Mesh> twin;
    // Read back through get_vertices and later used as the setter's input, so each write stores
    // the values the mesh already has and the order of the benchmarks does not matter.
    Ref<VertexArray> positions;
    std::vector<Vector3f> source;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        StartScriptAPIBenchmarkProcess("Mesh Benchmarks");
        Fixture f;
        f.source.resize(size_t(kVertexCount));
        // A grid 100 vertices wide; i / 100 is an integer division. Vertex 1234 becomes (34, 12,
        // 0.5), since 1234 % 7 is 2.
        for (int32_t i = 0; i < kVertexCount; ++i)
            f.source[size_t(i)] = Vector3f(float(i % 100), float(i / 100), 0.25f * float(i % 7));
        f.native = static_cast<::Mesh*>(ProduceObject(::Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        f.native->SetVertices(f.source.data(), uint32_t(kVertexCount));
        f.twin = Ref<MirelEngine::Mesh>::FromObject(ObjectToScriptingObject(f.native));
        f.positions = f.twin->get_vertices();
        return f;
    }();
    return fixture;
}

bool Ready(benchmark::State& state, Fixture& f)
{
    // The lengths are tested first: the short circuit keeps memcmp from reading past the end of a
    // shorter array.
    if (f.twin->get_vertexCount() != kVertexCount || f.positions->GetLength() != kVertexCount ||
        std::memcmp(f.positions->GetData(), f.source.data(), kChannelBytes) != 0)
    {
        state.SkipWithError("the mesh does not hold the benchmark's vertices");
        return false;
    }
    return true;
}

void BM_MeshVerticesGet(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (!Ready(state, f))
        return;
    CompareWithReference(
        state, {.ours = "get_vertices", .reference = "array_and_memcpy", .unit = BenchmarkUnit::kMicroseconds},
        [&f] { benchmark::DoNotOptimize(f.twin->get_vertices().Get()); },
        [&f] {
            Ref<VertexArray> copy = VertexArray::New(kVertexCount);
            std::memcpy(copy->GetData(), f.source.data(), kChannelBytes);
            benchmark::DoNotOptimize(copy.Get());
        });
}
BENCHMARK(BM_MeshVerticesGet);

void BM_MeshVerticesSet(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (!Ready(state, f))
        return;
    // Allocated before the timing starts, so the reference pays for the managed array and the copy
    // but not for this buffer.
    std::vector<Vector3f> destination(static_cast<size_t>(kVertexCount));
    CompareWithReference(
        state, {.ours = "set_vertices", .reference = "array_and_memcpy", .unit = BenchmarkUnit::kMicroseconds},
        [&f] { f.twin->set_vertices(f.positions); },
        [&f, &destination] {
            // The copy below does not use this array; it is made only for its cost, and
            // DoNotOptimize keeps the compiler from removing it.
            Ref<VertexArray> array = VertexArray::New(kVertexCount);
            benchmark::DoNotOptimize(array.Get());
            std::memcpy(static_cast<void*>(destination.data()), f.positions->GetData(), kChannelBytes);
            benchmark::DoNotOptimize(destination.data());
        });
}
BENCHMARK(BM_MeshVerticesSet);
} // namespace
