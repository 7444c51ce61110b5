// The temporary pool's steady frame: three temporaries got, released and cleaned with age 15, a
// thousand frames a round, against a vector of three cached textures found by a linear compare of
// their descriptions. Every reuse through the pool also resets and applies the texture's sampler
// settings on the device and moves the texture through the ordered taken map, which the reference
// does not. The device records nothing. Before timing, the heap allocations of the frames after
// the first are counted: entries and map nodes come from fixed pools, so there are none.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int kFrames = 1000;
constexpr int32_t kSizes[3] = {256, 128, 64};

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterAllClasses();
    InitializeClassRegistry();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    GetMessageHandler()->BuildTables();
    RunClassInitCallbacks();
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 4096;
    caps.npotSupportRT = kNPOTFull;
    for (bool& supported : caps.renderTextureFormatSupport)
        supported = true;
}

void PoolFrame(TempBufferPool& pool)
{
    RenderTexture* taken[3];
    for (int i = 0; i < 3; ++i)
        taken[i] = pool.GetTempBuffer(kSizes[i], kSizes[i], 2, 7, 0, 0, 1);
    for (RenderTexture* texture : taken)
        pool.ReleaseTempBuffer(texture);
    pool.CleanupUnused(15);
}

struct Cached
{
    TempBufferDescription description;
    RenderTexture* texture;
    bool taken;
};

RenderTexture* FindCached(std::vector<Cached>& cache, const TempBufferDescription& description)
{
    for (Cached& entry : cache)
    {
        if (!entry.taken && entry.description == description)
        {
            entry.taken = true;
            return entry.texture;
        }
    }
    return nullptr;
}

void TempBufferFrames(benchmark::State& state)
{
    StartEngine();
    RecordingGfxDevice device;
    device.recording = false;
    SetGfxDevice(&device);
    {
        TempBufferPool pool;
        PoolFrame(pool);
        const uint64_t before = GetThreadAllocationCount();
        for (int frame = 1; frame < kFrames; ++frame)
            PoolFrame(pool);
        state.counters["heap_allocations_after_first_frame"] = double(GetThreadAllocationCount() - before);

        std::vector<Cached> cache;
        for (int i = 0; i < 3; ++i)
        {
            TempBufferDescription description;
            description.depthFormat = 2;
            description.width = description.height = kSizes[i];
            cache.push_back({description, pool.GetTempBuffer(kSizes[i], kSizes[i], 2, 7, 0, 0, 1), false});
        }
        CompareWithReference(
            state, {.ours = "pool_frame", .reference = "cached_vector", .unitsPerRound = kFrames},
            [&] {
                for (int frame = 0; frame < kFrames; ++frame)
                    PoolFrame(pool);
            },
            [&] {
                for (int frame = 0; frame < kFrames; ++frame)
                {
                    RenderTexture* taken[3];
                    for (int i = 0; i < 3; ++i)
                    {
                        TempBufferDescription description;
                        description.depthFormat = 2;
                        description.width = description.height = kSizes[i];
                        taken[i] = FindCached(cache, description);
                    }
                    benchmark::DoNotOptimize(taken);
                    for (Cached& entry : cache)
                        entry.taken = false;
                }
            });
        pool.DestroyAll();
    }
    SetGfxDevice(nullptr);
}
} // namespace

BENCHMARK(TempBufferFrames)->Unit(benchmark::kMillisecond)->Iterations(50);
