/*
 * Draws a camera's opaque objects in two geometry passes with a lighting step between them. The
 * first pass writes normals and depth, and its stencil values and shadow receiver bounds feed the
 * light set-up. The lights are then drawn into a buffer, which the final pass samples while
 * drawing the same list again. RenderLightPrePassLoop fixes this order and carries the shared
 * state in a DeferredLoopSetup. Objects without a usable sub-shader go to the leftover list for
 * the caller.
 */
#include "Runtime/Camera/RenderLoop/LightPrePassRenderLoop.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredLights.h"
#include "Runtime/Camera/RenderLoop/DeferredShared.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/ProbeProperties.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

using Mirel::Material;
using namespace deferred;

namespace
{
// Holds an id rather than a pointer, and starts at 0. GetLightPrePassMaterial and
// ReleaseLightPrePassMaterial both hand it to the shared kept-material helpers.
InstanceID s_LightingMaterial = 0;

// The entry's sub-shader, else the shader's light pre-pass one; -1 for none.
int32_t PrePassSubShader(const RenderObjectEntry& entry)
{
    const Corvan::RuntimeShader* tree = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    if (tree == nullptr)
        return -1;
    // The index shares its field with flag bits such as the odd negative scale bit, so it is
    // masked before it is compared with kNoSubshader.
    int32_t subshader = entry.subshaderIndex & kRenderObjectSubshaderMask;
    if (subshader == kNoSubshader)
        subshader = tree->GetRenderPathSubShader(kShaderRenderPathPrepass);
    // An index past the end becomes -1: with 2 sub-shaders, index 1 is kept and index 2 is
    // refused. A negative lookup result passes through, so callers test for below zero.
    return subshader < tree->GetSubShaderCount() ? subshader : -1;
}

// A light pre-pass temporary: linear, of the camera's size (-1) or the given one.
RenderTexture* GetPrePassTemp(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat, const char* name)
{
    return GetCameraTemp(width, height, depthFormat, colorFormat, TempBufferPool::kReadWriteLinear, 0, name);
}

// One geometry pass of the light pre-pass path over the sorted list: the passes of one light mode,
// batched while the draw key, pass and stencil reference stay; with a stencil state each object's
// stencil bits are written.
struct GeometryPass
{
    int32_t lightMode = kShaderLightModePrepassBase;
    // Null means no stencil state is set and the reference stays 0, as in the final pass. When it
    // is set, layerTable must be set too, because it is then dereferenced for each drawn entry.
    const DeviceStencilState* stencil = nullptr;
    const LayerStencilTable* layerTable = nullptr;
    // Takes the entries that have no usable sub-shader; when null they are just skipped. It must
    // not be the list being drawn, since it grows during the iteration.
    RenderObjectList* leftovers = nullptr;
    // Goes together with receiverBounds: the code tests receiverBounds and then writes through
    // both pointers.
    bool* hasShadowReceivers = nullptr;
    BoundsMinMax* receiverBounds = nullptr;
    bool probesPerObject = false;
};

void DrawGeometryPass(CameraRenderLoop& loop, const RenderObjectList& list, const GeometryPass& geometry)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    GeometryDraws draws(loop);
    DrawBatcher& batcher = draws.batcher;
    // Starts from the default probe block when there are probes. With probesPerObject false,
    // nothing in the loop below replaces it per object.
    draws.ApplyReflections(draws.probes != nullptr ? draws.probes->GetDefaultBlock() : draws.appliedBlock);

    const Material* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    int32_t previousSubshader = -1;
    float previousFade = 0.0f;
    // The starting values force set-up on the first entry: no pass has index -1, and applied is
    // still null.
    int32_t previousPass = -1;
    uint32_t previousReference = 0xFFFFFFFFu;
    const ShaderChannelBindings* applied = nullptr;
    for (const RenderObjectEntry& entry : list)
    {
        if (entry.visibleNode == nullptr || entry.visibleNode->renderer == nullptr)
            continue;
        const VisibleNode& node = *entry.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int32_t subshader = PrePassSubShader(entry);
        const bool beyond = draws.IsBeyondShadows(entry);
        // An object counts as a receiver if its renderer accepts shadows and it is not beyond the
        // shadow range.
        const bool receives = !beyond && renderer.GetReceiveShadows();
        if (subshader < 0)
        {
            if (geometry.leftovers != nullptr)
            {
                geometry.leftovers->push_back(entry);
                // Leftover objects still widen the receiver bounds. Leaving them out would give
                // PrepareDeferredLights bounds that miss receivers drawn later from the leftover
                // list.
                if (receives && geometry.receiverBounds != nullptr)
                {
                    geometry.receiverBounds->Encapsulate(node.transformInfo.worldAABB);
                    *geometry.hasShadowReceivers = true;
                }
            }
            continue;
        }
        // The key joins the resolved sub-shader with the mirroring bit, so two objects that share
        // a material and sub-shader but differ in scale sign do not share a batch. The stored
        // index alone would not do, as it may be kNoSubshader.
        const int32_t keySubshader = subshader | (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit);
        if (entry.material != previousMaterial || entry.shader != previousShader || keySubshader != previousSubshader ||
            node.lodFade != previousFade)
        {
            // Queued draws must go out under the state they were added with, so the flush comes
            // before the fade and scale sign change.
            batcher.Flush();
            SetLODFadeState(device, context, node.lodFade);
            SetOddNegativeScaleSign(device, (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) != 0);
            previousMaterial = entry.material;
            previousShader = entry.shader;
            previousSubshader = keySubshader;
            previousFade = node.lodFade;
            // Forces the pass to be applied again even if the next object uses the same pass
            // index, because that index now belongs to another key.
            previousPass = -1;
        }
        if (geometry.probesPerObject)
            draws.ApplyRendererReflections(renderer, node);
        // The reference depends on the object's layer and on whether it is beyond the shadows, so
        // neighbours with the same material can still need separate batches.
        const uint32_t reference = geometry.stencil != nullptr
                                       ? EntryStencilReference(entry, beyond, renderer.GetLayer(), *geometry.layerTable)
                                       : 0;
        const Corvan::SubShader& subShader = entry.shader->GetRuntimeShader()->GetSubShader(subshader);
        for (int32_t k = 0; k < subShader.GetPassCount(); ++k)
        {
            Corvan::Pass* pass = subShader.GetPass(k);
            if (pass->state.lightMode != geometry.lightMode)
                continue;
            // Example: if passes 0 and 2 match, each object switches 0, 2, and the next one goes
            // back to 0, so every switch flushes. With a single matching pass, a run of objects
            // with equal key and reference stays in one batch.
            if (k != previousPass || reference != previousReference || applied == nullptr)
            {
                batcher.Flush();
                applied = entry.material->SetPassWithShader(pass, context, entry.shader, k);
                // The probe vectors are per-draw values of the applied program.
                SetLightProbeProperties(batcher, draws.ambient.sh);
                // The device's own reference bits are merged in here but left out of
                // previousReference, so a change in them alone does not cause a new set-up.
                if (geometry.stencil != nullptr)
                    device.SetStencilState(geometry.stencil, int32_t(reference | device.GetStencilRefBits()));
                previousPass = k;
                previousReference = reference;
            }
            if (receives && geometry.receiverBounds != nullptr)
            {
                // Runs once per matching pass; repeating it is harmless, since adding the same box
                // again leaves the bounds unchanged.
                geometry.receiverBounds->Encapsulate(node.transformInfo.worldAABB);
                *geometry.hasShadowReceivers = true;
            }
            // If the pass could not be applied, the object is not drawn, and the null makes the
            // next matching pass try again.
            if (applied != nullptr)
                batcher.AddRenderer(renderer, node, entry.subsetIndex, *applied);
        }
    }
    batcher.Flush();
}
} // namespace

void ReleaseLightPrePassMaterial(bool destroy)
{
    DropKeptMaterial(s_LightingMaterial, destroy);
}

Material* GetLightPrePassMaterial()
{
    return GetKeptBuiltinMaterial(s_LightingMaterial, 2, 2);
}

RenderTexture* RenderNormalsSpecPass(CameraRenderLoop& loop, RenderTexture* target, const LayerStencilTable& layerTable,
                                     RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                                     bool& outHasShadowReceivers, BoundsMinMax& receiverBounds)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    ShaderPassContext& context = GetGlobalShaderPassContext();
    device.SetInvertCulling(false);
    // This temporary has no depth of its own (depth format 0); the pass uses the camera target's
    // depth, bound beside it below.
    RenderTexture* normals = GetPrePassTemp(-1, -1, 0, 0, "Deferred NormalsSpec");
    loop.SetTempBuffer(7, normals);
    const bool clearNothing = camera.GetClearFlags() == Camera::kClearNothing;
    RenderTexture* const colors[1] = {normals};
    BindColorsWithDepth(1, colors, target, clearNothing ? 4 : 12);
    // The normals are cleared to zero either way. With kClearNothing the depth and stencil already
    // in the target are kept; otherwise depth goes to 1 and stencil to 0.
    device.Clear(clearNothing ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(loop.viewMatrix);
    camera.ExecuteCommandBuffers(Camera::kEventBeforeGBuffer, context);

    GeometryPass geometry;
    geometry.lightMode = kShaderLightModePrepassBase;
    // The compare passes for every pixel, and the replace operation stores the object's reference.
    // RenderLightBuffer gets the same layer table afterwards.
    geometry.stencil =
        CreateStencil(device, true, 0xFF, 0xEF, kCompareAlways, kStencilReplace, kStencilKeep, kStencilKeep);
    geometry.layerTable = &layerTable;
    geometry.leftovers = &leftoverList;
    geometry.hasShadowReceivers = &outHasShadowReceivers;
    geometry.receiverBounds = &receiverBounds;
    geometry.probesPerObject = true;
    // Fills leftoverList and the receiver outputs as a side effect, so they are complete when this
    // function returns. Neither is reset here: entries and bounds add to what the caller passed
    // in.
    DrawGeometryPass(loop, opaqueList, geometry);
    camera.ExecuteCommandBuffers(Camera::kEventAfterGBuffer, context);
    return normals;
}

RenderTexture* RenderBasePassDepth(CameraRenderLoop& loop, const RenderObjectList& opaqueList,
                                   ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* depth = GetPrePassTemp(-1, -1, 2, 1, "Deferred BasePassDepth");
    // The caller handles null by staying with the target's depth texture.
    if (depth == nullptr)
        return nullptr;
    loop.SetTempBuffer(6, depth);
    RenderTexture::BindAsRenderTarget(depth, 0, -1, 0);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(loop.viewMatrix);
    for (const RenderObjectEntry& entry : opaqueList)
    {
        // Skips the same entries as DrawGeometryPass, so this depth covers the objects that the
        // normals pass drew.
        if (entry.visibleNode == nullptr || entry.visibleNode->renderer == nullptr)
            continue;
        const int32_t subshader = PrePassSubShader(entry);
        if (subshader < 0)
            continue;
        const VisibleNode& node = *entry.visibleNode;
        SetLODFadeState(device, context, node.lodFade);
        SetOddNegativeScaleSign(device, (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) != 0);
        const Corvan::SubShader& subShader = entry.shader->GetRuntimeShader()->GetSubShader(subshader);
        for (int32_t k = 0; k < subShader.GetPassCount(); ++k)
        {
            Corvan::Pass* pass = subShader.GetPass(k);
            if (pass->state.lightMode != kShaderLightModePrepassBase)
                continue;
            const ShaderChannelBindings* applied = entry.material->SetPassWithShader(pass, context, entry.shader, k);
            if (applied == nullptr)
                continue;
            // Each object is rendered directly rather than through a batcher, so its world matrix
            // has to be set before the draw.
            device.SetWorldMatrixAndType(node.transformInfo.worldMatrix, node.transformInfo.transformType);
            node.renderer->Render(entry.subsetIndex, *applied);
        }
    }
    return depth;
}

RenderTexture* RenderLightBuffer(CameraRenderLoop& loop, LightPassList& lights, RenderTexture* target,
                                 RenderTexture* normalsSpec, TextureId depthTextureID, const float shadowFade[4],
                                 const LayerStencilTable& layerTable, bool hasShadowReceivers, bool hdr)
{
    Material* material = GetLightPrePassMaterial();
    // A null return is allowed: RenderPrePassFinal then uses a plain black or white texture.
    if (material == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    LoadDeferredLightMeshes();
    if (GetGraphicsCaps().renderTextureFormatSupport[1] && normalsSpec != nullptr)
    {
        // The normals buffer serves only for its size here. At 1280 by 720 the texel size passed
        // along is 0.00078125 by 0.00138889.
        const int32_t width = normalsSpec->GetWidth();
        const int32_t height = normalsSpec->GetHeight();
        context.properties.SetTextureWithAuxProperties(names.cameraDepthTexture, depthTextureID, width, height,
                                                       1.0f / float(width), 1.0f / float(height));
        context.properties.SetTextureWithAuxProperties(names.lastCameraDepthTexture, depthTextureID, width, height,
                                                       1.0f / float(width), 1.0f / float(height));
    }
    DeferredLightTarget lightTarget;
    lightTarget.material = material;
    lightTarget.target = target;
    lightTarget.prePass = true;
    lightTarget.hdr = hdr;
    RenderDeferredLights(loop, lights, lightTarget, normalsSpec, shadowFade, layerTable, hasShadowReceivers);
    // Replaces the four fade values set at the start of the loop: the first two stay and the last
    // two become 1 for what is drawn next.
    SetBuiltinVector(device, "mirel_LightmapFade", shadowFade[0], shadowFade[1], 1.0f, 1.0f);

    RenderTexture* buffer = lightTarget.lightingBuffer;
    if (buffer == nullptr)
    {
        // When the lights left no buffer, a small one of constant colour takes its place, 0 for
        // HDR and 1 otherwise. This is the same choice that RenderPrePassFinal makes for a null
        // buffer.
        buffer = GetPrePassTemp(16, 16, 0, 0, "Fake Light Buffer");
        if (buffer != nullptr)
        {
            RenderTexture::BindAsRenderTarget(buffer, 0, -1, 0);
            const float value = hdr ? 0.0f : 1.0f;
            device.Clear(kGfxClearColor, ColorRGBAf(value, value, value, value), 1.0f, 0);
        }
    }
    loop.SetTempBuffer(8, buffer);
    return buffer;
}

void RenderPrePassFinal(CameraRenderLoop& loop, RenderTexture* target, RenderTexture* lightBuffer, bool hdr,
                        const RenderObjectList& opaqueList)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    device.SetInvertCulling(false);
    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    camera.ClearTarget(true);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    // The fallback must follow the hdr flag, as the neutral value differs: black for HDR, white
    // otherwise.
    Texture* buffer = lightBuffer != nullptr ? static_cast<Texture*>(lightBuffer)
                                             : static_cast<Texture*>(hdr ? GetBlackTexture() : GetWhiteTexture());
    context.properties.SetTextureAndScaleOffset(names.lightBuffer, buffer, scale, offset);
    camera.ExecuteCommandBuffers(Camera::kEventBeforeFinalPass, context);
    device.SetViewMatrix(loop.viewMatrix);
    GeometryPass geometry;
    // The other fields keep their defaults: no stencil writes, no receiver bounds and no leftover
    // list, so entries without a sub-shader are not added to the leftovers a second time.
    geometry.lightMode = kShaderLightModePrepassFinal;
    DrawGeometryPass(loop, opaqueList, geometry);
    camera.ExecuteCommandBuffers(Camera::kEventAfterFinalPass, context);
}

void RenderLightPrePassLoop(CameraRenderLoop& loop, RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                            DeferredLoopOutputs& outputs, const ActiveLights& activeLights)
{
    // Reset before the camera test, so a caller gets default outputs rather than old ones when
    // there is no camera.
    outputs = DeferredLoopOutputs();
    if (loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    ShaderPassContext& context = GetGlobalShaderPassContext();

    DeferredLoopSetup setup;
    StartDeferredLoop(loop, opaqueList, true, setup);
    // Points into setup, so it is valid only while setup lives.
    const float* fade = setup.fade;
    SetBuiltinVector(device, "mirel_LightmapFade", fade[0], fade[1], fade[2], fade[3]);
    RenderTexture* target = setup.target;
    const bool hdr = setup.hdr;

    RenderTexture* normals = RenderNormalsSpecPass(loop, target, setup.layerTable, opaqueList, leftoverList,
                                                   setup.hasShadowReceivers, setup.receiverBounds);
    outputs.depthSink = normals;
    // Must follow the normals pass, which fills the receiver flag and bounds in setup.
    const bool mainShadowed = PrepareDeferredLights(loop, activeLights, setup);

    TextureId depthID = target != nullptr ? target->GetDepthTextureID() : TextureId(0);
    RenderTexture* depthColour = normals;
    RenderTexture* depthOwner = target;
    const bool es2 = device.GetRenderer() == kGfxRendererOpenGLES20;
    if (es2)
    {
        // On OpenGL ES 2.0 the depth is drawn again into a texture of its own, which then replaces
        // the target as depth source. If that temporary is missing, the target's depth texture id
        // stays in use.
        if (RenderTexture* depth = RenderBasePassDepth(loop, opaqueList, context))
        {
            depthID = depth->GetTextureID();
            outputs.depthSink = depth;
            outputs.depthSinkHasOwnDepth = true;
            depthColour = depth;
            depthOwner = depth;
        }
    }
    // The receiver depth is needed if the camera asks for a depth texture (mode bit 1) or the main
    // light is shadowed. Mode 2 without a shadowed main light skips it.
    if (caps.renderTextureFormatSupport[1] && ((camera.GetDepthTextureMode() & 1) != 0 || mainShadowed))
        RenderShadowReceiverDepth(loop, opaqueList, depthColour, depthOwner, (camera.GetDepthTextureMode() & 1) != 0);
    if (!es2)
    {
        ResolveDeferredDepth(loop, target, outputs);
        // A resolve may have produced a separate depth texture; the lights must then read that one
        // instead of the target's.
        if (outputs.depthSinkHasOwnDepth && outputs.depthSink != nullptr)
            depthID = outputs.depthSink->GetTextureID();
    }

    RenderTexture* lightBuffer = RenderLightBuffer(loop, setup.lights, target, normals, depthID, fade, setup.layerTable,
                                                   setup.hasShadowReceivers, hdr);
    context.stencilStateAllowed = true;
    // Waits until the lights are drawn, because they work with the layer bits that the normals
    // pass left in the stencil. Colour and depth are untouched.
    if (camera.GetClearStencilAfterLighting())
    {
        RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
    RenderPrePassFinal(loop, target, lightBuffer, hdr, opaqueList);
    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        outputs.depthNormals = CombineDepthNormals(loop);
        // Binds the camera target again after the combine step, so the loop ends with it as the
        // render target.
        RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    }
    device.SetViewMatrix(loop.viewMatrix);
    device.SetInvertCulling(false);
    // The light list is released last, since RenderLightBuffer reads it.
    ReleaseLightPassList(setup.lights);
}
