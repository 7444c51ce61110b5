// One step of the GI kit's cluster solver over a system of 128 x 128 texels and 4,096 clusters
// (one sample per texel, 2 x 2 texels per cluster, 96 cluster transfers per texel, 16 visibility
// directions, a directional light and an environment) on two workers of the engine's thread group,
// against the same step on one worker, in the same run. "ratio" = two-worker time / one-worker
// time; "one_worker_ms" is the reference's time per step.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Tests/Platform/GIKit/GIKitTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

// Steps one synthetic lighting system with two solver instances that differ only in worker count,
// and times each step. SyntheticSystem owns the arrays while its core, workspace and visibility
// structs point into them, so it must outlive both managers. MakeSolver queues the setup and runs
// one Update; the benchmark then times Update on both managers in each iteration and finally
// compares their output pixels.
constexpr int32_t kSide = 128;
constexpr uint32_t kClusters = (kSide / 2) * (kSide / 2);
constexpr uint32_t kTransfersPerTexel = 96;
constexpr uint32_t kDirections = 16;

struct SyntheticSystem
{
    SyntheticSystem()
    {
        uint64_t state = 12345;
        // The fixed seed and arithmetic modulo 2^64 give the same sequence on each run. The upper
        // 31 bits are returned, as the low bits of such a generator repeat after short periods.
        const auto next = [&state] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return uint32_t(state >> 33);
        };
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                // The last field is the cluster index: texel (5, 3) gives (3 / 2) * 64 + 5 / 2 =
                // 66, and the last texel (127, 127) gives 4095, the highest cluster.
                Kit::InputPoint p{float(x) / kSide, 0.0f, float(y) / kSide, uint32_t((y / 2) * (kSide / 2) + x / 2)};
                p.ny = 1.0f;
                p.texelX = uint16_t(x);
                p.texelY = uint16_t(y);
                points.push_back(p);
                const uint32_t texel = uint32_t(y * kSide + x);
                // The 96 weights of a texel add up to about 1. Clusters are drawn independently,
                // so a texel may list the same cluster twice.
                for (uint32_t k = 0; k < kTransfersPerTexel; ++k)
                    transfers.push_back({next() % kClusters, texel, 1.0f / float(kTransfersPerTexel)});
            }
        workspace.clusterCount = kClusters;
        workspace.pointCount = uint32_t(points.size());
        // Taken after the last push_back, as a growing vector moves its storage. A copied
        // SyntheticSystem would still point into its source's arrays.
        workspace.points = points.data();

        const auto append = [this](const void* p, size_t n) {
            block.insert(block.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        // The block holds two 4-byte counts, 16 directions of 12 bytes and one 4-byte word per
        // sample: 8 + 192 + 65,536 = 65,736 bytes.
        const uint32_t samples = uint32_t(points.size()), directions = kDirections;
        append(&samples, 4);
        append(&directions, 4);
        for (uint32_t d = 0; d < kDirections; ++d)
        {
            // Heights run evenly from 0.9375 down to -0.9375 and never reach 1 or -1, so the
            // square root below keeps a positive argument.
            const float z = 1.0f - (2.0f * float(d) + 1.0f) / float(kDirections);
            const float r = std::sqrt(1.0f - z * z);
            const float dir[3] = {r * std::cos(float(d) * 2.4f), z, r * std::sin(float(d) * 2.4f)};
            append(dir, 12);
        }
        for (uint32_t i = 0; i < samples; ++i)
        {
            const uint32_t bits = next();
            append(&bits, 4);
        }
        visibility.length = uint32_t(block.size());
        visibility.block = block.data();

        core.guid = {1, 2};
        core.outputWidth = kSide;
        core.outputHeight = kSide;
        core.outputCount = 1;
        core.transferCount = uint32_t(transfers.size());
        core.transfers = transfers.data();
        faces.assign(6 * 8 * 8 * 4, 0.25f);
    }

    std::vector<Kit::InputPoint> points;
    std::vector<Kit::ClusterTransfer> transfers;
    std::vector<uint8_t> block;
    std::vector<float> faces;
    Kit::InputWorkspace workspace;
    Kit::PrecomputedVisibilityData visibility;
    Kit::RadSystemCore core;
};

// The solver's texture maker: output 0 into memory, no other texture.
class Allocator : public Kit::IGpuTextureAllocator
{
public:
    Kit::IGpuTexture* CreateTexture(int32_t, int32_t, int32_t type) override
    {
        // Rows are 128 * 4 = 512 bytes apart. The requested size is ignored, so this fits only an
        // output of kSide by kSide.
        return type == 0 ? new gikit_test::MemoryTexture(new gikit_test::MemoryTextureUpdater(pixels.data(), kSide * 4))
                         : nullptr;
    }
    Kit::IGpuTexture* CreateVolumeTexture(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    Kit::IGpuTexture* AllocateCubeMapTexture(int32_t) override { return nullptr; }
    Kit::IGpuTexture* CreateTextureArray(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kSide) * kSide);
};

Kit::MultithreadCpuUpdateManager* MakeSolver(SyntheticSystem& data, Allocator& allocator, int32_t workers)
{
    Kit::UpdateManagerProperties properties;
    properties.textureAllocator = &allocator;
    properties.threadGroup = CreateHLRTThreadGroup(workers);
    auto* manager = Geo::GeoNew<Kit::MultithreadCpuUpdateManager>(properties, nullptr);
    Kit::WorkerProperties worker;
    // Every step publishes: the whole step is measured.
    worker.temporalCoherenceThreshold = 0.0f;
    manager->EnqueueSetWorkerProperties(worker);
    manager->EnqueueAddSystem(manager->AllocateSystem(&data.core, &data.workspace, &data.visibility, 1));
    manager->EnqueueSetEnvironment({0, 8}, 8, data.faces.data());
    manager->EnqueueSetSystemEnvironment(data.core.guid, {0, 8});
    Kit::DirectionalLight light;
    light.direction[1] = -1.0f;
    light.colour[0] = light.colour[1] = light.colour[2] = 1.0f;
    Kit::EnqueueUpdateLight(*manager, {3, 3}, light);
    // Runs the first step here to keep the queued setup out of the timed rounds. The caller must
    // Release the returned manager.
    manager->Update();
    return manager;
}

void BM_GISolverStepTwoWorkersAgainstOne(benchmark::State& state)
{
    SyntheticSystem data;
    Allocator twoAllocator, oneAllocator;
    Kit::MultithreadCpuUpdateManager* two = MakeSolver(data, twoAllocator, 2);
    Kit::MultithreadCpuUpdateManager* one = MakeSolver(data, oneAllocator, 1);
    BenchmarkComparison comparison(
        state, {.ours = "two_workers", .reference = "one_worker", .unitsPerRound = 1, .unit = BenchmarkUnit::kMilliseconds});
    for (auto _ : state)
    {
        comparison.TimeOurs([&] { two->Update(); });
        comparison.TimeReference([&] { one->Update(); });
    }
    comparison.Report();
    // Both managers start from the same data, so a pixel that differs in any bit means the worker
    // count changed the result.
    if (twoAllocator.pixels != oneAllocator.pixels)
        state.SkipWithError("the two solvers disagree");
    // Released while data and the allocators, whose memory the managers were given, are still
    // alive.
    two->Release();
    one->Release();
}
BENCHMARK(BM_GISolverStepTwoWorkersAgainstOne)->Unit(benchmark::kMillisecond);

} // namespace
