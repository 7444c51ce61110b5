#pragma once

#include "Runtime/Camera/RenderLoop/ProbeProperties.h"
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <deque>

// Reflection probes and their manager: the probes' settings, their selection per renderer and their renders.

class BaseRenderer;
class Camera;
class RenderTexture;
class Texture;
class Transform;
struct AABB;
struct SceneRecord;

enum ReflectionProbeType : int32_t
{
    kReflectionProbeTypeCube = 0,
    kReflectionProbeTypePlanar = 1,
};

enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

enum ReflectionProbeTimeSlicing : int32_t
{
    // Every face in one step, then the two convolution steps: three frames.
    kReflectionProbeAllFacesAtOnce = 0,
    // One face a step, then the two convolution steps: eight frames.
    kReflectionProbeIndividualFaces = 1,
    // Everything in the next update.
    kReflectionProbeNoTimeSlicing = 2,
};

// One reflection probe as the manager and the capture read it: where it sits, what and how it
// captures, and the render state the manager keeps on it. No probe component exists in the
// player; whoever lists a probe fills the settings and leaves the state fields to the manager.
struct ReflectionProbe
{
    // Where the probe sits and how it is turned and scaled; its game object's name names the
    // probe's render textures.
    Transform* transform = nullptr;
    int32_t type = kReflectionProbeTypeCube;
    int32_t mode = kReflectionProbeBaked;
    // 1: rendered every frame (realtime probes only).
    int32_t refreshMode = 0;
    int32_t timeSlicingMode = kReflectionProbeAllFacesAtOnce;
    int32_t resolution = 128;
    int32_t importance = 1;
    Vector3f boxSize{10.0f, 10.0f, 10.0f};
    Vector3f boxOffset{0.0f, 0.0f, 0.0f};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Camera clear flags.
    int32_t clearFlags = 1;
    ColorRGBAf backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    InstanceID bakedTexture = 0;
    InstanceID customTexture = 0;
    float intensity = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    // Handed to the capture camera's occlusion culling.
    bool occlusionCulling = true;

    // Render state, kept by the manager.
    int32_t lastRenderedFrame = -1;
    int32_t requestedFrame = -1;
    // The position in the cube or planar arrays, -1 while not listed.
    int32_t index = -1;
    // A time-sliced or immediate render is outstanding.
    bool pending = false;
    // A render without time slicing is outstanding.
    bool queued = false;
    // The probe's own realtime result (made on first finish), and whether it holds one.
    InstanceID realtimeTexture = 0;
    bool rendered = false;
    ProbeRenderTarget* renderTarget = nullptr;
    // When set and resolving, a finished render is copied here instead.
    InstanceID targetTexture = 0;
};

// What the selection and the shaders read of one cube probe.
struct ProbeShaderData
{
    TextureId textureID;
    TextureDecodeValues decodeValues;
    float position[3];
    // 1 for box projection, else 0.
    float boxProjection;
    int32_t importance;
};

// A probe box as centre and half size.
struct ProbeBox
{
    float center[3];
    float extents[3];
};

// What a planar probe hands the shaders: the translation and axes of its matrix, its texture.
struct PlanarProbeData
{
    float translation[3];
    float axes[6];
    TextureId textureID;
    TextureDecodeValues decodeValues;
};

// One step of a probe render.
struct ProbeRenderRequest
{
    enum Kind : int32_t
    {
        kRenderFaces = 0,
        kFirstConvolution = 1,
        kSecondConvolutionAndFinish = 2,
        kEverything = 3,
    };
    ReflectionProbe* probe;
    // Bits 0-5, one per cube face; 63 all of them.
    int32_t faceMask;
    int32_t kind;
};

// The reflection probes of the scene: the default reflection the render settings hand it (and the
// block every renderer without a probe gets), the listed probes with the flat arrays the
// per-renderer selection reads, and the rendering of realtime probes: requests, time slicing over
// frames, a pool of render targets keyed by their texture description, convolution and the
// hidden capture camera. Made and freed with the render settings' class. Main thread.
class ReflectionProbeManager
{
public:
    ReflectionProbeManager();
    ~ReflectionProbeManager();
    ReflectionProbeManager(const ReflectionProbeManager&) = delete;
    ReflectionProbeManager& operator=(const ReflectionProbeManager&) = delete;

    // Stores both and rebuilds.
    void SetDefaultReflection(InstanceID cubemap, float intensity);
    // The stored default reflection and intensity.
    InstanceID GetDefaultReflection() const { return m_DefaultTexture; }
    float GetDefaultReflectionIntensity() const { return m_DefaultIntensity; }
    // The default reflection's instance id when it resolves to a texture, else the built-in black
    // cube map's (0 before the built-in textures exist).
    InstanceID GetDefaultTexture() const;
    // The default texture's decode values for the default intensity (neutral without one).
    TextureDecodeValues GetDefaultDecodeValues() const;
    const ReflectionProbeBlock& GetDefaultBlock() const { return m_DefaultBlock; }

    // The per-frame step, once after the off-screen cameras: realtime probes refreshed every frame
    // request a render, the arrays are rebuilt and the requests processed.
    void Update();
    // Empties the arrays, rebuilds the default block and gives every listed probe its index and
    // entries.
    void Rebuild();
    // The probe's entries at its index.
    void UpdateProbeData(ReflectionProbe& probe);

    // Queues a render of a listed probe by its time-slicing mode (see ReflectionProbeTimeSlicing);
    // a pending probe is left alone unless bit 0 of flags is set. The frame of the request.
    int32_t RequestRender(ReflectionProbe& probe, int32_t timeSlicingMode, InstanceID targetTexture, int32_t flags);
    // Runs every immediate request and the first time-sliced one while the quality level allows
    // realtime probes (else keeps them all and answers false); true when a second convolution step
    // (the finishing request of a time-sliced render) ran. A capture runs scripts, which may remove
    // probes and free their records: a probe removed meanwhile is not touched again, its remaining
    // steps and requests are dropped.
    bool ProcessRequests();
    // Copies the result into the target texture or the probe's own one, refreshes the probe's
    // entries and gives its render target back to the pool.
    void FinishRender(ReflectionProbe& probe);
    // A free pooled target of the probe's texture description, or a new one with new textures.
    ProbeRenderTarget* AcquireRenderTarget(const ReflectionProbe& probe);
    // Empties the pool; destroyTextures destroys the textures the targets made at once.
    void ReleaseRenderTargets(bool destroyTextures);

    // Mode 0 the baked texture, 1 the rendered own texture (else the black cube map), 2 the custom
    // one; another mode logs and gives none.
    Texture* GetProbeTexture(const ReflectionProbe& probe) const;

    // The hidden "Reflection Probes Camera" (hide flags 61, its camera disabled), made when the
    // one kept no longer resolves.
    Camera* CreateReflectionProbeCamera();

    // The reflection block of a renderer over its bounds: the default block for usage 0 or less,
    // else the best two cube probes overlapping the bounds (or the anchor's probe), their blend
    // and their boxes grown for box projection.
    void GetRendererReflections(const BaseRenderer& renderer, const AABB& bounds,
                                const ReflectionProbeBlock& defaultBlock, ReflectionProbeBlock& out) const;

    // The listed probes; a probe joins at the end and its index is set by the next rebuild.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    const dynamic_array<ProbeBox>& GetCubeBoxes() const { return m_CubeBoxes; }
    const dynamic_array<ProbeShaderData>& GetCubeData() const { return m_CubeData; }
    const dynamic_array<PlanarProbeData>& GetPlanarData() const { return m_PlanarData; }
    size_t GetRenderTargetCount() const { return m_RenderTargets.size(); }
    size_t GetTimeSlicedRequestCount() const { return m_TimeSlicedRequests.size(); }
    size_t GetImmediateRequestCount() const { return m_ImmediateRequests.size(); }

    // The active-scene callback: lets the pool go.
    static void OnActiveSceneChanged(SceneRecord* previous, SceneRecord* current);

private:
    void RunRequest(const ProbeRenderRequest& request);
    // Removed since the outermost ProcessRequests began; compared by address only, the record may
    // be gone.
    bool WasRemovedWhileProcessing(const ReflectionProbe* probe) const;
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask);
    void Convolve(ReflectionProbe& probe, int32_t firstMip, int32_t lastMip, bool finish);
    RenderTexture* CreateProbeTexture(const ReflectionProbe& probe) const;

    InstanceID m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    InstanceID m_Camera = 0;
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeSettingCache = -1;
    dynamic_array<ProbeRenderTarget*> m_RenderTargets;
    dynamic_array<ProbeRenderRequest> m_ImmediateRequests;
    std::deque<ProbeRenderRequest> m_TimeSlicedRequests;
    int32_t m_ProcessDepth = 0;
    dynamic_array<const ReflectionProbe*> m_RemovedWhileProcessing;
    dynamic_array<ProbeBox> m_CubeBoxes;
    dynamic_array<ProbeShaderData> m_CubeData;
    dynamic_array<float> m_PlanarAxes;
    dynamic_array<PlanarProbeData> m_PlanarData;
    ReflectionProbeBlock m_DefaultBlock;
};

// Makes the manager and registers the pool's release on active-scene changes; a second call makes
// nothing.
void CreateReflectionProbeManager();
// Unregisters the callback and frees the manager (its pooled targets; their textures are left to
// the object registry).
void DestroyReflectionProbeManager();
// Null outside the render settings' class lifetime.
ReflectionProbeManager* GetReflectionProbeManager();
