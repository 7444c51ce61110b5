// The wait protocol under load: trees of nested for-each groups with combines, each level behind a
// sibling dependency, whose jobs also wait for groups and a main-thread group that the main thread
// scheduled, while the main thread itself waits. Every job must run exactly once, dependencies
// first, and every wait must return. Kept short enough for the thread sanitizer on two cores.
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
constexpr int kTreeDepth = 3;
constexpr int kRootJobs = 4;
constexpr int kChildJobs = 3;
constexpr int kSharedGroups = 4;
constexpr int kSharedJobs = 16;

std::atomic<int> s_Jobs;
std::atomic<int> s_Combines;
std::atomic<int> s_Violations;
JobGroupHandle s_Shared[kSharedGroups];
JobGroupHandle s_MainThreadGroup;

// One for-each group of the tree; lives on the stack of the job that waits for it.
struct TreeFrame
{
    int depth;
    std::atomic<bool> siblingDone;
};

void CountJob(void*)
{
    s_Jobs.fetch_add(1);
}

void SiblingJob(void* userData)
{
    s_Jobs.fetch_add(1);
    static_cast<TreeFrame*>(userData)->siblingDone = true;
}

void CountCombine(void*)
{
    s_Combines.fetch_add(1);
}

void CountForEach(void*, uint32_t)
{
    s_Jobs.fetch_add(1);
}

void TreeJob(void* userData, uint32_t index)
{
    TreeFrame* frame = static_cast<TreeFrame*>(userData);
    if (!frame->siblingDone.load())
        s_Violations.fetch_add(1);
    s_Jobs.fetch_add(1);

    if (frame->depth + 1 < kTreeDepth)
    {
        TreeFrame child{frame->depth + 1, {false}};
        JobGroupHandle sibling, children;
        ScheduleJob(sibling, &SiblingJob, &child, index % 2);
        ScheduleJobForEachDepends(children, &TreeJob, &child, kChildJobs, sibling, &CountCombine, (index + 1) % 2);
        // Waits for groups outside this tree, scheduled by the main thread.
        if (index == 1)
        {
            JobGroupHandle shared = s_Shared[(frame->depth + index) % kSharedGroups];
            SyncJobGroup(shared);
        }
        SyncJobGroup(children);
        SyncJobGroup(sibling);
    }
    if (frame->depth == 0 && index == 2)
    {
        JobGroupHandle mainThreadGroup = s_MainThreadGroup;
        SyncJobGroup(mainThreadGroup);
    }
}

// Jobs below (and including) one tree job at the given depth, and the combines among them.
int JobsBelow(int depth)
{
    return depth + 1 < kTreeDepth ? 2 + kChildJobs * JobsBelow(depth + 1) : 1;
}
int CombinesBelow(int depth)
{
    return depth + 1 < kTreeDepth ? 1 + kChildJobs * CombinesBelow(depth + 1) : 0;
}

class JobSystemStressTest : public testing::TestWithParam<uint32_t>
{
protected:
    void SetUp() override { CreateJobSystemWithWorkerCount(GetParam(), "Mirel Job System", "Worker Thread"); }
    void TearDown() override { DestroyJobSystem(); }
};
}

TEST_P(JobSystemStressTest, NestedWaitsDependenciesAndCombinesAllFinish)
{
    constexpr int kRounds = 40;
    constexpr int kRoots = 6;
    s_Jobs = 0;
    s_Combines = 0;
    s_Violations = 0;

    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < kSharedGroups; ++i)
            ScheduleJobForEachDepends(s_Shared[i], &CountForEach, nullptr, kSharedJobs,
                                      i > 0 ? s_Shared[i - 1] : JobGroupHandle(), &CountCombine, (round + i) % 2);
        ScheduleJob(s_MainThreadGroup, &CountJob, nullptr, kJobScheduleMainThread);

        TreeFrame rootFrame{0, {true}};
        JobGroupHandle roots[kRoots];
        for (int r = 0; r < kRoots; ++r)
            ScheduleJobForEach(roots[r], &TreeJob, &rootFrame, kRootJobs, &CountCombine, (round + r) % 2);

        // Batched single jobs and a fence over two for-each groups alongside.
        JobGroupHandle batched[8];
        {
            JobBatchDispatcher dispatcher(0, 3);
            for (JobGroupHandle& handle : batched)
                dispatcher.ScheduleJob(handle, &CountJob, nullptr);
        }
        JobGroupHandle fence;
        AllocateJobFenceList(fence, 2);
        ScheduleJobForEachIntoFenceList(fence, &CountForEach, nullptr, 5, JobGroupHandle(), &CountCombine);
        ScheduleJobForEachIntoFenceList(fence, &CountForEach, nullptr, 7, s_Shared[0], nullptr);
        ScheduleSyncJobFenceList(fence);

        for (JobGroupHandle& root : roots)
            SyncJobGroup(root);
        for (JobGroupHandle& handle : batched)
            SyncJobGroup(handle);
        SyncJobGroup(fence);
        for (JobGroupHandle& shared : s_Shared)
            SyncJobGroup(shared);
        SyncJobGroup(s_MainThreadGroup);
    }

    const int perRound = kRoots * (kRootJobs * JobsBelow(0)) + kSharedGroups * kSharedJobs + 1 + 8 + 5 + 7;
    const int combinesPerRound = kRoots * (1 + kRootJobs * CombinesBelow(0)) + kSharedGroups + 1;
    EXPECT_EQ(s_Jobs.load(), kRounds * perRound);
    EXPECT_EQ(s_Combines.load(), kRounds * combinesPerRound);
    EXPECT_EQ(s_Violations.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Workers, JobSystemStressTest, testing::Values(0u, 1u, 3u, 7u));
