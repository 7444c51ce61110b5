#pragma once

// The engine's owner of realtime global illumination, as far as the solver's atlas textures, its
// update manager with the worker threads, and the light updates need it: the GI data store, the
// live systems and their atlas records, the update manager with its thread group, and the light
// falloff table. The one manager that exists is the module's (GetEnlightenRuntimeManager). Main
// thread; the solver's workers see its data only through the update manager's commands.
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/GI/Enlighten/MirelGPUTexture.h"
#include "Runtime/GI/Enlighten/SortedHashSet.h"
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

class EnlightenRuntimeManager
{
public:
    // coreCount is the platform's processor count. Becomes the module's manager when there is none.
    explicit EnlightenRuntimeManager(int32_t coreCount);
    // Releases the update manager (with its systems and thread group), then the atlas records.
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // The workers for the lightmap settings' processor share (25 without the settings):
    // truncate(cores x clamp(usage / 100, 0, 1)), at most cores, and 1 for anything below 2.
    static int32_t ComputeWorkerThreadCount(int32_t coreCount);
    static int32_t ComputeWorkerThreadCount(int32_t coreCount, int32_t runtimeCPUUsage);

    // Replaces the update manager and its thread group by new ones for the current worker count;
    // false (and none) when they cannot be made. The live systems are the caller's to re-add.
    bool RecreateUpdateManager();
    // Flushes, shuts down and releases the update manager; its thread group goes with it.
    void ReleaseUpdateManager();

    // Destroys, frees and erases every atlas record whose use count has reached 0.
    void ReleaseUnusedAtlasTextures();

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

private:
    GIDataStore m_DataStore;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    // The update manager's group: owned by it from its construction and released with it.
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    MirelGPUTextureAllocator m_TextureAllocator;
    std::map<Hash128, GIKit::Enlighten::BaseSystem*, Hash128Order> m_SystemsByGuid;
    std::map<Hash128, AtlasTextures*, Hash128Order> m_AtlasTextures;
    LiveSystemSet m_LiveSystems;
    int32_t m_CoreCount = 1;
    float* m_FalloffTable = nullptr;
};

// The module's manager, or null.
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
