#pragma once

#include "Platform/Media/MediaAsset.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <memory>
#include <vector>

// The cache that turns a movie's pixel buffers into OpenGL ES textures, and the textures it makes.

namespace Mirel::Media
{
// The media stack's result codes.
enum : int32_t
{
    kVideoReturnSuccess = 0,
    kVideoReturnError = -6660,
    kVideoReturnInvalidArgument = -6661,
    kVideoReturnInvalidPixelFormat = -6680,
    kVideoReturnInvalidSize = -6681,
};

class GLTextureCache;

// A texture made from a pixel buffer. Released (the last reference dropped), its name goes back
// to its cache, which deletes it at a later flush unless a texture of the same size takes it
// first.
class VideoTexture
{
public:
    ~VideoTexture();
    VideoTexture(const VideoTexture&) = delete;
    VideoTexture& operator=(const VideoTexture&) = delete;
    GLuint GetName() const { return m_Name; }
    GLenum GetTarget() const { return m_Target; }

private:
    friend class GLTextureCache;
    VideoTexture() = default;
    std::weak_ptr<GLTextureCache> m_Cache;
    GLuint m_Name = 0;
    GLenum m_Target = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};

// Pixel buffers to OpenGL ES textures on the context that is current when the cache is made: each
// texture is an upload of the buffer's bytes into a name the cache keeps, reused for the next
// buffer of the same size so that a movie's steady frames allocate no texture storage. Every call
// (and the cache's destruction) needs that context current. Main thread.
class GLTextureCache : public std::enable_shared_from_this<GLTextureCache>
{
public:
    // kVideoReturnError without a current context.
    static int32_t Create(std::shared_ptr<GLTextureCache>& cache);
    ~GLTextureCache();
    GLTextureCache(const GLTextureCache&) = delete;
    GLTextureCache& operator=(const GLTextureCache&) = delete;

    // Only plane 0 of a 32-bit BGRA buffer, as GL_TEXTURE_2D with format GL_BGRA_EXT and type
    // GL_UNSIGNED_BYTE, of the buffer's own size.
    int32_t CreateTextureFromImage(const PixelBuffer& buffer, GLenum target, GLint internalFormat, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type, size_t plane,
                                   std::shared_ptr<VideoTexture>& texture);
    // Deletes the names that were already free at the last flush.
    void Flush(uint64_t options);

    size_t GetFreeNameCountForTesting() const { return m_Free.size(); }

private:
    GLTextureCache() = default;
    friend class VideoTexture;
    void Recycle(GLuint name, uint32_t width, uint32_t height);

    struct FreeName
    {
        GLuint name;
        uint32_t width;
        uint32_t height;
        bool aged;
    };
    std::vector<FreeName> m_Free;
    // Whether BGRA may be stored as is (the BGRA8888 extension); else rows are swizzled.
    bool m_StoresBGRA = false;
    std::vector<uint8_t> m_Swizzled;
};
} // namespace Mirel::Media
