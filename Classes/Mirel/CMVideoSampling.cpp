/*
 * Turns a video frame's image buffer into a texture of the selected rendering API, with the cache,
 * texture and buffer kept in the caller's struct. Initialisation makes the cache that later
 * samplings draw on. Each sampling replaces the previous buffer and texture, and the handle of the
 * last texture can be asked for again until the next sampling or the release.
 */
#include "Classes/Mirel/CMVideoSampling.h"

#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

void CMVideoSampling_Initialize(CMVideoSampling* sampling)
{
    CMVideoSampling_Uninitialize(sampling);
    sampling->cvTextureCache = CreateVideoTextureCache();
}

void CMVideoSampling_Uninitialize(CMVideoSampling* sampling)
{
    // Dependents go first: the texture was made from the buffer and by the cache.
    sampling->cvTextureCacheTexture.reset();
    sampling->cvImageBuffer.reset();
    sampling->cvTextureCache.reset();
}

uintptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, const Mirel::Media::SampleBuffer& sample,
                                       uint32_t* width, uint32_t* height)
{
    sampling->cvImageBuffer = sample.imageBuffer;
    const uint32_t w = sampling->cvImageBuffer != nullptr ? sampling->cvImageBuffer->width : 0;
    const uint32_t h = sampling->cvImageBuffer != nullptr ? sampling->cvImageBuffer->height : 0;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        // The struct's own reference is dropped before the flush, so that it does not hold the old
        // texture while the cache is flushed.
        sampling->cvTextureCacheTexture.reset();
        FlushVideoTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture = CreateTextureFromVideoCache(sampling->cvTextureCache, sampling->cvImageBuffer, w, h);
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    const uintptr_t texture = GetTextureFromVideoCache(sampling->cvTextureCacheTexture);
    const int32_t api = MirelSelectedRenderingAPI();
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        // OpenGL ES 2 samples a texture whose sides are not powers of two, such as 1920 by 1080,
        // only with clamped edges and a filter without mipmaps. The caller's binding is put back
        // afterwards.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return texture;
}

uintptr_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture != nullptr ? GetTextureFromVideoCache(sampling->cvTextureCacheTexture) : 0;
}
