#pragma once

// The GI kit's update manager: its worker (the solver's systems, probe sets, lights and
// environments, and the command ring the host writes to), the thread-group interface the host
// implements, and the per-frame step.
//
// A step (the cluster solver of Solver.h) runs in two phases, each through one ExecuteTasks of
// the thread group: first the input lighting and exitance of every system's clusters, then their
// bounce, every system's texels and every probe set's probes. Each phase is cut into blocks (a
// range of one system's clusters or texels, or of one probe set's probes) that the workers take
// in turn until none is left; blocks the group did not run (a group not started) run on the
// calling thread. The outputs go into staging memory; when the step is done, the thread that
// called Update puts in place the outputs of every system that moved (or whose update counter is
// -1), sets their output-updated flags and runs each system's post-update hook. So outputs never
// change while the host reads or uploads them between its calls. A step allocates nothing; the
// blocks and the transfers' sources are rebuilt when systems or probe sets come or go.
//
// Null mode (selected in the properties) runs one task per worker thread that writes RGBM 0 into
// every output and zero harmonics into every probe record, and sets every flag each step.
//
// All calls on one thread (the host's main thread), never overlapping.
#include "Platform/GIKit/Commands.h"
#include "Platform/GIKit/Systems.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace GIKit
{
namespace Enlighten
{

// Asked between steps of a task whether to stop early.
class ITaskStopQuery
{
public:
    virtual ~ITaskStopQuery() = default;
    virtual bool ShouldStop() const = 0;
};

// One worker's share of a step: the kit's worker object, an optional stop query and the argument
// of the worker step.
struct ThreadGroupTask
{
    void* worker = nullptr;
    const ITaskStopQuery* stopQuery = nullptr;
    uint32_t argument = 0;
};
static_assert(sizeof(ThreadGroupTask) == 24);

// Runs one slice of a task; true while more work remains. A thread group runs it at least once,
// then again while it returns true and the stop query (when there is one) answers false.
bool RunWorkerStep(void* worker, uint32_t argument);

// The host's threads for the solver.
class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() = default;
    virtual void StartThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int32_t GetThreadCount() const = 0;
    // Runs tasks[i] on worker i for every worker and returns when all have finished.
    virtual void ExecuteTasks(ThreadGroupTask* tasks) = 0;
};

struct WorkerProperties
{
    int32_t mode = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float temporalCoherenceThreshold = 1.0f;
    float convergence = 0.0625f;
    float albedoScale = 1.0f;
    int32_t flags = 0;
    uint8_t switches[4] = {0, 1, 1, 1};
};

enum class SolverMode : int32_t
{
    kCluster = 0,
    // Zeros into every output and probe record: for tests and scenes without realtime GI.
    kNull = 1,
};

struct UpdateManagerProperties
{
    IGpuTextureAllocator* textureAllocator = nullptr;
    // Owned by the manager from its construction: stopped and released with it.
    IThreadGroup* threadGroup = nullptr;
    // False: every command runs at once on the calling thread instead of going into the ring.
    bool queueCommands = true;
    SolverMode solver = SolverMode::kCluster;
};

struct SolverLight
{
    int32_t type = 0;
    uint8_t description[96] = {};
    LightUpdateFlags flags;
};

class MultithreadCpuWorker
{
public:
    explicit MultithreadCpuWorker(const UpdateManagerProperties& properties);
    ~MultithreadCpuWorker();
    MultithreadCpuWorker(const MultithreadCpuWorker&) = delete;
    MultithreadCpuWorker& operator=(const MultithreadCpuWorker&) = delete;

    bool IsQueuingCommands() const { return m_QueueCommands; }
    CommandRing& GetCommandRing() { return m_Ring; }
    // Tells the worker that commands wait; they run at its next step or flush.
    void SignalCommands() { ++m_Signals; }
    uint64_t GetSignalCount() const { return m_Signals; }
    // Runs every queued command.
    void ExecuteCommands() { m_Ring.ExecuteAll(*this); }

    // The operations commands run; callable at once when the worker does not queue.
    void AddSystem(CpuSystem* system);
    void RemoveSystem(const Geo::GeoGuid& guid);
    void AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const Geo::GeoGuid& guid);
    void SetEnvironment(const Geo::GeoGuid& guid, int32_t resolution, float* faces);
    void RemoveEnvironment(const Geo::GeoGuid& guid);
    void SetWorkerProperties(const WorkerProperties& properties) { m_Properties = properties; }
    template <class Light>
    void UpdateLight(const Geo::GeoGuid& guid, const Light& light, const LightUpdateFlags& flags);
    void RemoveLight(const Geo::GeoGuid& guid)
    {
        m_Lights.erase(guid);
        m_LightsChanged = true;
    }
    void SetSystemEnvironment(const Geo::GeoGuid& system, const Geo::GeoGuid& environment);
    void SetProbeSetEnvironment(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment);
    // Takes a copy of the buffers' colours (and keeps the pointers for GetAlbedoBuffer).
    void SetAlbedoData(const Geo::GeoGuid& system, AlbedoBuffer* albedo, EmissiveBuffer* emissive);
    // The system's input lighting of its last step into the buffer (zeros before its first).
    void CopyInputLighting(const Geo::GeoGuid& system, InputLightingBuffer* buffer);
    void ResetUpdateCounters();
    void ReleaseAll();

    // One solver step over the thread group (or the calling thread without one).
    void Step(IThreadGroup* threadGroup);

    const WorkerProperties& GetWorkerProperties() const { return m_Properties; }
    SolverMode GetSolverMode() const { return m_Mode; }
    CpuSystem* FindSystem(const Geo::GeoGuid& guid) const;
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& guid) const;
    const SolverLight* FindLight(const Geo::GeoGuid& guid) const;
    const Environment* FindEnvironment(const Geo::GeoGuid& guid) const;
    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }
    size_t GetLightCount() const { return m_Lights.size(); }
    uint64_t GetStepCount() const { return m_Steps; }

private:
    // One piece of a phase of the cluster solver.
    struct Block
    {
        enum Kind : uint32_t
        {
            kLightClusters,
            kGatherBounce,
            kWriteTexels,
            kWriteProbes,
        };
        Kind kind;
        uint32_t owner; // the index of its system or probe set in the step's lists
        uint32_t begin;
        uint32_t end;
        bool moved;
    };

    friend bool RunWorkerStep(void* worker, uint32_t argument);
    void SolveSlice(uint32_t slice, uint32_t sliceCount);
    void PublishOutputs();
    void PublishSystem(CpuSystem& system);
    void ClusterStep(IThreadGroup* threadGroup);
    void RebuildTopology();
    void RunPhase(IThreadGroup* threadGroup, std::vector<Block>& blocks);
    bool RunNextBlock();
    void RunBlock(Block& block);

    CommandRing m_Ring;
    bool m_QueueCommands;
    uint64_t m_Signals = 0;
    uint64_t m_Steps = 0;
    WorkerProperties m_Properties;
    std::map<Geo::GeoGuid, CpuSystem*> m_Systems;
    std::map<Geo::GeoGuid, BaseProbeSet*> m_ProbeSets;
    std::map<Geo::GeoGuid, SolverLight> m_Lights;
    std::map<Geo::GeoGuid, Environment> m_Environments;
    // The step's work, built once per step and read by the tasks.
    std::vector<CpuSystem*> m_StepSystems;
    std::vector<BaseProbeSet*> m_StepProbeSets;
    std::vector<ThreadGroupTask> m_Tasks;
    uint32_t m_SliceCount = 1;

    // The cluster solver's step state.
    SolverMode m_Mode;
    bool m_TopologyChanged = true;
    bool m_LightsChanged = true;
    uint64_t m_EnvironmentVersion = 1;
    std::vector<uint64_t> m_SystemEnvironmentVersions;
    std::vector<uint64_t> m_ProbeEnvironmentVersions;
    std::vector<int32_t> m_StepColorSpaces;
    std::vector<uint8_t> m_SystemMoved;
    std::vector<uint8_t> m_ProbeSetMoved;
    std::vector<PreparedLight> m_StepLights;
    std::vector<Block> m_LightBlocks;
    std::vector<Block> m_OutputBlocks;
    Block* m_PhaseBlocks = nullptr;
    uint32_t m_PhaseBlockCount = 0;
    std::atomic<uint32_t> m_NextBlock{0};
};

// The update manager. Made from its properties (the third construction argument is reserved and
// null); released through Release. It owns every system and probe set added to it, and the thread
// group of its properties.
class MultithreadCpuUpdateManager
{
public:
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, const void* reserved);
    virtual void Release();
    virtual ~MultithreadCpuUpdateManager();
    // The system factory; a subclass makes its own class of system here.
    virtual CpuSystem* CreateSystemObject();

    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    // A system over the data (not owned); null without a core or when it cannot be set up.
    BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                               const PrecomputedVisibilityData* visibility, int32_t flags);
    // A probe set over the core, writing coefficientCount harmonics per channel into output's
    // records of 3 x coefficientCount floats; null without a core, positions or output, or for a
    // coefficient count outside 1..9.
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t flags, const void* positions,
                                   int32_t coefficientCount, float* output);

    // Commands. An add is refused (false) for null, for a system that is no CpuSystem, or for a
    // GUID already added; the caller keeps a refused object and releases it.
    bool EnqueueAddSystem(BaseSystem* system);
    void EnqueueRemoveSystem(const Geo::GeoGuid& guid);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    void EnqueueRemoveProbeSet(const Geo::GeoGuid& guid);
    // Copies the six faces (6 x resolution^2 texels of four floats); false for a resolution
    // below 1 or without faces.
    bool EnqueueSetEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* faces);
    void EnqueueRemoveEnvironment(const Geo::GeoGuid& guid);
    void EnqueueSetWorkerProperties(const WorkerProperties& properties);
    void EnqueueSetSystemEnvironment(const Geo::GeoGuid& system, const Geo::GeoGuid& environment);
    void EnqueueSetProbeSetEnvironment(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment);
    void EnqueueSetAlbedoData(const Geo::GeoGuid& system, AlbedoBuffer* albedo, EmissiveBuffer* emissive);
    // Copies the system's input lighting into the buffer when the command runs (the host flushes
    // before it reads the buffer).
    void EnqueueCopyInputLighting(const Geo::GeoGuid& system, InputLightingBuffer* buffer);
    void EnqueueRemoveLight(const Geo::GeoGuid& guid);
    // Every system's and probe set's update counter to -1.
    void EnqueueResetUpdateCounters();

    // The per-frame solver step: the queued commands, then one step.
    void Update();
    // True when as many steps are in flight as allowed; steps run synchronously: false.
    bool IsAtMaxStepsInFlight() const { return false; }
    // Returns when every queued command has run.
    void FlushCommands();
    // Flushes, releases every system and probe set, and stops the threads.
    void ShutdownWorker();

    MultithreadCpuWorker& GetWorker() { return m_Worker; }

private:
    // Queues the command, or runs it at once when the worker does not queue.
    template <class C, class... Args>
    void Issue(Args&&... args);

    MultithreadCpuWorker m_Worker;
    IGpuTextureAllocator* m_TextureAllocator;
    IThreadGroup* m_ThreadGroup;
    bool m_Shutdown = false;
    // GUIDs added and not removed, as the host has issued them.
    std::map<Geo::GeoGuid, const void*> m_IssuedSystems;
    std::map<Geo::GeoGuid, const void*> m_IssuedProbeSets;
};

// Sends the light: into the worker's ring when it queues (reserve, write, commit, signal), else at
// once. False when the ring has no room.
template <class Light>
bool EnqueueUpdateLight(MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& guid, const Light& light);

} // namespace Enlighten
} // namespace GIKit

namespace GIKit
{
namespace Enlighten
{

template <class Light>
bool EnqueueUpdateLight(MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& guid, const Light& light)
{
    const uint8_t directional = Light::kType == DirectionalLight::kType ? 1 : 0;
    MultithreadCpuWorker& worker = manager.GetWorker();
    if (!worker.IsQueuingCommands())
    {
        LightUpdateFlags flags;
        flags.directional = directional;
        worker.UpdateLight(guid, light, flags);
        return true;
    }
    void* room = worker.GetCommandRing().Reserve(sizeof(UpdateLightCommandGeneric<Light>));
    if (!room)
        return false;
    new (room) UpdateLightCommandGeneric<Light>(guid, light, directional);
    worker.GetCommandRing().Commit();
    worker.SignalCommands();
    return true;
}

} // namespace Enlighten
} // namespace GIKit
