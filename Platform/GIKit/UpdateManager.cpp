// The GI kit's update manager and worker.
#include "Platform/GIKit/UpdateManager.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace GIKit
{
namespace Enlighten
{

template <class Light>
void UpdateLightCommandGeneric<Light>::Execute(MultithreadCpuWorker& worker)
{
    LightUpdateFlags flags;
    flags.directional = m_Directional;
    flags.enabled = m_Enabled;
    flags.reserved = m_Reserved;
    flags.count = m_Count;
    worker.UpdateLight(m_Guid, m_Light, flags);
}

// Execute is defined in this source file, so these instantiations provide it to the rest of the
// program. A further light type needs a line here and one beside the UpdateLight instantiations
// below.
template class UpdateLightCommandGeneric<DirectionalLight>;
template class UpdateLightCommandGeneric<PointLight>;
template class UpdateLightCommandGeneric<Spotlight>;

namespace
{

class AddSystemCommand : public Command
{
public:
    // Holds the bare pointer; the worker takes the system over only when the command runs.
    explicit AddSystemCommand(CpuSystem* system) : m_System(system) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.AddSystem(m_System); }

private:
    CpuSystem* m_System;
};

class AddProbeSetCommand : public Command
{
public:
    explicit AddProbeSetCommand(BaseProbeSet* probeSet) : m_ProbeSet(probeSet) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.AddProbeSet(m_ProbeSet); }

private:
    BaseProbeSet* m_ProbeSet;
};

// A command on one GUID through one of the worker's operations.
template <void (MultithreadCpuWorker::*Operation)(const Geo::GeoGuid&)>
class GuidCommand : public Command
{
public:
    // The GUID is kept by value, since the caller's reference may be gone by the time a queued
    // command runs. The operation is a template argument and takes no room in the command.
    explicit GuidCommand(const Geo::GeoGuid& guid) : m_Guid(guid) {}
    void Execute(MultithreadCpuWorker& worker) override { (worker.*Operation)(m_Guid); }

private:
    Geo::GeoGuid m_Guid;
};

template <void (MultithreadCpuWorker::*Operation)(const Geo::GeoGuid&, const Geo::GeoGuid&)>
class GuidPairCommand : public Command
{
public:
    // Both arguments have the same type, so the compiler cannot catch a swap: the object to change
    // comes first, the value it receives second.
    GuidPairCommand(const Geo::GeoGuid& object, const Geo::GeoGuid& value) : m_Object(object), m_Value(value) {}
    void Execute(MultithreadCpuWorker& worker) override { (worker.*Operation)(m_Object, m_Value); }

private:
    Geo::GeoGuid m_Object;
    Geo::GeoGuid m_Value;
};

class SetEnvironmentCommand : public Command
{
public:
    SetEnvironmentCommand(const Geo::GeoGuid& guid, int32_t resolution, float* faces)
        : m_Guid(guid), m_Resolution(resolution), m_Faces(faces)
    {
    }
    // A command destroyed unrun still frees its copy of the faces.
    ~SetEnvironmentCommand() override { GEO_FREE(m_Faces); }
    void Execute(MultithreadCpuWorker& worker) override
    {
        worker.SetEnvironment(m_Guid, m_Resolution, m_Faces);
        // The worker owns the faces from here on. Without this reset the destructor would free
        // memory that the environment map still uses.
        m_Faces = nullptr;
    }

private:
    Geo::GeoGuid m_Guid;
    int32_t m_Resolution;
    float* m_Faces;
};

class SetWorkerPropertiesCommand : public Command
{
public:
    explicit SetWorkerPropertiesCommand(const WorkerProperties& properties) : m_Properties(properties) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.SetWorkerProperties(m_Properties); }

private:
    WorkerProperties m_Properties;
};

class SetAlbedoDataCommand : public Command
{
public:
    // Only the pointers are kept, here and later in the system, so the buffers must outlive the
    // queued command and their use by the system.
    SetAlbedoDataCommand(const Geo::GeoGuid& system, AlbedoBuffer* albedo, EmissiveBuffer* emissive)
        : m_System(system), m_Albedo(albedo), m_Emissive(emissive)
    {
    }
    void Execute(MultithreadCpuWorker& worker) override { worker.SetAlbedoData(m_System, m_Albedo, m_Emissive); }

private:
    Geo::GeoGuid m_System;
    AlbedoBuffer* m_Albedo;
    EmissiveBuffer* m_Emissive;
};

class CopyInputLightingCommand : public Command
{
public:
    // The buffer is used when the command runs, not when it is issued, so it has to stay alive
    // until then.
    CopyInputLightingCommand(const Geo::GeoGuid& system, InputLightingBuffer* buffer) : m_System(system), m_Buffer(buffer)
    {
    }
    void Execute(MultithreadCpuWorker& worker) override { worker.CopyInputLighting(m_System, m_Buffer); }

private:
    Geo::GeoGuid m_System;
    InputLightingBuffer* m_Buffer;
};

class ResetUpdateCountersCommand : public Command
{
public:
    void Execute(MultithreadCpuWorker& worker) override { worker.ResetUpdateCounters(); }
};

// The largest environment face the kit takes.
constexpr int32_t kMaxEnvironmentResolution = 1024;

// The sizes of the solver's blocks.
constexpr uint32_t kClusterBlock = 64;
constexpr uint32_t kTexelBlock = 512;
constexpr uint32_t kProbeBlock = 64;

} // namespace

MultithreadCpuWorker::MultithreadCpuWorker(const UpdateManagerProperties& properties)
    : m_QueueCommands(properties.queueCommands), m_Mode(properties.solver)
{
}

MultithreadCpuWorker::~MultithreadCpuWorker()
{
    ReleaseAll();
}

// Takes ownership of the system. emplace does not replace an entry, so a different object under a
// GUID already held is released and the first one stays. The same pointer added twice is left
// alone, as releasing it would leave the map with a freed object.
void MultithreadCpuWorker::AddSystem(CpuSystem* system)
{
    if (!system)
        return;
    auto [it, inserted] = m_Systems.emplace(system->GetGuid(), system);
    if (!inserted && it->second != system)
        system->Release();
    m_TopologyChanged = true;
}

// Releases the system at once, while m_StepSystems may still hold its pointer. Setting
// m_TopologyChanged makes the next cluster step rebuild that list and resolve the solvers again
// before anything uses them. An unknown GUID changes nothing.
void MultithreadCpuWorker::RemoveSystem(const Geo::GeoGuid& guid)
{
    auto it = m_Systems.find(guid);
    if (it == m_Systems.end())
        return;
    it->second->Release();
    m_Systems.erase(it);
    m_TopologyChanged = true;
}

// Follows the same ownership rule as AddSystem: the set already held under the GUID wins and a
// different newcomer is released.
void MultithreadCpuWorker::AddProbeSet(BaseProbeSet* probeSet)
{
    if (!probeSet)
        return;
    auto [it, inserted] = m_ProbeSets.emplace(probeSet->GetGuid(), probeSet);
    if (!inserted && it->second != probeSet)
        probeSet->Release();
    m_TopologyChanged = true;
}

void MultithreadCpuWorker::RemoveProbeSet(const Geo::GeoGuid& guid)
{
    auto it = m_ProbeSets.find(guid);
    if (it == m_ProbeSets.end())
        return;
    it->second->Release();
    m_ProbeSets.erase(it);
    m_TopologyChanged = true;
}

// Takes over the faces, which must come from the kit's allocator because they are freed with
// GEO_FREE. An existing entry loses its old faces first. The raised version then makes ClusterStep
// give each solver its environment again before the next blocks run, so none goes on with the old
// data.
void MultithreadCpuWorker::SetEnvironment(const Geo::GeoGuid& guid, int32_t resolution, float* faces)
{
    Environment& environment = m_Environments[guid];
    GEO_FREE(environment.faces);
    environment.resolution = resolution;
    environment.faces = faces;
    ++m_EnvironmentVersion;
}

void MultithreadCpuWorker::RemoveEnvironment(const Geo::GeoGuid& guid)
{
    auto it = m_Environments.find(guid);
    if (it == m_Environments.end())
        return;
    GEO_FREE(it->second.faces);
    m_Environments.erase(it);
    // The next cluster step looks the environments up again, and whoever used this GUID gets null
    // from FindEnvironment.
    ++m_EnvironmentVersion;
}

// Stores the light by GUID, replacing an earlier one, and leaves the preparation to the next
// ClusterStep. The description is a byte copy, so a light type has to be trivially copyable and
// fit into the description array, which the assertion checks.
template <class Light>
void MultithreadCpuWorker::UpdateLight(const Geo::GeoGuid& guid, const Light& light, const LightUpdateFlags& flags)
{
    static_assert(sizeof(Light) <= sizeof(SolverLight::description));
    SolverLight& stored = m_Lights[guid];
    stored.type = Light::kType;
    // Cleared first because the light types may differ in size: a smaller one would otherwise
    // leave bytes of its predecessor behind its own.
    std::memset(stored.description, 0, sizeof(stored.description));
    std::memcpy(stored.description, &light, sizeof(Light));
    stored.flags = flags;
    m_LightsChanged = true;
}

template void MultithreadCpuWorker::UpdateLight(const Geo::GeoGuid&, const DirectionalLight&, const LightUpdateFlags&);
template void MultithreadCpuWorker::UpdateLight(const Geo::GeoGuid&, const PointLight&, const LightUpdateFlags&);
template void MultithreadCpuWorker::UpdateLight(const Geo::GeoGuid&, const Spotlight&, const LightUpdateFlags&);

// Affects only a system already added; for an unknown GUID the setting is dropped, not remembered.
// The version rises in either case, which costs one new environment lookup for each system and
// probe set.
void MultithreadCpuWorker::SetSystemEnvironment(const Geo::GeoGuid& system, const Geo::GeoGuid& environment)
{
    if (CpuSystem* found = FindSystem(system))
        found->SetEnvironmentGuid(environment);
    ++m_EnvironmentVersion;
}

void MultithreadCpuWorker::SetProbeSetEnvironment(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment)
{
    if (BaseProbeSet* found = FindProbeSet(probeSet))
        found->SetEnvironmentGuid(environment);
    ++m_EnvironmentVersion;
}

// The pointers go both to the system, for its getters, and to the solver, which works with them.
// As with the environment, the system must have been added before; nothing is kept for a later
// one.
void MultithreadCpuWorker::SetAlbedoData(const Geo::GeoGuid& system, AlbedoBuffer* albedo, EmissiveBuffer* emissive)
{
    if (CpuSystem* found = FindSystem(system))
    {
        found->m_AlbedoBuffer = albedo;
        found->m_EmissiveBuffer = emissive;
        if (found->m_Solver)
            found->m_Solver->SetAlbedo(albedo, emissive);
    }
}

void MultithreadCpuWorker::CopyInputLighting(const Geo::GeoGuid& system, InputLightingBuffer* buffer)
{
    CpuSystem* found = FindSystem(system);
    if (found && found->m_Solver && buffer)
        found->m_Solver->CopyInputLighting(*buffer);
}

// A counter of -1 makes the next cluster step publish the object even when no block reports a
// change. That step then raises the counter to 0.
void MultithreadCpuWorker::ResetUpdateCounters()
{
    for (auto& [guid, system] : m_Systems)
        system->m_UpdateCounter = -1;
    for (auto& [guid, probeSet] : m_ProbeSets)
        probeSet->m_UpdateCounter = -1;
}

// Empties the worker and may be called repeatedly: the manager calls it at shutdown and the
// destructor calls it again, then on empty maps. The step lists hold bare pointers to the released
// objects and the blocks hold indices into those lists, so they have to go as well.
void MultithreadCpuWorker::ReleaseAll()
{
    for (auto& [guid, system] : m_Systems)
        system->Release();
    m_Systems.clear();
    for (auto& [guid, probeSet] : m_ProbeSets)
        probeSet->Release();
    m_ProbeSets.clear();
    for (auto& [guid, environment] : m_Environments)
        GEO_FREE(environment.faces);
    m_Environments.clear();
    m_Lights.clear();
    m_StepSystems.clear();
    m_StepProbeSets.clear();
    m_LightBlocks.clear();
    m_OutputBlocks.clear();
    m_TopologyChanged = true;
    m_LightsChanged = true;
}

CpuSystem* MultithreadCpuWorker::FindSystem(const Geo::GeoGuid& guid) const
{
    auto it = m_Systems.find(guid);
    return it == m_Systems.end() ? nullptr : it->second;
}

BaseProbeSet* MultithreadCpuWorker::FindProbeSet(const Geo::GeoGuid& guid) const
{
    auto it = m_ProbeSets.find(guid);
    return it == m_ProbeSets.end() ? nullptr : it->second;
}

const SolverLight* MultithreadCpuWorker::FindLight(const Geo::GeoGuid& guid) const
{
    auto it = m_Lights.find(guid);
    return it == m_Lights.end() ? nullptr : &it->second;
}

// The pointer leads into the map's own entry, so it must be looked up again after the environments
// change. An unknown GUID gives null.
const Environment* MultithreadCpuWorker::FindEnvironment(const Geo::GeoGuid& guid) const
{
    auto it = m_Environments.find(guid);
    return it == m_Environments.end() ? nullptr : &it->second;
}

// The task function for both modes. In cluster mode the argument is ignored: a call takes
// whichever block is next and returns whether there was one. Otherwise the argument selects a
// slice, which is solved whole in one call, and the result is false.
bool RunWorkerStep(void* worker, uint32_t argument)
{
    MultithreadCpuWorker* self = static_cast<MultithreadCpuWorker*>(worker);
    if (!self)
        return false;
    if (self->m_Mode == SolverMode::kCluster)
        return self->RunNextBlock();
    if (argument < self->m_SliceCount)
        self->SolveSlice(argument, self->m_SliceCount);
    return false;
}

// Runs one step in the worker's mode. The cluster mode keeps its lists between steps, whereas the
// other mode fills them anew each time and therefore needs no topology flag.
void MultithreadCpuWorker::Step(IThreadGroup* threadGroup)
{
    if (m_Mode == SolverMode::kCluster)
    {
        ClusterStep(threadGroup);
        ++m_Steps;
        return;
    }
    m_StepSystems.clear();
    for (auto& [guid, system] : m_Systems)
        m_StepSystems.push_back(system);
    m_StepProbeSets.clear();
    for (auto& [guid, probeSet] : m_ProbeSets)
        m_StepProbeSets.push_back(probeSet);

    // Without a thread group, or with one that reports no threads, there is still one slice, so
    // the work is not lost.
    const int32_t threads = threadGroup ? std::max(threadGroup->GetThreadCount(), 1) : 1;
    m_SliceCount = uint32_t(threads);
    m_Tasks.resize(size_t(threads));
    for (int32_t i = 0; i < threads; ++i)
        m_Tasks[size_t(i)] = ThreadGroupTask{this, nullptr, uint32_t(i)};
    if (threadGroup)
        threadGroup->ExecuteTasks(m_Tasks.data());
    else
        for (const ThreadGroupTask& task : m_Tasks)
            RunWorkerStep(task.worker, task.argument);
    // Needs every slice finished, because it reads the staging memory the slices write. It
    // therefore relies on ExecuteTasks returning only after its tasks are done.
    PublishOutputs();
    ++m_Steps;
}

// Slices are interleaved: with 3 slices and 7 systems, slice 0 takes systems 0, 3 and 6, slice 1
// takes 1 and 4, slice 2 takes 2 and 5. No object falls into two slices, so the threads need no
// lock.
void MultithreadCpuWorker::SolveSlice(uint32_t slice, uint32_t sliceCount)
{
    // Null mode: RGBM 0 is four zero bytes per texel; every harmonic is 0.
    for (size_t i = slice; i < m_StepSystems.size(); i += sliceCount)
    {
        CpuSystem* system = m_StepSystems[i];
        const RadSystemCore* core = system->m_Core;
        const size_t bytes = size_t(core->outputWidth) * size_t(core->outputHeight) * 4;
        for (uint32_t output = 0; output < core->outputCount; ++output)
            if (system->m_Staged[output])
                std::memset(system->m_Staged[output], 0, bytes);
    }
    for (size_t i = slice; i < m_StepProbeSets.size(); i += sliceCount)
    {
        BaseProbeSet* probeSet = m_StepProbeSets[i];
        if (probeSet->m_Staged)
            std::memset(probeSet->m_Staged, 0,
                        size_t(probeSet->m_Core->probeCount) * 3 * size_t(probeSet->m_CoefficientCount) *
                            sizeof(float));
    }
}

// Copies the staged outputs into their textures and flags the ones written. An output that is
// skipped does not get its flag set, so the flag tells a real write from an output without a
// usable texture.
void MultithreadCpuWorker::PublishSystem(CpuSystem& system)
{
    const RadSystemCore* core = system.m_Core;
    const size_t rowBytes = size_t(core->outputWidth) * 4;
    for (uint32_t output = 0; output < core->outputCount; ++output)
    {
        IGpuTexture* texture = system.m_OutputTextures[output];
        IGpuTextureUpdater* updater = texture ? texture->GetTextureUpdater() : nullptr;
        uint8_t* pixels = updater ? static_cast<uint8_t*>(updater->GetTextureData()) : nullptr;
        // An output with nowhere to go, or a pitch too small for its rows, is left unwritten.
        if (!pixels || updater->GetRowPitch() < 0 || size_t(updater->GetRowPitch()) < rowBytes)
            continue;
        // The staged rows are tightly packed while the texture's may be padded, hence the copy row
        // by row. With a width of 100 and a pitch of 512, row 2 is read from byte 800 and written
        // to byte 1024.
        const size_t pitch = size_t(updater->GetRowPitch());
        const uint8_t* staged = reinterpret_cast<const uint8_t*>(system.m_Staged[output]);
        updater->BeginUpdate();
        for (int32_t y = 0; y < core->outputHeight; ++y)
            std::memcpy(pixels + size_t(y) * pitch, staged + size_t(y) * rowBytes, rowBytes);
        updater->EndUpdate();
        system.m_OutputUpdated[output] = true;
    }
}

void MultithreadCpuWorker::PublishOutputs()
{
    for (CpuSystem* system : m_StepSystems)
    {
        PublishSystem(*system);
        // Raised before the hook, so OnPostUpdate already sees the number of this step: 0 after
        // the first one.
        ++system->m_UpdateCounter;
        system->OnPostUpdate();
    }
    for (BaseProbeSet* probeSet : m_StepProbeSets)
    {
        if (probeSet->m_Output && probeSet->m_Staged)
            std::memcpy(probeSet->m_Output, probeSet->m_Staged,
                        size_t(probeSet->m_Core->probeCount) * 3 * size_t(probeSet->m_CoefficientCount) *
                            sizeof(float));
        ++probeSet->m_UpdateCounter;
        probeSet->m_HasNewOutput = true;
    }
}

// Derives the step lists, the links between solvers and the blocks from the maps. It must run
// after any add or remove and before a phase, since a block names its owner by index in these
// lists. The solvers are used directly, so the systems must have come through a successful
// Initialise.
void MultithreadCpuWorker::RebuildTopology()
{
    m_StepSystems.clear();
    for (auto& [guid, system] : m_Systems)
        m_StepSystems.push_back(system);
    m_StepProbeSets.clear();
    for (auto& [guid, probeSet] : m_ProbeSets)
        m_StepProbeSets.push_back(probeSet);
    // Gives a solver access to another system's solver by GUID, or null when that system is not
    // present. Every solver is resolved again at each rebuild, so that a removed system is not
    // reached through an old link.
    const auto find = [this](const Geo::GeoGuid& guid) -> const SystemSolver* {
        CpuSystem* system = FindSystem(guid);
        return system ? system->m_Solver : nullptr;
    };
    m_LightBlocks.clear();
    m_OutputBlocks.clear();
    for (uint32_t i = 0; i < m_StepSystems.size(); ++i)
    {
        SystemSolver& solver = *m_StepSystems[i]->m_Solver;
        solver.Resolve(find);
        // Cuts the clusters into half-open ranges, the last one shorter: 130 clusters give 0 to
        // 64, 64 to 128 and 128 to 130. Each range appears in both phases, once to be lit and once
        // to gather bounce light. Texels and probes are cut the same way.
        for (uint32_t c = 0; c < solver.GetClusterCount(); c += kClusterBlock)
        {
            const uint32_t end = std::min(solver.GetClusterCount(), c + kClusterBlock);
            m_LightBlocks.push_back({Block::kLightClusters, i, c, end, false});
            m_OutputBlocks.push_back({Block::kGatherBounce, i, c, end, false});
        }
        for (uint32_t t = 0; t < solver.GetTexelCount(); t += kTexelBlock)
            m_OutputBlocks.push_back(
                {Block::kWriteTexels, i, t, std::min(solver.GetTexelCount(), t + kTexelBlock), false});
    }
    for (uint32_t i = 0; i < m_StepProbeSets.size(); ++i)
    {
        ProbeSolver& solver = *m_StepProbeSets[i]->m_Solver;
        solver.Resolve(find);
        for (uint32_t p = 0; p < solver.GetProbeCount(); p += kProbeBlock)
            m_OutputBlocks.push_back(
                {Block::kWriteProbes, i, p, std::min(solver.GetProbeCount(), p + kProbeBlock), false});
    }
    // The heaviest blocks first, so that the last ones taken are small.
    std::stable_sort(m_OutputBlocks.begin(), m_OutputBlocks.end(),
                     [](const Block& a, const Block& b) { return a.kind == Block::kWriteTexels && b.kind != a.kind; });
    // These arrays run parallel to the step lists and need the same lengths. Starting at version 0
    // makes ClusterStep set the environment on each solver again, once the worker's counter has
    // moved past 0.
    m_SystemEnvironmentVersions.assign(m_StepSystems.size(), 0);
    m_ProbeEnvironmentVersions.assign(m_StepProbeSets.size(), 0);
    m_StepColorSpaces.assign(m_StepSystems.size(), 1);
    m_SystemMoved.assign(m_StepSystems.size(), 0);
    m_ProbeSetMoved.assign(m_StepProbeSets.size(), 0);
    m_TopologyChanged = false;
}

// fetch_add hands each index to exactly one thread, so no block runs twice. Threads that come too
// late push the counter past the end, which does no harm: with 3 blocks, indices 3 and up just
// return false, and RunPhase sets the counter back to 0. Relaxed order is enough for handing out
// numbers.
bool MultithreadCpuWorker::RunNextBlock()
{
    const uint32_t index = m_NextBlock.fetch_add(1, std::memory_order_relaxed);
    if (index >= m_PhaseBlockCount)
        return false;
    RunBlock(m_PhaseBlocks[index]);
    return true;
}

// Runs on any thread and may write only its own range. The result goes into the block itself, so
// blocks of one owner do not write to a shared flag; ClusterStep merges them later.
void MultithreadCpuWorker::RunBlock(Block& block)
{
    const float threshold = m_Properties.temporalCoherenceThreshold;
    // Handled before the system lookup because the owner of a probe block is an index into
    // m_StepProbeSets, not m_StepSystems.
    if (block.kind == Block::kWriteProbes)
    {
        BaseProbeSet& probeSet = *m_StepProbeSets[block.owner];
        // A set without probes has no staging memory and reports no change.
        block.moved = probeSet.m_Staged && probeSet.m_Solver->WriteProbes(block.begin, block.end, probeSet.m_Staged, threshold);
        return;
    }
    CpuSystem& system = *m_StepSystems[block.owner];
    SystemSolver& solver = *system.m_Solver;
    switch (block.kind)
    {
    case Block::kLightClusters:
        solver.LightClusters(block.begin, block.end, m_StepLights.data(), m_StepLights.size(), m_Properties.bounceScale);
        break;
    case Block::kGatherBounce:
        solver.GatherBounce(block.begin, block.end);
        break;
    // Texel blocks end up here, the one kind left after the cases above.
    default:
        block.moved = solver.WriteTexels(block.begin, block.end, system.m_Staged, system.m_Core->outputCount,
                                         m_StepColorSpaces[block.owner], m_Properties.indirectOutputScale, threshold);
        break;
    }
}

// Runs all blocks of one list, and the next phase may start once it returns. That holds only if
// ExecuteTasks waits for its tasks, since the closing loop picks up unclaimed blocks but does not
// wait for those still running elsewhere. The list must not change size meanwhile, because the
// threads read it through a bare pointer.
void MultithreadCpuWorker::RunPhase(IThreadGroup* threadGroup, std::vector<Block>& blocks)
{
    // The list, its length and the counter must be set before the tasks start, as RunNextBlock
    // reads all three.
    m_PhaseBlocks = blocks.data();
    m_PhaseBlockCount = uint32_t(blocks.size());
    m_NextBlock.store(0, std::memory_order_relaxed);
    if (blocks.empty())
        return;
    if (threadGroup)
    {
        const int32_t threads = std::max(threadGroup->GetThreadCount(), 1);
        m_Tasks.resize(size_t(threads));
        for (int32_t i = 0; i < threads; ++i)
            m_Tasks[size_t(i)] = ThreadGroupTask{this, nullptr, uint32_t(i)};
        threadGroup->ExecuteTasks(m_Tasks.data());
    }
    // Whatever the group left (or all of it without a group) runs here.
    while (RunNextBlock())
    {
    }
}

// Everything the blocks read is prepared first on the calling thread: topology, lights,
// environments and colour spaces. Then the two phases run in parallel, and publishing follows on
// the calling thread again. During the phases the maps and step lists stay unchanged, which is why
// the blocks need no locks.
void MultithreadCpuWorker::ClusterStep(IThreadGroup* threadGroup)
{
    if (m_TopologyChanged)
        RebuildTopology();
    if (m_LightsChanged)
    {
        m_StepLights.clear();
        for (auto& [guid, light] : m_Lights)
        {
            PreparedLight prepared;
            // Lights that are switched off, or that PrepareLight turns down, are left out here, so
            // the blocks need not test for them. The list is kept for later steps until a light
            // changes.
            if (light.flags.enabled && PrepareLight(light.type, light.description, prepared))
                m_StepLights.push_back(prepared);
        }
        m_LightsChanged = false;
    }
    for (size_t i = 0; i < m_StepSystems.size(); ++i)
    {
        CpuSystem& system = *m_StepSystems[i];
        // Comparing versions spares the lookup in steps where no environment has changed.
        if (m_SystemEnvironmentVersions[i] != m_EnvironmentVersion)
        {
            system.m_Solver->SetEnvironment(FindEnvironment(system.GetEnvironmentGuid()));
            m_SystemEnvironmentVersions[i] = m_EnvironmentVersion;
        }
        // The first output's texture decides the colour space for all outputs of the system;
        // without an updater the value is 1. It is read here so that the parallel blocks need not
        // call into the texture.
        IGpuTexture* texture = system.m_OutputTextures[0];
        IGpuTextureUpdater* updater = texture ? texture->GetTextureUpdater() : nullptr;
        m_StepColorSpaces[i] = updater ? updater->GetColorSpace() : 1;
    }
    for (size_t i = 0; i < m_StepProbeSets.size(); ++i)
        if (m_ProbeEnvironmentVersions[i] != m_EnvironmentVersion)
        {
            m_StepProbeSets[i]->m_Solver->SetEnvironment(FindEnvironment(m_StepProbeSets[i]->GetEnvironmentGuid()));
            m_ProbeEnvironmentVersions[i] = m_EnvironmentVersion;
        }

    // Lighting must be complete for all systems before the output phase begins, as that phase may
    // reach other systems through the resolved links. Within a phase the blocks run in no fixed
    // order, so none may count on another block of the same list.
    RunPhase(threadGroup, m_LightBlocks);
    RunPhase(threadGroup, m_OutputBlocks);

    std::fill(m_SystemMoved.begin(), m_SystemMoved.end(), uint8_t(0));
    std::fill(m_ProbeSetMoved.begin(), m_ProbeSetMoved.end(), uint8_t(0));
    // Merges the block results into one flag per owner. A single changed block is enough: if one
    // of three texel blocks moved, the whole system is published. The block's flag is cleared for
    // the next step.
    for (Block& block : m_OutputBlocks)
    {
        if (block.moved)
            (block.kind == Block::kWriteProbes ? m_ProbeSetMoved : m_SystemMoved)[block.owner] = 1;
        block.moved = false;
    }
    for (size_t i = 0; i < m_StepSystems.size(); ++i)
    {
        CpuSystem& system = *m_StepSystems[i];
        // The flags say what this step put in place.
        for (bool& updated : system.m_OutputUpdated)
            updated = false;
        // A system whose blocks all stayed under the threshold keeps its textures as they are. The
        // counter test forces the first publication, and one after a reset, so that the textures
        // get contents even if nothing moved.
        if (m_SystemMoved[i] || system.m_UpdateCounter < 0)
        {
            PublishSystem(system);
            system.m_Solver->Publish(system.m_Staged, system.m_Core->outputCount);
        }
        // Counts steps, not publications, so it rises for an unchanged system too, and the hook is
        // called as well. A subclass can tell the two apart through IsOutputUpdated.
        ++system.m_UpdateCounter;
        system.OnPostUpdate();
    }
    for (size_t i = 0; i < m_StepProbeSets.size(); ++i)
    {
        BaseProbeSet& probeSet = *m_StepProbeSets[i];
        // The staging test leaves out sets without probes, which therefore never report new output
        // although their counter goes on rising.
        if ((m_ProbeSetMoved[i] || probeSet.m_UpdateCounter < 0) && probeSet.m_Staged)
        {
            if (probeSet.m_Output)
                std::memcpy(probeSet.m_Output, probeSet.m_Staged,
                            size_t(probeSet.m_Core->probeCount) * 3 * size_t(probeSet.m_CoefficientCount) *
                                sizeof(float));
            probeSet.m_Solver->Publish(probeSet.m_Staged);
            probeSet.m_HasNewOutput = true;
        }
        ++probeSet.m_UpdateCounter;
    }
}

// Takes over the thread group: its threads start here and the destructor releases it.
MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, const void*)
    : m_Worker(properties), m_TextureAllocator(properties.textureAllocator), m_ThreadGroup(properties.threadGroup)
{
    if (m_ThreadGroup)
        m_ThreadGroup->StartThreads();
}

void MultithreadCpuUpdateManager::Release()
{
    // Taken before the destructor runs, while the object still knows its full type; a subclass may
    // begin at another address.
    void* memory = dynamic_cast<void*>(this);
    this->~MultithreadCpuUpdateManager();
    GEO_FREE(memory);
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Shutdown has to come before the group's release because it still stops the threads. After an
    // explicit ShutdownWorker there is nothing left to do.
    if (!m_Shutdown)
        ShutdownWorker();
    if (m_ThreadGroup)
        m_ThreadGroup->Release();
    m_ThreadGroup = nullptr;
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystemObject()
{
    return Geo::GeoNew<CpuSystem>();
}

// The caller owns the returned system until EnqueueAddSystem accepts it. When Initialise fails,
// Release also frees whatever had been set up by then, and the caller gets null.
BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                                        const PrecomputedVisibilityData* visibility, int32_t)
{
    if (!core)
        return nullptr;
    CpuSystem* system = CreateSystemObject();
    if (!system)
        return nullptr;
    if (!system->Initialise(core, workspace, visibility, m_TextureAllocator))
    {
        system->Release();
        return nullptr;
    }
    return system;
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t, const void* positions,
                                                            int32_t coefficientCount, float* output)
{
    // Positions may be null only for a set without probes, while the output pointer is always
    // required. One to nine coefficients per colour channel are accepted.
    if (!core || (!positions && core->probeCount > 0) || !output || coefficientCount < 1 || coefficientCount > 9)
        return nullptr;
    BaseProbeSet* probeSet = Geo::GeoNew<BaseProbeSet>();
    if (!probeSet)
        return nullptr;
    probeSet->m_Guid = core->guid;
    probeSet->m_Core = core;
    probeSet->m_Positions = positions;
    probeSet->m_CoefficientCount = coefficientCount;
    probeSet->m_Output = output;
    // Three colour channels per probe: 10 probes with 9 coefficients take 10 x 3 x 9 x 4 = 1080
    // bytes.
    const size_t bytes = size_t(core->probeCount) * 3 * size_t(coefficientCount) * sizeof(float);
    // Without probes m_Staged stays null, which the solving and publishing code tests for.
    if (bytes > 0)
    {
        probeSet->m_Staged = static_cast<float*>(GEO_ALLOC(bytes, 16));
        if (!probeSet->m_Staged)
        {
            probeSet->Release();
            return nullptr;
        }
        std::memset(probeSet->m_Staged, 0, bytes);
    }
    probeSet->m_Solver = Geo::GeoNew<ProbeSolver>();
    if (!probeSet->m_Solver || !probeSet->m_Solver->Build(*core, uint32_t(coefficientCount)))
    {
        probeSet->Release();
        return nullptr;
    }
    return probeSet;
}

// Builds a command of type C in the ring, or runs it at once on the calling thread when queuing is
// off or no room is found. Just one of the two paths constructs the command, so forwarding the
// arguments in both places does not use them twice.
template <class C, class... Args>
void MultithreadCpuUpdateManager::Issue(Args&&... args)
{
    if (m_Worker.IsQueuingCommands())
    {
        if (void* room = m_Worker.GetCommandRing().Reserve(sizeof(C)))
        {
            // Constructed in place, then committed, then signalled: the command must be complete
            // before it counts as queued.
            new (room) C(std::forward<Args>(args)...);
            m_Worker.GetCommandRing().Commit();
            m_Worker.SignalCommands();
            return;
        }
        // No room to be had: what is queued runs first, so that the order holds.
        m_Worker.ExecuteCommands();
    }
    C command(std::forward<Args>(args)...);
    command.Execute(m_Worker);
}

// m_IssuedSystems records what has been issued, not what the worker holds, so a duplicate GUID is
// refused even while the first add is still queued. On false the caller keeps the system; on true
// it belongs to the manager.
bool MultithreadCpuUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    CpuSystem* cpuSystem = dynamic_cast<CpuSystem*>(system);
    if (!cpuSystem || m_IssuedSystems.count(cpuSystem->GetGuid()) != 0)
        return false;
    m_IssuedSystems.emplace(cpuSystem->GetGuid(), cpuSystem);
    Issue<AddSystemCommand>(cpuSystem);
    return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveSystem(const Geo::GeoGuid& guid)
{
    // Forgotten at once, so the GUID can be added again straight away. The queue keeps the order,
    // and the old system is removed before the new one arrives.
    m_IssuedSystems.erase(guid);
    Issue<GuidCommand<&MultithreadCpuWorker::RemoveSystem>>(guid);
}

bool MultithreadCpuUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    if (!probeSet || m_IssuedProbeSets.count(probeSet->GetGuid()) != 0)
        return false;
    m_IssuedProbeSets.emplace(probeSet->GetGuid(), probeSet);
    Issue<AddProbeSetCommand>(probeSet);
    return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveProbeSet(const Geo::GeoGuid& guid)
{
    m_IssuedProbeSets.erase(guid);
    Issue<GuidCommand<&MultithreadCpuWorker::RemoveProbeSet>>(guid);
}

// Copies the faces, so the caller may reuse its memory on return. The copy belongs to the command
// and passes to the worker when that runs. False means that nothing was issued.
bool MultithreadCpuUpdateManager::EnqueueSetEnvironment(const Geo::GeoGuid& guid, int32_t resolution,
                                                        const float* faces)
{
    if (!faces || resolution < 1 || resolution > kMaxEnvironmentResolution)
        return false;
    // Six square faces of four floats per texel: resolution 16 needs 6 x 16 x 16 x 16 = 24576
    // bytes.
    const size_t bytes = size_t(6) * size_t(resolution) * size_t(resolution) * 4 * sizeof(float);
    float* copy = static_cast<float*>(GEO_ALLOC(bytes, 16));
    if (!copy)
        return false;
    std::memcpy(copy, faces, bytes);
    Issue<SetEnvironmentCommand>(guid, resolution, copy);
    return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveEnvironment(const Geo::GeoGuid& guid)
{
    Issue<GuidCommand<&MultithreadCpuWorker::RemoveEnvironment>>(guid);
}

// Sent as a command like the other changes, so it takes its place in their order and applies to
// the steps after it.
void MultithreadCpuUpdateManager::EnqueueSetWorkerProperties(const WorkerProperties& properties)
{
    Issue<SetWorkerPropertiesCommand>(properties);
}

void MultithreadCpuUpdateManager::EnqueueSetSystemEnvironment(const Geo::GeoGuid& system,
                                                              const Geo::GeoGuid& environment)
{
    Issue<GuidPairCommand<&MultithreadCpuWorker::SetSystemEnvironment>>(system, environment);
}

void MultithreadCpuUpdateManager::EnqueueSetProbeSetEnvironment(const Geo::GeoGuid& probeSet,
                                                                const Geo::GeoGuid& environment)
{
    Issue<GuidPairCommand<&MultithreadCpuWorker::SetProbeSetEnvironment>>(probeSet, environment);
}

void MultithreadCpuUpdateManager::EnqueueSetAlbedoData(const Geo::GeoGuid& system, AlbedoBuffer* albedo,
                                                       EmissiveBuffer* emissive)
{
    Issue<SetAlbedoDataCommand>(system, albedo, emissive);
}

void MultithreadCpuUpdateManager::EnqueueCopyInputLighting(const Geo::GeoGuid& system, InputLightingBuffer* buffer)
{
    Issue<CopyInputLightingCommand>(system, buffer);
}

void MultithreadCpuUpdateManager::EnqueueRemoveLight(const Geo::GeoGuid& guid)
{
    Issue<GuidCommand<&MultithreadCpuWorker::RemoveLight>>(guid);
}

void MultithreadCpuUpdateManager::EnqueueResetUpdateCounters()
{
    Issue<ResetUpdateCountersCommand>();
}

void MultithreadCpuUpdateManager::Update()
{
    if (m_Shutdown)
        return;
    // Commands run before the step, so the step sees every change queued so far. Running them
    // during the phases would alter lists that the blocks are reading.
    m_Worker.ExecuteCommands();
    m_Worker.Step(m_ThreadGroup);
}

// Applies the queued commands without solving a step.
void MultithreadCpuUpdateManager::FlushCommands()
{
    m_Worker.ExecuteCommands();
}

void MultithreadCpuUpdateManager::ShutdownWorker()
{
    if (m_Shutdown)
        return;
    // Runs the queue first so that systems still waiting to be added reach the worker and are
    // released with the others. The issued maps hold pointers to these released objects and are
    // cleared for that reason. A second call returns early, and Update does nothing from then on.
    FlushCommands();
    m_Worker.ReleaseAll();
    m_IssuedSystems.clear();
    m_IssuedProbeSets.clear();
    if (m_ThreadGroup)
        m_ThreadGroup->StopThreads();
    m_Shutdown = true;
}

} // namespace Enlighten
} // namespace GIKit
