#pragma once

#include "Runtime/Core/Jobs/JobQueue.h"

#include <cstdint>

// The engine's job system: one JobQueue created at graphics start-up, through which frame work
// (culling, skinning, particles, animation, physics tasks) runs on the worker threads. Any thread
// may schedule and sync. A scheduling call first syncs the group its output handle still names.
// flags is the schedule kind (JobScheduleKind); bit 1 is ignored.

// One function and its user data, for ScheduleDifferentJobs.
struct JobFunctionAndData
{
    JobFunction function;
    void* userData;
};

void ScheduleJob(JobGroupHandle& handle, JobFunction function, void* userData, uint32_t flags = 0);
// A dependency handle with a null group means none.
void ScheduleJobDepends(JobGroupHandle& handle, JobFunction function, void* userData, const JobGroupHandle& dependency,
                        uint32_t flags = 0);
// count jobs with indices 0 .. count - 1 sharing the user data; the combine function (may be null)
// runs once after all of them, on the thread that finished the last. count 0 schedules nothing.
void ScheduleJobForEach(JobGroupHandle& handle, JobForEachFunction function, void* userData, uint32_t count,
                        JobFunction combine, uint32_t flags = 0);
void ScheduleJobForEachDepends(JobGroupHandle& handle, JobForEachFunction function, void* userData, uint32_t count,
                               const JobGroupHandle& dependency, JobFunction combine, uint32_t flags = 0);
// count 0 leaves the handle as it is.
void ScheduleDifferentJobs(JobGroupHandle& handle, const JobFunctionAndData* jobs, uint32_t count, uint32_t flags = 0);
void ScheduleDifferentJobsDepends(JobGroupHandle& handle, const JobFunctionAndData* jobs, uint32_t count,
                                  const JobGroupHandle& dependency, uint32_t flags = 0);

// A job group a consumer waits on before it uses the group's results (GfxDevice::ExecuteAsync).
struct JobFence
{
    JobGroupHandle handle;
};

// Waits for the group, running jobs meanwhile, then clears the handle.
void SyncJobGroup(JobGroupHandle& handle);
bool IsJobGroupDone(const JobGroupHandle& handle);

uint32_t GetJobQueueWorkerCount();
// One step of a worker without sleeping; false when there was nothing to do or no job system.
bool HelpExecuteOneJob();
// Runs one main-thread group; the player loop calls it once per frame.
bool ExecuteOneMainThreadJob();

// min(processors - 1, 128) workers (GetProcessorCount); none on a single processor.
void CreateJobSystem(const char* groupName, const char* threadName);
// For tests and benchmarks that compare worker counts: the same with a chosen count.
void CreateJobSystemWithWorkerCount(uint32_t workerCount, const char* groupName, const char* threadName);
void DestroyJobSystem();
// Null before CreateJobSystem and after DestroyJobSystem.
JobQueue* GetJobSystem();

// The number of processors the calling thread may run on (its affinity), at least 1.
uint32_t GetProcessorCount();
