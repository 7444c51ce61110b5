/*
 * Copies BGRA pixel buffers into new Metal textures on one device. Create hands out a cache only
 * once it has the descriptor class and a device; CreateTextureFromImage then checks a buffer,
 * describes a texture and uploads into it. Both clear their out-parameter first, so a failing
 * status comes with a null result.
 */
#include "Platform/Media/MetalTextureCache.h"

namespace Mirel::Media
{
using namespace MirelMetal;

MetalVideoTexture::~MetalVideoTexture()
{
    Release(m_Texture);
}

int32_t MetalTextureCache::Create(NSBundle* bundle, MTLDevice* device, std::shared_ptr<MetalTextureCache>& cache)
{
    cache.reset();
    const MetalClass* descriptorClass = bundle != nullptr ? bundle->classNamed("MTLTextureDescriptor") : nullptr;
    if (descriptorClass == nullptr || device == nullptr)
        return kVideoReturnError;
    cache.reset(new MetalTextureCache(*descriptorClass, *device));
    return kVideoReturnSuccess;
}

// The device is retained until the destructor, but the descriptor class is only referenced and
// must outlive the cache.
MetalTextureCache::MetalTextureCache(const MetalClass& descriptorClass, MTLDevice& device)
    : m_DescriptorClass(descriptorClass), m_Device(Retain(&device))
{
}

MetalTextureCache::~MetalTextureCache()
{
    Release(m_Device);
}

int32_t MetalTextureCache::CreateTextureFromImage(const PixelBuffer& buffer, MTLPixelFormat format, size_t width,
                                                  size_t height, size_t plane,
                                                  std::shared_ptr<MetalVideoTexture>& texture)
{
    texture.reset();
    if (plane != 0)
        return kVideoReturnInvalidArgument;
    if (buffer.pixelFormat != PixelBuffer::kPixelFormat32BGRA || format != MTLPixelFormatBGRA8Unorm)
        return kVideoReturnInvalidPixelFormat;
    // The upload reads through a raw pointer, so the storage must cover every row. A 100-pixel row
    // needs at least 400 bytes; longer, padded rows pass because the stride goes to the upload.
    if (width == 0 || height == 0 || width != buffer.width || height != buffer.height ||
        buffer.bytesPerRow < size_t{buffer.width} * 4 || buffer.bytes.size() < buffer.bytesPerRow * buffer.height)
        return kVideoReturnInvalidSize;

    auto* descriptor = static_cast<MTLTextureDescriptor*>(m_DescriptorClass.newInstance());
    descriptor->setPixelFormat(format);
    descriptor->setWidth(width);
    descriptor->setHeight(height);
    descriptor->setUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    MTLTexture* made = m_Device->newTextureWithDescriptor(descriptor);
    // Released before the null check so that both outcomes let the descriptor go.
    descriptor->release();
    if (made == nullptr)
        return kVideoReturnError;
    made->replaceRegion(MTLRegionMake2D(0, 0, width, height), 0, buffer.bytes.data(), buffer.bytesPerRow);
    // The wrapper takes over the new texture's reference without another retain.
    texture.reset(new MetalVideoTexture(made));
    return kVideoReturnSuccess;
}
} // namespace Mirel::Media
