// A round trip of 40 generate commands through the procedural-material system: handed to its worker
// in one batch, each run against a texture kit that answers at once, and each snapshot sent back
// and applied on the main thread; against a mutex-and-condition-variable queue carrying the same
// commands to a worker of its own and back, both timed in the same run; "ratio" = system time /
// queue time. The main thread runs the system's update in a loop that only yields, without its 1 ms polls.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/TextureKit/TextureKit.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace TK = Mirel::TextureKit;

namespace
{
constexpr int32_t kCommands = 40;

// Every call answers at once; one engine context object so that the system can start.
class ImmediateKit final : public TK::Kit
{
public:
    TK::Code InitLinkerContext(TK::LinkerContext**, uint32_t, uint32_t) override { return TK::kOk; }
    TK::Code SetUidCollisionCallback(TK::LinkerContext*, TK::UidCollisionCallback, void*) override { return TK::kOk; }
    TK::Code InitLinkerHandle(TK::LinkerContext*, TK::LinkerHandle**) override { return TK::kOk; }
    TK::Code PushAssembly(TK::LinkerHandle*, const void*, size_t) override { return TK::kOk; }
    TK::Code SetOutputFormat(TK::LinkerHandle*, uint32_t*, uint32_t, uint32_t, uint32_t,
                             const TK::ShuffleRecord&) override
    {
        return TK::kOk;
    }
    TK::Code SetInputConstant(TK::LinkerHandle*, uint32_t, const int32_t[4]) override { return TK::kOk; }
    TK::Code SelectOutputs(TK::LinkerHandle*, TK::SelectMode, uint32_t) override { return TK::kOk; }
    TK::Code Link(TK::LinkerHandle*, const void**, size_t*) override { return TK::kOk; }
    TK::Code ReleaseLinkerHandle(TK::LinkerHandle*) override { return TK::kOk; }
    TK::Code ReleaseLinkerContext(TK::LinkerContext*) override { return TK::kOk; }
    // The context handed out is null, which is enough here because no method of this kit looks
    // into its handles. The other out-parameters are left as the caller had them.
    TK::Code InitEngineContext(TK::EngineContext** context, const TK::EngineCallbacks&) override
    {
        *context = nullptr;
        return TK::kOk;
    }
    TK::Code ReleaseEngineContext(TK::EngineContext*) override { return TK::kOk; }
    TK::Code InitEngineHandle(TK::EngineHandle**, TK::EngineContext*, const void*, size_t) override { return TK::kOk; }
    TK::Code GetInputDesc(TK::EngineHandle*, uint32_t, TK::InputDesc*) override { return 1; }
    TK::Code SetInput(TK::EngineHandle*, uint32_t, uint32_t, uint32_t, const void*) override { return TK::kOk; }
    TK::Code PushOutputs(TK::EngineHandle*, uint32_t, const uint32_t*, uint32_t) override { return TK::kOk; }
    TK::Code Start(TK::EngineHandle*) override
    {
        // Both sides count here, the queue's worker directly and the system through
        // BenchJobs::StartComputation, so the total can be compared with BenchJobs::applied. It is
        // a plain integer, and the benchmark finishes one side's round before it begins the
        // other's.
        ++starts;
        return TK::kOk;
    }
    TK::Code EndBatch(TK::EngineHandle*) override { return TK::kOk; }
    TK::Code SetMemoryBudget(TK::EngineHandle*, const TK::BudgetRecord&) override { return TK::kOk; }
    TK::Code ReleaseEngineHandle(TK::EngineHandle*) override { return TK::kOk; }

    uint64_t starts = 0;
};

// The snapshot travels as a raw pointer inside a command and ends in BenchJobs::DestroySnapshot.
// GetSnapshotMaterial reports the id given here; callers pass i + 1, so a batch of 40 has the
// distinct ids 1 to 40.
ProceduralMaterialData* NewSnapshot(int32_t materialID)
{
    auto* snapshot = new ProceduralMaterialData;
    snapshot->instanceID = materialID;
    return snapshot;
}

// Snapshots are made and destroyed; a computation is one start of the kit.
class BenchJobs final : public SubstanceJobs
{
public:
    explicit BenchJobs(TK::Kit& kit) : m_Kit(kit) {}

    const char* GetMaterialName(int32_t) override { return "Bench"; }
    bool DecrementPendingGenerations(int32_t) override { return true; }
    void ReleaseFirstResultsHold(int32_t) override {}
    bool UploadResult(int32_t, const SubstanceOutputResult&) override { return true; }
    bool UpdateAnimatedTime(int32_t, float) override { return true; }
    // Takes over the snapshot and deletes it, so the pointer is dead once this returns.
    // MutexQueue::RoundTrip applies its answers through the same method, which keeps this cost
    // alike on both sides.
    void ApplySnapshot(ProceduralMaterialData* snapshot, bool) override
    {
        ++applied;
        DestroySnapshot(snapshot);
    }
    void QueueFromWorker(int32_t) override {}
    bool ReadImageInput(int32_t, int32_t, SubstanceImage&) override { return false; }
    int32_t GetSnapshotMaterial(const ProceduralMaterialData& snapshot) override
    {
        return snapshot.instanceID;
    }
    LinkedSubstanceData* GetSnapshotHolder(const ProceduralMaterialData&) override { return nullptr; }
    void DestroySnapshot(ProceduralMaterialData* snapshot) override { delete snapshot; }
    // Leaves the list as it is, so no snapshot is folded into another here and one command stays
    // one computation and one apply.
    void PackSnapshots(std::vector<ProceduralMaterialData*>&) override {}
    bool StartComputation(ProceduralMaterialData&) override { return m_Kit.Start(nullptr) == TK::kOk; }

    uint64_t applied = 0;

private:
    TK::Kit& m_Kit;
};

// The reference: one queue each way under one mutex, each side sleeping on a condition variable.
class MutexQueue
{
public:
    MutexQueue(TK::Kit& kit, BenchJobs& jobs) : m_Kit(kit), m_Jobs(jobs), m_Worker([this] { Run(); }) {}
    ~MutexQueue()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex: otherwise the worker could test its condition just before the
            // change, miss the notification and sleep on, and join would wait forever.
            m_Quit = true;
        }
        m_ToWorker.notify_one();
        m_Worker.join();
    }

    // Returns once count answers have been applied on the calling thread. As it waits for them
    // all, both queues are empty between calls and the destructor finds no snapshot left in them.
    void RoundTrip(int32_t count)
    {
        {
            // The whole batch goes in under one lock with one notification, so the worker finds
            // all of it at its first swap.
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (int32_t i = 0; i < count; ++i)
            {
                SubstanceCommand command;
                command.type = kSubstanceGenerate;
                command.snapshot = NewSnapshot(i + 1);
                m_Requests.push_back(command);
            }
        }
        m_ToWorker.notify_one();
        int32_t answered = 0;
        while (answered < count)
        {
            std::deque<SubstanceCommand> answers;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_ToMain.wait(lock, [this] { return !m_Answers.empty(); });
                // The swap takes whatever has arrived under one short lock, and the applying is
                // done outside it while the worker posts more. Answers may come in lumps, say 3
                // and then 37: answered goes to 3, then 40, and the loop ends.
                answers.swap(m_Answers);
            }
            for (const SubstanceCommand& answer : answers)
                m_Jobs.ApplySnapshot(answer.snapshot, false);
            answered += int32_t(answers.size());
        }
    }

private:
    void Run()
    {
        for (;;)
        {
            std::deque<SubstanceCommand> requests;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                // m_Quit is part of the condition because a worker without requests would
                // otherwise never wake to stop.
                m_ToWorker.wait(lock, [this] { return m_Quit || !m_Requests.empty(); });
                if (m_Quit)
                    return;
                requests.swap(m_Requests);
            }
            // A copy, because the command goes back as the answer with its type changed. The
            // snapshot pointer goes along with it, and the main thread then disposes of the
            // snapshot.
            for (SubstanceCommand request : requests)
            {
                m_Kit.Start(nullptr);
                request.type = kSubstanceApply;
                {
                    // Answers are posted one at a time, so the main thread can begin applying
                    // before the batch is done.
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Answers.push_back(request);
                }
                m_ToMain.notify_one();
            }
        }
    }

    TK::Kit& m_Kit;
    BenchJobs& m_Jobs;
    std::mutex m_Mutex;
    std::condition_variable m_ToWorker;
    std::condition_variable m_ToMain;
    std::deque<SubstanceCommand> m_Requests;
    std::deque<SubstanceCommand> m_Answers;
    bool m_Quit = false;
    // Declared last so that the queues, m_Quit and the condition variables are built before the
    // worker enters Run.
    std::thread m_Worker;
};

void GenerateRoundTripOf40Commands(benchmark::State& state)
{
    // The kit and the jobs come first so that they outlive the system and the queue, whose workers
    // use them; locals are destroyed in reverse order.
    ImmediateKit kit;
    BenchJobs jobs(kit);
    SubstanceSystem system(kit, jobs);
    SubstanceCommand enable;
    enable.type = kSubstanceEnableGeneration;
    system.AppendOutgoing(enable);
    // Carries the enabling through before any timing, so its cost stays out of the first round.
    while (system.IsBusyNow())
        UpdateProceduralMaterials(&system, true);
    MutexQueue queue(kit, jobs);

    BenchmarkComparison comparison(
            state, {.ours = "system", .reference = "mutex_queue", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            for (int32_t i = 0; i < kCommands; ++i)
            {
                SubstanceCommand command;
                command.type = kSubstanceGenerate;
                command.snapshot = NewSnapshot(i + 1);
                system.AppendOutgoing(command);
            }
            // The update comes before the busy test, so it runs at least once a round. Yielding
            // instead of sleeping keeps timer granularity out of the measured time.
            for (;;)
            {
                UpdateProceduralMaterials(&system, true);
                if (!system.IsBusyNow())
                    break;
                std::this_thread::yield();
            }
        });
        comparison.TimeReference([&] { queue.RoundTrip(kCommands); });
    }
    comparison.Report();
    // The totals cover both sides. When each command is computed once and applied once, 10
    // iterations give 40 * 2 * 10 = 800 of each; a difference means a computation whose snapshot
    // did not come back, or a snapshot applied without one.
    if (jobs.applied != kit.starts)
        state.SkipWithError("the two sides ran different work");
}
} // namespace

BENCHMARK(GenerateRoundTripOf40Commands);
