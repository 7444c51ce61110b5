/*
 * Runs one camera's cull from scheduling the node tests to scheduling the per-object light lists.
 * RunSceneCullingPass drives it: worker jobs find the visible nodes and turn them into VisibleNode
 * records, while the calling thread culls lights and shadow casters. It then waits for the node
 * results and calls hooks and renderer messages, which may run outside code, before it snapshots
 * the transforms. All stages share CullResults and read the same CullingParameters, so both must
 * stay in place while the jobs run. The object light job is still under way when the pass returns,
 * and the caller has to wait for it.
 */
#include "Runtime/Camera/Culling/SceneCulling.h"

#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ObjectLightLists.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Lighting/SharedLightData.h"

namespace
{
constexpr uint64_t kMinVisibleNodesPerJob = 500;
constexpr uint64_t kMaxRanges = 16;

// A handle without a group had nothing scheduled on it, so there is nothing to wait for.
void SyncIfScheduled(JobGroupHandle& handle)
{
    if (handle.group != nullptr)
        SyncJobGroup(handle);
}

struct VisibleNodePreparation;

// One range of one list: the positions whose renderer needs a message or a per-type list.
struct FillRange
{
    VisibleNodePreparation* preparation;
    int32_t list;
    int32_t first;
    int32_t count;
    // Positions recorded from positions + first on.
    int32_t recorded;
};

// Allocated raw, with no constructor run, so each field must be assigned before it is read. The
// fill ranges point back into this block, which therefore has to live until the last fill job is
// done.
struct VisibleNodePreparation
{
    const CullingParameters* parameters;
    CullResults* results;
    // Noted on the main thread when the job is scheduled: the hooks are not changed meanwhile.
    bool typeHasHooks[kVisibleRendererTypeHookCount];
    int32_t offsets[kSceneNodeListCount];
    int32_t* positions[kSceneNodeListCount];
    FillRange ranges[kSceneNodeListCount][kMaxRanges];
    int32_t rangeCount[kSceneNodeListCount];
};

bool TypeHasHooks(const VisibleNodePreparation& preparation, const BaseRenderer* renderer)
{
    const uint8_t type = renderer->GetRendererType();
    // The bound is checked before the array is read: types at or above the hook count have no
    // hooks. The same check keeps the rendererTypeLists index valid in PrepareVisibleNodesJob.
    return type < kVisibleRendererTypeHookCount && preparation.typeHasHooks[type];
}

// Fills the records of one range and notes which positions need more work. Adding to the shared
// renderer lists is left to PrepareVisibleNodesJob, since several of these jobs run at once.
void FillVisibleNodesJob(void* userData, uint32_t index)
{
    FillRange& range = static_cast<FillRange*>(userData)[index];
    const VisibleNodePreparation& preparation = *range.preparation;
    const CullingParameters& parameters = *preparation.parameters;
    const SceneNode* nodes = parameters.sceneNodes[range.list].nodes;
    const int32_t* indices = preparation.results->visibleLists[range.list].indices;
    // Records of all lists share one array. With a list offset of 300, position 12 of the list
    // goes to visibleNodes[312].
    VisibleNode* visible = preparation.results->visibleNodes.data() + preparation.offsets[range.list];
    // Each range writes into its own slice, starting at its first position. It records at most one
    // entry per node, so it cannot run into the next slice.
    int32_t* positions = preparation.positions[range.list] + range.first;
    int32_t recorded = 0;
    for (int32_t r = range.first; r < range.first + range.count; ++r)
    {
        const SceneNode& node = nodes[indices[r]];
        if (node.needsWillRenderMessage != 0 || TypeHasHooks(preparation, node.renderer))
            positions[recorded++] = r;
        VisibleNode& target = visible[r];
        // The record's memory is uninitialized, so the fields are set one by one; transformInfo
        // stays unset until RunSceneCullingPass fills it.
        target.renderer = node.renderer;
        target.lodFade = GetSceneNodeLODFade(parameters, node);
        target.hasAdditionalLights = false;
    }
    range.recorded = recorded;
}

// Runs once the node culling job is done, because the list counts are final only then. It starts
// the fill jobs, waits for them itself, and appends to willRenderRenderers and rendererTypeLists
// without clearing them, so those must be empty beforehand.
void PrepareVisibleNodesJob(void* userData)
{
    VisibleNodePreparation& preparation = *static_cast<VisibleNodePreparation*>(userData);
    CullResults& results = *preparation.results;
    int32_t total = 0;
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        // Running sums place the lists one after another: counts 700, 0 and 40 give offsets 0, 700
        // and 700, and a total of 740.
        preparation.offsets[k] = total;
        total += results.visibleLists[k].count;
    }
    // Must come before any fill job is scheduled, as the jobs write through the array's data
    // pointer and a later resize could move it.
    results.visibleNodes.resize_uninitialized(size_t(total));

    JobGroupHandle handles[kSceneNodeListCount];
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        const int32_t count = results.visibleLists[k].count;
        preparation.rangeCount[k] = 0;
        preparation.positions[k] = nullptr;
        // An empty list keeps a range count of 0, which makes the second loop skip it: no handle
        // to wait for, no positions to free.
        if (count == 0)
            continue;
        preparation.positions[k] =
            static_cast<int32_t*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * size_t(count)));
        BlockRange blocks[kMaxRanges];
        const uint64_t jobs = ConfigureBlockRangesWithMinIndicesPerJob(blocks, uint64_t(count), kMinVisibleNodesPerJob);
        for (uint64_t j = 0; j < jobs; ++j)
            preparation.ranges[k][j] =
                FillRange{&preparation, k, int32_t(blocks[j].startIndex), int32_t(blocks[j].itemCount), 0};
        preparation.rangeCount[k] = int32_t(jobs);
        ScheduleJobForEach(handles[k], &FillVisibleNodesJob, preparation.ranges[k], uint32_t(jobs), nullptr);
    }
    // Merges on one thread, by list, then range, then position, so the order of messages and hooks
    // does not depend on which job finished first.
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        if (preparation.rangeCount[k] == 0)
            continue;
        SyncJobGroup(handles[k]);
        const SceneNode* nodes = preparation.parameters->sceneNodes[k].nodes;
        const int32_t* indices = results.visibleLists[k].indices;
        for (int32_t j = 0; j < preparation.rangeCount[k]; ++j)
        {
            const FillRange& range = preparation.ranges[k][j];
            const int32_t* positions = preparation.positions[k] + range.first;
            for (int32_t p = 0; p < range.recorded; ++p)
            {
                const SceneNode& node = nodes[indices[positions[p]]];
                if (node.needsWillRenderMessage != 0)
                    results.willRenderRenderers.push_back(node.renderer);
                if (TypeHasHooks(preparation, node.renderer))
                    results.rendererTypeLists[node.renderer->GetRendererType()].push_back(node.renderer);
            }
        }
        MIREL_FREE(kMemTempJobAlloc, preparation.positions[k]);
    }
    // The fill jobs of all lists have been waited for above, so nothing refers to the block any
    // more.
    MIREL_FREE(kMemTempJobAlloc, &preparation);
}

void ScheduleVisibleNodePreparation(const CullingParameters& parameters, CullResults& results)
{
    VisibleNodePreparation* preparation =
        static_cast<VisibleNodePreparation*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(VisibleNodePreparation)));
    preparation->parameters = &parameters;
    preparation->results = &results;
    const GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (uint32_t t = 0; t < kVisibleRendererTypeHookCount; ++t)
        preparation->typeHasHooks[t] = callbacks.visibleRenderers[t].GetCount() > 0;
    // Depending on the node culling job lets this be queued at once, without the calling thread
    // waiting for the visible lists.
    ScheduleJobDepends(results.visibleNodeJob, &PrepareVisibleNodesJob, preparation, results.nodeCullingJob);
}

void SendWillRenderObjectMessages(const CullResults& results)
{
    // Handlers may add or remove renderers; the scene defers that while the counter is raised.
    RendererScene& scene = GetRendererScene();
    scene.SetCullingInProgress(true);
    for (size_t i = 0; i < results.willRenderRenderers.size(); ++i)
    {
        BaseRenderer* renderer = results.willRenderRenderers[i];
        // The handler of an earlier renderer may have destroyed this one. Under the caller's
        // deferral scope the pointer stays usable and the renderer is only marked, so it is
        // skipped here. The first test spares the lookup when no destruction is deferred.
        if (!IsAnyDestructionDeferred() || !renderer->IsDestructionPending())
            renderer->SendWillRenderObject();
    }
    scene.SetCullingInProgress(false);
}
} // namespace

// Gives 0 for a node with an empty LOD mask and for a source or group index out of range. The
// count test also covers a null lodData, as long as lodDataCount is 0.
float GetSceneNodeLODFade(const CullingParameters& parameters, const SceneNode& node)
{
    if (node.lodMask == 0 || node.lodIndexB >= parameters.lodDataCount)
        return 0.0f;
    const LODDataView& view = parameters.lodData[node.lodIndexB];
    if (node.lodIndexA >= view.groupCount)
        return 0.0f;
    return ComputeLODFade(node.lodIndexA, uint8_t(node.lodMask), view.masks, view.fades);
}

Object* GetSceneSettingsPtr()
{
    return GetGlobalManager(kManagerSceneSettings);
}
Object& GetSceneSettings()
{
    // Dereferences without a test, so callers must know that the manager exists;
    // GetSceneSettingsPtr is the form to use when it may be null.
    return *GetSceneSettingsPtr();
}

void CullLightsForCamera(const CullingParameters& parameters, CullResults& results)
{
    ActiveLights& active = results.activeLights;
    // The results of an earlier cull go first, so the early return below leaves empty light
    // results and not stale ones.
    results.ReleaseShadowCasterRecords();
    active.Clear();
    results.localLightSpheres.clear();
    const LightManager* manager = GetLightManager();
    const size_t lightCount = manager != nullptr ? manager->GetLightCount() : 0;
    if (lightCount == 0)
        return;
    // Every work array once, at its final capacity: the number of listed lights.
    dynamic_array<Light*> directional(kMemTempAlloc);
    dynamic_array<Light*> local(kMemTempAlloc);
    dynamic_array<int32_t> shadowFlags(kMemTempAlloc);
    directional.reserve(lightCount);
    local.reserve(lightCount);
    shadowFlags.reserve(lightCount);
    results.localLightSpheres.reserve(lightCount);
    CollectLights(*manager, parameters, directional, local, results.localLightSpheres, shadowFlags);

    active.lights.reserve(directional.size() + local.size());
    SetupDirectionalLights(directional.data(), int32_t(directional.size()), active);

    // A camera that needs no shadows (the vertex-lit path, no shadows in the quality level, or a
    // projection without a usable inverse) culls no casters, and its lights keep empty lists.
    const bool castersWanted = parameters.renderPath != 0 && results.shadowCullParams.shadowFrustumValid;
    int32_t directionalRecords = 0;
    // Directional lights start at index 0 of the active lights, so their group count is also the
    // end of the range.
    if (castersWanted && ShadowsWantedForLightType(kLightDirectional))
        directionalRecords = AddShadowCasterCullRecords(results, 0, active.groupCounts[kActiveLightsDirectional]);

    const int32_t localCount = int32_t(local.size());
    dynamic_array<LightScreenRecord> screenRecords(kMemTempAlloc);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    dynamic_array<float> fadeValues(kMemTempAlloc);
    screenRecords.resize_uninitialized(local.size());
    // One buffer holds two lists, each with room for all local lights: with 30 of them, visible
    // uses indices 0 to 29 and fading 30 to 59.
    indices.resize_uninitialized(2 * local.size());
    fadeValues.resize_uninitialized(local.size());
    VisibleIndexList visible{indices.data(), 0, localCount};
    VisibleIndexList fading{indices.data() + localCount, 0, localCount};
    JobGroupHandle lightJob;
    ScheduleLightCulling(lightJob, parameters, results.localLightSpheres.data(), local.data(), localCount,
                         screenRecords.data(), visible, fading, fadeValues.data(), results.shadowCullParams);
    // The directional casters are culled while the local lights are.
    if (directionalRecords > 0)
        CullDirectionalShadowCasters(directionalRecords, parameters, results);
    // The job writes into arrays local to this function, so it must be done before they are read
    // below and before the function returns.
    SyncIfScheduled(lightJob);
    SetupLocalLights(results.shadowCullParams, local.data(), results.localLightSpheres.data(), visible,
                     fadeValues.data(), fading, active, screenRecords.data());
    if (castersWanted && ShadowsWantedForLightType(kLightPoint))
    {
        // Directional records may already be in the array; starting at its present size limits the
        // local cull to the records added next.
        const int32_t firstRecord = int32_t(results.shadowCasterRecords.size());
        // Takes the lights from the start of the visible spot group up to the start of the other
        // spot group. The answer for point lights above decides for this whole range.
        AddShadowCasterCullRecords(results, active.GroupStart(kActiveLightsVisibleSpot),
                                   active.GroupStart(kActiveLightsOtherSpot));
        CullLocalShadowCasters(firstRecord, int32_t(results.shadowCasterRecords.size()), results);
    }
}

void RunSceneCullingPass(const CullingParameters& parameters, Camera& camera, CullResults& results)
{
    // The visible nodes name renderers the messages and hooks below may destroy: that waits.
    DestructionDeferralScope deferral;
    ScheduleSceneCullingJobs(results.nodeCullingJob, results.preCullingJob, parameters, results.visibleLists,
                             results.useOcclusion);
    ScheduleVisibleNodePreparation(parameters, results);
    if (parameters.cullLights)
        CullLightsForCamera(parameters, results);

    // The hook below receives the visible lists, which the node culling job writes.
    SyncIfScheduled(results.nodeCullingJob);
    // The messages and hooks below may change the renderer scene whose lists the caster jobs read.
    results.SyncShadowCasterJobs();
    GetGlobalCallbacks().sceneNodesCulled.Invoke(static_cast<const VisibleIndexList*>(results.visibleLists),
                                                 static_cast<const SceneNodeList*>(parameters.sceneNodes));

    // This job builds the lists that the messages and the per-type hooks walk.
    SyncIfScheduled(results.visibleNodeJob);
    SendWillRenderObjectMessages(results);

    for (uint32_t t = 0; t < kVisibleRendererTypeHookCount; ++t)
    {
        const dynamic_array<BaseRenderer*>& list = results.rendererTypeLists[t];
        // The list of a type without hooks is empty, because its nodes were not recorded for it.
        if (!list.empty())
            GetGlobalCallbacks().visibleRenderers[t].Invoke(static_cast<BaseRenderer* const*>(list.data()),
                                                            uint32_t(list.size()), camera);
    }

    // The snapshot the loops draw from; the renderer refreshes what its marks say is stale.
    for (VisibleNode& node : results.visibleNodes)
        node.transformInfo = node.renderer->GetTransformInfo();

    if (parameters.cullLights)
        ScheduleObjectLightLists(results.objectLightJob, parameters.renderPath, results.visibleNodes,
                                 results.activeLights, results.lightOffsets, results.lightEntries);
}
