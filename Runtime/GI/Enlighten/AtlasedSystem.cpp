// The engine's solver system over the shared atlas textures.
#include "Runtime/GI/Enlighten/AtlasedSystem.h"

#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/MirelGPUTexture.h"
#include "Runtime/Misc/ColorSpace.h"

namespace Kit = GIKit::Enlighten;

namespace
{
// The texel format the updaters report for the atlas outputs.
constexpr int32_t kAtlasUpdaterFormat = 5;

Hash128 ToHash(const GIKit::Geo::GeoGuid& guid)
{
    Hash128 hash;
    hash.u64[0] = guid.low;
    hash.u64[1] = guid.high;
    return hash;
}
} // namespace

Kit::IGpuTexture* AtlasedSystem::CreateOutputTexture(int32_t index, int32_t type)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    const Kit::RadSystemCore* core = GetRadSystemCore();
    if (!manager || !core)
        return nullptr;
    const Hash128 guid = ToHash(GetGuid());
    const int32_t rowBytes = GetAtlasRowBytes(guid);
    uint8_t* pixels =
        AcquireAtlasOutputPointer(*manager, guid, m_AtlasTextures, index, core->outputWidth, core->outputHeight);
    // An output with no place in the atlas gets no texture: the solver writes nothing for it, and
    // no use of the record is counted for it.
    if (!pixels)
        return nullptr;
    MirelGPUTextureUpdater* updater =
        CreateMirelGPUTextureUpdater(type, rowBytes, pixels, core->outputWidth, core->outputHeight,
                                     GetActiveColorSpace(), kAtlasUpdaterFormat, index);
    Kit::IGpuTexture* texture = CreateMirelGPUTexture(updater);
    if (!texture && m_AtlasTextures)
        m_AtlasTextures->useCount.fetch_sub(1);
    SetOutputTexture(index, texture);
    return texture;
}

void AtlasedSystem::OnPostUpdate()
{
    for (int32_t i = 0; i < Kit::kMaxOutputs; ++i)
    {
        if (!IsOutputUpdated(i))
            continue;
        ClearOutputUpdated(i);
        if (m_AtlasTextures)
            m_AtlasTextures->dirty[i == 1 ? 1 : 0] = true;
    }
}

AtlasedSystem::~AtlasedSystem()
{
    for (int32_t i = 0; i < Kit::kMaxOutputs; ++i)
    {
        if (m_AtlasTextures && m_OutputTextures[i])
            m_AtlasTextures->useCount.fetch_sub(1);
        ClearOutputUpdated(i);
        if (m_OutputTextures[i])
            m_OutputTextures[i]->Release();
        SetOutputTexture(i, nullptr);
    }
}
