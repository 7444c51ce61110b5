#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int32_t kLiveIds = 10000;
constexpr int32_t kErasedIds = 5000;

// Finds over the ids a device holds after textures came and went: ids 1 ... 15000 were made, every
// third erased (5000 of them), leaving 10000 live ones; every live id is found, in id order
// (range 0) or in the scattered order draws bind textures in (range 1, a fixed shuffle).
void FindAfterErasures(benchmark::State& state)
{
    const bool scattered = state.range(0) != 0;
    TextureIdMap ours;
    std::unordered_map<int32_t, void*> reference;
    std::vector<TextureId> live;
    static int records[kLiveIds + kErasedIds];
    for (TextureId id = 1; id <= kLiveIds + kErasedIds; ++id)
    {
        ours.Update(id, &records[id - 1]);
        reference[id] = &records[id - 1];
    }
    for (TextureId id = 1; id <= kLiveIds + kErasedIds; ++id)
    {
        if (id % 3 == 0)
        {
            ours.Remove(id);
            reference.erase(id);
        }
        else
        {
            live.push_back(id);
        }
    }
    if (scattered)
        std::shuffle(live.begin(), live.end(), std::mt19937(12345));
    if (ours.Size() != size_t(kLiveIds) || reference.size() != size_t(kLiveIds))
    {
        state.SkipWithError("unexpected live count");
        return;
    }

    CompareWithReference(
        state, {.ours = "dense_hash_map", .reference = "unordered_map", .unitsPerRound = double(kLiveIds)},
        [&] {
            uintptr_t sum = 0;
            for (TextureId id : live)
                sum += reinterpret_cast<uintptr_t>(ours.Find(id));
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            uintptr_t sum = 0;
            for (TextureId id : live)
            {
                const auto it = reference.find(id);
                sum += reinterpret_cast<uintptr_t>(it != reference.end() ? it->second : nullptr);
            }
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(FindAfterErasures)->Arg(0)->Arg(1);
} // namespace
