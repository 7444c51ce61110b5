/*
 * Keeps shadow data by light in an ordered map, whose nodes do not move, so a pointer from Find
 * survives later insertions until Clear or Destroy.
 */
#include "Runtime/Camera/Lights/ShadowMapCache.h"

ShadowMapCache* ShadowMapCache::Create()
{
    return new ShadowMapCache();
}

void ShadowMapCache::Destroy(ShadowMapCache* cache)
{
    delete cache;
}

void ShadowMapCache::Clear(ReleaseTexture release)
{
    for (const auto& [light, data] : m_Entries)
    {
        if (data.shadowMap != nullptr && release != nullptr)
            release(data.shadowMap);
    }
    m_Entries.clear();
}

const CachedShadowData* ShadowMapCache::Find(int32_t lightInstanceID) const
{
    const auto found = m_Entries.find(lightInstanceID);
    return found != m_Entries.end() ? &found->second : nullptr;
}

void ShadowMapCache::Insert(const CachedShadowData& data, int32_t lightInstanceID)
{
    // For a light already present nothing is stored, and the refused texture stays with the
    // caller.
    m_Entries.emplace(lightInstanceID, data);
}
