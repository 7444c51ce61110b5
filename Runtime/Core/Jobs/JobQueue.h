#pragma once

#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/AtomicTaggedList.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

// The job system: jobs, job groups and their handles, and the queue that runs them on the workers.

class LockFreeQueue;
class LockFreeStack;
class Thread;
struct JobGroup;

// A job: called with its user data.
using JobFunction = void (*)(void* userData);
// A for-each job: called with the shared user data and the job's index.
using JobForEachFunction = void (*)(void* userData, uint32_t index);

// How a group is handed to the workers (the flags of the scheduling calls without bit 1).
enum JobScheduleKind : uint32_t
{
    // Into the pending-group queue; a worker or a thread that waits for it releases its jobs.
    kJobScheduleDeferred = 0,
    // Jobs released at once onto the ready stack, or parked behind the dependency.
    kJobScheduleImmediate = 1,
    // Into the main-thread queue; its jobs run in order on the main thread when it takes the group.
    // Groups behind it are parked on it until then.
    kJobScheduleMainThread = 4,
};

// Flag bit that the scheduling calls strip from the kind.
constexpr uint32_t kJobScheduleFlagMask = 2;
// Bit 31 of a group's count: the group is referenced by a node in a queue.
constexpr uint32_t kJobGroupQueuedMark = 0x80000000u;
// Bit 31 of a job's index: a for-each job whose index is the low 31 bits.
constexpr uint32_t kJobForEachIndexBit = 0x80000000u;
// What the hot shared words are spaced by, so that threads updating one do not stall readers of
// its neighbours.
constexpr size_t kJobCacheLineSize = 64;

// One job of a group, a waiter node (group null) in a finished group's release list, or a free
// record in the job pool. Records are recycled, never freed while a queue lives.
struct JobInfo : AtomicNode
{
    union
    {
        JobFunction plain;
        JobForEachFunction forEach;
    } function;
    void* userData;
    uint32_t index;
    JobGroup* group;
};

// A group of jobs that finishes as one: the unit that is scheduled, depended on and waited for.
// Recycled through the group pool. Its head's tag is the generation: pending at g - 2, started at
// g - 1, finished after; every use advances it by 2. Threads that hold only a handle read the
// head, the kind and the dependency, so those are atomic; the rest belongs to whoever schedules
// or has claimed the group.
struct JobGroup
{
    AtomicTaggedList head;
    JobInfo* lastJob;
    JobFunction combine;
    void* combineUserData;
    // Carries the group in the pool and the queues; payload word 0 points back here.
    AtomicQueueNode* poolNode;
    std::atomic<JobGroup*> dependencyGroup;
    std::atomic<uint32_t> dependencyGeneration;
    std::atomic<uint32_t> kind;
    // Unfinished steps (jobs, plus 1 for a combine), bit 31 the queued mark. Every job of the
    // group updates it, so it lives on its own line: the fields above are read by every job and
    // every polling waiter and stay shared in their caches.
    alignas(kJobCacheLineSize) std::atomic<uint32_t> count;
};

static_assert(sizeof(AtomicTaggedList) == sizeof(DoubleWord), "the head is its 16-byte word alone");

// The group's tag on its own. The tag half of the head is read with a plain 8-byte atomic load:
// exact for the tag, and unlike a full 16-byte read it does not take the head's cache line for
// writing, which every running job and every polling waiter would otherwise fight over.
// The thread sanitizer keys synchronisation by address, so it would not pair this read with the
// 16-byte swaps that write the word: it gets the full read instead.
inline uint64_t LoadJobGroupTag(JobGroup* group)
{
#if defined(__SANITIZE_THREAD__)
    return group->head.LoadTag();
#endif
    typedef uint64_t __attribute__((may_alias)) Half;
    const Half* halves = reinterpret_cast<const Half*>(&group->head);
    return __atomic_load_n(&halves[1], __ATOMIC_ACQUIRE);
}

// Names one use of a group. A null group means nothing is pending.
struct JobGroupHandle
{
    JobGroup* group = nullptr;
    uint32_t generation = 0;

    void Clear() { group = nullptr; }
};

// One worker's count of the jobs it has started, on its own line; only that worker writes it.
struct alignas(kJobCacheLineSize) JobWorkerCounter
{
    std::atomic<int32_t> jobs{0};
};

// The worker semaphore: a count (negative values count blocked workers) in front of a Semaphore,
// so that a release wakes no more threads than are blocked and never counts above the maximum.
class JobWorkerSemaphore
{
public:
    void Create(uint64_t maximum);
    void Destroy();
    void Release(uint32_t n);
    // Wakes one blocked worker, or lets the next wait through, within the maximum: unlike a release
    // of 1, which wakes every blocked worker. True when it woke a blocked one.
    bool ReleaseOne();
    // True when the caller blocked until a release.
    bool Wait();

    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_Count{0};
    uint64_t m_Maximum = 0;
    Semaphore m_Semaphore;
};

// A pool of worker threads fed by lock-free structures: a last-in-first-out stack of ready jobs,
// a queue of deferred groups and a queue of groups for the main thread. Scheduling, waiting and
// completion take no lock; any thread may schedule and wait, and a waiting thread runs jobs
// instead of idling. Only the main thread ever blocks in a wait. Group and job records come from
// two process-wide pools shared by every queue, which keep their records until the last queue
// shuts down. Created and destroyed by one owning thread.
class JobQueue
{
public:
    // firstProcessor -1: no processor mask; otherwise worker i gets 1 << ((first + i) mod 32).
    // The names are not copied.
    JobQueue(uint32_t threadCount, int firstProcessor, uint32_t flags, const char* groupName, const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Stops and joins the workers, runs what is left in the main-thread queue and hands every record
    // back to the pools; the last queue alive frees them. Jobs still ready or pending are dropped.
    // Only the first call does anything.
    void Shutdown();
    void SetThreadPriority(int level);

    // A group of count jobs (0: none) behind the dependency (null or the sentinel: none), from the
    // pools. The caller fills the jobs and then schedules it.
    static JobGroup* CreateGroup(uint32_t count, JobGroup* dependency, uint32_t dependencyGeneration);
    // Plain jobs: job i calls function(userData) once filled by the caller; for-each: the shared
    // function and user data with index i, and the combine step.
    static JobGroup* CreateForEachGroup(JobForEachFunction function, void* userData, uint32_t count,
                                        JobFunction combine, JobGroup* dependency, uint32_t dependencyGeneration);

    // A group of count 0 gives the empty handle and schedules nothing.
    JobGroupHandle ScheduleGroup(JobGroup* group, uint32_t kind);
    // Returns once the group's use named by generation has finished, running jobs meanwhile.
    void WaitForGroup(JobGroup* group, uint32_t generation, bool helpMainThreadQueue);

    // One ready job, else one pending group released; false when there was nothing to do.
    bool HelpExecuteOneJob();
    // Runs one group of the main-thread queue; false when it was empty. Main thread only.
    bool ExecuteOneMainThreadJob();

    // Adds a chain of ready-made single-job deferred groups, linked through their pool nodes from
    // first to last (each with its queued mark set), to the pending-group queue in one step.
    void EnqueuePendingGroups(JobGroup* first, JobGroup* last);

    JobGroup* GetSentinel() const { return m_Sentinel; }
    uint32_t GetSentinelGeneration() const { return m_SentinelGeneration; }
    uint32_t GetThreadCount() const { return m_ThreadCount; }
    const char* GetGroupName() const { return m_GroupName; }
    const char* GetThreadName() const { return m_ThreadName; }
    Thread* GetThread(uint32_t i) const;

private:
    static void* WorkerLoop(void* userData);

    uint32_t ExecuteJob(JobInfo* job, uint64_t doneTag, uint32_t countDecrement);
    int StartGroup(JobGroup* group, AtomicNode* first, uint64_t tag, uint32_t countDecrement, bool runOneInline);
    // Parks the group's jobs behind its dependency, or makes them ready when it has finished;
    // answers how many it made ready.
    uint32_t ParkChain(JobGroup* group, JobInfo* first, JobInfo* last);
    void WaitForDependency(JobGroup* group);
    void WaitForStartedGroup(JobGroup* group, uint32_t generation, bool mainThread, bool helpMainThreadQueue);
    bool AddWaiter(JobGroup* group, uint64_t startedTag, Semaphore* semaphore);
    bool ReleaseOnePendingGroup();
    void ReleasePendingGroupWithoutDependencies();
    void ReleaseFinishedList(AtomicNode* list);
    void ClearQueuedMark(JobGroup* group);
    JobInfo* PopReadyJobFor(JobGroup* group, uint32_t generation);
    bool BelongsToWait(const JobGroup* jobGroup, JobGroup* group, uint32_t generation) const;
    void PushReady(JobInfo* first, JobInfo* last);
    // Starts the chain of wakes for n jobs made ready or queued; nothing for none.
    void WakeForReadyJobs(uint32_t n);
    // Ready jobs or deferred groups wait.
    bool HasReadyWork();
    void WakeMainThread();
    // Jobs scheduled and not yet started, less those parked behind an unfinished dependency: the
    // shared count less what the workers counted alone.
    int32_t GetPendingJobs() const;
    // Polls for a few microseconds, longer (up to a cap) while a thread waits for a group; true
    // when work showed up (or the queue is stopping) meanwhile.
    bool SpinForWork();
    // Takes the calling worker out of the looking count, unless work waits that it must take in
    // its place: true then, and it counts as looking again.
    bool StopLookingUnlessWorkWaits();

    LockFreeStack* m_ReadyStack = nullptr;
    LockFreeQueue* m_PendingGroups = nullptr;
    LockFreeQueue* m_MainThreadGroups = nullptr;
    JobGroup* m_Sentinel = nullptr;
    uint32_t m_SentinelGeneration = 0;
    uint32_t m_ThreadCount = 0;
    Thread* m_Threads = nullptr;
    // One per worker; a worker counts the jobs it starts there instead of in the pending count.
    JobWorkerCounter* m_WorkerCounters = nullptr;
    std::atomic<uint32_t> m_NextWorkerSlot{0};
    JobWorkerSemaphore m_WorkerSemaphore;
    // Scheduling adds to it; threads other than this queue's workers take their started jobs off.
    alignas(kJobCacheLineSize) std::atomic<int32_t> m_PendingJobs{0};
    // Jobs of the pending count parked on a started group's head, until its finish releases them.
    std::atomic<int32_t> m_ParkedJobs{0};
    alignas(kJobCacheLineSize) std::atomic<int32_t> m_ActiveWorkers{0};
    // Threads inside a wait for a started group: while one waits, the group's last jobs are still
    // running and what follows them (the waiter's next group) is close.
    alignas(kJobCacheLineSize) std::atomic<int32_t> m_Waiters{0};
    // Workers in their look for work before sleeping.
    alignas(kJobCacheLineSize) std::atomic<int32_t> m_LookingWorkers{0};
    std::atomic<int32_t> m_Quit{0};
    // Set by the main thread while it sleeps in a wait that helps the main-thread queue, so that
    // scheduling a main-thread group wakes it: a worker may be waiting for that group.
    std::atomic<bool> m_MainThreadSleeping{false};
    std::atomic<Semaphore*> m_MainThreadWaiter{nullptr};
    const char* m_GroupName = nullptr;
    const char* m_ThreadName = nullptr;
};

// Called on a worker whose look for work ends (goesOnSpinning: a slice of a longer look that yields
// and spins on), just before it stops counting as looking; tests stall or schedule there in place
// of a preemption. Null: none.
using JobLookEndHook = void (*)(bool goesOnSpinning);
void SetJobLookEndHookForTesting(JobLookEndHook hook);
