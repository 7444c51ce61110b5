#pragma once

// The engine's owner of realtime global illumination: it keeps the solver's update manager (with
// its worker threads) alive, keeps the solver's systems and probe sets in line with the scene
// mapping's, sends it the lights, the environment and the albedo when they change, steps it every
// frame and uploads its atlas textures. The one manager that exists is the module's
// (GetEnlightenRuntimeManager), published as the engine's IEnlighten. Main thread; the solver's
// workers see its data only through the update manager's commands, and it flushes them before it
// frees or resizes anything they may read.
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/GI/Enlighten/GIChangeDetection.h"
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/GI/Enlighten/MirelGPUTexture.h"
#include "Runtime/GI/Enlighten/SortedHashSet.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Modules/IEnlighten.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <map>

struct AtlasTextures;
class HLRTManager;
class HLRTThreadGroup;

namespace GIKit
{
namespace Enlighten
{
class BaseSystem;
}
} // namespace GIKit

// A live system: its radiosity-system hash and its solver GUID.
using LiveSystemSet = SortedHashSetOf<KeyedHashEntry<Hash128>>;

class RuntimeCallbackRegistry;
class Light;
struct SphericalHarmonicsL2;

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    // coreCount is the platform's processor count. Becomes the module's manager until it goes (the
    // one before it then is again).
    explicit EnlightenRuntimeManager(int32_t coreCount);
    // Detaches the probe coefficients, removes everything from the solver (Clear), then releases
    // the update manager (with its thread group) and the atlas records.
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // The workers for the lightmap settings' processor share (25 without the settings):
    // truncate(cores x clamp(usage / 100, 0, 1)), at most cores, and 1 for anything below 2.
    static int32_t ComputeWorkerThreadCount(int32_t coreCount);
    static int32_t ComputeWorkerThreadCount(int32_t coreCount, int32_t runtimeCPUUsage);

    // Takes every system and probe set out of the solver (keeping their data), replaces the update
    // manager and its thread group by new ones for the current worker count, forgets the lights and
    // the environment sent, pushes the worker properties and adds back everything the data store
    // holds. False (and no manager) when they cannot be made.
    bool RecreateUpdateManager();
    // Flushes, shuts down and releases the update manager; its thread group goes with it.
    void ReleaseUpdateManager();

    // Destroys, frees and erases every atlas record whose use count has reached 0.
    void ReleaseUnusedAtlasTextures();

    // --- IEnlighten ---
    bool UpdateRendererEmission(Renderer& renderer, const ColorRGBAf& emission) override;
    bool QueueRendererAlbedoUpdate(int32_t rendererInstanceID) override;
    // The scene's GI folder: its directory, "GI", its file name without the extension.
    void LoadSceneGIData(int32_t sceneHandle) override;
    // Brings the solver's systems and probe sets, and the data store, in line with the mapping;
    // the data of mapped hashes not held yet is read from the folder.
    void LoadGIData(const core::string& folder) override;
    void QueueAllAlbedoUpdates() override;

    // The frame's work: nothing without realtime lightmaps or an update manager; else albedo
    // renders, environment, lights, worker properties, albedo uploads, one solver step and the
    // upload of the atlas textures the step wrote.
    void Update();
    // Pushes the worker properties when forced, when the GI settings changed, or when not pushed yet.
    void UpdateWorkerProperties(bool force);
    // Brings the solver's systems in line with the list of radiosity-system hashes (removing the
    // data of removed ones when asked).
    void SyncSystems(SortedHashSet& list, bool removeData);
    // The same for probe sets; offsets of their first probes come from the probe-set map.
    void SyncProbeSets(SortedHashSet& list, bool removeData, const LightProbes::ProbeSetMap& probeSetMap);
    // Hands the system's albedo and emissive buffers to the solver; false when an item is missing.
    bool IssueAlbedoUpload(const Hash128& systemGuid);
    // Every system and probe set out of the solver with its data, the albedo lists, the atlas
    // records, the lights and the environment hash gone.
    void Clear();

    // The data hash of a live system or probe set by its solver GUID; zero when there is none.
    Hash128 GetSystemDataHash(const Hash128& guid) const;
    // The data-store record of a live system by its solver GUID; null when there is none.
    RadiosityData* FindSystemRecord(const Hash128& guid);

    // The 16-float table of the light attenuation the solver's lights use; made on first request.
    const float* GetLightFalloffTable();

    GIDataStore& GetDataStore() { return m_DataStore; }
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    HLRTThreadGroup* GetThreadGroup() const { return m_ThreadGroup; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    int32_t GetCoreCount() const { return m_CoreCount; }
    MirelGPUTextureAllocator& GetTextureAllocator() { return m_TextureAllocator; }
    std::map<Hash128, GIKit::Enlighten::BaseSystem*, Hash128Order>& GetSystemsByGuid() { return m_SystemsByGuid; }
    std::map<Hash128, AtlasTextures*, Hash128Order>& GetAtlasTextures() { return m_AtlasTextures; }
    LiveSystemSet& GetLiveSystems() { return m_LiveSystems; }
    LiveSystemSet& GetLiveProbeSets() { return m_LiveProbeSets; }
    std::map<Hash128, GIKit::Enlighten::BaseProbeSet*, Hash128Order>& GetProbeSetsByGuid() { return m_ProbeSetsByGuid; }
    const dynamic_array<Hash128>& GetPendingAlbedoRender() const { return m_PendingAlbedoRender; }
    const dynamic_array<Hash128>& GetPendingAlbedoUpload() const { return m_PendingAlbedoUpload; }
    const LightProbes::CoefficientArray& GetProbeOutput() const { return m_ProbeOutput; }
    const GIKit::Enlighten::WorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    int32_t GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    int32_t GetOutputUpdateCount() const { return m_OutputUpdateCount; }
    uint64_t GetUpdateFrameCount() const { return m_UpdateFrameCount; }

    // The lights and the environment as last sent (the change detection's state).
    GILightSet& GetLights() { return m_Lights; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    void SetEnvironmentHash(const Hash128& hash) { m_EnvironmentHash = hash; }
    int32_t GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    const GIKit::Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    // The environment buffer of that many bytes (16-byte aligned), remade when its size differs;
    // null (size 0) when it cannot be had.
    float* EnsureEnvironmentBuffer(int32_t bytes);
    // Lists the light updates refill every frame, kept so that an unchanged frame allocates nothing.
    dynamic_array<Light*>& GetLightScratch() { return m_LightScratch; }
    GILightSet& GetFreshLightScratch() { return m_FreshLights; }
    GILightSet::List& GetAddedLightScratch() { return m_AddedLights; }
    GILightSet::List& GetRemovedLightScratch() { return m_RemovedLights; }

private:
    bool CreateUpdateManager();

    dynamic_array<Hash128> m_PendingAlbedoRender;
    dynamic_array<Hash128> m_PendingAlbedoUpload;
    int32_t m_AlbedoUpdateCount = 0;
    int32_t m_OutputUpdateCount = 0;
    GIDataStore m_DataStore;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    // The update manager's group: owned by it from its construction and released with it.
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    GIKit::Enlighten::WorkerProperties m_WorkerProperties;
    bool m_PushWorkerPropertiesAgain = false;
    MirelGPUTextureAllocator m_TextureAllocator;
    std::map<Hash128, Hash128, Hash128Order> m_SystemDataHashes;
    std::map<Hash128, GIKit::Enlighten::BaseSystem*, Hash128Order> m_SystemsByGuid;
    std::map<Hash128, AtlasTextures*, Hash128Order> m_AtlasTextures;
    GILightSet m_Lights;
    std::map<Hash128, GIKit::Enlighten::BaseProbeSet*, Hash128Order> m_ProbeSetsByGuid;
    // One realtime coefficient set per probe of the scene's probe asset, in its order; the solver
    // writes into it.
    LightProbes::CoefficientArray m_ProbeOutput;
    LiveSystemSet m_LiveSystems;
    LiveSystemSet m_LiveProbeSets;
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    GIKit::Geo::GeoGuid m_EnvironmentGuid{0, 8};
    uint64_t m_UpdateFrameCount = 0;
    int32_t m_CoreCount = 1;
    float* m_FalloffTable = nullptr;
    // The probe-set map of the last load, which the probe sets' offsets are looked up in.
    LightProbes::ProbeSetMap m_ProbeSetMap;
    EnlightenRuntimeManager* m_Previous = nullptr;
    // Scratch of the syncs and the light updates.
    LiveSystemSet m_TargetScratch;
    LiveSystemSet::List m_AddedScratch;
    LiveSystemSet::List m_RemovedScratch;
    dynamic_array<Light*> m_LightScratch;
    GILightSet m_FreshLights;
    GILightSet::List m_AddedLights;
    GILightSet::List m_RemovedLights;
};

// The module's manager, or null.
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
bool HasEnlightenRuntime();

// Start-up: the kit's allocator, the manager (published as the engine's IEnlighten), its clean-up
// at player shut-down and the frame's GI hook. Clean-up undoes all of it.
void InitializeEnlightenRuntime(void* userData);
void CleanupEnlightenRuntime();
// Registers the start-up with the runtime callback registry (order 0).
void RegisterEnlightenRuntimeModule(RuntimeCallbackRegistry& registry);
// The frame's GI work: the module's manager's Update, when there is one.
void UpdateEnlightenRuntime();
// How a scene handle becomes its GI folder (GetSceneGIFolder of the scene's path); the scenes live
// above this module, which asks through the function (empty folder without one).
using SceneGIFolderFunction = core::string (*)(int32_t sceneHandle);
void SetSceneGIFolderFunction(SceneGIFolderFunction function);
