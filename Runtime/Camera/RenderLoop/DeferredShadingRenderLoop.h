#pragma once

// The deferred shading path: a camera's opaque objects write their surfaces into four G-buffer
// targets, reflection probes and lights are drawn in screen space over them, and the lit result
// lands in the camera's target. Objects the G-buffer cannot draw come back for the forward pass.
// Also the sort, depth passes and depth-normals combine the light pre-pass path reuses.

#include "Runtime/Camera/RenderLoop/RenderObjectEntry.h"
#include "Runtime/Geometry/AABB.h"

#include <cstdint>

class RenderTexture;
struct ActiveLights;
struct CameraRenderLoop;
struct LayerStencilTable;
struct RenderSurfaceBase;
namespace Mirel
{
class Material;
}

// The outputs of a deferred path's loop, all cleared first: where later passes draw extra depth
// (with the target's depth buffer unless hasOwnDepth), and the depth-normals texture when the
// camera asked for one.
struct DeferredLoopOutputs
{
    RenderTexture* depthSink = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthSinkHasOwnDepth = false;
};

// The deferred paths' kept materials (deferred shading, reflections, light pre-pass lighting,
// depth-normals) forgotten, and with destroy also destroyed. The camera class's clean-up forgets
// them; tests that destroy their objects destroy them.
void ReleaseDeferredMaterials(bool destroy);

// The deferred shading material from the graphics settings (two passes at least: 0 lights, 1
// composes the LDR lighting buffer), made on first use and kept; null without it.
Mirel::Material* GetDeferredShadingMaterial();

// Draws the opaque list through the G-buffer; entries without a deferred sub-shader go to
// leftovers in sorted order. Nothing at all without the deferred material.
void RenderDeferredShadingLoop(CameraRenderLoop& loop, RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                               DeferredLoopOutputs& outputs, const ActiveLights& activeLights);

// The deferred paths' order of the opaque list (the light pre-pass path adds the larger sort value
// first for otherwise equal entries).
bool CompareRenderObjectsDeferred(const RenderObjectEntry& a, const RenderObjectEntry& b, bool coarseDistance);
bool CompareRenderObjectsPrePass(const RenderObjectEntry& a, const RenderObjectEntry& b, bool coarseDistance);
// Whether the camera's opaque sort keeps objects in coarse distance order.
bool DeferredSortByCoarseDistance(const CameraRenderLoop& loop);
// Sorts the entries in place with the passes' parallel sort; done on return.
void SortRenderObjectEntries(RenderObjectList& list, bool coarseDistance, bool prePass);

// Whether a node lies wholly beyond the shadow distance along the view direction.
bool IsBeyondShadowDistance(float shadowDistance, float viewDepth, const float viewRow[3], const Vector3f& extents);

// The G-buffer pass over the sorted list; the four targets (the third the HDR target in HDR).
int32_t RenderGBufferPass(CameraRenderLoop& loop, RenderTexture* target, const LayerStencilTable& layerTable,
                          RenderObjectList& opaqueList, RenderObjectList& leftoverList, bool& outHasShadowReceivers,
                          BoundsMinMax& receiverBounds, RenderTexture* outGBuffer[4], bool hdr,
                          bool reflectionsEnabled);
// The shadow-caster passes of the list (only receivers with a caster pass unless a depth texture
// was asked for) into the given surfaces.
void RenderShadowReceiverDepth(CameraRenderLoop& loop, const RenderObjectList& list, RenderTexture* colour,
                               RenderTexture* depthOwner, bool depthTextureRequested);
// On OpenGL ES 3 and core devices the target's depth resolved into "Deferred Depth" (temporary
// slot 5), which becomes the depth sink with its own depth.
void ResolveDeferredDepth(CameraRenderLoop& loop, RenderTexture* target, DeferredLoopOutputs& outputs);
// The LDR lighting buffer composed onto the target with the deferred material's second pass.
void RenderDeferredFinalPass(CameraRenderLoop& loop, RenderTexture* target, RenderTexture* lightingBuffer);
// The camera's depth-normals texture ("Camera DepthNormals", slot 4) from the depth and normals;
// null without "Hidden/Internal-CombineDepthNormals".
RenderTexture* CombineDepthNormals(CameraRenderLoop& loop);

// The shadow fade of the camera ("mirel_ShadowFadeCenterAndType" is written) and the ambient
// ("mirel_Ambient"), the first steps both deferred paths share.
void SetupDeferredShadowFadeAndAmbient(CameraRenderLoop& loop, float outFade[4]);
// The camera's target, created.
RenderTexture* PrepareDeferredTarget(CameraRenderLoop& loop);
