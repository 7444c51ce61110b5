// The Metal device's textures: pooled entries per texture id, uploads, the textures behind render
// surfaces, shared sampler states and binding.
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace MirelMetal;

// ---- The entry pool ---------------------------------------------------------------------------

struct MetalTexturePagePool::Page
{
    MetalTextureEntry slots[kSlotsPerPage];
    Page* next;
    uint8_t freeHead;
    uint8_t freeCount;
    uint8_t pad[6];
};
static_assert(sizeof(MetalTexturePagePool::Page) == 4096);

MetalTexturePagePool::~MetalTexturePagePool()
{
    for (Page* page = m_First; page != nullptr;)
    {
        Page* next = page->next;
        std::free(page);
        page = next;
    }
}

MetalTexturePagePool::Page* MetalTexturePagePool::AddPage()
{
    auto* page = static_cast<Page*>(std::aligned_alloc(16, sizeof(Page)));
    std::memset(static_cast<void*>(page), 0, sizeof(Page));
    for (int i = 0; i < kSlotsPerPage - 1; ++i)
        reinterpret_cast<uint8_t*>(&page->slots[i])[0] = uint8_t(i + 1);
    page->freeHead = 0;
    page->freeCount = kSlotsPerPage;
    Page** link = &m_First;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = page;
    m_AllocCursor = m_ReleaseCursor = page;
    return page;
}

MetalTextureEntry* MetalTexturePagePool::Allocate()
{
    if (m_AllocCursor == nullptr || m_AllocCursor->freeCount == 0)
    {
        m_AllocCursor = nullptr;
        for (Page* page = m_First; page != nullptr; page = page->next)
            if (page->freeCount != 0)
            {
                m_AllocCursor = page;
                break;
            }
        if (m_AllocCursor == nullptr)
            AddPage();
    }
    Page* page = m_AllocCursor;
    MetalTextureEntry* slot = &page->slots[page->freeHead];
    page->freeHead = reinterpret_cast<uint8_t*>(slot)[0];
    --page->freeCount;
    std::memset(static_cast<void*>(slot), 0, sizeof(*slot));
    return slot;
}

void MetalTexturePagePool::Release(MetalTextureEntry* slot)
{
    auto contains = [slot](const Page* page) {
        return page && slot >= page->slots && slot < page->slots + kSlotsPerPage;
    };
    if (!contains(m_ReleaseCursor))
    {
        m_ReleaseCursor = m_First;
        while (m_ReleaseCursor && !contains(m_ReleaseCursor))
            m_ReleaseCursor = m_ReleaseCursor->next;
        if (m_ReleaseCursor == nullptr)
            return;
    }
    Page* page = m_ReleaseCursor;
    reinterpret_cast<uint8_t*>(slot)[0] = page->freeHead;
    page->freeHead = uint8_t(slot - page->slots);
    ++page->freeCount;
}

int32_t MetalTexturePagePool::PageCount() const
{
    int32_t count = 0;
    for (const Page* page = m_First; page; page = page->next)
        ++count;
    return count;
}

MetalTexturePagePool& GetMetalTexturePagePool()
{
    static MetalTexturePagePool pool;
    return pool;
}

// ---- Entries ----------------------------------------------------------------------------------

MetalTextureEntry* GfxDeviceMetal::EntryOf(TextureId id) const
{
    TextureIdMap* map = GetTextureIdMap();
    return map ? static_cast<MetalTextureEntry*>(map->Find(id)) : nullptr;
}

MetalTextureEntry* GfxDeviceMetal::MapEntry(TextureId id, MTLTexture* texture)
{
    if (GetTextureIdMap() == nullptr)
        CreateTextureIdMap();
    MetalTextureEntry* entry = EntryOf(id);
    if (entry)
    {
        AssignStrong(entry->texture, texture);
        return entry;
    }
    entry = GetMetalTexturePagePool().Allocate();
    entry->texture = Retain(texture);
    GetTextureIdMap()->Update(id, entry);
    return entry;
}

void GfxDeviceMetal::RemoveEntry(TextureId id)
{
    MetalTextureEntry* entry = EntryOf(id);
    if (entry == nullptr)
        return;
    Release(entry->texture);
    GetMetalTexturePagePool().Release(entry);
    GetTextureIdMap()->Remove(id);
}

MTLTexture* GfxDeviceMetal::TextureOf(TextureId id) const
{
    const MetalTextureEntry* entry = EntryOf(id);
    return entry ? entry->texture : nullptr;
}

void GfxDeviceMetal::RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t)
{
    MapEntry(id, static_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureId id)
{
    RemoveEntry(id);
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureId id)
{
    return Autorelease(Retain(TextureOf(id)));
}

void GfxDeviceMetal::DeleteTexture(TextureId id)
{
    RemoveEntry(id);
}

void GfxDeviceMetal::SetTextureName(TextureId id, const char* name)
{
    if (MTLTexture* texture = TextureOf(id); texture && name)
        texture->setLabel(name);
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* base, const char* name)
{
    auto* surface = static_cast<MetalRenderSurface*>(base);
    if (surface == nullptr || name == nullptr || (surface->flags & kMetalSurfaceNoTexture))
        return;
    if (surface->texture)
        surface->texture->setLabel(name);
    if (surface->secondTexture)
        surface->secondTexture->setLabel(name);
}

void GfxDeviceMetal::SetTextureParams(TextureId id, const GfxTextureParams& params)
{
    MetalTextureEntry* entry = EntryOf(id);
    if (entry == nullptr)
        return;
    entry->filter = uint8_t(std::clamp(params.filter, 0, 2));
    entry->wrap = uint8_t(std::clamp(params.wrap, 0, 1));
    entry->anisotropy = uint8_t(std::clamp(params.anisotropy, 0, 255));
    entry->flags = uint8_t((entry->flags & ~1u) | (params.hasMips ? 1u : 0u));
}

// ---- Samplers and binding ---------------------------------------------------------------------

MTLSamplerState* GfxDeviceMetal::GetSampler(uint64_t key)
{
    const auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    uint8_t bytes[8];
    std::memcpy(bytes, &key, 8);
    const uint8_t filter = bytes[4], wrap = bytes[5], anisotropy = bytes[6];
    AutoreleasePool pool(*m_Bundle);
    auto* descriptor = NewInstance<MTLSamplerDescriptor>(*m_Bundle, "MTLSamplerDescriptor");
    Autorelease(descriptor);
    const MTLSamplerMinMagFilter minMag = filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    descriptor->setMinFilter(minMag);
    descriptor->setMagFilter(minMag);
    descriptor->setMipFilter(filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest);
    if (anisotropy != 0)
        descriptor->setMaxAnisotropy(std::min<NSUInteger>(anisotropy, 16));
    const MTLSamplerAddressMode address = wrap == 0 ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
    descriptor->setRAddressMode(address);
    descriptor->setSAddressMode(address);
    descriptor->setTAddressMode(address);
    char label[64];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(filter), int(wrap));
    descriptor->setLabel(label);
    MTLSamplerState* state = m_Device->newSamplerStateWithDescriptor(descriptor);
    m_Samplers.emplace(key, state);
    return state;
}

MTLSamplerState* GfxDeviceMetal::SamplerOf(TextureId id)
{
    const MetalTextureEntry* entry = EntryOf(id);
    if (entry == nullptr)
        return nullptr;
    uint64_t key;
    std::memcpy(&key, reinterpret_cast<const uint8_t*>(entry) + 8, 8);
    return GetSampler(key);
}

bool GfxDeviceMetal::BindTexture(int32_t stage, int32_t unit, TextureId id)
{
    const MetalTextureEntry* entry = EntryOf(id);
    if (entry == nullptr)
        return false;
    if (!m_PassOpen)
        return true;
    MTLSamplerState* sampler = SamplerOf(id);
    if (stage == kShaderFragment)
    {
        m_Encoder->setFragmentTexture(entry->texture, NSUInteger(unit));
        m_Encoder->setFragmentSamplerState(sampler, NSUInteger(unit));
    }
    else if (stage == kShaderVertex)
    {
        m_Encoder->setVertexTexture(entry->texture, NSUInteger(unit));
        m_Encoder->setVertexSamplerState(sampler, NSUInteger(unit));
    }
    return true;
}

void GfxDeviceMetal::SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* textures)
{
    if (stage < 0 || stage >= kShaderTypeCount || textures == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t unit = textures[i].textureUnit;
        if (unit < 0 || unit >= 32)
            continue;
        if (textures[i].texture != m_TextureCache[stage][unit] && BindTexture(stage, unit, textures[i].texture))
            m_TextureCache[stage][unit] = textures[i].texture;
    }
}

// ---- Uploads ----------------------------------------------------------------------------------

namespace
{
struct UploadFormat
{
    MTLPixelFormat pixelFormat;
    int32_t uploadFormat;
};

UploadFormat ChooseFormat(int32_t format, bool sRGB)
{
    auto pick = [sRGB](NSUInteger linear, NSUInteger srgb) { return MTLPixelFormat(sRGB ? srgb : linear); };
    switch (format)
    {
    case 1:
        return {MTLPixelFormat(1), 1};
    case 2:
        return {MTLPixelFormat(42), 13};
    case 13:
        return {MTLPixelFormat(42), 13};
    case 3:
    case 5:
    case 8:
        return {pick(70, 71), 4};
    case 4:
        return {pick(70, 71), 4};
    case 6:
    case 20:
        return {MTLPixelFormat(125), format};
    case 7:
        return {MTLPixelFormat(40), 7};
    case 9:
        return {MTLPixelFormat(20), 9};
    case 14:
        return {pick(80, 81), 14};
    case 15:
        return {MTLPixelFormat(25), 15};
    case 16:
        return {MTLPixelFormat(65), 16};
    case 17:
        return {MTLPixelFormat(115), 17};
    case 18:
        return {MTLPixelFormat(55), 18};
    case 19:
        return {MTLPixelFormat(105), 19};
    case 30:
        return {pick(160, 161), 30};
    case 31:
        return {pick(164, 165), 31};
    case 32:
        return {pick(162, 163), 32};
    case 33:
        return {pick(166, 167), 33};
    case 41:
        return {MTLPixelFormat(170), 41};
    case 42:
        return {MTLPixelFormat(172), 42};
    case 43:
        return {MTLPixelFormat(174), 43};
    case 44:
        return {MTLPixelFormat(176), 44};
    case 45:
        return {pick(180, 181), 45};
    case 46:
        return {pick(182, 183), 46};
    case 47:
        return {pick(178, 179), 47};
    default:
        break;
    }
    if (format >= 48 && format <= 59)
    {
        static const NSUInteger linear[6] = {204, 206, 208, 212, 216, 218};
        static const NSUInteger srgb[6] = {186, 188, 190, 194, 198, 200};
        const int index = (format - 48) % 6;
        return {pick(linear[index], srgb[index]), format};
    }
    return {MTLPixelFormatInvalid, format};
}

bool IsBlockFamily(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}
} // namespace

void GfxDeviceMetal::UploadTexture(TextureId id, int32_t dimension, const uint8_t* data, size_t dataSize,
                                   size_t faceStride, int32_t width, int32_t height, int32_t depth, int32_t format,
                                   int32_t mipCount, int32_t colorSpace)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return;
    AutoreleasePool pool(*m_Bundle);
    UploadFormat chosen = ChooseFormat(format, colorSpace == 1);
    if (TextureFormatNeedsDecompression(format))
        chosen = {colorSpace == 1 ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm, kTexFormatRGBA32};
    if (chosen.pixelFormat == MTLPixelFormatInvalid)
        return;
    const int32_t block = dimension == kTexDimCube && (chosen.uploadFormat == 32 || chosen.uploadFormat == 33)
                              ? 16
                              : std::max(1, GetTextureFormatMinBlockSize(chosen.uploadFormat));
    const int32_t small = CalculateMipMapCount(block, block, 1);
    const int32_t levels = mipCount > small - 1 ? mipCount - (small - 1) : 1;
    const MTLTextureType type = dimension == kTexDimCube ? MTLTextureTypeCube
                                : dimension == kTexDim3D ? MTLTextureType3D
                                                         : MTLTextureType2D;

    MTLTexture* texture = TextureOf(id);
    // A texture of another shape is made anew, never written past its own size.
    if (texture && (texture->width() != NSUInteger(width) || texture->height() != NSUInteger(height) ||
                    texture->depth() != NSUInteger(depth) || texture->pixelFormat() != chosen.pixelFormat ||
                    texture->mipmapLevelCount() != NSUInteger(levels) || texture->textureType() != type))
        texture = nullptr;
    if (texture == nullptr)
    {
        auto* descriptor = NewInstance<MTLTextureDescriptor>(*m_Bundle, "MTLTextureDescriptor");
        Autorelease(descriptor);
        descriptor->setTextureType(type);
        descriptor->setPixelFormat(chosen.pixelFormat);
        descriptor->setWidth(NSUInteger(width));
        descriptor->setHeight(NSUInteger(height));
        descriptor->setDepth(NSUInteger(depth));
        descriptor->setArrayLength(1);
        descriptor->setMipmapLevelCount(NSUInteger(levels));
        MTLTexture* made = m_Device->newTextureWithDescriptor(descriptor);
        if (made == nullptr)
        {
            RemoveEntry(id);
            return;
        }
        MetalTextureEntry* entry = MapEntry(id, made);
        made->release();
        texture = entry->texture;
    }
    if (data == nullptr)
        return;
    const int32_t slices = dimension == kTexDimCube ? 6 : 1;
    const bool convert = chosen.uploadFormat != format;
    std::vector<uint8_t> scratch;
    if (convert)
        scratch.resize(size_t(GetTextureFormatImageSize(width, height, chosen.uploadFormat)));
    const bool packed = chosen.uploadFormat >= 30 && chosen.uploadFormat <= 33;
    for (int32_t slice = 0; slice < slices; ++slice)
    {
        size_t at = size_t(slice) * faceStride;
        for (int32_t level = 0; level < levels; ++level)
        {
            const int32_t w = std::max(1, width >> level), h = std::max(1, height >> level);
            const int32_t d = std::max(1, depth >> level);
            const size_t sourceBytes = size_t(GetTextureFormatImageSize(w, h, format));
            for (int32_t layer = 0; layer < d; ++layer)
            {
                if (at > dataSize || sourceBytes > dataSize - at)
                    return; // the data ends before the texture does
                const uint8_t* source = data + at;
                const uint8_t* bytes = source;
                if (convert)
                {
                    if (IsBlockFamily(format))
                    {
                        if (!DecompressTextureImage(format, w, h, source, sourceBytes, w, h, scratch.data()))
                            return;
                    }
                    else
                    {
                        ImageReference from(format, w, h, int32_t(GetTextureFormatRowBytes(w, format)),
                                            const_cast<uint8_t*>(source));
                        ImageBuffer to;
                        to.Init(w, h, int32_t(GetTextureFormatRowBytes(w, chosen.uploadFormat)), chosen.uploadFormat,
                                scratch.data());
                        to.CopyFrom(from, false, kImageCopyConvert);
                    }
                    bytes = scratch.data();
                }
                const NSUInteger rowBytes = packed ? 0 : NSUInteger(GetTextureFormatRowBytes(w, chosen.uploadFormat));
                const NSUInteger imageBytes =
                    packed ? 0 : NSUInteger(GetTextureFormatImageSize(w, h, chosen.uploadFormat));
                texture->replaceRegion(MTLRegionMake3D(0, 0, NSUInteger(layer), NSUInteger(w), NSUInteger(h), 1),
                                       NSUInteger(level), NSUInteger(slice), bytes, rowBytes, imageBytes);
                at += sourceBytes;
            }
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                     int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t,
                                     int32_t colorSpace)
{
    if (width == 0 || height == 0)
        return;
    UploadTexture(texture, dimension == kTexDim3D ? kTexDim2D : dimension, data, dataSize, dataSize, width, height, 1,
                  format, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                       int32_t size, int32_t format, int32_t mipCount, uint32_t, int32_t colorSpace)
{
    UploadTexture(texture, kTexDimCube, data, dataSize, faceDataSize, size, size, 1, format, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                     int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    UploadTexture(texture, kTexDim3D, data, dataSize, dataSize, width, height, depth, format, mipCount, 0);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureId id, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                            const RectInt& region, int32_t format, int32_t)
{
    MTLTexture* texture = TextureOf(id);
    if (texture == nullptr || data == nullptr || region.width <= 0 || region.height <= 0 || mipLevel < 0)
        return;
    const uint64_t rowBytes = GetTextureFormatRowBytes(region.width, format);
    if (GetTextureFormatImageSize(region.width, region.height, format) > dataSize)
        return;
    const int64_t levelWidth = std::max<int64_t>(1, int64_t(texture->width()) >> mipLevel);
    const int64_t levelHeight = std::max<int64_t>(1, int64_t(texture->height()) >> mipLevel);
    if (region.x < 0 || region.y < 0 || region.x + int64_t(region.width) > levelWidth ||
        region.y + int64_t(region.height) > levelHeight || NSUInteger(mipLevel) >= texture->mipmapLevelCount())
        return;
    texture->replaceRegion(MTLRegionMake2D(NSUInteger(region.x), NSUInteger(region.y), NSUInteger(region.width),
                                           NSUInteger(region.height)),
                           NSUInteger(mipLevel), data, NSUInteger(rowBytes));
}

// ---- Render surfaces --------------------------------------------------------------------------

namespace
{
NSUInteger RenderTextureFormat(int32_t format, bool sRGB)
{
    static const int16_t linear[22] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 0, 125, 105, 65, 55, 25, 10, 123, 103,
                                       53, 80, 0};
    static const int16_t srgb[22] = {81, 0, 115, 0, 40, 42, 41, 71, 90, 92, 0, 125, 105, 65, 55, 25, 11, 123, 103,
                                     53, 81, 0};
    if (format < 0 || format >= 22)
        return 0;
    return NSUInteger(sRGB ? srgb[format] : linear[format]);
}
} // namespace

bool GfxDeviceMetal::CreateColorSurfacePlatform(RenderSurfaceBase* base, int32_t colorFormat)
{
    auto* surface = static_cast<MetalRenderSurface*>(base);
    if (surface->flags & kMetalSurfaceNoTexture)
        return true;
    const NSUInteger format = RenderTextureFormat(colorFormat, (surface->flags & kMetalSurfaceSRGB) != 0);
    if (format == 0)
        return true;
    AutoreleasePool pool(*m_Bundle);
    const NSUInteger samples = NSUInteger(std::clamp(surface->samples, 1, 4));
    auto* descriptor = NewInstance<MTLTextureDescriptor>(*m_Bundle, "MTLTextureDescriptor");
    Autorelease(descriptor);
    descriptor->setTextureType(surface->dim == kTexDimCube ? MTLTextureTypeCube
                               : samples == 1              ? MTLTextureType2D
                                                           : MTLTextureType2DMultisample);
    descriptor->setPixelFormat(MTLPixelFormat(format));
    descriptor->setWidth(NSUInteger(surface->width));
    descriptor->setHeight(NSUInteger(surface->height));
    descriptor->setMipmapLevelCount(
        surface->flags & kMetalSurfaceMips ? NSUInteger(CalculateMipMapCount(surface->width, surface->height, 1)) : 1);
    descriptor->setSampleCount(samples);
    descriptor->setUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    surface->texture = m_Device->newTextureWithDescriptor(descriptor);
    if (surface->texture && surface->textureID != 0)
        MapEntry(surface->textureID, surface->texture);
    if (samples > 1)
    {
        descriptor->setSampleCount(1);
        descriptor->setTextureType(MTLTextureType2D);
        surface->secondTexture = m_Device->newTextureWithDescriptor(descriptor);
    }
    return surface->texture != nullptr;
}

bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurfaceBase* base, int32_t depthFormat)
{
    auto* surface = static_cast<MetalRenderSurface*>(base);
    if ((surface->flags & kMetalSurfaceNoTexture) || (depthFormat != 1 && depthFormat != 2))
        return true;
    AutoreleasePool pool(*m_Bundle);
    const NSUInteger samples = NSUInteger(std::clamp(surface->samples, 1, 4));
    auto* descriptor = NewInstance<MTLTextureDescriptor>(*m_Bundle, "MTLTextureDescriptor");
    Autorelease(descriptor);
    descriptor->setTextureType(surface->dim == kTexDimCube ? MTLTextureTypeCube
                               : samples == 1              ? MTLTextureType2D
                                                           : MTLTextureType2DMultisample);
    descriptor->setPixelFormat(MTLPixelFormatDepth32Float);
    descriptor->setWidth(NSUInteger(surface->width));
    descriptor->setHeight(NSUInteger(surface->height));
    descriptor->setSampleCount(samples);
    descriptor->setUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    surface->texture = m_Device->newTextureWithDescriptor(descriptor);
    if (surface->texture && surface->textureID != 0)
        MapEntry(surface->textureID, surface->texture);
    if (depthFormat == 2)
    {
        descriptor->setPixelFormat(MTLPixelFormatStencil8);
        surface->secondTexture = m_Device->newTextureWithDescriptor(descriptor);
    }
    return surface->texture != nullptr;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* base)
{
    auto* surface = static_cast<MetalRenderSurface*>(base);
    if (surface->textureID != 0)
        RemoveEntry(surface->textureID);
    Release(surface->texture);
    Release(surface->secondTexture);
    surface->texture = surface->secondTexture = nullptr;
}
