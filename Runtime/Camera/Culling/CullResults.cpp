/*
 * Manages the storage and job handles behind one camera's cull. The constructor only chooses
 * allocators; AllocateIndexLists and AllocateShadowCullData reserve memory once the cull knows
 * what it needs. Teardown waits for the cull's jobs before freeing, because index lists and caster
 * records are plain heap blocks those jobs may still be using.
 */
#include "Runtime/Camera/Culling/CullResults.h"

#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"

namespace
{
void SyncIfScheduled(JobGroupHandle& handle)
{
    if (handle.group != nullptr)
        SyncJobGroup(handle);
}
} // namespace

CullResults::CullResults()
    : visibleNodes(kMemTempJobAlloc), willRenderRenderers(kMemTempJobAlloc), localLightSpheres(kMemTempAlloc),
      lightOffsets(kMemTempJobAlloc), lightEntries(kMemTempJobAlloc), lodViews(kMemTempAlloc),
      shadowCasterRecords(kMemTempAlloc)
{
    // The elements of an array member cannot share one allocator argument in the initializer list,
    // so each list is replaced here.
    for (dynamic_array<BaseRenderer*>& list : rendererTypeLists)
        list = dynamic_array<BaseRenderer*>(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    SyncJobs();
    SyncIfScheduled(nodeCullingJob);
    SyncIfScheduled(visibleNodeJob);
    ReleaseShadowCasterRecords();
    FreeIndexLists();
    if (shadowCullData != nullptr)
        MIREL_DELETE(shadowCullData, kMemTempAlloc);
}

void CullResults::AllocateShadowCullData()
{
    if (shadowCullData == nullptr)
        shadowCullData = MIREL_NEW(ShadowCullRange, kMemTempAlloc);
}

void CullResults::SyncShadowCasterJobs()
{
    for (ShadowCasterCullRecord* record : shadowCasterRecords)
        record->SyncJobs();
}

void CullResults::ReleaseShadowCasterRecords()
{
    for (ShadowCasterCullRecord* record : shadowCasterRecords)
    {
        // The light's pointer is cleared before the record dies so that it cannot dangle; an index
        // outside the light array means there is nothing to unlink.
        if (record->activeLightIndex >= 0 && size_t(record->activeLightIndex) < activeLights.lights.size())
            activeLights.lights[size_t(record->activeLightIndex)].casterCulling = nullptr;
        MIREL_DELETE(record, kMemTempAlloc);
    }
    shadowCasterRecords.clear();
}

void CullResults::InitOcclusion()
{
    for (int32_t& count : activeLights.groupCounts)
        count = 0;
    useOcclusion = false;
}

void CullResults::AllocateIndexLists(const CullingParameters& cullingParameters)
{
    FreeIndexLists();
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        // A negative count is treated as 0 and gives a null list with capacity 0; 100 nodes
        // reserve 100 indices, enough for every node to survive.
        const int32_t count = cullingParameters.sceneNodes[k].count > 0 ? cullingParameters.sceneNodes[k].count : 0;
        VisibleIndexList& list = visibleLists[k];
        list.count = 0;
        list.capacity = count;
        list.indices =
            count > 0 ? static_cast<int32_t*>(MIREL_MALLOC(kMemTempAlloc, sizeof(int32_t) * size_t(count))) : nullptr;
    }
}

void CullResults::SyncJobs()
{
    SyncIfScheduled(preCullingJob);
    SyncIfScheduled(objectLightJob);
}

void CullResults::FreeIndexLists()
{
    for (VisibleIndexList& list : visibleLists)
    {
        if (list.indices != nullptr)
            MIREL_FREE(kMemTempAlloc, list.indices);
        // Resetting the entry lets this run again, from AllocateIndexLists or the destructor,
        // without freeing twice.
        list = VisibleIndexList();
    }
}
