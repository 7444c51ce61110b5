/*
 * Cuts the scene node lists into blocks and filters them in parallel into the visible lists. The
 * scheduling call counts the lists that hold nodes, sizes the fence for that count and gives each
 * such list its own heap record. Each block job then filters into its own stretch of the list's
 * index storage, and the combine step closes the gaps. The records point at the caller's
 * parameters and visible lists, so both must outlive the fence.
 */
#include "Runtime/Camera/Culling/SceneCullingJobs.h"

#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"

namespace
{
constexpr uint64_t kMinNodesPerBlock = 256;
constexpr uint64_t kMaxBlocks = 16;

// The index-list record first: the shared combine step packs the blocks and frees the record.
struct NodeCullingJob
{
    IndexListCombineJob lists;
    const CullingParameters* parameters;
    int32_t list;
};
// Scheduling fills up to kMaxBlocks entries of the record's block array, so a larger limit here
// must fail to build.
static_assert(IndexListCombineJob::kMaxBlocks >= kMaxBlocks);

void CullBlockJob(void* userData, uint32_t index)
{
    NodeCullingJob& job = *static_cast<NodeCullingJob*>(userData);
    IndexListBlock& block = job.lists.blocks[index];
    // The block's survivors go to its own part of the list, from its first index on.
    VisibleIndexList part{job.lists.out->indices + block.first, 0, block.count};
    CullSceneNodeBlock(*job.parameters, job.list, block.first, block.count, part);
    // The combine step learns from this count how many of the block's slots are valid: a block
    // with first 256 and count 100 that keeps 3 nodes has filled slots 256 to 258.
    block.survivors = part.count;
}
} // namespace

void CullSceneNodeBlock(const CullingParameters& parameters, int32_t list, int32_t first, int32_t count,
                        VisibleIndexList& out)
{
    const SceneNodeList& nodes = parameters.sceneNodes[list];
    // The cheap per-node test first, so a disabled node never reaches a geometric test.
    CullNodeRangeByLayerAndLOD(parameters, nodes.nodes, first, first + count, out);
    CullBoxList(parameters, nodes.bounds, out);
    CullNodeListByDistance(parameters, nodes.nodes, nodes.bounds, out);
    // The caller's test comes last and sees only the nodes that the tests above kept.
    if (parameters.customCull != nullptr)
        parameters.customCull(nodes.nodes, nodes.bounds, out, parameters.customCullUserData);
}

void ScheduleSceneCullingJobs(JobGroupHandle& fence, const JobGroupHandle& dependency,
                              const CullingParameters& parameters, VisibleIndexList* visibleLists, bool useOcclusion)
{
    // This condition must match the skip in the loop below, because the fence list is sized for
    // one entry per scheduled list.
    int32_t nonEmpty = 0;
    for (const SceneNodeList& list : parameters.sceneNodes)
        nonEmpty += (list.nodes != nullptr && list.count > 0) ? 1 : 0;
    if (nonEmpty == 0)
        return;
    AllocateJobFenceList(fence, nonEmpty);
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        const SceneNodeList& list = parameters.sceneNodes[k];
        if (list.nodes == nullptr || list.count <= 0)
            continue;
        MIREL_ASSERT(visibleLists[k].capacity >= list.count);
        NodeCullingJob* job = static_cast<NodeCullingJob*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(NodeCullingJob)));
        job->parameters = &parameters;
        job->list = k;
        job->lists.out = &visibleLists[k];
        BlockRange ranges[kMaxBlocks];
        // The occlusion service answers for the static nodes as one query.
        const uint64_t blocks =
            useOcclusion && k == 0
                ? ConfigureBlockRanges(ranges, uint64_t(list.count), 1)
                : ConfigureBlockRangesWithMinIndicesPerJob(ranges, uint64_t(list.count), kMinNodesPerBlock);
        job->lists.blockCount = int32_t(blocks);
        for (uint64_t b = 0; b < blocks; ++b)
            job->lists.blocks[b] = IndexListBlock{int32_t(ranges[b].startIndex), int32_t(ranges[b].itemCount), 0};
        // The jobs own the record from here on; the combine step frees it, so it must not be
        // touched after this call.
        ScheduleJobForEachIntoFenceList(fence, &CullBlockJob, job, uint32_t(blocks), dependency, &CombineIndexLists);
    }
    ScheduleSyncJobFenceList(fence);
}
