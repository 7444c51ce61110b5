#include "Runtime/Core/Jobs/JobBatch.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstddef>

// --- Block ranges ---

uint64_t CalculateJobCountWithMinIndicesPerJob(uint64_t itemCount, uint64_t minIndicesPerJob)
{
    const uint64_t workers = GetJobQueueWorkerCount();
    if (workers == 0)
        return 1;
    const uint64_t byItems = (itemCount + minIndicesPerJob - 1) / minIndicesPerJob;
    return std::min({byItems, 2 * workers + 2, uint64_t(16)});
}

uint64_t ConfigureBlockRanges(BlockRange* ranges, uint64_t itemCount, uint64_t jobCount)
{
    if (itemCount == 0)
        return 0;
    const uint64_t perJob = (itemCount + jobCount - 1) / jobCount;
    const uint64_t rangeCount = (itemCount + perJob - 1) / perJob;
    for (uint64_t i = 0; i < rangeCount; ++i)
        ranges[i] = BlockRange{i * perJob, perJob, rangeCount};
    ranges[rangeCount - 1].itemCount = itemCount - (rangeCount - 1) * perJob;
    return rangeCount;
}

uint64_t ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, uint64_t itemCount, uint64_t minIndicesPerJob)
{
    return ConfigureBlockRanges(ranges, itemCount, CalculateJobCountWithMinIndicesPerJob(itemCount, minIndicesPerJob));
}

namespace
{
void RunSlice(void* userData, uint32_t index)
{
    const SlicedForEach& sliced = *static_cast<const SlicedForEach*>(userData);
    const BlockRange& range = sliced.ranges[index];
    for (uint64_t i = range.startIndex, end = range.startIndex + range.itemCount; i < end; ++i)
        sliced.function(sliced.userData, uint32_t(i));
}
} // namespace

void ScheduleSlicedForEach(JobGroupHandle& handle, SlicedForEach& sliced, JobForEachFunction function, void* userData,
                           uint32_t count, uint64_t minIndicesPerJob, uint32_t flags)
{
    const uint64_t jobs =
        GetJobSystem() == nullptr ? 1 : CalculateJobCountWithMinIndicesPerJob(count, minIndicesPerJob);
    if (jobs <= 1)
    {
        for (uint32_t i = 0; i < count; ++i)
            function(userData, i);
        return;
    }
    sliced.function = function;
    sliced.userData = userData;
    const uint32_t sliceCount = uint32_t(ConfigureBlockRanges(sliced.ranges, count, jobs));
    ScheduleJobForEach(handle, &RunSlice, &sliced, sliceCount, nullptr, flags);
}

BlockRangeBatch BlockRangeBatcher::AddBatch(uint64_t itemCount, dynamic_array<BlockRange>& ranges,
                                            dynamic_array<uint64_t>& owners)
{
    BlockRangeBatch result{ranges.size(), 0};
    uint64_t taken = 0;
    while (taken < itemCount)
    {
        if (itemsInCurrentJob == maxItemsPerJob)
        {
            ++currentJob;
            jobs[currentJob] = BlockRangeJob{ranges.size(), 0, 0};
            itemsInCurrentJob = 0;
        }
        const uint64_t take = std::min(maxItemsPerJob - itemsInCurrentJob, itemCount - taken);
        ranges.push_back(BlockRange{taken, take, 0});
        owners.push_back(batchesAdded);
        ++jobs[currentJob].rangeCount;
        taken += take;
        itemsInCurrentJob += take;
    }
    ++batchesAdded;
    result.rangeCount = ranges.size() - result.firstRange;
    return result;
}

// --- Dispatcher ---

JobBatchDispatcher::JobBatchDispatcher(uint32_t flags, int32_t maxJobsPerKick) : m_MaxJobsPerKick(maxJobsPerKick)
{
    if ((flags & kNoDefaultDependency) == 0)
    {
        m_DefaultDependency = GetJobSystem()->GetSentinel();
        m_DefaultDependencyGeneration = GetJobSystem()->GetSentinelGeneration();
    }
    if (m_MaxJobsPerKick == kWorkerCountLimit)
        m_MaxJobsPerKick = int32_t(std::max<uint32_t>(GetJobQueueWorkerCount(), 1));
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    if (m_FirstGroup != nullptr)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobGroupHandle& handle, JobFunction function, void* userData,
                                     const JobGroupHandle& dependency)
{
    if (handle.group != nullptr)
        SyncJobGroup(handle);

    JobGroup* dependencyGroup = m_DefaultDependency;
    uint32_t dependencyGeneration = m_DefaultDependencyGeneration;
    if (dependency.group != nullptr)
    {
        dependencyGroup = dependency.group;
        dependencyGeneration = dependency.generation;
    }

    JobGroup* group = JobQueue::CreateGroup(1, dependencyGroup, dependencyGeneration);
    JobInfo* job = group->lastJob;
    job->function.plain = function;
    job->userData = userData;
    job->index = 0;
    if (m_LastGroup != nullptr)
        SetNodeNext(m_LastGroup->poolNode, group->poolNode);
    group->count.fetch_or(kJobGroupQueuedMark);
    group->kind.store(kJobScheduleDeferred, std::memory_order_relaxed);

    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    m_LastGroup = group;
    handle = JobGroupHandle{group, uint32_t(LoadJobGroupTag(group)) + 2};
    ++m_JobsSinceLastKick;
    if (m_MaxJobsPerKick != kNoLimit && m_JobsSinceLastKick >= m_MaxJobsPerKick)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup != nullptr && m_JobsSinceLastKick > 0)
        GetJobSystem()->EnqueuePendingGroups(m_FirstGroup, m_LastGroup);
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_JobsSinceLastKick = 0;
}

// --- Fence lists ---

namespace
{
void SyncJobFenceList(void* userData)
{
    JobFenceList* list = static_cast<JobFenceList*>(userData);
    for (int32_t i = 0; i < list->count; ++i)
        GetJobSystem()->WaitForGroup(list->entries[i].group, list->entries[i].generation, false);
    MIREL_FREE(kMemTempJobAlloc, list);
}
}

void AllocateJobFenceList(JobGroupHandle& handle, int32_t capacity)
{
    if (handle.group != nullptr)
        SyncJobGroup(handle);
    if (capacity < 1)
        return;
    const size_t bytes = offsetof(JobFenceList, entries) + sizeof(JobFenceList::Entry) * size_t(capacity);
    JobFenceList* list = static_cast<JobFenceList*>(MIREL_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    list->capacity = capacity;
    list->count = 0;
    handle.group = reinterpret_cast<JobGroup*>(list);
    handle.generation = 0;
}

JobFenceList* GetJobFenceList(const JobGroupHandle& handle)
{
    return reinterpret_cast<JobFenceList*>(handle.group);
}

void ScheduleJobForEachIntoFenceList(JobGroupHandle& listHandle, JobForEachFunction function, void* userData,
                                     uint32_t count, const JobGroupHandle& dependency, JobFunction combine,
                                     uint32_t flags)
{
    JobFenceList* list = GetJobFenceList(listHandle);
    MIREL_ASSERT(list != nullptr && list->count < list->capacity);
    JobGroupHandle entry;
    ScheduleJobForEachDepends(entry, function, userData, count, dependency, combine, flags);
    list->entries[list->count++] = JobFenceList::Entry{entry.group, entry.generation};
}

void ScheduleSyncJobFenceList(JobGroupHandle& listHandle, uint32_t flags)
{
    JobFenceList* list = GetJobFenceList(listHandle);
    if (list == nullptr)
        return;
    listHandle.Clear();
    JobGroupHandle first;
    if (list->count > 0)
        first = JobGroupHandle{list->entries[0].group, list->entries[0].generation};
    ScheduleJobDepends(listHandle, &SyncJobFenceList, list, first, flags);
}
