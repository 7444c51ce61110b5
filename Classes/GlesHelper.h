#pragma once

// A display's OpenGL ES drawing objects: the screen's colour renderbuffer on the view's layer, an
// optional off-screen target when the engine renders at another size, an optional multisampled
// colour buffer, and one depth buffer shared by whichever framebuffer the engine draws into. The
// engine sees them only through its own surface handles. Main thread; every operation runs with
// the surface's context current.
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Classes/Mirel/CVTextureCache.h"
#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"
#include "Platform/Metal/MetalBundle.h"
#include "Platform/Metal/MetalObjects.h"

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

// With Metal selected, a display draws into a layer that hands out a fresh drawable each frame,
// an optional render target of the render size, an optional multisampled colour texture, and
// separate depth (252) and stencil (253) textures. Objects are kept with one reference each.
struct MirelDisplaySurfaceMTL : MirelDisplaySurfaceBase
{
    MirelMetal::CAMetalLayer* layer = nullptr;
    MirelMetal::MTLDevice* device = nullptr;
    MirelMetal::MTLCommandQueue* commandQueue = nullptr;
    // Only from BeginDisplayFrameMTL to EndDisplayFrameMTL of one frame.
    MirelMetal::CAMetalDrawable* drawable = nullptr;
    MirelMetal::MTLTexture* screenColorTexture = nullptr;
    MirelMetal::MTLTexture* targetColorRT = nullptr;
    MirelMetal::MTLTexture* targetAAColorRT = nullptr;
    MirelMetal::MTLTexture* depthTexture = nullptr;
    MirelMetal::MTLTexture* stencilTexture = nullptr;
    uint32_t colorFormat = 0;
    // With useVideoCache: the video cache, the readable cache texture that targetColorRT is and its
    // pixel buffer, held here; the base record's video fields point at the same three.
    VideoTextureCacheRef videoCacheRef;
    VideoCacheTextureRef videoTextureRef;
    VideoPixelBufferRef videoPixelBufferRef;
};

// What the shell keeps for Metal once it is selected: the opened bundle (descriptors and layers
// are made through its classes) and the system default device. Not owned; both null without Metal.
struct ShellMetalContext
{
    MirelMetal::NSBundle* bundle = nullptr;
    MirelMetal::MTLDevice* device = nullptr;
};
void SetShellMetal(const ShellMetalContext& metal);
const ShellMetalContext& ShellMetal();

// Scoped: an autorelease pool of the kept Metal bundle on the calling thread, so that what the
// engine and the surfaces autorelease inside goes at its end; nothing without Metal.
class ShellMetalPool
{
public:
    ShellMetalPool();
    ~ShellMetalPool();
    ShellMetalPool(const ShellMetalPool&) = delete;
    ShellMetalPool& operator=(const ShellMetalPool&) = delete;

private:
    MirelMetal::NSBundle* m_Bundle;
    void* m_Token = nullptr;
};

// A surface record over the kept device with a command queue of its own, drawing into the view's
// layer (kept with a reference of the record's), or into a layer of its own without one.
MirelDisplaySurfaceMTL* CreateDisplaySurfaceMTL(MirelMetal::MTLDevice* device, MirelMetal::CAMetalLayer* layer = nullptr);
// Releases every texture, the layer, the command queue and the device, then the record.
void DestroyDisplaySurfaceMTL(MirelDisplaySurfaceMTL* surface);

void BuildScreenSurfaceMTL(MirelDisplaySurfaceMTL* surface);
void ReleaseScreenSurfaceMTL(MirelDisplaySurfaceMTL* surface);
void BuildRenderTargetMTL(MirelDisplaySurfaceMTL* surface);
void ReleaseRenderTargetMTL(MirelDisplaySurfaceMTL* surface);
void BuildDepthBufferMTL(MirelDisplaySurfaceMTL* surface);
void ReleaseDepthBufferMTL(MirelDisplaySurfaceMTL* surface);
void BuildEngineSurfacesMTL(MirelDisplaySurfaceMTL* surface);
void ReleaseEngineSurfacesMTL(MirelDisplaySurfaceMTL* surface);
// Takes the frame's drawable; false when there is none or it has no texture (the display then
// renders nowhere this frame, and without a texture the engine drops the display's handles).
bool BeginDisplayFrameMTL(MirelDisplaySurfaceMTL* surface);
void EndDisplayFrameMTL(MirelDisplaySurfaceMTL* surface);
// Screenshot, the copy into the drawable when rendering into a target, the plugin notice.
void PreparePresentMTL(MirelDisplaySurfaceMTL* surface);
// Schedules the drawable's presentation on the frame's command buffer, which the engine commits.
void PresentScreenMTL(MirelDisplaySurfaceMTL* surface, MirelMetal::MTLCommandBuffer* frameCommandBuffer);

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
