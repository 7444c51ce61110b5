#pragma once

// The light pre-pass path: a first geometry pass writes normals and specular power, the lights are
// accumulated into a light buffer, and a final geometry pass draws every object again reading it.
// Objects without a light pre-pass sub-shader come back for the forward pass.

#include "Runtime/Camera/RenderLoop/DeferredShadingRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class RenderTexture;
struct ActiveLights;
struct CameraRenderLoop;
struct LayerStencilTable;
struct LightPassList;
struct ShaderPassContext;
namespace Mirel
{
class Material;
}

// The lighting material from the graphics settings' light pre-pass shader (pass 0 lights in LDR, 1
// in HDR), made on first use; null without it.
Mirel::Material* GetLightPrePassMaterial();
// Forgets the kept lighting material (and destroys it with destroy).
void ReleaseLightPrePassMaterial(bool destroy);

void RenderLightPrePassLoop(CameraRenderLoop& loop, RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                            DeferredLoopOutputs& outputs, const ActiveLights& activeLights);

// "Deferred NormalsSpec" (temporary slot 7) with the stencil bits of every drawn object.
RenderTexture* RenderNormalsSpecPass(CameraRenderLoop& loop, RenderTexture* target, const LayerStencilTable& layerTable,
                                     RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                                     bool& outHasShadowReceivers, BoundsMinMax& receiverBounds);
// The lights into the light buffer (made by the first light); without any light drawn, the 16 x 16
// "Fake Light Buffer". Slot 8 holds whichever there is. Nothing without the lighting material.
RenderTexture* RenderLightBuffer(CameraRenderLoop& loop, LightPassList& lights, RenderTexture* target,
                                 RenderTexture* normalsSpec, TextureId depthTextureID, const float shadowFade[4],
                                 const LayerStencilTable& layerTable, bool hasShadowReceivers, bool hdr);
// The final geometry pass over the target, reading the light buffer (or the white texture in LDR
// and the black one in HDR when there is none).
void RenderPrePassFinal(CameraRenderLoop& loop, RenderTexture* target, RenderTexture* lightBuffer, bool hdr,
                        const RenderObjectList& opaqueList);
// On OpenGL ES 2: the objects' depth drawn into "Deferred BasePassDepth" (temporary slot 6).
RenderTexture* RenderBasePassDepth(CameraRenderLoop& loop, const RenderObjectList& opaqueList,
                                   ShaderPassContext& context);
