/*
 * Builds, presents and releases the surfaces a display renders into, first for OpenGL ES and then
 * for Metal. Both halves work in stages: the screen surface, an offscreen target if the render
 * size differs from the screen's or a video cache is wanted, multisampled colour, depth, and last
 * the engine's handles around them. Later stages read what earlier ones stored in the surface, so
 * the order matters. At the end of a frame the prepare step brings the image to the screen's
 * buffer and the present step shows it. The GL functions run with the surface's own context
 * current and put the previous one back.
 */
#include "Classes/GlesHelper.h"

#include "Classes/Mirel/CVTextureCache.h"

#include "Classes/MirelAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellReport.h"

#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

using Mirel::Host::GLContext;

namespace
{

// What the GL driver offers, shared by all surfaces. The flags stay false until InitRenderingGLES
// or the test setter fills them.
bool g_HasMultisample = false;
bool g_HasDiscard = false;
bool g_HasPackedDepthStencil = false;

using RenderbufferStorageMultisampleAPPLE = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using ResolveMultisampleFramebufferAPPLE = void (*)();
using DiscardFramebufferEXT = void (*)(GLenum, GLsizei, const GLenum*);

bool IsES3()
{
    return MirelSelectedRenderingAPI() == apiOpenGLES3;
}

// ES3 has this call in its core; ES2 needs the extension's entry point, and without it no storage
// is allocated. It works on the renderbuffer bound at the time, so callers bind theirs first, and
// they come here only when Multisampling holds.
void RenderbufferStorageMultisample(GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    if (IsES3())
    {
        GLES_CHK(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height));
        return;
    }
    if (auto apple = reinterpret_cast<RenderbufferStorageMultisampleAPPLE>(
            Mirel::Host::GetGLProcAddress("glRenderbufferStorageMultisampleAPPLE")))
        GLES_CHK(apple(GL_RENDERBUFFER, samples, format, width, height));
}

// Tells the driver that the attachments' contents need not be kept, which spares memory traffic.
// It is only a hint, so doing nothing without the extension leaves the picture unchanged. It acts
// on the framebuffer bound to the target, which callers must bind first.
void Invalidate(GLenum target, GLsizei count, const GLenum* attachments)
{
    if (IsES3())
    {
        GLES_CHK(glInvalidateFramebuffer(target, count, attachments));
        return;
    }
    if (!g_HasDiscard)
        return;
    if (auto discard =
            reinterpret_cast<DiscardFramebufferEXT>(Mirel::Host::GetGLProcAddress("glDiscardFramebufferEXT")))
        GLES_CHK(discard(target, count, attachments));
}

// The framebuffer the engine draws into.
GLuint DrawingFramebuffer(const MirelDisplaySurfaceGLES* s)
{
    // Zero means the framebuffer does not exist. With 4 samples and a render size unlike the
    // screen's all three exist, and the multisampled one is drawn into; with 1 sample and equal
    // sizes only the screen's is left.
    return s->msaaFramebuffer != 0 ? s->msaaFramebuffer : s->targetFramebuffer != 0 ? s->targetFramebuffer : s->screenFramebuffer;
}

// A sample count of 0 or 1 means no multisampling, as does a driver without support, whatever
// count was asked for.
bool Multisampling(const MirelDisplaySurfaceGLES* s)
{
    return g_HasMultisample && s->sampleCount > 1;
}

} // namespace

// Reading the error also clears it, so a failure is reported once, at the first check after it.
void CheckGLESError(const char* file, int line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        ShellReport(Mirel::Host::ReportSeverity::Error, "OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

bool GLESHasMultisample()
{
    return g_HasMultisample;
}
bool GLESHasDiscard()
{
    return g_HasDiscard;
}
bool GLESHasPackedDepthStencil()
{
    return g_HasPackedDepthStencil;
}

void SetGLESCapabilitiesForTesting(bool multisample, bool discard, bool packedDepthStencil)
{
    g_HasMultisample = multisample;
    g_HasDiscard = discard;
    g_HasPackedDepthStencil = packedDepthStencil;
}

// The rendering API must have been chosen before; Metal trips the assertion. ES2 offers the three
// features as extensions, which are looked up by name, while ES3 has them in its core.
void InitRenderingGLES()
{
    const int32_t api = MirelSelectedRenderingAPI();
    SHELL_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3);
    if (api == apiOpenGLES2)
    {
        g_HasDiscard = HostHasGLExtension("GL_EXT_discard_framebuffer");
        g_HasMultisample = HostHasGLExtension("GL_APPLE_framebuffer_multisample");
        g_HasPackedDepthStencil = HostHasGLExtension("GL_OES_packed_depth_stencil");
    }
    else
    {
        g_HasDiscard = g_HasMultisample = g_HasPackedDepthStencil = true;
    }
}

// Makes a context current for the guard's lifetime. A null context, or one that is already
// current, changes nothing, so the nested guards of a build function calling its release function
// cost no extra switches.
ContextCurrentGuard::ContextCurrentGuard(GLContext* context) : m_Previous(Mirel::Host::GetCurrentGLContext())
{
    if (context != nullptr && context != m_Previous)
    {
        Mirel::Host::SetCurrentGLContext(context);
        m_Changed = true;
    }
}

// A null or Metal surface turns into a null context and so into a guard without effect. The api
// test must come before the cast, since only GL surfaces have a context field.
ContextCurrentGuard::ContextCurrentGuard(MirelDisplaySurfaceBase* surface)
    : ContextCurrentGuard(surface != nullptr && surface->api != apiMetal
                              ? static_cast<MirelDisplaySurfaceGLES*>(surface)->context
                              : nullptr)
{
}

// Restores only what this guard changed; the previous context may have been null, and then none is
// current again.
ContextCurrentGuard::~ContextCurrentGuard()
{
    if (m_Changed)
        Mirel::Host::SetCurrentGLContext(m_Previous);
}

// A parent decides the API and the argument is ignored: an ES2 parent with api set to ES3 still
// gives an ES2 context that shares with it.
GLContext* CreateSharedGLContext(GLContext* parent, int32_t api)
{
    if (parent != nullptr)
        return Mirel::Host::CreateGLContext(Mirel::Host::GetGLContextAPI(parent), parent);
    return Mirel::Host::CreateGLContext(api, nullptr);
}

void ShellSetCurrentContext(GLContext* context)
{
    Mirel::Host::SetCurrentGLContext(context);
}

GLContext* ShellCurrentContext()
{
    return Mirel::Host::GetCurrentGLContext();
}

// Gives the layer's drawable a renderbuffer and a framebuffer. It has to run before the other GL
// build steps, because colorFormat, set here, is also the format of the multisampled storage and
// of the engine's colour surfaces.
void BuildScreenSurfaceGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    ReleaseScreenSurfaceGLES(s);

    s->layer->opaque = true;
    s->layer->retainedBacking = false;
    s->colorFormat = GL_RGBA8;

    GLES_CHK(glGenRenderbuffers(1, &s->screenColorRenderbuffer));
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->screenColorRenderbuffer));
    // The layer's pixel size is the screen size the display computed.
    s->layer->SetPixelSize(s->screenWidth, s->screenHeight);
    // The call is given no renderbuffer name and fills the one bound above. The layer's pixel size
    // must be set by now, since the storage takes its size from the layer.
    Mirel::Host::RenderbufferStorageFromDrawable(s->context, s->layer);
    CheckGLESError(__FILE__, __LINE__);

    GLES_CHK(glGenFramebuffers(1, &s->screenFramebuffer));
    // The first argument picks the binding: 0 is the framebuffer drawn into, 1 the one read from.
    // The attachment call below works on the draw binding.
    HostBindFramebufferGLES(0, s->screenFramebuffer);
    GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->screenColorRenderbuffer));
}

void ReleaseScreenSurfaceGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    HostBindFramebufferGLES(0, 0);
    // The storage is detached from the layer by passing a null drawable, which needs the
    // renderbuffer bound; only then is it deleted.
    if (s->screenColorRenderbuffer != 0)
    {
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->screenColorRenderbuffer));
        Mirel::Host::RenderbufferStorageFromDrawable(s->context, nullptr);
        CheckGLESError(__FILE__, __LINE__);
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
        GLES_CHK(glDeleteRenderbuffers(1, &s->screenColorRenderbuffer));
        s->screenColorRenderbuffer = 0;
    }
    // Without a separate target the depth buffer hangs on the screen framebuffer and goes with it.
    if (s->targetFramebuffer == 0 && s->msaaFramebuffer == 0 && s->depthRenderbuffer != 0)
    {
        // The name is zeroed along with the deletion, so a later ReleaseDepthBufferGLES finds
        // nothing left to delete.
        GLES_CHK(glDeleteRenderbuffers(1, &s->depthRenderbuffer));
        s->depthRenderbuffer = 0;
    }
    if (s->screenFramebuffer != 0)
    {
        GLES_CHK(glDeleteFramebuffers(1, &s->screenFramebuffer));
        s->screenFramebuffer = 0;
    }
}

void BuildRenderTargetGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    ReleaseRenderTargetGLES(s);

    const GLsizei width = static_cast<GLsizei>(s->renderWidth);
    const GLsizei height = static_cast<GLsizei>(s->renderHeight);
    // With equal sizes and no cache wanted there is no target, and the engine draws straight into
    // the screen's framebuffer. A 1000 by 2000 screen rendered at 500 by 1000 gets a 500 by 1000
    // texture that is copied up at the end of the frame.
    if (s->renderWidth != s->screenWidth || s->renderHeight != s->screenHeight || s->useVideoCache)
    {
        // There are no video texture caches here: the target is always a plain texture.
        GLES_CHK(glGenTextures(1, &s->targetColorTexture));

        // The texture binding is saved and put back below, so building a target does not disturb
        // whatever the caller had bound.
        GLint previousTexture = 0;
        GLES_CHK(glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, s->targetColorTexture));
        // The texture has a single level, and the default minifying filter expects mipmaps, which
        // would leave it incomplete. Clamping is needed as well on ES2, where sizes that are not
        // powers of two cannot repeat.
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLES_CHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));

        GLES_CHK(glGenFramebuffers(1, &s->targetFramebuffer));
        HostBindFramebufferGLES(0, s->targetFramebuffer);
        GLES_CHK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->targetColorTexture, 0));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture)));
    }

    // The multisampled buffer has the render size and is built with or without a target. Lacking
    // one, it is resolved into the screen's framebuffer, which then has the same size.
    if (Multisampling(s))
    {
        GLES_CHK(glGenRenderbuffers(1, &s->msaaColorRenderbuffer));
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->msaaColorRenderbuffer));
        GLES_CHK(glGenFramebuffers(1, &s->msaaFramebuffer));
        HostBindFramebufferGLES(0, s->msaaFramebuffer);
        RenderbufferStorageMultisample(s->sampleCount, s->colorFormat, width, height);
        GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->msaaColorRenderbuffer));
    }
}

void ReleaseRenderTargetGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    if (s->targetColorTexture != 0)
    {
        GLES_CHK(glDeleteTextures(1, &s->targetColorTexture));
        s->targetColorTexture = 0;
    }
    // Both bindings are let go before the framebuffers are deleted, so neither is left on a name
    // that is about to vanish.
    HostBindFramebufferGLES(0, 0);
    HostBindFramebufferGLES(1, 0);
    s->videoTexture = s->videoPixelBuffer = s->videoTextureCache = nullptr;
    if (s->targetFramebuffer != 0)
    {
        GLES_CHK(glDeleteFramebuffers(1, &s->targetFramebuffer));
        s->targetFramebuffer = 0;
    }
    if (s->msaaColorRenderbuffer != 0)
    {
        GLES_CHK(glDeleteRenderbuffers(1, &s->msaaColorRenderbuffer));
        s->msaaColorRenderbuffer = 0;
    }
    if (s->msaaFramebuffer != 0)
    {
        GLES_CHK(glDeleteFramebuffers(1, &s->msaaFramebuffer));
        s->msaaFramebuffer = 0;
    }
}

void BuildDepthBufferGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    // Released before the test below, so a surface that has since been switched to noDepthStencil
    // loses its old buffer too.
    ReleaseDepthBufferGLES(s);
    if (s->noDepthStencil != 0)
        return;

    // The packed format serves both attachments from one renderbuffer; without it there is depth
    // but no stencil.
    s->depthFormat = g_HasPackedDepthStencil ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT24_OES;
    GLES_CHK(glGenRenderbuffers(1, &s->depthRenderbuffer));
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->depthRenderbuffer));
    const GLsizei width = static_cast<GLsizei>(s->renderWidth);
    const GLsizei height = static_cast<GLsizei>(s->renderHeight);
    // GL requires the same sample count on all attachments of a framebuffer, so the choice follows
    // the same test as the colour buffer.
    if (Multisampling(s))
        RenderbufferStorageMultisample(s->sampleCount, s->depthFormat, width, height);
    else
        GLES_CHK(glRenderbufferStorage(GL_RENDERBUFFER, s->depthFormat, width, height));

    // Attaches to the framebuffer the engine will draw into, so the target and multisampled
    // framebuffers must already be built. After they are rebuilt, depth has to be built again.
    HostBindFramebufferGLES(0, DrawingFramebuffer(s));
    GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depthRenderbuffer));
    if (g_HasPackedDepthStencil)
        GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->depthRenderbuffer));
}

void ReleaseDepthBufferGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    if (s->depthRenderbuffer != 0)
    {
        GLES_CHK(glDeleteRenderbuffers(1, &s->depthRenderbuffer));
        s->depthRenderbuffer = 0;
    }
}

// Wraps the GL objects in the handles the engine works with. The earlier handle goes into each
// create call and the returned one replaces it. With 4 samples and no target, engineColor is the
// multisampled buffer, systemColorBuffer the screen's, and resolvedColor is null.
void BuildEngineSurfacesGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    RenderSurfaceDesc target;
    target.width = static_cast<int32_t>(s->renderWidth);
    target.height = static_cast<int32_t>(s->renderHeight);
    target.samples = s->sampleCount;
    RenderSurfaceDesc screen;
    screen.width = static_cast<int32_t>(s->screenWidth);
    screen.height = static_cast<int32_t>(s->screenHeight);

    // Picks in the same order as DrawingFramebuffer, so the handles describe the framebuffer that
    // depth was attached to. The colour is given either as a texture or as a renderbuffer, with 0
    // for the other.
    GLuint framebuffer = s->screenFramebuffer;
    GLuint texture = 0, renderbuffer = s->screenColorRenderbuffer;
    if (s->msaaFramebuffer != 0)
    {
        framebuffer = s->msaaFramebuffer;
        renderbuffer = s->msaaColorRenderbuffer;
    }
    else if (s->targetFramebuffer != 0)
    {
        framebuffer = s->targetFramebuffer;
        texture = s->targetColorTexture;
        renderbuffer = 0;
    }

    s->engineColor = HostCreateSurfaceGLES(s->engineColor, 1, texture, renderbuffer, s->colorFormat, target);
    // A surface without depth still gets a depth handle, a placeholder of the render size.
    if (s->depthRenderbuffer != 0)
        s->engineDepth = HostCreateSurfaceGLES(s->engineDepth, 0, 0, s->depthRenderbuffer, s->depthFormat, target);
    else
        s->engineDepth = HostCreatePlaceholderSurface(s->engineDepth, 0, target);
    HostBindSurfacesToFramebufferGLES(s->engineColor, s->engineDepth, framebuffer);

    // Earlier handles may be left from a build with a target; they are released, not leaked.
    if (s->msaaFramebuffer == 0 && s->targetFramebuffer == 0)
    {
        HostDestroySurface(s->systemColorBuffer);
        HostDestroySurface(s->systemDepthBuffer);
        HostDestroySurface(s->resolvedColor);
        s->systemColorBuffer = s->systemDepthBuffer = s->resolvedColor = nullptr;
        return;
    }
    // The engine draws somewhere other than the screen here, so the screen's buffer gets handles
    // of its own, in the screen's size and not the render size.
    s->systemColorBuffer = HostCreateSurfaceGLES(s->systemColorBuffer, 1, 0, s->screenColorRenderbuffer, s->colorFormat, screen);
    s->systemDepthBuffer = HostCreatePlaceholderSurface(s->systemDepthBuffer, 0, screen);
    HostBindSurfacesToFramebufferGLES(s->systemColorBuffer, s->systemDepthBuffer, s->screenFramebuffer);
    // Only with both framebuffers is there a resolved image apart from the screen: the samples are
    // resolved into the target's texture. Otherwise a handle left from an earlier build is
    // destroyed.
    if (s->msaaFramebuffer != 0 && s->targetFramebuffer != 0)
    {
        s->resolvedColor = HostCreateSurfaceGLES(s->resolvedColor, 1, s->targetColorTexture, 0, s->colorFormat, target);
    }
    else
    {
        HostDestroySurface(s->resolvedColor);
        s->resolvedColor = nullptr;
    }
}

void ReleaseEngineSurfacesGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    HostDestroySurface(s->engineColor);
    HostDestroySurface(s->systemColorBuffer);
    HostDestroySurface(s->engineDepth);
    HostDestroySurface(s->systemDepthBuffer);
    HostDestroySurface(s->resolvedColor);
    // Cleared so that the next build passes null as the earlier handle and not one that has been
    // destroyed.
    s->engineColor = s->systemColorBuffer = s->engineDepth = s->systemDepthBuffer = s->resolvedColor = nullptr;
}

// Ends the frame in a fixed order: resolve the samples, tell the render plugins, capture, copy to
// the screen, discard. The capture and the copy read the resolved image, so they must follow the
// resolve, and the discards must come last.
void PreparePresentGLES(MirelDisplaySurfaceGLES* s)
{
    ContextCurrentGuard guard(s->context);
    const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLuint resolveInto = s->targetFramebuffer != 0 ? s->targetFramebuffer : s->screenFramebuffer;

    if (Multisampling(s))
    {
        HostBindFramebufferGLES(1, s->msaaFramebuffer);
        HostBindFramebufferGLES(0, resolveInto);
        // Only colour is resolved, so depth and stencil are given up before the resolve.
        Invalidate(GL_READ_FRAMEBUFFER, 2, depthStencil);
        if (IsES3())
        {
            // ES3 demands identical rectangles when it resolves samples, so this cannot scale as
            // well; the copy to the system buffers bridges a difference in size.
            const GLint w = static_cast<GLint>(s->renderWidth), h = static_cast<GLint>(s->renderHeight);
            GLES_CHK(glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
        }
        else if (auto resolve = reinterpret_cast<ResolveMultisampleFramebufferAPPLE>(
                     Mirel::Host::GetGLProcAddress("glResolveMultisampleFramebufferAPPLE")))
        {
            GLES_CHK(resolve());
        }
    }

    RenderPluginFrameResolved();

    if (s->screenshotAllowed && HostIsScreenshotPending())
    {
        // Reads from the resolved image, as pixels cannot be read back from a multisampled
        // framebuffer.
        HostBindFramebufferGLES(1, resolveInto);
        HostCaptureScreenshot();
    }

    // Without a target the image is in the screen's framebuffer already. The copy runs in the main
    // display's context, and the inner guard returns to the surface's own one before the discards.
    if (s->targetColorTexture != 0)
    {
        ContextCurrentGuard mainGuard(ShellMainDisplayContext());
        SHELL_ASSERT(s->systemColorBuffer != 0 && s->systemDepthBuffer != 0);
        HostCopyToSystemBuffers(s, s->systemColorBuffer, s->systemDepthBuffer);
    }

    if (g_HasDiscard)
    {
        // The capture above leaves the screen's framebuffer bound for reading, whose colour is
        // still to be presented: the multisampled one is bound again before it is discarded.
        if (s->msaaFramebuffer != 0)
        {
            HostBindFramebufferGLES(1, s->msaaFramebuffer);
            Invalidate(GL_READ_FRAMEBUFFER, 3, all);
        }
        if (s->targetFramebuffer != 0)
        {
            HostBindFramebufferGLES(0, s->targetFramebuffer);
            Invalidate(GL_DRAW_FRAMEBUFFER, 3, all);
        }
        // Only depth and stencil are dropped here: the screen's colour is what PresentScreenGLES
        // is about to show.
        HostBindFramebufferGLES(0, s->screenFramebuffer);
        Invalidate(GL_DRAW_FRAMEBUFFER, 2, depthStencil);
    }
}

// Does nothing without a context or once the screen surface has been released, so presenting
// between a release and the next build has no effect.
void PresentScreenGLES(MirelDisplaySurfaceGLES* s)
{
    if (s->context == nullptr || s->screenColorRenderbuffer == 0)
        return;
    ContextCurrentGuard guard(s->context);
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, s->screenColorRenderbuffer));
    Mirel::Host::PresentRenderbuffer(s->context, s->layer, s->screenColorRenderbuffer);
}

// ---- Metal surfaces ----------------------------------------------------------------------------

using namespace MirelMetal;

namespace
{
// The Metal objects shared by the functions below, set through SetShellMetal.
ShellMetalContext g_Metal;
// The bundle's texture descriptor class, looked up once per bundle.
const MetalClass* g_TextureDescriptorClass = nullptr;

// The caller owns the new descriptor and must release it. The class is looked up on first use and
// asserted, so a bundle has to be set before any texture is made.
MTLTextureDescriptor* NewTextureDescriptor()
{
    if (g_TextureDescriptorClass == nullptr && g_Metal.bundle != nullptr)
        g_TextureDescriptorClass = g_Metal.bundle->classNamed("MTLTextureDescriptor");
    SHELL_ASSERT(g_TextureDescriptorClass != nullptr);
    return static_cast<MTLTextureDescriptor*>(g_TextureDescriptorClass->newInstance());
}

// A texture of the render size, one mip level; the descriptor is released once the texture is made.
MTLTexture* NewRenderTexture(MirelDisplaySurfaceMTL* s, MTLPixelFormat format, MTLTextureType type, int32_t samples,
                             const char* label)
{
    MTLTextureDescriptor* descriptor = NewTextureDescriptor();
    descriptor->setTextureType(type);
    descriptor->setPixelFormat(format);
    descriptor->setWidth(s->renderWidth);
    descriptor->setHeight(s->renderHeight);
    descriptor->setDepth(1);
    descriptor->setArrayLength(1);
    descriptor->setMipmapLevelCount(1);
    // Left at its default for a single sample. Callers pass the multisample texture type exactly
    // when the count is above 1, as Metal requires the two to agree.
    if (samples > 1)
        descriptor->setSampleCount(static_cast<NSUInteger>(samples));
    // The textures are drawn into and may be read by a shader later, as when a target is brought
    // to the screen.
    descriptor->setUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    MTLTexture* texture = s->device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    if (texture != nullptr && label != nullptr)
        texture->setLabel(label);
    return texture;
}

// The layer, the plain target and the multisampled texture all take their format from here, since
// a resolve needs the same format on both sides. A change of linearColor therefore calls for
// rebuilding the screen surface and the target together.
MTLPixelFormat ColorFormatOf(const MirelDisplaySurfaceMTL* s)
{
    return s->linearColor ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

// Nulls the field as it gives up the reference, so the release functions can run again over the
// same surface without giving it up twice.
template <class T> void Drop(T*& object)
{
    Release(object);
    object = nullptr;
}
} // namespace

void SetShellMetal(const ShellMetalContext& metal)
{
    g_Metal = metal;
    // The remembered class came from the earlier bundle, so it is looked up again in the new one.
    g_TextureDescriptorClass = nullptr;
}

const ShellMetalContext& ShellMetal()
{
    return g_Metal;
}

// Remembers the bundle it pushed on, so that the pop goes to the same one even if SetShellMetal
// changes the shared context meanwhile.
ShellMetalPool::ShellMetalPool() : m_Bundle(g_Metal.bundle)
{
    if (m_Bundle != nullptr)
        m_Token = m_Bundle->autoreleasePoolPush();
}

ShellMetalPool::~ShellMetalPool()
{
    if (m_Bundle != nullptr)
        m_Bundle->autoreleasePoolPop(m_Token);
}

MirelMetal::NSBundle* ShellMetalBundle()
{
    return g_Metal.bundle;
}

MirelMetal::MTLDevice* ShellMetalDevice()
{
    return g_Metal.device;
}

MirelDisplaySurfaceMTL* CreateDisplaySurfaceMTL(MTLDevice* device, CAMetalLayer* layer)
{
    SHELL_ASSERT(g_Metal.bundle != nullptr && device != nullptr);
    auto* s = new MirelDisplaySurfaceMTL;
    s->api = apiMetal;
    s->device = Retain(device);
    s->commandQueue = device->newCommandQueue();
    // A given layer is retained and a missing one created, so either way the surface owns a
    // reference that DestroyDisplaySurfaceMTL gives up.
    s->layer = layer != nullptr ? Retain(layer) : NewInstance<CAMetalLayer>(*g_Metal.bundle, "CAMetalLayer");
    return s;
}

// Works from the frame's objects down: the drawable, the engine's handles, the textures they wrap,
// and last the layer, the queue and the device. A null surface is ignored.
void DestroyDisplaySurfaceMTL(MirelDisplaySurfaceMTL* s)
{
    if (s == nullptr)
        return;
    EndDisplayFrameMTL(s);
    ReleaseEngineSurfacesMTL(s);
    ReleaseRenderTargetMTL(s);
    ReleaseDepthBufferMTL(s);
    ReleaseScreenSurfaceMTL(s);
    Drop(s->layer);
    Drop(s->commandQueue);
    Drop(s->device);
    delete s;
}

void BuildScreenSurfaceMTL(MirelDisplaySurfaceMTL* s)
{
    ReleaseScreenSurfaceMTL(s);
    const MTLPixelFormat format = ColorFormatOf(s);
    s->layer->setPresentsWithTransaction(false);
    s->layer->setDrawsAsynchronously(true);
    s->layer->setBackgroundColor({0.0, 0.0, 0.0, 1.0});
    s->layer->setDevice(s->device);
    s->layer->setPixelFormat(format);
    // Lets the drawables' textures be read as well as rendered to, which Metal does not allow for
    // framebuffer-only ones.
    s->layer->setFramebufferOnly(false);
    // The drawables have the screen's pixel size whatever the render size is; a smaller render
    // size goes through the target.
    s->layer->setDrawableSize({static_cast<double>(s->screenWidth), static_cast<double>(s->screenHeight)});
    s->colorFormat = format;
}

// Gives up only the texture taken from the current drawable; the layer stays until the surface is
// destroyed.
void ReleaseScreenSurfaceMTL(MirelDisplaySurfaceMTL* s)
{
    Drop(s->screenColorTexture);
}

// The retained colour textures go first, then the cache's texture, its pixel buffer and the cache
// itself. The raw pointers only mirror those owners, so they are nulled with them.
void ReleaseRenderTargetMTL(MirelDisplaySurfaceMTL* s)
{
    Drop(s->targetColorRT);
    Drop(s->targetAAColorRT);
    s->videoTextureRef.reset();
    s->videoPixelBufferRef.reset();
    s->videoCacheRef.reset();
    s->videoTexture = nullptr;
    s->videoPixelBuffer = nullptr;
    s->videoTextureCache = nullptr;
}

void BuildRenderTargetMTL(MirelDisplaySurfaceMTL* s)
{
    ReleaseRenderTargetMTL(s);
    const MTLPixelFormat format = ColorFormatOf(s);
    if (s->renderWidth != s->screenWidth || s->renderHeight != s->screenHeight || s->useVideoCache)
    {
        // A cache-backed target is a readable cache texture of the render size; a failed cache
        // (its creation prints why) or texture leaves a plain texture in its place.
        if (s->useVideoCache && (s->videoCacheRef = CreateVideoTextureCache()) != nullptr)
        {
            s->videoTextureRef = CreateReadableTextureFromVideoCache(s->videoCacheRef, s->renderWidth, s->renderHeight,
                                                                     &s->videoPixelBufferRef);
            if (s->videoTextureRef != nullptr)
                s->targetColorRT = Retain(GetMetalTextureFromCVTextureCache(s->videoTextureRef));
            // Plain pointers to what the three references own, valid only as long as those are
            // kept. They are set even if making the texture failed, and are null for whatever is
            // missing.
            s->videoTextureCache = s->videoCacheRef.get();
            s->videoTexture = s->videoTextureRef.get();
            s->videoPixelBuffer = s->videoPixelBufferRef.get();
        }
        // targetColorRT was nulled by the release above, so it is set here only if the cache
        // delivered a texture.
        if (s->targetColorRT != nullptr)
            s->targetColorRT->setLabel("targetColorRT");
        else
            s->targetColorRT = NewRenderTexture(s, format, MTLTextureType2D, 1, "targetColorRT");
    }
    // Built with or without a target. With one, the samples are resolved into targetColorRT;
    // without one, into the drawable's texture, which BeginDisplayFrameMTL supplies.
    if (s->sampleCount > 1)
        s->targetAAColorRT =
            NewRenderTexture(s, format, MTLTextureType2DMultisample, s->sampleCount, "targetAAColorRT");
}

void ReleaseDepthBufferMTL(MirelDisplaySurfaceMTL* s)
{
    Drop(s->depthTexture);
    Drop(s->stencilTexture);
}

void BuildDepthBufferMTL(MirelDisplaySurfaceMTL* s)
{
    ReleaseDepthBufferMTL(s);
    // Metal always gets depth and stencil, whatever noDepthStencil says.
    const MTLTextureType type = s->sampleCount > 1 ? MTLTextureType2DMultisample : MTLTextureType2D;
    // Depth and stencil are two separate textures. Their sample count and type follow the colour
    // texture's, since the attachments of one render pass must agree.
    s->depthTexture = NewRenderTexture(s, MTLPixelFormatDepth32Float, type, s->sampleCount, nullptr);
    s->stencilTexture = NewRenderTexture(s, MTLPixelFormatStencil8, type, s->sampleCount, nullptr);
}

namespace
{
RenderSurfaceDesc TargetDescMTL(const MirelDisplaySurfaceMTL* s)
{
    return {static_cast<int32_t>(s->renderWidth), static_cast<int32_t>(s->renderHeight), 1, s->sampleCount, 1};
}

// Stated with one sample whatever the surface's sampleCount, as a drawable's texture is never
// multisampled.
RenderSurfaceDesc ScreenDescMTL(const MirelDisplaySurfaceMTL* s)
{
    return {static_cast<int32_t>(s->screenWidth), static_cast<int32_t>(s->screenHeight), 1, 1, 1};
}
} // namespace

// Makes the handles as far as they can be made before a frame has a drawable. With equal sizes and
// 1 sample nothing exists yet to draw into, so engineColor is a placeholder until
// BeginDisplayFrameMTL replaces it.
void BuildEngineSurfacesMTL(MirelDisplaySurfaceMTL* s)
{
    const RenderSurfaceDesc target = TargetDescMTL(s);
    const RenderSurfaceDesc screen = ScreenDescMTL(s);
    if (s->targetAAColorRT != nullptr)
        s->engineColor = HostCreateColorSurfaceMTL(s->engineColor, s->targetAAColorRT, s->targetColorRT, target);
    else if (s->targetColorRT != nullptr)
        s->engineColor = HostCreateColorSurfaceMTL(s->engineColor, s->targetColorRT, nullptr, target);
    else
        s->engineColor = HostCreatePlaceholderSurface(s->engineColor, 1, screen);
    s->engineDepth = HostCreateDepthSurfaceMTL(s->engineDepth, s->depthTexture, s->stencilTexture, target);
    // The system buffers stand for the screen when the engine draws into a target. The colour one
    // is a placeholder until a frame supplies the drawable's texture; without a target both
    // handles are dropped.
    if (s->targetColorRT != nullptr)
    {
        s->systemColorBuffer = HostCreatePlaceholderSurface(s->systemColorBuffer, 1, screen);
        s->systemDepthBuffer = HostCreatePlaceholderSurface(s->systemDepthBuffer, 0, screen);
    }
    else
    {
        HostDestroySurface(s->systemColorBuffer);
        HostDestroySurface(s->systemDepthBuffer);
        s->systemColorBuffer = s->systemDepthBuffer = nullptr;
    }
}

void ReleaseEngineSurfacesMTL(MirelDisplaySurfaceMTL* s)
{
    for (RenderSurfaceBase** handle : {&s->engineColor, &s->systemColorBuffer, &s->engineDepth, &s->systemDepthBuffer})
    {
        HostDestroySurface(*handle);
        *handle = nullptr;
    }
}

// Takes the layer's next drawable and puts its texture behind the handle that reaches the screen.
// It relies on BuildEngineSurfacesMTL having run. False means the frame has nothing to draw to.
bool BeginDisplayFrameMTL(MirelDisplaySurfaceMTL* s)
{
    // A frame that was never ended still holds its drawable; it is returned first, because the
    // layer has only a few to give.
    EndDisplayFrameMTL(s);
    s->drawable = Retain(s->layer->nextDrawable());
    // The layer gives null when no drawable comes free in time, and the handles then stay as they
    // were.
    if (s->drawable == nullptr)
        return false;
    s->screenColorTexture = Retain(s->drawable->texture());
    if (s->screenColorTexture == nullptr)
    {
        HostSurfacesWillBeDestroyed(s->engineColor, s->engineDepth);
        return false;
    }
    // With a target the drawable is the system colour buffer that the copy fills. With samples
    // only, it is what they resolve into; with neither, the engine draws into it directly.
    if (s->targetColorRT != nullptr)
        s->systemColorBuffer = HostCreateColorSurfaceMTL(s->systemColorBuffer, s->screenColorTexture, nullptr, ScreenDescMTL(s));
    else if (s->targetAAColorRT != nullptr)
        s->engineColor = HostCreateColorSurfaceMTL(s->engineColor, s->targetAAColorRT, s->screenColorTexture, TargetDescMTL(s));
    else
        s->engineColor = HostCreateColorSurfaceMTL(s->engineColor, s->screenColorTexture, nullptr, TargetDescMTL(s));
    return true;
}

// Gives up the texture and then the drawable it belongs to. Nothing is presented here, so the
// present must have been put on the command buffer before.
void EndDisplayFrameMTL(MirelDisplaySurfaceMTL* s)
{
    Drop(s->screenColorTexture);
    Drop(s->drawable);
}

void PreparePresentMTL(MirelDisplaySurfaceMTL* s)
{
    // The device took engineColor and engineDepth as its back buffer when the frame began, and
    // the capture reads that back buffer: setting it again here would begin another frame.
    if (s->screenshotAllowed && HostIsScreenshotPending())
        HostCaptureScreenshot();
    // Only a target needs the copy; in the other cases the engine's passes have already written to
    // the drawable.
    if (s->targetColorRT != nullptr)
    {
        SHELL_ASSERT(s->systemColorBuffer != 0 && s->systemDepthBuffer != 0);
        HostCopyToSystemBuffers(s, s->systemColorBuffer, s->systemDepthBuffer);
    }
    // Plugins are told after the capture and the copy here, whereas PreparePresentGLES tells them
    // before both.
    RenderPluginFrameResolved();
}

// Puts the present on the frame's command buffer, so the drawable is not shown ahead of the work
// recorded there; it has to be called before that buffer is committed. A frame without a drawable
// or a command buffer presents nothing.
void PresentScreenMTL(MirelDisplaySurfaceMTL* s, MTLCommandBuffer* frameCommandBuffer)
{
    if (s->drawable != nullptr && frameCommandBuffer != nullptr)
        frameCommandBuffer->presentDrawable(s->drawable);
}
