#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// Script culling groups: sets of spheres told when a camera starts or stops seeing them, and the list of groups.

class Transform;
struct CullingParameters;

// One change of a sphere's state, as scripts receive it (8 bytes).
struct CullingGroupEvent
{
    uint32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "scripts read events as 8-byte records");

// State byte bits: bit 7 visible, bits 0-6 the distance band (0: nearer than the first threshold).
constexpr uint8_t kCullingGroupVisible = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;

class CullingGroup;
// Hands a batch of events (count may be 0) to the group's script object; the events live for the
// call only. The scripting layer installs it; without one events are dropped.
using CullingGroupEventSender = void (*)(CullingGroup& group, const CullingGroupEvent* events, int32_t count);
void SetCullingGroupEventSender(CullingGroupEventSender sender);

// A script's set of bounding spheres: every time its target camera culls, each sphere learns
// whether the camera sees it and in which distance band it lies, and the spheres whose state
// changed are reported to the script object. Created by the scripting side, which owns the sphere
// array (the group only points at it) and the two scripting handles; it joins the process-wide list
// on creation and leaves it when destroyed. Main thread; the sphere jobs write the state bytes
// between a cull's schedule and its wait.
class CullingGroup
{
public:
    // scriptHandle names the script object; auxiliaryHandle is released with the group.
    CullingGroup(uint64_t scriptHandle, uint64_t auxiliaryHandle);
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Script disposal, and the finalizer's path, which first logs that the group was not disposed.
    // While the list sends events (a handler disposing of its own group or another), the group is
    // only marked: it gets no further events and is freed when the outermost send walk ends.
    static void Dispose(CullingGroup* group);
    // The finaliser's path may run on any thread: off the main thread the group is only queued,
    // and FreeGroupsFinalizedOffMainThread frees it on the main thread's next frame.
    static void DestroyFromFinalizer(CullingGroup* group);
    // Main thread, once a frame: frees the groups queued by finalisers that ran elsewhere.
    static void FreeGroupsFinalizedOffMainThread();

    // The first count spheres of an array of arrayLength; a count beyond the array, or negative, is
    // refused with an error and nothing changes. State bytes follow the count (new ones 0).
    bool SetBoundingSpheres(const Sphere* spheres, int32_t arrayLength, int32_t count);
    // Changes the count only, against the array last given.
    bool SetBoundingSphereCount(int32_t count);
    // Band thresholds: the first count distances of an array of arrayLength (kept squared, as the
    // band test compares squared distances); the same refusal.
    bool SetBoundingDistances(const float* distances, int32_t arrayLength, int32_t count);
    void SetTargetCamera(InstanceID camera) { m_TargetCamera = camera; }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetReferenceTransform(PPtr<Transform> transform) { m_ReferenceTransform = transform; }
    // Keep a sphere beyond the last threshold visible (by default it is reported invisible).
    void SetKeepBeyondLastBand(bool keep) { m_KeepBeyondLastBand = keep; }

    // The reference transform's world position when it resolves, else the stored point.
    Vector3f GetReferencePoint() const;
    uint64_t GetScriptHandle() const { return m_ScriptHandle; }
    uint64_t GetAuxiliaryHandle() const { return m_AuxiliaryHandle; }
    int32_t GetListIndex() const { return m_ListIndex; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    uint8_t GetState(int32_t index) const { return m_CurrentStates[size_t(index)]; }
    uint8_t GetPreviousState(int32_t index) const { return m_PreviousStates[size_t(index)]; }

private:
    friend class CullingGroups;

    uint64_t m_ScriptHandle;
    int32_t m_ListIndex = -1;
    InstanceID m_TargetCamera = 0;
    const Sphere* m_Spheres = nullptr;
    int32_t m_SphereArrayLength = 0;
    int32_t m_SphereCount = 0;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint {0.0f, 0.0f, 0.0f};
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<float> m_BandThresholds;
    uint64_t m_BandCount = 0;
    bool m_KeepBeyondLastBand = false;
    bool m_Disposed = false;
    uint64_t m_AuxiliaryHandle;
};

// The process-wide list of culling groups, from start-up to shut-down. Main thread.
class CullingGroups
{
public:
    // Use Create; one list per process.
    CullingGroups();
    static void Create();
    static void Destroy();
    // Null outside the list's lifetime.
    static CullingGroups* Get();

    void Add(CullingGroup& group);
    // The last group takes the freed slot and its index; the removed group's index becomes -1.
    void Remove(CullingGroup& group);
    size_t GetCount() const { return m_Groups.size(); }

    // Called by the camera's cull before the scene culling jobs: the sphere jobs of every group
    // (after dependency), waited for at once, then for each group whose target is this camera, in
    // list order, its visible changes and then its remaining changes, each pass one call of the
    // event sender (also with no events).
    void Process(const CullingParameters& parameters, InstanceID camera, const JobGroupHandle& dependency);

private:
    friend class CullingGroup;

    // False when no send walk runs and the group may be freed at once.
    bool DeferDispose(CullingGroup& group);
    static void SendChanges(CullingGroup& group, dynamic_array<CullingGroupEvent>& events);

    dynamic_array<CullingGroup*> m_Groups;
    // Send walks under way (a handler may make another camera cull), and the groups disposed of
    // meanwhile, freed when the outermost ends.
    int32_t m_SendDepth = 0;
    dynamic_array<CullingGroup*> m_DisposedWhileSending;
};
