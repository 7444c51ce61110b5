#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <map>

// The vertex layouts in use and their device declarations. Every distinct channel layout is one
// VertexFormat, owned by the process-wide VertexFormatCache, which the "MeshVertexFormatManager"
// runtime static creates in the initialize pass and destroys in the clean-up pass; a format's
// address stays valid until then. A format keeps the declarations built for it, one per requested
// channel mask and optional second layout (an additional-streams mesh), so a declaration is built
// once and then found by a binary search. No locks: the thread that prepares draws only.
//
//   VertexFormat* format = GetVertexFormatCache()->GetVertexFormat(mesh.GetVertexData().GetChannels());
//   VertexDeclaration* declaration = format->GetVertexDeclaration(passChannels, nullptr);

class GfxDevice;
class RuntimeCallbackRegistry;
class VertexDeclaration;

class VertexFormat
{
public:
    VertexFormat(uint32_t id, const ChannelInfoArray& layout, bool useRealDevice);
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    // 1, 2, 3 ... in the order the cache made the formats.
    uint32_t GetID() const { return m_ID; }
    // Bit i set when channel i is present in the layout.
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const ChannelInfoArray& GetLayout() const { return m_Layout; }

    // The declaration for the requested channels, with the second format's streams numbered after
    // this one's; made on first use of the combination.
    VertexDeclaration* GetVertexDeclaration(uint32_t requested, const VertexFormat* second);
    // The same, uncached.
    VertexDeclaration* CreateVertexDeclaration(uint32_t mask, const VertexFormat* second) const;
    // The eight channel entries such a declaration reads. A texture coordinate the layouts lack
    // reads the nearest lower one that is present; a channel in defaultChannels that is still
    // missing reads a default stream (kind 1 for normal and tangent, kind 0 for the others), whose
    // numbers follow both layouts' streams in the order the kinds are first needed.
    void BuildDeclarationLayout(uint32_t mask, const VertexFormat* second, uint32_t defaultChannels,
                                VertexChannelsLayout& out) const;
    // One more than the highest stream a present channel uses; 1 without channels.
    uint8_t NextFreeStream() const;
    // The declarations made so far, for tests.
    size_t GetDeclarationCount() const { return m_Declarations.size(); }

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };
    GfxDevice* GetTargetDevice() const;

    uint32_t m_ID;
    uint32_t m_AvailableChannels;
    ChannelInfoArray m_Layout;
    // Sorted by key: the second format's id in the high half, the filtered mask in the low half.
    dynamic_array<CachedDeclaration> m_Declarations{kMemGeometry};
    // The device the declarations belong to; another device's request starts the array again,
    // since declarations go with the device that made them.
    GfxDevice* m_DeclarationDevice = nullptr;
    // Declarations go to the real device behind a threaded front end.
    bool m_UseRealDevice;
};

// The formats by their 32 layout bytes, compared bytewise.
class VertexFormatCache
{
public:
    VertexFormatCache();
    VertexFormatCache(const VertexFormatCache&) = delete;
    VertexFormatCache& operator=(const VertexFormatCache&) = delete;

    // The format of exactly this layout, made now (with the next id) when there is none. Never null.
    VertexFormat* GetVertexFormat(const ChannelInfoArray& layout);
    size_t GetFormatCount() const { return m_Formats.size(); }
    // Tells this cache from an earlier one that had the same address.
    uint32_t GetGeneration() const { return m_Generation; }

private:
    struct LayoutKey
    {
        ChannelInfoArray channels;
    };
    struct LayoutBytesLess
    {
        bool operator()(const LayoutKey& a, const LayoutKey& b) const;
    };
    using Allocator = LabelStlAllocator<std::pair<const LayoutKey, VertexFormat>, kMemGeometry>;
    std::map<LayoutKey, VertexFormat, LayoutBytesLess, Allocator> m_Formats;
    int32_t m_LastID = 0;
    uint32_t m_Generation;
};

// The process-wide cache: null before the initialize pass and after the clean-up pass.
VertexFormatCache* GetVertexFormatCache();
// The default layout of the mask (its channels packed in stream 0 with their default formats).
VertexFormat* GetVertexFormatForMask(VertexFormatCache& cache, uint32_t channelMask);

// A fixed layout's format kept by the code that draws with it (flares, halos, GUI textures, the
// skybox, sprites, lines, trails, particles, immediate meshes); found once per cache.
struct VertexFormatHolder
{
    uint32_t channelMask = 0;
    VertexFormat* format = nullptr;
    uint32_t cacheGeneration = 0;
};
// Null while there is no cache.
VertexFormat* GetCachedVertexFormat(VertexFormatHolder& holder);

void RegisterMeshVertexFormatManagerModule(RuntimeCallbackRegistry& registry);
