/*
 * Tests the bounding spheres of registered groups during a camera's cull and reports what changed.
 * Each sphere has one state byte holding a visible bit and a distance band; Process fills the
 * current bytes in parallel jobs, waits for them, and SendChanges then compares them with the
 * previous bytes and hands the differences to the installed sender. Groups register themselves on
 * construction, so CullingGroups::Create has to run before them. Disposal during sending is put
 * off until the outermost Process ends, and groups finalized on another thread are queued until
 * FreeGroupsFinalizedOffMainThread.
 */
#include "Runtime/Camera/Culling/CullingGroup.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <vector>

namespace
{
CullingGroups* s_CullingGroups = nullptr;
CullingGroupEventSender s_EventSender = nullptr;

constexpr uint32_t kMinSpheresPerJob = 256;
constexpr uint32_t kMaxSphereJobs = 16;

// Bits of SphereGroupJob::mode. Neither is set for a group without bands that targets another
// camera.
enum SphereTestMode : uint32_t
{
    kTestVisibility = 1,
    kTestBands = 2,
};

// One group's share of a cull.
struct SphereGroupJob
{
    const Sphere* spheres;
    int32_t sphereCount;
    // The group's first sphere among all groups' spheres.
    uint64_t firstGlobal;
    Vector3f referencePoint;
    // Squared distances, as SetBoundingDistances stores them.
    const float* thresholds;
    uint64_t bandCount;
    bool testBeyondLastBand;
    // Written by several jobs at once without a lock, which works because their sphere ranges
    // never overlap.
    uint8_t* states;
    uint32_t mode;
};

// Shared read-only by all jobs of one Process call. It and the records it points to belong to that
// call, which therefore has to wait before returning.
struct SphereCullingJob
{
    const CullingParameters* parameters;
    SphereGroupJob* groups;
    int32_t groupCount;
    uint64_t total;
    uint64_t perJob;
};

void TestSphereRange(const CullingParameters& parameters, const SphereGroupJob& group, int32_t first, int32_t end)
{
    uint8_t* states = group.states;
    if ((group.mode & kTestBands) != 0)
    {
        for (int32_t i = first; i < end; ++i)
        {
            const Sphere& sphere = group.spheres[i];
            const Vector3f offset = sphere.center - group.referencePoint;
            // Comparing squares avoids a square root. A sphere 5 away with radius 3 gives 25 - 9 =
            // 16; against distances 3 and 10, stored as 9 and 100, it exceeds one threshold and
            // lands in band 1. With the reference point inside the sphere the value is negative
            // and the band is 0.
            const float d = Dot(offset, offset) - sphere.radius * sphere.radius;
            uint32_t band = 0;
            for (uint64_t t = 0; t < group.bandCount; ++t)
                band += d > group.thresholds[t] ? 1u : 0u;
            // This overwrites the whole byte, visible bit included, so it has to come before the
            // visibility test. The clamp keeps a large band from spilling into the visible bit.
            states[i] = uint8_t(std::min<uint32_t>(band, kCullingGroupBandMask));
        }
    }
    // Without band testing the byte still holds the last cull's visible bit, so spheres outside
    // the planes must have it cleared.
    if ((group.mode & kTestVisibility) != 0)
        CullSpheresIntoFlags(parameters, group.spheres, first, end, states, kCullingGroupVisible, true);
    else if (group.mode == 0)
    {
        for (int32_t i = first; i < end; ++i)
            states[i] = uint8_t(states[i] & kCullingGroupBandMask);
    }
    if (group.testBeyondLastBand)
    {
        for (int32_t i = first; i < end; ++i)
        {
            // The band counts the thresholds exceeded, so with two thresholds band 2 lies beyond
            // the last one. Such a sphere loses its visible bit even if it is inside the planes,
            // and keeps its band.
            if ((states[i] & kCullingGroupBandMask) >= group.bandCount)
                states[i] = uint8_t(states[i] & kCullingGroupBandMask);
        }
    }
}

// Job j covers the spheres [j x perJob, (j + 1) x perJob) counted over all groups, so one job may
// take the tail of one group and the head of the next.
void CullSpheresJob(void* userData, uint32_t index)
{
    const SphereCullingJob& job = *static_cast<const SphereCullingJob*>(userData);
    const uint64_t begin = uint64_t(index) * job.perJob;
    const uint64_t end = std::min(job.total, begin + job.perJob);
    for (int32_t g = 0; g < job.groupCount; ++g)
    {
        const SphereGroupJob& group = job.groups[g];
        const uint64_t groupEnd = group.firstGlobal + uint64_t(group.sphereCount);
        // Groups that end before this job's range or start after it are skipped. With groups of
        // 100 and 300 spheres and 200 per job, job 0 takes the first group and spheres 0 to 99 of
        // the second, and job 1 takes 100 to 299 of the second.
        if (groupEnd <= begin || group.firstGlobal >= end)
            continue;
        const int32_t first = int32_t(std::max(begin, group.firstGlobal) - group.firstGlobal);
        const int32_t last = int32_t(std::min(end, groupEnd) - group.firstGlobal);
        TestSphereRange(*job.parameters, group, first, last);
    }
}

// New state bytes start at 0: invisible, band 0.
void ResizeStates(dynamic_array<uint8_t>& states, int32_t count)
{
    const size_t old = states.size();
    // The resize leaves added bytes unset, so they are zeroed below; bytes of spheres that stay
    // keep their state. A sphere dropped by shrinking starts from 0 if the count grows again.
    states.resize_uninitialized(size_t(count));
    for (size_t i = old; i < size_t(count); ++i)
        states[i] = 0;
}
} // namespace

void SetCullingGroupEventSender(CullingGroupEventSender sender)
{
    s_EventSender = sender;
}

CullingGroup::CullingGroup(uint64_t scriptHandle, uint64_t auxiliaryHandle)
    : m_ScriptHandle(scriptHandle), m_CurrentStates(kMemCulling), m_PreviousStates(kMemCulling),
      m_BandThresholds(kMemCulling), m_AuxiliaryHandle(auxiliaryHandle)
{
    if (CullingGroups* list = CullingGroups::Get())
        list->Add(*this);
}

CullingGroup::~CullingGroup()
{
    // The index is -1 for a group that never joined a list or that outlived it, and then there is
    // nothing to unlink.
    if (m_ListIndex >= 0 && CullingGroups::Get() != nullptr)
        CullingGroups::Get()->Remove(*this);
}

void CullingGroup::Dispose(CullingGroup* group)
{
    CullingGroups* list = CullingGroups::Get();
    // While events are being sent the list takes over the deletion, since the running handler may
    // have been called for this very group.
    if (group != nullptr && list != nullptr && list->DeferDispose(*group))
        return;
    MIREL_DELETE(group, kMemCulling);
}

namespace
{
// Groups whose finaliser ran off the main thread, waiting for the main thread's next frame: the
// list of groups and the send walks are the main thread's alone.
Mutex& FinalizedGroupsLock()
{
    static Mutex lock;
    return lock;
}
std::vector<CullingGroup*>& FinalizedGroups()
{
    static std::vector<CullingGroup*> groups;
    return groups;
}
} // namespace

void CullingGroup::DestroyFromFinalizer(CullingGroup* group)
{
    MIREL_LOG_ERROR("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This "
                    "will likely result in a crash.");
    if (group == nullptr)
        return;
    // On the main thread Dispose can run at once and still respects a send in progress. Other
    // threads only queue the group, because deleting it would change the list of groups.
    if (CurrentThreadIsMainThread())
    {
        Dispose(group);
        return;
    }
    Mutex::AutoLock lock(FinalizedGroupsLock());
    FinalizedGroups().push_back(group);
}

void CullingGroup::FreeGroupsFinalizedOffMainThread()
{
    std::vector<CullingGroup*> groups;
    {
        Mutex::AutoLock lock(FinalizedGroupsLock());
        // Swapping the queue out keeps the lock short: disposal runs without it, and groups queued
        // meanwhile wait for the next call.
        groups.swap(FinalizedGroups());
    }
    for (CullingGroup* group : groups)
        Dispose(group);
}

bool CullingGroup::SetBoundingSpheres(const Sphere* spheres, int32_t arrayLength, int32_t count)
{
    // A negative length or a null array counts as empty, so only a count of 0 is then accepted.
    if (arrayLength < 0 || (arrayLength > 0 && spheres == nullptr))
        arrayLength = 0;
    if (count < 0 || count > arrayLength)
    {
        MIREL_LOG_ERROR("Bounding sphere count %d is outside the array of %d spheres.", count, arrayLength);
        return false;
    }
    // Only the pointer is kept. The caller's array has to stay valid while the group uses it,
    // because the culling jobs read the spheres from it directly. A rejected count returns before
    // this point and leaves the earlier array in place.
    m_Spheres = spheres;
    m_SphereArrayLength = arrayLength;
    return SetBoundingSphereCount(count);
}

bool CullingGroup::SetBoundingSphereCount(int32_t count)
{
    if (count < 0 || count > m_SphereArrayLength)
    {
        MIREL_LOG_ERROR("Bounding sphere count %d is outside the array of %d spheres.", count, m_SphereArrayLength);
        return false;
    }
    m_SphereCount = count;
    // Both state arrays must match the sphere count, as the jobs and SendChanges index them by
    // sphere without a bounds check.
    ResizeStates(m_CurrentStates, count);
    ResizeStates(m_PreviousStates, count);
    return true;
}

bool CullingGroup::SetBoundingDistances(const float* distances, int32_t arrayLength, int32_t count)
{
    if (arrayLength < 0 || (arrayLength > 0 && distances == nullptr))
        arrayLength = 0;
    if (count < 0 || count > arrayLength)
    {
        MIREL_LOG_ERROR("Bounding distance count %d is outside the array of %d distances.", count, arrayLength);
        return false;
    }
    m_BandThresholds.resize_uninitialized(size_t(count));
    // The distances are copied as squares, to match the squared value computed in TestSphereRange,
    // so the caller's array is not needed afterwards. A distance of 10 is stored as 100.
    for (int32_t i = 0; i < count; ++i)
        m_BandThresholds[size_t(i)] = distances[i] * distances[i];
    m_BandCount = uint64_t(count);
    return true;
}

Vector3f CullingGroup::GetReferencePoint() const
{
    // The transform is looked up by ID on every call rather than held by pointer, so once the ID
    // no longer resolves to a Transform the fixed point is used instead.
    const InstanceID id = m_ReferenceTransform.GetInstanceID();
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    if (object != nullptr && IsDerivedFrom(*object, Transform::kClassID))
        return static_cast<Transform*>(object)->GetPosition();
    return m_ReferencePoint;
}

CullingGroups::CullingGroups() : m_Groups(kMemDynamicArray), m_DisposedWhileSending(kMemCulling) {}

void CullingGroups::Create()
{
    if (s_CullingGroups == nullptr)
        s_CullingGroups = MIREL_NEW(CullingGroups, kMemCulling);
}

void CullingGroups::Destroy()
{
    if (s_CullingGroups == nullptr)
        return;
    // Groups outliving the list only forget their index; their owners still destroy them.
    for (CullingGroup* group : s_CullingGroups->m_Groups)
        group->m_ListIndex = -1;
    MIREL_DELETE(s_CullingGroups, kMemCulling);
    s_CullingGroups = nullptr;
}

CullingGroups* CullingGroups::Get()
{
    return s_CullingGroups;
}

void CullingGroups::Add(CullingGroup& group)
{
    MIREL_ASSERT(group.m_ListIndex == -1);
    group.m_ListIndex = int32_t(m_Groups.size());
    m_Groups.push_back(&group);
}

void CullingGroups::Remove(CullingGroup& group)
{
    const int32_t index = group.m_ListIndex;
    MIREL_ASSERT(index >= 0 && size_t(index) < m_Groups.size() && m_Groups[size_t(index)] == &group);
    // The last group fills the gap, so removal takes constant time but does not keep the order:
    // removing A from A, B, C leaves C, B. The removed group's index is reset last because it may
    // itself be the last group.
    CullingGroup* last = m_Groups.back();
    m_Groups[size_t(index)] = last;
    last->m_ListIndex = index;
    m_Groups.pop_back();
    group.m_ListIndex = -1;
}

bool CullingGroups::DeferDispose(CullingGroup& group)
{
    if (m_SendDepth == 0)
        return false;
    // A second disposal during the same send must not add a second entry, or the group would be
    // deleted twice. The flag also stops further events to the group.
    if (!group.m_Disposed)
        m_DisposedWhileSending.push_back(&group);
    group.m_Disposed = true;
    return true;
}

void CullingGroups::SendChanges(CullingGroup& group, dynamic_array<CullingGroupEvent>& events)
{
    // The first pass reports changed spheres that are now visible, the second whatever still
    // differs, such as spheres that just went out of view. A sphere that moves from band 0 to band
    // 1 while visible goes out in the first pass, and one that becomes invisible in the second.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        // Read afresh each pass: the first pass's handler may have changed the spheres or disposed
        // of the group.
        if (group.m_Disposed)
            return;
        uint8_t* current = group.m_CurrentStates.data();
        uint8_t* previous = group.m_PreviousStates.data();
        const int32_t count = group.m_SphereCount;
        events.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            if (current[i] == previous[i] || (pass == 0 && (current[i] & kCullingGroupVisible) == 0))
                continue;
            events.push_back(CullingGroupEvent {uint32_t(i), previous[i], current[i], {0, 0}});
            // Recorded before the sender runs, so the second pass does not repeat the event. This
            // happens even with no sender installed, and such changes are not reported later.
            previous[i] = current[i];
        }
        // The sender is called in each pass even when no event was collected, so it has to accept
        // a count of 0. The event array is reused by the next pass and group.
        if (s_EventSender != nullptr)
            s_EventSender(group, events.data(), int32_t(events.size()));
    }
}

void CullingGroups::Process(const CullingParameters& parameters, InstanceID camera, const JobGroupHandle& dependency)
{
    const int32_t groupCount = int32_t(m_Groups.size());
    if (groupCount > 0)
    {
        dynamic_array<SphereGroupJob> records(kMemTempJobAlloc);
        records.resize_uninitialized(size_t(groupCount));
        uint64_t total = 0;
        for (int32_t g = 0; g < groupCount; ++g)
        {
            CullingGroup& group = *m_Groups[size_t(g)];
            SphereGroupJob& record = records[size_t(g)];
            // The array was resized without initialising it. Clearing the record gives groups
            // without bands null thresholds, a band count of 0 and no test beyond the last band.
            record = SphereGroupJob {};
            record.spheres = group.m_Spheres;
            record.sphereCount = group.m_SphereCount;
            record.firstGlobal = total;
            record.states = group.m_CurrentStates.data();
            record.mode = group.m_BandCount != 0 ? (kTestVisibility | kTestBands) : kTestVisibility;
            // Groups of other cameras are still processed, but their visible bit ends up clear.
            // Nothing is sent for them here, so their previous bytes keep the last reported state
            // until their own camera is culled.
            if (group.m_TargetCamera != camera)
                record.mode &= ~uint32_t(kTestVisibility);
            if ((record.mode & kTestBands) != 0)
            {
                // Resolved here, before scheduling, so that the jobs read a plain value and never
                // look up the transform.
                record.referencePoint = group.GetReferencePoint();
                record.thresholds = group.m_BandThresholds.data();
                record.bandCount = group.m_BandCount;
                record.testBeyondLastBand = !group.m_KeepBeyondLastBand;
            }
            total += uint64_t(group.m_SphereCount);
        }
        if (total > 0)
        {
            const uint32_t workers = GetJobQueueWorkerCount();
            // With 4 workers, 5000 spheres allow min(16, 10, 20) = 10 jobs of 500 each, while 1000
            // spheres need only 4 jobs of 250. Without workers a single job takes everything.
            uint64_t jobs = 1;
            if (workers > 0)
                jobs = std::min<uint64_t>({kMaxSphereJobs, 2u * uint64_t(workers) + 2u,
                                           (total + kMinSpheresPerJob - 1) / kMinSpheresPerJob});
            SphereCullingJob job {&parameters, records.data(), groupCount, total, (total + jobs - 1) / jobs};
            JobGroupHandle handle;
            ScheduleJobForEachDepends(handle, &CullSpheresJob, &job, uint32_t(jobs), dependency, nullptr);
            // The wait protects the local records the jobs read and makes the state bytes final
            // before they are compared below.
            SyncJobGroup(handle);
        }
    }

    // Handlers may dispose of groups (marked, freed below) or make new ones (they join at the end
    // and wait for the next cull, their states not tested in this one); the count is re-read after
    // every call all the same.
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    // A depth rather than a flag, because a handler can lead to another Process call; only the
    // outermost one may free groups, when no loop is walking the list any more.
    ++m_SendDepth;
    for (int32_t g = 0; g < groupCount && size_t(g) < m_Groups.size(); ++g)
    {
        CullingGroup& group = *m_Groups[size_t(g)];
        if (group.m_TargetCamera == camera && !group.m_Disposed)
            SendChanges(group, events);
    }
    if (--m_SendDepth == 0)
    {
        // Each deletion runs the group's destructor, which takes it out of m_Groups and moves
        // another group into its place.
        for (CullingGroup* group : m_DisposedWhileSending)
            MIREL_DELETE(group, kMemCulling);
        m_DisposedWhileSending.clear();
    }
}
