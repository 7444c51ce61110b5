#pragma once

#include "Runtime/Camera/RenderLoop/RenderObjectEntry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Camera/Lights/ForwardLights.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <limits>

// The forward render loop: a list's objects drawn pass by pass with their lights and shadow maps.

class RenderTexture;
class ShadowMapJobHeader;
struct ActiveLight;
struct ActiveLights;
struct CachedShadowData;
struct CameraRenderLoop;
struct ShaderPassContext;
namespace Corvan
{
class Pass;
}

// One matching shader pass of one object of a forward list.
struct ForwardDrawItem
{
    static constexpr uint32_t kPassIndexMask = 0xFF;
    static constexpr uint32_t kLightModeShift = 8;
    static constexpr uint32_t kFirstPassBit = 1u << 24;
    static constexpr uint32_t kSeveralPassesBit = 1u << 25;

    Corvan::Pass* pass;
    // Position of the object in the list.
    int32_t objectIndex;
    // Bits 0-7 the pass index in the sub-shader, 8-15 its light mode, bit 24 the object's first
    // matching pass, bit 25 the object has two or more matching passes.
    uint32_t packed;
    // Creation order, the last tie-breaker of both orders.
    uint32_t order;

    int32_t GetPassIndex() const { return int32_t(packed & kPassIndexMask); }
    int32_t GetLightMode() const { return int32_t((packed >> kLightModeShift) & 0xFF); }
    bool IsFirstPass() const { return (packed & kFirstPassBit) != 0; }
    bool HasSeveralPasses() const { return (packed & kSeveralPassesBit) != 0; }
};

constexpr float kForwardBoundsInfinity = std::numeric_limits<float>::infinity();

// A shadowed light of one forward list: the receivers' bounds (from +inf / -inf), the shadow map
// (or its screen-space collection) it got with its world-to-shadow matrix, the camera's cached
// shadow of the light, and the job that made the map (released after the list is drawn).
struct ForwardShadowLight
{
    const ActiveLight* light = nullptr;
    bool hasShadowMap = false;
    RenderTexture* texture = nullptr;
    Matrix4x4f worldToShadow = Matrix4x4f::Identity();
    const CachedShadowData* cached = nullptr;
    ShadowMapJobHeader* job = nullptr;
    bool keepForStereo = false;
    // The texture is a screen-space collection, given back after the list is drawn; a map no
    // camera cache took is given back then too.
    bool releaseAfterDraw = false;
    RenderTexture* releaseMapAfterDraw = nullptr;
    BoundsMinMax receiverBounds{Vector3f(kForwardBoundsInfinity, kForwardBoundsInfinity, kForwardBoundsInfinity),
                                Vector3f(-kForwardBoundsInfinity, -kForwardBoundsInfinity, -kForwardBoundsInfinity)};
};

// What both item orders read beside the items.
struct ForwardSortContext
{
    const RenderObjectEntry* objects;
    bool coarseDistance;
};

bool CompareForwardItemsOpaque(const ForwardSortContext& context, const ForwardDrawItem& a, const ForwardDrawItem& b);
// Back to front: the smaller sort distance first.
bool CompareForwardItemsTransparent(const ForwardSortContext& context, const ForwardDrawItem& a,
                                    const ForwardDrawItem& b);

// Whether a pass is drawn: its required options must all be available; a vertex-lit sub-shader
// draws ALWAYS, VERTEX unlit by lightmaps, VERTEXLM or VERTEXLMRGBM lightmapped; any other draws
// ALWAYS, FORWARDBASE, and FORWARDADD only for an object with additional per-pixel lights.
bool PassMatchesForwardLighting(uint32_t availableOptions, uint32_t passOptions, int32_t lightMode, bool lightmapped,
                                bool rgbmLightmaps, bool vertexLit, bool hasAddLights);

// One forward list prepared for drawing: its items in draw order and each object's light block.
struct ForwardRenderJob
{
    ForwardRenderJob();

    CameraRenderLoop* loop = nullptr;
    RenderObjectList* objects = nullptr;
    dynamic_array<ForwardDrawItem> items;
    ForwardLightBuffer lightBuffer;
    // Each object's block offset in lightBuffer; objects that are not drawn keep 0.
    dynamic_array<uint32_t> lightOffsets;
    // The other shadowed lights (the main shadow light is passed on its own).
    dynamic_array<ForwardShadowLight> shadowLights;
    bool shadowsEnabled = false;
};

// Draws the sorted items: the queue callbacks of the camera manager's renderables at their
// queues, each item's light set-up by light mode, a pass re-applied only when the draw key (the
// material, shader, custom properties, sub-shader, lightmaps, level-of-detail fade, the pass and
// the light block) changes; additional-light passes drawn one by one, a point or spot light's
// scissored to its screen rectangle; the device's scissor restored at the end.
void RenderForwardItems(ShaderPassContext& context, ForwardRenderJob& job, ForwardShadowLight* mainShadowLight,
                        bool leftover, bool clearsCamera, bool opaque, uint32_t eventFlags);

// The shadow map of one shadowed light, before any object is drawn: the camera's cached one, or one
// rendered now (kept in the camera's cache); a directional light's map is collected into screen
// space when the graphics settings ask for screen-space shadows.
void RenderForwardShadowMap(CameraRenderLoop& loop, ShaderPassContext& context, ForwardShadowLight& shadowLight,
                            bool softShadowsAllowed);
// What a receiver of the light samples: "_World2Shadow", "_ShadowMapTexture" on the context, a
// point light's "_LightPositionRange", the fade data in "mirel_LightmapFade" and "_LightShadowData",
// and the four "_ShadowOffsets" half a texel around the centre.
void SetForwardShadowReceiverParams(CameraRenderLoop& loop, const ActiveLight& light, RenderTexture* shadowTexture,
                                    const Matrix4x4f& worldToShadow, ShaderPassContext& context);

// The forward object pass over one render-object list: opaque for the opaque and leftover lists,
// leftover for a deferred path's leftovers, clearsCamera only for the camera's own opaque pass
// (which applies the camera's clear after any shadow maps), eventFlags 128 for leftover lists.
// Objects whose shader has neither a forward nor a vertex-lit sub-shader are skipped.
void RenderForwardLoop(CameraRenderLoop& loop, RenderObjectList& list, bool opaque, bool leftover,
                       const ActiveLights& activeLights, bool clearsCamera, uint32_t eventFlags);
