#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <sched.h>

namespace
{
// A pool head alone on its cache line: every job hands its record back, and that swap must not
// take the other pool's head, or anything else, along with it.
struct alignas(kJobCacheLineSize) JobRecordPool
{
    LockFreeStack stack;
};

// Shared by every queue: a record freed by one queue's job may be reused by another's.
JobRecordPool s_GroupPoolLine;
JobRecordPool s_JobPoolLine;
LockFreeStack& s_GroupPool = s_GroupPoolLine.stack;
LockFreeStack& s_JobPool = s_JobPoolLine.stack;
// The dummy nodes of the pending-group and main-thread queues. A node travels with its group from
// queue to queue and stays behind as some queue's dummy, so a shut-down queue's dummy may still be
// followed by another queue's consumers: it is kept here for the next queue, not freed.
LockFreeStack s_SpareQueueNodes;

// Queues alive. The pools are freed only with the last of them: until then a record in the pool
// may be the group of another queue's handle, which reads its tag, be taken by that queue's next
// schedule, or be followed by its consumers. The count changes and the pools are freed under the
// lock, so that a queue made while the last one goes takes its nodes from pools that are whole.
uint32_t s_LiveQueues = 0;
// The threads of the live queues, each counted with one more for a thread that schedules onto it,
// and the records made since the pools were last freed (a record is made on any thread, rarely).
uint32_t s_ReservedThreads = 0;
std::atomic<uint32_t> s_GroupRecordsMade{0};
std::atomic<uint32_t> s_JobRecordsMade{0};
Mutex& LiveQueuesMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}

// What a worker keeps to itself for the life of its loop: the job records it freed, handed to the
// shared pool a batch at a time, and its slot of the queue's started-jobs count. Other threads
// (a scheduler, a waiter) use the shared pool and the shared count directly, so nothing is held
// back once the worker leaves its loop, which it does before its queue hands its records back.
struct JobWorkerLocal
{
    const JobQueue* queue;
    JobWorkerCounter* started;
    AtomicNode* freeFirst;
    AtomicNode* freeLast;
    uint32_t freeCount;
    // The queue's count of workers looking for work or woken for it and not yet at a job, and
    // whether this worker is in it.
    std::atomic<int32_t>* lookingCount;
    bool looking;

    void StartLooking()
    {
        if (looking)
            return;
        looking = true;
        lookingCount->fetch_add(1);
    }
    // A read-modify-write, so a full barrier before the worker's next look at the ready work.
    void StopLooking()
    {
        if (!looking)
            return;
        looking = false;
        lookingCount->fetch_sub(1);
    }
};
thread_local JobWorkerLocal* t_Worker = nullptr;

std::atomic<JobLookEndHook> s_LookEndHook{nullptr};

void CallLookEndHook(bool goesOnSpinning)
{
    if (JobLookEndHook hook = s_LookEndHook.load(std::memory_order_relaxed))
        hook(goesOnSpinning);
}

// Records the pools hold for each reserved thread from the start. How many are in use at once
// depends on how the threads interleave (a worker still inside the job that scheduled the next
// one keeps its records while others run on), so pools that grew only to the most seen so far
// would leave some later frame to make more.
constexpr uint32_t kReservedGroupRecordsPerThread = 8;
constexpr uint32_t kReservedJobRecordsPerThread = 16;

// Big enough that the shared pool sees one swap for many jobs, small enough that the records a
// sleeping worker would sit on stay few (it hands them back before it sleeps anyway).
constexpr uint32_t kWorkerRecordBatch = 128;

// How long an idle worker keeps looking for work before it sleeps on the worker semaphore. Groups
// are often scheduled in quick succession (one per system in a frame), and a look catches the next
// without a wake-up; but a frame that schedules almost nothing must cost the idle workers no
// processor, so the look is timed (a pause lasts from a few cycles to over a hundred, by processor)
// and short enough that it needs no yield to leave the core to others.
constexpr std::chrono::nanoseconds kIdleSpinTime = std::chrono::microseconds(5);
// While some thread waits for a group, its last jobs are running and the waiter usually schedules
// the next group as soon as they end: the look goes on that long, up to this cap.
constexpr std::chrono::nanoseconds kIdleSpinTimeWhileWaited = std::chrono::microseconds(200);
// Pauses between two looks at the ready stack.
constexpr int kIdleSpinPauses = 16;
// The pending-group queue is looked at less often: its emptiness test is a swap on its head.
constexpr int kIdleSpinPendingCheckMask = 3;
// Rounds a waiting main thread keeps looking before it blocks: the last jobs are usually running
// on workers and about to finish, and the main thread has nothing else to do meanwhile.
constexpr int kWaitSpinRounds = 256;

// The blocking half of a wait; made once per thread that needs it and never freed.
struct JobWaiterRecord
{
    Semaphore semaphore;
};
thread_local JobWaiterRecord* t_WaiterRecord = nullptr;

// How many jobs the calling thread is inside. A thread that waits from inside a job runs only jobs
// of the group it waits for and of that group's dependencies: any other job might wait for a
// group whose last job is the very one suspended lower on this thread's stack, and then neither
// could ever finish.
thread_local int t_JobDepth = 0;

// Dependency chains are followed this far when a nested waiter picks a job; deeper chains are left
// to the threads that run jobs from their loop.
constexpr int kMaxDependencyLevels = 16;

void WaiterSignal(void* userData)
{
    static_cast<Semaphore*>(userData)->Signal();
}

Semaphore* GetWaiterSemaphore()
{
    if (t_WaiterRecord == nullptr)
    {
        void* memory = MIREL_MALLOC_ALIGNED(kMemThread, sizeof(JobWaiterRecord), 16);
        t_WaiterRecord = new (memory) JobWaiterRecord();
        t_WaiterRecord->semaphore.Create();
    }
    return &t_WaiterRecord->semaphore;
}

void FlushWorkerRecords(JobWorkerLocal* worker)
{
    if (worker->freeFirst == nullptr)
        return;
    s_JobPool.PushRange(worker->freeFirst, worker->freeLast);
    worker->freeFirst = nullptr;
    worker->freeLast = nullptr;
    worker->freeCount = 0;
}

void ReleaseJobRecord(JobInfo* job)
{
    JobWorkerLocal* worker = t_Worker;
    if (worker == nullptr)
    {
        s_JobPool.Push(job);
        return;
    }
    SetNodeNext(job, worker->freeFirst);
    if (worker->freeFirst == nullptr)
        worker->freeLast = job;
    worker->freeFirst = job;
    if (++worker->freeCount >= kWorkerRecordBatch)
        FlushWorkerRecords(worker);
}

JobInfo* NewJobRecord()
{
    s_JobRecordsMade.fetch_add(1, std::memory_order_relaxed);
    return new (MIREL_MALLOC_ALIGNED(kMemThread, sizeof(JobInfo), 16)) JobInfo();
}

// A group record with its pool node, which carries it.
AtomicQueueNode* NewGroupRecord()
{
    s_GroupRecordsMade.fetch_add(1, std::memory_order_relaxed);
    AtomicQueueNode* node = new (MIREL_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16)) AtomicQueueNode();
    JobGroup* group = new (MIREL_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), alignof(JobGroup))) JobGroup();
    group->head.Clear();
    node->SetPayload(0, reinterpret_cast<uint64_t>(group));
    return node;
}

JobInfo* TakeJobRecord()
{
    JobWorkerLocal* worker = t_Worker;
    if (worker != nullptr && worker->freeFirst != nullptr)
    {
        JobInfo* job = static_cast<JobInfo*>(worker->freeFirst);
        worker->freeFirst = GetNodeNext(job);
        --worker->freeCount;
        return job;
    }
    JobInfo* job = static_cast<JobInfo*>(s_JobPool.Pop());
    if (job == nullptr)
        job = NewJobRecord();
    return job;
}

uint32_t Generation(uint64_t tag)
{
    return static_cast<uint32_t>(tag);
}

// The jobs of a group's list: its count without the queued mark, less the one a combine function
// adds to it, which is no job of the list.
uint32_t UnstartedJobCount(const JobGroup* group)
{
    return (group->count.load(std::memory_order_relaxed) & ~kJobGroupQueuedMark) - (group->combine != nullptr ? 1 : 0);
}

JobGroup* GroupOfNode(const AtomicQueueNode* node)
{
    return reinterpret_cast<JobGroup*>(node->GetPayload(0));
}

void FreePooledRecords()
{
    while (AtomicQueueNode* node = static_cast<AtomicQueueNode*>(s_GroupPool.Pop()))
    {
        JobGroup* group = GroupOfNode(node);
        group->~JobGroup();
        MIREL_FREE(kMemThread, group);
        MIREL_FREE(kMemThread, node);
    }
    while (AtomicNode* job = s_JobPool.Pop())
        MIREL_FREE(kMemThread, job);
    while (AtomicNode* node = s_SpareQueueNodes.Pop())
        MIREL_FREE(kMemThread, node);
    s_GroupRecordsMade.store(0, std::memory_order_relaxed);
    s_JobRecordsMade.store(0, std::memory_order_relaxed);
}

// Under the live-queue lock: tops the pools up to the reserve of the live queues' threads.
void ReserveRecords()
{
    while (s_GroupRecordsMade.load(std::memory_order_relaxed) < s_ReservedThreads * kReservedGroupRecordsPerThread)
        s_GroupPool.Push(NewGroupRecord());
    while (s_JobRecordsMade.load(std::memory_order_relaxed) < s_ReservedThreads * kReservedJobRecordsPerThread)
        s_JobPool.Push(NewJobRecord());
}

// Under the live-queue lock, like the queue's sentinel.
LockFreeQueue* CreateGroupQueue()
{
    AtomicQueueNode* dummy = static_cast<AtomicQueueNode*>(s_SpareQueueNodes.Pop());
    if (dummy == nullptr)
        dummy = new (MIREL_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16)) AtomicQueueNode();
    return new (MIREL_MALLOC_ALIGNED(kMemThread, sizeof(LockFreeQueue), 16)) LockFreeQueue(dummy);
}

void DestroyGroupQueue(LockFreeQueue* queue)
{
    AtomicQueueNode* dummy = queue->GetTail();
    queue->~LockFreeQueue();
    MIREL_FREE(kMemThread, queue);
    s_SpareQueueNodes.Push(dummy);
}

bool IsPendingOrStarted(JobGroup* group, uint32_t generation)
{
    const uint32_t tag = Generation(LoadJobGroupTag(group));
    return tag == generation - 2 || tag == generation - 1;
}
}

// --- Worker semaphore ---

void JobWorkerSemaphore::Create(uint64_t maximum)
{
    m_Count.store(0, std::memory_order_relaxed);
    m_Maximum = maximum;
    m_Semaphore.Create();
}

void JobWorkerSemaphore::Destroy()
{
    m_Semaphore.Destroy();
}

void JobWorkerSemaphore::Release(uint32_t n)
{
    // The read is a read-modify-write so that it is also the full barrier: the jobs published
    // before it are visible to whoever this wakes.
    int32_t old = m_Count.fetch_add(0);
    int32_t updated;
    for (;;)
    {
        const int64_t sum = int64_t(old) + int64_t(n);
        // Compared unsigned: a sum still negative (more blocked than released) wakes them all.
        updated = uint64_t(sum) > m_Maximum ? int32_t(m_Maximum) : int32_t(sum);
        if (updated == old)
            return;
        if (m_Count.compare_exchange_weak(old, updated, std::memory_order_seq_cst))
            break;
    }
    for (int32_t v = old; v < updated; ++v)
    {
        if (v < 0)
            m_Semaphore.Signal();
    }
}

bool JobWorkerSemaphore::ReleaseOne()
{
    // The same full barrier as a release's.
    int32_t old = m_Count.fetch_add(0);
    do
    {
        if (int64_t(old) >= int64_t(m_Maximum))
            return false;
    } while (!m_Count.compare_exchange_weak(old, old + 1, std::memory_order_seq_cst));
    if (old >= 0)
        return false;
    m_Semaphore.Signal();
    return true;
}

bool JobWorkerSemaphore::Wait()
{
    int32_t old = m_Count.load(std::memory_order_relaxed);
    for (;;)
    {
        if (old == INT32_MIN + 1)
            return false;
        if (m_Count.compare_exchange_weak(old, old - 1, std::memory_order_seq_cst))
            break;
    }
    if (old <= 0)
        m_Semaphore.WaitForSignal();
    // Full barrier before the woken worker looks for work.
    m_Count.fetch_add(0);
    return old <= 0;
}

// --- Queue ---

JobQueue::JobQueue(uint32_t threadCount, int firstProcessor, uint32_t /*flags*/, const char* groupName,
                   const char* threadName)
    : m_ThreadCount(threadCount), m_GroupName(groupName), m_ThreadName(threadName)
{
    m_WorkerSemaphore.Create(threadCount);
    // Alone on its line: every job is popped from it.
    static_assert(sizeof(LockFreeStack) <= kJobCacheLineSize, "the ready stack fits its line");
    m_ReadyStack = new (MIREL_MALLOC_ALIGNED(kMemThread, kJobCacheLineSize, kJobCacheLineSize)) LockFreeStack();
    {
        Mutex::AutoLock lock(LiveQueuesMutex());
        ++s_LiveQueues;
        s_ReservedThreads += threadCount + 1;
        ReserveRecords();
        m_PendingGroups = CreateGroupQueue();
        m_MainThreadGroups = CreateGroupQueue();
        m_Sentinel = CreateGroup(0, nullptr, 0);
    }
    m_SentinelGeneration = Generation(LoadJobGroupTag(m_Sentinel)) + 2;

    if (threadCount == 0)
        return;
    m_WorkerCounters = static_cast<JobWorkerCounter*>(
        MIREL_MALLOC_ALIGNED(kMemThread, sizeof(JobWorkerCounter) * threadCount, kJobCacheLineSize));
    for (uint32_t i = 0; i < threadCount; ++i)
        new (&m_WorkerCounters[i]) JobWorkerCounter();
    m_Threads = static_cast<Thread*>(MIREL_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * threadCount, 16));
    for (uint32_t i = 0; i < threadCount; ++i)
        new (&m_Threads[i]) Thread();
    for (uint32_t i = 0; i < threadCount; ++i)
    {
        m_Threads[i].SetName(threadName);
        const int mask = firstProcessor < 0 ? -1 : int(1u << ((uint32_t(firstProcessor) + i) % 32));
        m_Threads[i].Run(&WorkerLoop, this, 0, mask);
    }
}

JobQueue::~JobQueue()
{
    Shutdown();
    m_WorkerSemaphore.Destroy();
}

void JobQueue::Shutdown()
{
    if (m_Quit.load() != 0)
        return;
    m_Quit.store(1);

    for (uint32_t i = 0; i < m_ThreadCount; ++i)
        m_WorkerSemaphore.Release(1);
    for (uint32_t i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].WaitForExit(true);
    if (m_Threads != nullptr)
    {
        for (uint32_t i = m_ThreadCount; i-- > 0;)
            m_Threads[i].~Thread();
        MIREL_FREE(kMemThread, m_Threads);
        m_Threads = nullptr;
    }
    if (m_WorkerCounters != nullptr)
    {
        // Folded back, so that the pending count stays right for the waits that follow.
        for (uint32_t i = 0; i < m_ThreadCount; ++i)
            m_PendingJobs.fetch_sub(m_WorkerCounters[i].jobs.load());
        MIREL_FREE(kMemThread, m_WorkerCounters);
        m_WorkerCounters = nullptr;
    }

    while (ExecuteOneMainThreadJob())
    {
    }

    // Dropped work goes back to the pools, which the last queue to go frees with the rest.
    while (AtomicQueueNode* node = m_PendingGroups->Dequeue())
    {
        JobGroup* group = GroupOfNode(node);
        group->poolNode = node;
        const AtomicTaggedList::Value value = group->head.Load();
        if (value.list != nullptr && (value.tag & 1) == 0 && group->head.TryClaim(value.list, value.tag))
        {
            s_JobPool.PushRange(value.list, group->lastJob);
            group->head.ExchangeList(value.tag + 2);
            s_GroupPool.Push(node);
        }
        else
        {
            ClearQueuedMark(group);
        }
    }
    while (AtomicNode* job = m_ReadyStack->Pop())
        s_JobPool.Push(job);

    s_GroupPool.Push(m_Sentinel->poolNode);
    m_Sentinel = nullptr;
    m_ReadyStack->~LockFreeStack();
    MIREL_FREE(kMemThread, m_ReadyStack);
    {
        Mutex::AutoLock lock(LiveQueuesMutex());
        DestroyGroupQueue(m_PendingGroups);
        DestroyGroupQueue(m_MainThreadGroups);
        s_ReservedThreads -= m_ThreadCount + 1;
        if (--s_LiveQueues == 0)
            FreePooledRecords();
    }
    m_PendingGroups = nullptr;
    m_ReadyStack = nullptr;
    m_MainThreadGroups = nullptr;
}

void JobQueue::SetThreadPriority(int level)
{
    for (uint32_t i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].SetPriority(level);
}

// --- Groups ---

JobGroup* JobQueue::CreateGroup(uint32_t count, JobGroup* dependency, uint32_t dependencyGeneration)
{
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(s_GroupPool.Pop());
    JobGroup* group;
    if (node != nullptr)
    {
        group = GroupOfNode(node);
    }
    else
    {
        node = NewGroupRecord();
        group = GroupOfNode(node);
    }
    group->poolNode = node;
    SetNodeNext(node, nullptr);

    if (count == 0)
    {
        group->lastJob = nullptr;
        group->count.store(0, std::memory_order_relaxed);
    }
    else
    {
        JobInfo* first = TakeJobRecord();
        first->group = group;
        JobInfo* last = first;
        for (uint32_t i = 1; i < count; ++i)
        {
            JobInfo* job = TakeJobRecord();
            job->group = group;
            SetNodeNext(last, job);
            last = job;
        }
        SetNodeNext(last, nullptr);
        group->lastJob = last;
        group->count.store(count, std::memory_order_relaxed);
        group->head.Store(first, LoadJobGroupTag(group));
    }
    group->combine = nullptr;
    group->combineUserData = nullptr;
    group->dependencyGroup.store(dependency, std::memory_order_relaxed);
    group->dependencyGeneration.store(dependencyGeneration, std::memory_order_relaxed);
    return group;
}

JobGroup* JobQueue::CreateForEachGroup(JobForEachFunction function, void* userData, uint32_t count, JobFunction combine,
                                       JobGroup* dependency, uint32_t dependencyGeneration)
{
    JobGroup* group = CreateGroup(count, dependency, dependencyGeneration);
    JobInfo* job = static_cast<JobInfo*>(group->head.LoadList());
    for (uint32_t i = 0; i < count; ++i)
    {
        job->function.forEach = function;
        job->userData = userData;
        job->index = i | kJobForEachIndexBit;
        job = static_cast<JobInfo*>(GetNodeNext(job));
    }
    group->combine = combine;
    group->combineUserData = userData;
    if (combine != nullptr)
        group->count.store(count + 1, std::memory_order_relaxed);
    return group;
}

JobGroupHandle JobQueue::ScheduleGroup(JobGroup* group, uint32_t kind)
{
    const AtomicTaggedList::Value value = group->head.Load();
    if (value.list == nullptr)
        return JobGroupHandle();

    const JobGroupHandle handle{group, Generation(value.tag) + 2};
    uint32_t n = UnstartedJobCount(group);
    m_PendingJobs.fetch_add(int32_t(n));
    group->kind.store(kind, std::memory_order_relaxed);

    if (kind == kJobScheduleImmediate)
    {
        JobInfo* last = group->lastJob;
        group->head.Store(nullptr, value.tag + 1);
        JobGroup* dependency = group->dependencyGroup.load(std::memory_order_relaxed);
        if (dependency != nullptr && dependency != m_Sentinel)
        {
            // A parked chain wakes nobody now: its dependency's finish wakes workers for it.
            n = ParkChain(group, static_cast<JobInfo*>(value.list), last);
            if (n == 0)
                return handle;
        }
        else
        {
            PushReady(static_cast<JobInfo*>(value.list), last);
        }
    }
    else if (kind == kJobScheduleMainThread)
    {
        // Started at once, as an immediate group is: groups behind it park on its head like behind
        // any other and are released when it finishes, so no thread ever holds one of their jobs
        // while only the main thread can finish what it waits for. Its own jobs travel to the main
        // thread with its node.
        group->head.Store(nullptr, value.tag + 1);
        group->poolNode->SetPayload(1, reinterpret_cast<uint64_t>(value.list));
        group->count.fetch_or(kJobGroupQueuedMark);
        m_MainThreadGroups->Enqueue(group->poolNode);
        WakeMainThread();
        return handle;
    }
    else
    {
        group->count.fetch_or(kJobGroupQueuedMark);
        m_PendingGroups->Enqueue(group->poolNode);
    }
    WakeForReadyJobs(n);
    return handle;
}

void JobQueue::EnqueuePendingGroups(JobGroup* first, JobGroup* last)
{
    // Summed before the hand-over: from then on the groups may finish and be reused.
    uint32_t sum = 0;
    AtomicQueueNode* lastNode = last->poolNode;
    for (AtomicQueueNode* node = first->poolNode;; node = static_cast<AtomicQueueNode*>(GetNodeNext(node)))
    {
        sum += UnstartedJobCount(GroupOfNode(node));
        if (node == lastNode)
            break;
    }
    m_PendingJobs.fetch_add(int32_t(sum));
    m_PendingGroups->EnqueueRange(first->poolNode, lastNode);
    WakeForReadyJobs(sum);
}

void JobQueue::WakeForReadyJobs(uint32_t n)
{
    // One worker, and none while one looks for work or is on its way to it: that one takes the
    // work, and each job taken wakes the next worker while work is left (ExecuteJob). Short jobs
    // are then run by the few workers awake instead of waking a worker each. The read is a
    // read-modify-write, a full barrier after the work was published.
    if (n == 0 || m_LookingWorkers.fetch_add(0) != 0)
        return;
    // Counted before it can run, so that its own drop finds the count raised.
    m_LookingWorkers.fetch_add(1);
    if (!m_WorkerSemaphore.ReleaseOne())
        m_LookingWorkers.fetch_sub(1);
}

bool JobQueue::HasReadyWork()
{
    return !m_ReadyStack->IsEmpty() || !m_PendingGroups->IsEmpty();
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last)
{
    m_ReadyStack->PushRange(first, last);
}

void JobQueue::ClearQueuedMark(JobGroup* group)
{
    if (group->count.fetch_add(kJobGroupQueuedMark) + kJobGroupQueuedMark != 0)
        return;
    // The job that finished the group may not have published the finish yet.
    while ((LoadJobGroupTag(group) & 1) != 0)
        CpuYield();
    s_GroupPool.Push(group->poolNode);
}

int JobQueue::StartGroup(JobGroup* group, AtomicNode* first, uint64_t tag, uint32_t countDecrement, bool runOneInline)
{
    if (first != nullptr && group->head.TryClaim(first, tag) != nullptr)
    {
        JobInfo* firstJob = static_cast<JobInfo*>(first);
        JobInfo* last = group->lastJob;
        JobGroup* dependency = group->dependencyGroup.load(std::memory_order_relaxed);
        if (dependency != nullptr && dependency != m_Sentinel)
        {
            ParkChain(group, firstJob, last);
        }
        else if (runOneInline)
        {
            int result = 1;
            if (firstJob != last)
            {
                PushReady(static_cast<JobInfo*>(GetNodeNext(firstJob)), last);
                result = -1;
            }
            ExecuteJob(firstJob, tag + 2, countDecrement);
            return result;
        }
        else
        {
            PushReady(firstJob, last);
            return -1;
        }
    }
    if ((countDecrement & kJobGroupQueuedMark) != 0)
        ClearQueuedMark(group);
    return 0;
}

uint32_t JobQueue::ParkChain(JobGroup* group, JobInfo* first, JobInfo* last)
{
    // The chain is always the whole, unstarted job list of the group it came from.
    uint32_t jobs = UnstartedJobCount(group);
    // Parked jobs stay in the pending count but are no work for anyone until their dependency
    // finishes: counted apart, so that idle workers sleep meanwhile instead of waiting for them.
    auto parked = [this, &jobs] { m_ParkedJobs.fetch_add(int32_t(jobs), std::memory_order_relaxed); };
    for (;;)
    {
        JobGroup* dependency = group->dependencyGroup.load(std::memory_order_relaxed);
        const uint32_t generation = group->dependencyGeneration.load(std::memory_order_relaxed);
        if (dependency == nullptr || dependency == m_Sentinel)
        {
            PushReady(first, last);
            return jobs;
        }
        const AtomicTaggedList::Value value = dependency->head.Load();
        const uint32_t tag = Generation(value.tag);
        if (tag == generation - 2)
        {
            if (value.list != nullptr && dependency->head.TryClaim(value.list, value.tag) != nullptr)
            {
                // The dependency's jobs are ours, so it cannot finish before the chain is added.
                dependency->head.TryAddChain(first, last, value.tag + 1);
                parked();
                group = dependency;
                jobs = UnstartedJobCount(group);
                first = static_cast<JobInfo*>(value.list);
                last = dependency->lastJob;
                continue;
            }
            if (!dependency->head.TryAddChain(first, last, value.tag + 1))
            {
                PushReady(first, last);
                return jobs;
            }
            parked();
            return 0;
        }
        if (tag == generation - 1)
        {
            if (!dependency->head.TryAddChain(first, last, value.tag))
            {
                PushReady(first, last);
                return jobs;
            }
            parked();
            return 0;
        }
        PushReady(first, last);
        return jobs;
    }
}

// --- Running jobs ---

uint32_t JobQueue::ExecuteJob(JobInfo* job, uint64_t doneTag, uint32_t countDecrement)
{
    JobWorkerLocal* worker = t_Worker;
    if (worker != nullptr && worker->queue == this)
    {
        // Only this worker writes its slot: a plain increment, no shared line taken.
        worker->started->jobs.store(worker->started->jobs.load(std::memory_order_relaxed) + 1,
                                    std::memory_order_relaxed);
        // A worker's first job after it looked for work or was woken: while more work waits and
        // no other worker looks for it, one is woken, so wakes go one after another as far as the
        // work reaches.
        if (worker->looking)
        {
            worker->StopLooking();
            if (HasReadyWork())
                WakeForReadyJobs(1);
        }
    }
    else
    {
        m_PendingJobs.fetch_sub(1);
    }
    JobGroup* group = job->group;
    JobGroup* dependency = group->dependencyGroup.load(std::memory_order_relaxed);
    if (dependency != nullptr && dependency != m_Sentinel)
        WaitForDependency(group);

    // Read before the count drops: after that the group may finish and be reused at any moment.
    const JobFunction combine = group->combine;
    void* const combineUserData = group->combineUserData;

    ++t_JobDepth;
    if ((job->index & kJobForEachIndexBit) != 0)
        job->function.forEach(job->userData, job->index & ~kJobForEachIndexBit);
    else
        job->function.plain(job->userData);

    uint32_t result = 0;
    uint32_t count = group->count.fetch_sub(countDecrement) - countDecrement;
    bool finished = true;
    if (combine != nullptr && (count & ~kJobGroupQueuedMark) == 1)
    {
        combine(combineUserData);
        count = group->count.fetch_sub(1) - 1;
    }
    else if ((count & ~kJobGroupQueuedMark) != 0)
    {
        finished = false;
    }
    --t_JobDepth;

    if (finished)
    {
        ReleaseFinishedList(group->head.ExchangeList(doneTag));
        // With the queued mark still set, the thread that dequeues the group's node owns the
        // record (and rewrites its pool node); only a count of 0 leaves it to this thread.
        if (count == 0)
            s_GroupPool.Push(group->poolNode);
        result = 1;
    }
    ReleaseJobRecord(job);
    return result;
}

void JobQueue::ReleaseFinishedList(AtomicNode* list)
{
    JobInfo* readyFirst = nullptr;
    JobInfo* readyLast = nullptr;
    uint32_t readyCount = 0;
    JobInfo* waitersFirst = nullptr;
    JobInfo* waitersLast = nullptr;
    for (AtomicNode* node = list; node != nullptr;)
    {
        AtomicNode* next = GetNodeNext(node);
        JobInfo* job = static_cast<JobInfo*>(node);
        if (job->group == nullptr && job->function.plain == &WaiterSignal)
        {
            SetNodeNext(job, waitersFirst);
            waitersFirst = job;
            if (waitersLast == nullptr)
                waitersLast = job;
            WaiterSignal(job->userData);
        }
        else
        {
            if (readyLast != nullptr)
                SetNodeNext(readyLast, job);
            else
                readyFirst = job;
            readyLast = job;
            ++readyCount;
        }
        node = next;
    }
    if (readyFirst != nullptr)
    {
        PushReady(readyFirst, readyLast);
        m_ParkedJobs.fetch_sub(int32_t(readyCount), std::memory_order_relaxed);
        // A worker of this queue that finished the group outside any wait goes back to its loop
        // and takes one of them itself.
        const bool ownWorker = t_Worker != nullptr && t_Worker->queue == this && t_JobDepth == 0;
        WakeForReadyJobs(readyCount - (ownWorker ? 1 : 0));
    }
    if (waitersFirst != nullptr)
        s_JobPool.PushRange(waitersFirst, waitersLast);
}

bool JobQueue::BelongsToWait(const JobGroup* jobGroup, JobGroup* group, uint32_t generation) const
{
    for (int level = 0; level < kMaxDependencyLevels; ++level)
    {
        if (group == nullptr || group == m_Sentinel)
            return false;
        if (jobGroup == group)
            return Generation(LoadJobGroupTag(group)) == generation - 1;
        // The fields are this use's only if the group has not finished since they were read; the
        // acquires keep the tag check after them.
        JobGroup* next = group->dependencyGroup.load(std::memory_order_acquire);
        const uint32_t nextGeneration = group->dependencyGeneration.load(std::memory_order_acquire);
        if (!IsPendingOrStarted(group, generation))
            return false;
        group = next;
        generation = nextGeneration;
    }
    return false;
}

JobInfo* JobQueue::PopReadyJobFor(JobGroup* group, uint32_t generation)
{
    if (t_JobDepth == 0)
        return static_cast<JobInfo*>(m_ReadyStack->Pop());

    AtomicNode* chain = m_ReadyStack->PopAll();
    if (chain == nullptr)
        return nullptr;
    JobInfo* found = nullptr;
    AtomicNode* keptFirst = nullptr;
    AtomicNode* keptLast = nullptr;
    for (AtomicNode* node = chain; node != nullptr;)
    {
        AtomicNode* next = GetNodeNext(node);
        JobInfo* job = static_cast<JobInfo*>(node);
        if (found == nullptr && BelongsToWait(job->group, group, generation))
        {
            found = job;
        }
        else
        {
            if (keptLast != nullptr)
                SetNodeNext(keptLast, node);
            else
                keptFirst = node;
            keptLast = node;
        }
        node = next;
    }
    // Everything else goes back before the job runs: that job may itself wait for one of them.
    // A worker that looked while they were away may have gone to sleep.
    if (keptFirst != nullptr)
    {
        m_ReadyStack->PushRange(keptFirst, keptLast);
        WakeForReadyJobs(1);
    }
    return found;
}

void JobQueue::WaitForDependency(JobGroup* group)
{
    JobGroup* dependency = group->dependencyGroup.load(std::memory_order_relaxed);
    const uint32_t generation = group->dependencyGeneration.load(std::memory_order_relaxed);

    if (dependency->kind.load(std::memory_order_relaxed) == kJobScheduleMainThread)
    {
        // Nothing of it can be run here but by the main thread, which takes it from its queue.
        // Jobs behind it are parked until it finishes, so only those released without their
        // dependencies (a queue without workers) ever get here before it has.
        const bool mainThread = CurrentThreadIsMainThread();
        while (IsPendingOrStarted(dependency, generation))
        {
            if (mainThread && ExecuteOneMainThreadJob())
                continue;
            JobInfo* job = PopReadyJobFor(dependency, generation);
            if (job != nullptr)
                ExecuteJob(job, LoadJobGroupTag(job->group) + 1, 1);
            else
                CpuYield();
        }
        return;
    }

    const AtomicTaggedList::Value value = dependency->head.Load();
    if (Generation(value.tag) == generation - 2 && StartGroup(dependency, value.list, value.tag, 1, true) > 0)
        return;
    while (Generation(LoadJobGroupTag(dependency)) == generation - 1)
    {
        JobInfo* job = PopReadyJobFor(dependency, generation);
        if (job == nullptr)
        {
            CpuYield();
            continue;
        }
        JobGroup* jobGroup = job->group;
        if (ExecuteJob(job, LoadJobGroupTag(jobGroup) + 1, 1) != 0 && jobGroup == dependency)
            return;
    }
}

bool JobQueue::ReleaseOnePendingGroup()
{
    AtomicQueueNode* node = m_PendingGroups->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = GroupOfNode(node);
    group->poolNode = node;
    const AtomicTaggedList::Value value = group->head.Load();
    if (value.list != nullptr && (value.tag & 1) == 0)
        StartGroup(group, value.list, value.tag, kJobGroupQueuedMark | 1, true);
    else
        ClearQueuedMark(group);
    return true;
}

void JobQueue::ReleasePendingGroupWithoutDependencies()
{
    AtomicQueueNode* node = m_PendingGroups->Dequeue();
    if (node == nullptr)
        return;
    JobGroup* group = GroupOfNode(node);
    group->poolNode = node;
    const AtomicTaggedList::Value value = group->head.Load();
    JobInfo* last = group->lastJob;
    if (value.list != nullptr && (value.tag & 1) == 0 && group->head.TryClaim(value.list, value.tag) != nullptr)
        PushReady(static_cast<JobInfo*>(value.list), last);
    ClearQueuedMark(group);
}

bool JobQueue::HelpExecuteOneJob()
{
    if (JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop()))
    {
        ExecuteJob(job, LoadJobGroupTag(job->group) + 1, 1);
        return true;
    }
    return ReleaseOnePendingGroup();
}

bool JobQueue::ExecuteOneMainThreadJob()
{
    AtomicQueueNode* node = m_MainThreadGroups->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = GroupOfNode(node);
    group->poolNode = node;
    // Every job of the group, in order. Only the last one takes the queued mark off with it, so the
    // group finishes (and its record goes back) with that job or with the combine that follows.
    JobInfo* job = reinterpret_cast<JobInfo*>(node->GetPayload(1));
    JobInfo* const last = group->lastJob;
    const uint64_t doneTag = LoadJobGroupTag(group) + 1;
    for (;;)
    {
        // Read first: the record is reused once its job has run.
        JobInfo* const next = job == last ? nullptr : static_cast<JobInfo*>(GetNodeNext(job));
        ExecuteJob(job, doneTag, next == nullptr ? (kJobGroupQueuedMark | 1) : 1);
        if (next == nullptr)
            return true;
        job = next;
    }
}

void JobQueue::WakeMainThread()
{
    // A read-modify-write after the enqueue, paired with the sleeper's one before it looks at the
    // queue: either the sleeper sees the queued group, or this sees the sleeper's flag.
    if (m_MainThreadSleeping.exchange(false))
        m_MainThreadWaiter.load()->Signal();
}

int32_t JobQueue::GetPendingJobs() const
{
    uint32_t pending = uint32_t(m_PendingJobs.load()) - uint32_t(m_ParkedJobs.load());
    for (uint32_t i = 0; i < m_ThreadCount; ++i)
        pending -= uint32_t(m_WorkerCounters[i].jobs.load());
    return int32_t(pending);
}

bool JobQueue::SpinForWork()
{
    const auto start = std::chrono::steady_clock::now();
    auto until = start + kIdleSpinTime;
    for (int round = 0;; ++round)
    {
        if (m_Quit.load(std::memory_order_relaxed) == 1)
            return true;
        // Popping from an empty stack only reads its head, so polling it takes no line for writing.
        if (JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop()))
        {
            ExecuteJob(job, LoadJobGroupTag(job->group) + 1, 1);
            return true;
        }
        if ((round & kIdleSpinPendingCheckMask) == kIdleSpinPendingCheckMask && !m_PendingGroups->IsEmpty())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
        {
            // Jobs parked behind a running group mean the wait is not near its end, and that
            // group's finish wakes the workers for them: the look would only burn the core.
            if (m_Waiters.load(std::memory_order_relaxed) == 0 || m_ParkedJobs.load(std::memory_order_relaxed) > 0 ||
                now - start >= kIdleSpinTimeWhileWaited)
                return false;
            until = now + kIdleSpinTime;
            // The longer look yields the core, and a thread given up may be away for a whole time
            // slice: it no longer answers for work made ready meanwhile (it still takes it).
            CallLookEndHook(true);
            if (StopLookingUnlessWorkWaits())
                return true;
            // The longer look offers the core to others between its slices: on a machine busier
            // than the pool it must not keep the thread that runs the waited-for jobs off it.
            sched_yield();
        }
        for (int i = 0; i < kIdleSpinPauses; ++i)
            CpuYield();
    }
}

bool JobQueue::StopLookingUnlessWorkWaits()
{
    // Work made ready while this worker still counted as looking woke nobody: the worker counts
    // as looking again and goes to take it, so that its first job passes the wake on while more
    // is left. The drop's read-modify-write orders it before the look at the ready work, as
    // against a scheduler's read of the count after its push: one of the two sees the other.
    t_Worker->StopLooking();
    if (!HasReadyWork())
        return false;
    t_Worker->StartLooking();
    return true;
}

void* JobQueue::WorkerLoop(void* userData)
{
    JobQueue* queue = static_cast<JobQueue*>(userData);
    JobWorkerLocal local{queue,   &queue->m_WorkerCounters[queue->m_NextWorkerSlot.fetch_add(1)],
                         nullptr, nullptr,
                         0,       &queue->m_LookingWorkers,
                         false};
    t_Worker = &local;
    queue->m_ActiveWorkers.fetch_add(1);
    while (queue->m_Quit.load() != 1)
    {
        if (JobInfo* job = static_cast<JobInfo*>(queue->m_ReadyStack->Pop()))
        {
            queue->ExecuteJob(job, LoadJobGroupTag(job->group) + 1, 1);
            continue;
        }
        if (queue->ReleaseOnePendingGroup())
            continue;
        if (queue->GetPendingJobs() < queue->m_ActiveWorkers.load())
        {
            // The records go back before any sleep, so that schedulers reuse them.
            FlushWorkerRecords(&local);
            // A worker that looks for work takes what is made ready meanwhile without a wake. Once
            // it no longer counts as looking, the last look covers work whose scheduler saw it so.
            local.StartLooking();
            if (queue->SpinForWork())
                continue;
            CallLookEndHook(false);
            if (queue->StopLookingUnlessWorkWaits() || queue->GetPendingJobs() >= queue->m_ActiveWorkers.load())
                continue;
            queue->m_ActiveWorkers.fetch_sub(1);
            // A worker that slept was woken for work and counted as looking by its waker.
            if (queue->m_WorkerSemaphore.Wait())
                local.looking = true;
            queue->m_ActiveWorkers.fetch_add(1);
        }
        else
        {
            Thread::Sleep(0);
        }
    }
    FlushWorkerRecords(&local);
    t_Worker = nullptr;
    queue->m_ActiveWorkers.fetch_sub(1);
    return nullptr;
}

// --- Waiting ---

void JobQueue::WaitForGroup(JobGroup* group, uint32_t generation, bool helpMainThreadQueue)
{
    if (group != nullptr)
    {
        const bool mainThread = CurrentThreadIsMainThread();
        if (group->kind.load(std::memory_order_relaxed) == kJobScheduleMainThread && IsPendingOrStarted(group, generation))
        {
            while (IsPendingOrStarted(group, generation))
            {
                if (mainThread)
                {
                    if (!ExecuteOneMainThreadJob())
                        CpuYield();
                    continue;
                }
                JobInfo* job = PopReadyJobFor(group, generation);
                if (job == nullptr)
                {
                    CpuYield();
                    continue;
                }
                JobGroup* jobGroup = job->group;
                if (ExecuteJob(job, LoadJobGroupTag(jobGroup) + 1, 1) != 0 && jobGroup == group)
                    break;
            }
        }
        else
        {
            const AtomicTaggedList::Value value = group->head.Load();
            bool done = false;
            if (Generation(value.tag) == generation - 2)
                done = StartGroup(group, value.list, value.tag, 1, true) >= 1;
            if (!done)
            {
                m_Waiters.fetch_add(1, std::memory_order_relaxed);
                WaitForStartedGroup(group, generation, mainThread, helpMainThreadQueue);
                m_Waiters.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }

    if (m_ThreadCount == 0)
        ReleasePendingGroupWithoutDependencies();
}

void JobQueue::WaitForStartedGroup(JobGroup* group, uint32_t generation, bool mainThread, bool helpMainThreadQueue)
{
    // Signals the main thread's semaphore will still receive for this wait: one from the waiter
    // node once the group finishes, one per wake-up that a main-thread schedule claimed. All are
    // taken before returning, so that no stale signal cuts a later wait short.
    int owedSignals = 0;
    int idleRounds = 0;
    bool waiterAdded = false;
    Semaphore* semaphore = nullptr;
    for (;;)
    {
        const uint64_t tag = LoadJobGroupTag(group);
        if (Generation(tag) != generation - 1)
            break;
        if (mainThread && helpMainThreadQueue && ExecuteOneMainThreadJob())
            continue;
        if (JobInfo* job = PopReadyJobFor(group, generation))
        {
            idleRounds = 0;
            JobGroup* jobGroup = job->group;
            if (ExecuteJob(job, LoadJobGroupTag(jobGroup) + 1, 1) != 0 && jobGroup == group)
                break;
            continue;
        }
        // Inside a job the main thread keeps polling: the jobs it is allowed to run may be released
        // after this look, and the workers that wait from inside jobs would leave them alone.
        if (!mainThread || t_JobDepth != 0)
        {
            CpuYield();
            continue;
        }
        // The last jobs are usually running on workers and about to finish: a short poll costs
        // less than being woken from the semaphore.
        if (!waiterAdded && idleRounds < kWaitSpinRounds)
        {
            ++idleRounds;
            for (int i = 0; i < kIdleSpinPauses; ++i)
                CpuYield();
            continue;
        }

        if (semaphore == nullptr)
            semaphore = GetWaiterSemaphore();
        if (!waiterAdded)
        {
            if (!AddWaiter(group, tag, semaphore))
                continue;
            waiterAdded = true;
            ++owedSignals;
        }
        else if (owedSignals == 0)
        {
            // The waiter's signal was taken, so the group has finished.
            continue;
        }

        if (helpMainThreadQueue)
        {
            // A worker may be waiting for a main-thread group that is scheduled while this thread
            // sleeps; the schedule then wakes it.
            m_MainThreadWaiter.store(semaphore);
            m_MainThreadSleeping.exchange(true);
            if (!m_MainThreadGroups->IsEmpty())
            {
                if (!m_MainThreadSleeping.exchange(false))
                    ++owedSignals;
                continue;
            }
        }
        semaphore->WaitForSignal();
        --owedSignals;
        if (helpMainThreadQueue && !m_MainThreadSleeping.exchange(false))
            ++owedSignals;
    }
    for (; owedSignals > 0; --owedSignals)
        semaphore->WaitForSignal();
}

bool JobQueue::AddWaiter(JobGroup* group, uint64_t startedTag, Semaphore* semaphore)
{
    JobInfo* waiter = TakeJobRecord();
    waiter->function.plain = &WaiterSignal;
    waiter->userData = semaphore;
    waiter->index = 0;
    waiter->group = nullptr;
    if (group->head.TryAddChain(waiter, waiter, startedTag))
        return true;
    ReleaseJobRecord(waiter);
    return false;
}

Thread* JobQueue::GetThread(uint32_t i) const
{
    return &m_Threads[i];
}

void SetJobLookEndHookForTesting(JobLookEndHook hook)
{
    s_LookEndHook.store(hook);
}
