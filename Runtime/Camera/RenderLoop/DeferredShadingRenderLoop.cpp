/*
 * Draws a camera's opaque objects by storing their surface data in four colour targets, then
 * shading the screen from those targets into the camera's own. RenderDeferredShadingLoop drives
 * the steps, and their order matters: each one relies on targets, shader properties or setup
 * values that earlier ones left. The local DeferredLoopSetup carries the target, shadow fade,
 * layer table, receiver bounds and light list between steps, while numbered temporary slots of the
 * loop hold the buffers. In HDR the fourth target is the camera's target itself, so no final
 * compose is needed. The geometry step batches only neighbouring entries with matching state,
 * which is why the comparators here group by lightmap and material.
 */
#include "Runtime/Camera/RenderLoop/DeferredShadingRenderLoop.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop/LightPrePassRenderLoop.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredLights.h"
#include "Runtime/Camera/RenderLoop/DeferredReflections.h"
#include "Runtime/Camera/RenderLoop/DeferredShared.h"
#include "Runtime/Camera/RenderLoop/DepthPass.h"
#include "Runtime/Camera/RenderLoop/LightmapState.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/ParallelQuickSort.h"
#include "Runtime/Camera/RenderLoop/ProbeProperties.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <bit>
#include <cmath>

using Mirel::Material;
using namespace deferred;

namespace
{
// Kept by instance id: a material the object system destroyed is made again, never used after.
InstanceID s_DeferredMaterial = 0;
InstanceID s_DepthNormalsMaterial = 0;

// Keeps the sign and the upper seven exponent bits of the float, so one bucket spans a factor of
// four: 0.5 up to 2 gives 0x3F, 2 up to 8 gives 0x40, 8 up to 32 gives 0x41. Negative values give
// 0x80 and above and so come after positive ones.
uint32_t CoarseDistance(float distance)
{
    return std::bit_cast<uint32_t>(distance) >> 24;
}

// The static index takes the high half and so outweighs the dynamic one: indices 2 and 5 give
// 0x00020005. The sort and the G-buffer draw key share this value, so entries that may batch
// together also end up side by side.
uint32_t LightmapKey(const RenderObjectEntry& entry)
{
    return (uint32_t(entry.lightmapIndex) << 16) | entry.dynamicLightmapIndex;
}

// A missing material counts as id 0, so such entries still have a definite place in the order.
int32_t MaterialID(const RenderObjectEntry& entry)
{
    return entry.material != nullptr ? entry.material->GetInstanceID() : 0;
}

// -1, 0 or 1.
int32_t CompareDeferredKeys(const RenderObjectEntry& a, const RenderObjectEntry& b, bool coarse)
{
    // The first key that differs decides, from the coarsest grouping to the finest. Both
    // comparators build on this result, so it has to stay antisymmetric: swapping a and b must
    // flip the sign, or the sort has no valid order to work to.
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey ? -1 : 1;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue ? -1 : 1;
    // Only whole buckets are compared, so state grouping still works within one. Distances 3 and 7
    // share a bucket and fall through to the lightmap and material keys; 3 and 9 do not, and 3
    // goes first.
    if (coarse && CoarseDistance(a.sortDistance) != CoarseDistance(b.sortDistance))
        return CoarseDistance(a.sortDistance) < CoarseDistance(b.sortDistance) ? -1 : 1;
    if (LightmapKey(a) != LightmapKey(b))
        return LightmapKey(a) < LightmapKey(b) ? -1 : 1;
    // The larger key goes first here, unlike the ascending keys around it.
    if (a.staticBatchKey != b.staticBatchKey)
        return a.staticBatchKey > b.staticBatchKey ? -1 : 1;
    if (MaterialID(a) != MaterialID(b))
        return MaterialID(a) < MaterialID(b) ? -1 : 1;
    // The exact distance runs the other way from the buckets: for otherwise equal entries at 3 and
    // 7, the one at 7 goes first.
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance ? -1 : 1;
    return 0;
}

// The comparator handed to the sort jobs. Both flags are fixed for a whole sort, since changing
// either midway would mix two different orders.
struct DeferredLess
{
    bool coarse = false;
    bool prePass = false;
    bool operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const
    {
        return prePass ? CompareRenderObjectsPrePass(a, b, coarse) : CompareRenderObjectsDeferred(a, b, coarse);
    }
};

// Decides whether two fades may share one draw state. Zero matches only zero, so an entry with a
// tiny positive fade never joins one without a fade, although both would floor to step 0.
bool SameLODFade(float a, float b)
{
    if (a == 0.0f || b == 0.0f)
        return a == b;
    // Negative fades match only each other, and only when practically equal; they are not put into
    // steps.
    if (a < 0.0f || b < 0.0f)
        return a < 0.0f && b < 0.0f && std::fabs(a - b) <= 1e-6f;
    // Positive fades are cut into sixteenths: 0.50 and 0.55 both give step 8 and match, while 0.57
    // gives step 9 and does not.
    return std::floor(16.0f * a) == std::floor(16.0f * b);
}

} // namespace

// Two of the kept materials belong to other modules and go through their own release functions, so
// one call covers both deferred paths. A later request makes the materials again.
void ReleaseDeferredMaterials(bool destroy)
{
    DropKeptMaterial(s_DeferredMaterial, destroy);
    DropKeptMaterial(s_DepthNormalsMaterial, destroy);
    ReleaseDeferredReflectionsMaterial(destroy);
    ReleaseLightPrePassMaterial(destroy);
}

bool CompareRenderObjectsDeferred(const RenderObjectEntry& a, const RenderObjectEntry& b, bool coarseDistance)
{
    return CompareDeferredKeys(a, b, coarseDistance) < 0;
}

// Extends the deferred order with one last tie-break instead of repeating its keys, so the two
// paths can differ only between entries that are equal there.
bool CompareRenderObjectsPrePass(const RenderObjectEntry& a, const RenderObjectEntry& b, bool coarseDistance)
{
    const int32_t keys = CompareDeferredKeys(a, b, coarseDistance);
    if (keys != 0)
        return keys < 0;
    return a.sortValue > b.sortValue;
}

bool DeferredSortByCoarseDistance(const CameraRenderLoop& loop)
{
    // Without a camera there is no sort mode to ask for, and the order falls back to state
    // grouping alone.
    if (loop.camera == nullptr)
        return false;
    const int32_t mode = loop.camera->GetOpaqueSortMode();
    // No device says yet that it can do without the opaque distance sort, so 0 sorts as 1 does.
    return mode == 1 || mode == 0;
}

void SortRenderObjectEntries(RenderObjectList& list, bool coarseDistance, bool prePass)
{
    if (list.size() <= 1)
        return;
    // The context is a local that holds the comparator and the job limit for this list size, so it
    // must outlive every job started with it.
    ParallelSortContext<RenderObjectEntry, DeferredLess> context(ComputeSortJobLimit(list.size()),
                                                                 DeferredLess{coarseDistance, prePass});
    ParallelQuickSort(context, list.data(), list.data() + list.size(), ptrdiff_t(list.size()));
    // Returning before the jobs finish would destroy the context under them and give the caller a
    // half-sorted list.
    WaitForSortJobs(context);
}

// Measures the box along the view direction and compares its nearest depth with the shadow
// distance. With a view row of (0, 0, -1) and extents (1, 2, 3) the reach is 3; at depth 50 and
// shadow distance 45 the test is 45 < 47, so the box is beyond. At depth 48 it is 45 < 45, and a
// box that just touches the limit still counts as inside.
bool IsBeyondShadowDistance(float shadowDistance, float viewDepth, const float viewRow[3], const Vector3f& extents)
{
    // The absolute values pick the box corner nearest the camera whatever the signs of the view
    // row, so the extents must be half sizes and not negative.
    const float reach =
        std::fabs(viewRow[0]) * extents.x + std::fabs(viewRow[1]) * extents.y + std::fabs(viewRow[2]) * extents.z;
    return shadowDistance < viewDepth - reach;
}

Material* GetDeferredShadingMaterial()
{
    // Two passes are required because the final compose blits with pass index 1.
    return GetKeptBuiltinMaterial(s_DeferredMaterial, 0, 2);
}

namespace
{
// The state a run of G-buffer draws shares. Whatever is set once per run has to be part of this
// key, or an entry would be drawn with its predecessor's value.
struct GBufferDrawKey
{
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    uint32_t customHash = 0;
    // Also carries the odd negative scale bit, so mirrored and unmirrored objects never share a
    // run.
    uint16_t subshader = 0;
    uint32_t lightmaps = 0;
    float lodFade = 0.0f;

    bool Matches(const GBufferDrawKey& o) const
    {
        return material == o.material && shader == o.shader && customHash == o.customHash && subshader == o.subshader &&
               lightmaps == o.lightmaps && SameLODFade(lodFade, o.lodFade);
    }
};

} // namespace

// Sets up and clears the four targets, then walks the list once, collecting draws in the batcher
// and flushing whenever state must change. Along the way it gathers the shadow receivers' bounds,
// which the light preparation needs afterwards. Entries without a usable sub-shader are copied to
// the leftovers. The return value is the number of targets, which is 4 with or without HDR.
int32_t RenderGBufferPass(CameraRenderLoop& loop, RenderTexture* target, const LayerStencilTable& layerTable,
                          RenderObjectList& opaqueList, RenderObjectList& leftoverList, bool& outHasShadowReceivers,
                          BoundsMinMax& receiverBounds, RenderTexture* outGBuffer[4], bool hdr, bool reflectionsEnabled)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    Camera& camera = *loop.camera;
    device.SetInvertCulling(false);
    // One stencil state serves the whole pass and only its reference changes between entries. The
    // compare lets every pixel through, and the entry's reference is written where it is drawn.
    const DeviceStencilState* stencil =
        CreateStencil(device, true, 0xFF, 0xEF, kCompareAlways, kStencilReplace, kStencilKeep, kStencilKeep);

    // Targets 0 and 1 would take the linear flag of a device that asks for linear G-buffer targets
    // (none here does); 2 and 3 the 10:10:10:2 format when the device has it.
    const int32_t linear = 0;
    const int32_t wide = caps.renderTextureFormatSupport[8] ? 8 : 0;
    outGBuffer[0] = GetCameraTemp(-1, -1, 0, 0, linear, 0, "Deferred GBuffer");
    outGBuffer[1] = GetCameraTemp(-1, -1, 0, 0, linear, 0, "Deferred GBuffer");
    outGBuffer[2] = GetCameraTemp(-1, -1, 0, wide, 0, 0, "Deferred GBuffer");
    outGBuffer[3] = hdr ? target : GetCameraTemp(-1, -1, 0, wide, 0, 0, "Deferred GBuffer");
    for (int32_t i = 0; i < 3; ++i)
        loop.SetTempBuffer(10 + i, outGBuffer[i]);
    // In HDR the fourth buffer is the camera's target and not a temporary of this loop, so it must
    // not be entered in a temporary slot.
    if (!hdr)
        loop.SetTempBuffer(13, outGBuffer[3]);

    const bool clearNothing = camera.GetClearFlags() == Camera::kClearNothing;
    if (hdr)
    {
        // The camera's target is bound alone for the camera's own clear, which must not reach the
        // other three buffers.
        RenderTexture* const colors[1] = {target};
        BindColorsWithDepth(1, colors, target, 0);
        camera.ClearTarget(true);
    }
    // The HDR target keeps the camera's clear: only the three others are cleared with it.
    const int32_t clearCount = hdr ? 3 : 4;
    BindColorsWithDepth(clearCount, outGBuffer, target, clearNothing ? 4 : 12);
    // A camera that clears nothing keeps the depth and stencil already in its target, so only
    // colour is cleared. Otherwise depth goes to 1 and stencil to 0 as well.
    device.Clear(clearNothing ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // The clear ran with three targets bound; the geometry needs all four.
    if (hdr)
        BindColorsWithDepth(4, outGBuffer, target, 0);

    device.SetViewMatrix(loop.viewMatrix);
    camera.ExecuteCommandBuffers(Camera::kEventBeforeGBuffer, context);

    GeometryDraws draws(loop);
    DrawBatcher& batcher = draws.batcher;
    LightmapScaleOffsetState lightmapST(batcher);
    // Starts as a copy of the block already applied, so fields not written below keep their
    // values. With no reflections step and no probe manager it is applied again unchanged.
    ReflectionProbeBlock block = draws.appliedBlock;
    if (reflectionsEnabled)
    {
        // The reflections step draws the probes: objects see none.
        const TextureId black = GetBlackCubeTextureId();
        for (ReflectionProbeBlendProbe& probe : block.probes)
        {
            probe.textureID = int32_t(black);
            probe.hdrDecode[0] = 1.0f;
            probe.hdrDecode[1] = 1.0f;
        }
    }
    else if (draws.probes != nullptr)
        block = draws.probes->GetDefaultBlock();
    draws.ApplyReflections(block);

    // These values remember what the device currently has. The pass -1 and the all-ones reference
    // are starting values that make the first entry set everything.
    GBufferDrawKey previous;
    bool havePrevious = false;
    int32_t previousPass = -1;
    uint32_t previousReference = 0xFFFFFFFFu;
    const ShaderChannelBindings* applied = nullptr;
    for (RenderObjectEntry& entry : opaqueList)
    {
        // An entry without a renderer is dropped altogether: it is neither drawn nor passed on to
        // the leftovers.
        if (entry.visibleNode == nullptr || entry.visibleNode->renderer == nullptr)
            continue;
        const VisibleNode& node = *entry.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const Corvan::RuntimeShader* tree = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        // The low bits may already name a sub-shader. The "none" value asks the shader for its
        // deferred one instead, and an index past the shader's count becomes -1, which sends the
        // entry to the leftovers.
        int32_t subshader = entry.subshaderIndex & kRenderObjectSubshaderMask;
        if (subshader == kNoSubshader)
            subshader = tree != nullptr ? tree->GetRenderPathSubShader(kShaderRenderPathDeferred) : -1;
        if (tree != nullptr && subshader >= tree->GetSubShaderCount())
            subshader = -1;
        const bool beyond = draws.IsBeyondShadows(entry);
        const bool receives = !beyond && renderer.GetReceiveShadows();
        if (subshader < 0)
        {
            // A leftover object can still receive shadows when it is drawn later, so its box
            // counts towards the receiver bounds too.
            leftoverList.push_back(entry);
            if (receives)
            {
                receiverBounds.Encapsulate(node.transformInfo.worldAABB);
                outHasShadowReceivers = true;
            }
            continue;
        }

        GBufferDrawKey key;
        key.material = entry.material;
        key.shader = entry.shader;
        key.customHash = renderer.GetCustomProperties() != nullptr ? renderer.GetCustomProperties()->GetHash() : 0;
        key.subshader = uint16_t((entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) | uint16_t(subshader));
        key.lightmaps = LightmapKey(entry);
        key.lodFade = node.lodFade;
        if (!havePrevious || !key.Matches(previous))
        {
            // Collected draws belong to the old state, so they must go out before the fade or the
            // scale sign changes.
            batcher.Flush();
            SetLODFadeState(device, context, node.lodFade);
            SetOddNegativeScaleSign(device, (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) != 0);
            // The key is replaced only when a new run starts, so each entry is compared with the
            // first of its run. Slightly different fades therefore cannot drift step by step away
            // from the fade that was set.
            previous = key;
            havePrevious = true;
            // A new material or shader can use the same pass index, so the old index must not
            // suppress the pass setup.
            previousPass = -1;
        }
        else if (entry.shader->IsBatchingDisabled(node.lodFade))
            batcher.Flush();

        lightmapST.Update(renderer);
        if (!reflectionsEnabled)
            draws.ApplyRendererReflections(renderer, node);

        // Depends on the layer and on whether the object lies beyond the shadows, so two objects
        // with the same material can still need separate batches.
        const uint32_t reference = EntryStencilReference(entry, beyond, renderer.GetLayer(), layerTable);
        const Corvan::SubShader& subShader = tree->GetSubShader(subshader);
        for (int32_t k = 0; k < subShader.GetPassCount(); ++k)
        {
            Corvan::Pass* pass = subShader.GetPass(k);
            if (pass->state.lightMode != kShaderLightModeDeferred)
                continue;
            // With a single deferred pass a whole run shares one setup. With two, objects A and B
            // draw as A0, A1, B0, B1, and each of those four steps flushes and sets its pass
            // again. A setup that returned null is tried again at the next draw.
            if (k != previousPass || reference != previousReference || applied == nullptr)
            {
                batcher.Flush();
                applied = entry.material->SetPassWithShader(pass, context, entry.shader, k);
                // The probe vectors are per-draw values of the applied program: the scene's ambient
                // probe (renderers here carry no probe data of their own).
                SetLightProbeProperties(batcher, draws.ambient.sh);
                // The device's own reference bits are merged only for this call. previousReference
                // keeps the bare value, so the comparison above still works.
                device.SetStencilState(stencil, int32_t(reference | device.GetStencilRefBits()));
                previousPass = k;
                previousReference = reference;
            }
            if (receives)
            {
                receiverBounds.Encapsulate(node.transformInfo.worldAABB);
                outHasShadowReceivers = true;
            }
            // Without channel bindings there is nothing to feed the vertices to, so the draw is
            // left out, although the object has already counted as a receiver.
            if (applied != nullptr)
                batcher.AddRenderer(renderer, node, entry.subsetIndex, *applied);
        }
    }
    // The last batch is still waiting here; the command buffers after the G-buffer must find it
    // drawn.
    batcher.Flush();
    camera.ExecuteCommandBuffers(Camera::kEventAfterGBuffer, context);
    return 4;
}

// Draws caster passes into the camera's depth. When a depth texture was requested the full list is
// drawn; otherwise a filtered copy is enough, because only receivers matter to screen-space
// shadows.
void RenderShadowReceiverDepth(CameraRenderLoop& loop, const RenderObjectList& list, RenderTexture* colour,
                               RenderTexture* depthOwner, bool depthTextureRequested)
{
    RenderObjectList receivers(kMemTempAlloc);
    const RenderObjectList* drawn = &list;
    if (!depthTextureRequested)
    {
        for (const RenderObjectEntry& entry : list)
            if (entry.visibleNode != nullptr && entry.visibleNode->renderer != nullptr &&
                entry.visibleNode->renderer->GetReceiveShadows() && entry.shader != nullptr &&
                entry.shader->GetShadowCasterPass() != nullptr)
                receivers.push_back(entry);
        // Leaves before any target is bound, so the caller's binding stays as it was.
        if (receivers.empty())
            return;
        drawn = &receivers;
    }
    // Caster passes write colour as well as depth: they draw over a scratch colour target, so that
    // the G-buffer or normals target bound with this depth keeps what the geometry pass wrote.
    RenderTexture* scratch = GetCameraTemp(-1, -1, 0, 0, 0, 0, "Deferred ReceiverDepth");
    // If no scratch buffer can be had, the depth is still drawn, with the given colour target
    // bound instead.
    RenderTexture* const colors[1] = {scratch != nullptr ? scratch : colour};
    BindColorsWithDepth(1, colors, depthOwner, 0);
    GfxDevice& device = GetGfxDevice();
    // Casters drawn over their own depth need the bias only some devices ask for; none here does.
    device.SetGlobalDepthBias(0.0f, 0.0f);
    const ReplacementShaderInfo replacement =
        loop.cullResults != nullptr ? loop.cullResults->replacement : ReplacementShaderInfo();
    RenderDepthPassFromList(*drawn, replacement, false, GetGlobalShaderPassContext());
    device.SetGlobalDepthBias(0.0f, 0.0f);
    if (scratch != nullptr)
    {
        // The scratch buffer is still bound at this point, so the given colour target goes back
        // before the buffer returns to the pool, where it may be handed out again.
        RenderTexture* const bound[1] = {colour};
        BindColorsWithDepth(1, bound, depthOwner, 0);
        GetTempBufferPool().ReleaseTempBuffer(scratch);
    }
}

// Replaces the depth sink only after a successful resolve. On other devices, or when no buffer can
// be had, the outputs stay untouched and the caller goes on using the target's own depth.
void ResolveDeferredDepth(CameraRenderLoop& loop, RenderTexture* target, DeferredLoopOutputs& outputs)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    const int32_t depthFormat = target != nullptr ? target->GetDepthFormat() : 2;
    RenderTexture* depth = GetCameraTemp(-1, -1, depthFormat, 1, TempBufferPool::kReadWriteLinear,
                                         TempBufferPool::kDepthSurfaceFlag, "Deferred Depth");
    if (depth == nullptr)
        return;
    loop.SetTempBuffer(5, depth);
    // Only the destination is passed, so the target's depth has to be bound when this is called.
    device.ResolveDepthIntoTexture(depth->GetColorSurface(), depth->GetDepthSurface());
    outputs.depthSink = depth;
    outputs.depthSinkHasOwnDepth = true;
}

// Clears the camera's target first and then blits the lighting buffer over it. The HDR path never
// comes here, because its lighting is already in the target.
void RenderDeferredFinalPass(CameraRenderLoop& loop, RenderTexture* target, RenderTexture* lightingBuffer)
{
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr || loop.camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    device.SetInvertCulling(false);
    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    loop.camera->ClearTarget(true);
    material->SetFloat(names.stencilNonBackground, 128.0f);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    // White stands in for a missing lighting buffer, so the blit and the shader property still get
    // a texture.
    Texture* buffer = lightingBuffer != nullptr ? static_cast<Texture*>(lightingBuffer) : GetWhiteTexture();
    context.properties.SetTextureAndScaleOffset(names.lightBuffer, buffer, scale, offset);
    // Runs after the clear and after the light buffer is set, so these commands can draw under the
    // composed image and read the lighting.
    loop.camera->ExecuteCommandBuffers(Camera::kEventBeforeFinalPass, context);
    Graphics::BlitMaterial(buffer, target, material, 1, false, -1, scale, offset);
    loop.camera->ExecuteCommandBuffers(Camera::kEventAfterFinalPass, context);
}

RenderTexture* CombineDepthNormals(CameraRenderLoop& loop)
{
    // The lookup goes by id, so it comes back null both before the first use and after the object
    // was destroyed; either way the material is made again.
    Material* material = Material::FindKept(s_DepthNormalsMaterial);
    if (material == nullptr)
    {
        Shader* shader = ScriptMapper::FindShaderInGlobalMap("Hidden/Internal-CombineDepthNormals");
        if (shader == nullptr)
            return nullptr;
        material = Material::CreateKept(s_DepthNormalsMaterial, shader);
        if (material == nullptr)
            return nullptr;
    }
    RenderTexture* texture = GetCameraTemp(-1, -1, 0, 0, TempBufferPool::kReadWriteLinear, 0, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    RenderTexture::BindAsRenderTarget(texture, 0, -1, 0);
    GetGfxDevice().Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    // The blit has no source texture: the pass gets its inputs from properties set earlier, so the
    // depth and G-buffer textures must be set before this call.
    Graphics::BlitMaterial(nullptr, texture, material, 0, false, -1, scale, offset);
    // Filing the texture in a slot hands it to the loop, so the caller must not release the
    // returned pointer itself.
    loop.SetTempBuffer(4, texture);
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    context.properties.SetTexture(names.cameraDepthNormalsTexture, texture);
    context.properties.SetTexture(names.lastCameraDepthNormalsTexture, texture);
    return texture;
}

// The shadow distance and fade radius found with the fade centre feed straight into the fade
// values, so the two calls have to stay in this order. Without render settings the ambient is
// black.
void SetupDeferredShadowFadeAndAmbient(CameraRenderLoop& loop, float outFade[4])
{
    GfxDevice& device = GetGfxDevice();
    float centre[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shadowDistance = 0.0f;
    float fadeRadius = 0.0f;
    ComputeShadowFadeCenterAndType(*loop.camera, centre, shadowDistance, fadeRadius);
    SetBuiltinVector(device, "mirel_ShadowFadeCenterAndType", centre[0], centre[1], centre[2], centre[3]);
    ComputeLightShadowData(loop.camera->GetFarClipPlane(), outFade, 1.0f, shadowDistance, fadeRadius);

    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 0.0f);
    if (const RenderSettings* settings = GetRenderSettings())
        ambient = settings->GetScaledAmbientSkyColor();
    if (GetActiveColorSpace() == 1)
    {
        // The sRGB curve, extended beyond 1 for bright ambient: 0.02 takes the straight part and
        // gives about 0.0015, 0.5 gives about 0.214, and 2 uses the plain 2.2 power and gives
        // about 4.59. Alpha is not converted.
        const auto toLinear = [](float c) {
            if (c <= 0.04045f)
                return c / 12.92f;
            if (c < 1.0f)
                return std::pow((c + 0.055f) / 1.055f, 2.4f);
            return c == 1.0f ? 1.0f : std::pow(c, 2.2f);
        };
        ambient.r = toLinear(ambient.r);
        ambient.g = toLinear(ambient.g);
        ambient.b = toLinear(ambient.b);
    }
    SetBuiltinVector(device, "mirel_Ambient", ambient.r, ambient.g, ambient.b, ambient.a);
}

RenderTexture* PrepareDeferredTarget(CameraRenderLoop& loop)
{
    // A null target is passed through as null, so the callers have to allow for it.
    RenderTexture* target = loop.camera->GetCurrentTarget();
    if (target != nullptr && !target->IsCreated())
        target->Create();
    return target;
}

void RenderDeferredShadingLoop(CameraRenderLoop& loop, RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                               DeferredLoopOutputs& outputs, const ActiveLights& activeLights)
{
    // Cleared before the early return, so the caller never sees pointers from an earlier run.
    outputs = DeferredLoopOutputs();
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr || loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();

    DeferredLoopSetup setup;
    StartDeferredLoop(loop, opaqueList, false, setup);
    // Points into setup and is valid only as long as that local lives.
    const float* fade = setup.fade;
    RenderTexture* target = setup.target;
    const LayerStencilTable& layerTable = setup.layerTable;
    const bool hdr = setup.hdr;
    // Asked once and used twice: the G-buffer pass blacks out the objects' own probes exactly when
    // the reflections step will draw them. Two differing answers would lose the reflections or add
    // them twice.
    const bool reflections = DeferredReflectionsEnabled();
    // The geometry pass gets 1 in the last two components; the real values are set again before
    // the lights are drawn.
    SetBuiltinVector(device, "mirel_LightmapFade", fade[0], fade[1], 1.0f, 1.0f);

    RenderTexture* gbuffer[4] = {};
    RenderGBufferPass(loop, target, layerTable, opaqueList, leftoverList, setup.hasShadowReceivers,
                      setup.receiverBounds, gbuffer, hdr, reflections);
    outputs.depthSink = gbuffer[0];
    // Has to follow the G-buffer pass, which fills in the receiver flag and bounds in setup.
    const bool mainShadowed = PrepareDeferredLights(loop, activeLights, setup);

    const bool depthTextures = caps.renderTextureFormatSupport[1];
    // Bit 1 of the mode is the camera's request for a depth texture. A shadowed main light needs
    // the receivers' depth even without that request.
    if (depthTextures && ((camera.GetDepthTextureMode() & 1) != 0 || mainShadowed))
    {
        RenderShadowReceiverDepth(loop, opaqueList, gbuffer[0], target, (camera.GetDepthTextureMode() & 1) != 0);
        if (hdr)
        {
            RenderTexture* const colors[1] = {target};
            BindColorsWithDepth(1, colors, target, 0);
        }
    }
    ResolveDeferredDepth(loop, target, outputs);
    if (depthTextures)
    {
        // A resolved depth is stored as the colour of its own texture, while otherwise the
        // target's depth buffer is read directly, hence the two different id getters.
        const RenderTexture* depthSource = outputs.depthSinkHasOwnDepth ? outputs.depthSink : target;
        const TextureId depthID =
            depthSource != nullptr
                ? (outputs.depthSinkHasOwnDepth ? depthSource->GetTextureID() : depthSource->GetDepthTextureID())
                : TextureId(0);
        // A size of 1 for a missing target keeps the reciprocals below finite; a width of 1920
        // gives a texel size of about 0.00052.
        const int32_t width = target != nullptr ? target->GetWidth() : 1;
        const int32_t height = target != nullptr ? target->GetHeight() : 1;
        context.properties.SetTextureWithAuxProperties(names.cameraDepthTexture, depthID, width, height,
                                                       1.0f / float(width), 1.0f / float(height));
        context.properties.SetTextureWithAuxProperties(names.lastCameraDepthTexture, depthID, width, height,
                                                       1.0f / float(width), 1.0f / float(height));
    }
    for (int32_t i = 0; i < 4; ++i)
        context.properties.SetTexture(names.cameraGBufferTexture[i], gbuffer[i]);

    if (reflections)
    {
        // Stays null when no reflections texture can be had, and the composite then adds nothing.
        RenderTexture* reflectionsTexture = nullptr;
        RenderDeferredReflections(loop, target, reflectionsTexture);
        CompositeDeferredReflections(loop, reflectionsTexture, gbuffer[3], target, hdr);
    }

    SetBuiltinVector(device, "mirel_LightmapFade", fade[0], fade[1], fade[2], fade[3]);
    DeferredLightTarget lightTarget;
    lightTarget.material = material;
    lightTarget.lightingBuffer = gbuffer[3];
    lightTarget.target = target;
    lightTarget.hdr = hdr;
    RenderDeferredLights(loop, setup.lights, lightTarget, gbuffer[2], fade, layerTable, setup.hasShadowReceivers);

    context.stencilStateAllowed = true;
    // Nothing is left to compose in HDR, but command buffers attached to either event must still
    // run, so both events fire back to back.
    if (hdr)
    {
        camera.ExecuteCommandBuffers(Camera::kEventBeforeFinalPass, context);
        camera.ExecuteCommandBuffers(Camera::kEventAfterFinalPass, context);
    }
    else
        RenderDeferredFinalPass(loop, target, gbuffer[3]);

    // Bit 2 asks for depth-normals, independently of bit 1, so a mode of 3 gets both textures. It
    // comes after the bindings above because the combine reads them.
    if ((camera.GetDepthTextureMode() & 2) != 0)
        outputs.depthNormals = CombineDepthNormals(loop);

    // Combining depth and normals leaves its own texture bound, so the camera's target is bound
    // again for whatever draws next.
    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    if (camera.GetClearStencilAfterLighting())
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(loop.viewMatrix);
    device.SetInvertCulling(false);
    // The G-buffer pass sets this sign per run and does not reset it, so a mirrored last object
    // would otherwise affect later draws.
    SetOddNegativeScaleSign(device, false);
    ReleaseLightPassList(setup.lights);
}
