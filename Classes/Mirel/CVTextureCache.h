#pragma once

// The video texture caches through which movie frames and cache-backed render targets become
// textures of the selected rendering API. Only the OpenGL ES caches exist on this platform: with
// Metal selected the cache cannot be made (the error is printed) and the Metal accessor is never
// reached. Every call needs the main display's context current. Main thread.
#include "Platform/Media/GLTextureCache.h"

#include <cstdint>
#include <memory>

using VideoTextureCacheRef = std::shared_ptr<Mirel::Media::GLTextureCache>;
using VideoCacheTextureRef = std::shared_ptr<Mirel::Media::VideoTexture>;
using VideoPixelBufferRef = std::shared_ptr<Mirel::Media::PixelBuffer>;

// Null, after "Error at CVOpenGLESTextureCacheCreate: %d", when the cache cannot be made.
VideoTextureCacheRef CreateVideoTextureCache();
void FlushVideoTextureCache(const VideoTextureCacheRef& cache);
// Null, after "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", on a failure.
VideoCacheTextureRef CreateTextureFromVideoCache(const VideoTextureCacheRef& cache, const VideoPixelBufferRef& image,
                                                 uint32_t width, uint32_t height);
uint32_t GetGLTextureFromCVTextureCache(const VideoCacheTextureRef& texture);
void* GetMetalTextureFromCVTextureCache(const VideoCacheTextureRef& texture);
// The texture handle of the selected API (the GL name here).
uintptr_t GetTextureFromVideoCache(const VideoCacheTextureRef& texture);
VideoPixelBufferRef CreatePixelBufferForVideoCache(uint32_t width, uint32_t height);
// A pixel buffer of that size (through pixelBuffer) and a cache texture made from it.
VideoCacheTextureRef CreateReadableTextureFromVideoCache(const VideoTextureCacheRef& cache, uint32_t width,
                                                         uint32_t height, VideoPixelBufferRef* pixelBuffer);
