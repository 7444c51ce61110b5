#pragma once

// The screen-space lighting step of the deferred shading and light pre-pass loops: the frame's
// light list with its shadow jobs, the stencil scheme that keeps each light to the layers it lights
// and to the inside of its volume, the per-light shader values and the light geometry.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class Camera;
class CullResults;
class GfxDevice;
class Mesh;
class RenderTexture;
class ShadowMapCache;
class ShadowMapJobHeader;
class SharedLightData;
struct ActiveLight;
struct ActiveLights;
struct CachedShadowData;
struct CameraRenderLoop;
struct ShaderChannelBindings;
struct ShaderPassContext;
struct DeviceStencilState;
namespace Mirel
{
class Material;
}

// Stencil bits of the deferred paths, which own the stencil buffer while they run.
constexpr uint32_t kDeferredStencilGeometry = 0x80;
constexpr uint32_t kDeferredStencilNotLightmapped = 0x40;
constexpr uint32_t kDeferredStencilBeyondShadowDistance = 0x20;
constexpr uint32_t kDeferredStencilVolumeScratch = 0x10;

// Which of the layers that some light excludes get a stencil bit: the first four excluded layers
// (by layer number) get bits 3, 2, 1 and 0; later ones get none, so stencil does not keep lights
// off them. Built per frame; plain data.
struct LayerStencilTable
{
    uint32_t layerMask = 0;
    int8_t bitIndex[32] = {};
    int32_t excludedCount = 0;
};

void BuildLayerStencilTable(LayerStencilTable& out, uint32_t excludedLayers);
// The layers at least one listed light with a non-zero culling mask leaves out.
uint32_t CollectExcludedLightLayers();
// The stencil bits of the layers the light does not light that have a bit; 0 for a light of every
// layer.
uint32_t LightLayerStencilMask(uint32_t cullingMask, const LayerStencilTable& table);
// The stencil bit of one layer, 0 when it has none.
uint32_t LayerStencilBit(int32_t layer, const LayerStencilTable& table);

// One light of the frame's list with its shadow: the job that casts its map this frame, or the map
// the camera already made for the same light, or neither.
struct LightPassEntry
{
    const ActiveLight* light = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr;
    const CachedShadowData* cachedShadow = nullptr;
};

// The lights the deferred paths draw, the main light apart (drawn last). Lives for one loop call;
// the entries come from temporary memory and ReleaseLightPassList gives them and the jobs back.
struct LightPassList
{
    int32_t count = 0;
    LightPassEntry* entries = nullptr;
    LightPassEntry mainLight;
};

// Lights without shared data are left out; a light gets a shadow job only without a cached shadow,
// when it casts shadows, the quality level has shadows and the receiver bounds are not empty.
void PrepareLightPassList(LightPassList& out, const ActiveLights& activeLights, CameraRenderLoop& loop,
                          const BoundsMinMax& receiverBounds);
void ReleaseLightPassList(LightPassList& list);

// The built-in light volumes by instance id, looked up once ("icosahedron.fbx", "icosphere.fbx",
// "pyramid.fbx"); a missing one keeps 0 and draws nothing.
struct DeferredLightMeshes
{
    int32_t icosahedron = 0;
    int32_t icosphere = 0;
    int32_t pyramid = 0;
};
const DeferredLightMeshes& LoadDeferredLightMeshes();
// Forgets the looked-up ids (tests that unload the built-in resources).
void ForgetDeferredLightMeshes();

// What differs between the deferred shading light and the light pre-pass light.
struct DeferredLightTarget
{
    // The deferred material (pass 0 lights) or the pre-pass lighting material (pass 0 LDR, 1 HDR).
    Mirel::Material* material = nullptr;
    // The lighting buffer: G-buffer target 3, or the pre-pass light buffer (made by the first
    // light when prePass is set).
    RenderTexture* lightingBuffer = nullptr;
    // The camera's target, whose depth the lighting buffer is bound with.
    RenderTexture* target = nullptr;
    bool prePass = false;
    bool hdr = false;
};

// Every light of the list over the lighting buffer, the main light last, between camera events 6
// and 7. The deferred material's `_CameraNormalsTexture` is G-buffer target 2.
void RenderDeferredLights(CameraRenderLoop& loop, LightPassList& list, DeferredLightTarget& target,
                          RenderTexture* normals, const float shadowFade[4], const LayerStencilTable& layerTable,
                          bool hasShadowReceivers);
void RenderDeferredLight(CameraRenderLoop& loop, LightPassEntry& entry, int32_t qualityShadows,
                         DeferredLightTarget& target, const DeviceStencilState* stencilOff, const float shadowFade[4],
                         const LayerStencilTable& layerTable, bool hasShadowReceivers, ShaderPassContext& context);

// A quad over the viewport rectangle (0-1) at a camera distance, drawn with the applied pass under
// an orthographic 0-1 projection; each corner's normal is its camera-space point at that depth.
void DrawDeferredQuad(CameraRenderLoop& loop, const ShaderChannelBindings* pass, float x0, float x1, float y0, float y1,
                      float depth);
// A quad over the light's screen rectangle, or its mesh: the pyramid for a spot light, a sphere
// for a point light (the finer one when its screen rectangle is taller than 0.25).
void DrawLightGeometry(CameraRenderLoop& loop, const ActiveLight& light, const Vector3f& lightPosition,
                       const Matrix4x4f& lightToWorld, bool asQuad, const ShaderChannelBindings* pass);
// Marks the light volume's pixels in stencil bit 0x10 with the internal default material's pass
// (no colour); the returned pass draws the volume.
const ShaderChannelBindings* SetLightVolumeStencilState(GfxDevice& device, ShaderPassContext& context,
                                                        uint32_t layerMask, uint32_t referenceBits);
// `_LightTexture0`: the light's cookie, or the render settings' spot cookie.
void SetLightCookie(const SharedLightData& light, Mirel::Material& material);

// The stencil reference the G-buffer and normals passes write for an object.
uint32_t DeferredStencilReference(bool notLightmapped, bool beyondShadowDistance, int32_t layer,
                                  const LayerStencilTable& table);

// How one lighting pass of a light is drawn: the shadow fade values it sees, its stencil test
// (equal, all operations keep; or on a marked volume write 0x10 with all operations zero, which
// clears the mark), culling and depth compare.
struct DeferredLightPassPlan
{
    float lightmapFade[4];
    float lightShadowData[4];
    uint8_t readMask;
    uint8_t writeMask;
    uint32_t reference;
    bool clearsVolumeMark;
    int32_t cullMode;
    int32_t depthCompare;
};
// A light's drawing: one pass, or two for a mixed-lightmapped light (the second sees the fade's z
// and w the other way round); as a quad or its volume, and whether the volume is stencil-marked
// first (spot and point lights wholly between the planes).
struct DeferredLightPlan
{
    int32_t passCount = 1;
    bool asQuad = false;
    bool markVolume = false;
    uint32_t layerMask = 0;
    DeferredLightPassPlan passes[2] = {};
};
DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LayerStencilTable& table,
                                    const float shadowFade[4]);

// The light's texture-space matrix as the deferred light shaders read it (`_LightMatrix0`).
Matrix4x4f ComputeDeferredLightMatrix(const SharedLightData& light);
// The lightmap class of a light: 2 area or mixed, 1 lightmapped with realtime shadows, 0 realtime.
int32_t DeferredLightmapClass(const SharedLightData& light);
