#include "Classes/Mirel/CVTextureCache.h"

#include "Classes/ShellReport.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

using Mirel::Host::ReportSeverity;

VideoTextureCacheRef CreateVideoTextureCache()
{
    VideoTextureCacheRef cache;
    int32_t error = Mirel::Media::kVideoReturnError;
    if (MirelSelectedRenderingAPI() != apiMetal)
        error = Mirel::Media::GLTextureCache::Create(cache);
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
    if (cache != nullptr)
        cache->Flush(0);
}

VideoCacheTextureRef CreateTextureFromVideoCache(const VideoTextureCacheRef& cache, const VideoPixelBufferRef& image,
                                                 uint32_t width, uint32_t height)
{
    VideoCacheTextureRef texture;
    int32_t error = Mirel::Media::kVideoReturnInvalidArgument;
    if (cache != nullptr && image != nullptr)
        error = cache->CreateTextureFromImage(*image, GL_TEXTURE_2D, GL_RGBA, static_cast<GLsizei>(width),
                                              static_cast<GLsizei>(height), GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, texture);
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
    return texture != nullptr ? texture->GetName() : 0;
}

void* GetMetalTextureFromCVTextureCache(const VideoCacheTextureRef&)
{
    SHELL_ASSERT(MirelSelectedRenderingAPI() == apiMetal);
    return nullptr;
}

uintptr_t GetTextureFromVideoCache(const VideoCacheTextureRef& texture)
{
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
    VideoPixelBufferRef buffer = CreatePixelBufferForVideoCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    if (buffer == nullptr)
        return nullptr;
    return CreateTextureFromVideoCache(cache, buffer, width, height);
}
