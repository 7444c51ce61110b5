#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>
#include <unordered_map>

// An engine surface over the shell's GL objects: a colour texture or renderbuffer, or a depth
// renderbuffer, and the framebuffer it is drawn through. The GL objects belong to the shell;
// the record only names them.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t texture = 0;
    uint32_t renderbuffer = 0;
    uint32_t internalFormat = 0;
    uint32_t framebuffer = 0;
};

// The OpenGL ES 2/3 device over the contexts of the shell (GLESPlatform.h). It draws into the
// framebuffers the shell binds its surfaces to, keeps the framebuffer bindings it made so that
// repeated binds cost nothing, and copies a display's off-screen image into the screen's buffers.
// Main thread; every call with one of the shell's contexts current.
class GfxDeviceGLES : public GfxDevice
{
public:
    explicit GfxDeviceGLES(int32_t renderer);
    ~GfxDeviceGLES() override;

    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void PresentFrame() override;
    void InvalidateState() override;
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil) override;
    void SetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;

    // Creates (or re-makes in place) a surface wrapping a GL texture or renderbuffer.
    RenderSurfaceGLES* CreateSurface(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer,
                                     uint32_t internalFormat, int32_t width, int32_t height, int32_t samples,
                                     bool dim2D);
    RenderSurfaceBase* CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color, int32_t width,
                                                int32_t height, bool dim2D) override;
    // Records that the framebuffer draws into these surfaces.
    void BindSurfacesToFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    // target 0 draw, 1 read; a binding the current context already has is not made again.
    void BindFramebuffer(int32_t target, uint32_t framebuffer);
    uint32_t GetBoundFramebuffer(int32_t target) const { return m_Bound[target != 0 ? 1 : 0].framebuffer; }

    // The GL texture behind an engine texture id; 0 when none.
    uint32_t GetNativeTexture(uint32_t textureID) const;
    // Draws the GL texture (of width x height) over the whole of the framebuffer the colour
    // surface draws through, scaled to its size.
    void CopyTextureToSurface(uint32_t texture, int32_t width, int32_t height, RenderSurfaceBase* destination);

protected:
    void FreeRenderSurface(RenderSurfaceBase* surface) override;

private:
    struct Binding
    {
        const void* context = nullptr;
        uint32_t framebuffer = 0;
    };
    Binding m_Bound[2];
    std::unordered_map<uint32_t, uint32_t> m_NativeTextures;
    uint32_t m_NextTextureID = 1;
    // The framebuffer through which a copy reads its source texture.
    uint32_t m_CopyReadFramebuffer = 0;
    const void* m_CopyReadContext = nullptr;
};

GfxDeviceGLES* GetGfxDeviceGLES();
