// Flushing 100,000 single-quad billboards of one kind (the grouping scan, the geometry-job records
// and their references, the device's dynamic-buffer chunks and one draw per group) against the
// same grouping followed by one serial FillBillboardGeometry of the same instances into a buffer,
// with the job system at 0 workers, on the recording device with recording paused. The batch is
// queued again, untimed, before each round; both sides are timed on the thread's CPU clock.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/Camera/Renderers/BillboardRendering.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <algorithm>
#include <vector>

namespace
{
// At four 16-bit-indexed vertices per billboard, a round covers 400,000 vertices, more than a
// 16-bit index can reach, so the reference has to cut the single kind into several groups.
constexpr uint32_t kBillboards = 100000;

// Billboards stand on a grid 300 wide; the integer division picks the row before the cast. Number
// 301 lands at x 1, z 1, and the last, 99,999, at x 99, z 333.
void Queue(BillboardBatchHolder& holder, BillboardData* kind)
{
    BeginBillboardBatch(holder, kBillboards);
    for (uint32_t i = 0; i < kBillboards; ++i)
        AddBillboard(holder, kind, Vector3f(float(i % 300), 0.0f, float(i / 300)), 1.0f, 2.0f, 0.0f, 0.0f);
}

void FlushAtZeroWorkers(benchmark::State& state)
{
    StartEngineClasses();
    // Only the calling thread's CPU time is counted, so work moved to a worker would drop out of
    // the flush's figure.
    CreateJobSystemWithWorkerCount(0, "Mirel Job System", "Worker Thread");
    RecordingGfxDevice device;
    device.recording = false;
    device.dynamicVBOMode = 2;
    device.dynamicVBOMinVertexBytes = 8u << 20;
    device.dynamicVBOMinIndexBytes = 4u << 20;
    SetGfxDevice(&device);

    // Every queued instance points at this one object, so it is released only after the last
    // round.
    BillboardData* kind = MIREL_NEW(BillboardData, kMemTerrain, kMemTerrain);
    for (const Vector2f corner : {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f), Vector2f(0.5f, 1.0f),
                                  Vector2f(-0.5f, 1.0f)})
        kind->vertices.push_back(corner);
    // Both triangles share the diagonal from corner 0 to corner 2, so these indices depend on the
    // order in which the corners were pushed.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        kind->indices.push_back(i);
    kind->imageTexCoords.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));

    ShaderChannelBindings pass;
    pass.channelMask = kBillboardChannelMask;
    BillboardBatchHolder holder;
    BillboardBatchHolder referenceHolder;
    std::vector<BillboardVertex> vertices(size_t(kBillboards) * 4);
    std::vector<uint16_t> indices(size_t(kBillboards) * 6);
    const uint32_t limit = GetBillboardGroupLimit(4);
    uint32_t frame = 0;

    BenchmarkComparison comparison(state, {.ours = "flush",
                                           .reference = "group_and_serial_fill",
                                           .unitsPerRound = double(kBillboards),
                                           .threadCpuTime = true});
    for (auto _ : state)
    {
        device.AdvanceDynamicVBOFrame(++frame);
        device.ClearCalls();
        Queue(holder, kind);
        // The reference needs a batch of its own because its grouping reorders the instances in
        // place.
        Queue(referenceHolder, kind);
        comparison.TimeOurs([&] { FlushBillboardBatch(holder, pass); });
        comparison.TimeReference([&] {
            dynamic_array<BillboardInstance>& instances = referenceHolder.batch->instances;
            const uint32_t count = uint32_t(instances.size());
            uint32_t a = 0;
            while (a < count)
            {
                BillboardData* data = instances[a].data;
                uint32_t c = a + 1;
                // Instances of the same kind are swapped forward to position c until the group is
                // full. For kinds A, B, A: k = 1 is skipped, k = 2 swaps to give A, A, B, and the
                // group is [0, 2); the next one starts at a = 2.
                for (uint32_t k = c; k < count && c - a < limit; ++k)
                    if (instances[k].data == data)
                    {
                        if (k != c)
                            std::swap(instances[k], instances[c]);
                        ++c;
                    }
                FillBillboardGeometry(vertices.data() + size_t(a) * 4, indices.data() + size_t(a) * 6, *data,
                                      instances.data(), a, a, c);
                a = c;
            }
            benchmark::DoNotOptimize(vertices.data());
            benchmark::DoNotOptimize(indices.data());
        });
        // This batch is never flushed, so it is given back by hand, and the pointer is cleared so
        // that the next round does not start from a released batch.
        ReleaseBillboardBatch(referenceHolder.batch);
        referenceHolder.batch = nullptr;
    }
    comparison.Report();

    kind->Release();
    // The device is a local object; its global pointer must be cleared before the function
    // returns.
    SetGfxDevice(nullptr);
    DestroyJobSystem();
}
} // namespace

BENCHMARK(FlushAtZeroWorkers)->Unit(benchmark::kMicrosecond)->Iterations(100);
