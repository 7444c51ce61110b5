/*
 * Splits each non-empty scene node list into blocks, culls the blocks in parallel jobs and joins
 * their survivors into one packed index list per node list. Blocks write to separate stretches of
 * the same output array, so they need no lock; the combine step then closes the gaps and frees the
 * job record. Parameters and output lists are held by pointer and must outlive the jobs.
 */
#include "Runtime/Lighting/SceneCullingJobs.h"

#include "Runtime/Camera/CullingFilters.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
constexpr uint64_t kMinNodesPerBlock = 256;
constexpr uint64_t kMaxBlocks = 16;

struct NodeBlock
{
    int32_t first;
    int32_t count;
    int32_t survivors;
};

struct NodeCullingJob
{
    const CullingParameters* parameters;
    int32_t list;
    VisibleIndexList* out;
    int32_t blockCount;
    NodeBlock blocks[kMaxBlocks];
};

void CullBlockJob(void* userData, uint32_t index)
{
    NodeCullingJob& job = *static_cast<NodeCullingJob*>(userData);
    NodeBlock& block = job.blocks[index];
    // The block's survivors go to its own part of the list, from its first index on.
    VisibleIndexList part {job.out->indices + block.first, 0, block.count};
    CullSceneNodeBlock(*job.parameters, job.list, block.first, block.count, part);
    // Kept in the block itself, as the shared list's count is not written until all blocks are
    // combined.
    block.survivors = part.count;
}

void CombineBlocks(void* userData)
{
    NodeCullingJob* job = static_cast<NodeCullingJob*>(userData);
    int32_t* indices = job->out->indices;
    int32_t total = 0;
    // Blocks are taken in rising order and none has more survivors than nodes, so a move never
    // overwrites survivors still waiting. With blocks starting at 0, 256 and 512 and survivors
    // 100, 0 and 50, the first stays put, the second is skipped, the third moves from 512 to 100
    // and the total is 150.
    for (int32_t b = 0; b < job->blockCount; ++b)
    {
        const NodeBlock& block = job->blocks[b];
        if (block.first != total && block.survivors > 0)
            std::memmove(indices + total, indices + block.first, sizeof(int32_t) * size_t(block.survivors));
        total += block.survivors;
    }
    job->out->count = total;
    MIREL_FREE(kMemTempJobAlloc, job);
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
}

void ScheduleSceneCullingJobs(JobGroupHandle& fence, const JobGroupHandle& dependency,
                              const CullingParameters& parameters, VisibleIndexList* visibleLists)
{
    int32_t nonEmpty = 0;
    for (const SceneNodeList& list : parameters.sceneNodes)
        nonEmpty += (list.nodes != nullptr && list.count > 0) ? 1 : 0;
    // Leaves the fence and the output lists as they were.
    if (nonEmpty == 0)
        return;
    // The number of slots has to match the schedule calls below, so both loops use the same test
    // for an empty list.
    AllocateJobFenceList(fence, nonEmpty);
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
    {
        const SceneNodeList& list = parameters.sceneNodes[k];
        if (list.nodes == nullptr || list.count <= 0)
            continue;
        MIREL_ASSERT(visibleLists[k].capacity >= list.count);
        NodeCullingJob* job =
            static_cast<NodeCullingJob*>(MIREL_MALLOC(kMemTempJobAlloc, sizeof(NodeCullingJob)));
        // The memory comes from a plain allocation with no constructor run, so every field the job
        // functions read is set here before scheduling.
        job->parameters = &parameters;
        job->list = k;
        job->out = &visibleLists[k];
        BlockRange ranges[kMaxBlocks];
        const uint64_t blocks = ConfigureBlockRangesWithMinIndicesPerJob(ranges, uint64_t(list.count), kMinNodesPerBlock);
        job->blockCount = int32_t(blocks);
        for (uint64_t b = 0; b < blocks; ++b)
            job->blocks[b] = NodeBlock {int32_t(ranges[b].startIndex), int32_t(ranges[b].itemCount), 0};
        ScheduleJobForEachIntoFenceList(fence, &CullBlockJob, job, uint32_t(blocks), dependency, &CombineBlocks);
    }
    ScheduleSyncJobFenceList(fence);
}
