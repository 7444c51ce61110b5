/*
 * Turns vertex channel layouts into device vertex declarations and keeps both for reuse. A layout
 * is looked up by its bytes in the process-wide cache, which gives out one format for it. That
 * format answers a request for a channel mask, optionally joined with a second format's streams,
 * from its own sorted array, and goes to the device only on a miss. Code that draws with a fixed
 * layout goes through a holder, which looks its format up again when the cache's generation
 * differs. A change of device empties a format's array but leaves the cache alone.
 */
#include "Runtime/Filters/Mesh/VertexFormat.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <cstring>

namespace
{
// Texture coordinates 0-3 pass the request filter even when absent: a missing one may read a
// lower one that is present.
constexpr uint32_t kTexCoordChannels = 0x78;

bool IsTexCoord(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

uint32_t AvailableChannelsOf(const ChannelInfoArray& layout)
{
    uint32_t mask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout[c].IsValid())
            mask |= 1u << c;
    return mask;
}

// Incremented before use, so the first cache is generation 1 and the 0 in a fresh holder does not
// match it.
uint32_t s_LastCacheGeneration = 0;

RuntimeStatic<VertexFormatCache> s_MeshVertexFormatManager(kMemDefault, "Managers", "MeshVertexFormatManager",
                                                           kRuntimeStaticCreateOnInitialize, 16);
} // namespace

// --- VertexFormat ---

VertexFormat::VertexFormat(uint32_t id, const ChannelInfoArray& layout, bool useRealDevice)
    : m_ID(id), m_AvailableChannels(AvailableChannelsOf(layout)), m_UseRealDevice(useRealDevice)
{
    std::memcpy(m_Layout, layout, sizeof(m_Layout));
}

uint8_t VertexFormat::NextFreeStream() const
{
    // Streams 0 and 2 in use give 3. Without channels this stays -1 and the result is still 1, so
    // stream 0 is not offered as free.
    int highest = -1;
    // Ends at the first bit above the whole mask, as no higher channel can be present.
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= m_AvailableChannels; ++c)
        if (m_Layout[c].IsValid())
            highest = std::max<int>(highest, m_Layout[c].stream);
    return uint8_t(highest + 1 > 0 ? highest + 1 : 1);
}

GfxDevice* VertexFormat::GetTargetDevice() const
{
    return m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevicePtr();
}

void VertexFormat::BuildDeclarationLayout(uint32_t mask, const VertexFormat* second, uint32_t defaultChannels,
                                          VertexChannelsLayout& out) const
{
    // Channels that are not requested keep this zero entry.
    std::memset(&out, 0, sizeof(out));
    uint32_t nextStream = NextFreeStream();
    ChannelInfoArray secondLayout = {};
    if (second != nullptr)
    {
        // The streams are renumbered in a local copy because the second format is shared. With
        // streams 0 and 1 used here, its stream 0 becomes 2.
        std::memcpy(secondLayout, second->m_Layout, sizeof(secondLayout));
        for (ChannelInfo& channel : secondLayout)
            if (channel.IsValid())
                channel.stream = uint8_t(channel.stream + nextStream);
        nextStream += second->NextFreeStream();
    }
    ChannelInfo lastTexCoord;
    int32_t defaultStream[2] = {-1, -1};
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
    {
        // Where both layouts have the channel, the second one's entry wins.
        const ChannelInfo& entry = second != nullptr && secondLayout[c].IsValid() ? secondLayout[c] : m_Layout[c];
        // Noted before the mask test, so a coordinate nobody requested can still stand in for a
        // higher one: with 0 present and only 1 requested, 1 reads 0's entry.
        if (IsTexCoord(c) && entry.IsValid())
            lastTexCoord = entry;
        if ((mask & (1u << c)) == 0)
            continue;
        ChannelInfo chosen;
        if (entry.IsValid())
            chosen = entry;
        else if (IsTexCoord(c) && lastTexCoord.IsValid())
            chosen = lastTexCoord;
        else if ((defaultChannels & (1u << c)) != 0)
        {
            // A kind takes its stream number when a first channel needs it, and later channels of
            // that kind share it. Normal and colour sit at offset 0, the others at 4, so a default
            // tangent follows the default normal.
            const int kind = c == kShaderChannelNormal || c == kShaderChannelTangent ? 1 : 0;
            if (defaultStream[kind] < 0)
                defaultStream[kind] = int32_t(nextStream++);
            const bool atStart = c == kShaderChannelNormal || c == kShaderChannelColor;
            chosen = {uint8_t(defaultStream[kind]), uint8_t(atStart ? 0 : 4), kChannelFormatColor, 4};
        }
        out.channels[c] = {chosen.stream, chosen.offset, chosen.format, chosen.dimension};
    }
}

VertexDeclaration* VertexFormat::CreateVertexDeclaration(uint32_t mask, const VertexFormat* second) const
{
    GfxDevice* device = GetTargetDevice();
    if (device == nullptr)
        return nullptr;
    VertexChannelsLayout layout;
    BuildDeclarationLayout(mask, second, uint32_t(GetGraphicsCaps().defaultChannelMask), layout);
    return device->GetVertexDeclaration(layout);
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t requested, const VertexFormat* second)
{
    GfxDevice* device = GetTargetDevice();
    if (device == nullptr)
        return nullptr;
    // Must come before the search, or a declaration of the previous device could be returned.
    if (device != m_DeclarationDevice)
    {
        m_Declarations.clear();
        m_DeclarationDevice = device;
    }
    // Channels outside these three sets are dropped before the key is made, so requests that
    // differ only in them share one entry.
    const uint32_t mask =
        requested & (m_AvailableChannels | uint32_t(GetGraphicsCaps().defaultChannelMask) | kTexCoordChannels);
    // Second format 3 with mask 0x9 gives 0x300000009. Ids start at 1, so a high half of 0 means
    // no second format.
    const uint64_t key = (second != nullptr ? uint64_t(second->m_ID) << 32 : 0) | mask;
    CachedDeclaration* found =
        std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                         [](const CachedDeclaration& entry, uint64_t wanted) { return entry.key < wanted; });
    if (found != m_Declarations.end() && found->key == key)
        return found->declaration;
    VertexDeclaration* declaration = CreateVertexDeclaration(mask, second);
    // Kept as an index because push_back may move the array and leave found dangling. The rotation
    // then puts the new entry in its sorted place: 7 added to 2, 5, 9 lands at index 2, giving 2,
    // 5, 7, 9.
    const size_t at = size_t(found - m_Declarations.begin());
    m_Declarations.push_back(CachedDeclaration{key, declaration});
    std::rotate(m_Declarations.begin() + at, m_Declarations.end() - 1, m_Declarations.end());
    return declaration;
}

// --- VertexFormatCache ---

VertexFormatCache::VertexFormatCache() : m_Generation(++s_LastCacheGeneration)
{
}

bool VertexFormatCache::LayoutBytesLess::operator()(const LayoutKey& a, const LayoutKey& b) const
{
    // Every byte counts, those of absent channels too, so layouts that differ only there get
    // separate formats.
    return std::memcmp(a.channels, b.channels, sizeof(a.channels)) < 0;
}

VertexFormat* VertexFormatCache::GetVertexFormat(const ChannelInfoArray& layout)
{
    static_assert(sizeof(LayoutKey) == 32, "a layout is compared as its 32 bytes");
    LayoutKey key;
    std::memcpy(key.channels, layout, sizeof(key.channels));
    const auto found = m_Formats.find(key);
    if (found != m_Formats.end())
        return &found->second;
    const uint32_t id = uint32_t(++m_LastID);
    // Builds the format inside the map node, since it cannot be copied. Map nodes do not move on
    // later inserts, which keeps the returned address valid.
    const auto inserted = m_Formats.try_emplace(key, id, layout, false);
    return &inserted.first->second;
}

VertexFormatCache* GetVertexFormatCache()
{
    return s_MeshVertexFormatManager.Get();
}

VertexFormat* GetVertexFormatForMask(VertexFormatCache& cache, uint32_t channelMask)
{
    // Zeroed first because the lookup compares all bytes, and leftover ones would make a new
    // format of the same layout.
    ChannelInfoArray layout = {};
    BuildDefaultChannelLayout(channelMask, kDefaultChannelFormats, layout);
    return cache.GetVertexFormat(layout);
}

VertexFormat* GetCachedVertexFormat(VertexFormatHolder& holder)
{
    // The holder's mask is read only when the format is looked up, so it must be set before the
    // first call; a later change goes unnoticed while the generation matches.
    VertexFormatCache* cache = GetVertexFormatCache();
    if (cache == nullptr)
        return nullptr;
    // A format of a cache that has since gone is not trusted.
    if (holder.format == nullptr || holder.cacheGeneration != cache->GetGeneration())
    {
        holder.format = GetVertexFormatForMask(*cache, holder.channelMask);
        holder.cacheGeneration = cache->GetGeneration();
    }
    return holder.format;
}

void RegisterMeshVertexFormatManagerModule(RuntimeCallbackRegistry& registry)
{
    s_MeshVertexFormatManager.Register(registry, 0);
}
