#pragma once

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Drawing/ReplacementShader.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"

#include <cstdint>

// One entry of a visible node's light list.
struct ObjectLightEntry
{
    int32_t lightIndex;
    float score;
};

// Everything the render loops need of one camera's cull: the surviving indices of each scene node
// list, one visible node per surviving renderer (lists 0-4 one after another), the renderers to send
// "OnWillRenderObject", per-type renderer lists for the visible-renderers hooks, the active lights
// and the per-object light lists. Lives for one camera render on its caller's stack: built on the
// main thread, filled by the culling jobs (each its own part), read after the jobs' handles have
// been waited on, then SyncJobs and destruction.
struct ShadowCullRange;
struct ShadowCasterCullRecord;

class CullResults
{
public:
    CullResults();
    // Waits for every job still running, then releases everything.
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Clears the light-group counts; without an occlusion service there is no visibility object and
    // list 0 is sized by AllocateIndexLists.
    void InitOcclusion();
    // Storage for each visible-index list at its node list's count.
    void AllocateIndexLists(const CullingParameters& parameters);
    // Waits for the pre-culling, node-culling, visible-node and per-object light jobs.
    void SyncJobs();
    // The shadow culling block of a cull with lights, default-filled (kept when there is one).
    void AllocateShadowCullData();
    // Waits for every light's caster jobs.
    void SyncShadowCasterJobs();
    // Waits for them, then frees the records and unlinks them from the active lights.
    void ReleaseShadowCasterRecords();

    JobGroupHandle preCullingJob;
    JobGroupHandle nodeCullingJob;
    VisibleIndexList visibleLists[kSceneNodeListCount];
    bool useOcclusion = false;
    JobGroupHandle visibleNodeJob;
    dynamic_array<VisibleNode> visibleNodes;
    dynamic_array<BaseRenderer*> willRenderRenderers;
    dynamic_array<BaseRenderer*> rendererTypeLists[kVisibleRendererTypeHookCount];
    ActiveLights activeLights;
    dynamic_array<Sphere> localLightSpheres;
    JobGroupHandle objectLightJob;
    // visibleNodes.size() + 1 offsets: node i's lights are entries offsets[i] to offsets[i + 1] - 1.
    dynamic_array<int32_t> lightOffsets;
    dynamic_array<ObjectLightEntry> lightEntries;
    CullingParameters parameters;
    // The camera's view of each level-of-detail data source, which parameters.lodData points into.
    dynamic_array<LODDataView> lodViews;
    // Null unless lights are culled.
    ShadowCullRange* shadowCullData = nullptr;
    // The camera's shadow culling parameters, computed by a cull with lights before its light
    // culling reads them.
    ShadowCullParams shadowCullParams;
    // One record per shadowed light whose casters this cull culls: the directional lights' first,
    // then the visible spot and point lights'.
    dynamic_array<ShadowCasterCullRecord*> shadowCasterRecords;
    ReplacementShaderInfo replacement;
    bool culled = false;

private:
    void FreeIndexLists();
};
