/*
 * Times the canvas batch build with and without job workers, and the writing of canvas geometry
 * against a plain memory copy. A scene object lays out a grid of overlapping quads, fills one
 * entry for each and keeps the meshes and materials alive while the batch jobs read them. Both
 * build benchmarks hand such a scene to one helper, which swaps the process-wide job system before
 * each timed side, so the two sides build the same entries into the same batch data. The geometry
 * benchmark needs no scene: it fills its own items and compares the writer with a copy of equally
 * many bytes.
 */
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasBatchBuilder.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kColumns = 100;
constexpr int kRows = 50;
constexpr int kElements = kColumns * kRows;

// One job system at a time, switched between the sides outside their timing.
void UseWorkers(uint32_t workers)
{
    // The flag is needed besides the count: current starts at 0, so without it a first call with 0
    // workers would return before creating a job system.
    static bool made = false;
    static uint32_t current = 0;
    if (made && current == workers)
        return;
    if (made)
        DestroyJobSystem();
    CreateJobSystemWithWorkerCount(workers, "Mirel Job System", "Worker Thread");
    made = true;
    current = workers;
    // The static initialiser runs on the first call that gets this far, so the exit handler is
    // registered once however often the systems are swapped. It destroys whichever system is
    // current at exit.
    static const bool releaseAtExit = [] {
        std::atexit([] {
            if (GetJobSystem() != nullptr)
                DestroyJobSystem();
        });
        return true;
    }();
    (void)releaseAtExit;
}

// A unit quad with colours and texture coordinates, as an image element's mesh.
SharedMeshData* MakeQuad()
{
    // The caller owns the returned mesh and gives it up with Release.
    auto* mesh = MIREL_NEW(SharedMeshData, kMemVertexData, kMemVertexData);
    const uint32_t channels = kShaderChannelVertexMask | kShaderChannelColorMask | kShaderChannelTexCoord0Mask;
    mesh->vertexData.Resize(4, channels, 0, kDefaultStreamSplit, kDefaultChannelFormats);
    uint8_t* positions = mesh->vertexData.GetChannelPointer(kShaderChannelVertex);
    uint8_t* uvs = mesh->vertexData.GetChannelPointer(kShaderChannelTexCoord0);
    uint8_t* colors = mesh->vertexData.GetChannelPointer(kShaderChannelColor);
    // The stride of the positions also steps the colours and texture coordinates, so the three
    // channels have to be interleaved in one stream.
    const uint32_t stride = mesh->vertexData.GetChannelStride(kShaderChannelVertex);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const uint8_t white[4] = {255, 255, 255, 255};
    for (uint32_t v = 0; v < 4; ++v)
    {
        const float p[3] = {corners[v][0], corners[v][1], 0.0f};
        std::memcpy(positions + v * stride, p, sizeof(p));
        // Only x and y are copied, 8 of the 12 bytes: on a unit quad the corner position doubles
        // as the texture coordinate.
        std::memcpy(uvs + v * stride, p, 8);
        std::memcpy(colors + v * stride, white, 4);
    }
    // Two triangles share the diagonal from corner 0 to corner 2. The index buffer holds bytes, so
    // the six 16-bit indices become 12 of them.
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->indexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 12);
    return mesh;
}

// A screen of small images (5,000 unless told) in rows of 100, neighbours overlapping a little,
// with two materials and four textures: the depths, the sort and the batches all have work.
struct CanvasScene
{
    RecordingGfxDevice device;
    CanvasBatchData data;
    // Entries point at meshes without releasing them; the list of meshes below is what the
    // destructor releases.
    std::vector<CanvasEntry> entries;
    // Every element has a mesh of its own, as canvas renderers do.
    std::vector<SharedMeshData*> meshes;
    Mirel::Material* materials[2] = {};

    int elementCount;

    explicit CanvasScene(int elements = kElements)
        : elementCount(elements)
    {
        StartEngineClasses();
        materials[0] = Mirel::Material::Create();
        materials[1] = Mirel::Material::Create();
        device.recording = false;
        SetGfxDevice(&device);
        entries.resize(size_t(elementCount));
        for (int i = 0; i < elementCount; ++i)
        {
            // Element 237 lands in column 37 of row 2, so it sits at x = 370, y = 20, with texture
            // 2 and the first material.
            const int column = i % kColumns;
            const int row = i / kColumns;
            CanvasEntry& e = entries[size_t(i)];
            // The material alternates in bands of ten rows, while the texture changes every 25
            // columns, giving ids 1 to 4 across a full row.
            e.materialIds[0] = materials[(row / 10) % 2]->GetInstanceID();
            e.instructionCount = 1;
            e.subMeshes[0].indexCount = 6;
            e.subMeshes[0].vertexCount = 4;
            e.textureId = 1 + (column / 25);
            meshes.push_back(MakeQuad());
            e.meshData = meshes.back();
            e.entryIndex = i;
            const float x = float(column) * 10.0f;
            const float y = float(row) * 10.0f;
            e.localToCanvas.SetTranslate(Vector3f(x, y, 0.0f));
            // Quads are 11 wide on a spacing of 10, so each overlaps the next by 1. canvasBounds
            // and the two rectangles below must describe this same area.
            e.localToCanvas.Scale(Vector3f(11.0f, 11.0f, 1.0f));
            e.localBounds = BoundsMinMax(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
            e.canvasBounds = BoundsMinMax(Vector3f(x, y, 0), Vector3f(x + 11.0f, y + 11.0f, 0));
            // The maximum is negated in one array and the minimum in the other, so two rectangles
            // overlap when all four lanes of one's low are below the other's high. For columns 0
            // and 1 of row 0, {0, 0, -11, -11} is below {21, 11, -10, 0}; column 2 has -20 in the
            // third lane, and the test fails.
            const float low[4] = {x, y, -(x + 11.0f), -(y + 11.0f)};
            const float high[4] = {x + 11.0f, y + 11.0f, -x, -y};
            std::memcpy(e.rectLow, low, sizeof(low));
            std::memcpy(e.rectHigh, high, sizeof(high));
        }
    }
    ~CanvasScene()
    {
        // The batch data is cleared first, while the device is still set and the meshes and
        // materials it was built from still exist.
        ClearCanvasBatchData(data);
        SetGfxDevice(nullptr);
        for (SharedMeshData* mesh : meshes)
            mesh->Release();
        for (Mirel::Material* material : materials)
            DestroySingleObject(material);
    }

    void Build()
    {
        CanvasBatchSettings settings;
        settings.minimumCellSize = 100;
        // The vertex and index totals follow from the quads: four vertices and six indices for
        // each element.
        ScheduleCanvasBatchJobs(data, elementCount, entries.data(), elementCount * 4, elementCount * 6, settings,
                                1.0f);
        // Waiting here puts the jobs' whole run inside the timing, and keeps the next build from
        // starting on data still in use.
        WaitCanvasBatchJobs(data);
        benchmark::DoNotOptimize(data.drawCallCount);
    }
};

// The scene's build with `workers` job workers against the same build with none.
void CompareBuildWithWorkers(benchmark::State& state, CanvasScene& scene, uint32_t workers)
{
    BenchmarkComparison comparison(state, {.ours = "workers",
                                           .reference = "no_workers",
                                           .unitsPerRound = 1,
                                           .unit = BenchmarkUnit::kMicroseconds,
                                           .roundsPerIteration = 20});
    for (auto _ : state)
    {
        // The swap stays outside the timed lambdas, so creating and destroying threads is not
        // counted for either side.
        UseWorkers(workers);
        comparison.TimeOurs([&] { scene.Build(); });
        UseWorkers(0);
        comparison.TimeReference([&] { scene.Build(); });
    }
    comparison.Report();
}

void CanvasBuildAtWorkerCountVsNoWorkers(benchmark::State& state)
{
    // One processor is left for the calling thread, with a ceiling of 128 workers. On a single
    // processor this gives 0, and both sides then run without workers.
    const uint32_t workers = std::min(GetProcessorCount() - 1, 128u);
    CanvasScene scene;
    CompareBuildWithWorkers(state, scene, workers);
    state.counters["workers"] = workers;
}
// A fixed iteration count stops the library from searching for one by repeated runs.
BENCHMARK(CanvasBuildAtWorkerCountVsNoWorkers)->Iterations(10)->Unit(benchmark::kMicrosecond);

// Canvases of a few sizes (argument 0: elements) at a few worker counts (argument 1), each against
// the same build without workers: where the job split starts to pay, and that a canvas below it
// costs no more with workers than without.
void CanvasBuildBySizeWithWorkersVsNoWorkers(benchmark::State& state)
{
    // A size need not fill its last row: 50 elements make half a row with two textures, and 16,384
    // make 163 full rows and one of 84.
    const int elements = int(state.range(0));
    const uint32_t workers = uint32_t(state.range(1));
    CanvasScene scene(elements);
    CompareBuildWithWorkers(state, scene, workers);
}
BENCHMARK(CanvasBuildBySizeWithWorkersVsNoWorkers)
    ->ArgsProduct({{50, 200, 800, 1000, 4096, 16384}, {1, 3}})
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond);

// Argument 0: every element its own mesh, as canvas renderers have; 1: all one mesh, which shows
// the writing alone, without fetching 5,000 meshes from memory.
void CanvasGeometryWritingVsMemcpy(benchmark::State& state)
{
    const bool shared = state.range(0) != 0;
    SharedMeshData* sharedMesh = shared ? MakeQuad() : nullptr;
    std::vector<CanvasGeometryItem> items(kElements);
    for (int i = 0; i < kElements; ++i)
    {
        CanvasGeometryItem& item = items[size_t(i)];
        item.meshData = shared ? sharedMesh : MakeQuad();
        item.subMesh = {0, 6, 0, 4};
        item.matrix.SetTranslate(Vector3f(float(i % kColumns) * 10.0f, float(i / kColumns) * 10.0f, 0.0f));
        item.matrix.Scale(Vector3f(11.0f, 11.0f, 1.0f));
        item.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        // Each element a draw call of its own: its indices start from 0.
        item.baseVertex = i * 4;
        item.enabled = 1;
    }
    // 5,000 quads make 20,000 vertices and 30,000 indices, the latter 60,000 bytes. The reference
    // copies the sum of both sizes as one block.
    const size_t vertexBytes = size_t(kElements) * 4 * kCanvasVertexStride;
    const size_t indexBytes = size_t(kElements) * 6 * 2;
    std::vector<uint8_t> vertices(vertexBytes), indices(indexBytes);
    std::vector<uint8_t> source(vertexBytes + indexBytes, 1), destination(vertexBytes + indexBytes);
    CompareWithReference(
        state,
        {.ours = "write",
         .reference = "memcpy",
         .unitsPerRound = double(vertexBytes + indexBytes),
         .unit = BenchmarkUnit::kGigabytesPerSecond,
         .roundsPerIteration = 20},
        [&] {
            WriteCanvasGeometryItems(items.data(), uint32_t(items.size()), false,
                                     reinterpret_cast<CanvasVertex*>(vertices.data()), kElements * 4,
                                     reinterpret_cast<uint16_t*>(indices.data()), kElements * 6);
            // Tells the compiler that the written memory may be read, so the stores cannot be
            // dropped as unused.
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(destination.data(), source.data(), source.size());
            benchmark::ClobberMemory();
        });
    // In shared mode all items hold the same pointer but only one mesh was made, so it is released
    // once; otherwise each item has its own to release.
    if (shared)
        sharedMesh->Release();
    else
        for (CanvasGeometryItem& item : items)
            item.meshData->Release();
}
BENCHMARK(CanvasGeometryWritingVsMemcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
