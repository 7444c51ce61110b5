#pragma once

// GfxDeviceGLES: the graphics device over OpenGL ES 2 and 3 (and the desktop core levels). Every
// GL call goes through its call layer; render targets, viewports, scissors, clears, resolves and
// read-backs go to the current context's framebuffer manager, which binds lazily. State objects
// are shared per descriptor and compared by identity, so a setter given the state last applied
// issues nothing.
//
//   GfxDeviceGLES* device = MIREL_NEW(GfxDeviceGLES, kMemGfxDevice, kGfxRendererOpenGLES3x);
//   device->Init(level);            // with the shell's main context current
//   device->BeginFrame();
//   device->Clear(kGfxClearAll, color, 1.0f, 0);
//   device->DrawBuffers(...);
//   device->EndFrame();
//   device->PresentFrame();
//
// One thread at a time drives the device, and that thread has the GL context current; nothing
// here takes a lock.
#include "Runtime/GfxDevice/GLES/Buffers/ComputeGLES.h"
#include "Runtime/GfxDevice/GLES/ContextManagerGLES.h"
#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/Buffers/DrawBufferGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/Surfaces/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GLES/Surfaces/TextureBlitterGLES.h"
#include "Runtime/GfxDevice/GLES/Buffers/VertexInputGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class GlslGpuProgramGLES;

// The device's record behind a texture id (the value of the texture-id map): the GL texture, the
// stamp of its last GPU write and its dimension. The GL name comes first (TextureRecordGLES).
struct TextureGLES
{
    uint32_t texture = 0;
    uint64_t writeStamp = 0;
    uint32_t dimension = kTexDim2D;
};

struct DeviceBlendStateGLES : DeviceBlendState
{
    GLBlendStateGLES gl;
};
struct DeviceDepthStateGLES : DeviceDepthState
{
    GLenum glFunction = GL_ALWAYS;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    GLStencilStateGLES gl;
};
struct DeviceRasterStateGLES : DeviceRasterState
{
};

// What a surface record is made from when the platform layer wraps its own GL objects.
struct SurfaceDescGLES
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    bool backBuffer = false;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    static constexpr int32_t kSurfaceHasMips = 0x02;
    static constexpr int32_t kSurfaceSRGB = 0x04;
    static constexpr int32_t kSurfaceShadowMap = 0x08;
    static constexpr int32_t kSurfaceProvidedStorage = 0x400;

    explicit GfxDeviceGLES(int32_t renderer);
    ~GfxDeviceGLES() override;

    // --- Its own operations ---
    // Takes the shell's main context, the call layer and the master context's state; prints the
    // device line. Always true.
    virtual bool Init(int32_t level);
    virtual int32_t GetCacheQuery();
    virtual void SetAntialiasedLines(bool on);

    // --- Creation and lifetime ---
    void InvalidateState() override;
    void BeforePluginEvent() override;
    void AfterPluginEvent() override { InvalidateState(); }
    int32_t GetAPILevel() const override { return m_Level; }
    void SetActiveContext(void* context) override;
    void AcquireContextOwnership() override;
    void ReleaseContextOwnership() override;
    void ReloadResources() override;
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    bool ResetsStatsAfterFrame() const override { return true; }

    // --- Fixed-function state ---
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetInvertCulling(bool invert) override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetInvertProjectionMatrix(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void BlendBarrier() override;
    void SetStereoTarget(int32_t eye) override;

    // --- Transforms ---
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    Matrix4x4f GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_State.world; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_State.projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_State.projection; }

    // --- Viewport and scissor ---
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_State.viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissorEnabled; }
    RectInt GetScissorRect() const override { return m_State.scissor; }

    // --- Render targets ---
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    int32_t GetActiveCubemapFace() const override;
    int32_t GetRenderSurfaceRecordSize() const override { return int32_t(sizeof(RenderSurfaceGLES)); }
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int32_t colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void HintRenderSurface(RenderSurfaceBase*, int32_t, int32_t) override {}
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;

    // --- Textures ---
    void SetTextures(int32_t shaderType, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureId texture, const GfxTextureParams& params) override;
    void UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                const RectInt& region, int32_t format, int32_t colorSpace) override;
    void UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int32_t size,
                           int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace) override;
    void UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureId texture) override;
    void RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension) override;
    // A texture name of the current context (glIsTexture).
    bool IsKnownNativeTexture(void* nativeTexture) const override;
    void UnregisterNativeTexture(TextureId id) override;
    void* GetNativeTexturePointer(TextureId id) override;
    std::pair<int32_t, int32_t> CreateSparseTexture(TextureId texture, int32_t width, int32_t height, int32_t format,
                                                    int32_t mipCount) override;
    void UploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data,
                                 size_t size, int32_t rowPitch) override;
    void SetTextureName(TextureId texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    // The upload behind UploadTexture2D, UploadTextureCube and UploadTexture3D, into a GL texture of
    // the dimension (2, 3, or 4 for a cube whose faces start faceDataSize bytes apart): every face
    // and mip the data holds, decompressed or converted where the GPU cannot sample the format.
    // Returns the bytes uploaded, counted in the format sent to GL; the interface's slots drop it.
    int32_t UploadTexture(GLuint texture, int32_t dimension, int32_t format, const uint8_t* data, size_t dataSize,
                          size_t faceDataSize, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                          int32_t colorSpace);

    // --- Buffers and drawing ---
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channels) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    DynamicVBO* CreateDynamicVBO() override;

    // --- Programs and constants ---
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override;
    void SetShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int32_t shaderType) const override;
    void DestroySubProgram(SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void CreateConstantBuffer(int32_t name, int32_t size) override;
    void BeforeDrawCall() override;

    // --- Frame ---
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void FinishRendering() override;
    bool SetActiveDisplay(int32_t) override { return false; }
    int32_t ReservedQuery192() override { return 0; }

    // --- Entry points of the platform layer (the shell's surfaces) ---
    // A surface record over GL objects made outside the device; `existing` is re-made in place.
    // A placeholder (flag 0x40) has no storage and no texture. The GL internal format is turned
    // into its format row.
    RenderSurfaceGLES* CreateSurfaceRecord(RenderSurfaceBase* existing, bool color, int32_t dimension,
                                           uint32_t glTexture, uint32_t renderbuffer, uint32_t internalFormat,
                                           int32_t flags, const SurfaceDescGLES& desc);
    // The texture id recording a GL texture made outside the device: the surface's own, else a
    // new one when the name is not 0; 0 when there is none.
    TextureId RegisterNativeSurfaceTexture(RenderSurfaceGLES* surface, uint32_t glTexture);
    // The framebuffer the platform layer made for these surfaces (RegisterFramebuffer).
    void RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    // The cached (or newly made) framebuffer for one colour and one depth surface.
    uint32_t GetOrCreateFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Slot 0 draw, 1 read, through the call layer's cache.
    void BindFramebuffer(int32_t slot, uint32_t framebuffer);
    bool HasGLExtension(const char* name) const { return m_Layer.HasGLExtension(name); }

    // --- Transform-feedback skinning (TransformFeedbackSkinningGLES.cpp) ---
    // A pose buffer only where transform feedback exists.
    GfxSkinPoseBuffer* CreateSkinPoseBuffer() override;
    void DeleteSkinPoseBuffer(GfxSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GfxSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount) override;
    void SkinOnGPU(const SkinMeshInfo& skin) override;
    // Draws every queued skinning request, grouped by program, in arrival order within a program.
    void RunSkinJobs();

    // --- Compute and random-write resources (ComputeGLES.cpp) ---
    // Without compute support nothing is created and zero ids are written.
    void CreateComputeBuffer(int32_t identifier, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(int32_t identifier) override;
    void SetComputeBufferData(int32_t buffer, const void* data, size_t size) override;
    void GetComputeBufferData(int32_t buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outIdentifiers) override;
    void DestroyComputeConstantBuffers(int32_t count, int32_t* identifiers) override;
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* identifiers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindPoints) override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources* kernel,
                                        std::vector<ComputeConstantBufferParam>* constantBuffers,
                                        std::vector<ComputeUniformParam>* uniforms, bool updateOnly) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& parameter, size_t byteSize,
                           const void* data) override;
    void UpdateComputeResources(const ComputeResourceBindings& resources) override;
    void DispatchComputeProgram(ComputeProgram* program, int32_t x, int32_t y, int32_t z) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureId texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, int32_t buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override { return m_Compute.highestTarget != -1; }
    void DrawNullGeometryIndirect(int32_t topology, int32_t buffer, uint32_t offset) override;
    // Before a draw: the random-write targets bound, then the pending barriers issued.
    void BindRandomWriteTargets();
    const ComputeStateGLES& GetComputeState() const { return m_Compute; }

    GLCallLayerGLES& GetCallLayer() { return m_Layer; }
    FramebufferManagerGLES& GetFramebufferManager() const;
    ContextManagerGLES* GetContextManager() const { return m_Contexts.get(); }
    DeviceStateGLES& GetDeviceState() { return m_State; }
    // The record of a texture id, made (empty) when asked to.
    TextureGLES* FindTexture(TextureId id) const;
    TextureGLES* FindOrCreateTexture(TextureId id);
    // The GL texture of a texture id, generated for the dimension when it has none.
    GLuint EnsureGLTexture(TextureId id, int32_t dimension);
    size_t GetStateObjectCount() const;
    size_t GetQueuedMipmapCount() const { return m_MipQueue.size(); }

private:
    template <class State> struct BytesLess
    {
        bool operator()(const State& a, const State& b) const;
    };

    void ApplyBlendState(const DeviceBlendStateGLES* state);
    void ApplyDepthState(const DeviceDepthStateGLES* state);
    void ApplyFrontFace();
    void ResetDeviceState();
    void InvalidateDeviceState();
    void RunMipQueue();
    void ClearBound(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void ApplyProgram(GlslGpuProgramGLES* program, const GpuProgramParameters& parameters, const uint8_t* stream);
    void SetupAttributes(const VertexStreamSource* streams, int32_t streamCount, VertexDeclaration* declaration,
                         int32_t baseVertex);
    void DrawRange(GfxBuffer* indexBuffer, const DrawBuffersRange& range, int32_t baseVertex);
    void RecreateDefaultSurfaces();

    // --- Render surfaces (RenderSurfacesGLES.cpp) ---
    void RegisterSurfaceTexture(RenderSurfaceGLES& surface);
    void AllocateSurfaceStorage(RenderSurfaceGLES& surface);
    bool NeedsResolve(const RenderSurfaceGLES& source, const RenderSurfaceGLES* destination) const;
    void Resolve(RenderSurfaceGLES& destination, RenderSurfaceGLES& source);
    RenderSurfaceGLES* MakeResolveSurface(RenderSurfaceGLES& source, RenderSurfaceGLES& current);
    void ReleaseResolveSurface(RenderSurfaceGLES* surface, GLuint drawFramebuffer);
    void CopyIntoTexture(RenderSurfaceGLES& destination, int32_t x, int32_t y, int32_t width, int32_t height);
    bool ReadIntoImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY);
    uint32_t DefaultColorRow() const;

    // --- Texture uploads (TextureUploadGLES.cpp) ---
    void ForgetSparseTexture(TextureId id);

    // --- Compute (ComputeGLES.cpp) ---
    static constexpr int32_t kNoStorageBinding = 0x7FFFFFFF;
    void BindImageForWrite(TextureId texture, int32_t unit);
    void BindComputeBuffer(int32_t identifier, int32_t binding, ComputeCounterBinding counter, bool reset, bool used,
                           bool written);
    void ReleaseComputeResources();
    ComputeStateGLES m_Compute;

    GLCallLayerGLES m_Layer;
    std::unique_ptr<ContextManagerGLES> m_Contexts;
    int32_t m_Level = 0;

    // The device state: what the device last set at device level.
    struct State : DeviceStateGLES
    {
        Matrix4x4f world;
        Matrix4x4f projection;
        Matrix4x4f worldView;
        GlslGpuProgramGLES* program = nullptr;
        const GpuProgramParameters* parameters = nullptr;
        const DeviceDepthStateGLES* depth = nullptr;
        const DeviceStencilStateGLES* stencil = nullptr;
        const DeviceBlendStateGLES* blend = nullptr;
        const DeviceRasterStateGLES* raster = nullptr;
        // The raster state the caller asked for, before the global bias and a forced cull mode.
        const DeviceRasterStateGLES* requestedRaster = nullptr;
        const DeviceDepthStateGLES* depthOff = nullptr;
        const DeviceBlendStateGLES* noColorWrite = nullptr;
        RectInt viewport;
        RectInt scissor;
        bool scissorEnabled = false;
        int32_t stencilRef = -1;
        bool oddNegativeScale = false;
    };
    State m_State;
    Matrix4x4f m_View;

    std::unique_ptr<UniformBufferSetGLES> m_UniformBlocks;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthStateGLES>, BytesLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilStateGLES>, BytesLess<GfxStencilState>> m_StencilStates;
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendStateGLES>, BytesLess<GfxBlendState>> m_BlendStates;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterStateGLES>, BytesLess<GfxRasterState>> m_RasterStates;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    // Draws texture regions into textures for copies a framebuffer blit cannot make.
    TextureBlitterGLES m_Blitter;
    std::vector<RenderSurfaceGLES*> m_MipQueue;
    // Every texture id the device made a record for.
    std::set<TextureId> m_TextureIds;
    // Where BeginBufferWrite put its bytes, per buffer being written.
    struct PendingWrite
    {
        size_t offset = 0;
        size_t size = 0;
        void* mapped = nullptr;
        DataBufferGLES* data = nullptr;
    };
    std::map<const GfxBuffer*, PendingWrite> m_Writes;
};

// The OpenGL ES device behind the current device, or null.
GfxDeviceGLES* GetGfxDeviceGLES();
// Forgets every sparse-texture record (at device start and teardown).
void ForgetAllSparseTexturesGLES();
// Creates and initialises the device for renderer 8, 11 or 17 at the level; null otherwise.
GfxDeviceGLES* CreateGfxDeviceGLES(int32_t renderer, int32_t level);
