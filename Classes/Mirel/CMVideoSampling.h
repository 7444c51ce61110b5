#pragma once

// What the video player keeps of its last frame as a texture: the texture cache, the cache's
// texture and the frame's image buffer (held until the next frame replaces it). Main thread.
#include "Classes/Mirel/CVTextureCache.h"

#include "Platform/Media/MediaAsset.h"

#include <cstdint>

struct CMVideoSampling
{
    VideoTextureCacheRef cvTextureCache;
    VideoCacheTextureRef cvTextureCacheTexture;
    VideoPixelBufferRef cvImageBuffer;
};

// A fresh cache (the old state released first).
void CMVideoSampling_Initialize(CMVideoSampling* sampling);
// Releases the texture, the image buffer and the cache.
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling);
// The sample's picture as a texture of the selected API (0 when none could be made); its size in
// width and height.
uintptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, const Mirel::Media::SampleBuffer& sample,
                                       uint32_t* width, uint32_t* height);
// The last texture made (0 for none).
uintptr_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling);
