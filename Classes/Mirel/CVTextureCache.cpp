/*
 * Hides the two video texture caches behind one pair of structs. The selected API decides at
 * creation which cache is made; flushing and texture creation then follow whichever pointer is
 * set, while the handle getters ask for the selected API again at each call. Failures are logged
 * and come back as null, and the getters turn a null texture into a zero handle.
 */
#include "Classes/Mirel/CVTextureCache.h"

#include "Classes/GlesHelper.h"
#include "Classes/ShellReport.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

using Mirel::Host::ReportSeverity;

VideoTextureCacheRef CreateVideoTextureCache()
{
    auto cache = std::make_shared<VideoTextureCache>();
    int32_t error;
    if (MirelSelectedRenderingAPI() == apiMetal)
        error = Mirel::Media::MetalTextureCache::Create(ShellMetal().bundle, ShellMetal().device, cache->metal);
    else
        error = Mirel::Media::GLTextureCache::Create(cache->gl);
    if (error != Mirel::Media::kVideoReturnSuccess)
    {
        // The message names the OpenGL ES call on either API, as the system's does.
        ShellReport(ReportSeverity::Log, "Error at CVOpenGLESTextureCacheCreate: %d\n", error);
        return nullptr;
    }
    return cache;
}

void FlushVideoTextureCache(const VideoTextureCacheRef& cache)
{
    if (cache == nullptr)
        return;
    if (cache->metal != nullptr)
        cache->metal->Flush(0);
    if (cache->gl != nullptr)
        cache->gl->Flush(0);
}

VideoCacheTextureRef CreateTextureFromVideoCache(const VideoTextureCacheRef& cache, const VideoPixelBufferRef& image,
                                                 uint32_t width, uint32_t height)
{
    auto texture = std::make_shared<VideoCacheTexture>();
    // Stands as the result when neither branch below runs, so a null cache or a null image takes
    // the same path as a failed creation: logged, then null.
    int32_t error = Mirel::Media::kVideoReturnInvalidArgument;
    // Both branches read the image as four 8-bit channels in BGRA order, the format
    // CreatePixelBufferForVideoCache asks for. A new source format has to be changed in both.
    if (cache != nullptr && image != nullptr && cache->metal != nullptr)
        error = cache->metal->CreateTextureFromImage(*image, MirelMetal::MTLPixelFormatBGRA8Unorm, width, height, 0,
                                                     texture->metal);
    else if (cache != nullptr && image != nullptr && cache->gl != nullptr)
        error = cache->gl->CreateTextureFromImage(*image, GL_TEXTURE_2D, GL_RGBA, static_cast<GLsizei>(width),
                                                  static_cast<GLsizei>(height), GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0,
                                                  texture->gl);
    if (error != Mirel::Media::kVideoReturnSuccess)
    {
        ShellReport(ReportSeverity::Log, "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", error);
        return nullptr;
    }
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(const VideoCacheTextureRef& texture)
{
    SHELL_ASSERT(MirelSelectedRenderingAPI() != apiMetal);
    return texture != nullptr && texture->gl != nullptr ? texture->gl->GetName() : 0;
}

MirelMetal::MTLTexture* GetMetalTextureFromCVTextureCache(const VideoCacheTextureRef& texture)
{
    SHELL_ASSERT(MirelSelectedRenderingAPI() == apiMetal);
    return texture != nullptr && texture->metal != nullptr ? texture->metal->GetTexture() : nullptr;
}

uintptr_t GetTextureFromVideoCache(const VideoCacheTextureRef& texture)
{
    // The API is tested before either getter is called, because each asserts that its own API is
    // selected. A texture made under the other API has the wanted pointer unset and gives 0.
    if (MirelSelectedRenderingAPI() == apiMetal)
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

VideoPixelBufferRef CreatePixelBufferForVideoCache(uint32_t width, uint32_t height)
{
    return Mirel::Media::CreatePixelBuffer(width, height, Mirel::Media::PixelBuffer::kPixelFormat32BGRA);
}

VideoCacheTextureRef CreateReadableTextureFromVideoCache(const VideoTextureCacheRef& cache, uint32_t width,
                                                         uint32_t height, VideoPixelBufferRef* pixelBuffer)
{
    // The buffer is handed out before the texture is tried: when only the texture fails, the
    // caller still gets the buffer along with a null result. When the buffer itself fails, the
    // caller's pointer is overwritten with null.
    VideoPixelBufferRef buffer = CreatePixelBufferForVideoCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    if (buffer == nullptr)
        return nullptr;
    return CreateTextureFromVideoCache(cache, buffer, width, height);
}
