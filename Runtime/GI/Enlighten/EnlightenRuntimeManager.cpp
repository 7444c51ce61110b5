// The GI runtime's owner of the solver: its update manager and threads, the live systems and probe
// sets, the per-frame work and the atlas records.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Modules/GIChangeListener.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kit = GIKit::Enlighten;
namespace Geo = GIKit::Geo;

namespace
{
// Keeps the solver in step with the GI data that the lightmap settings and light probes name.
// LoadGIData reads that data, compares the wanted hashes with the live ones and enqueues removals
// and additions on the update manager. Update then sends albedo, environment, lights and worker
// properties ahead of a solver step, and uploads the atlas textures marked dirty. Solver objects
// are found by guid and data records by data hash; m_SystemDataHashes leads from the first to the
// second. The worker may still read the records and write the probe array, so commands are flushed
// before a record is removed or the array moves.
EnlightenRuntimeManager* s_Manager = nullptr;
// The kit's allocator of the module, from start-up to clean-up.
Geo::AnsiAllocator* s_KitAllocator = nullptr;
// The runtime created by the start-up (s_Manager may be another one a test made).
EnlightenRuntimeManager* s_ModuleManager = nullptr;

// The solver's worker-properties mode once they have been pushed.
constexpr int32_t kWorkerPropertiesPushed = 2;
constexpr float kPushedConvergence = 0.2f;
// The probe sets the solver fills: second-order harmonics, nine per channel.
constexpr int32_t kProbeCoefficientCount = 9;
constexpr size_t kEnvironmentAlignment = 16;

// Percentage used when there are no lightmap settings: on 8 cores it gives 2 worker threads.
constexpr int32_t kDefaultRuntimeCPUUsage = 25;
constexpr int32_t kFalloffTableSize = 16;
// The distances (as fractions of the range) of table entries 2..14.
constexpr float kFalloffDistances[13] = {0.68138516f, 0.5345225f,  0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,       0.2182179f,  0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.071428575f};

// The engine's light attenuation at squared distance d2 (a fraction of the squared range):
// 1 / (1 + 25 d2), faded linearly to 0 between 0.64 and 1, 0 beyond.
float LightAttenuation(float d2)
{
    if (d2 >= 1.0f)
        return 0.0f;
    float attenuation = 1.0f / (1.0f + 25.0f * d2);
    // At 0.64 the fade factor is 0.36 / 0.36 = 1, so the curve has no jump there. At d2 = 0.82 it
    // is 0.18 / 0.36 = 0.5, which halves 1 / 21.5 to about 0.023.
    if (d2 > 0.64f)
        attenuation *= (1.0f - d2) / (1.0f - 0.64f);
    return attenuation;
}

// The inverse of ToHash: word 0 is the low half and word 1 the high half in both. The two must
// agree, because a guid stored as a hash at add time is turned back into a guid to remove the
// system.
Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.u64[0], hash.u64[1]};
}

Hash128 ToHash(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    hash.u64[0] = guid.low;
    hash.u64[1] = guid.high;
    return hash;
}

void ToSortedSet(const dynamic_array<Hash128>& hashes, SortedHashSet& set)
{
    set.ClearKeepingMemory();
    for (const Hash128& hash : hashes)
        set.Add(hash);
    set.Sort();
}

const GISettings* GetGISettings()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings ? &settings->GetGISettings() : nullptr;
}

// Missing lightmap settings count as disabled, which makes Update return at once.
bool RealtimeLightmapsEnabled()
{
    const GISettings* settings = GetGISettings();
    return settings && settings->m_EnableRealtimeLightmaps;
}

SceneGIFolderFunction s_SceneGIFolder = nullptr;

void CleanupEnlightenRuntimeAtShutdown()
{
    CleanupEnlightenRuntime();
}
} // namespace

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

bool HasEnlightenRuntime()
{
    return s_Manager != nullptr;
}

void InitializeEnlightenRuntime(void*)
{
    if (s_ModuleManager)
        return;
    // The allocator is installed before the manager is made and taken away after the manager is
    // deleted, so solver objects are made and released under the same allocator.
    s_KitAllocator = MIREL_NEW(Geo::AnsiAllocator, kMemGI);
    Geo::SetMemoryAllocator(s_KitAllocator);
    s_ModuleManager = MIREL_NEW(EnlightenRuntimeManager, kMemGI, int32_t(GetProcessorCount()));
    SetEnlightenModule(s_ModuleManager);
    // Once however often the player starts: the array is not changed while it runs.
    GetGlobalCallbacks().playerShutdown.Unregister(&CleanupEnlightenRuntimeAtShutdown);
    GetGlobalCallbacks().playerShutdown.Register(&CleanupEnlightenRuntimeAtShutdown);
}

void CleanupEnlightenRuntime()
{
    // The module is cleared only while it is still this runtime, so one that was set in its place
    // stays.
    if (s_ModuleManager && GetEnlightenModule() == s_ModuleManager)
        SetEnlightenModule(nullptr);
    // The manager's destructor releases the update manager and its systems, so it has to run
    // before the kit's allocator is removed below.
    if (s_ModuleManager)
        MIREL_DELETE(s_ModuleManager, kMemGI);
    s_ModuleManager = nullptr;
    if (s_KitAllocator)
    {
        Geo::SetMemoryAllocator(nullptr);
        MIREL_DELETE(s_KitAllocator, kMemGI);
        s_KitAllocator = nullptr;
    }
}

void UpdateEnlightenRuntime()
{
    if (EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager())
        manager->Update();
}

void SetSceneGIFolderFunction(SceneGIFolderFunction function)
{
    s_SceneGIFolder = function;
}

void RegisterEnlightenRuntimeModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InitializeEnlightenRuntime, nullptr, 0, nullptr);
}

// A core count below 1 is taken as 1. No solver exists yet after construction: LoadGIData makes
// one when it finds none, and Update does nothing until then.
EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t coreCount)
    : m_PendingAlbedoRender(kMemGI), m_PendingAlbedoUpload(kMemGI), m_ProbeOutput(kMemGI),
      m_CoreCount(coreCount < 1 ? 1 : coreCount), m_ProbeSetMap(kMemGI), m_AddedScratch(kMemGI),
      m_RemovedScratch(kMemGI), m_LightScratch(kMemGI), m_AddedLights(kMemGI), m_RemovedLights(kMemGI)
{
    // A manager made while another one lives (a tool's or a test's) stands in for it until it goes.
    m_Previous = s_Manager;
    s_Manager = this;
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // LoadGIData gives the light probes a pointer to the member array m_ProbeOutput. It is taken
    // back before the array goes, but left alone if the probes now use another array.
    if (LightProbes* probes = GetLightProbes(); probes && probes->GetRealtimeCoefficients() == &m_ProbeOutput)
        probes->SetRealtimeCoefficients(nullptr);
    Clear();
    // The systems give their uses of the atlas records back as the update manager goes, so every
    // record is free to go afterwards.
    ReleaseUpdateManager();
    m_SystemsByGuid.clear();
    m_LiveSystems.Clear();
    ReleaseAtlasTextures(*this);
    if (m_EnvironmentBuffer)
        MIREL_FREE(kMemGI, m_EnvironmentBuffer);
    if (m_FalloffTable)
        MIREL_FREE(kMemGI, m_FalloffTable);
    if (s_Manager == this)
        s_Manager = m_Previous;
}

int32_t EnlightenRuntimeManager::ComputeWorkerThreadCount(int32_t coreCount)
{
    const LightmapSettings* settings = GetLightmapSettings();
    return ComputeWorkerThreadCount(coreCount, settings ? settings->GetRuntimeCPUUsage() : kDefaultRuntimeCPUUsage);
}

int32_t EnlightenRuntimeManager::ComputeWorkerThreadCount(int32_t coreCount, int32_t usage)
{
    // Usage outside 0 to 100 is clamped, and the product is cut to a whole number: 6 cores at 25
    // percent give 1.5, so 1 thread; 8 at 50 give 4. Even a usage of 0 leaves one thread.
    const float share = std::clamp(float(usage) / 100.0f, 0.0f, 1.0f);
    const int32_t count = std::min(int32_t(float(coreCount) * share), coreCount);
    return count < 2 ? 1 : count;
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (!m_UpdateManager)
        return;
    // Queued commands run while the worker still exists; then the worker stops, and the manager
    // goes last. The live sets and m_ProbeSetsByGuid are not emptied here: the destructor and
    // RecreateUpdateManager sync to empty lists beforehand, so that nothing in them refers to the
    // released solver.
    m_UpdateManager->FlushCommands();
    m_UpdateManager->ShutdownWorker();
    // The kit's manager owns the thread group of its properties: it stops and releases it exactly
    // once, with itself.
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
    m_ThreadGroup = nullptr;
    m_SystemsByGuid.clear();
}

bool EnlightenRuntimeManager::RecreateUpdateManager()
{
    // Out of the solver, but the data stays to be added to the new one.
    SortedHashSet none;
    SyncSystems(none, false);
    SyncProbeSets(none, false, m_ProbeSetMap);
    ReleaseUpdateManager();
    // The new solver knows no light and no environment yet.
    m_Lights.Clear();
    m_EnvironmentHash = Hash128();
    // On failure m_UpdateManager stays null: Update returns early from then on, and the next
    // LoadGIData tries again.
    if (!CreateUpdateManager())
        return false;
    // Forced, because m_WorkerProperties still says that the values were pushed, which was true
    // for the old solver but not for this one.
    UpdateWorkerProperties(true);
    LightProbes* probes = GetLightProbes();
    LightProbes::ProbeSetMap empty(kMemGI);
    // Each system that the new solver accepts is also queued for an albedo render, so its albedo
    // is sent again with a later Update.
    SyncSystems(m_DataStore.GetLoadedSystems(), false);
    SyncProbeSets(m_DataStore.GetLoadedProbeSets(), false, probes ? probes->GetProbeSetMap() : empty);
    return true;
}

bool EnlightenRuntimeManager::CreateUpdateManager()
{
    // Stored even if creation fails below. Update compares it with a fresh count to notice that
    // the CPU usage setting has changed.
    m_WorkerThreadCount = ComputeWorkerThreadCount(m_CoreCount);
    HLRTThreadGroup* group = CreateHLRTThreadGroup(m_WorkerThreadCount);
    if (!group)
        return false;
    GIKit::Enlighten::UpdateManagerProperties properties;
    properties.textureAllocator = &m_TextureAllocator;
    properties.threadGroup = group;
    m_UpdateManager = CreateHLRTManager(properties);
    if (!m_UpdateManager)
    {
        // No manager took the group: it is released here.
        group->Release();
        return false;
    }
    // A borrowed pointer from here on: the update manager releases the group, and
    // ReleaseUpdateManager just forgets it.
    m_ThreadGroup = group;
    return true;
}

void EnlightenRuntimeManager::ReleaseUnusedAtlasTextures()
{
    // A use count falls when the solver destroys an AtlasedSystem, which can be later than the
    // enqueued removal. The records are therefore swept here instead of being freed by
    // SyncSystems.
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        if (it->second->useCount.load() != 0)
        {
            ++it;
            continue;
        }
        DestroyAtlasTextures(*it->second);
        MIREL_DELETE(it->second, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
}

const float* EnlightenRuntimeManager::GetLightFalloffTable()
{
    // Built on first use and kept until the destructor. If the allocation fails, null is returned
    // and the next call tries again.
    if (m_FalloffTable)
        return m_FalloffTable;
    m_FalloffTable = static_cast<float*>(MIREL_MALLOC(kMemGI, kFalloffTableSize * sizeof(float)));
    if (!m_FalloffTable)
        return nullptr;
    // Entries 0, 1 and 15 keep this zero, since the loop fills 2 to 14.
    std::fill(m_FalloffTable, m_FalloffTable + kFalloffTableSize, 0.0f);
    for (int32_t i = 2; i <= 14; ++i)
    {
        const float r = kFalloffDistances[i - 2];
        // The attenuation takes a squared distance. Entry 8 has r = 0.25, so d2 = 0.0625 and the
        // value is 1 / 2.5625, about 0.39. The largest distance squares to about 0.46, below 0.64,
        // so the edge fade does not touch this table.
        m_FalloffTable[i] = LightAttenuation(r * r);
    }
    return m_FalloffTable;
}

float* EnlightenRuntimeManager::EnsureEnvironmentBuffer(int32_t bytes)
{
    // Just an exact size match keeps the buffer. A smaller request reallocates as well, which ends
    // the life of a pointer returned earlier and does not carry the contents over.
    if (m_EnvironmentBuffer && m_EnvironmentBufferSize == bytes)
        return m_EnvironmentBuffer;
    if (m_EnvironmentBuffer)
        MIREL_FREE(kMemGI, m_EnvironmentBuffer);
    m_EnvironmentBuffer = static_cast<float*>(MIREL_MALLOC_ALIGNED(kMemGI, size_t(bytes), kEnvironmentAlignment));
    // A failed allocation leaves a null buffer with size 0, so the next call allocates again.
    m_EnvironmentBufferSize = m_EnvironmentBuffer ? bytes : 0;
    return m_EnvironmentBuffer;
}

Hash128 EnlightenRuntimeManager::GetSystemDataHash(const Hash128& guid) const
{
    // Probe sets share this map with the systems, so a probe set's guid finds its data hash here
    // too. An unknown guid gives the zero hash.
    auto found = m_SystemDataHashes.find(guid);
    return found == m_SystemDataHashes.end() ? Hash128() : found->second;
}

RadiosityData* EnlightenRuntimeManager::FindSystemRecord(const Hash128& guid)
{
    // Two steps: guid to data hash, then hash to record. The first entry goes when the system
    // leaves the solver, so the result is null from then on even if the store still holds the
    // record.
    auto found = m_SystemDataHashes.find(guid);
    return found == m_SystemDataHashes.end() ? nullptr : m_DataStore.FindSystemData(found->second);
}

bool EnlightenRuntimeManager::UpdateRendererEmission(Renderer& renderer, const ColorRGBAf& emission)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // A renderer can be absent from the mapping or carry a system index outside it. Both give
    // false, with nothing queued.
    const EnlightenRendererInformation* info = mapping.FindRendererInformation(renderer.GetInstanceID());
    if (!info || info->systemId < 0 || size_t(info->systemId) >= mapping.GetSystems().size())
        return false;
    const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(info->systemId)];
    const float colour[4] = {emission.r, emission.g, emission.b, emission.a};
    const GIRendererSystemIds ids{info->instanceHash, system.inputSystemHash};
    if (!UpdateSystemEmissionFast(ids, m_DataStore.FindSystemData(system.radiositySystemHash), colour))
        return false;
    // Goes straight to the upload list, so no albedo render is queued for an emission change.
    // Entries are not merged: two calls for one system before the next Update upload it twice.
    m_PendingAlbedoUpload.push_back(system.inputSystemHash);
    return true;
}

bool EnlightenRuntimeManager::QueueRendererAlbedoUpdate(int32_t rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return false;
    const Hash128 hash = settings->GetEnlightenSceneMapping().GetRendererInputSystemHash(rendererInstanceID);
    // A zero hash means that no input system was found for the renderer.
    if (hash.IsZero())
        return false;
    m_PendingAlbedoRender.push_back(hash);
    return true;
}

void EnlightenRuntimeManager::LoadSceneGIData(int32_t sceneHandle)
{
    // With no folder function set, the load runs with an empty folder name.
    LoadGIData(s_SceneGIFolder ? s_SceneGIFolder(sceneHandle) : core::string());
}

void EnlightenRuntimeManager::QueueAllAlbedoUpdates()
{
    for (const auto& [guid, system] : m_SystemsByGuid)
        m_PendingAlbedoRender.push_back(guid);
}

void EnlightenRuntimeManager::LoadGIData(const core::string& folder)
{
    if (m_UpdateManager)
        m_UpdateManager->FlushCommands();
    LightmapSettings* settings = GetLightmapSettings();
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    SortedHashSet systems;
    SortedHashSet probeSets;
    // Without settings both lists stay empty, so the syncs below take the live systems and probe
    // sets out and remove their data.
    if (settings)
    {
        settings->GetEnlightenSceneMapping().GetRadiositySystemHashes(hashes);
        ToSortedSet(hashes, systems);
        settings->GetEnlightenSceneMapping().GetProbesetHashes(hashes);
        ToSortedSet(hashes, probeSets);
    }
    LightProbes* probes = GetLightProbes();
    if (probes)
        probes->RebuildProbeSetMap();

    LoadSystemData(m_DataStore, folder, systems.GetEntries());
    LoadProbeSetData(m_DataStore, folder, probeSets.GetEntries());

    const size_t probeCount = probes ? probes->GetData().GetProbeCount() : 0;
    // The array is reset when the probe count or the set of probe sets differs. The zeroed
    // coefficients keep probes from showing values solved for the previous arrangement.
    if (probeCount != m_ProbeOutput.size() || !probeSets.Equals(m_DataStore.GetLoadedProbeSets()))
    {
        // The solver writes into the array: nothing may be in flight while it moves.
        if (m_UpdateManager)
            m_UpdateManager->FlushCommands();
        m_ProbeOutput.resize_uninitialized(probeCount);
        for (SphericalHarmonicsL2& coefficients : m_ProbeOutput)
            coefficients.Clear();
    }
    // A copy of the probes' map: the syncs in this load and in Clear look up each set's first
    // probe in it.
    m_ProbeSetMap.clear();
    if (probes)
        for (const LightProbes::ProbeSetMapEntry& entry : probes->GetProbeSetMap())
            m_ProbeSetMap.push_back(entry);

    if (!m_UpdateManager)
        RecreateUpdateManager();

    // The first two syncs drop live entries that the scene no longer names, together with their
    // data. After the commit, the second two match the live sets to what the store has loaded.
    // Where the lists already agree, a sync returns at once.
    SyncSystems(systems, true);
    SyncProbeSets(probeSets, true, m_ProbeSetMap);
    m_DataStore.CommitPendingData();
    m_DataStore.DropSystemsNotIn(systems);
    m_DataStore.DropProbeSetsNotIn(probeSets);
    SyncSystems(m_DataStore.GetLoadedSystems(), false);
    SyncProbeSets(m_DataStore.GetLoadedProbeSets(), false, m_ProbeSetMap);

    if (probes)
        probes->SetRealtimeCoefficients(&m_ProbeOutput);
    if (RealtimeLightmapsEnabled())
    {
        // SyncSystems queues just the systems it adds; this also covers those that stayed live
        // across the load.
        QueueAllAlbedoUpdates();
        // No real hash is all ones: the environment goes out with the next frame.
        m_EnvironmentHash.u64[0] = ~uint64_t(0);
        m_EnvironmentHash.u64[1] = ~uint64_t(0);
    }
    PublishRealtimeLightmaps(*this);
}

void EnlightenRuntimeManager::SyncSystems(SortedHashSet& list, bool removeData)
{
    m_TargetScratch.ClearKeepingMemory();
    for (const Hash128& hash : list.GetEntries())
        m_TargetScratch.Add(KeyedHashEntry<Hash128>{hash, Hash128()});
    // The diff compares digests of the hashes alone, so equal lists cost no walk.
    m_LiveSystems.Diff(m_TargetScratch, m_AddedScratch, m_RemovedScratch);
    if (m_AddedScratch.empty() && m_RemovedScratch.empty())
        return;
    // Copies: the scratch lists are reused by the probe sets' sync.
    LiveSystemSet::List removed = m_RemovedScratch;
    LiveSystemSet::List added = m_AddedScratch;
    // Removals go before additions. If an old and a new record share a guid, the reverse order
    // would erase the new system's map entries and ask the solver to remove it.
    for (const KeyedHashEntry<Hash128>& entry : removed)
    {
        if (m_UpdateManager)
            m_UpdateManager->EnqueueRemoveSystem(ToGuid(entry.value));
        m_SystemDataHashes.erase(entry.value);
        m_SystemsByGuid.erase(entry.value);
        m_LiveSystems.Remove(entry.hash);
    }
    for (const KeyedHashEntry<Hash128>& entry : added)
    {
        const Hash128& hash = entry.hash;
        RadiosityData* data = m_DataStore.FindSystemData(hash);
        if (!data || !data->radSystemCore)
        {
            LogFormatted(kLogScriptingWarning, __FILE__, __LINE__,
                         "Error adding Enlighten system data: %s. RadiosityData is missing.",
                         Hash128ToString(hash).c_str());
            continue;
        }
        if (!m_UpdateManager)
            continue;
        // The system is built on pointers from the data record, so the record has to outlive it in
        // the solver.
        Kit::BaseSystem* system =
            m_UpdateManager->AllocateSystem(data->radSystemCore, data->inputWorkspace, data->visibilityData, 1);
        if (!system)
        {
            MIREL_LOG_ERROR("Error adding Enlighten system %s: Failed to allocate system.",
                            Hash128ToString(hash).c_str());
            continue;
        }
        const Geo::GeoGuid guid = data->radSystemCore->guid;
        if (!m_UpdateManager->EnqueueAddSystem(system))
        {
            m_UpdateManager->EnqueueRemoveSystem(guid);
            // A refused system stays the caller's.
            system->Release();
            MIREL_LOG_ERROR("Error adding Enlighten system %s: Failed to add system to manager.",
                            Hash128ToString(hash).c_str());
            continue;
        }
        m_UpdateManager->EnqueueSetSystemEnvironment(guid, m_EnvironmentGuid);
        const Hash128 guidHash = ToHash(guid);
        // Recorded as live only once the solver has accepted the system. One that failed above
        // stays out of the set, so the next sync that wants it tries again.
        m_LiveSystems.Add(KeyedHashEntry<Hash128>{hash, guidHash});
        m_SystemsByGuid[guidHash] = system;
        m_SystemDataHashes[guidHash] = hash;
        m_PendingAlbedoRender.push_back(guidHash);
    }
    if (m_UpdateManager)
        m_UpdateManager->EnqueueResetUpdateCounters();
    // RecreateUpdateManager passes false, because it adds the same records to the next solver.
    if (removeData)
        for (const KeyedHashEntry<Hash128>& entry : removed)
        {
            // The worker may still read the data until the removal has run.
            if (m_UpdateManager)
                m_UpdateManager->FlushCommands();
            m_DataStore.RemoveSystemData(entry.hash);
        }
}

void EnlightenRuntimeManager::SyncProbeSets(SortedHashSet& list, bool removeData,
                                            const LightProbes::ProbeSetMap& probeSetMap)
{
    m_TargetScratch.ClearKeepingMemory();
    for (const Hash128& hash : list.GetEntries())
        m_TargetScratch.Add(KeyedHashEntry<Hash128>{hash, Hash128()});
    m_LiveProbeSets.Diff(m_TargetScratch, m_AddedScratch, m_RemovedScratch);
    if (m_AddedScratch.empty() && m_RemovedScratch.empty())
        return;
    LiveSystemSet::List removed = m_RemovedScratch;
    LiveSystemSet::List added = m_AddedScratch;
    for (const KeyedHashEntry<Hash128>& entry : removed)
    {
        if (m_UpdateManager)
            m_UpdateManager->EnqueueRemoveProbeSet(ToGuid(entry.value));
        m_SystemDataHashes.erase(entry.value);
        // Update calls into each probe set of this map, so the pointer has to leave it as soon as
        // the removal is enqueued.
        m_ProbeSetsByGuid.erase(entry.value);
        m_LiveProbeSets.Remove(entry.hash);
    }
    for (const KeyedHashEntry<Hash128>& entry : added)
    {
        const Hash128& hash = entry.hash;
        ProbeSetData* data = m_DataStore.FindProbeSetData(hash);
        if (!data || !data->probeSetCore)
        {
            LogFormatted(kLogScriptingWarning, __FILE__, __LINE__, "Error adding Enlighten probeset %s: Data not available.",
                         Hash128ToString(hash).c_str());
            continue;
        }
        // A set with no place in the probe map is skipped without an error. It stays out of the
        // live set and is looked up again by a later sync.
        const int offset = LightProbes::GetProbeSetOffset(probeSetMap, hash);
        if (offset < 0 || !m_UpdateManager)
            continue;
        // The solver writes the set's probes from its first one on: they must all lie in the array.
        const uint64_t end = uint64_t(offset) + data->probeSetCore->probeCount;
        // Stays null when the range check fails, so the error below covers that case as well as a
        // failed allocation. A set of 20 probes at offset 100 ends at 120 and is refused by an
        // array of 110. The 64-bit sum cannot wrap.
        Kit::BaseProbeSet* probeSet = nullptr;
        if (end <= m_ProbeOutput.size() && data->positions)
            probeSet = m_UpdateManager->AllocateProbeSet(data->probeSetCore, 0, data->positions->GetData(),
                                                         kProbeCoefficientCount,
                                                         reinterpret_cast<float*>(m_ProbeOutput.data() + offset));
        if (!probeSet)
        {
            MIREL_LOG_ERROR("Error adding Enlighten probe set: Failed to allocate probe set %s.",
                            Hash128ToString(hash).c_str());
            continue;
        }
        if (!m_UpdateManager->EnqueueAddProbeSet(probeSet))
        {
            probeSet->Release();
            MIREL_LOG_ERROR("Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                            Hash128ToString(hash).c_str());
            continue;
        }
        const Geo::GeoGuid guid = probeSet->GetGuid();
        m_UpdateManager->EnqueueSetProbeSetEnvironment(guid, m_EnvironmentGuid);
        const Hash128 guidHash = ToHash(guid);
        m_ProbeSetsByGuid[guidHash] = probeSet;
        m_SystemDataHashes[guidHash] = hash;
        m_LiveProbeSets.Add(KeyedHashEntry<Hash128>{hash, guidHash});
    }
    if (m_UpdateManager)
        m_UpdateManager->EnqueueResetUpdateCounters();
    if (removeData)
        for (const KeyedHashEntry<Hash128>& entry : removed)
        {
            if (m_UpdateManager)
                m_UpdateManager->FlushCommands();
            m_DataStore.RemoveProbeSetData(entry.hash);
        }
}

void EnlightenRuntimeManager::UpdateWorkerProperties(bool force)
{
    const GISettings* settings = GetGISettings();
    const float bounce = settings ? settings->m_BounceScale : 1.0f;
    const float indirect = settings ? settings->m_IndirectOutputScale : 1.0f;
    const float coherence = settings ? settings->m_TemporalCoherenceThreshold : 1.0f;
    Kit::WorkerProperties& p = m_WorkerProperties;
    const bool changed = p.bounceScale != bounce || p.indirectOutputScale != indirect ||
                         p.temporalCoherenceThreshold != coherence;
    if (!force && !changed && !m_PushWorkerPropertiesAgain && p.mode == kWorkerPropertiesPushed)
        return;
    // Returns before the new values are stored, so without a solver the change is still seen as
    // one on a later call.
    if (!m_UpdateManager)
        return;
    p.convergence = kPushedConvergence;
    m_PushWorkerPropertiesAgain = false;
    p.bounceScale = bounce;
    p.indirectOutputScale = indirect;
    p.temporalCoherenceThreshold = coherence;
    p.mode = kWorkerPropertiesPushed;
    m_UpdateManager->EnqueueSetWorkerProperties(p);
    m_UpdateManager->EnqueueResetUpdateCounters();
}

bool EnlightenRuntimeManager::IssueAlbedoUpload(const Hash128& systemGuid)
{
    RadiosityData* data = FindSystemRecord(systemGuid);
    if (!data || !m_UpdateManager)
        return false;
    Kit::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    Kit::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    Kit::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (!albedo || !emissive || !workspace || !data->materialData)
        return false;
    // Both buffers are filled from the material data before the command is enqueued, and no
    // command goes out if either fails.
    if (!Kit::ApplyMaterialWorkspace(workspace, data->materialData, albedo) ||
        !Kit::ApplyMaterialWorkspace(workspace, data->materialData, emissive))
        return false;
    m_UpdateManager->EnqueueSetAlbedoData(ToGuid(systemGuid), albedo, emissive);
    return true;
}

void EnlightenRuntimeManager::Update()
{
    if (!RealtimeLightmapsEnabled() || !m_UpdateManager)
        return;
    if (ComputeWorkerThreadCount(m_CoreCount) != m_WorkerThreadCount && !RecreateUpdateManager())
        return;
    // At the limit the whole frame's work waits, uploads included. The pending lists have not been
    // touched yet, so their entries carry over to a later frame.
    if (m_UpdateManager->IsAtMaxStepsInFlight())
        return;

    // A system whose albedo render fails is dropped from the queue, not retried. A successful one
    // joins the upload list and goes out in this same call.
    for (const Hash128& guid : m_PendingAlbedoRender)
        if (RenderSystemAlbedo(guid, FindSystemRecord(guid), true))
            m_PendingAlbedoUpload.push_back(guid);
    m_PendingAlbedoRender.clear();

    // Environment, lights and worker properties come ahead of the solver's Update below, so that
    // their commands are queued for it.
    UpdateEnvironment(*this);
    UpdateLights(*this);
    UpdateWorkerProperties(false);

    if (!m_PendingAlbedoUpload.empty())
    {
        for (const Hash128& guid : m_PendingAlbedoUpload)
            if (!IssueAlbedoUpload(guid))
                MIREL_LOG_ERROR("Failed to issue albedo update.");
        ++m_AlbedoUpdateCount;
        // Cleared whatever the outcome: an upload that failed is logged once and needs a new
        // request.
        m_PendingAlbedoUpload.clear();
    }

    m_UpdateManager->Update();
    ++m_UpdateFrameCount;

    bool uploaded = false;
    for (const auto& [hash, record] : m_AtlasTextures)
        for (int i = 0; i < 3; ++i)
        {
            if (!record->dirty[i])
                continue;
            // Cleared even if the texture no longer exists, so a destroyed texture is not looked
            // up again each frame.
            record->dirty[i] = false;
            if (Texture2D* texture = dynamic_cast<Texture2D*>(FindObjectInInstanceIDMap(record->textures[i])))
            {
                texture->ApplyWithOptions(false, false);
                uploaded = true;
            }
        }
    bool probesChanged = false;
    // TakeNewOutput stands on the left of the or, so it runs for each set. The other way round,
    // the first change would skip the rest and leave their new output for a later frame.
    for (const auto& [guid, probeSet] : m_ProbeSetsByGuid)
        probesChanged = probeSet->TakeNewOutput() || probesChanged;
    GIChangeListener* listener = GetGIChangeListener();
    if (probesChanged && listener)
        listener->OnGIOutputsChanged();
    // Independent of the probe notice above: a frame with both new probes and uploaded textures
    // notifies the listener twice.
    if (uploaded)
    {
        ++m_OutputUpdateCount;
        if (listener)
            listener->OnGIOutputsChanged();
    }
    ReleaseUnusedAtlasTextures();
}

void EnlightenRuntimeManager::Clear()
{
    // Syncing to empty lists takes the systems and probe sets out and removes their data, but the
    // update manager stays, so LoadGIData can fill it again.
    SortedHashSet none;
    SyncSystems(none, true);
    SyncProbeSets(none, true, m_ProbeSetMap);
    // The removals reach the worker with a step.
    if (m_UpdateManager)
        m_UpdateManager->Update();
    m_PendingAlbedoRender.clear();
    m_PendingAlbedoUpload.clear();
    // Records whose systems the solver has not destroyed yet stay behind. A later Update sweeps
    // them, or the destructor does once the update manager is gone.
    ReleaseAtlasTextures(*this);
    m_Lights.Clear();
    m_EnvironmentHash = Hash128();
}
