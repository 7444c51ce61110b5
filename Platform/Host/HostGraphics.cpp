/*
 * Wraps the backend's native contexts in small heap objects and keeps one global pointer to the
 * current one; the renderbuffer functions compare their context with that pointer before they
 * touch GL. A frame takes two steps: RenderbufferStorageFromDrawable sizes the bound renderbuffer
 * from the layer and records that size, then PresentRenderbuffer hands the backend an image of the
 * recorded size. Without a backend, creating and presenting fail, while switching to no context
 * still succeeds.
 */
#include "Platform/Host/HostGraphics.h"

#include "Platform/Host/HostBackend.h"
#include "Platform/Host/HostGLES.h"

#include <EGL/egl.h>

#include <cstring>

namespace Mirel::Host
{

class GLContext
{
public:
    void* native = nullptr;
    int32_t api = 0;
    GLContext* parent = nullptr;
};

namespace
{
GLContext* g_CurrentContext = nullptr;
}

GLContext* CreateGLContext(int32_t api, GLContext* shareParent)
{
    Detail::Backend* backend = Detail::GetBackend();
    if (backend == nullptr || (api != kGLContextAPIES2 && api != kGLContextAPIES3))
        return nullptr;
    void* native = backend->CreateNativeContext(api, shareParent != nullptr ? shareParent->native : nullptr);
    if (native == nullptr)
        return nullptr;
    // Making a context may have changed the current one behind our back; put ours back.
    backend->MakeCurrent(g_CurrentContext != nullptr ? g_CurrentContext->native : nullptr);
    GLContext* context = new GLContext;
    context->native = native;
    context->api = api;
    // Borrowed, not owned: the pointer does not keep the parent alive, so it may be followed only
    // while the parent exists.
    context->parent = shareParent;
    return context;
}

void DestroyGLContext(GLContext* context)
{
    if (context == nullptr)
        return;
    // Unbinds while the native handle still exists; on success this also clears the global, which
    // would otherwise point at the deleted object.
    if (g_CurrentContext == context)
        SetCurrentGLContext(nullptr);
    if (Detail::Backend* backend = Detail::GetBackend())
        backend->DestroyNativeContext(context->native);
    delete context;
}

int32_t GetGLContextAPI(const GLContext* context)
{
    return context != nullptr ? context->api : 0;
}

GLContext* GetGLContextShareParent(const GLContext* context)
{
    return context != nullptr ? context->parent : nullptr;
}

bool SetCurrentGLContext(GLContext* context)
{
    Detail::Backend* backend = Detail::GetBackend();
    // With no backend nothing can be current, so asking for no context is already fulfilled and
    // asking for one is refused.
    if (backend == nullptr)
        return context == nullptr;
    if (!backend->MakeCurrent(context != nullptr ? context->native : nullptr))
        return false;
    // Changed only after the backend agreed, so after a refusal the pointer still names the
    // previous context.
    g_CurrentContext = context;
    return true;
}

GLContext* GetCurrentGLContext()
{
    return g_CurrentContext;
}

bool RenderbufferStorageFromDrawable(GLContext* context, Layer* layer)
{
    if (context == nullptr || context != g_CurrentContext)
        return false;
    if (layer == nullptr)
    {
        // The phone detaches the layer's storage; a zero-sized storage is the same to GL.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    if (layer->m_PixelWidth == 0 || layer->m_PixelHeight == 0)
        return false;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(layer->m_PixelWidth),
                          static_cast<GLsizei>(layer->m_PixelHeight));
    // Recorded apart from the pixel size: if a 960x640 layer is later resized to 1024x768,
    // PresentRenderbuffer goes on using 960x640, the true size of the storage, until storage is
    // given again.
    layer->m_StorageWidth = layer->m_PixelWidth;
    layer->m_StorageHeight = layer->m_PixelHeight;
    return glGetError() == GL_NO_ERROR;
}

bool PresentRenderbuffer(GLContext* context, Layer* layer, uint32_t renderbuffer)
{
    Detail::Backend* backend = Detail::GetBackend();
    if (backend == nullptr || context == nullptr || context != g_CurrentContext || layer == nullptr || renderbuffer == 0 ||
        layer->m_StorageWidth == 0 || layer->m_StorageHeight == 0)
        return false;

    // ES 3 has separate draw and read bindings. Both are saved, so that they can be put back
    // whatever the backend binds while presenting.
    GLint drawBinding = 0, readBinding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);

    // The renderbuffer may belong to any framebuffer of the context; a private one reads it.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // Present receives just a size and an output vector, so the source image reaches it through
    // this read binding.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
    {
        ok = backend->Present(layer->m_StorageWidth, layer->m_StorageHeight, layer->m_Presented);
        layer->m_PresentedWidth = layer->m_StorageWidth;
        layer->m_PresentedHeight = layer->m_StorageHeight;
        ++layer->m_PresentCount;
        Detail::NotePresent();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    glDeleteFramebuffers(1, &framebuffer);
    return ok;
}

void* GetGLProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool CurrentContextHasGLExtension(const char* name)
{
    if (g_CurrentContext == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    // A search for "GL_EXT_texture" may first hit "GL_EXT_texture_rg": the next character is '_',
    // so that is no whole word and the search goes on behind it. Skipping the full length misses
    // nothing, because a name without spaces cannot have another word start inside it.
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length)
    {
        // The test for the start of the string comes first, so p[-1] is not read in front of it.
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace Mirel::Host
