/*
 * Declares the device double that the graphics suites run against in place of a real backend. A
 * test, or the client and worker under test, calls the device operations, and the test then reads
 * back what arrived through calls, CallsOf, CallNames, draws and BufferBytes. Public fields such
 * as valid and bufferWritesSucceed set the answers beforehand, so failure paths can be reached
 * without real hardware. ClearCalls separates set-up from the part being checked, while the
 * buffers and device state live on across it.
 */
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <vector>

// One call of a device operation: its place in the table, its name and its arguments as text
// (numbers as written, pointers as addresses or "null", records by their fields).
struct GfxDeviceCall
{
    int32_t slot;
    // Tests look calls up by this exact text, as in CallsOf("SetBufferName"), so it has to match
    // the operation's name letter for letter.
    std::string name;
    // Suited to substring searches: a name argument appears in double quotes, so a test looks for
    // "Spline" with its quotes, and a pointer can be found by formatting the same address with %p.
    std::string arguments;
    // The thread that made the call.
    std::thread::id thread;
};

// A complete threadable device for tests: every operation of the table records its call with its
// arguments, then does what the base does, or for the operations a backend supplies, the least a
// real device would (it keeps one state object per distinct description, matrices, viewport,
// scissor, switches, targets and the frame flag; makes plain buffers on the live lists; presents
// by counting). Main thread.
class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    // Explicit, so a bare renderer number does not turn into a device by accident. Derived test
    // devices inherit this constructor through using declarations, so a change to its parameters
    // reaches them and the factories that pass a renderer.
    explicit RecordingGfxDevice(int32_t renderer = kGfxRendererOpenGLES3x);
    ~RecordingGfxDevice() override;

    void InvalidateState() override;
    void BeforePluginEvent() override;
    void AfterPluginEvent() override;
    int32_t GetAPILevel() const override;
    void SetMaxBufferedFrames(int32_t frames) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;
    // Equal descriptions yield the same object, so state pointers can be compared for identity.
    // The object belongs to the device and must not be deleted or used after it.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetStencilRefBits(uint32_t bits) override;
    void SetSRGBWrite(bool enabled) override;
    bool GetSRGBWrite() override;
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override;
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // Returned by value, since it is the product of two matrices and no member stores it. The
    // getters below return references and therefore need members that outlive the call.
    Matrix4x4f GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLConventions, bool invertY) const override;
    void SetLODFade(float fade) override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(int32_t shaderType, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureId texture, const GfxTextureParams& params) override;
    void SetShaderProperties(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramOutput& output) override;
    // The array bounds in these parameters are not enforced by the language, which passes plain
    // pointers. A caller has to supply kShaderTypeCount entries in both arrays, indexed by shader
    // type.
    void SetShadersMainThread(const GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount]) override;
    // Answers from activeShaderStages: with the mask 0x5, shader types 0 and 2 are active and type
    // 1 is not.
    bool IsShaderActive(int32_t shaderType) const override;
    void DestroySubProgram(SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void CreateConstantBuffer(int32_t name, int32_t size) override;
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    // Null data with a size still gives the buffer that many bytes: after a call with size 12 and
    // no data, BufferBytes reports 12 bytes. Tests use this to size a buffer before writing into
    // it.
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override;
    // Yields null when bufferWritesSucceed is false, so a caller has to check the result before
    // writing. On success the pointer leads into the buffer's own bytes and is good only until
    // those are resized or freed.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // Gives null here. A test that needs a declaration to compare uses a derived device that calls
    // this version for the record and then returns an object of its own.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    // The call goes to draws as well as to calls. The arrays are copied because the caller may
    // reuse or free them as soon as this returns, long before a test looks at them.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channels) override;
    void ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count) override;
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count,
                                        int32_t topology, DynamicVBOChunkHandle* outChunk) override;
    void SyncGeometryJob(GeometryJobFence fence) override;
    void SyncAllGeometryJobs() override;
    void AddStaticBatchStats(int32_t primitives, int32_t vertices, int32_t objects) override;
    void BeginDynamicBatch(const VertexChannelsLayout& layout, uint32_t channels, int32_t stride,
                           VertexDeclaration* declaration, int32_t maxVertices, int32_t maxIndices,
                           int32_t topology) override;
    void DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, int32_t firstVertex, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, uint32_t options) override;
    void EndDynamicBatch(int32_t transformType) override;
    void AddDynamicBatchStats(int32_t primitives, int32_t vertices, int32_t objects) override;
    void AddSetPassCall() override;
    void ReleaseSharedVertexData(ThreadSharedObject* object) override;
    void ReleaseSharedTextureData(ThreadSharedObject* object) override;
    void ReleaseAsyncCommandArgs(ThreadSharedObject* object) override;
    GfxSkinPoseBuffer* CreateSkinPoseBuffer() override;
    void DeleteSkinPoseBuffer(GfxSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GfxSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount) override;
    void SkinOnGPU(const SkinMeshInfo& skin) override;
    // The whole setup is kept in m_Targets, which later answers the questions about the active
    // targets.
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* CreateRenderColorSurface(TextureId texture, int32_t width, int32_t height, int32_t depth,
                                                int32_t samples, int32_t dimension, int32_t colorFormat,
                                                int32_t createFlags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureId texture, int32_t width, int32_t height, int32_t samples,
                                                int32_t dimension, int32_t depthFormat, int32_t createFlags) override;
    // Taken by reference to the pointer, so the callee can change the caller's variable. Pass the
    // variable that holds the surface and not a temporary copy, or the caller keeps the old value.
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void ResetClearedFlagOfActiveTargets() override;
    void ResetClearedFlag(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    // Answered directly from the last setup without a call to Record, so asking for the face
    // leaves no entry in calls.
    int32_t GetActiveCubemapFace() const override { return m_Targets.cubemapFace; }
    int32_t GetActiveRenderTargetWidth() const override;
    int32_t GetActiveRenderTargetHeight() const override;
    RenderSurfaceBase* GetBackBufferColorSurface() const override;
    RenderSurfaceBase* GetBackBufferDepthSurface() const override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    int32_t GetRenderSurfaceRecordSize() const override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int32_t colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const override;
    bool IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat,
                                   int32_t depthFormat) const override;
    void HintRenderSurface(RenderSurfaceBase* surface, int32_t mode, int32_t face) override;
    TextureId CreateTextureID() override;
    void FreeTextureID(TextureId texture) override;
    void RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureId id) override;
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
    std::pair<int32_t, int32_t> CreateSparseTexture(TextureId texture, int32_t width, int32_t height, int32_t format,
                                                    int32_t mipCount) override;
    void UploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data,
                                 size_t size, int32_t rowPitch) override;
    bool ResetsStatsAfterFrame() const override;
    void BeginFrame() override;
    void EndFrame() override;
    // Nothing is shown; the frame is counted in presentedFrames, which is what a test checks.
    void PresentFrame() override;
    void PresentFrameTo(RenderSurfaceBase* surface) override;
    void AdvanceDynamicVBOFrame(uint32_t frame) override;
    // Answers with the valid field. Turning that off makes the worker drop work such as a
    // committed dynamic chunk and its draw.
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ReservedSlot123() override;
    void FinishRendering() override;
    int32_t InsertCPUFence() override;
    int32_t GetNextCPUFence() override;
    void WaitOnCPUFence(int32_t fence) override;
    void AcquireContextOwnership() override;
    void ReleaseContextOwnership() override;
    void ImmediateShape(int32_t shape, float x, float y, float z, float size) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t mode, const ShaderChannelBindings* bindings) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override;
    void ReservedSlot142() override;
    void SetActiveContext(void* context) override;
    void ResetFrameStats() override;
    void BeginStatsTimer() override;
    void EndStatsTimer() override;
    void SaveStats() override;
    void RestoreStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureId texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void ReloadResources() override;
    void FlushCommands() override;
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureId texture) override;
    void IssuePluginEvent(int32_t event) override;
    void IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event) override;
    int32_t CreateComputeBufferID() override;
    void FreeComputeBufferID(int32_t buffer) override;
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
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& parameter, size_t byteSize,
                           const void* data) override;
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* identifiers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindPoints) override;
    void UpdateComputeResources(const ComputeResourceBindings& resources) override;
    void PrepareComputeProgram(ComputeProgram*& program) override;
    void DispatchComputeProgram(ComputeProgram* program, int32_t x, int32_t y, int32_t z) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(int32_t topology, int32_t buffer, uint32_t offset) override;
    void SetStereoTarget(int32_t eye) override;
    void NotifyHost1(int32_t value) override;
    void NotifyHost2(int32_t value) override;
    void NotifyHost3(int32_t value) override;
    int32_t ReservedQuery190() override;
    uint64_t GetDeviceKey() const override;
    int32_t ReservedQuery192() override;
    bool SetActiveDisplay(int32_t display) override;
    void ProcessAsyncUploads(int32_t timeSliceMs, int32_t budget) override;
    void WaitForAsyncUpload(int32_t ignored, const void* request, int32_t stamp, int32_t budget) override;
    void CopyBuiltinParamsFrom(const GfxDevice& other) override;
    void ExecuteAsync(GfxAsyncFunction function, void* argument, JobFence* fence) override;
    // With dynamicVBOMode 0 there is no buffer to return, so callers have to cope with a device
    // that lacks one.
    DynamicVBO* CreateDynamicVBO() override;
    void OnDeviceCreated(bool onWorkerThread) override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override;

    // The recorded calls' names, in order; with a filter only those names.
    std::vector<std::string> CallNames() const;
    // Useful for checking the order of a few operations while ignoring the queries and bookkeeping
    // calls made between them.
    std::vector<std::string> CallNames(const std::vector<std::string>& only) const;
    // The calls of one operation, in order.
    std::vector<GfxDeviceCall> CallsOf(const std::string& name) const;
    // Empties both records and nothing else: live buffers, state, targets, the answer flags and
    // presentedFrames keep their values. References to earlier entries of calls or draws are
    // invalid afterwards, so take copies first if they are still needed.
    void ClearCalls()
    {
        calls.clear();
        draws.clear();
    }

    // The record every call goes to; recording can be paused.
    mutable std::vector<GfxDeviceCall> calls;
    // While this is false, operations still take effect on the device; they just leave no entry in
    // calls.
    bool recording = true;
    // What the device answers.
    bool valid = true;
    // These answers start out as those of a healthy device, so a test changes just the one whose
    // failure it wants to see. A test that turns one off should turn it back on before tear-down
    // work reaches the device.
    bool recovers = true;
    bool resetsStatsAfterFrame = true;
    bool surfacesSucceed = true;
    // Buffers keep their bytes; BeginBufferWrite maps them unless this is false.
    bool bufferWritesSucceed = true;
    // The stages IsShaderActive reports, one bit per shader type.
    uint32_t activeShaderStages = 0;
    // The dynamic vertex buffer the device makes: 0 none, else a GenericDynamicVBO of this mode.
    int32_t dynamicVBOMode = 1;
    // Handed on to the dynamic buffer the device makes, so a value set after that buffer exists
    // does not reach it.
    uint32_t dynamicVBOMinVertexBytes = 0;
    uint32_t dynamicVBOMinIndexBytes = 0;
    // What it was asked.
    ColorRGBAf lastClearColor;
    // The last setup SetRenderTargets was given, load and store actions included.
    const RenderTargetSetup& GetLastRenderTargetSetup() const { return m_Targets; }
    // Every DrawBuffers call with its streams and ranges copied.
    struct Draw
    {
        // Null for a draw without indices. The pointer is not owned and can outlive its buffer, so
        // read the contents through BufferBytes while the buffer is still alive.
        GfxBuffer* indexBuffer;
        // The entries are copies, but the buffer pointers in them are the ones the caller passed.
        // Behind a threaded client those are the backend's buffers and not the client's proxies,
        // so compare them with RealBufferOf.
        std::vector<VertexStreamSource> streams;
        // In the order given; one call with two ranges is one Draw with two entries here, not two
        // draws.
        std::vector<DrawBuffersRange> ranges;
        // Compared by address, and null when the caller passed null.
        VertexDeclaration* declaration;
        // The channel mask as it was passed, for example 0x5 for bits 0 and 2.
        uint32_t channels;
    };
    // Cleared together with calls by ClearCalls. A reference to an entry is invalidated when a
    // further draw makes the vector grow.
    std::vector<Draw> draws;
    // Runs on for the life of the device, since ClearCalls leaves it alone; compare against a
    // value taken earlier when counting frames of one stretch.
    int32_t presentedFrames = 0;

    // The device's surface record: the head and one field of its own.
    struct RecordedSurface : RenderSurfaceBase
    {
        // Lies behind the shared head, so code that allocates or copies a surface record by the
        // size of RenderSurfaceBase would lose it. That makes a wrong record size visible to a
        // test.
        int32_t backendField;
    };

    // A buffer with its bytes.
    struct RecordedBuffer : GfxBuffer
    {
        // Owned by the buffer. Resizing may move the storage, which invalidates a pointer obtained
        // from BeginBufferWrite but not the pointer to this vector.
        std::vector<uint8_t> bytes;
    };
    // The bytes of a buffer this device made; null for any other.
    std::vector<uint8_t>* BufferBytes(GfxBuffer* buffer)
    {
        // Membership is checked before the cast because static_cast does no check of its own, and
        // the pointer may be a client proxy of another type. A proxy or null gives null; pass
        // RealBufferOf(proxy) to reach the bytes behind a proxy.
        return m_Buffers.count(buffer) != 0 ? &static_cast<RecordedBuffer*>(buffer)->bytes : nullptr;
    }

private:
    // Takes any mix of argument types and turns them into the text of one GfxDeviceCall. It is
    // const because const queries such as GetViewport record themselves too, which is also why
    // calls is mutable.
    template <class... Args>
    void Record(int32_t slot, const char* name, const Args&... args) const;
    // The kind tells vertex from index buffers, so that each turns up under the right constant in
    // GetLiveBuffers.
    GfxBuffer* MakeBuffer(int32_t kind);
    // A freed buffer must leave m_Buffers as well, or BufferBytes would follow a pointer to freed
    // memory.
    void FreeBuffer(GfxBuffer* buffer);

    // State objects are handed out by address. A deque keeps the addresses of its elements when
    // more are added at the end, where a vector would move them and leave callers with dangling
    // pointers. The same holds for the three containers below.
    std::deque<DeviceBlendState> m_BlendStates;
    std::deque<DeviceDepthState> m_DepthStates;
    std::deque<DeviceStencilState> m_StencilStates;
    std::deque<DeviceRasterState> m_RasterStates;
    // These switches start off, so a getter asked before the matching setter answers false.
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_ScissorEnabled = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    // Kept as members because GetWorldMatrix, GetViewMatrix and GetProjectionMatrix return
    // references, which must stay valid after the call.
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    // Separate from m_Projection because the two are queried independently: one is the matrix as
    // set, the other its form for the device's conventions.
    Matrix4x4f m_DeviceProjection;
    // A copy of the setup, though the surfaces it names are still owned elsewhere.
    // GetLastRenderTargetSetup exposes it and GetActiveCubemapFace reads it.
    RenderTargetSetup m_Targets;
    // Holds the buffers made here and still alive. Only RecordedBuffer objects may be inserted,
    // because BufferBytes relies on membership alone to justify its cast.
    std::set<GfxBuffer*> m_Buffers;
};
