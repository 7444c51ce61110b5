#pragma once

// A display's OpenGL ES drawing objects: the screen's colour renderbuffer on the view's layer, an
// optional off-screen target when the engine renders at another size, an optional multisampled
// colour buffer, and one depth buffer shared by whichever framebuffer the engine draws into. The
// engine sees them only through its own surface handles. Main thread; every operation runs with
// the surface's context current.
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"

struct MirelDisplaySurfaceGLES : MirelDisplaySurfaceBase
{
    Mirel::Host::Layer* layer = nullptr;
    Mirel::Host::GLContext* context = nullptr;
    GLuint screenFramebuffer = 0;
    GLuint screenColorRenderbuffer = 0;
    GLuint targetFramebuffer = 0;
    GLuint targetColorTexture = 0;
    GLuint msaaFramebuffer = 0;
    GLuint msaaColorRenderbuffer = 0;
    RenderSurfaceBase* resolvedColor = nullptr;
    GLuint depthRenderbuffer = 0;
    GLenum colorFormat = 0;
    GLenum depthFormat = 0;
};

// Capability flags of the selected OpenGL ES API, set by InitRenderingGLES.
bool GLESHasMultisample();
bool GLESHasDiscard();
bool GLESHasPackedDepthStencil();
// For tests: the flags as a device without these features would report them.
void SetGLESCapabilitiesForTesting(bool multisample, bool discard, bool packedDepthStencil);

void InitRenderingGLES();
void BuildScreenSurfaceGLES(MirelDisplaySurfaceGLES* surface);
void ReleaseScreenSurfaceGLES(MirelDisplaySurfaceGLES* surface);
void BuildRenderTargetGLES(MirelDisplaySurfaceGLES* surface);
void ReleaseRenderTargetGLES(MirelDisplaySurfaceGLES* surface);
void BuildDepthBufferGLES(MirelDisplaySurfaceGLES* surface);
void ReleaseDepthBufferGLES(MirelDisplaySurfaceGLES* surface);
void BuildEngineSurfacesGLES(MirelDisplaySurfaceGLES* surface);
void ReleaseEngineSurfacesGLES(MirelDisplaySurfaceGLES* surface);
void PreparePresentGLES(MirelDisplaySurfaceGLES* surface);
void PresentScreenGLES(MirelDisplaySurfaceGLES* surface);

// A context with the parent's API and sharegroup, or the given API alone without a parent.
Mirel::Host::GLContext* CreateSharedGLContext(Mirel::Host::GLContext* parent, int32_t api);

// Scoped: makes the given context current when it differs, and restores the previous one.
class ContextCurrentGuard
{
public:
    explicit ContextCurrentGuard(Mirel::Host::GLContext* context);
    explicit ContextCurrentGuard(MirelDisplaySurfaceBase* surface);
    ~ContextCurrentGuard();
    ContextCurrentGuard(const ContextCurrentGuard&) = delete;
    ContextCurrentGuard& operator=(const ContextCurrentGuard&) = delete;

private:
    Mirel::Host::GLContext* m_Previous;
    bool m_Changed = false;
};

// GL calls are checked; an error is printed and otherwise ignored.
void CheckGLESError(const char* file, int line);
#define GLES_CHK(call)                                                                                 \
    do                                                                                                 \
    {                                                                                                  \
        call;                                                                                          \
        CheckGLESError(__FILE__, __LINE__);                                                            \
    } while (0)
