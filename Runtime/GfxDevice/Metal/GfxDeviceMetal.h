#pragma once

// The graphics device over the phone's Metal API (Platform/Metal, reached through the bundle the
// shell opened). Passes begin lazily with the load and store actions of the target; pipeline and
// depth-stencil states are cached by byte keys; program constants go through a ring of four large
// buffers; textures live in pooled 16-byte entries. The shell drives frames through the
// Metal*FromShell hooks and copies the frame to its drawable with the final blit.
#include "Platform/Metal/MetalBundle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using MirelMetal::MTLBuffer;
using MirelMetal::MTLTexture;

// The Metal record of a render surface: the common head, then the texture and the second texture
// (the multisample resolve texture of a colour surface, the stencil texture of a depth surface).
struct MetalRenderSurface : RenderSurfaceBase
{
    MTLTexture* texture;
    MTLTexture* secondTexture;
};
static_assert(sizeof(MetalRenderSurface) == 48);

// Surface flags this device reads.
inline constexpr int32_t kMetalSurfaceMips = 0x02;
inline constexpr int32_t kMetalSurfaceSRGB = 0x04;
inline constexpr int32_t kMetalSurfaceNoTexture = 0x40;
inline constexpr int32_t kMetalSurfaceAutoMips = 0x80;

// One texture the device knows: its texture and the sampler key (the last eight bytes).
struct MetalTextureEntry
{
    MTLTexture* texture;
    uint32_t zero;
    uint8_t filter;
    uint8_t wrap;
    uint8_t anisotropy;
    uint8_t flags;
};
static_assert(sizeof(MetalTextureEntry) == 16);

// The process's texture entries: 4096-byte pages of 255 slots and a trailer, never freed before
// the pool goes.
class MetalTexturePagePool
{
public:
    MetalTexturePagePool() = default;
    MetalTexturePagePool(const MetalTexturePagePool&) = delete;
    MetalTexturePagePool& operator=(const MetalTexturePagePool&) = delete;
    ~MetalTexturePagePool();
    MetalTextureEntry* Allocate();
    void Release(MetalTextureEntry* slot);
    int32_t PageCount() const;

    static constexpr int kSlotsPerPage = 255;
    struct Page;

private:
    Page* AddPage();
    Page* m_First = nullptr;
    Page* m_AllocCursor = nullptr;
    Page* m_ReleaseCursor = nullptr;
};
MetalTexturePagePool& GetMetalTexturePagePool();

class GpuProgramMetal : public GpuProgram
{
public:
    ~GpuProgramMetal() override;
    void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* stream) override;

    std::string name;
    MirelMetal::MTLFunction* function = nullptr;
    // 0 vertex, 1 fragment (ShaderType).
    int32_t stage = kShaderVertex;
    // Vertex programs: bit i when attribute i (location i, fed by vertex channel i) is read.
    uint32_t attributeMask = 0;
};
// Program types 23 (vertex) and 24 (fragment): the source in the shader dialect.
GpuProgramMetal* MetalCreateGpuProgram(int32_t programType, const char* source);

// A buffer's four copies: one for static storage, four rotated per frame while the CPU rewrites it.
struct MetalBufferSlot
{
    MTLBuffer* buffer = nullptr;
    uint64_t mappedOffset = ~0ull;
    uint64_t mappedSize = ~0ull;
    int32_t lastUsedFrame = 0;
};
struct BufferMetal : GfxBuffer
{
    int32_t target = 0;
    int32_t mode = 0;
    int32_t label = 0;
    uint64_t byteSize = 0;
    MetalBufferSlot slots[4];
    bool dynamic = false;
    int32_t currentSlot = 0;
    int32_t lastFrame = 0;
    MTLBuffer* Current() const { return slots[currentSlot].buffer; }
};

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    VertexChannelsLayout layout;
    // Bit i when channel i is present (its component count is not 0).
    uint32_t presentChannels = 0;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// Byte-wise keys: built in zeroed records, compared with memcmp.
template <class T> struct BytesLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

struct MetalPipelineKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const GfxBlendState* blend;
    uint32_t attributeMask;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    uint32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t missingAttribute;
    uint8_t colorCount;
};

struct MetalDepthStencilKey
{
    const GfxDepthState* depth;
    const GfxStencilState* stencil;
    uint8_t invertProjection;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t pad[5];
};

// The constant area every draw's uniform blocks are written into.
struct MetalConstantBufferRing
{
    static constexpr int32_t kBufferSize = 524288;
    int32_t blockStart = 0;
    int32_t stageOffsets[kShaderTypeCount] = {};
    int32_t blockSize = 0;
    MTLBuffer* buffers[4] = {};
    uint8_t* contents = nullptr;
    int32_t slot = 0;
    int32_t lastUsedFrame[4] = {};
};

// The active target, copied from the setup.
struct MetalRenderTargetState
{
    RenderTargetSetup setup;
};

// The final copy of the shell's frame texture into its drawable.
struct MetalFinalBlit
{
    MirelMetal::MTLFunction* vertexFunction = nullptr;
    MirelMetal::MTLFunction* fragmentFunction = nullptr;
    MTLBuffer* vertexBuffer = nullptr;
    MTLBuffer* indexBuffer = nullptr;
    MirelMetal::MTLRenderPipelineState* pipeline = nullptr;
    MirelMetal::MTLVertexDescriptor* vertexDescriptor = nullptr;
    MetalRenderSurface* lastTarget = nullptr;
    MirelMetal::MTLPixelFormat lastFormat = MirelMetal::MTLPixelFormatInvalid;
    int32_t pipelinesMade = 0;
    void ReleaseAll();
};

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    GfxDeviceMetal(MirelMetal::NSBundle& bundle, MirelMetal::MTLDevice& device);
    ~GfxDeviceMetal() override;

    // Frames and passes.
    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void ReloadResources() override {}
    bool ResetsStatsAfterFrame() const override { return true; }
    void* GetNativeGfxDevice() override { return m_Device; }
    DynamicVBO* CreateDynamicVBO() override;

    // States and draws.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_Blend = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enabled) override { m_SRGBWrite = enabled; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool mirrored) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channels) override;
    void BeforeDrawCall() override;

    // Transforms.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    Matrix4x4f GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }

    // Viewport, scissor, targets.
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_StoredViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return m_StoredScissor; }
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_Target.setup.depth; }
    int32_t GetActiveRenderTargetCount() const override { return m_Target.setup.colorCount; }
    int32_t GetActiveCubemapFace() const override { return m_Target.setup.cubemapFace; }
    int32_t GetRenderSurfaceRecordSize() const override { return int32_t(sizeof(MetalRenderSurface)); }
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int32_t colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const override;
    void HintRenderSurface(RenderSurfaceBase*, int32_t, int32_t) override {}
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;

    // Programs and constants.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override;
    void SetShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int32_t shaderType) const override;
    void DestroySubProgram(SubProgram* subProgram) override { DeleteSubProgram(subProgram); }
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    // Buffers.
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;

    // Textures.
    void SetTextures(int32_t shaderType, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureId texture, const GfxTextureParams& params) override;
    void RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureId id) override;
    void* GetNativeTexturePointer(TextureId id) override;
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
    void SetTextureName(TextureId texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;

    // Shell hooks.
    void BeginFrameFromShell(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    MirelMetal::MTLCommandBuffer* EndFrameFromShell();
    void ApplyRenderTargetsFromShell(const RenderTargetSetup& setup);
    MirelMetal::MTLCommandBuffer* CurrentCommandBuffer();
    bool FinalBlitPrepare(RenderSurfaceBase* target);
    void FinalBlitDraw(TextureId source);

    // What tests and the blit read.
    MirelMetal::MTLDevice& Device() { return *m_Device; }
    MirelMetal::NSBundle& Bundle() { return *m_Bundle; }
    MTLTexture* TextureOf(TextureId id) const;
    MirelMetal::MTLSamplerState* SamplerOf(TextureId id);
    size_t PipelineCacheSize() const { return m_Pipelines.size(); }
    uint64_t PipelineProbes() const { return m_PipelineProbes; }
    const MetalConstantBufferRing& ConstantRing() const { return m_Ring; }
    uint32_t FrameNumber() const { return m_FrameNumber.load(); }
    int32_t CompletedFrame() const { return m_CompletedFrame.load(std::memory_order_acquire); }
    const MetalFinalBlit& FinalBlit() const { return m_FinalBlit; }
    // The next pipeline logs its programs.
    void SetDebugLog(bool on) { m_DebugLog = on; }

    // Ring operations.
    void RingAdvanceFrame();
    void RingAcquire();
    void RingNextDraw();
    // Where a stage's constants go in the current block.
    uint8_t* StageConstants(int32_t stage, int32_t offset, size_t bytes);

private:
    void EnsureCommandBuffer();
    void EnsurePass();
    void StartPass(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil);
    void EndPass(bool generateMips, bool fallBackToBackBuffer);
    void ApplyTarget(const RenderTargetSetup& setup);
    void SendViewport();
    void SendScissor();
    RectInt FlipForTarget(const RectInt& rect) const;
    MetalRenderSurface* Color0() const;
    MirelMetal::MTLRenderPipelineState* GetPipelineState(const MetalPipelineKey& key);
    MirelMetal::MTLDepthStencilState* GetDepthStencilState(const MetalDepthStencilKey& key);
    MirelMetal::MTLSamplerState* GetSampler(uint64_t key);
    bool BindTexture(int32_t stage, int32_t unit, TextureId id);
    MetalTextureEntry* EntryOf(TextureId id) const;
    MetalTextureEntry* MapEntry(TextureId id, MTLTexture* texture);
    void RemoveEntry(TextureId id);
    void UploadTexture(TextureId id, int32_t dimension, const uint8_t* data, size_t dataSize, size_t faceStride,
                       int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                       int32_t colorSpace);
    MTLBuffer* NewBuffer(const void* bytes, size_t length);
    // Ends the encoder, commits and waits, and reads a region of the surface as RGBA8 rows from
    // the top; false (nothing read) for an empty region.
    bool ReadRegion(MetalRenderSurface* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                    std::vector<uint8_t>& rgba, int32_t& outWidth, int32_t& outHeight);
    void FreshCommandBufferAfterReadback();
    void FillCaps();

    MirelMetal::NSBundle* m_Bundle;
    MirelMetal::MTLDevice* m_Device;
    MirelMetal::MTLCommandBuffer* m_CommandBuffer = nullptr;
    MirelMetal::MTLRenderCommandEncoder* m_Encoder = nullptr;
    bool m_PassOpen = false;
    std::atomic<uint32_t> m_FrameNumber{0};
    // Written by the completion handlers on the layer's thread.
    std::shared_ptr<std::atomic<int32_t>> m_CompletedFramePtr;
    std::atomic<int32_t>& m_CompletedFrame;
    bool m_DebugLog = false;

    MetalRenderTargetState m_Target;
    RectInt m_Viewport, m_Scissor, m_StoredViewport, m_StoredScissor;
    MetalRenderSurface m_BackColor{};
    MetalRenderSurface m_BackDepth{};

    Matrix4x4f m_World, m_View, m_Projection, m_DeviceProjection, m_WorldView, m_ViewProjection;
    uint32_t m_MatrixDirty = 0;

    MetalConstantBufferRing m_Ring;
    GpuProgramMetal* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParameters* m_Parameters[kShaderTypeCount] = {};

    std::map<MetalPipelineKey, MirelMetal::MTLRenderPipelineState*, BytesLess<MetalPipelineKey>> m_Pipelines;
    std::map<MetalDepthStencilKey, MirelMetal::MTLDepthStencilState*, BytesLess<MetalDepthStencilKey>> m_DepthStencils;
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendState>, BytesLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthState>, BytesLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilState>, BytesLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterState>, BytesLess<GfxRasterState>> m_RasterStates;
    std::map<uint64_t, MirelMetal::MTLSamplerState*> m_Samplers;
    uint64_t m_PipelineProbes = 0;

    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    int32_t m_StencilRef = -1;
    MTLBuffer* m_BoundVertexBuffers[4] = {};
    int64_t m_BoundVertexOffsets[4] = {-1, -1, -1, -1};
    TextureId m_TextureCache[kShaderTypeCount][32] = {};
    bool m_TexturesDirty = true;
    MirelMetal::MTLRenderPipelineState* m_LastPipeline = nullptr;
    VertexDeclarationCacheMetal m_Declarations;
    MTLBuffer* m_DefaultAttributes = nullptr;
    uint32_t m_LastBegunFrame = 0xFFFFFFFFu;
    bool m_WorldMirrored = false;
    bool m_UserBackface = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    bool m_LoggedMissingBuffer = false;
    MetalFinalBlit m_FinalBlit;
    // The open pass's attachment formats, for the pipeline keys of its draws.
    struct PassFormats
    {
        uint64_t color[8] = {};
        uint64_t depth = 0;
        uint64_t stencil = 0;
        uint32_t sampleCount = 1;
        uint8_t colorCount = 0;
        bool hasDepth = false;
        bool hasStencil = false;
    } m_PassFormats;
};

// Creation for renderer kind 16, over the shell's hooks; null without a Metal device.
GfxDevice* CreateGfxDeviceMetal();

// The shell's hooks into the device (the current real device, which must be the Metal one).
void MetalBeginFrameFromShell(RenderSurfaceBase* color, RenderSurfaceBase* depth);
MirelMetal::MTLCommandBuffer* MetalEndFrameFromShell();
void MetalApplyRenderTargetsFromShell(const RenderTargetSetup& setup);
MirelMetal::MTLCommandBuffer* MetalCurrentCommandBuffer();
void MetalSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
bool MetalFinalBlitPrepare(RenderSurfaceBase* target);
void MetalFinalBlitDraw(TextureId source);

// Half conversion of the constant uploads (mantissa cut, not rounded).
uint16_t MetalFloatToHalf(float value);
