#pragma once

#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The OpenGL ES 2/3 device over the contexts of the shell (GLESPlatform.h). It clears, switches
// between the framebuffers the shell binds its surfaces to (keeping the bindings it made so that
// repeated binds cost nothing), copies a display's off-screen image into the screen's buffers and
// presents; it keeps the matrices, viewport, scissor and state switches it is given. Everything
// else of the table it answers with nothing: it makes no GL resources of its own.
// Main thread; every call with one of the shell's contexts current.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    explicit GfxDeviceGLES(int32_t renderer);
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void SetInvertProjectionMatrix(bool) override {}
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetSRGBWrite(bool enabled) override { m_SRGBWrite = enabled; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override { StoreInvertCulling(invert); }
    void SetForceCullMode(int32_t cullMode) override { StoreForcedCullMode(cullMode); }
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    Matrix4x4f GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetOddNegativeScale(bool) override {}
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int32_t, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureId, const GfxTextureParams&) override {}
    void SetShaderProperties(const ShaderPropertySheet&) override {}
    bool IsShaderActive(int32_t) const override { return false; }
    void DestroySubProgram(SubProgram*) override {}
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*&) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int32_t GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    int32_t GetRenderSurfaceRecordSize() const override { return sizeof(RenderSurfaceGLES); }
    // Surfaces of the device's own are not made here: only the shell's GL objects are wrapped.
    bool CreateColorSurfacePlatform(RenderSurfaceBase*, int32_t) override { return false; }
    bool CreateDepthSurfacePlatform(RenderSurfaceBase*, int32_t) override { return false; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void HintRenderSurface(RenderSurfaceBase*, int32_t, int32_t) override {}
    void UploadTexture2D(TextureId, int32_t, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                         int32_t) override
    {
    }
    void UploadTextureSubData2D(TextureId, const uint8_t*, size_t, int32_t, const RectInt&, int32_t, int32_t) override
    {
    }
    void UploadTextureCube(TextureId, const uint8_t*, size_t, size_t, int32_t, int32_t, int32_t, uint32_t,
                           int32_t) override
    {
    }
    void UploadTexture3D(TextureId, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override
    {
    }
    void DeleteTexture(TextureId) override {}
    bool ResetsStatsAfterFrame() const override { return true; }
    void BeginFrame() override { SetInsideFrame(true); }
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}
    // No GL resources of its own to re-create (the shell re-makes its surfaces): the dynamic
    // buffer goes, the engine reloads textures and render textures, and every cached state is
    // forgotten.
    void ReloadResources() override;
    // Every chunk in a buffer of its own.
    DynamicVBO* CreateDynamicVBO() override;
    void SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) override {}

    // Creates (or re-makes in place) a surface wrapping a GL texture or renderbuffer.
    RenderSurfaceGLES* CreateSurface(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer,
                                     uint32_t internalFormat, int32_t width, int32_t height, int32_t samples,
                                     int32_t dimension);
    // A surface without GL objects (the depth of a display without a depth buffer). An existing
    // surface is re-made in place.
    RenderSurfaceBase* CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color, int32_t width, int32_t height,
                                                int32_t dimension);
    // Records that the framebuffer draws into these surfaces.
    void BindSurfacesToFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    // target 0 draw, 1 read; a binding the current context already has is not made again.
    void BindFramebuffer(int32_t target, uint32_t framebuffer);
    uint32_t GetBoundFramebuffer(int32_t target) const { return m_Bound[target != 0 ? 1 : 0].framebuffer; }

    // The GL texture behind an engine texture id; 0 when none.
    uint32_t GetNativeTexture(TextureId textureID) const;
    // Draws the GL texture (of width x height) over the whole of the framebuffer the colour
    // surface draws through, scaled to its size.
    void CopyTextureToSurface(uint32_t texture, int32_t width, int32_t height, RenderSurfaceBase* destination);

private:
    struct Binding
    {
        const void* context = nullptr;
        uint32_t framebuffer = 0;
    };
    template <class State, class Source>
    State* FindOrAddState(std::vector<State*>& states, const Source& source);
    Binding m_Bound[2];
    std::unordered_map<TextureId, uint32_t> m_NativeTextures;
    // The framebuffer through which a copy reads its source texture.
    uint32_t m_CopyReadFramebuffer = 0;
    const void* m_CopyReadContext = nullptr;
    RenderSurfaceBase* m_ActiveColor[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 0;
    bool m_SRGBWrite = false;
    bool m_ScissorEnabled = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    Matrix4x4f m_DeviceProjection;
    // Deduplicated state objects, one per distinct description; freed with the device.
    std::vector<DeviceBlendState*> m_BlendStates;
    std::vector<DeviceDepthState*> m_DepthStates;
    std::vector<DeviceStencilState*> m_StencilStates;
    std::vector<DeviceRasterState*> m_RasterStates;
};

GfxDeviceGLES* GetGfxDeviceGLES();
