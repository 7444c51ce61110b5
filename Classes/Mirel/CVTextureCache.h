#pragma once

// The video texture caches through which movie frames and cache-backed render targets become
// textures of the selected rendering API: the OpenGL ES cache on the main display's context, or
// the Metal cache over the kept Metal device. OpenGL ES calls need the main display's context
// current. Main thread.
#include "Platform/Media/GLTextureCache.h"
#include "Platform/Media/MetalTextureCache.h"

#include <cstdint>
#include <memory>

// A cache, or a texture of one, of the API that was selected when it was made: one of the two is set.
struct VideoTextureCache
{
    std::shared_ptr<Mirel::Media::GLTextureCache> gl;
    std::shared_ptr<Mirel::Media::MetalTextureCache> metal;
};
struct VideoCacheTexture
{
    std::shared_ptr<Mirel::Media::VideoTexture> gl;
    std::shared_ptr<Mirel::Media::MetalVideoTexture> metal;
};
using VideoTextureCacheRef = std::shared_ptr<VideoTextureCache>;
using VideoCacheTextureRef = std::shared_ptr<VideoCacheTexture>;
using VideoPixelBufferRef = std::shared_ptr<Mirel::Media::PixelBuffer>;

// Null, after "Error at CVOpenGLESTextureCacheCreate: %d" (on either API), when the cache cannot
// be made.
VideoTextureCacheRef CreateVideoTextureCache();
void FlushVideoTextureCache(const VideoTextureCacheRef& cache);
// Null, after "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", on a failure.
VideoCacheTextureRef CreateTextureFromVideoCache(const VideoTextureCacheRef& cache, const VideoPixelBufferRef& image,
                                                 uint32_t width, uint32_t height);
// The texture's GL name; aborts under Metal.
uint32_t GetGLTextureFromCVTextureCache(const VideoCacheTextureRef& texture);
// The texture's Metal texture (not retained for the caller); aborts without Metal.
MirelMetal::MTLTexture* GetMetalTextureFromCVTextureCache(const VideoCacheTextureRef& texture);
// The texture handle of the selected API (the GL name, or the Metal texture's address).
uintptr_t GetTextureFromVideoCache(const VideoCacheTextureRef& texture);
VideoPixelBufferRef CreatePixelBufferForVideoCache(uint32_t width, uint32_t height);
// A pixel buffer of that size (through pixelBuffer) and a cache texture made from it.
VideoCacheTextureRef CreateReadableTextureFromVideoCache(const VideoTextureCacheRef& cache, uint32_t width,
                                                         uint32_t height, VideoPixelBufferRef* pixelBuffer);
