#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kNames = 1000;

// The id of each of 1,000 interned names, as materials and renderers ask for them, against a
// lookup of the same names in a standard hash map.
void KnownNameLookups(benchmark::State& state)
{
    std::vector<std::string> names;
    std::unordered_map<std::string, int> reference;
    for (int i = 0; i < kNames; ++i)
    {
        names.push_back("_BenchmarkProperty" + std::to_string(i));
        reference.emplace(names.back(), GetPropertyID(names.back().c_str()));
    }
    CompareWithReference(
        state, {.ours = "GetPropertyID", .reference = "unordered_map", .unitsPerRound = double(kNames)},
        [&] {
            int64_t sum = 0;
            for (const std::string& name : names)
                sum += GetPropertyID(name.c_str());
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            int64_t sum = 0;
            for (const std::string& name : names)
                sum += reference.find(name)->second;
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(KnownNameLookups);

} // namespace
