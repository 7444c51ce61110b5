// The rebuild queues' set: removing each of 1,000 objects in a shuffled order from an indexed set,
// with a membership test of the removed object and of one still present after each removal,
// against the same work on a std::unordered_set of the same pointers. Refilling both sides
// between rounds is not timed.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "ScriptAPI/UI/IndexedSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Set = MirelEngine::UI::IndexedSet<Ref<System::Object>>;

constexpr int kItems = 1000;

struct Fixture
{
    // Held by the set and by the list (a managed root) so the collector keeps them.
    Ref<Set> set;
    Ref<System::Collections::Generic::List<Ref<System::Object>>> keep;
    std::vector<System::Object*> items;
    std::vector<System::Object*> removalOrder;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        StartScriptAPIBenchmarkProcess("Indexed Set Benchmarks");
        Fixture f;
        f.set = SR::New<Set>();
        f.keep = System::Collections::Generic::List<Ref<System::Object>>::New();
        for (int i = 0; i < kItems; ++i)
        {
            Ref<System::Object> item = SR::New<System::Object>();
            f.keep->Add(item);
            f.items.push_back(item.Get());
        }
        f.removalOrder = f.items;
        std::shuffle(f.removalOrder.begin(), f.removalOrder.end(), std::mt19937(7));
        return f;
    }();
    return fixture;
}

void BM_IndexedSetRemoveAndContains(benchmark::State& state)
{
    Fixture& f = GetFixture();
    Set& set = *f.set;
    std::unordered_set<System::Object*> reference;
    auto refill = [&] {
        set.Clear();
        reference.clear();
        for (System::Object* item : f.items)
        {
            set.Add(Ref<System::Object>(item));
            reference.insert(item);
        }
    };
    BenchmarkComparison comparison(state,
                                   {.ours = "indexed_set", .reference = "unordered_set", .unitsPerRound = kItems});
    int64_t found = 0;
    for (auto _ : state)
    {
        refill();
        comparison.TimeOurs([&] {
            for (int i = 0; i < kItems; ++i)
            {
                const Ref<System::Object> item(f.removalOrder[size_t(i)]);
                set.Remove(item);
                found += set.Contains(item);
                found += set.Contains(Ref<System::Object>(f.removalOrder[size_t(kItems - 1)]));
            }
        });
        comparison.TimeReference([&] {
            for (int i = 0; i < kItems; ++i)
            {
                System::Object* item = f.removalOrder[size_t(i)];
                reference.erase(item);
                found += reference.contains(item);
                found += reference.contains(f.removalOrder[size_t(kItems - 1)]);
            }
        });
    }
    benchmark::DoNotOptimize(found);
    if (set.Count() != 0 || !reference.empty())
        state.SkipWithError("a side did not remove every item");
    comparison.Report();
}
BENCHMARK(BM_IndexedSetRemoveAndContains);
} // namespace
