#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClientStates.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GfxDeviceWorker;
class InterThreadStream;

// Creation flags of a device client (CreateGfxDeviceClient).
enum GfxDeviceClientFlags : uint32_t
{
    // Record into the ring that a render worker thread replays.
    kGfxClientThreaded = 1,
    // Passed on to the backend's creation.
    kGfxClientBackendFlag = 2,
    // No client: the backend device itself (kGfxCreateDirect).
    kGfxClientDirect = 4,
    // A client without backend and worker.
    kGfxClientNoBackend = 8,
    // A worker without its thread.
    kGfxClientNoWorkerThread = 0x10,
};

// The device the engine talks to when rendering may be split between the calling thread and a
// render worker. Threaded, every operation it cannot answer from its own copies is written as a
// command into an 8 MiB ring (GfxDeviceCommands.h) that the worker replays on the backend device;
// otherwise it forwards each operation to the backend on the calling thread. One thread drives it
// at a time (the one that made it, or one that took the device over); it takes no locks.
//
// Getters of state the engine asks for many times a frame (transforms, viewport, scissor, sRGB
// write, wireframe, CPU fences) answer from the client's copies without touching the stream.
// While the calling thread holds the backend (AcquireContextOwnership) the serialised operations
// reach it there and write nothing; the threaded ones (draws, declarations, skinning, shared-data
// releases, fences) and the texture uploads are still written for the worker.
class GfxDeviceClient final : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, uint32_t flags);
    ~GfxDeviceClient() override;

    // The backend replayed on; null keeps renderer 0 and one buffered frame.
    void SetBackendDevice(GfxDevice* backend);
    GfxDevice* GetBackendDevice() const { return m_Backend; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    // The live ring; null when not threaded.
    InterThreadStream* GetCommandStream() const { return m_RecordingDepth > 0 ? m_Recorders[0].stream : m_Stream; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialising; }
    uint32_t GetCreationFlags() const { return m_Flags; }
    // Commands written to the ring so far.
    uint64_t GetRecordedCommandCount() const { return m_CommandCount; }
    int32_t GetPresentCount() const { return int32_t(m_PresentCount); }
    // Tests start the fence counters near the wrap; only while the worker is idle.
    void StartCPUFencesAt(int32_t count);

    // Bulk data as the stream's data rule moves it (GfxCommandStream::WriteBulkData).
    void WriteBulkData(const void* data, uint32_t size, bool byPointer);

    // --- Device operations ---
    void InvalidateState() override;
    void SetMaxBufferedFrames(int32_t frames) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enabled) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    Matrix4x4f GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void SetLODFade(float fade) override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextureParams(TextureId texture, const GfxTextureParams& params) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    int32_t GetRenderSurfaceRecordSize() const override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int32_t colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void HintRenderSurface(RenderSurfaceBase* surface, int32_t mode, int32_t face) override;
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
    // Serialised: synchronous, the tile size is the worker's answer ({1, 1} when it gives none).
    std::pair<int32_t, int32_t> CreateSparseTexture(TextureId texture, int32_t width, int32_t height, int32_t format,
                                                    int32_t mipCount) override;
    // Serialised: the tile's bytes are copied into the stream.
    void UploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data,
                                 size_t size, int32_t rowPitch) override;
    bool ResetsStatsAfterFrame() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    int32_t InsertCPUFence() override;
    int32_t GetNextCPUFence() override;
    void WaitOnCPUFence(int32_t fence) override;
    // The hand-over of the backend to the calling thread, nested; the outermost pair records it.
    void AcquireContextOwnership() override;
    void ReleaseContextOwnership() override;
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    void ResetFrameStats() override;
    void BeginStatsTimer() override;
    void EndStatsTimer() override;
    void SaveStats() override;
    void RestoreStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void ReloadResources() override;
    void FlushCommands() override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureId texture) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void ProcessAsyncUploads(int32_t timeSliceMs, int32_t budget) override;
    void WaitForAsyncUpload(int32_t ignored, const void* request, int32_t stamp, int32_t budget) override;
    DynamicVBO* CreateDynamicVBO() override;

    // --- Shaders: programs, parameter values, property sheets and display-list recording ---
    void SetTextures(int32_t shaderType, int32_t count, const GfxTextureBinding* textures) override;
    void SetShaderProperties(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramOutput& output) override;
    void SetShadersMainThread(const GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount]) override;
    void SetShadersWithProperties(const GpuProgram* const programs[kShaderTypeCount],
                                  GpuProgramParameters* const parameters[kShaderTypeCount],
                                  const ShaderPropertySheet* material, const ShaderPropertySheet* global) override;
    bool IsShaderActive(int32_t shaderType) const override;
    void DestroySubProgram(SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void CreateConstantBuffer(int32_t name, int32_t size) override;
    void SetStencilRefBits(uint32_t bits) override;
    // Commands from here on go into a private stream until EndRecording; false, with an error,
    // while a recording is already open.
    bool BeginRecording();
    // Closes the recording, replays it once with the pass's property sheet and hands out the list
    // (one reference, the caller's) unless something in it cannot be replayed: then false and null.
    bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* passProperties);
    // A replayed list restores the stages its programs left active.
    void SetShaderStageFlags(const uint8_t stages[kShaderTypeCount]);
    bool IsRecording() const { return m_RecordingDepth > 0; }
    // The stream commands go to now: the live ring, or the recording's stream.
    InterThreadStream* GetCurrentStream() const { return m_Stream; }
    DisplayListRecorder& GetCurrentRecorder() { return *m_CurrentRecorder; }
    // Where a called list's command goes (serialising), or the worker that replays it now.
    void WriteDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* passProperties);
    // States, transforms, surfaces, targets, frames and queries (GfxDeviceClientStates.cpp).
    // Surface records are ClientRenderSurface proxies; the load states are the frame statistics'.
    void BeforePluginEvent() override {}
    void AfterPluginEvent() override {}
    int32_t GetAPILevel() const override;
    void CopyBuiltinParamsFrom(const GfxDevice& other) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void ResetClearedFlagOfActiveTargets() override;
    void ResetClearedFlag(RenderSurfaceBase* surface) override;
    int32_t GetActiveCubemapFace() const override { return m_ActiveFace; }
    int32_t GetActiveRenderTargetWidth() const override;
    int32_t GetActiveRenderTargetHeight() const override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const override;
    bool IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat,
                                   int32_t depthFormat) const override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void PresentFrameTo(RenderSurfaceBase* surface) override;
    void ReservedSlot123() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t mode, const ShaderChannelBindings* bindings) override;
    void ImmediateEnd() override;
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    void IssuePluginEvent(int32_t event) override;
    void IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event) override;
    void SetStereoTarget(int32_t eye) override;
    void NotifyHost1(int32_t value) override;
    void NotifyHost2(int32_t value) override;
    void NotifyHost3(int32_t value) override;
    int32_t ReservedQuery190() override;
    // The backend's key, read when it was bound: it is fixed for a device's life, and asking
    // again would reach the backend from this thread while the worker holds it.
    uint64_t GetDeviceKey() const override { return m_DeviceKey; }
    bool SetActiveDisplay(int32_t display) override;
    // The pre-created state for a request the tables hold (no blending at a write mask, every
    // depth write and compare pair, every cull mode without bias); tests look the entries up.
    static constexpr int32_t kDefaultBlendStates = 16;
    static constexpr int32_t kDefaultDepthStates = 18;
    static constexpr int32_t kDefaultRasterStates = 3;
    const ClientBlendState& GetDefaultBlendState(int32_t writeMask) const { return m_DefaultBlend[writeMask]; }
    const ClientDepthState& GetDefaultDepthState(int32_t index) const { return m_DefaultDepth[index]; }
    const ClientRasterState& GetDefaultRasterState(int32_t cullMode) const { return m_DefaultRaster[cullMode]; }
    // --- Resources: buffers, declarations, draws, skinning, native textures, names, compute ---
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override;
    // Recording: a client-side block the caller fills; EndBufferWrite sends what it wrote.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    // At most kMaxDrawStreams vertex streams.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channels) override;
    void AddStaticBatchStats(int32_t primitives, int32_t vertices, int32_t objects) override;
    void AddDynamicBatchStats(int32_t primitives, int32_t vertices, int32_t objects) override;
    void AddSetPassCall() override;
    void ReleaseSharedVertexData(ThreadSharedObject* object) override;
    void ReleaseSharedTextureData(ThreadSharedObject* object) override;
    void ReleaseAsyncCommandArgs(ThreadSharedObject* object) override;
    GfxSkinPoseBuffer* CreateSkinPoseBuffer() override;
    void DeleteSkinPoseBuffer(GfxSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GfxSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount) override;
    void SkinOnGPU(const SkinMeshInfo& skin) override;
    void RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureId id) override;
    void AdvanceDynamicVBOFrame(uint32_t frame) override;
    void SetTextureName(TextureId texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetComputeBufferData(int32_t buffer, const void* data, size_t size) override;
    void GetComputeBufferData(int32_t buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureId texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, int32_t buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources* kernel,
                                        std::vector<ComputeConstantBufferParam>* constantBuffers,
                                        std::vector<ComputeUniformParam>* uniforms, bool updateOnly) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outIdentifiers) override;
    void DestroyComputeConstantBuffers(int32_t count, int32_t* identifiers) override;
    void CreateComputeBuffer(int32_t identifier, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(int32_t identifier) override;
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* identifiers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindPoints) override;
    void UpdateComputeResources(const ComputeResourceBindings& resources) override;
    void DispatchComputeProgram(ComputeProgram* program, int32_t x, int32_t y, int32_t z) override;
    void DrawNullGeometryIndirect(int32_t topology, int32_t buffer, uint32_t offset) override;
    static constexpr int32_t kMaxDrawStreams = 4;
    // --- Integration: how often a state request fell through the default tables to a state map ---
    uint64_t GetStateMapLookupCount() const { return m_StateMapLookups; }

private:
    void CreateStreams();
    void Command(uint32_t id);
    void Submit();
    // A late answer is waited for and taken (the worker reports a slow one). False when the
    // worker was given up (stuck in the driver): the ring then drops what is written, nothing
    // more is drawn, and every later wait is false at once.
    bool WaitForReply(const char* what);
    // Takes the worker's give-up: from now on nothing reaches the ring it may still hold.
    void LoseWorker();
    // While a display list is recorded, commands whose answer the caller waits for, and those
    // that must run once whatever replays follow, go into the live ring for the scope's life: a
    // recorded one would be answered only at a replay.
    class LiveRingScope
    {
    public:
        explicit LiveRingScope(GfxDeviceClient& client);
        ~LiveRingScope();
        LiveRingScope(const LiveRingScope&) = delete;
        LiveRingScope& operator=(const LiveRingScope&) = delete;

    private:
        GfxDeviceClient& m_Client;
        InterThreadStream* m_Saved;
    };

    // --- Resources ---
    friend class ThreadedDynamicVBO;
    GfxBuffer* CreateBufferProxy(int32_t kind);
    // Frees the vertex declaration proxies; from the destructor.
    void DestroyResourceProxies();
    // The backend's identifier of a compute constant buffer; while the calling thread holds it.
    int32_t ResolveComputeConstantBuffer(int32_t identifier) const;
    class ThreadedVertexDeclarationCache* m_DeclarationCache = nullptr;
    bool m_RandomWriteTarget = false;

    uint32_t m_Flags;
    GfxDevice* m_Backend = nullptr;
    GfxDeviceWorker* m_Worker = nullptr;
    InterThreadStream* m_Stream = nullptr;
    bool m_Threaded;
    bool m_Serialising;
    bool m_PresentPending = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_ScissorEnabled = false;
    int32_t m_OwnershipCount = 0;
    // The worker was given up (WaitForReply).
    bool m_WorkerLost = false;
    // Where the worker writes the answers of the synchronous calls and what it reads and fills
    // for them: the client's, not the caller's, which the caller may free once a given-up call
    // returned. The caller's values go in before the command and come back after the answer.
    // An allocation of its own, so that it can stay with a worker that never comes back.
    struct ReplyArea
    {
        uint8_t result = 0;
        GpuProgram* program = nullptr;
        uint32_t tileSize[2] = {1, 1};
        std::vector<uint8_t> bytes;
        std::string source;
        GpuProgramOutput output;
        ComputeKernelResources kernel;
        std::vector<ComputeConstantBufferParam> constantBuffers;
        std::vector<ComputeUniformParam> uniforms;
    };
    ReplyArea* m_Reply;
    // Unsigned so that they wrap as the worker's counters do.
    uint32_t m_FenceCount = 0;
    uint32_t m_PresentCount = 0;
    uint64_t m_CommandCount = 0;
    double m_WriterWaitAtFrameStart = 0.0;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
    RectInt m_Viewport;
    RectInt m_Scissor;

    // --- Shaders ---
    // Recorder 0 writes the live ring (none when not threaded); recorder 1 a growable stream of
    // its own while a list is recorded.
    DisplayListRecorder m_Recorders[2];
    DisplayListRecorder* m_CurrentRecorder = &m_Recorders[0];
    int32_t m_RecordingDepth = 0;
    GpuProgramParamsStream m_ValueScratch;
    void CloseRecorders();
    // States, transforms, surfaces, targets, frames and queries (GfxDeviceClientStates.cpp).
    void CreateSurfaceProxies();
    // Binds the default tables' and the back-buffer proxies' real objects, on this thread.
    void CreateDefaultStates();
    void TrackClear(uint32_t clearFlags);
    void ResetBackBufferLoadStates();
    enum : uint32_t
    {
        kTransformDirtyWorld = 1,
        kTransformDirtyView = 2,
        kTransformDirtyProjection = 4,
        kTransformDirtyAll = 7,
    };
    using DepthKey = std::pair<bool, int32_t>;
    ClientBlendState m_DefaultBlend[kDefaultBlendStates];
    ClientDepthState m_DefaultDepth[kDefaultDepthStates];
    ClientRasterState m_DefaultRaster[kDefaultRasterStates];
    bool m_UseDefaultStates = true;
    // Every other state handed out, by its compared description; a proxy lives in its map entry,
    // so its address holds until the client goes.
    std::map<std::array<uint8_t, 12>, ClientBlendState> m_BlendStates;
    std::map<DepthKey, ClientDepthState> m_DepthStates;
    std::map<std::array<uint8_t, 12>, ClientStencilState> m_StencilStates;
    std::map<std::array<uint8_t, 12>, ClientRasterState> m_RasterStates;
    uint64_t m_StateMapLookups = 0;
    // The world-view product, made when asked after the world or the view changed.
    mutable Matrix4x4f m_WorldView;
    mutable uint32_t m_TransformDirty = kTransformDirtyAll;
    ClientRenderSurface* m_ActiveColor[RenderTargetSetup::kMaxColorSurfaces] = {};
    ClientRenderSurface* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 1;
    int32_t m_ActiveFace = -1;
    uint64_t m_DeviceKey = 0;
};

// The one constructor of device clients. Flag 4 gives the backend itself (made by the factory);
// otherwise logs "GfxDevice: creating device client; threaded=%i\n" and makes a client: with flag 8
// one without backend or worker; else its worker makes the backend through the factory (null
// when the factory has none for the renderer: no client, no thread) and, with flag 1 and without
// flag 0x10, starts the worker thread.
GfxDevice* CreateGfxDeviceClient(int32_t renderer, uint32_t flags, RealGfxDeviceFactory makeBackend);
