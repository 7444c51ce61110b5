// The preload data of every asset of a bundle of 100,000 assets (runs of two objects each), asked
// by instance id in a shuffled order: the bundle's own lookup against a std::unordered_map from
// the same ids to the same entries, both appending the same runs. "ratio" = ours / unordered_map.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/AssetBundles/AssetBundle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int32_t kAssets = 100000;

void PreloadDataByInstanceID(benchmark::State& state)
{
    AssetBundle bundle(kMemDefault);
    std::vector<InstanceID> ids;
    for (int32_t i = 0; i < kAssets; ++i)
    {
        // Asset ids are the even numbers from 2 to 200000. Their preload ids lie 1000000 and
        // 2000000 higher, so the three ranges never overlap.
        const InstanceID asset = 2 * (i + 1);
        AssetInfo info;
        // Taken before the two pushes, so it points at the start of this asset's run: asset 2 gets
        // index 0 and asset 4 gets index 2.
        info.preloadIndex = int32_t(bundle.m_PreloadTable.size());
        info.preloadSize = 2;
        info.asset = PPtr<Object>(asset);
        bundle.m_PreloadTable.push_back(PPtr<Object>(asset + 1000000));
        bundle.m_PreloadTable.push_back(PPtr<Object>(asset + 2000000));
        bundle.m_Container.emplace(core::string(("assets/" + std::to_string(i) + ".prefab").c_str()), info);
        ids.push_back(asset);
    }
    // Called once the container and the preload table are complete, so that the lookups cover
    // every asset.
    bundle.RebuildLookups();
    // The map points at entries inside m_Container, so the container must not change from here on.
    std::unordered_map<InstanceID, const AssetInfo*> reference;
    for (const AssetBundle::Container::value_type& entry : bundle.m_Container)
        reference.emplace(entry.second.asset.GetInstanceID(), &entry.second);
    // The fixed seed repeats the same order on every run, and both sides walk the same shuffled
    // ids.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));

    dynamic_array<InstanceID> out(kMemTempAlloc);
    // Room for two ids per asset, 200000 in all, so the output does not need to grow during the
    // timed rounds.
    out.reserve(2 * kAssets);
    CompareWithReference(
        state, {.ours = "ours", .reference = "unordered_map", .unitsPerRound = double(kAssets)},
        [&] {
            out.clear();
            for (InstanceID id : ids)
                bundle.GetPreloadData(id, out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            out.clear();
            for (InstanceID id : ids)
            {
                const auto found = reference.find(id);
                if (found == reference.end())
                    continue;
                const AssetInfo& info = *found->second;
                // A run that does not lie wholly inside the table is skipped, not cut short. The
                // sum is made in 64 bits because an index near the 32-bit maximum plus a size
                // would overflow. All runs built above pass, so here the test only adds its cost.
                if (info.preloadIndex < 0 || info.preloadSize < 0 ||
                    int64_t(info.preloadIndex) + info.preloadSize > int64_t(bundle.m_PreloadTable.size()))
                    continue;
                for (int32_t i = info.preloadIndex; i < info.preloadIndex + info.preloadSize; ++i)
                    out.push_back(bundle.m_PreloadTable[size_t(i)].GetInstanceID());
            }
            benchmark::DoNotOptimize(out.data());
        });
}
} // namespace

BENCHMARK(PreloadDataByInstanceID)->Unit(benchmark::kMillisecond);
