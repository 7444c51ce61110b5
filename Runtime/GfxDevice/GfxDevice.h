#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Plugins/PluginInterfaces.h"

#include <cstdint>
#include <vector>

// The engine's handle of a colour or depth surface it renders into. The backend derives its own
// record from it (the platform objects behind the surface); everything above the device sees only
// this head. Owned by the device that made it; main thread.
struct RenderSurfaceBase
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    bool colorSurface = true;
    bool dim2D = true;
    // The surface is (part of) the device's back buffer.
    bool backBuffer = false;
    // The engine texture the surface's image can be read from; 0 none.
    uint32_t textureID = 0;
};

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

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1u << 0,
    kGfxClearDepth = 1u << 1,
    kGfxClearStencil = 1u << 2,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};

// The graphics device: the frame bracket, the back buffer and the active render target, the
// matrices, the per-frame statistics and the few state switches the player loop uses. This is
// the common part; a backend (OpenGL ES) supplies the platform objects, the clear and the present.
// One instance per process (GetGfxDevice), created at graphics start-up for the shell's rendering
// API. Main thread only.
class GfxDevice : public IPluginEventDevice
{
public:
    explicit GfxDevice(int32_t renderer);
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
    virtual ~GfxDevice() = default;

    int32_t GetRenderer() const { return m_Renderer; }

    // Whether the device can render now; a lost device may be restored by HandleInvalidState.
    virtual bool IsValidState() { return true; }
    virtual bool HandleInvalidState() { return true; }

    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    bool IsInsideFrame() const { return m_InsideFrame; }

    // Waits until everything submitted has been drawn.
    virtual void FinishRendering() {}
    // Shows the frame (the backend hands it to the shell).
    virtual void PresentFrame() {}
    // Forgets every cached piece of platform state, for code that changed it behind the device;
    // the culling inversion and a forced cull mode go too.
    virtual void InvalidateState();
    // Around native plugin code that runs on the device's context.
    virtual void BeforePluginEvent() { InvalidateState(); }
    virtual void AfterPluginEvent() { InvalidateState(); }
    // Every native plugin's render-event function with the event, each between BeforePluginEvent
    // and AfterPluginEvent (through the installed device); the callback form runs one function.
    virtual void IssuePluginEvent(int32_t event);
    virtual void IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event);
    // How many frames the device may queue ahead of the display (-1: the platform's default).
    // Backends that pace their frames read it back.
    virtual void SetMaxBufferedFrames(int32_t frames) { m_MaxBufferedFrames = frames; }
    int32_t GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    // The display the next drawing goes to; true when the device switched its target for it.
    // Displays other than the main one are drawn by the shell here: nothing to switch.
    virtual bool SetActiveDisplay(int32_t display)
    {
        m_CurrentDisplay = display;
        return false;
    }
    int32_t GetCurrentDisplay() const { return m_CurrentDisplay; }
    // Between the passes of a stereo display (eye 1, then back to 0).
    virtual void SetStereoTarget(int32_t) {}
    // Waits for the geometry jobs of the frame; none exist yet.
    virtual void SyncAllGeometryJobs() {}
    // Presents to the given surface; none: the back buffer.
    virtual void PresentFrameTo(RenderSurfaceBase*) { PresentFrame(); }
    // True: the player loop resets the frame counters after the frame; false: before its work.
    virtual bool ResetsStatsAfterFrame() const { return true; }

    // Clears the active render target.
    virtual void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil);

    // Flips the projection vertically (rendering into a texture the other way up) and says so in
    // "_ProjectionParams".x; a repeated value changes nothing.
    virtual void SetInvertProjectionMatrix(bool invert);
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    // Turns a GL-style projection into the device's conventions (depth 0 ... w, optionally flipped).
    void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLConventions, bool invertY) const;
    // The cross-fade of level-of-detail groups, with its 16-step quantised form.
    virtual void SetLODFade(float fade);
    void SetStencilRefBits(uint32_t bits) { m_StencilRefBits = bits; }
    uint32_t GetStencilRefBits() const { return m_StencilRefBits; }
    void SetGlobalDepthBias(float bias, float slopeBias)
    {
        m_GlobalDepthBias = bias;
        m_GlobalSlopeDepthBias = slopeBias;
    }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    bool GetInvertCulling() const { return m_InvertCulling; }
    int32_t GetForcedCullMode() const { return m_ForcedCullMode; }
    virtual void SetInvertCulling(bool invert) { m_InvertCulling = invert; }
    virtual void SetForceCullMode(int32_t mode) { m_ForcedCullMode = mode; }
    // Render textures retry smaller sizes while this is false.
    virtual bool IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat,
                                           int32_t depthFormat) const;

    // Identifiers from process-wide counters starting at 1; never reused.
    virtual TextureId CreateTextureID();
    virtual void FreeTextureID(TextureId) {}
    virtual int32_t CreateComputeBufferID();
    virtual void FreeComputeBufferID(int32_t) {}
    // External textures, found through the texture-id map.
    virtual void RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension);
    virtual void UnregisterNativeTexture(TextureId id);

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParams; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParams; }
    virtual void CopyBuiltinParamsFrom(const GfxDevice& other);
    bool GetSRGBWrite() const { return m_SRGBWrite; }
    virtual void SetSRGBWrite(bool enabled) { m_SRGBWrite = enabled; }

    const Matrix4x4f& GetWorldMatrix() const { return m_World; }
    const Matrix4x4f& GetViewMatrix() const { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_Projection; }
    void SetWorldMatrix(const Matrix4x4f& matrix) { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) { m_View = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) { m_Projection = matrix; }

    // The frame's counters start again; the screen estimate and the timer stay.
    void ResetFrameStats() { m_Stats.ResetFrameCounters(); }
    void BeginStatsTimer() { m_Stats.BeginTimer(); }
    void EndStatsTimer() { m_Stats.EndTimer(); }
    // A pass that must not count (a preview) saves the counters first and restores them after.
    void SaveStats() { m_SavedStats.CopySavedFields(m_Stats); }
    void RestoreStats() { m_Stats.CopySavedFields(m_SavedStats); }
    void AddStaticBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
    {
        m_Stats.staticBatch.Add(1, objects, primitives, vertices);
    }
    void AddDynamicBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
    {
        m_Stats.dynamicBatch.Add(1, objects, primitives, vertices);
    }
    void AddSetPassCall() { ++m_Stats.setPassCalls; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    // The frame the dynamic vertex buffer writes for.
    void AdvanceDynamicVBOFrame(uint32_t frame) { m_DynamicVBOFrame = frame; }
    uint32_t GetDynamicVBOFrame() const { return m_DynamicVBOFrame; }

    // Asynchronous uploads: milliseconds a frame may spend, and the ring's size in MB.
    void SetAsyncUploadSettings(int32_t timeSliceMs, int32_t bufferSizeMB);
    int32_t GetAsyncUploadTimeSlice() const { return m_AsyncUploadTimeSlice; }
    int32_t GetAsyncUploadBufferSize() const { return m_AsyncUploadBufferSize; }

    // A surface without platform objects (the depth of a display without a depth buffer). An
    // existing surface is re-made in place.
    virtual RenderSurfaceBase* CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color, int32_t width,
                                                        int32_t height, bool dim2D);
    // Forgets the surface wherever the device refers to it, then frees it. Surfaces still alive
    // when the device is destroyed go with it.
    virtual void DestroyRenderSurface(RenderSurfaceBase* surface);

    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    // Makes the pair the target that rendering and clears go to.
    virtual void SetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    RenderSurfaceBase* GetActiveRenderColorSurface() const { return m_ActiveColor; }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const { return m_ActiveDepth; }
    // The back buffer becomes the active target again.
    void SetBackBufferActive() { SetRenderTargets(m_BackBufferColor, m_BackBufferDepth); }

protected:
    // The plugin registry brackets plugin code with these.
    void BeginPluginEvent() final { BeforePluginEvent(); }
    void EndPluginEvent() final { AfterPluginEvent(); }
    // Frees a surface record of this backend.
    virtual void FreeRenderSurface(RenderSurfaceBase* surface);
    // Every surface the device made is tracked, so that the device's end frees those still alive.
    void TrackSurface(RenderSurfaceBase* surface);
    // Frees every tracked surface (from the backend's destructor, while it can still free them).
    void FreeAllSurfaces();
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;

private:
    BuiltinShaderParamValues m_BuiltinParams;
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    uint32_t m_StencilRefBits = 0;
    bool m_InvertCulling = false;
    int32_t m_ForcedCullMode = -1;
    int32_t m_Renderer;
    int32_t m_CurrentDisplay = 0;
    int32_t m_MaxBufferedFrames = -1;
    int32_t m_AsyncUploadTimeSlice = 2;
    int32_t m_AsyncUploadBufferSize = 4;
    uint32_t m_DynamicVBOFrame = 0;
    bool m_InsideFrame = false;
    bool m_InvertProjection = false;
    bool m_SRGBWrite = false;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    RenderSurfaceBase* m_ActiveColor = nullptr;
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    std::vector<RenderSurfaceBase*> m_Surfaces;
};

// The device, or null before graphics start-up and after shut-down.
GfxDevice* GetGfxDevicePtr();
GfxDevice& GetGfxDevice();
// The device behind a threaded front end when one is set, else the current device: for code that
// creates device resources or runs on the worker.
GfxDevice* GetRealGfxDevice();
GfxDevice* GetResourceGfxDevice();
// Sets the real device and makes the calling thread its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwner();
// True when no real device is set, else whether the calling thread owns it.
bool IsRealGfxDeviceThreadOwner();
// Destroys the real device, if one is set; the current device answers again.
void DestroyRealGfxDevice();
// Installs the device the graphics start-up created (null: none). The caller keeps ownership.
void SetGfxDevice(GfxDevice* device);

// Creates the device for the renderer the shell selected; null when this platform has none for
// it. Defined by the platform's device library (MirelGfxDeviceGLES), not by the engine core.
GfxDevice* CreateGfxDevice(int32_t renderer);
// Destroys the installed device and uninstalls it.
void DestroyGfxDevice();

// Whether a graphics device exists: false from process start until the device is created, and
// again once it is destroyed. Main thread.
bool IsGfxDeviceCreated();

// Called by the code that creates (true) and destroys (false) the device.
void SetGfxDeviceCreated(bool created);
