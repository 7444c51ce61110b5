// The GI runtime's owner of the solver's update manager, its threads and its atlas records.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/LightmapSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
EnlightenRuntimeManager* s_Manager = nullptr;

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
    if (d2 > 0.64f)
        attenuation *= (1.0f - d2) / (1.0f - 0.64f);
    return attenuation;
}
} // namespace

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t coreCount) : m_CoreCount(coreCount < 1 ? 1 : coreCount)
{
    if (!s_Manager)
        s_Manager = this;
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The systems give their uses of the atlas records back as the update manager goes, so every
    // record is free to go afterwards.
    ReleaseUpdateManager();
    m_SystemsByGuid.clear();
    m_LiveSystems.Clear();
    ReleaseAtlasTextures(*this);
    if (m_FalloffTable)
        MIREL_FREE(kMemGI, m_FalloffTable);
    if (s_Manager == this)
        s_Manager = nullptr;
}

int32_t EnlightenRuntimeManager::ComputeWorkerThreadCount(int32_t coreCount)
{
    const LightmapSettings* settings = GetLightmapSettings();
    return ComputeWorkerThreadCount(coreCount, settings ? settings->GetRuntimeCPUUsage() : kDefaultRuntimeCPUUsage);
}

int32_t EnlightenRuntimeManager::ComputeWorkerThreadCount(int32_t coreCount, int32_t usage)
{
    const float share = std::clamp(float(usage) / 100.0f, 0.0f, 1.0f);
    const int32_t count = std::min(int32_t(float(coreCount) * share), coreCount);
    return count < 2 ? 1 : count;
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (!m_UpdateManager)
        return;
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
    ReleaseUpdateManager();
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
    m_ThreadGroup = group;
    return true;
}

void EnlightenRuntimeManager::ReleaseUnusedAtlasTextures()
{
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
    if (m_FalloffTable)
        return m_FalloffTable;
    m_FalloffTable = static_cast<float*>(MIREL_MALLOC(kMemGI, kFalloffTableSize * sizeof(float)));
    if (!m_FalloffTable)
        return nullptr;
    std::fill(m_FalloffTable, m_FalloffTable + kFalloffTableSize, 0.0f);
    for (int32_t i = 2; i <= 14; ++i)
    {
        const float r = kFalloffDistances[i - 2];
        m_FalloffTable[i] = LightAttenuation(r * r);
    }
    return m_FalloffTable;
}
