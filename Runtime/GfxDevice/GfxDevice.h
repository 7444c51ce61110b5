#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ImmediateModeRenderer.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Plugins/PluginInterfaces.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

// Renderer kinds of the devices. Native plugins and stored settings see these numbers.
enum GfxDeviceRenderer : int32_t
{
    // No real backend; no device is made for it.
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    // Desktop core profile, served by the OpenGL ES device; never chosen on the phone.
    kGfxRendererOpenGLCore = 17,
};

// The renderer kind for the rendering API the shell selected (2 ES 2, 3 ES 3, 4 Metal).
int32_t GfxRendererFromShellAPI(int32_t api);

// The optional object the host hangs on the device for its three notifications (NotifyHost1-3).
struct GfxDeviceHostHooks
{
    void (*notify12)(int32_t value) = nullptr;
    void (*notify13)(int32_t value) = nullptr;
    void (*notify14)(int32_t value) = nullptr;
};
void SetGfxDeviceHostHooks(const GfxDeviceHostHooks* hooks);

// The graphics device: the one object through which the engine talks to the GPU. The virtual
// operations are declared in their fixed table order, which every backend and the recording front
// end implement; the base holds what every backend shares (the built-in shader parameter block,
// the frame statistics, the render-state overrides, the back-buffer records, the immediate-mode
// renderer, the live-buffer lists, the default vertex streams) and implements the operations that
// are written once. One thread drives a device at a time; the device takes no locks.
class GfxDevice : public IPluginEventDevice
{
public:
    explicit GfxDevice(int32_t renderer);
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // The table, in order.
    virtual ~GfxDevice();
    virtual void InvalidateState();
    // Around native plugin code that runs on the device's context.
    virtual void BeforePluginEvent() { InvalidateState(); }
    virtual void AfterPluginEvent() { InvalidateState(); }
    virtual int32_t GetAPILevel() const { return 0; }
    // How many frames the device may queue ahead of the display (-1: the platform's default).
    virtual void SetMaxBufferedFrames(int32_t frames) { m_MaxBufferedFrames = frames; }
    // flags: GfxClearFlags.
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) = 0;
    // Flips the projection vertically (rendering into a texture the other way up) and says so in
    // "_ProjectionParams".x; a repeated value changes nothing.
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void BlendBarrier() {}
    // Shared, deduplicated immutable state objects.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    // Backends add the global depth bias and apply a forced cull mode.
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    // Callers pass the reference ORed with the stencil reference bits.
    virtual void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) = 0;
    virtual void SetStencilRefBits(uint32_t bits) { m_StencilRefBits = bits; }
    virtual void SetSRGBWrite(bool enabled) = 0;
    virtual bool GetSRGBWrite() = 0;
    // The flag and the mode live in the base (InvalidateState clears them); backends store them
    // through StoreInvertCulling / StoreForcedCullMode and apply them.
    virtual void SetInvertCulling(bool invert) = 0;
    virtual void SetForceCullMode(int32_t cullMode) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() const = 0;
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    // Also sets the view-projection; the world becomes identity.
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual Matrix4x4f GetWorldViewMatrix() const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    // Turns a GL-style projection into the device's conventions (depth 0 ... w, optionally flipped).
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLConventions, bool invertY) const;
    // The cross-fade of level-of-detail groups, with its 16-step quantised form.
    virtual void SetLODFade(float fade);
    virtual void SetOddNegativeScale(bool oddNegativeScale) = 0;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;
    virtual void SetTextures(int32_t shaderType, int32_t count, const GfxTextureBinding* textures) = 0;
    virtual void SetTextureParams(TextureId texture, const GfxTextureParams& params) = 0;
    virtual void SetShaderProperties(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) { SetShaderProperties(properties); }
    // The program for a stored program type on the resource device's renderer, made by the
    // backend's registered factory; none for a type the device cannot use (an unrecognised type is
    // also reported). The caller owns it and gives it back through DestroyGpuProgram.
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramOutput& output);
    virtual void SetShadersMainThread(const GpuProgram* const programs[kShaderTypeCount],
                                      const GpuProgramParameters* const parameters[kShaderTypeCount]) = 0;
    // The same, for a device that must take the parameter values from the sheets (the material's
    // and the pass's global one) on the calling thread because it applies them later; others
    // read them themselves when they apply the programs.
    virtual void SetShadersWithProperties(const GpuProgram* const programs[kShaderTypeCount],
                                          GpuProgramParameters* const parameters[kShaderTypeCount],
                                          const ShaderPropertySheet* /*material*/,
                                          const ShaderPropertySheet* /*global*/)
    {
        const GpuProgramParameters* const* constParameters = parameters;
        SetShadersMainThread(programs, constParameters);
    }
    virtual bool IsShaderActive(int32_t shaderType) const = 0;
    virtual void DestroySubProgram(SubProgram* subProgram) = 0;
    // Deletes a program CreateGpuProgram made.
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void CreateConstantBuffer(int32_t /*name*/, int32_t /*size*/) {}
    // Backends link the buffers they make into their kind's live list (LinkBuffer).
    virtual GfxBuffer* CreateIndexBuffer() { return nullptr; }
    virtual GfxBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateBuffer(GfxBuffer* /*buffer*/, int32_t /*usage*/, int32_t /*mode*/, size_t /*size*/,
                              const void* /*data*/, uint32_t /*flags*/)
    {
    }
    // size 0: to the end.
    virtual void* BeginBufferWrite(GfxBuffer* /*buffer*/, size_t /*offset*/, size_t /*size*/) { return nullptr; }
    virtual void EndBufferWrite(GfxBuffer* /*buffer*/, size_t /*bytesWritten*/) {}
    // Backends unlink it first (UnlinkBuffer).
    virtual void DeleteBuffer(GfxBuffer* /*buffer*/) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& /*layout*/) { return nullptr; }
    virtual void DrawBuffers(GfxBuffer* /*indexBuffer*/, const VertexStreamSource* /*vertexStreams*/,
                             int32_t /*streamCount*/, const DrawBuffersRange* /*ranges*/, int32_t /*rangeCount*/,
                             VertexDeclaration* /*declaration*/, uint32_t /*channels*/)
    {
    }
    // Geometry jobs fill memory the device mapped for them on job-system workers; the device
    // waits for them before the memory is unmapped or drawn. Without a job system they run at once.
    virtual void ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count);
    // All jobs share one chunk of the dynamic buffer, its stride the least common multiple of
    // theirs; each job's vertices start at a multiple of its own stride.
    virtual void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count,
                                                int32_t topology, DynamicVBOChunkHandle* outChunk);
    // A fence no longer held (synced, or stale) does nothing.
    virtual void SyncGeometryJob(GeometryJobFence fence);
    virtual void SyncAllGeometryJobs();
    virtual void AddStaticBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
    {
        m_Stats.staticBatch.Add(1, objects, primitives, vertices);
    }
    // Small meshes copied, already in world space, into one dynamic-buffer chunk and drawn at
    // EndDynamicBatch. Quads are drawn as triangles. A mesh that does not fit what the batch asked
    // for is left out; everything is ignored when the chunk was refused. A mesh's vertices are
    // laid out as the batch's layout at its stride, from firstVertex on; its indices name its own
    // vertices and are rebased (CopyBatchIndices). Options 0x10: normals through the inverse
    // transpose (a scaled transform).
    virtual void BeginDynamicBatch(const VertexChannelsLayout& layout, uint32_t channels, int32_t stride,
                                   VertexDeclaration* declaration, int32_t maxVertices, int32_t maxIndices,
                                   int32_t topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, int32_t firstVertex,
                                  int32_t vertexCount, const uint16_t* indices, int32_t indexCount, uint32_t options);
    virtual void EndDynamicBatch(int32_t transformType);
    virtual void AddDynamicBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
    {
        m_Stats.dynamicBatch.Add(1, objects, primitives, vertices);
    }
    virtual void AddSetPassCall() { ++m_Stats.setPassCalls; }
    virtual void ReleaseSharedVertexData(ThreadSharedObject* object);
    virtual void ReleaseSharedTextureData(ThreadSharedObject* object);
    virtual void ReleaseAsyncCommandArgs(ThreadSharedObject* object);
    virtual GfxSkinPoseBuffer* CreateSkinPoseBuffer() { return nullptr; }
    virtual void DeleteSkinPoseBuffer(GfxSkinPoseBuffer* /*buffer*/) {}
    virtual void UpdateSkinPoseBuffer(GfxSkinPoseBuffer* /*buffer*/, const Matrix4x4f* /*poses*/, int32_t /*boneCount*/)
    {
    }
    virtual void SkinOnGPU(const SkinMeshInfo& /*skin*/) {}
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    // A record is returned even when the backend fails; kSurfaceCreateFailed is then set.
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureId texture, int32_t width, int32_t height, int32_t depth,
                                                        int32_t samples, int32_t dimension, int32_t colorFormat,
                                                        int32_t createFlags);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureId texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t dimension, int32_t depthFormat,
                                                        int32_t createFlags);
    // Null and back-buffer records are left alone; otherwise the surface goes and the pointer is
    // cleared.
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* /*color*/, RenderSurfaceBase* /*depth*/) {}
    virtual void DiscardContents(RenderSurfaceBase*& surface) = 0;
    virtual void ResetClearedFlagOfActiveTargets() {}
    virtual void ResetClearedFlag(RenderSurfaceBase* /*surface*/) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int32_t GetActiveRenderTargetCount() const = 0;
    // The cube face of the active targets, -1 for none.
    virtual int32_t GetActiveCubemapFace() const { return -1; }
    virtual int32_t GetActiveRenderTargetWidth() const;
    virtual int32_t GetActiveRenderTargetHeight() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    // Copies each given record over the device's own back-buffer record and marks it as one; the
    // given records stay the caller's.
    virtual void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    virtual int32_t GetRenderSurfaceRecordSize() const = 0;
    // A zeroed record of the backend's size with samples 1.
    virtual RenderSurfaceBase* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int32_t colorFormat) = 0;
    virtual bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const;
    // Render textures retry smaller sizes while this is false.
    virtual bool IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat,
                                           int32_t depthFormat) const;
    virtual void HintRenderSurface(RenderSurfaceBase* surface, int32_t mode, int32_t face) = 0;
    // Identifiers from process-wide counters starting at 1; never reused.
    virtual TextureId CreateTextureID();
    virtual void FreeTextureID(TextureId /*texture*/) {}
    // External textures, found through the texture-id map.
    virtual void RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension);
    // True when the native object names a texture of this device's current context, so that it may
    // be adopted. A device that cannot tell knows none.
    virtual bool IsKnownNativeTexture(void* /*nativeTexture*/) const { return false; }
    virtual void UnregisterNativeTexture(TextureId id);
    virtual void UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                 int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                 int32_t colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                        const RectInt& region, int32_t format, int32_t colorSpace) = 0;
    virtual void UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                   int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                   int32_t colorSpace) = 0;
    virtual void UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                 int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureId texture) = 0;
    // The tile size in pixels; {1, 1} where nothing is sparse. The device client carries it as its
    // synchronous QueryTextureUpload command, and the tile upload below as UploadTextureSubDataRaw
    // (null data releases the tile's pages).
    virtual std::pair<int32_t, int32_t> CreateSparseTexture(TextureId /*texture*/, int32_t /*width*/,
                                                            int32_t /*height*/, int32_t /*format*/,
                                                            int32_t /*mipCount*/)
    {
        return {1, 1};
    }
    virtual void UploadSparseTextureTile(TextureId /*texture*/, int32_t /*tileX*/, int32_t /*tileY*/, int32_t /*mip*/,
                                         const uint8_t* /*data*/, size_t /*size*/, int32_t /*rowPitch*/)
    {
    }
    // True: the player loop resets the frame counters after the frame; false: before its work.
    virtual bool ResetsStatsAfterFrame() const = 0;
    // Backends set and clear the frame flag (SetInsideFrame).
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // Hands the frame to the shell.
    virtual void PresentFrame() = 0;
    // The frame renderer presents through this one; none: the back buffer.
    virtual void PresentFrameTo(RenderSurfaceBase* /*surface*/) { PresentFrame(); }
    // The dynamic vertex buffer (made on first use) is told a new frame began.
    virtual void AdvanceDynamicVBOFrame(uint32_t frame);
    // False after a lost context or surface; HandleInvalidState tries to recover (false: the
    // frame is skipped).
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ReservedSlot123() {}
    // Waits until everything submitted has been drawn.
    virtual void FinishRendering() = 0;
    virtual int32_t InsertCPUFence() { return 0; }
    virtual int32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(int32_t /*fence*/) {}
    virtual void AcquireContextOwnership() {}
    virtual void ReleaseContextOwnership() {}
    // Debug solids through the immediate-mode slots: 0 a cube of edge 2 * size, 1 a dodecahedron
    // around the sphere of radius size; any other shape is reported and draws nothing.
    virtual void ImmediateShape(int32_t shape, float x, float y, float z, float size);
    // Immediate mode: forwarded to the device's immediate-mode renderer.
    virtual void ImmediateVertex(float x, float y, float z) { m_Immediate->Vertex(x, y, z); }
    virtual void ImmediateNormal(float x, float y, float z) { m_Immediate->Normal(x, y, z); }
    virtual void ImmediateColor(float r, float g, float b, float a) { m_Immediate->Color(r, g, b, a); }
    virtual void ImmediateTexCoordAll(float x, float y, float z) { m_Immediate->TexCoordAll(x, y, z); }
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z) { m_Immediate->TexCoord(unit, x, y, z); }
    virtual void ImmediateBegin(int32_t mode, const ShaderChannelBindings* bindings)
    {
        m_Immediate->Begin(mode, bindings);
    }
    virtual void ImmediateEnd() { m_Immediate->End(); }
    // RGBA8 rows from the bottom.
    virtual bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                               int32_t destX, int32_t destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                                       int32_t width, int32_t height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void ReservedSlot142() {}
    // 1: the device's main context.
    virtual void SetActiveContext(void* /*context*/) {}
    // The frame's counters start again; the screen estimate and the timer stay.
    virtual void ResetFrameStats() { m_Stats.ResetFrameCounters(); }
    virtual void BeginStatsTimer() { m_Stats.BeginTimer(); }
    virtual void EndStatsTimer() { m_Stats.EndTimer(); }
    // A pass that must not count (a preview) saves the counters first and restores them after.
    virtual void SaveStats() { m_SavedStats.CopySavedFields(m_Stats); }
    virtual void RestoreStats() { m_Stats.CopySavedFields(m_SavedStats); }
    virtual void SynchronizeStats() {}
    virtual void SetGlobalDepthBias(float bias, float slopeBias)
    {
        m_GlobalDepthBias = bias;
        m_GlobalSlopeDepthBias = slopeBias;
    }
    // Debug labels.
    virtual void SetTextureName(TextureId /*texture*/, const char* /*name*/) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* /*surface*/, const char* /*name*/) {}
    virtual void SetBufferName(GfxBuffer* /*buffer*/, const char* /*name*/) {}
    virtual void SetGpuProgramName(GpuProgram* /*program*/, const char* /*name*/) {}
    // Re-creates device resources after a context loss.
    virtual void ReloadResources() = 0;
    virtual void FlushCommands() {}
    // The format a render texture asking for the default (7) gets.
    virtual int32_t GetDefaultRTFormat() const { return 0; }
    virtual int32_t GetDefaultHDRRTFormat() const { return 2; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureId /*texture*/) { return nullptr; }
    // Every native plugin's render-event function with the event, each between BeforePluginEvent
    // and AfterPluginEvent (through the installed device); the callback form runs one function.
    virtual void IssuePluginEvent(int32_t event);
    virtual void IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event);
    virtual int32_t CreateComputeBufferID();
    virtual void FreeComputeBufferID(int32_t /*buffer*/) {}
    virtual void SetComputeBufferData(int32_t /*buffer*/, const void* /*data*/, size_t /*size*/) {}
    virtual void GetComputeBufferData(int32_t /*buffer*/, void* /*destination*/, size_t /*size*/) {}
    virtual void CopyComputeBufferCount(int32_t /*source*/, int32_t /*destination*/, uint32_t /*offset*/) {}
    // index 0-7.
    virtual void SetRandomWriteTargetTexture(int32_t /*index*/, TextureId /*texture*/) {}
    virtual void SetRandomWriteTargetBuffer(int32_t /*index*/, int32_t /*buffer*/) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasRandomWriteTargets() const { return false; }
    virtual ComputeProgram* CreateComputeProgram(const uint8_t* /*code*/, size_t /*size*/) { return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgram*& /*program*/) {}
    // Fills the kernel's tables from the program, appending to the shader's constant buffers and
    // uniforms; updateOnly rewrites the bindings of entries already there.
    virtual void ResolveComputeProgramResources(ComputeProgram* /*program*/, ComputeKernelResources* /*kernel*/,
                                                std::vector<ComputeConstantBufferParam>* /*constantBuffers*/,
                                                std::vector<ComputeUniformParam>* /*uniforms*/, bool /*updateOnly*/)
    {
    }
    virtual void CreateComputeConstantBuffers(int32_t /*count*/, const uint32_t* /*sizes*/, int32_t* /*outIdentifiers*/)
    {
    }
    // Each identifier is set to 0.
    virtual void DestroyComputeConstantBuffers(int32_t /*count*/, int32_t* /*identifiers*/) {}
    virtual void CreateComputeBuffer(int32_t /*identifier*/, size_t /*count*/, size_t /*stride*/, uint32_t /*flags*/) {}
    virtual void DestroyComputeBuffer(int32_t /*identifier*/) {}
    virtual void SetComputeUniform(ComputeProgram* /*program*/, const ComputeUniformParam& /*parameter*/,
                                   size_t /*byteSize*/, const void* /*data*/)
    {
    }
    virtual void UpdateComputeConstantBuffers(int32_t /*count*/, const int32_t* /*identifiers*/, uint32_t /*dirtyMask*/,
                                              const uint8_t* /*data*/, const uint32_t* /*sizes*/,
                                              const uint32_t* /*offsets*/, const int32_t* /*bindPoints*/)
    {
    }
    virtual void UpdateComputeResources(const ComputeResourceBindings& /*resources*/) {}
    virtual void PrepareComputeProgram(ComputeProgram*& /*program*/) {}
    virtual void DispatchComputeProgram(ComputeProgram* /*program*/, int32_t /*x*/, int32_t /*y*/, int32_t /*z*/) {}
    virtual void DrawNullGeometry(int32_t /*topology*/, int32_t /*vertexCount*/, int32_t /*instanceCount*/) {}
    virtual void DrawNullGeometryIndirect(int32_t /*topology*/, int32_t /*buffer*/, uint32_t /*offset*/) {}
    // Per eye on stereo displays.
    virtual void SetStereoTarget(int32_t /*eye*/) {}
    virtual void NotifyHost1(int32_t value);
    virtual void NotifyHost2(int32_t value);
    virtual void NotifyHost3(int32_t value);
    virtual int32_t ReservedQuery190() { return 1; }
    // Mixed into cache keys by callers.
    virtual uint64_t GetDeviceKey() const { return 0; }
    virtual int32_t ReservedQuery192() { return 0; }
    // The display the next drawing goes to; true when the device switched its target for it.
    virtual bool SetActiveDisplay(int32_t /*display*/) { return false; }
    // Runs the asynchronous texture uploader for the time slice.
    virtual void ProcessAsyncUploads(int32_t timeSliceMs, int32_t budget);
    // Runs the uploader in 2 ms slices while the request's completion stamp still equals stamp.
    virtual void WaitForAsyncUpload(int32_t ignored, const void* request, int32_t stamp, int32_t budget);
    virtual void CopyBuiltinParamsFrom(const GfxDevice& other);
    // Waits for the fence (when set), then runs the function.
    virtual void ExecuteAsync(GfxAsyncFunction function, void* argument, JobFence* fence);
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    // Values the next draw alone uses (a draw batcher's pending properties).
    virtual void SetPerDrawProperties(const ShaderPropertySheet& properties) { SetShaderPropertiesCopied(properties); }

    // Not in the table.
    int32_t GetRenderer() const { return m_Renderer; }
    // Parameters must then be packed into blocks and handed over with SetShadersThreadable.
    bool IsThreadable() const { return m_Threadable; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecordingDisplayList() const { return m_RecordingDisplayList; }
    bool IsInitialised() const { return m_Initialised; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    uint32_t GetStencilRefBits() const { return m_StencilRefBits; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    bool GetInvertCulling() const { return m_InvertCulling; }
    int32_t GetForcedCullMode() const { return m_ForcedCullMode; }
    int32_t GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParams; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParams; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    ImmediateModeRenderer& GetImmediateModeRenderer() { return *m_Immediate; }
    // The frame the dynamic vertex buffer writes for.
    uint32_t GetDynamicVBOFrame() const { return m_DynamicVBOFrame; }
    // The dynamic vertex buffer, made on first use; null where the backend has none.
    DynamicVBO* GetDynamicVBO();
    // A fence for a geometry job's data record; SyncGeometryJob frees it.
    GeometryJobFence AllocateGeometryJobFence();
    bool IsGeometryJobFenceValid(GeometryJobFence fence) const;
    bool IsDynamicBatchActive() const { return m_Batch.active; }
    // The most indices one static-batch draw may take.
    static constexpr int32_t kMaxStaticBatchIndices = 0xC000;
    int32_t GetMaxStaticBatchIndices() const { return kMaxStaticBatchIndices; }
    // One colour and one depth surface as the target.
    void SetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // The back buffer becomes the active target again.
    void SetBackBufferActive() { SetRenderTarget(m_BackBufferColor, m_BackBufferDepth); }
    // The live buffers of a kind, most recently made first.
    std::vector<GfxBuffer*> GetLiveBuffers(int32_t kind) const;
    // The buffer the vertex-declaration code binds for a channel the mesh lacks: one buffer per
    // kind (1 normals and tangents, 0 everything else), of 8-byte elements, grown by powers of two.
    VertexStreamSource GetDefaultVertexStream(int32_t kind, int32_t vertexCount);
    // After a context loss: flag 4 reloads the textures, 2 reports that shaders cannot be
    // reloaded, 1 re-creates the render textures.
    void ReloadDeviceResources(uint32_t flags);
    // The six frustum planes (left, right, bottom, top, near, far) of the current view and
    // projection, kept for the code that culls against them (UpdateDeviceFrustumPlanes sets them).
    void SetFrustumPlanes(const Plane planes[6]);
    const Plane* GetFrustumPlanes() const { return m_FrustumPlanes; }

protected:
    // The plugin registry brackets plugin code with these.
    void BeginPluginEvent() final { BeforePluginEvent(); }
    void EndPluginEvent() final { AfterPluginEvent(); }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    void SetRecordingDisplayList(bool recording) { m_RecordingDisplayList = recording; }
    void SetInitialised() { m_Initialised = true; }
    // A backend that learns its level late (from the driver) says which renderer it is.
    void SetRenderer(int32_t renderer) { m_Renderer = renderer; }
    void StoreInvertCulling(bool invert) { m_InvertCulling = invert; }
    void StoreForcedCullMode(int32_t mode) { m_ForcedCullMode = mode; }
    void SetThreadable() { m_Threadable = true; }
    // A buffer the backend made goes in front of its kind's live list; before deletion it leaves.
    void LinkBuffer(GfxBuffer* buffer);
    static void UnlinkBuffer(GfxBuffer* buffer);
    // From the backend's destructor: the immediate-mode renderer and the default vertex streams go.
    void ReleaseSharedResources();
    // From the backend's destructor and its resource reload: the next GetDynamicVBO makes a new one.
    void ReleaseDynamicVBO();
    // Frees every surface record still alive, the back-buffer records included (from the
    // backend's destructor, while it can still destroy their platform objects).
    void FreeAllSurfaces();
    // For a device whose records stand in for another device's (the device client): its own
    // back-buffer records, made with AllocRenderSurface, and a record it stops keeping because
    // another thread frees it (false when the record was not kept).
    void SetBackBufferRecords(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    bool UntrackSurface(RenderSurfaceBase* surface) { return m_Surfaces.erase(surface) != 0; }
    // Where a backend packs the values it applies to the active program; kept across uses.
    GpuProgramParamsStream& GetShaderParamScratch() { return m_ShaderParamScratch; }
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;

private:
    struct DefaultStream
    {
        GfxBuffer* buffer = nullptr;
        int32_t elements = 0;
    };
    BuiltinShaderParamValues m_BuiltinParams;
    bool m_InsideFrame = false;
    bool m_RecordingDisplayList = false;
    bool m_Initialised = false;
    bool m_Threadable = false;
    DefaultStream m_DefaultStreams[2];
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    uint32_t m_StencilRefBits = 0;
    bool m_InvertProjection = false;
    bool m_InvertCulling = false;
    int32_t m_ForcedCullMode = -1;
    int32_t m_Renderer;
    int32_t m_MaxBufferedFrames = -1;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    Plane m_FrustumPlanes[6];
    std::unique_ptr<ImmediateModeRenderer> m_Immediate;
    DynamicVBO* m_DynamicVBO = nullptr;
    // The sentinels of the live-buffer lists, one per kind.
    GfxBuffer* m_LiveBuffers[kGfxBufferKindCount] = {};
    // Every record AllocRenderSurface made and DeallocRenderSurface has not freed.
    std::set<RenderSurfaceBase*> m_Surfaces;
    uint32_t m_DynamicVBOFrame = 0;
    GpuProgramParamsStream m_ShaderParamScratch;

    // The geometry jobs' fences and entries (GeometryJobTable.h), made with the device.
    void CompleteGeometryJob(struct GeometryJobEntry& entry);
    std::unique_ptr<struct GeometryJobTable> m_GeometryJobs;

    struct DynamicBatchState
    {
        bool active = false;
        int64_t startTicks = 0;
        VertexChannelsLayout layout{};
        uint32_t channels = 0;
        int32_t maxVertices = 0;
        int32_t maxIndices = 0;
        int32_t vertexCount = 0;
        int32_t indexCount = 0;
        int32_t objectCount = 0;
        int32_t topology = 0;
        DynamicVBOChunkHandle chunk;
        uint8_t* vertexCursor = nullptr;
        uint16_t* indexCursor = nullptr;
        int32_t stride = 0;
        VertexDeclaration* declaration = nullptr;
    };
    DynamicBatchState m_Batch;
};

// The texture subsystem's asynchronous upload queue, as the device runs it (ProcessAsyncUploads,
// WaitForAsyncUpload): the queue installs these at graphics start-up; without them nothing is
// queued.
struct AsyncUploadHooks
{
    void (*processUploads)(GfxDevice& device, int32_t timeSliceMs, int32_t budget) = nullptr;
    // True when the request's completion stamp differs from stamp.
    bool (*isRequestDone)(const void* request, int32_t stamp) = nullptr;
};
void SetAsyncUploadHooks(const AsyncUploadHooks* hooks);

// The texture subsystem's side of ReloadDeviceResources: every texture uploaded again, every
// render texture's surfaces made again. Installed at graphics start-up; without them there is
// nothing to reload.
struct DeviceResourceReloadHooks
{
    void (*reloadAllTextures)() = nullptr;
    void (*recreateAllRenderTextures)() = nullptr;
};
void SetDeviceResourceReloadHooks(const DeviceResourceReloadHooks* hooks);

// A viewport or scissor rectangle for a window whose origin is at the top: mirrored within height,
// clamped to the window's bottom edge; x and width stay.
RectInt FlipRectVertically(const RectInt& rect, int32_t height);

// A device whose operations may run on the graphics worker thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(int32_t renderer) : GfxDevice(renderer) { SetThreadable(); }
    // Refused: the threadable path is SetShadersThreadable.
    void SetShadersMainThread(const GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount]) override;
    virtual void OnDeviceCreated(bool /*onWorkerThread*/) {}
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                      const GpuProgramParameters* const parameters[kShaderTypeCount],
                                      const uint8_t* const parameterBuffers[kShaderTypeCount]) = 0;
};

// The lists the graphics device module defines for others to register into (the text module into
// the first two, the canvas and the cameras into the third): what holds device objects drops them
// when the device's objects were lost. No Linux event resets the device, so they run only when a
// device finds its context lost, and when tests reset it.
using GfxDeviceCallback = void (*)();
struct GfxDeviceCallbacks
{
    CallbackArray<GfxDeviceCallback> text1;
    CallbackArray<GfxDeviceCallback> text2;
    CallbackArray<GfxDeviceCallback> canvasAndCameras;
};
GfxDeviceCallbacks& GetGfxDeviceCallbacks();
// Runs the three lists in their order: the device reset. Main thread.
void InvokeGfxDeviceResetCallbacks();

// Sub-programs belong to the shader layer above, which registers how one is deleted; a device
// deletes those given to DestroySubProgram once the commands that use them have run (a direct
// device at once). Nothing registered: nothing can have been made, so nothing is deleted.
using SubProgramDeleter = void (*)(SubProgram* subProgram);
void SetSubProgramDeleter(SubProgramDeleter deleter);
void DeleteSubProgram(SubProgram* subProgram);

// The device, or null before graphics start-up and after shut-down.
GfxDevice* GetGfxDevicePtr();
GfxDevice& GetGfxDevice();
// The device behind a threaded front end when one is set, else the current device: for code that
// creates device resources or runs on the worker.
GfxDevice* GetRealGfxDevice();
GfxDevice* GetResourceGfxDevice();
// The next texture identifier of the process-wide counter that CreateTextureID draws from, for
// textures made while no device exists. Any thread.
TextureId TakeNextTextureID();
// Sets the real device and makes the calling thread its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwner();
// True when no real device is set, else whether the calling thread owns it.
bool IsRealGfxDeviceThreadOwner();
// Destroys the real device, if one is set; the current device answers again.
void DestroyRealGfxDevice();
// Installs the device the graphics start-up created (null: none). The caller keeps ownership.
void SetGfxDevice(GfxDevice* device);

// Makes a real device for the renderer kind, without the threaded front end; null when this
// platform has none for it. Defined by the platform's device library (MirelGfxDeviceGLES).
GfxDevice* CreateRealGfxDevice(int32_t renderer);
using RealGfxDeviceFactory = GfxDevice* (*)(int32_t renderer);

// Graphics start-up's device creation: the before-creation callbacks, the threading decision, the
// real device made directly by the factory, installed unless flags has kGfxCreateDontInstall, then
// the derived capabilities and the texture-id map. Null when no device could be made.
constexpr uint32_t kGfxCreateDirect = 4;
constexpr uint32_t kGfxCreateDontInstall = 0x20;
GfxDevice* CreateGfxDevice(int32_t renderer, uint32_t flags, RealGfxDeviceFactory makeRealDevice);
// Graphics start-up for the shell's rendering API, over this platform's devices (defined with them).
GfxDevice* CreateClientGfxDevice(int32_t shellAPI, uint32_t flags);
// Destroys the installed device and uninstalls it.
void DestroyGfxDevice();

// Whether a graphics device exists: false from process start until the device is created, and
// again once it is destroyed. Main thread.
bool IsGfxDeviceCreated();

// Called by the code that creates (true) and destroys (false) the device.
void SetGfxDeviceCreated(bool created);

// The process-wide threading mode of graphics (0 decide, 1 threaded, 2 never threaded) and the
// decision graphics start-up takes from it.
int32_t GetGfxThreadingMode();
void SetGfxThreadingMode(int32_t mode);
bool ShouldUseThreadedDevice(int32_t mode, int32_t processors, bool allowed);
