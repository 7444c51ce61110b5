#include "Platform/Media/GLTextureCache.h"

#include "Platform/Host/HostGraphics.h"

#include <cstring>

namespace Mirel::Media
{
VideoTexture::~VideoTexture()
{
    if (std::shared_ptr<GLTextureCache> cache = m_Cache.lock())
        cache->Recycle(m_Name, m_Width, m_Height);
    else if (m_Name != 0 && Host::GetCurrentGLContext() != nullptr)
        glDeleteTextures(1, &m_Name);
}

int32_t GLTextureCache::Create(std::shared_ptr<GLTextureCache>& cache)
{
    cache.reset();
    if (Host::GetCurrentGLContext() == nullptr)
        return kVideoReturnError;
    cache.reset(new GLTextureCache());
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    cache->m_StoresBGRA = extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") != nullptr;
    return kVideoReturnSuccess;
}

GLTextureCache::~GLTextureCache()
{
    for (const FreeName& free : m_Free)
        glDeleteTextures(1, &free.name);
}

void GLTextureCache::Recycle(GLuint name, uint32_t width, uint32_t height)
{
    if (name != 0)
        m_Free.push_back({name, width, height, false});
}

void GLTextureCache::Flush(uint64_t)
{
    std::vector<FreeName> kept;
    for (FreeName& free : m_Free)
    {
        if (free.aged)
            glDeleteTextures(1, &free.name);
        else
        {
            free.aged = true;
            kept.push_back(free);
        }
    }
    m_Free.swap(kept);
}

int32_t GLTextureCache::CreateTextureFromImage(const PixelBuffer& buffer, GLenum target, GLint internalFormat,
                                               GLsizei width, GLsizei height, GLenum format, GLenum type, size_t plane,
                                               std::shared_ptr<VideoTexture>& texture)
{
    texture.reset();
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || plane != 0 ||
        (internalFormat != GL_RGBA && internalFormat != GL_BGRA_EXT))
        return kVideoReturnInvalidArgument;
    if (buffer.pixelFormat != PixelBuffer::kPixelFormat32BGRA || format != GL_BGRA_EXT)
        return kVideoReturnInvalidPixelFormat;
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) != buffer.width ||
        static_cast<uint32_t>(height) != buffer.height || buffer.bytesPerRow < size_t{buffer.width} * 4 ||
        buffer.bytes.size() < buffer.bytesPerRow * buffer.height)
        return kVideoReturnInvalidSize;

    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    bool reused = false;
    for (size_t i = 0; i < m_Free.size(); ++i)
        if (m_Free[i].width == buffer.width && m_Free[i].height == buffer.height)
        {
            name = m_Free[i].name;
            m_Free.erase(m_Free.begin() + static_cast<std::ptrdiff_t>(i));
            reused = true;
            break;
        }
    if (name == 0)
        glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const uint8_t* pixels = buffer.bytes.data();
    // OpenGL ES stores BGRA only through its extension, and then as BGRA (the internal format must
    // equal the format); without it the rows are swizzled to RGBA here.
    GLenum uploadFormat = GL_BGRA_EXT;
    GLint storedFormat = GL_BGRA_EXT;
    if (!m_StoresBGRA || buffer.bytesPerRow != size_t{buffer.width} * 4)
    {
        m_Swizzled.resize(size_t{buffer.width} * buffer.height * 4);
        for (uint32_t row = 0; row < buffer.height; ++row)
        {
            const uint8_t* in = pixels + row * buffer.bytesPerRow;
            uint8_t* out = m_Swizzled.data() + size_t{row} * buffer.width * 4;
            for (uint32_t x = 0; x < buffer.width; ++x)
            {
                const bool swap = !m_StoresBGRA;
                out[4 * x + 0] = in[4 * x + (swap ? 2 : 0)];
                out[4 * x + 1] = in[4 * x + 1];
                out[4 * x + 2] = in[4 * x + (swap ? 0 : 2)];
                out[4 * x + 3] = in[4 * x + 3];
            }
        }
        pixels = m_Swizzled.data();
        if (!m_StoresBGRA)
            uploadFormat = GL_RGBA, storedFormat = GL_RGBA;
    }
    if (reused)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, uploadFormat, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, storedFormat, width, height, 0, uploadFormat, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &name);
        return kVideoReturnError;
    }
    texture.reset(new VideoTexture());
    texture->m_Cache = weak_from_this();
    texture->m_Name = name;
    texture->m_Target = GL_TEXTURE_2D;
    texture->m_Width = buffer.width;
    texture->m_Height = buffer.height;
    return kVideoReturnSuccess;
}
} // namespace Mirel::Media
