/*
 * Puts free functions in front of one process-wide JobQueue, which has to be created before jobs
 * are scheduled or synced. A scheduling call with jobs to run first waits for the group its handle
 * still names, then takes a new group from the pools, schedules it and stores the new use in the
 * handle. A handle therefore tracks one group at a time, and scheduling through it again can
 * block. Syncing runs other jobs while it waits and leaves the handle empty.
 */
#include "Runtime/Core/Jobs/JobSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <sched.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kMaxJobSystemWorkers = 128;

// A plain pointer without synchronisation: create the queue before other threads use these
// functions, and destroy it after they stop.
JobQueue* s_JobSystem = nullptr;

// Drops bit 1 and keeps the rest, so flags 3 give kind 1 (immediate) and flags 6 give kind 4 (main
// thread).
uint32_t KindOf(uint32_t flags)
{
    return flags & ~kJobScheduleFlagMask;
}

void SyncFirst(JobGroupHandle& handle)
{
    if (handle.group != nullptr)
        SyncJobGroup(handle);
}

JobGroup* DependencyGroup(const JobGroupHandle& dependency)
{
    return dependency.group;
}

void ScheduleDifferent(JobGroupHandle& handle, const JobFunctionAndData* jobs, uint32_t count,
                       const JobGroupHandle* dependency, uint32_t flags)
{
    // With no jobs the handle is left as it was, neither waited for nor cleared; the for-each path
    // syncs it even then.
    if (count == 0)
        return;
    SyncFirst(handle);
    // The dependency is read after the sync on purpose: if it is the same object as the handle,
    // its group has finished and is now null, so the new group does not depend on a stale use.
    JobGroup* group = JobQueue::CreateGroup(count, dependency ? DependencyGroup(*dependency) : nullptr,
                                            dependency ? dependency->generation : 0);
    JobInfo* job = static_cast<JobInfo*>(group->head.LoadList());
    for (uint32_t i = 0; i < count; ++i)
    {
        job->function.plain = jobs[i].function;
        job->userData = jobs[i].userData;
        // Records are recycled, so the index must be reset: a leftover bit 31 would mark this
        // plain job as a for-each job.
        job->index = 0;
        job = static_cast<JobInfo*>(GetNodeNext(job));
    }
    handle = s_JobSystem->ScheduleGroup(group, KindOf(flags));
}
}

void ScheduleJob(JobGroupHandle& handle, JobFunction function, void* userData, uint32_t flags)
{
    // A local is enough, since its fields are copied into the job record before the call returns;
    // what userData points to must outlive the job.
    const JobFunctionAndData job{function, userData};
    ScheduleDifferent(handle, &job, 1, nullptr, flags);
}

void ScheduleJobDepends(JobGroupHandle& handle, JobFunction function, void* userData, const JobGroupHandle& dependency,
                        uint32_t flags)
{
    const JobFunctionAndData job{function, userData};
    ScheduleDifferent(handle, &job, 1, &dependency, flags);
}

void ScheduleJobForEach(JobGroupHandle& handle, JobForEachFunction function, void* userData, uint32_t count,
                        JobFunction combine, uint32_t flags)
{
    ScheduleJobForEachDepends(handle, function, userData, count, JobGroupHandle(), combine, flags);
}

void ScheduleJobForEachDepends(JobGroupHandle& handle, JobForEachFunction function, void* userData, uint32_t count,
                               const JobGroupHandle& dependency, JobFunction combine, uint32_t flags)
{
    SyncFirst(handle);
    if (count == 0)
        return;
    JobGroup* group = JobQueue::CreateForEachGroup(function, userData, count, combine, DependencyGroup(dependency),
                                                   dependency.generation);
    handle = s_JobSystem->ScheduleGroup(group, KindOf(flags));
}

void ScheduleDifferentJobs(JobGroupHandle& handle, const JobFunctionAndData* jobs, uint32_t count, uint32_t flags)
{
    ScheduleDifferent(handle, jobs, count, nullptr, flags);
}

void ScheduleDifferentJobsDepends(JobGroupHandle& handle, const JobFunctionAndData* jobs, uint32_t count,
                                  const JobGroupHandle& dependency, uint32_t flags)
{
    ScheduleDifferent(handle, jobs, count, &dependency, flags);
}

void SyncJobGroup(JobGroupHandle& handle)
{
    s_JobSystem->WaitForGroup(handle.group, handle.generation, true);
    handle.Clear();
}

bool IsJobGroupDone(const JobGroupHandle& handle)
{
    if (handle.group == nullptr)
        return true;
    const uint32_t tag = static_cast<uint32_t>(LoadJobGroupTag(handle.group));
    // Tests for the two unfinished tags instead of comparing order, so later uses of a recycled
    // group also count as done and wrap-around does no harm. For generation 10, tags 8 and 9 are
    // unfinished, while 10 or 12 is done.
    return tag != handle.generation - 2 && tag != handle.generation - 1;
}

uint32_t GetJobQueueWorkerCount()
{
    return s_JobSystem->GetThreadCount();
}

bool HelpExecuteOneJob()
{
    return s_JobSystem != nullptr && s_JobSystem->HelpExecuteOneJob();
}

bool ExecuteOneMainThreadJob()
{
    return s_JobSystem->ExecuteOneMainThreadJob();
}

uint32_t GetProcessorCount()
{
    // A process pinned to a few processors gets no more workers than it can run at once. The set
    // is a fixed size: on a machine with more processors than it holds the call fails, and the
    // online count stands in.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return uint32_t(CPU_COUNT(&allowed));
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1u : uint32_t(count);
}

void CreateJobSystem(const char* groupName, const char* threadName)
{
    // The count is at least 1, so the subtraction cannot wrap: 1 processor gives 0 workers, 8 give
    // 7, and 200 are capped at 128.
    CreateJobSystemWithWorkerCount(std::min(GetProcessorCount() - 1, kMaxJobSystemWorkers), groupName, threadName);
}

void CreateJobSystemWithWorkerCount(uint32_t workerCount, const char* groupName, const char* threadName)
{
    MIREL_ASSERT(s_JobSystem == nullptr);
    s_JobSystem = MIREL_NEW(JobQueue, kMemThread, workerCount, -1, 0u, groupName, threadName);
}

void DestroyJobSystem()
{
    if (s_JobSystem == nullptr)
        return;
    MIREL_DELETE(s_JobSystem, kMemThread);
    // Cleared only after the delete, so code that runs during the queue's destruction can still
    // reach it; a new system may be created afterwards.
    s_JobSystem = nullptr;
}

JobQueue* GetJobSystem()
{
    return s_JobSystem;
}
