/*
 * Draws a list of render objects with forward lighting: it builds light blocks for the objects,
 * picks the matching shader passes, sorts the resulting items and draws them. RenderForwardLoop
 * fills a ForwardRenderJob on its stack with light data, shadow lights and their receiver bounds,
 * and one item per matching pass, then hands it to RenderForwardItems. That function casts the
 * shadow maps first, sets the camera up again and walks the sorted items, merging neighbours with
 * equal state into batches. Items refer to objects by index and light blocks by offset, so sorting
 * moves neither. Keywords and light values must be in place before a pass is applied, and waiting
 * batches flushed before that state changes.
 */
#include "Runtime/Camera/RenderLoop/ForwardShadingRenderLoop.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/LightmapState.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/RenderLoop/ParallelQuickSort.h"
#include "Runtime/Camera/RenderLoop/ProbeProperties.h"
#include "Runtime/Camera/Renderers/Renderable.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/Lights/ShadowMapCache.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Lights/ShadowKeywords.h"
#include "Runtime/Camera/Lights/ShadowMapJob.h"
#include "Runtime/Camera/Lights/ShadowMapRendering.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

using Mirel::Material;

namespace
{
// Marks an entry whose subshader is not chosen yet; RenderForwardLoop picks one and writes it back
// into the entry.
constexpr uint16_t kNoSubshader = 0x7FFF;
// Lightmap indices from this value up, so 0xFFFE and 0xFFFF, count as not lightmapped.
constexpr uint16_t kNoLightmap = 0xFFFE;

// Buckets a distance by the top byte of its float bits, the sign and the upper seven exponent
// bits, so a bucket spans a factor of four. 2.0 is 0x40000000 and 7.9 still starts with 0x40,
// while 8.0 is 0x41000000 and lands in the next one. Among negative values a larger magnitude
// gives a larger bucket: -2.0 gives 0xC0 and -8.0 gives 0xC1.
uint32_t CoarseDistance(float distance)
{
    return std::bit_cast<uint32_t>(distance) >> 24;
}

// Packs both lightmap indices into one value that can be compared at once: static index 2 and
// dynamic index 5 give 0x00020005. The sort and the DrawKey use the same packing, so objects that
// sort together by lightmap can also batch together.
uint32_t LightmapKey(const RenderObjectEntry& entry)
{
    return (uint32_t(entry.lightmapIndex) << 16) | entry.dynamicLightmapIndex;
}

// Sorting runs before entries are filtered by anything but their items, so a null shader yields 0
// instead of being dereferenced.
int32_t ShaderID(const RenderObjectEntry& entry)
{
    return entry.shader != nullptr ? entry.shader->GetInstanceID() : 0;
}

int32_t MaterialID(const RenderObjectEntry& entry)
{
    return entry.material != nullptr ? entry.material->GetInstanceID() : 0;
}

// -1, 0 or 1 for the keys both orders share after their own leading ones.
int32_t CompareSharedTail(const ForwardSortContext& context, const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    if (context.coarseDistance && CoarseDistance(a.sortDistance) != CoarseDistance(b.sortDistance))
        return CoarseDistance(a.sortDistance) < CoarseDistance(b.sortDistance) ? -1 : 1;
    if (LightmapKey(a) != LightmapKey(b))
        return LightmapKey(a) < LightmapKey(b) ? -1 : 1;
    if (a.staticBatchKey != b.staticBatchKey)
        return a.staticBatchKey > b.staticBatchKey ? -1 : 1;
    if (ShaderID(a) != ShaderID(b))
        return ShaderID(a) < ShaderID(b) ? -1 : 1;
    if (MaterialID(a) != MaterialID(b))
        return MaterialID(a) < MaterialID(b) ? -1 : 1;
    return 0;
}

// The render settings' ambient, zero without settings.
SphericalHarmonicsL2 SceneAmbient()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetAmbientProbe() : SphericalHarmonicsL2();
}

// Compares what the light blocks contain, not where they lie, so two objects with separate blocks
// can still share a batch. The counts are compared first because they give the length for the
// element comparison. The block's ambient is left out; RenderForwardItems hands that over for each
// item on its own.
bool SameLightBlocks(const ForwardObjectLights& a, const ForwardObjectLights& b)
{
    if (a.mainLight != b.mainLight || a.pixelLightCount != b.pixelLightCount ||
        a.vertexLightCount != b.vertexLightCount || std::fabs(a.pixelLightFade - b.pixelLightFade) > 1e-6f ||
        std::fabs(a.vertexLightFade - b.vertexLightFade) > 1e-6f)
        return false;
    const int32_t count = a.pixelLightCount + a.vertexLightCount;
    return std::equal(a.GetLights(), a.GetLights() + count, b.GetLights());
}

// Level-of-detail fades that draw alike: both 0, both negative within 1e-6, or both positive in
// the same sixteenth.
bool SameLODFade(float a, float b)
{
    if (a == 0.0f || b == 0.0f)
        return a == b;
    if (a < 0.0f || b < 0.0f)
        return a < 0.0f && b < 0.0f && std::fabs(a - b) <= 1e-6f;
    return std::floor(16.0f * a) == std::floor(16.0f * b);
}

// The state that must agree for an item to go on drawing with the pass already applied. A default
// key has no lights and therefore matches nothing, itself included.
struct DrawKey
{
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    uint32_t customHash = 0;
    uint16_t subshader = 0;
    uint32_t lightmaps = 0;
    float lodFade = 0.0f;
    const Corvan::Pass* pass = nullptr;
    // Points into the job's light buffer, so the buffer must not grow while keys are being
    // compared. It is complete before drawing starts.
    const ForwardObjectLights* lights = nullptr;

    bool Matches(const DrawKey& other) const
    {
        return material == other.material && shader == other.shader && customHash == other.customHash &&
               subshader == other.subshader && lightmaps == other.lightmaps && pass == other.pass &&
               SameLODFade(lodFade, other.lodFade) && lights != nullptr && other.lights != nullptr &&
               SameLightBlocks(*lights, *other.lights);
    }
};

// The render-queue callbacks of the camera manager's renderables inside the loop's queue range.
class QueueCallbacks
{
public:
    // The current queue starts one below the range, so that an item in the very first queue
    // already triggers its callbacks. The map iterators are kept for the whole loop, which means
    // the entries they stand on must not be erased from the multimap in the meantime.
    QueueCallbacks(const CameraRenderLoop& loop, ShaderPassContext& context)
        : m_Context(context), m_Skip(loop.skipQueueCallbacks), m_Results(loop.cullResults),
          m_QueueEnd(loop.queueRange[1]), m_CurrentQueue(loop.queueRange[0] - 1)
    {
        if (const CameraManager* manager = GetCameraManagerPtr())
        {
            m_Next = manager->GetRenderables().lower_bound(loop.queueRange[0]);
            m_End = manager->GetRenderables().end();
            m_Active = true;
        }
    }

    // Before an object of that queue: the renderables up to it, after the batch drawn so far.
    void Reach(int32_t queue, DrawBatcher& batcher)
    {
        if (queue <= m_CurrentQueue)
            return;
        batcher.Flush();
        CallUpTo(queue);
        m_CurrentQueue = queue;
    }
    // The rest inside the range.
    void Finish() { CallUpTo(m_QueueEnd - 1); }

private:
    void CallUpTo(int32_t queue)
    {
        // Without a camera manager the two iterators were never set to a map, so they must not be
        // compared.
        if (!m_Active)
            return;
        // The iterator moves on even when callbacks are skipped or there are no cull results; only
        // the call itself is left out.
        for (; m_Next != m_End && m_Next->first <= queue; ++m_Next)
            if (!m_Skip && m_Results != nullptr)
                m_Next->second->RenderRenderable(*m_Results, m_Context);
    }

    ShaderPassContext& m_Context;
    bool m_Skip;
    const CullResults* m_Results;
    int32_t m_QueueEnd;
    int32_t m_CurrentQueue;
    bool m_Active = false;
    std::multimap<int32_t, Renderable*>::const_iterator m_Next;
    std::multimap<int32_t, Renderable*>::const_iterator m_End;
};

void SaveScissor(GfxDevice& device, bool& enabled, RectInt& rect)
{
    enabled = device.IsScissorEnabled();
    rect = device.GetScissorRect();
}

// Linear search by light identity, null when the light has no entry. The pointer leads into the
// array and may dangle after the next push_back, so callers use it before adding another light.
ForwardShadowLight* FindShadowLight(dynamic_array<ForwardShadowLight>& lights, const ActiveLight* light)
{
    for (ForwardShadowLight& entry : lights)
        if (entry.light == light)
            return &entry;
    return nullptr;
}

// Adapts the opaque order to the sort template. The context is held by value, but its object
// pointer still refers to the caller's list, which must stay put until the sort is done.
struct OpaqueItemLess
{
    ForwardSortContext context;
    bool operator()(const ForwardDrawItem& a, const ForwardDrawItem& b) const
    {
        return CompareForwardItemsOpaque(context, a, b);
    }
};

struct TransparentItemLess
{
    ForwardSortContext context;
    bool operator()(const ForwardDrawItem& a, const ForwardDrawItem& b) const
    {
        return CompareForwardItemsTransparent(context, a, b);
    }
};

// The passes' parallel introsort, extra sort jobs by the item count; every item has its own
// creation order, so the order is total and the result the same however the parts are split.
template <class Less>
void SortForwardItems(dynamic_array<ForwardDrawItem>& items, const ForwardSortContext& sortContext)
{
    ParallelSortContext<ForwardDrawItem, Less> context(ComputeSortJobLimit(items.size()), Less{sortContext});
    ParallelQuickSort(context, items.data(), items.data() + items.size(), ptrdiff_t(items.size()));
    // The jobs work on the item storage and on the context in this stack frame, so returning
    // before they finish would pull both away from them.
    WaitForSortJobs(context);
}

// Slots of the builtin shader values that a shadow receiver reads. A negative slot means there is
// nowhere to write the value, and the setters skip it. The shadow map is a texture property and
// goes through the property sheet instead, without such a check.
struct ReceiverSlots
{
    int32_t world2Shadow = FindMatrixParam("_World2Shadow");
    int32_t shadowMapTexture = GetPropertyID("_ShadowMapTexture");
    int32_t positionRange = FindVectorParam("_LightPositionRange");
    int32_t lightmapFade = FindVectorParam("mirel_LightmapFade");
    int32_t lightShadowData = FindVectorParam("_LightShadowData");
    int32_t shadowOffsets[4] = {FindVectorParam("_ShadowOffsets0"), FindVectorParam("_ShadowOffsets1"),
                                FindVectorParam("_ShadowOffsets2"), FindVectorParam("_ShadowOffsets3")};
};

const ReceiverSlots& GetReceiverSlots()
{
    // Filled on the first call, so the name lookups run once and not for every shadowed draw.
    static const ReceiverSlots slots;
    return slots;
}

Material* EntryMaterial(const RenderObjectEntry& entry)
{
    return entry.material != nullptr ? entry.material : Material::GetInternalDefaultMaterial();
}
} // namespace

// Orders items for opaque drawing, with state changes weighing more than exact distance. In one
// sorting key and queue, first passes go ahead of later ones: object A with two passes and B with
// one draw as A's first, B's first, A's second. The result is a strict order, as the sort needs;
// an item compared with itself yields false.
bool CompareForwardItemsOpaque(const ForwardSortContext& context, const ForwardDrawItem& a, const ForwardDrawItem& b)
{
    const RenderObjectEntry& ea = context.objects[a.objectIndex];
    const RenderObjectEntry& eb = context.objects[b.objectIndex];
    if (ea.sortingKey != eb.sortingKey)
        return ea.sortingKey < eb.sortingKey;
    if (ea.renderQueue != eb.renderQueue)
        return ea.renderQueue < eb.renderQueue;
    if (a.IsFirstPass() != b.IsFirstPass())
        return a.IsFirstPass();
    // The coarse distance bucket, if enabled, leads this tail, so near and far groups are
    // separated before lightmaps, batches, shaders and materials are grouped.
    if (const int32_t tail = CompareSharedTail(context, ea, eb); tail != 0)
        return tail < 0;
    if (a.GetPassIndex() != b.GetPassIndex())
        return a.GetPassIndex() < b.GetPassIndex();
    // Larger values come first here, the opposite of the transparent order. With -2 and -8 the
    // object at -2 draws first, which agrees with the coarse buckets 0xC0 and 0xC1.
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance > eb.sortDistance;
    if (ea.sortValue != eb.sortValue)
        return ea.sortValue > eb.sortValue;
    // Creation order is unique per item and settles remaining ties, so equal objects do not swap
    // places from one frame to the next because of how the sort was split.
    return a.order < b.order;
}

// Orders items for blending, where distance must win over state. The exact distance comes right
// after the queue, so an object's passes stay next to each other unless another object ties on
// distance, sort value and material index. Only among such ties do first passes and the shared
// tail take effect.
bool CompareForwardItemsTransparent(const ForwardSortContext& context, const ForwardDrawItem& a,
                                    const ForwardDrawItem& b)
{
    const RenderObjectEntry& ea = context.objects[a.objectIndex];
    const RenderObjectEntry& eb = context.objects[b.objectIndex];
    if (ea.sortingKey != eb.sortingKey)
        return ea.sortingKey < eb.sortingKey;
    if (ea.renderQueue != eb.renderQueue)
        return ea.renderQueue < eb.renderQueue;
    // Smaller values come first: of -8 and -2, the object at -8 is drawn before the one at -2, so
    // nearer layers blend over farther ones when distances are negative.
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance < eb.sortDistance;
    if (ea.sortValue != eb.sortValue)
        return ea.sortValue < eb.sortValue;
    if (ea.materialIndex != eb.materialIndex)
        return ea.materialIndex < eb.materialIndex;
    if (a.IsFirstPass() != b.IsFirstPass())
        return a.IsFirstPass();
    if (const int32_t tail = CompareSharedTail(context, ea, eb); tail != 0)
        return tail < 0;
    if (a.GetPassIndex() != b.GetPassIndex())
        return a.GetPassIndex() < b.GetPassIndex();
    return a.order < b.order;
}

// Decides whether a pass produces a draw item. RenderForwardLoop calls it twice per object with
// the same arguments, once to count and once to create items, and the two calls must agree for the
// several-passes flag to be right.
bool PassMatchesForwardLighting(uint32_t availableOptions, uint32_t passOptions, int32_t lightMode, bool lightmapped,
                                bool rgbmLightmaps, bool vertexLit, bool hasAddLights)
{
    // The pass may ask only for options that are available. Options 1 against available 0 leaves
    // 0, which differs from 1, so the pass is dropped; a pass that asks for nothing gets through.
    if ((passOptions & availableOptions) != passOptions)
        return false;
    // A vertex-lit object takes exactly one of the three vertex modes, chosen by its lightmaps and
    // their encoding, besides the passes that always draw. Forward passes are refused here even if
    // the subshader has them.
    if (vertexLit)
        return lightMode == kShaderLightModeAlways || (lightMode == kShaderLightModeVertex && !lightmapped) ||
               (lightMode == kShaderLightModeVertexLM && lightmapped && !rgbmLightmaps) ||
               (lightMode == kShaderLightModeVertexLMRGBM && lightmapped && rgbmLightmaps);
    // Additive passes need at least one additional pixel light; without one their item would loop
    // over no lights and draw nothing.
    return lightMode == kShaderLightModeAlways || lightMode == kShaderLightModeForwardBase ||
           (lightMode == kShaderLightModeForwardAdd && hasAddLights);
}

// The arrays come from temporary memory, which fits a job that lives on RenderForwardLoop's stack
// and ends with that call.
ForwardRenderJob::ForwardRenderJob()
    : items(kMemTempAlloc), lightBuffer(kMemTempAlloc), lightOffsets(kMemTempAlloc), shadowLights(kMemTempAlloc)
{
}

// Hands one light's shadow map and its sampling values to the next pass. Callers run it before
// SetPassWithShader and choose the shadow keywords themselves, because the same values serve both
// the collecting pass and the direct receivers.
void SetForwardShadowReceiverParams(CameraRenderLoop& loop, const ActiveLight& light, RenderTexture* shadowTexture,
                                    const Matrix4x4f& worldToShadow, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const ReceiverSlots& slots = GetReceiverSlots();
    if (slots.world2Shadow >= 0)
        values.Matrix(slots.world2Shadow) = worldToShadow;
    context.properties.SetTexture(slots.shadowMapTexture, shadowTexture);
    const SharedLightData& data = *light.sharedData;
    // Only point lights need their position and inverse range. A range of 10 gives 0.1 in w; a
    // range of 0 gives 0 instead of a division by zero.
    if (data.m_Type == kLightPoint && slots.positionRange >= 0)
    {
        const Vector3f position = data.GetPosition();
        values.Vector(slots.positionRange) = {position.x, position.y, position.z,
                                              data.m_Range != 0.0f ? 1.0f / data.m_Range : 0.0f};
    }
    // Used as it stands when the loop has no camera: the first value is the light left inside the
    // shadow, so a strength of 0.8 gives 0.2, and no distance fade is set up.
    float fade[4] = {1.0f - data.m_Shadows.m_Strength, 0.0f, 0.0f, 1.0f};
    if (loop.camera != nullptr)
    {
        float centre[4];
        float shadowDistance = 0.0f;
        float fadeRadius = 0.0f;
        ComputeShadowFadeCenterAndType(*loop.camera, centre, shadowDistance, fadeRadius);
        // Works the camera's far plane, shadow distance and fade radius into the four values,
        // which both slots below then receive alike.
        ComputeLightShadowData(loop.camera->GetFarClipPlane(), fade, data.m_Shadows.m_Strength, shadowDistance,
                               fadeRadius);
    }
    if (slots.lightmapFade >= 0)
        values.Vector(slots.lightmapFade) = {fade[0], fade[1], fade[2], fade[3]};
    if (slots.lightShadowData >= 0)
        values.Vector(slots.lightShadowData) = {fade[0], fade[1], fade[2], fade[3]};
    if (shadowTexture != nullptr)
    {
        // Half a texel in each direction, the four corners around a sample: a width of 1024 gives
        // 0.5 / 1024, about 0.000488. The lower limit of 1 keeps a zero size from dividing by
        // zero.
        const float h = 0.5f / float(std::max(shadowTexture->GetWidth(), 1));
        const float v = 0.5f / float(std::max(shadowTexture->GetHeight(), 1));
        const float offsets[4][2] = {{-h, -v}, {h, -v}, {-h, v}, {h, v}};
        for (int32_t k = 0; k < 4; ++k)
            if (slots.shadowOffsets[k] >= 0)
                values.Vector(slots.shadowOffsets[k]) = {offsets[k][0], offsets[k][1], 0.0f, 0.0f};
    }
}

// Gets a light its shadow map, from the cache or freshly cast, and for a directional light may
// collect it into a screen-space texture. On return the entry holds the texture and matrix for the
// receivers, plus the flags that tell RenderForwardItems what to give back to the pool. It changes
// the render target and keywords, so the caller has to set the camera up again.
void RenderForwardShadowMap(CameraRenderLoop& loop, ShaderPassContext& context, ForwardShadowLight& shadowLight,
                            bool softShadowsAllowed)
{
    const ActiveLight& light = *shadowLight.light;
    const SharedLightData& data = *light.sharedData;
    SetShadowKeywords(context.keywords, data.m_Type, data.m_Shadows.m_Type, false, softShadowsAllowed);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(loop.viewMatrix);
    const bool stereo = loop.camera != nullptr && loop.camera->IsStereoRendering();
    // Looked up by the owner of the light. A hit skips the casting and leaves the entry's job
    // null, so code that needs cascade data must check the job first.
    if (loop.shadowMapCache != nullptr)
        shadowLight.cached = loop.shadowMapCache->Find(data.ownerInstanceID);
    if (shadowLight.cached != nullptr)
    {
        shadowLight.texture = shadowLight.cached->shadowMap;
        shadowLight.worldToShadow = shadowLight.cached->worldToShadow;
    }
    else
    {
        ForwardShadowMapRequest request;
        request.light = &light;
        request.cullResults = loop.cullResults;
        request.receiverBounds = shadowLight.receiverBounds;
        request.context = &context;
        const ForwardLightingService& service = GetForwardLightingService();
        // The service hook replaces the built-in casting completely when it is set; both fill the
        // same request. If neither makes a map, the texture stays null and the receivers draw
        // without shadows.
        const bool made =
            service.renderShadowMap != nullptr ? service.renderShadowMap(request) : RenderLightShadowMap(request);
        if (made)
        {
            shadowLight.texture = request.texture;
            shadowLight.worldToShadow = request.worldToShadow;
            shadowLight.job = request.job;
        }
        // A replaced service may answer a map without a texture.
        shadowLight.hasShadowMap = made;
    }
    // A cached map counts only if it still has a texture, whereas a fresh one goes by the answer
    // of the call above.
    if (shadowLight.cached != nullptr)
        shadowLight.hasShadowMap = shadowLight.texture != nullptr;

    const GraphicsSettings* graphics = GetGraphicsSettingsIfLoaded();
    const bool screenSpace = graphics != nullptr && graphics->GetShaderSettings().useScreenSpaceShadows;
    CachedShadowData stored;
    // Decided before the screen-space step, because that step may replace the entry's texture. The
    // copy taken here still names the real shadow map and not the collected one.
    const bool storeInCache = shadowLight.cached == nullptr && shadowLight.texture != nullptr;
    if (storeInCache)
    {
        stored.shadowMap = shadowLight.texture;
        stored.worldToShadow = shadowLight.worldToShadow;
        stored.shadowStrength = data.m_Shadows.m_Strength;
        if (shadowLight.job != nullptr)
        {
            std::copy(std::begin(shadowLight.job->cascadeShadowMatrices),
                      std::end(shadowLight.job->cascadeShadowMatrices), stored.shadowMatrices);
            std::copy(std::begin(shadowLight.job->splitDistances), std::end(shadowLight.job->splitDistances),
                      stored.splitDistances);
            // Only the fourth component of each cascade sphere, its radius, is kept for the cache.
            for (int32_t k = 0; k < 4; ++k)
                stored.splitSphereRadii[k] = shadowLight.job->cascadeSpheres[k][3];
        }
    }
    // Collecting needs a camera and a directional light. A map found in the cache is collected
    // again only in stereo; otherwise it is used directly and the keywords are just switched off.
    if (screenSpace && shadowLight.texture != nullptr && data.m_Type == kLightDirectional && loop.camera != nullptr &&
        (shadowLight.cached == nullptr || stereo))
    {
        SetShadowKeywords(context.keywords, kLightDirectional, data.m_Shadows.m_Type, false, softShadowsAllowed);
        // Casting left the shadow map as the render target, so the camera's own set-up has to
        // return before its screen-space pass runs.
        loop.camera->SetupCameraRenderDefault(context, 2);
        SetForwardShadowReceiverParams(loop, light, shadowLight.texture, shadowLight.worldToShadow, context);
        if (shadowLight.job != nullptr)
        {
            ShadowMapJobHeader& job = *shadowLight.job;
            SetCascadeShadowConstants(job.cascadeShadowMatrices, job.cascadeCount, job.splitDistances,
                                      job.cascadeSpheres, context.keywords);
        }
        SetLightColorAndCookie(light, 1.0f, device, context.properties);
        // If this returns null the entry keeps the plain shadow map, and the receivers sample that
        // directly.
        RenderTexture* collected =
            RenderScreenSpaceShadows(*loop.camera, light, shadowLight.texture, data.m_Shadows.m_Type, context);
        if (collected != nullptr)
        {
            // The map went back to the pool; the collection is what the receivers read.
            shadowLight.texture = collected;
            shadowLight.keepForStereo = stereo;
            shadowLight.releaseAfterDraw = true;
            // Clearing the stored map keeps it out of the cache and off the release list, so it is
            // not handed back a second time. In stereo the map is still held, and the block below
            // finds it a keeper.
            if (!stereo)
                stored.shadowMap = nullptr;
        }
    }
    else
        SetShadowsOffKeyword(context.keywords);
    // A freshly cast map needs exactly one keeper: the cache if the loop has one, otherwise this
    // entry, which returns it to the pool after drawing.
    if (storeInCache && stored.shadowMap != nullptr)
    {
        if (loop.shadowMapCache != nullptr)
            loop.shadowMapCache->Insert(stored, data.ownerInstanceID);
        else
            shadowLight.releaseMapAfterDraw = stored.shadowMap;
    }
}

// Draws the sorted items of a job. It expects the items, light offsets and light buffer to be
// complete, since it keeps references into them throughout. Forward-add items draw once per light,
// unbatched; the others pass through the batcher and share an applied pass where their keys match.
// At the end it restores scissor and view matrix and releases what the shadow lights hold, so the
// job's shadow data is spent afterwards.
void RenderForwardItems(ShaderPassContext& context, ForwardRenderJob& job, ForwardShadowLight* mainShadowLight,
                        bool leftover, bool clearsCamera, bool /*opaque*/, uint32_t eventFlags)
{
    CameraRenderLoop& loop = *job.loop;
    GfxDevice& device = GetGfxDevice();
    SetShadowsOffKeyword(context.keywords);
    bool savedScissorEnabled = false;
    RectInt savedScissor;
    // Additive lights narrow the scissor to their screen area, and each draw returns to the state
    // saved here.
    SaveScissor(device, savedScissorEnabled, savedScissor);

    if (loop.camera != nullptr && (mainShadowLight != nullptr || !job.shadowLights.empty()))
    {
        static const int32_t s_FadeCenter = FindVectorParam("mirel_ShadowFadeCenterAndType");
        float centre[4];
        float shadowDistance = 0.0f;
        float fadeRadius = 0.0f;
        ComputeShadowFadeCenterAndType(*loop.camera, centre, shadowDistance, fadeRadius);
        if (s_FadeCenter >= 0)
            device.GetBuiltinParamValues().Vector(s_FadeCenter) = {centre[0], centre[1], centre[2], centre[3]};
    }

    // Shadow maps first: they change the render target, so the camera set-up follows them.
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // Soft shadows need a quality shadow level above 1 and a positive shadow distance; without
    // loaded quality settings they are off.
    const bool softShadowsAllowed =
        quality != nullptr && quality->GetCurrent().shadows > 1 && quality->GetShadowDistance() > 0.0f;
    bool anyShadowLight = false;
    if (mainShadowLight != nullptr)
    {
        RenderForwardShadowMap(loop, context, *mainShadowLight, softShadowsAllowed);
        anyShadowLight = true;
    }
    for (ForwardShadowLight& shadowLight : job.shadowLights)
    {
        RenderForwardShadowMap(loop, context, shadowLight, softShadowsAllowed);
        anyShadowLight = true;
    }
    if (anyShadowLight && loop.camera != nullptr)
    {
        loop.camera->SetupCameraRenderDefault(context, eventFlags | 2);
        SetShadowsOffKeyword(context.keywords);
    }

    const LightmapSettings* lightmapSettings = GetLightmapSettings();
    SetLightmapDecodeValues(lightmapSettings, context);
    device.SetViewMatrix(loop.viewMatrix);
    // The clear has to wait until the shadow maps are done, because only then is the camera's
    // target bound again.
    if (clearsCamera && loop.camera != nullptr)
        loop.camera->ClearTarget(false);
    if (const RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbientShaderGlobals();

    DrawBatcher batcher;
    batcher.Init(&context);
    const SphericalHarmonicsL2 sceneAmbient = SceneAmbient();
    SphericalHarmonicsL2 appliedSH;
    bool shApplied = false;
    // Sends probe values only if they differ from the last ones. The comparison is bytewise, so
    // 0.0 and -0.0 count as different, which costs no more than one repeated upload. Setting
    // shApplied to false forces the next call through.
    const auto applySH = [&](const SphericalHarmonicsL2& sh) {
        if (shApplied && std::memcmp(appliedSH.sh, sh.sh, sizeof(sh.sh)) == 0)
            return;
        SetLightProbeProperties(batcher, sh.sh);
        appliedSH = sh;
        shApplied = true;
    };

    // Each renderer's reflection block; the shader values change only when the block does.
    const ReflectionProbeManager* probes = GetReflectionProbeManager();
    ReflectionProbeBlock appliedBlock;
    // Blocks are compared with memcmp further down, so every byte gets a defined value. Without a
    // probe manager this zero block is what stays in effect for the whole loop.
    std::memset(&appliedBlock, 0, sizeof(appliedBlock));
    if (probes != nullptr)
        appliedBlock = probes->GetDefaultBlock();
    SetReflectionProbeProperties(batcher, appliedBlock);
    LightmapScaleOffsetState lightmapST(batcher);

    QueueCallbacks callbacks(loop, context);
    const RenderObjectList& objects = *job.objects;
    DrawKey previous;
    bool havePrevious = false;
    // Vertex-lit passes leave their lights in the eight vertex slots until the loop resets them.
    bool vertexLightsSet = false;
    // Bindings of the pass now in effect. Null means there is nothing to draw with, so the next
    // item has to apply its pass even if its key matches.
    const ShaderChannelBindings* applied = nullptr;
    for (const ForwardDrawItem& item : job.items)
    {
        const RenderObjectEntry& entry = objects[item.objectIndex];
        const VisibleNode& node = *entry.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // Comes before any of the item's own state is set, since it may flush earlier objects and
        // run callbacks that draw on their own.
        callbacks.Reach(entry.renderQueue, batcher);
        if (probes != nullptr)
        {
            ReflectionProbeBlock block;
            probes->GetRendererReflections(renderer, node.transformInfo.worldAABB, probes->GetDefaultBlock(), block);
            if (std::memcmp(&block, &appliedBlock, sizeof(block)) != 0)
            {
                SetReflectionProbeProperties(batcher, block);
                appliedBlock = block;
            }
        }

        const ForwardObjectLights& lights = GetForwardObjectLights(job.lightBuffer, job.lightOffsets[item.objectIndex]);
        const int32_t lightMode = item.GetLightMode();
        const bool receivesShadows = job.shadowsEnabled && renderer.GetReceiveShadows();
        // An object outside a static batch is drawn apart when it has several passes or belongs to
        // a leftover loop.
        const bool noBatching = renderer.GetStaticBatchKey() == 0 && (item.HasSeveralPasses() || leftover);
        Material* material = EntryMaterial(entry);
        Shader* shader = entry.shader;

        DrawKey key;
        key.material = material;
        key.shader = shader;
        key.customHash = renderer.GetCustomProperties() != nullptr ? renderer.GetCustomProperties()->GetHash() : 0;
        // Taken with the scale bit still in it, so a mirrored object does not join a batch of
        // unmirrored ones, which need the other scale sign.
        key.subshader = entry.subshaderIndex;
        key.lightmaps = LightmapKey(entry);
        key.lodFade = node.lodFade;
        key.pass = item.pass;
        key.lights = &lights;

        bool applyPass = true;
        // The pass can stay as it is only if the last one was applied successfully and the whole
        // key agrees. Additive items never qualify, because each of their lights sets its own
        // state.
        if (lightMode != kShaderLightModeForwardAdd && havePrevious && key.Matches(previous) && applied != nullptr)
        {
            // Sends the waiting objects off first, so this one starts a new batch while the
            // applied pass is still reused.
            if (noBatching || shader->IsBatchingDisabled(node.lodFade))
                batcher.Flush();
            applyPass = false;
        }
        else
        {
            // The waiting objects were added under the old state, so they must be drawn before the
            // fade, scale sign or pass changes.
            batcher.Flush();
            previous = key;
            havePrevious = true;
            SetLODFadeState(device, context, node.lodFade);
            SetOddNegativeScaleSign(device, (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) != 0);
        }

        lightmapST.Update(renderer);
        const LightmapIndices lightmapIndices{entry.lightmapIndex, entry.dynamicLightmapIndex};

        // The probe vectors are per-draw values of the applied program: a newly applied pass needs
        // them again even when they did not change.
        if (applyPass || lightMode == kShaderLightModeForwardAdd)
            shApplied = false;
        // Forward-base passes use the object's own ambient from its light block; the other modes
        // get the scene's.
        applySH(lightMode == kShaderLightModeForwardBase ? lights.ambientSH : sceneAmbient);

        const int32_t subset = entry.subsetIndex;
        if (lightMode == kShaderLightModeForwardAdd)
        {
            const int32_t count = lights.pixelLightCount;
            SetLightmapShaderState(lightmapSettings, lightmapIndices, context);
            // Each light gets its own pass set-up and draw. With three lights and a fade of 0.4,
            // the first two draw at 1.0 and the third at 0.4, so the last light within the limit
            // can fade in instead of popping.
            for (int32_t i = 0; i < count; ++i)
            {
                const ActiveLight& light = *lights.GetPixelLights()[i];
                SetupForwardAddLight(light, i == count - 1 ? lights.pixelLightFade : 1.0f, device, context);
                const bool local = light.sharedData->m_Type != kLightDirectional;
                if (local)
                    SetLightScissorRect(light.screenRect, device.GetViewport(), 0, device);
                // Searches the additional shadow lights only; the main shadow light is kept
                // outside this array and serves the forward-base passes.
                ForwardShadowLight* shadow =
                    receivesShadows && light.castsShadows ? FindShadowLight(job.shadowLights, &light) : nullptr;
                if (shadow != nullptr && shadow->hasShadowMap)
                {
                    // Shadow values and keywords go in before the pass is applied, because the
                    // keywords decide which shader variant is picked.
                    SetForwardShadowReceiverParams(loop, light, shadow->texture, shadow->worldToShadow, context);
                    SetShadowKeywords(context.keywords, light.sharedData->m_Type, light.sharedData->m_Shadows.m_Type,
                                      false, softShadowsAllowed);
                }
                const ShaderChannelBindings* bindings =
                    material->SetPassWithShader(item.pass, context, shader, item.GetPassIndex());
                if (bindings != nullptr)
                    batcher.DrawRendererUnbatched(renderer, node, subset, *bindings);
                // Switched off again right away, or the next light without a shadow map would pick
                // a shadowed variant.
                if (shadow != nullptr && shadow->hasShadowMap)
                    SetShadowsOffKeyword(context.keywords);
                if (local)
                    SetScissorState(savedScissorEnabled, savedScissor, device);
            }
            // The next pass is applied afresh.
            applied = nullptr;
            havePrevious = false;
            continue;
        }

        if (applyPass)
        {
            if (lightMode == kShaderLightModeVertex || lightMode == kShaderLightModeVertexLM ||
                lightMode == kShaderLightModeVertexLMRGBM)
            {
                // Vertex lights are set up with an identity world matrix, so that the matrix of a
                // previously drawn object cannot affect them.
                device.SetWorldMatrix(Matrix4x4f::Identity());
                SetupVertexLitLights(lights.vertexLightCount, lights.GetVertexLights(), device, context.keywords);
                vertexLightsSet = true;
            }
            else if (lightMode == kShaderLightModeForwardBase)
            {
                SetupForwardBaseLights(lights, device, context);
                // The object's main light has to be the one light whose map was cast as the main
                // shadow; comparing the pointers keeps an object lit by another main light from
                // sampling a foreign map.
                const bool mainShadowed = receivesShadows && mainShadowLight != nullptr &&
                                          lights.mainLight == mainShadowLight->light && mainShadowLight->hasShadowMap;
                if (mainShadowed)
                {
                    SetForwardShadowReceiverParams(loop, *lights.mainLight, mainShadowLight->texture,
                                                   mainShadowLight->worldToShadow, context);
                    // The screen-space variant when the map was collected into screen space.
                    SetShadowKeywords(context.keywords, lights.mainLight->sharedData->m_Type,
                                      lights.mainLight->sharedData->m_Shadows.m_Type, mainShadowLight->releaseAfterDraw,
                                      softShadowsAllowed);
                    // The cascade constants come from the shadow job, so a map taken from the
                    // cache, which has no job, leaves them alone.
                    if (mainShadowLight->job != nullptr && lights.mainLight->sharedData->m_Type == kLightDirectional)
                    {
                        const ShadowMapJobHeader& shadowJob = *mainShadowLight->job;
                        SetCascadeShadowConstants(shadowJob.cascadeShadowMatrices, shadowJob.cascadeCount,
                                                  shadowJob.splitDistances, shadowJob.cascadeSpheres, context.keywords);
                    }
                }
            }
            else
                SetupNoLights(device, context.keywords);
            // Like the light set-up, this has to come before the pass is applied, since it works
            // on the same context.
            SetLightmapShaderState(lightmapSettings, lightmapIndices, context);
            applied = material->SetPassWithShader(item.pass, context, shader, item.GetPassIndex());
        }
        // If the material could not apply the pass, the item is left out, and the null bindings
        // make the next item try afresh.
        if (applied != nullptr)
            batcher.AddRenderer(renderer, node, subset, *applied);
        // The variant was already chosen when the pass was applied, so this does not touch the
        // objects still waiting in the batcher; it only keeps shadows out of the next pass.
        if (lightMode == kShaderLightModeForwardBase)
            SetShadowsOffKeyword(context.keywords);
    }

    // Sends out the last batch while its lights and scissor are still in effect. The resets below
    // would otherwise change objects that are still waiting.
    batcher.Flush();
    SetShadowsOffKeyword(context.keywords);
    if (vertexLightsSet)
        SetVertexLightConstants(0, nullptr, device, context.keywords);
    // Each light's scissor was undone after its draw; the state is only touched when the device's
    // differs from the saved one.
    if (device.IsScissorEnabled() != savedScissorEnabled ||
        (savedScissorEnabled && !(device.GetScissorRect() == savedScissor)))
        SetScissorState(savedScissorEnabled, savedScissor, device);
    // Renderables in queues after the last item, or in a loop without items, get their turn here.
    callbacks.Finish();
    // The callbacks may have set matrices of their own, so the loop's view matrix is put back for
    // whatever draws next.
    device.SetViewMatrix(loop.viewMatrix);

    // The collected screen-space maps and the maps no cache keeps go back to the pool; the jobs
    // are released.
    const auto finish = [](ForwardShadowLight& shadowLight) {
        if (shadowLight.releaseAfterDraw && shadowLight.texture != nullptr)
            GetTempBufferPool().ReleaseTempBuffer(shadowLight.texture);
        if (shadowLight.releaseMapAfterDraw != nullptr)
            GetTempBufferPool().ReleaseTempBuffer(shadowLight.releaseMapAfterDraw);
        shadowLight.releaseAfterDraw = false;
        shadowLight.releaseMapAfterDraw = nullptr;
        if (shadowLight.job != nullptr)
            shadowLight.job->Release();
        shadowLight.job = nullptr;
    };
    if (mainShadowLight != nullptr)
        finish(*mainShadowLight);
    for (ForwardShadowLight& shadowLight : job.shadowLights)
        finish(shadowLight);
}

// Entry point for one opaque or transparent list. It settles quality and shadow limits, walks the
// entries once to choose subshaders, build light blocks, gather shadow lights and create items,
// then sorts and draws. The list is not const because chosen subshaders are written back into its
// entries. Without a graphics device it does nothing.
void RenderForwardLoop(CameraRenderLoop& loop, RenderObjectList& list, bool opaque, bool leftover,
                       const ActiveLights& activeLights, bool clearsCamera, uint32_t eventFlags)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    ShaderPassContext& context = GetGlobalShaderPassContext();

    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // Without loaded quality settings there are no pixel lights beyond what the light builder
    // grants on its own.
    int32_t pixelLightCount = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    const uint32_t availableOptions = quality != nullptr && quality->GetCurrent().softVegetation ? 1u : 0u;
    const CullResults* results = loop.cullResults;
    const ForwardLightingService& service = GetForwardLightingService();
    // Transparent lists never receive shadows here. For opaque ones the service hook, if set,
    // overrides the camera's answer, and without a camera or hook the answer is no.
    bool shadowsEnabled = opaque && (service.shadowsAllowed != nullptr
                                         ? service.shadowsAllowed()
                                         : loop.camera != nullptr && loop.camera->CanUseScreenSpaceShadows());
    // No device stores lightmaps as RGBM yet.
    const bool rgbmLightmaps = false;
    const bool vertexLitPath = results != nullptr && results->parameters.renderPath == Camera::kRenderPathVertex;
    if (vertexLitPath)
    {
        pixelLightCount = 0;
        shadowsEnabled = false;
    }

    ForwardRenderJob job;
    job.loop = &loop;
    job.objects = &list;
    job.shadowsEnabled = shadowsEnabled;
    // One offset per entry, including those skipped below. Their offset stays 0, but no item
    // refers to them, so it is never read.
    job.lightOffsets.resize(list.size(), 0);
    job.items.reserve(list.size());
    ForwardShadowLight mainShadow;
    bool haveMainShadow = false;
    ForwardLightSettings settings;
    settings.pixelLightQuota = pixelLightCount;
    settings.ambient = SceneAmbient();
    // What the current light probes hold, for the renderers that use them.
    uint8_t probeFlags = 0;
    if (const LightmapSettings* lightmaps = GetLightmapSettings())
    {
        if (lightmaps->HasLightProbes())
            probeFlags |= ForwardLightSettings::kProbesHavePositions;
        if (lightmaps->HasLightProbes() && lightmaps->HasLightProbeTetrahedra())
            probeFlags |= ForwardLightSettings::kProbesHaveCells;
    }
    // The per-object light lists are filled by a job the cull left running: wait before reading them.
    if (loop.cullResults != nullptr && loop.cullResults->objectLightJob.group != nullptr)
        SyncJobGroup(loop.cullResults->objectLightJob);
    // The offsets have one more element than there are nodes, so each node's lights end where the
    // next one's begin: with offsets 0, 2, 5, node 1 owns three entries starting at 2. Any other
    // size means the lists are not usable, and objects are built without one.
    const bool hasLightLists = results != nullptr && results->lightOffsets.size() == results->visibleNodes.size() + 1;

    for (size_t index = 0; index < list.size(); ++index)
    {
        RenderObjectEntry& entry = list[index];
        if (entry.visibleNode == nullptr || entry.visibleNode->renderer == nullptr || entry.shader == nullptr)
            continue;
        const Corvan::RuntimeShader* tree = entry.shader->GetRuntimeShader();
        if (tree == nullptr)
            continue;
        const VisibleNode& node = *entry.visibleNode;
        // Assigned anew for each entry, so the vertex-lit and no-additional-lights flags added
        // further down do not carry over to the next object.
        settings.flags =
            uint8_t((entry.lightmapIndex < kNoLightmap ? ForwardLightSettings::kLightmapped : 0) | probeFlags);
        const bool lightmapped = (settings.flags & ForwardLightSettings::kLightmapped) != 0;

        int32_t subshader = entry.subshaderIndex & kRenderObjectSubshaderMask;
        bool vertexLit = false;
        if (subshader == kNoSubshader)
        {
            // The vertex path goes straight to the vertex subshader; otherwise forward is tried
            // first and vertex lighting is the fallback. If the shader offers neither, the object
            // is not drawn.
            subshader = vertexLitPath ? -1 : tree->GetRenderPathSubShader(kShaderRenderPathForward);
            if (subshader < 0)
            {
                subshader = tree->GetRenderPathSubShader(lightmapped ? kShaderRenderPathVertexLightmaps
                                                                     : kShaderRenderPathVertex);
                vertexLit = true;
                settings.flags |= ForwardLightSettings::kVertexLit;
            }
            if (subshader < 0)
                continue;
            // Keeps the scale bit while replacing the subshader number, because drawing reads both
            // from this one field.
            entry.subshaderIndex =
                uint16_t((entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) | uint16_t(subshader));
        }
        if (subshader >= tree->GetSubShaderCount())
            continue;
        const Corvan::SubShader& subShader = tree->GetSubShader(subshader);
        // Tells the light builder that extra pixel lights would have no pass to draw them.
        if (!vertexLit && !subShader.hasForwardAddPass)
            settings.flags |= ForwardLightSettings::kNoAdditionalPixelLights;

        const ObjectLightEntry* lightList = nullptr;
        int32_t lightCount = 0;
        if (hasLightLists)
        {
            // The node's index comes from its address within the visible nodes, and it is checked
            // before it is used to read the offsets.
            const size_t nodeIndex = size_t(&node - results->visibleNodes.data());
            if (nodeIndex < results->visibleNodes.size())
            {
                const int32_t first = results->lightOffsets[nodeIndex];
                lightCount = results->lightOffsets[nodeIndex + 1] - first;
                lightList = results->lightEntries.data() + first;
            }
        }
        // An offset is kept rather than a pointer, because building the next object's block may
        // move the buffer.
        const size_t offset =
            service.computeForwardLights != nullptr
                ? service.computeForwardLights(job.lightBuffer, lightList, lightCount, activeLights, node, settings)
                : BuildForwardObjectLights(job.lightBuffer, lightList, lightCount, activeLights, node, settings);
        job.lightOffsets[index] = uint32_t(offset);
        // Valid only until the next block is built, which is why it is used up within this
        // iteration.
        const ForwardObjectLights& lights = GetForwardObjectLights(job.lightBuffer, offset);

        if (shadowsEnabled && node.renderer->GetReceiveShadows())
        {
            if (lights.mainLight != nullptr && lights.mainLight->castsShadows)
            {
                // The first shadow-casting main light found becomes the main shadow light for the
                // whole list. Objects with a different main light add theirs to the additional
                // shadow lights.
                if (!haveMainShadow)
                {
                    mainShadow.light = lights.mainLight;
                    haveMainShadow = true;
                }
                if (mainShadow.light == lights.mainLight)
                    mainShadow.receiverBounds.Encapsulate(node.transformInfo.worldAABB);
                else
                {
                    ForwardShadowLight* other = FindShadowLight(job.shadowLights, lights.mainLight);
                    if (other == nullptr)
                    {
                        other = &job.shadowLights.push_back();
                        *other = ForwardShadowLight();
                        other->light = lights.mainLight;
                    }
                    other->receiverBounds.Encapsulate(node.transformInfo.worldAABB);
                }
            }
            // Additional lights need shadow maps only where the subshader's additive passes can
            // read them.
            if (subShader.forwardAddShadows)
            {
                for (int32_t i = 0; i < lights.pixelLightCount; ++i)
                {
                    const ActiveLight* light = lights.GetPixelLights()[i];
                    if (!light->castsShadows || (haveMainShadow && light == mainShadow.light))
                        continue;
                    ForwardShadowLight* other = FindShadowLight(job.shadowLights, light);
                    if (other == nullptr)
                    {
                        if (light->sharedData->m_Type != kLightDirectional && quality != nullptr)
                        {
                            const Vector3f position = light->sharedData->GetPosition();
                            const float viewDepth = loop.viewMatrix.MultiplyPoint3(position).z;
                            // Skips a light whose reach begins beyond the shadow distance; the
                            // camera looks along negative z. At depth -70 with a w of 10, a shadow
                            // distance of 50 is below 60, so no map is made; with a w of 25 the
                            // limit is 45 and the light is kept. Directional lights have no such
                            // position and are exempt.
                            if (quality->GetShadowDistance() < -viewDepth - light->positionRange[3])
                                continue;
                        }
                        other = &job.shadowLights.push_back();
                        *other = ForwardShadowLight();
                        other->light = light;
                    }
                    other->receiverBounds.Encapsulate(node.transformInfo.worldAABB);
                }
            }
        }

        const bool hasAddLights = lights.pixelLightCount > 0;
        int32_t matching = 0;
        // Only whether there are two or more matters, so counting stops at 2.
        for (int32_t p = 0; p < subShader.GetPassCount() && matching < 2; ++p)
        {
            const Corvan::Pass& pass = *subShader.GetPass(p);
            if (PassMatchesForwardLighting(availableOptions, pass.requiresSoftVegetation ? 1u : 0u,
                                           pass.state.lightMode, lightmapped, rgbmLightmaps, vertexLit, hasAddLights))
                ++matching;
        }
        bool first = true;
        // The pass index has to fit its field in the packed value, so passes beyond the mask are
        // not drawn.
        for (int32_t p = 0; p < subShader.GetPassCount() && p <= int32_t(ForwardDrawItem::kPassIndexMask); ++p)
        {
            Corvan::Pass* pass = subShader.GetPass(p);
            const int32_t lightMode = pass->state.lightMode;
            if (!PassMatchesForwardLighting(availableOptions, pass->requiresSoftVegetation ? 1u : 0u, lightMode,
                                            lightmapped, rgbmLightmaps, vertexLit, hasAddLights))
                continue;
            ForwardDrawItem& item = job.items.push_back();
            item.pass = pass;
            item.objectIndex = int32_t(index);
            item.packed = uint32_t(p) | (uint32_t(lightMode & 0xFF) << ForwardDrawItem::kLightModeShift);
            // Marks the first matching pass, not pass 0: if pass 0 is refused and pass 1 matches,
            // the item with index 1 carries the bit.
            if (first)
                item.packed |= ForwardDrawItem::kFirstPassBit;
            if (matching >= 2)
                item.packed |= ForwardDrawItem::kSeveralPassesBit;
            // The item's index at creation, unique in the list, which is what makes both sort
            // orders total.
            item.order = uint32_t(job.items.size() - 1);
            first = false;
        }
    }

    // Lights without a receiver in the list get no shadow map. The receivers' bounds are widened a
    // little before the shadow maps are cast.
    for (ForwardShadowLight& shadowLight : job.shadowLights)
    {
        // Gives flat receivers some depth: a ground plane with its minimum and maximum y at 0 ends
        // up spanning -0.01 to 0.01.
        shadowLight.receiverBounds.m_Min = shadowLight.receiverBounds.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        shadowLight.receiverBounds.m_Max = shadowLight.receiverBounds.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    }
    if (haveMainShadow)
    {
        mainShadow.receiverBounds.m_Min = mainShadow.receiverBounds.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        mainShadow.receiverBounds.m_Max = mainShadow.receiverBounds.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    }

    // Coarse distance for sort mode 1, and for the default 0: no device says yet that it can do
    // without the opaque distance sort.
    const bool coarse =
        loop.camera != nullptr && (loop.camera->GetOpaqueSortMode() == 1 || loop.camera->GetOpaqueSortMode() == 0);
    // The sort reads the entries through this pointer and moves only the items, so object indices
    // and light offsets stay right afterwards.
    const ForwardSortContext sortContext{list.data(), coarse};
    if (opaque)
        SortForwardItems<OpaqueItemLess>(job.items, sortContext);
    else
        SortForwardItems<TransparentItemLess>(job.items, sortContext);

    // The main shadow light is passed by address and only if one was found; null tells the drawing
    // that no forward-base pass is shadowed.
    RenderForwardItems(context, job, haveMainShadow ? &mainShadow : nullptr, leftover, clearsCamera, opaque,
                       eventFlags);
}
