/*
 * Checks the helpers that divide work into jobs and pass jobs to the job system in batches. Block
 * ranges and the batcher are plain arithmetic and need no job system; the JobBatchTest cases
 * create one with a chosen number of workers. Jobs count themselves in an atomic, and a test reads
 * the total after it has synced their handles.
 */
#include "Runtime/Core/Jobs/JobBatch.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
class JobBatchTest : public testing::Test
{
protected:
    // The tests that loop over worker counts destroy each system themselves, so this call also
    // comes when none is left.
    void TearDown() override { DestroyJobSystem(); }
    void Create(uint32_t workers) { CreateJobSystemWithWorkerCount(workers, "Mirel Job System", "Worker Thread"); }
};

void IncrementForEach(void* userData, uint32_t)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}
}

TEST_F(JobBatchTest, JobCountFollowsTheWorkerCount)
{
    struct Case { uint32_t workers; uint64_t items; uint64_t minimum; uint64_t expected; };
    // With 1000 items the worker count sets the limit: 3 workers get 8 jobs, although a minimum of
    // 10 would allow 100. With 25 items the minimum does, and 2.5 is rounded up to 3. No items
    // give no jobs.
    const Case cases[] = {{3, 1000, 10, 8}, {0, 1000, 10, 1}, {8, 1000, 1, 16}, {3, 25, 10, 3}, {3, 0, 10, 0}};
    for (const Case& c : cases)
    {
        Create(c.workers);
        EXPECT_EQ(CalculateJobCountWithMinIndicesPerJob(c.items, c.minimum), c.expected)
            << c.workers << " workers, " << c.items << " items, minimum " << c.minimum;
        DestroyJobSystem();
    }
}

TEST(BlockRanges, SplitIntoEqualRangesWithAShorterLast)
{
    // Each expected triple is start index, item count and total number of ranges. The range size
    // is items divided by jobs, rounded up: 10 items in 3 jobs give 4, 4 and 2. With more jobs
    // than items, as in 5 and 8, only five ranges of one item are made.
    struct Case { uint64_t items; uint64_t jobs; std::vector<std::vector<uint64_t>> expected; };
    const Case cases[] = {
        {10, 3, {{0, 4, 3}, {4, 4, 3}, {8, 2, 3}}},
        {10, 4, {{0, 3, 4}, {3, 3, 4}, {6, 3, 4}, {9, 1, 4}}},
        {0, 4, {}},
        {5, 8, {{0, 1, 5}, {1, 1, 5}, {2, 1, 5}, {3, 1, 5}, {4, 1, 5}}},
        {7, 1, {{0, 7, 1}}},
    };
    for (const Case& c : cases)
    {
        BlockRange ranges[16];
        const uint64_t n = ConfigureBlockRanges(ranges, c.items, c.jobs);
        std::vector<std::vector<uint64_t>> got;
        // Reads only the n ranges reported, since fewer may be filled than jobs were asked for.
        for (uint64_t i = 0; i < n; ++i)
            got.push_back({ranges[i].startIndex, ranges[i].itemCount, ranges[i].rangesTotal});
        EXPECT_EQ(got, c.expected) << c.items << " items in " << c.jobs << " jobs";
    }
}

TEST(BlockRangeBatcher, PacksBatchesIntoJobsOfBoundedSize)
{
    BlockRangeJob jobs[4] = {};
    BlockRangeBatcher batcher;
    batcher.jobs = jobs;
    batcher.maxItemsPerJob = 100;
    dynamic_array<BlockRange> ranges;
    dynamic_array<uint64_t> owners;

    // 100 of the 150 items fill job 0 and the other 50 go into job 1, which makes two ranges.
    const BlockRangeBatch first = batcher.AddBatch(150, ranges, owners);
    // Job 1 has room for 50 more, so the 80 items are split into 50 and 30, and the 30 open job 2.
    // Start indices count from 0 again, being relative to the batch.
    const BlockRangeBatch second = batcher.AddBatch(80, ranges, owners);

    EXPECT_EQ(first.firstRange, 0u);
    EXPECT_EQ(first.rangeCount, 2u);
    EXPECT_EQ(second.firstRange, 2u);
    EXPECT_EQ(second.rangeCount, 2u);
    ASSERT_EQ(ranges.size(), 4u);
    const uint64_t expected[4][2] = {{0, 100}, {100, 50}, {0, 50}, {50, 30}};
    // For each range, the number of the batch it came from.
    const uint64_t expectedOwners[4] = {0, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].startIndex, expected[i][0]);
        EXPECT_EQ(ranges[i].itemCount, expected[i][1]);
        EXPECT_EQ(owners[i], expectedOwners[i]);
    }
    // Jobs of 100, 100 and 30 items.
    EXPECT_EQ(batcher.currentJob, 2u);
    EXPECT_EQ(batcher.batchesAdded, 2u);
    // Pairs of first range and range count; job 1 takes ranges 1 and 2, which belong to different
    // batches.
    const uint64_t expectedJobs[3][2] = {{0, 1}, {1, 2}, {3, 1}};
    for (size_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(jobs[j].firstRange, expectedJobs[j][0]);
        EXPECT_EQ(jobs[j].rangeCount, expectedJobs[j][1]);
    }
    EXPECT_EQ(batcher.itemsInCurrentJob, 30u);
}

TEST_F(JobBatchTest, DispatcherKicksAtItsMaximumOrWhenTold)
{
    Create(2);
    std::atomic<int> ran{0};
    std::vector<JobGroupHandle> handles(70);
    {
        JobBatchDispatcher dispatcher(0, 64);
        for (int i = 0; i < 63; ++i)
            dispatcher.ScheduleJob(handles[size_t(i)], &Increment, &ran);
        // One short of the maximum, so all 63 are still held; the next job triggers the kick and
        // sets the count back to 0.
        EXPECT_EQ(dispatcher.GetJobsSinceLastKick(), 63);
        dispatcher.ScheduleJob(handles[63], &Increment, &ran);
        EXPECT_EQ(dispatcher.GetJobsSinceLastKick(), 0);
        for (int i = 64; i < 70; ++i)
            dispatcher.ScheduleJob(handles[size_t(i)], &Increment, &ran);
    }
    // The first 64 went at the 64th, the rest when the dispatcher went away.
    for (JobGroupHandle& handle : handles)
        SyncJobGroup(handle);
    EXPECT_EQ(ran.load(), 70);

    std::atomic<int> unlimited{0};
    JobGroupHandle held[100];
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kNoLimit);
    for (JobGroupHandle& handle : held)
        dispatcher.ScheduleJob(handle, &Increment, &unlimited);
    EXPECT_EQ(dispatcher.GetJobsSinceLastKick(), 100);
    // Nothing reached the queue, so no worker can have run any of them.
    EXPECT_EQ(unlimited.load(), 0);
    // Must come before the waits below, as the jobs are held back until this call.
    dispatcher.KickJobs();
    for (JobGroupHandle& handle : held)
        SyncJobGroup(handle);
    EXPECT_EQ(unlimited.load(), 100);
}

TEST_F(JobBatchTest, DispatcherHonoursDependencies)
{
    Create(2);
    std::atomic<int> ran{0};
    JobGroupHandle dependency;
    ScheduleJobForEach(dependency, &IncrementForEach, &ran, 16, nullptr, kJobScheduleDeferred);
    // Static because a lambda that captures nothing can still reach them, and only such a lambda
    // converts to a plain function pointer.
    static std::atomic<int>* s_Seen;
    static int s_SeenCount;
    s_Seen = &ran;
    JobGroupHandle dependent;
    {
        JobBatchDispatcher dispatcher(JobBatchDispatcher::kNoDefaultDependency, JobBatchDispatcher::kWorkerCountLimit);
        // Stores the count at the moment the job runs; 16 means that the whole for-each group had
        // finished by then.
        dispatcher.ScheduleJob(dependent, [](void*) { s_SeenCount = s_Seen->load(); }, nullptr, dependency);
    }
    SyncJobGroup(dependent);
    EXPECT_EQ(s_SeenCount, 16);
    SyncJobGroup(dependency);
}

TEST_F(JobBatchTest, FenceListSyncWaitsForEveryEntry)
{
    // The same results must come out with no worker threads and with three.
    const uint32_t workerCounts[] = {0, 3};
    for (uint32_t workers : workerCounts)
    {
        Create(workers);
        std::atomic<int> ran{0};
        JobGroupHandle fence;
        AllocateJobFenceList(fence, 3);
        ASSERT_NE(GetJobFenceList(fence), nullptr);
        EXPECT_EQ(GetJobFenceList(fence)->capacity, 3);
        // An empty handle, so the groups depend on nothing.
        JobGroupHandle none;
        for (int i = 0; i < 3; ++i)
            ScheduleJobForEachIntoFenceList(fence, &IncrementForEach, &ran, 10, none, &Increment);
        EXPECT_EQ(GetJobFenceList(fence)->count, 3);
        ScheduleSyncJobFenceList(fence);
        SyncJobGroup(fence);
        // Each group adds 10 iterations and one combine to the same counter: 3 * (10 + 1) = 33.
        EXPECT_EQ(ran.load(), 33);

        JobGroupHandle empty;
        // A capacity of 0 leaves the handle empty, and scheduling its sync job leaves it so.
        AllocateJobFenceList(empty, 0);
        EXPECT_EQ(empty.group, nullptr);
        ScheduleSyncJobFenceList(empty);
        EXPECT_EQ(empty.group, nullptr);

        // A list with no entries still gets its sync job, which frees it.
        JobGroupHandle unused;
        AllocateJobFenceList(unused, 2);
        ScheduleSyncJobFenceList(unused);
        SyncJobGroup(unused);
        DestroyJobSystem();
    }
}
