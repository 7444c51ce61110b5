// One Update pass over 10,000 registered behaviours: BehaviourManager::Update (ordered keys,
// pending lists integrated, each list walked detached) against a plain loop of virtual Update
// calls over the same objects held in a vector. Both in the same run; "ratio" = ours / loop.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
    using Clock = std::chrono::steady_clock;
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

    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        GetBehaviourManager().Update();
        const Clock::time_point middle = Clock::now();
        for (Behaviour* behaviour : behaviours)
            behaviour->Update();
        const Clock::time_point end = Clock::now();
        benchmark::ClobberMemory();
        oursSeconds += std::chrono::duration<double>(middle - start).count();
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
    }

    for (Behaviour* behaviour : behaviours)
        DestroySingleObject(behaviour);
    if (ownManagers)
        DestroyBehaviourManagers();

    const double calls = double(state.iterations()) * double(kBehaviours);
    state.counters["ours_ns"] = oursSeconds * 1e9 / calls;
    state.counters["loop_ns"] = referenceSeconds * 1e9 / calls;
    state.counters["ratio"] = referenceSeconds > 0 ? oursSeconds / referenceSeconds : 0;
}
} // namespace

BENCHMARK(BehaviourUpdatePass);
