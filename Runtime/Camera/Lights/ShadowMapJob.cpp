/*
 * Prepares the shadow map of one light. PrepareShadowMapJob fills a job header with split
 * distances and camera data, waits for the light's caster culling, queues the casters, settles
 * size and format, then schedules ComputeShadowProjectionsJob. That job turns the queued nodes
 * into draw items and caster bounds and goes on to the projections. The header is the state both
 * sides share, so its results may be read only after its fence has been synced. A null job means
 * that there are no receivers or casters, or that no map format or size fits the device.
 */
#include "Runtime/Camera/Lights/ShadowMapJob.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Drawing/ReplacementShader.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Lights/ShadowProjection.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <limits>

namespace
{
// Render-texture format codes the shadow maps use.
constexpr int32_t kFormatARGB32 = 0;
// The codes also index the device's table of supported render-texture formats in ChooseFormat.
constexpr int32_t kFormatDepth = 1;
constexpr int32_t kFormatShadowMap = 3;
constexpr int32_t kFormatRHalf = 15;
constexpr int32_t kFormatRFloat = 14;
constexpr int32_t kFormatRGHalf = 12;
constexpr int32_t kDepthBuffer16 = 1;

// The corners are inverted infinities, so the first box encapsulated becomes the bounds exactly:
// the smaller of infinity and 2 is 2. BoundsEmpty recognises this state.
BoundsMinMax EmptyBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    return BoundsMinMax({inf, inf, inf}, {-inf, -inf, -inf});
}

void Encapsulate(BoundsMinMax& bounds, const AABB& box)
{
    const Vector3f low = box.GetMin();
    const Vector3f high = box.GetMax();
    bounds.m_Min = {std::min(bounds.m_Min.x, low.x), std::min(bounds.m_Min.y, low.y), std::min(bounds.m_Min.z, low.z)};
    bounds.m_Max = {std::max(bounds.m_Max.x, high.x), std::max(bounds.m_Max.y, high.y),
                    std::max(bounds.m_Max.z, high.z)};
}

// Adding empty bounds changes nothing, since infinity never wins the minimum and minus infinity
// never wins the maximum.
void Encapsulate(BoundsMinMax& bounds, const BoundsMinMax& other)
{
    bounds.m_Min = {std::min(bounds.m_Min.x, other.m_Min.x), std::min(bounds.m_Min.y, other.m_Min.y),
                    std::min(bounds.m_Min.z, other.m_Min.z)};
    bounds.m_Max = {std::max(bounds.m_Max.x, other.m_Max.x), std::max(bounds.m_Max.y, other.m_Max.y),
                    std::max(bounds.m_Max.z, other.m_Max.z)};
}

// The smallest power of two at or above n; 0 for 0.
uint32_t NextPowerOfTwo(uint32_t n)
{
    // Subtracting first keeps exact powers: 64 becomes 63, whose bits are already filled, and
    // returns 64. For 100, 99 fills up to 127 and gives 128. Zero wraps to all ones and the final
    // addition wraps it back to 0; inputs above 2147483648 also wrap to 0.
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

// Detects bounds that nothing was added to, by exact comparison with the infinities of
// EmptyBounds. A box of zero size is not empty in this sense.
bool BoundsEmpty(const BoundsMinMax& bounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
           (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf);
}

const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

void FillSplits(ShadowMapJobHeader& job, const QualitySetting* quality, bool perspective)
{
    int32_t count = 1;
    // More than one cascade needs a directional light, a perspective camera and screen-space
    // shadows in the graphics settings. A count above 1 therefore implies that quality is not
    // null, which the split reads below rely on.
    if (job.lightType == kLightDirectional && perspective && quality != nullptr)
    {
        const GraphicsSettings* graphics = GetGraphicsSettingsIfLoaded();
        if (graphics != nullptr && graphics->GetShaderSettings().useScreenSpaceShadows)
            count = ClampShadowCascadeCount(quality->shadowCascades);
    }
    job.cascadeCount = count;
    const float nearPlane = job.cullParams.cameraNear;
    const float distance = job.cullParams.shadowDistance;
    job.splitDistances[0] = nearPlane;
    job.splitFractions[0] = 0.0f;
    job.splitDistances[count] = distance;
    job.splitFractions[count] = 1.0f;
    // ClampShadowCascadeCount yields 1, 2 or 4, so these two branches cover the counts that have
    // inner splits.
    if (count == 4)
    {
        job.splitFractions[1] = quality->shadowCascade4Split.x;
        job.splitFractions[2] = quality->shadowCascade4Split.y;
        job.splitFractions[3] = quality->shadowCascade4Split.z;
    }
    else if (count == 2)
        job.splitFractions[1] = quality->shadowCascade2Split;
    // Fractions run linearly from the near plane to the shadow distance. With a near plane of 1, a
    // distance of 101 and fractions 0.1, 0.3 and 0.6, the splits are 1, 11, 31, 61 and 101.
    for (int32_t i = 1; i < count; ++i)
        job.splitDistances[i] = nearPlane + (distance - nearPlane) * job.splitFractions[i];
    // Splits past the count lie beyond the last one.
    for (int32_t i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        // With one cascade ending at 100, slot 2 gets 101 and slot 3 gets 102.01, so the unused
        // slots hold growing values rather than leftovers.
        job.splitDistances[i] = job.splitDistances[i - 1] * 1.01f;
        job.splitFractions[i] = job.splitFractions[i - 1] * 1.01f;
    }
}

// Point lights: 0 on the devices of the first OpenGL ES levels, else a one-channel float format.
bool ChooseFormat(ShadowMapJobHeader& job)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (job.lightType == kLightPoint)
    {
        // A point light's map is a cube, so without cubemap rendering the light gets no map at
        // all.
        if (!caps.hasRenderToCubemap)
            return false;
        const bool earlyGLES = caps.isGLES && caps.gles.apiLevel >= 1 && caps.gles.apiLevel <= 4;
        if (earlyGLES)
        {
            if (!caps.renderTextureFormatSupport[kFormatARGB32])
                return false;
            job.format = kFormatARGB32;
        }
        else
        {
            // The order of the list is the order of preference, and -1 remains as the mark that
            // none of them is supported.
            job.format = -1;
            for (const int32_t candidate : {kFormatRFloat, kFormatRGHalf, kFormatRHalf})
                if (caps.renderTextureFormatSupport[candidate])
                {
                    job.format = candidate;
                    break;
                }
            if (job.format < 0)
                return false;
        }
        job.isCube = true;
        return true;
    }
    // Two cascades need half the height: a 2048 by 2048 map becomes 2048 by 1024. The cascade
    // count must therefore be settled before the format is chosen.
    if (job.cascadeCount == 2)
        job.height /= 2;
    job.format = caps.hasNativeShadowMaps ? kFormatShadowMap : kFormatDepth;
    job.isCube = false;
    return true;
}

// Halves the map until it fits three tenths of the video memory the textures leave.
bool FitBudget(ShadowMapJobHeader& job)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    int64_t usedBytes = 0;
    if (GfxDevice* device = GetGfxDevicePtr())
        usedBytes = device->GetFrameStats().renderTextureBytes;
    // The budget is in kilobytes. With 1000 MB of video memory and 200 MB in render textures it is
    // about 0.3 * (1024000 - 204800), or 245760 KB. When the textures use more than the stated
    // memory the budget turns negative, and no map fits.
    const int64_t budget = int64_t(0.3 * (double(caps.videoMemoryMB) * 1024.0 - double(usedBytes / 1024)));
    for (;;)
    {
        const int64_t bytes = EstimateRenderTextureBytes(job.width, job.height, 1, job.format, kDepthBuffer16,
                                                         job.isCube ? kTexDimCube : kTexDim2D, false, 1);
        if (bytes / 1024 < budget)
            break;
        const int32_t oldWidth = job.width;
        const int32_t oldHeight = job.height;
        job.width /= 2;
        job.height /= 2;
        // Leaving here means one side was at most 9 and has just been halved to at most 4, so the
        // size test below refuses the map. Without this exit a budget of 0 or less would keep the
        // loop running forever.
        if (oldHeight < 10 || oldWidth <= 9)
            break;
    }
    return job.width >= 5 && job.height > 4;
}

// The caster's draw items: each material slot's shadow-caster pass, of the material's shader or of
// the replacement's matching sub-shader.
void AddDrawItems(ShadowMapJobHeader& job, const RenderNode& node)
{
    // Both arrays run parallel to the material slots, so slot m pairs materials[m] with
    // subsets[m].
    const RenderNodeMaterial* materials = job.nodeQueue.GetMaterials(node);
    const int32_t* subsets = job.nodeQueue.GetSubsetIndices(node);
    Shader* replacement = job.cullParams.replacementShader;
    for (int32_t m = 0; m < node.materialCount; ++m)
    {
        const SharedMaterialData* material = materials[m].material;
        // The material's shader lives at least as long as the frame whose job holds its data.
        Shader* shader = material != nullptr ? material->shader : nullptr;
        if (shader == nullptr)
            continue;
        int32_t passIndex = 0;
        Shader* used = shader;
        if (replacement == nullptr)
        {
            // A shader without a shadow-caster pass drops this slot only; the other slots of the
            // same node can still cast.
            if (shader->GetShadowCasterPass() == nullptr)
                continue;
            passIndex = shader->GetShadowCasterPassIndex();
        }
        else
        {
            const int32_t subshader = GetReplacementSubshaderIndex(*shader, replacement, job.cullParams.replacementTag,
                                                                   materials[m].tagValue);
            // A negative index means no sub-shader of the replacement matches, and the slot casts
            // nothing. On a match the item draws with the replacement shader but keeps the data of
            // the original material.
            if (subshader < 0 || replacement->GetShadowCasterPassOfSubShader(subshader, passIndex) == nullptr)
                continue;
            used = replacement;
        }
        job.items.push_back(ShadowCasterDrawItem{subsets[m], passIndex, used, material});
    }
}
} // namespace

// The cull results and the light are held by address and the scheduled job reads them, so both
// must stay alive and unchanged until the fence is synced. The visible caster bounds start empty
// so that they can be grown box by box, and the matrices get defined values before any projection
// is computed.
ShadowMapJobHeader::ShadowMapJobHeader(const CullResults& cullData, const ActiveLight& light,
                                       const BoundsMinMax& receivers)
    : GfxDeviceAsyncCommand::Arg(kMemTempJobAlloc), sceneCullData(&cullData), activeLight(&light),
      cullParams(cullData.shadowCullParams), receiverBounds(receivers), visibleCasterBounds(EmptyBounds()),
      casters(kMemTempJobAlloc), items(kMemTempJobAlloc), nodeQueue(kMemTempJobAlloc)
{
    lightWorldToLocal.SetIdentity();
    for (Matrix4x4f& m : cascadeShadowMatrices)
        m.SetZero();
    for (ShadowCascadeInfo& cascade : cascades)
        cascade = ShadowCascadeInfo{};
    for (int32_t f = 0; f < 6; ++f)
    {
        cubeFaceViews[f].SetZero();
        cubeFaceProjections[f].SetZero();
        cubeFaceDirections[f] = {0.0f, 0.0f, 0.0f};
    }
    spotView.SetZero();
    spotProjection.SetZero();
    cameraProjection.SetIdentity();
    cameraToWorld.SetIdentity();
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The scheduled job writes into this header, so its memory must not go away before the job
    // ends. A header released before scheduling has no group to wait for.
    if (fence.group != nullptr)
        SyncJobGroup(fence);
}

// Rounds down to a count the split setup knows: 0 gives 1, 3 gives 2, and 5 gives 4.
int32_t ClampShadowCascadeCount(int32_t count)
{
    if (count <= 1)
        return 1;
    if (count <= 3)
        return 2;
    return 4;
}

int32_t CalculateShadowMapSize(int32_t lightType, float targetWidth, float targetHeight, const float screenRect[4],
                               int32_t resolutionShift)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // From 480 MB of video memory on, the size cap of each light type is doubled.
    const bool largeMemory = caps.videoMemoryMB >= 480.0f;
    const float extentX = screenRect[2] * targetWidth;
    const float extentY = screenRect[3] * targetHeight;
    // A rectangle or target larger than any map still gives the largest map.
    const auto pixels = [](float value) {
        // Converting a float that is out of range to an integer is undefined, so large values are
        // capped first. Negative values and NaN fail both comparisons and give 0.
        return value >= 2147483647.0f ? uint32_t(2147483647) : value > 0.0f ? uint32_t(value) : 0u;
    };
    switch (lightType)
    {
    case kLightDirectional:
    {
        const uint32_t longest = pixels(std::max(targetWidth, targetHeight));
        // A directional light ignores the screen rectangle and goes by the longer target side. At
        // 1920 by 1080, 1920 * 3.8 is about 7296, which rounds up to 8192; a shift of 1 leaves
        // 4096, and a shift of 3 leaves 1024.
        const uint32_t s = NextPowerOfTwo(pixels(float(longest) * 3.8f)) >> resolutionShift;
        if (s < 32)
            return 32;
        // The limit of 1 << 30 comes before the cast because 1 << 31, the largest rounded size,
        // does not fit a signed 32-bit value.
        return std::min({int32_t(std::min(s, 1u << 30)), largeMemory ? 4096 : 2048, caps.maxRenderTextureSize});
    }
    case kLightSpot:
    {
        // Sized by the light's extent on screen: a rectangle covering 300 by 200 pixels asks for
        // 600, which becomes 1024 before the shift. An empty rectangle gives 0 and ends at the
        // minimum of 16.
        const uint32_t s = NextPowerOfTwo(pixels(2.0f * std::max(extentX, extentY))) >> resolutionShift;
        if (s < 16)
            return 16;
        return std::min({int32_t(std::min(s, 1u << 30)), largeMemory ? 2048 : 1024, caps.maxRenderTextureSize});
    }
    case kLightPoint:
    {
        // The extent is not doubled as it is for spot lights, so 300 pixels give 512. The device
        // limit is the one for cubemaps, since the map is a cube.
        const uint32_t s = NextPowerOfTwo(pixels(std::max(extentX, extentY))) >> resolutionShift;
        if (s < 16)
            return 16;
        return std::min({int32_t(std::min(s, 1u << 30)), largeMemory ? 1024 : 512, caps.maxCubeMapSize});
    }
    default:
        return 128;
    }
}

// The caller owns the returned job and has to release it. The early exits after the allocation
// release it here and return null.
ShadowMapJobHeader* PrepareShadowMapJob(const CullResults& sceneCullData, const ActiveLight& activeLight,
                                        const BoundsMinMax& receiverBounds)
{
    if (BoundsEmpty(receiverBounds))
        return nullptr;
    const SharedLightData& light = *activeLight.sharedData;
    ShadowMapJobHeader* job =
        MIREL_NEW(ShadowMapJobHeader, kMemTempJobAlloc, sceneCullData, activeLight, receiverBounds);
    job->lightType = light.m_Type;

    // Stored resolutions outside 0-3 would shift by a negative count or past the map's bits.
    const QualitySetting* quality = CurrentQuality();
    // A light's resolution of -1 defers to the quality level, or to 0 when no quality settings are
    // loaded.
    int32_t resolution = light.m_Shadows.m_Resolution;
    if (resolution == -1)
        resolution = quality != nullptr ? quality->shadowResolution : 0;
    resolution = std::clamp(resolution, 0, 3);
    // Each step below the highest resolution halves the map: 3 shifts by 0, and 0 shifts by 3, an
    // eighth of the side.
    job->resolutionShift = 3 - resolution;

    const Camera* camera = job->cullParams.camera;
    const bool perspective = camera != nullptr && !camera->GetOrthographic();
    // Reads the light type and the culling parameters from the header, so the type has to be set
    // before this call.
    FillSplits(*job, quality, perspective);
    for (float* sphere : job->cascadeSpheres)
    {
        sphere[0] = sphere[1] = sphere[2] = 0.0f;
        sphere[3] = -std::numeric_limits<float>::infinity();
    }
    if (camera != nullptr)
    {
        job->cameraFieldOfView = camera->GetFieldOfView();
        job->cameraAspect = camera->GetAspect();
        job->cameraOrthographic = camera->GetOrthographic();
        // The projection uses the near and far planes of the culling parameters, the same near
        // plane the splits start from.
        camera->CalculateProjection(job->cameraProjection, job->cullParams.cameraNear, job->cullParams.cameraFar);
        job->cameraToWorld = camera->GetCameraToWorldMatrix();
        job->sphereShiftFactor = GetShadowSphereShiftFactor(*camera, job->cameraFieldOfView);
    }
    if (quality != nullptr)
    {
        job->shadowProjection = quality->shadowProjection;
        job->shadowNearPlaneOffset = quality->shadowNearPlaneOffset;
    }

    // The casters: the light's lists once its culling jobs are done.
    ShadowCasterCullRecord* record = activeLight.casterCulling;
    const SceneNodeList* lists = sceneCullData.parameters.sceneNodes;
    int32_t casterCount = 0;
    if (record != nullptr)
    {
        // The caster lists are written by culling jobs, so they must be synced before the callback
        // or the count reads them.
        record->SyncJobs();
        GetGlobalCallbacks().sceneNodesCulled.Invoke(static_cast<const VisibleIndexList*>(record->casters), lists);
        for (const VisibleIndexList& list : record->casters)
            casterCount += list.count;
    }
    // A null record also ends here with a count of 0, so the code below uses record without
    // testing it again.
    if (casterCount == 0)
    {
        job->Release();
        return nullptr;
    }
    // Sized for one node per caster. Entries whose renderer is null are skipped below, so fewer
    // may be queued.
    job->nodeQueue.Reserve(uint32_t(casterCount));
    const int32_t tag = job->cullParams.replacementTag;
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        const VisibleIndexList& list = record->casters[k];
        for (int32_t i = 0; i < list.count; ++i)
        {
            const int32_t index = list.indices[i];
            // The renderers are visited here, before scheduling; the job's own loop then works
            // from the queued nodes instead of going back to them.
            if (BaseRenderer* renderer = lists[k].nodes[index].renderer)
                renderer->AddToRenderNodeQueue(job->nodeQueue, k, index, tag);
        }
    }
    const GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (camera != nullptr)
    {
        dynamic_array<BaseRenderer*> ofType(kMemTempAlloc);
        for (uint32_t t = 0; t < kVisibleRendererTypeHookCount; ++t)
        {
            // Types nobody listens to are skipped before the lists are walked, since the walk goes
            // over all the casters once per type.
            if (callbacks.visibleRenderers[t].GetCount() == 0)
                continue;
            ofType.clear();
            for (int32_t k = 0; k < kSceneNodeListCount; ++k)
                for (int32_t i = 0; i < record->casters[k].count; ++i)
                {
                    BaseRenderer* renderer = lists[k].nodes[record->casters[k].indices[i]].renderer;
                    if (renderer != nullptr && renderer->GetRendererType() == t)
                        ofType.push_back(renderer);
                }
            // A hook gets its renderers as one batch and is not called for an empty one. The array
            // is reused for the next type and freed afterwards, so a hook must not keep the
            // pointer.
            if (!ofType.empty())
                callbacks.visibleRenderers[t].Invoke(static_cast<BaseRenderer* const*>(ofType.data()),
                                                     uint32_t(ofType.size()), const_cast<Camera&>(*camera));
        }
    }

    const int32_t size =
        CalculateShadowMapSize(job->lightType, job->cullParams.targetWidth, job->cullParams.targetHeight,
                               activeLight.screenRect, job->resolutionShift);
    job->width = size;
    job->height = size;
    // The order matters: ChooseFormat settles the format, the cube flag and the halved height,
    // from which FitBudget estimates the bytes.
    if (!ChooseFormat(*job) || !FitBudget(*job))
    {
        job->Release();
        return nullptr;
    }
    // Scheduling comes last because the job may start at once and write to the header; fields set
    // after this point would race with it.
    ScheduleJob(job->fence, &ComputeShadowProjectionsJob, job);
    return job;
}

void ComputeShadowProjectionsJob(void* userData)
{
    ShadowMapJobHeader& job = *static_cast<ShadowMapJobHeader*>(userData);
    const SharedLightData& light = *job.activeLight->sharedData;
    job.lightType = light.m_Type;
    job.lightRange = light.m_Range;
    job.shadowType = light.m_Shadows.m_Type;
    job.shadowBias = light.m_Shadows.m_Bias;
    job.shadowNormalBias = light.m_Shadows.m_NormalBias;
    job.lightPosition = light.localToWorld.GetPosition();
    job.lightForward = light.localToWorld.GetAxisZ();
    job.lightRight = light.localToWorld.GetAxisX();
    job.lightUp = light.localToWorld.GetAxisY();
    job.shadowNearPlane = light.m_Shadows.m_NearPlane;
    job.spotCotangent = light.spotCotangent;
    job.lightWorldToLocal = light.worldToLocal;

    const CullingParameters& parameters = job.sceneCullData->parameters;
    const bool directional = job.lightType == kLightDirectional;
    BoundsMinMax allCasters = EmptyBounds();
    for (uint32_t n = 0; n < job.nodeQueue.count; ++n)
    {
        const RenderNode& node = job.nodeQueue.nodes[n];
        // Remembers where this node's items begin. If 5 items exist and the node adds 2, its range
        // is 5 up to but not including 7.
        const int64_t firstItem = int64_t(job.items.size());
        AddDrawItems(job, node);
        // A node without any usable shadow-caster pass becomes no caster and does not widen the
        // bounds.
        if (int64_t(job.items.size()) == firstItem)
            continue;
        float lodFade = 0.0f;
        // Both indices are checked before the scene node is read; a node without a valid place in
        // the lists keeps a fade of 0.
        if (node.listIndex >= 0 && node.listIndex < kSceneNodeListCount && node.sceneIndex >= 0 &&
            node.sceneIndex < parameters.sceneNodes[node.listIndex].count)
            lodFade = GetSceneNodeLODFade(parameters, parameters.sceneNodes[node.listIndex].nodes[node.sceneIndex]);
        // The entry points at the bounds inside the queue, so the queue must not grow or move
        // while the casters are in use.
        job.casters.push_back(
            ShadowCasterData{&node.worldBounds, lodFade, int32_t(n), 1, firstItem, int64_t(job.items.size())});
        // What the camera sees of a directional light's casters bounds its light cameras.
        if (directional && IntersectAABBPlanes(node.worldBounds, job.cullParams.cameraCullPlanes, 6))
            Encapsulate(job.visibleCasterBounds, node.worldBounds);
        else
            Encapsulate(allCasters, node.worldBounds);
    }
    // Spot and point lights get here with empty visible bounds, as does a directional light whose
    // casters all lie outside the camera's planes; the bounds then cover all the casters. If at
    // least one is visible, the others stay in the caster list but do not widen the bounds.
    if (BoundsEmpty(job.visibleCasterBounds))
        Encapsulate(job.visibleCasterBounds, allCasters);
    // Without casters the projections are not computed, so the shadow matrices keep the values
    // they were constructed with.
    if (job.casters.empty())
        return;
    ComputeShadowProjections(job);
}
