// One ExecuteTasks of the GI solver's thread group with empty tasks on four workers (the
// semaphore handshake alone: a start post and a done wait per worker), against the same four
// wake-ups and waits done with a mutex and two std::condition_variable per worker, in the same run.
// "ratio" = thread group time / condition-variable time.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int kWorkers = 4;

// The reference: each worker waits for its start flag under its mutex, runs nothing and reports
// done the same way.
class ConditionVariablePool
{
public:
    ConditionVariablePool() : m_Slots(kWorkers)
    {
        for (Slot& slot : m_Slots)
            m_Threads.emplace_back([&slot] { Run(slot); });
    }
    ~ConditionVariablePool()
    {
        for (Slot& slot : m_Slots)
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            slot.quit = true;
            slot.start = true;
            slot.startChanged.notify_one();
        }
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    void Execute()
    {
        for (Slot& slot : m_Slots)
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            slot.done = false;
            slot.start = true;
            slot.startChanged.notify_one();
        }
        for (Slot& slot : m_Slots)
        {
            std::unique_lock<std::mutex> lock(slot.mutex);
            slot.doneChanged.wait(lock, [&slot] { return slot.done; });
        }
    }

private:
    struct Slot
    {
        std::mutex mutex;
        std::condition_variable startChanged;
        std::condition_variable doneChanged;
        bool start = false;
        bool done = false;
        bool quit = false;
    };

    static void Run(Slot& slot)
    {
        std::unique_lock<std::mutex> lock(slot.mutex);
        for (;;)
        {
            slot.startChanged.wait(lock, [&slot] { return slot.start; });
            slot.start = false;
            if (slot.quit)
                return;
            slot.done = true;
            slot.doneChanged.notify_one();
        }
    }

    std::vector<Slot> m_Slots;
    std::vector<std::thread> m_Threads;
};

void BM_GIThreadGroupHandshake(benchmark::State& state)
{
    HLRTThreadGroup* group = CreateHLRTThreadGroup(kWorkers);
    group->StartThreads();
    GIKit::Enlighten::ThreadGroupTask tasks[kWorkers] = {};
    ConditionVariablePool reference;
    CompareWithReference(
        state, {.ours = "threadgroup", .reference = "condvar", .unitsPerRound = 1, .roundsPerIteration = 64},
        [&] { group->ExecuteTasks(tasks); }, [&] { reference.Execute(); });
    group->Release();
}
BENCHMARK(BM_GIThreadGroupHandshake)->Unit(benchmark::kMicrosecond);

} // namespace
