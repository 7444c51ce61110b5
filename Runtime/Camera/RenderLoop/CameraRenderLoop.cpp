/*
 * Draws one camera's culled objects in a fixed order: opaque list, sky, opaque image filters,
 * transparent list, depth textures. DoRenderLoop lends the cull results to the loop record, has
 * Prepare take the camera's view and empty the lists, and has CollectRenderObjects turn visible
 * nodes into per-material entries split by render queue. The render path then picks a deferred
 * loop, whose undrawn objects go through RenderForwardLeftovers, or the forward loop. Each step
 * reads what earlier ones left in the record, so preparing must precede collecting, and collecting
 * must precede drawing.
 */
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/DeferredShadingRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DepthPass.h"
#include "Runtime/Camera/RenderLoop/LightPrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoop/ForwardShadingRenderLoop.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLoop/ReplacementPass.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

using Mirel::Material;

namespace
{
// The render-texture format of depth textures.
constexpr int32_t kDepthRenderTextureFormat = 1;
// Entries hold the material index in 16 bits: a renderer's materials past this many are not drawn.
constexpr int32_t kMaxEntryMaterials = std::numeric_limits<int16_t>::max();
constexpr const char kDepthNormalsShaderName[] = "Hidden/Camera-DepthNormalTexture";

// Null for id 0, for an id with no object behind it and for an object of another class. The exact
// class id is compared first, so IsDerivedFrom runs just for objects of other classes; either
// match makes the static_cast valid.
Material* ResolveMaterial(InstanceID id)
{
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    if (object == nullptr ||
        (object->GetClassID() != Material::kClassID && !IsDerivedFrom(*object, Material::kClassID)))
        return nullptr;
    return static_cast<Material*>(object);
}

// Null when the shader is missing from the global map or not supported;
// RenderListIntoDepthTextures then leaves the depth-normals texture as it was.
Shader* FindDepthNormalsShader()
{
    Shader* shader = ScriptMapper::FindShaderInGlobalMap(kDepthNormalsShaderName);
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// The colour surface of the texture with the depth surface of the camera's current target (the
// back buffer's without one).
void BindColorWithCameraDepth(RenderTexture& texture, const Camera& camera)
{
    GfxDevice& device = GetGfxDevice();
    // The colour surface is asked for below, so a texture that does not exist yet is created
    // first. When that fails, the current target stays bound.
    if (!texture.IsCreated() && !texture.Create())
        return;
    // Sharing the camera's depth surface lets the following draws be tested against the depth
    // already laid down there.
    const RenderTexture* current = camera.GetCurrentTarget();
    RenderSurfaceHandle depth = current != nullptr ? current->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderSurfaceHandle color = texture.GetColorSurface();
    RenderTexture* const owners[1] = {&texture};
    RenderTexture::SetActiveTargets(1, &color, depth, owners, 0, -1, 0);
}
} // namespace

CameraRenderLoop* CreateCameraRenderLoop(Camera& camera)
{
    void* block = MIREL_MALLOC(kMemRenderer, sizeof(CameraRenderLoop));
    // With the block zeroed and the lists constructed in place, the pointers, flags and temporary
    // slots all start at zero before the camera is filled in.
    std::memset(block, 0, sizeof(CameraRenderLoop));
    CameraRenderLoop* loop = new (block) CameraRenderLoop();
    loop->camera = &camera;
    loop->self = loop;
    loop->viewMatrix.SetIdentity();
    return loop;
}

// The counterpart of CreateCameraRenderLoop: the block came from MIREL_MALLOC, so the destructor
// is called by hand to free the two lists, and the memory goes back under the same label. Textures
// still in the temporary slots are not returned here; that is the work of ReleaseTempBuffers.
void DeleteCameraRenderLoop(CameraRenderLoop* loop)
{
    if (loop == nullptr)
        return;
    loop->~CameraRenderLoop();
    MIREL_FREE(kMemRenderer, loop);
}

void CameraRenderLoop::Prepare(bool skipQueueCallbacksFlag, bool hasReplacement)
{
    viewMatrix = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    // The render rectangle: a temporary the camera draws into is covered whole.
    const RenderTexture* current = camera->GetCurrentTarget();
    // A current target that is neither the camera's own texture nor its first target buffer counts
    // as a temporary: one of 1024 by 512 gives the rectangle 0, 0, 1024, 512. With no current
    // target the camera's rectangle holds.
    if (current != nullptr && current != camera->GetTargetTexture() && current != camera->GetTargetBufferTexture(0))
        targetRect = Rectf{0.0f, 0.0f, float(current->GetWidth()), float(current->GetHeight())};
    else
        targetRect = camera->GetCameraRect();
    const int32_t mode = camera->GetTransparencySortMode();
    // Mode 2 forces sorting by view depth and mode 1 by distance from the camera; any other mode
    // follows the projection, so an orthographic camera sorts by depth and a perspective one by
    // distance.
    sortByDepth = mode == 2 ? true : mode == 1 ? false : camera->GetOrthographic();
    skipQueueCallbacks = skipQueueCallbacksFlag;
    hasReplacementShader = hasReplacement;
    opaqueObjects.resize_uninitialized(0);
    transparentObjects.resize_uninitialized(0);
    // The slots are forgotten here, not released, so textures from an earlier render must have
    // gone through ReleaseTempBuffers before this point.
    std::fill(std::begin(tempBuffers), std::end(tempBuffers), nullptr);
}

void CameraRenderLoop::ReleaseTempBuffers()
{
    for (RenderTexture*& slot : tempBuffers)
    {
        if (slot != nullptr)
            GetTempBufferPool().ReleaseTempBuffer(slot);
        // Clearing the slot keeps a second call from releasing the same texture twice.
        slot = nullptr;
    }
}

// Stores the pointer without releasing what the slot held before; a slot out of range is ignored.
// A texture put in slot 1 is still released with the others, though GetTempBuffer does not hand it
// out.
void CameraRenderLoop::SetTempBuffer(int32_t slot, RenderTexture* texture)
{
    if (slot >= 0 && slot < kTempBufferSlotCount)
        tempBuffers[slot] = texture;
}

RenderTexture* CameraRenderLoop::GetTempBuffer(int32_t slot) const
{
    if (slot == 1)
        return RenderTexture::GetActive(0);
    return slot >= 0 && slot < kTempBufferSlotCount ? tempBuffers[slot] : nullptr;
}

// Relies on Prepare having set the view matrix, camera position and sort mode and emptied both
// lists, since entries are only appended here. The entries point into the visible nodes, so the
// cull results must stay alive and unmoved while the lists are in use.
void CollectRenderObjects(CameraRenderLoop& loop, const CullResults& results, const ReplacementShaderInfo& replacement)
{
    const Matrix4x4f& view = loop.viewMatrix;
    for (const VisibleNode& node : results.visibleNodes)
    {
        BaseRenderer& renderer = *node.renderer;
        if (renderer.GetCastShadows() == kShadowCastingShadowsOnly)
            continue;
        // Destroyed by a callback since the cull: it goes at the end of the turn, undrawn.
        if (IsAnyDestructionDeferred() && renderer.IsDestructionPending())
            continue;
        const Vector3f center = node.transformInfo.worldAABB.m_Center;
        // The third row of the column-major view matrix gives the view-space z of the bounds'
        // centre. The camera looks down negative z, so a centre 10 units ahead gives -10, and the
        // entry's depth below is stored as +10.
        const float viewDepth = view[2] * center.x + view[6] * center.y + view[10] * center.z + view[14];
        const float fudge = renderer.GetSortingFudge();
        // In both modes a farther object gets a smaller value. By distance, an offset of (3, 0, 4)
        // gives -25, and a fudge of 2 makes it -27, as if the object were farther away. The
        // squared length saves a root and keeps the order.
        const float sortDistance = (loop.sortByDepth ? viewDepth : -SqrMagnitude(center - loop.cameraPosition)) - fudge;
        int32_t materialCount = renderer.GetMaterialCount();
        if (materialCount > kMaxEntryMaterials)
        {
            char message[160];
            std::snprintf(message, sizeof message, "A renderer has %d materials; only the first %d are drawn",
                          int(materialCount), int(kMaxEntryMaterials));
            LogMessage(message, 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
            materialCount = kMaxEntryMaterials;
        }
        const int32_t staticBatchKey = renderer.GetStaticBatchKey();
        // The bit shares one 16-bit field with the sub-shader index, which is why the index is
        // masked before the two are joined below.
        const uint16_t flipBit = (node.transformInfo.transformType & 4) != 0 ? kRenderObjectOddNegativeScaleBit : 0;
        for (int32_t i = 0; i < materialCount; ++i)
        {
            Material* material = ResolveMaterial(renderer.GetMaterial(i).GetInstanceID());
            // An empty slot or a material that no longer exists is drawn with the internal default
            // material; the slot is left out when that is missing too.
            if (material == nullptr)
                material = Material::GetInternalDefaultMaterial();
            if (material == nullptr)
                continue;
            Shader* shader = material->GetShader();
            int32_t queue = material->GetCustomRenderQueue();
            // The full mask stays in the entry when no replacement shader has chosen a sub-shader.
            uint16_t subshader = kRenderObjectSubshaderMask;
            if (replacement.shader != nullptr)
            {
                if (shader == nullptr)
                    continue;
                const int32_t index = GetReplacementSubshaderIndex(*shader, replacement.shader, replacement.tagID,
                                                                   material->GetTag(replacement.tagID));
                // A negative index means the replacement shader has no sub-shader for this
                // material's tag, so the material is left out of the render.
                if (index < 0)
                    continue;
                subshader = uint16_t(index & kRenderObjectSubshaderMask);
                // A custom queue of zero or more on the material wins; otherwise the queue comes
                // from the replacement sub-shader, since that is what gets drawn.
                if (queue < 0 && replacement.shader->GetRuntimeShader() != nullptr)
                    queue = replacement.shader->GetRuntimeShader()->GetSubShaderQueue(index);
            }
            else if (queue < 0)
                queue = material->GetActualRenderQueue();
            RenderObjectEntry entry;
            entry.material = material;
            // Clamping keeps the order at the ends of the range: a queue of 40000 is stored as
            // 32767, where a bare cast would wrap it to -25536 and sort it first.
            entry.renderQueue = int16_t(
                std::clamp<int32_t>(queue, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
            entry.subsetIndex =
                int16_t(std::clamp<int32_t>(renderer.GetSubsetIndex(i), std::numeric_limits<int16_t>::min(),
                                            std::numeric_limits<int16_t>::max()));
            entry.subshaderIndex = uint16_t(subshader | flipBit);
            entry.materialIndex = int16_t(i);
            entry.lightmapIndex = uint16_t(renderer.GetLightmapIndex(0));
            entry.dynamicLightmapIndex = uint16_t(renderer.GetLightmapIndex(1));
            entry.staticBatchKey = staticBatchKey;
            entry.sortDistance = sortDistance;
            entry.depth = -viewDepth;
            entry.visibleNode = &node;
            entry.shader = replacement.shader != nullptr ? replacement.shader : shader;
            entry.sortValue = renderer.GetSortValue();
            entry.sortingKey = renderer.GetSortingKey();
            (queue <= CameraRenderLoop::kLastOpaqueQueue ? loop.opaqueObjects : loop.transparentObjects)
                .push_back(entry);
        }
    }
}

void DoRenderLoop(CameraRenderLoop& loop, int32_t renderPath, CullResults& results, ShadowMapCache* shadowMapCache,
                  bool skipQueueCallbacks)
{
    // These pointers are borrowed from the caller for this render and set back to null at the end,
    // so the loop, which outlives the call, does not keep them.
    loop.cullResults = &results;
    loop.shadowCullData = results.shadowCullData;
    loop.shadowMapCache = shadowMapCache;
    const ReplacementShaderInfo replacement = results.replacement;
    loop.Prepare(skipQueueCallbacks, replacement.shader != nullptr);
    CollectRenderObjects(loop, results, replacement);

    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(GetActiveColorSpace() == 1);
    Camera& camera = *loop.camera;

    ShaderPassContext& context = GetGlobalShaderPassContext();
    // The range must match the list being drawn: queues 0 to 2500 for the opaque part here, and
    // 2501 to 4999 for the transparent part further down, as the end is excluded.
    loop.queueRange[0] = 0;
    loop.queueRange[1] = CameraRenderLoop::kLastOpaqueQueue + 1;
    // The deferred paths hand back what they could not draw, drawn forward after them, and the
    // textures later passes draw extra depth into.
    DeferredLoopOutputs deferredOutputs;
    if (renderPath == Camera::kRenderPathDeferred || renderPath == Camera::kRenderPathPrePass)
    {
        // The list uses the temporary allocator and lives just for this block, so the leftovers
        // have to be drawn before it closes.
        RenderObjectList leftovers(kMemTempAlloc);
        if (renderPath == Camera::kRenderPathDeferred)
            RenderDeferredShadingLoop(loop, loop.opaqueObjects, leftovers, deferredOutputs, results.activeLights);
        else
            RenderLightPrePassLoop(loop, loop.opaqueObjects, leftovers, deferredOutputs, results.activeLights);
        camera.ExecuteCommandBuffers(Camera::kEventBeforeForwardOpaque, context);
        RenderForwardLeftovers(renderPath, loop, results, deferredOutputs.depthSinkHasOwnDepth,
                               deferredOutputs.depthSink, deferredOutputs.depthNormals, leftovers);
        camera.ExecuteCommandBuffers(Camera::kEventAfterForwardOpaque, context);
    }
    else
    {
        camera.ExecuteCommandBuffers(Camera::kEventBeforeForwardOpaque, context);
        RenderForwardLoop(loop, loop.opaqueObjects, true, false, results.activeLights, true, 0);
        camera.ExecuteCommandBuffers(Camera::kEventAfterForwardOpaque, context);
    }

    // The sky's events run only when there is a sky to draw.
    const bool sky = camera.GetSkyboxMaterial() != nullptr;
    if (sky)
        camera.ExecuteCommandBuffers(Camera::kEventBeforeSkybox, context);
    camera.DrawSkybox();
    if (sky)
        camera.ExecuteCommandBuffers(Camera::kEventAfterSkybox, context);
    camera.ExecuteCommandBuffers(Camera::kEventBeforeImageEffectsOpaque, context);
    // Running the opaque filters between the sky and the transparent list means they work on an
    // image without transparent objects, which are then drawn over the result.
    camera.RenderImageFilters(camera.GetTargetTexture(), true);
    camera.ExecuteCommandBuffers(Camera::kEventAfterImageEffectsOpaque, context);

    loop.queueRange[0] = CameraRenderLoop::kLastOpaqueQueue + 1;
    loop.queueRange[1] = 5000;
    camera.ExecuteCommandBuffers(Camera::kEventBeforeForwardAlpha, context);
    RenderForwardLoop(loop, loop.transparentObjects, false, false, results.activeLights, false, 0);
    camera.ExecuteCommandBuffers(Camera::kEventAfterForwardAlpha, context);
    RenderListIntoDepthTextures(camera, deferredOutputs.depthSink, deferredOutputs.depthNormals,
                                loop.transparentObjects, replacement, deferredOutputs.depthSinkHasOwnDepth, false,
                                false, GetGlobalShaderPassContext());

    loop.cullResults = nullptr;
    loop.shadowCullData = nullptr;
    loop.shadowMapCache = nullptr;
}

void RenderForwardLeftovers(int32_t renderPath, CameraRenderLoop& loop, CullResults& results, bool bindWholeTarget,
                            RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                            const RenderObjectList& leftovers)
{
    if (leftovers.empty())
        return;
    // The pointer doubles as the switch for the fog change: on the pre-pass path it stays null,
    // and fog is left as the scene has it.
    RenderSettings* settings = renderPath == Camera::kRenderPathDeferred ? GetRenderSettings() : nullptr;
    const bool fog = settings != nullptr && settings->GetFog();
    if (settings != nullptr)
        settings->SetFog(false);
    // RenderForwardLoop takes a list it may change, so the cast is needed. The caller owns the
    // list and has no use for it after this call.
    RenderObjectList& list = const_cast<RenderObjectList&>(leftovers);
    RenderForwardLoop(loop, list, true, true, results.activeLights, false, 128);
    // The depth part is skipped here, yet the depth texture still matters: without one the call
    // returns at once and depth-normals are not drawn either.
    RenderListIntoDepthTextures(*loop.camera, depthTexture, depthNormalsTexture, leftovers, results.replacement,
                                bindWholeTarget, true, true, GetGlobalShaderPassContext());
    // Fog is a setting shared by the whole scene, so the saved value goes back once both draws are
    // done; otherwise later drawing would lose its fog.
    if (settings != nullptr)
        settings->SetFog(fog);
}

// The two textures are refreshed independently by mode bits: mode 3 draws both, mode 2 just
// depth-normals. The format check concerns the depth part alone.
void RenderListIntoDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                 const RenderObjectList& list, const ReplacementShaderInfo& replacement,
                                 bool bindWholeTarget, bool skipDepth, bool afterDeferred, ShaderPassContext& context)
{
    if (depthTexture == nullptr || list.empty())
        return;
    const uint32_t eventCode = afterDeferred ? 2 : 18;
    if (!skipDepth && GetGraphicsCaps().renderTextureFormatSupport[kDepthRenderTextureFormat] &&
        (camera.GetDepthTextureMode() & 1) != 0)
    {
        // The flag tells whether the depth texture brings its own depth surface. If so it is bound
        // whole; if not, its colour is paired with the camera's depth.
        if (bindWholeTarget)
            RenderTexture::BindAsRenderTarget(depthTexture, 0, -1, 0);
        else
            BindColorWithCameraDepth(*depthTexture, camera);
        RenderDepthPassFromList(list, replacement, false, context);
        // The pass above bound another target, so the camera's own setup is put back before
        // anything else draws; the depth-normals part does the same.
        camera.SetupCameraRenderDefault(context, eventCode);
    }
    if (depthNormalsTexture != nullptr && (camera.GetDepthTextureMode() & 2) != 0)
    {
        if (Shader* shader = FindDepthNormalsShader())
        {
            BindColorWithCameraDepth(*depthNormalsTexture, camera);
            RenderReplacementPassFromList(list, shader, "RenderType", context);
            camera.SetupCameraRenderDefault(context, eventCode);
        }
    }
}
