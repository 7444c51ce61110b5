#pragma once

// The cache that turns a movie's pixel buffers into Metal textures of one device, and the textures
// it makes.
#include "Platform/Media/GLTextureCache.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Metal/MetalBundle.h"

#include <cstdint>
#include <memory>

namespace Mirel::Media
{
// A texture made from a pixel buffer: it holds one reference to its Metal texture, let go with
// the last reference to it.
class MetalVideoTexture
{
public:
    ~MetalVideoTexture();
    MetalVideoTexture(const MetalVideoTexture&) = delete;
    MetalVideoTexture& operator=(const MetalVideoTexture&) = delete;
    MirelMetal::MTLTexture* GetTexture() const { return m_Texture; }

private:
    friend class MetalTextureCache;
    explicit MetalVideoTexture(MirelMetal::MTLTexture* texture) : m_Texture(texture) {}
    MirelMetal::MTLTexture* m_Texture;
};

// Pixel buffers to Metal textures on the device the cache was made over (kept by the cache): each
// texture is made of the buffer's size, readable and drawable into, with the buffer's bytes
// uploaded into it. The descriptors come from the bundle's classes. Main thread.
class MetalTextureCache
{
public:
    // kVideoReturnError without a bundle that has the texture descriptor class, or without a device.
    static int32_t Create(MirelMetal::NSBundle* bundle, MirelMetal::MTLDevice* device,
                          std::shared_ptr<MetalTextureCache>& cache);
    ~MetalTextureCache();
    MetalTextureCache(const MetalTextureCache&) = delete;
    MetalTextureCache& operator=(const MetalTextureCache&) = delete;

    // Only plane 0 of a 32-bit BGRA buffer, as MTLPixelFormatBGRA8Unorm, of the buffer's own size.
    int32_t CreateTextureFromImage(const PixelBuffer& buffer, MirelMetal::MTLPixelFormat format, size_t width,
                                   size_t height, size_t plane, std::shared_ptr<MetalVideoTexture>& texture);
    // Nothing is held back between textures, so there is nothing to let go.
    void Flush(uint64_t) {}

    MirelMetal::MTLDevice* GetDevice() const { return m_Device; }

private:
    MetalTextureCache(const MirelMetal::MetalClass& descriptorClass, MirelMetal::MTLDevice& device);
    const MirelMetal::MetalClass& m_DescriptorClass;
    MirelMetal::MTLDevice* m_Device;
};
} // namespace Mirel::Media
