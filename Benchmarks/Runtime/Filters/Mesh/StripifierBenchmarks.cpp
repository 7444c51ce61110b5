// The stripifier's sorter against the standard library in the same run: RadixSorter::Sort of
// 1,000,000 random 32-bit keys against std::stable_sort of (key, index) pairs, which gives the same
// stable order; and of keys already in order, which the sorter answers after its histogram walk
// without a pass, against one plain copy of the keys. "ratio" = ours / reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Filters/Mesh/RadixSorter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kKeys = 1000000;

std::vector<uint32_t> RandomKeys()
{
    std::mt19937 random(77);
    std::vector<uint32_t> keys(kKeys);
    for (uint32_t& key : keys)
        key = uint32_t(random());
    return keys;
}

void RadixSortAgainstStableSort(benchmark::State& state)
{
    const std::vector<uint32_t> keys = RandomKeys();
    std::vector<std::pair<uint32_t, uint32_t>> pairs(kKeys);
    CompareWithReference(
        state, {.ours = "radix", .reference = "stable_sort", .unitsPerRound = double(kKeys)},
        [&] {
            // A fresh sorter each round: a kept one would start from the sorted order.
            RadixSorter sorter;
            benchmark::DoNotOptimize(sorter.Sort(keys.data(), kKeys, false));
            benchmark::ClobberMemory();
        },
        [&] {
            for (uint32_t i = 0; i < kKeys; ++i)
                pairs[i] = {keys[i], i};
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(pairs.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(RadixSortAgainstStableSort)->Unit(benchmark::kMillisecond);

void RadixSortOfSortedKeysAgainstACopy(benchmark::State& state)
{
    std::vector<uint32_t> keys = RandomKeys();
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> copy(kKeys);
    CompareWithReference(
        state, {.ours = "radix", .reference = "memcpy", .unitsPerRound = double(kKeys)},
        [&] {
            RadixSorter sorter;
            benchmark::DoNotOptimize(sorter.Sort(keys.data(), kKeys, false));
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(copy.data(), keys.data(), size_t(kKeys) * 4);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(RadixSortOfSortedKeysAgainstACopy)->Unit(benchmark::kMillisecond);
} // namespace
