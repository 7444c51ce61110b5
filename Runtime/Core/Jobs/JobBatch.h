#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#include <cstdint>

// Helpers over the job system for cutting work into jobs and scheduling many small groups cheaply.
// Each is used by one scheduling thread at a time.

// One slice of a split: items [start, start + count), and how many slices the split made.
struct BlockRange
{
    uint64_t startIndex;
    uint64_t itemCount;
    uint64_t rangesTotal;
};

// 1 without workers; else min(ceil(items / minimum), 2 * workers + 2, 16). minimum >= 1.
uint64_t CalculateJobCountWithMinIndicesPerJob(uint64_t itemCount, uint64_t minIndicesPerJob);
// Splits itemCount items into at most jobCount (>= 1) equal ranges, the last one shorter; returns
// how many were written to ranges (room for jobCount).
uint64_t ConfigureBlockRanges(BlockRange* ranges, uint64_t itemCount, uint64_t jobCount);
uint64_t ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, uint64_t itemCount, uint64_t minIndicesPerJob);

// A for-each cut into slices of consecutive indices, one job a slice, each calling the function for
// its items in order. Lives as long as the jobs it schedules.
struct SlicedForEach
{
    JobForEachFunction function = nullptr;
    void* userData = nullptr;
    BlockRange ranges[16]; // the most jobs CalculateJobCountWithMinIndicesPerJob gives
};
// Schedules count items as slices of at least minIndicesPerJob into handle; when they make fewer
// than two slices (or there is no job system) they run here, in order, and handle stays empty.
void ScheduleSlicedForEach(JobGroupHandle& handle, SlicedForEach& sliced, JobForEachFunction function, void* userData,
                           uint32_t count, uint64_t minIndicesPerJob, uint32_t flags = 0);

// A job of a BlockRangeBatcher: its ranges are rangeCount consecutive entries from firstRange.
struct BlockRangeJob
{
    uint64_t firstRange;
    uint64_t rangeCount;
    uint64_t reserved;
};

// Where one batch's ranges went in the range array.
struct BlockRangeBatch
{
    uint64_t firstRange;
    uint64_t rangeCount;
};

// Packs the items of several batches into jobs of at most maxItemsPerJob items. The caller owns
// the job table and the arrays; before the first batch it sets jobs[0] to {0, 0} and reserves
// room in the job table for every job the batches can fill.
struct BlockRangeBatcher
{
    uint64_t currentJob = 0;
    uint64_t itemsInCurrentJob = 0;
    uint64_t batchesAdded = 0;
    BlockRangeJob* jobs = nullptr;
    uint64_t maxItemsPerJob = 0;

    // Appends the batch's ranges, and for each the batch number to owners.
    BlockRangeBatch AddBatch(uint64_t itemCount, dynamic_array<BlockRange>& ranges, dynamic_array<uint64_t>& owners);
};

// Collects single-job groups and hands them to the job system's pending-group queue in one step,
// automatically every maxJobsPerKick jobs (-1: only when told or destroyed; -2: the worker count,
// at least 1). Lives on the scheduling thread's stack for one burst of scheduling.
class JobBatchDispatcher
{
public:
    static constexpr int32_t kNoLimit = -1;
    static constexpr int32_t kWorkerCountLimit = -2;
    // Flag: groups without a dependency get none instead of the job system's sentinel.
    static constexpr uint32_t kNoDefaultDependency = 2;

    explicit JobBatchDispatcher(uint32_t flags = 0, int32_t maxJobsPerKick = kNoLimit);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobGroupHandle& handle, JobFunction function, void* userData,
                     const JobGroupHandle& dependency = JobGroupHandle());
    void KickJobs();

    int32_t GetJobsSinceLastKick() const { return m_JobsSinceLastKick; }

private:
    JobGroup* m_FirstGroup = nullptr;
    JobGroup* m_LastGroup = nullptr;
    JobGroup* m_DefaultDependency = nullptr;
    uint32_t m_DefaultDependencyGeneration = 0;
    int32_t m_MaxJobsPerKick;
    int32_t m_JobsSinceLastKick = 0;
};

// Several for-each groups behind one handle. While it is filled, the owner's handle holds the
// list in place of a group: it is neither synced nor scheduled into until ScheduleSyncJobFenceList
// replaces it by the one job that waits for every entry.
struct JobFenceList
{
    struct Entry
    {
        JobGroup* group;
        uint32_t generation;
    };

    int32_t capacity;
    int32_t count;
    Entry entries[1];
};

// Syncs the handle first; capacity 0 leaves it empty.
void AllocateJobFenceList(JobGroupHandle& handle, int32_t capacity);
JobFenceList* GetJobFenceList(const JobGroupHandle& handle);
// ScheduleJobForEachDepends into a fresh handle, appended to the list (never beyond its capacity).
void ScheduleJobForEachIntoFenceList(JobGroupHandle& listHandle, JobForEachFunction function, void* userData,
                                     uint32_t count, const JobGroupHandle& dependency, JobFunction combine,
                                     uint32_t flags = 0);
// Nothing when the handle holds no list.
void ScheduleSyncJobFenceList(JobGroupHandle& listHandle, uint32_t flags = 0);
