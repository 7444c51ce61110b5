// One Update pass over 10,000 registered behaviours: BehaviourManager::Update (ordered keys,
// pending lists integrated, each list walked detached) against a plain loop of virtual Update
// calls over the same objects held in a vector. Both in the same run; "ratio" = ours / loop.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int kBehaviours = 10000;

class CountingBehaviour final : public Behaviour
{
public:
    CountingBehaviour(MemoryLabel label, int32_t key) : Behaviour(label), m_Key(key) { m_Node.owner = this; }
    void RegisterWithManager() override { GetBehaviourManager().Join(m_Node, m_Key); }
    void UnregisterFromManager() override { m_Node.Unlink(); }
    void Update() override { ++m_Updates; }

    int64_t m_Updates = 0;

private:
    int32_t m_Key;
    UpdateListNode m_Node;
};

void BehaviourUpdatePass(benchmark::State& state)
{
    const bool ownManagers = GetBehaviourManagerPtr() == nullptr;
    if (ownManagers)
        CreateBehaviourManagers();

    // Three order keys, as a game with a few script execution orders has.
    std::vector<Behaviour*> behaviours;
    for (int i = 0; i < kBehaviours; ++i)
    {
        auto* behaviour = MIREL_NEW(CountingBehaviour, kMemBaseObject, kMemBaseObject, (i % 3 - 1) * 100);
        Object::AssignNewInstanceId(*behaviour);
        behaviour->RegisterWithManager();
        behaviours.push_back(behaviour);
    }
    GetBehaviourManager().Update();

    BenchmarkComparison comparison(state, {.reference = "loop", .unitsPerRound = kBehaviours});
    for (auto _ : state)
    {
        comparison.TimeOurs([] { GetBehaviourManager().Update(); });
        comparison.TimeReference([&] {
            for (Behaviour* behaviour : behaviours)
                behaviour->Update();
        });
        benchmark::ClobberMemory();
    }
    comparison.Report();

    for (Behaviour* behaviour : behaviours)
        DestroySingleObject(behaviour);
    if (ownManagers)
        DestroyBehaviourManagers();
}
} // namespace

BENCHMARK(BehaviourUpdatePass);
