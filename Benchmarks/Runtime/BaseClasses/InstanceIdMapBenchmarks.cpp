// Id-map lookups of 100,000 live objects against a std::unordered_map<int, Object*> holding the
// same ids, both probed in the same shuffled order in one run; "ratio" = ours / unordered_map.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
// Builds the objects once, gives each a fresh instance ID and stores the same ID and pointer in
// the reference map, then times two lambdas that walk one shared list of IDs. Each lambda adds up
// the pointers it finds and hands the sum to DoNotOptimize, so the lookups cannot be dropped as
// unused. The objects have to outlive both timed sides and are destroyed after them.
constexpr size_t kLiveObjects = 100000;

void InstanceIdLookups(benchmark::State& state)
{
    std::vector<Object*> objects;
    std::unordered_map<int, Object*> reference;
    std::vector<InstanceID> order;
    objects.reserve(kLiveObjects);
    reference.reserve(kLiveObjects);
    for (size_t i = 0; i < kLiveObjects; ++i)
    {
        Object* object = MIREL_NEW(Object, kMemBaseObject, kMemBaseObject);
        Object::AssignNewInstanceId(*object);
        objects.push_back(object);
        reference.emplace(object->GetInstanceID(), object);
        order.push_back(object->GetInstanceID());
    }
    // The constant seed repeats the order from run to run, and shuffling keeps either map from
    // being probed in creation order.
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));

    CompareWithReference(
        state, {.reference = "unordered_map", .unitsPerRound = kLiveObjects},
        [&] {
            uintptr_t sum = 0;
            for (InstanceID id : order)
                sum += reinterpret_cast<uintptr_t>(FindObjectInInstanceIDMap(id));
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            uintptr_t referenceSum = 0;
            for (InstanceID id : order)
            {
                const auto found = reference.find(id);
                // A miss adds zero instead of dereferencing end().
                referenceSum += reinterpret_cast<uintptr_t>(found != reference.end() ? found->second : nullptr);
            }
            benchmark::DoNotOptimize(referenceSum);
        });
    for (Object* object : objects)
        DestroySingleObject(object);
}
}

BENCHMARK(InstanceIdLookups);
