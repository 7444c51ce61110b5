// The frame of all playing systems: the list, the two job groups, what runs before, inside and
// after a system's job, the steps a frame's time is cut into, emitter matrices, bounds, the
// frame's world-collision budget and the wait for the render jobs.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// For these two shape types the emitter may follow the transform of another object's renderer, see
// ComputeEmitterMatrices.
constexpr int32_t kShapeMeshRenderer = 13;
constexpr int32_t kShapeSkinnedMeshRenderer = 14;
// The same numbers as kParticleRenderStretched and kParticleRenderMesh in the renderer's header,
// which is not included here: a change there must be repeated here.
constexpr int32_t kRenderModeStretched = 1;
constexpr int32_t kRenderModeMesh = 4;
constexpr uint32_t kTransformScaleChanged = 8;
// A job group larger than this is left in list order instead of being sorted by particle count.
constexpr size_t kMaxSortedJobs = 64;
// The particles a frame's systems hold, at the least, before their updates go to the workers. A
// system's update costs about a job's hand-over plus a few nanoseconds a particle, so the handful of
// small systems a level plays at once (dust, sparks, a splash) takes less on this thread than the
// hand-over and the wake-ups alone.
constexpr size_t kMinParticlesForJobs = 1024;
// A variable rather than the constant itself, so that SetMinParticlesForJobsForTesting can move
// the threshold.
size_t s_MinParticlesForJobs = kMinParticlesForJobs;

// The systems are plain pointers, and each listed system keeps its own slot in updateListIndex.
// The order is not stable: a removal moves the last system into the gap.
struct ParticleSystemUpdateList
{
    ParticleSystemUpdateList() : systems(kMemDynamicArray) { systems.reserve(32); }

    dynamic_array<ParticleSystem*> systems;
    JobGroupHandle collisionJobs;
    JobGroupHandle otherJobs;
    // Zero means there is no fence to wait for.
    int32_t renderFence = 0;
    // Set by BeginUpdateAll even when the jobs ran on the calling thread, and cleared by the next
    // SyncJobs, so that one update is finished once.
    bool jobsInFlight = false;
};

// Created by the first UpdateList() call and deleted by CleanupClass. Functions that merely look
// at the list test for null instead of creating it.
ParticleSystemUpdateList* s_UpdateList = nullptr;
ParticleRendererLink s_RendererLink;

ParticleSystemUpdateList& UpdateList()
{
    if (s_UpdateList == nullptr)
        s_UpdateList = new ParticleSystemUpdateList();
    return *s_UpdateList;
}

// Without a time manager this is zero, which BeginUpdateAll and SyncJobs treat as a frame without
// time.
float DeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool IsActive(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// Runs a whole update inside the level-loaded callback, so none of its jobs is still in flight
// when the callback returns.
void UpdateThenCollect()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

// Before a camera's renderers are prepared: the particle jobs are collected, then the renderer
// schedules its geometry.
void PrepareParticleRendering(Camera&)
{
    // The order matters: the sync finishes the systems and hands their bounds to the renderers,
    // and the geometry must be scheduled from that settled state.
    ParticleSystem::SyncJobs(true);
    if (s_RendererLink.scheduleGeometry != nullptr)
        s_RendererLink.scheduleGeometry();
}

// The box must already hold a valid point, since it can only widen: the callers start it at the
// origin or at the first particle's position.
void GrowBy(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& p)
{
    boxMin = Vector3f(std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z));
    boxMax = Vector3f(std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z));
}

// The scale the matrix applies along one axis. A mirrored axis gives a positive length too, as the
// sign is lost in the squares.
float ColumnLength(const Matrix4x4f& m, int column)
{
    const float x = m.Get(0, column), y = m.Get(1, column), z = m.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}
} // namespace

// ---- the list and the frame -------------------------------------------------------------------

void ParticleSystem::InitializeClass()
{
    UpdateList();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Unregistering first keeps a second initialization from leaving the callback registered
    // twice.
    callbacks.levelLoaded.Unregister(&UpdateThenCollect);
    callbacks.levelLoaded.Register(&UpdateThenCollect);
    callbacks.beforeCameraRender.Unregister(&PrepareParticleRendering);
    callbacks.beforeCameraRender.Register(&PrepareParticleRendering);
    if (GetMessageHandler() == nullptr)
        return;
    RegisterMessageHandlers();
}

void ParticleSystem::CleanupClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.levelLoaded.Unregister(&UpdateThenCollect);
    callbacks.beforeCameraRender.Unregister(&PrepareParticleRendering);
    if (s_UpdateList != nullptr)
    {
        // Must come before the list is deleted: running jobs hold pointers to the listed systems,
        // and the job handles live in the list.
        SyncJobs(true);
        // The systems outlive the list. With a stale index AddToUpdateList would return early and
        // the system could not join a new list.
        for (ParticleSystem* system : s_UpdateList->systems)
            system->updateListIndex = -1;
        delete s_UpdateList;
        s_UpdateList = nullptr;
    }
}

void ParticleSystem::SetRendererLink(const ParticleRendererLink& link)
{
    s_RendererLink = link;
}

void ParticleSystem::SetRendererBounds()
{
    SetRendererBounds(GetWorldBounds());
}

void ParticleSystem::SetRendererBounds(const AABB& bounds)
{
    ParticleRendererInfo info;
    if (s_RendererLink.setWorldBounds != nullptr && QueryRenderer(info))
        s_RendererLink.setWorldBounds(*this, bounds);
}

bool ParticleSystem::QueryRenderer(ParticleRendererInfo& out) const
{
    // The defaults are written first, so a caller gets a defined value even when no renderer link
    // is set.
    out = ParticleRendererInfo();
    return s_RendererLink.query != nullptr && s_RendererLink.query(*this, out);
}

const dynamic_array<ParticleSystem*>* ParticleSystem::GetUpdateList()
{
    return s_UpdateList != nullptr ? &s_UpdateList->systems : nullptr;
}

// Runs on a worker or on the main thread. A job carries a single pointer, so the budget and the
// frame time travel in fields of the system that BeginUpdateAll fills before scheduling.
void ParticleSystem::UpdateJob(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.Update(*system.store, false, false, system.collisionBudget, system.frameDeltaTime);
}

// Starts the frame: collects leftovers, prepares each active system on the main thread, deals out
// the collision budget and then runs or schedules one job per system. EndUpdateAll or a SyncJobs
// call has to follow before the results are used.
void ParticleSystem::BeginUpdateAll()
{
    const float dt = DeltaTime();
    if (dt == 0.0f)
        return;
    ParticleSystemUpdateList& list = UpdateList();
    // A job of the last frame may still run when nothing collected it.
    SyncJobs(false);
    // SyncJobs(false) leaves the fence alone, but the geometry jobs behind it read the particle
    // stores that the coming update writes.
    WaitRenderFence();
    for (size_t i = 0; i < list.systems.size();)
    {
        ParticleSystem& system = *list.systems[i];
        if (!IsActive(system))
        {
            system.RemoveFromUpdateList(); // the last one moved here is looked at next
            continue;
        }
        system.playState->deferSubEmissions = true;
        system.PrepareForUpdate(false, dt);
        ++i;
    }
    list.jobsInFlight = true;
    // Comes after the preparation, whose staging flush can change the particle counts the budget
    // is shared out by.
    DistributeCollisionBudget();

    // Two groups, because the systems with collision are waited for before this function returns,
    // while the others may run on until SyncJobs.
    std::vector<JobFunctionAndData> withCollision, others;
    size_t particles = 0;
    for (ParticleSystem* system : list.systems)
    {
        system->frameDeltaTime = dt;
        particles += system->GetParticleCount();
        (system->collisionModule->enabled ? withCollision : others).push_back({&ParticleSystem::UpdateJob, system});
    }
    // Starting the long jobs first shortens the wait. With two workers and jobs of 10, 10 and 20
    // units, list order ends after 30 units and largest first after 20.
    auto largestFirst = [](const JobFunctionAndData& a, const JobFunctionAndData& b) {
        return static_cast<ParticleSystem*>(a.userData)->GetParticleCount() >
               static_cast<ParticleSystem*>(b.userData)->GetParticleCount();
    };
    for (std::vector<JobFunctionAndData>* jobs : {&withCollision, &others})
        if (jobs->size() <= kMaxSortedJobs)
            std::sort(jobs->begin(), jobs->end(), largestFirst);

    // The threshold is compared with the sum over the systems, not with a single one: at 1024,
    // three systems of 300 particles run here, and a fourth takes the total to 1200 and sends them
    // to the workers.
    if (GetJobSystem() == nullptr || particles < s_MinParticlesForJobs)
    {
        // Without workers, or with too little to hand over, the jobs run here, in the same order.
        for (std::vector<JobFunctionAndData>* jobs : {&withCollision, &others})
            for (const JobFunctionAndData& job : *jobs)
                job.function(job.userData);
        return;
    }
    ScheduleDifferentJobs(list.collisionJobs, withCollision.data(), uint32_t(withCollision.size()),
                          kJobScheduleImmediate);
    ScheduleDifferentJobs(list.otherJobs, others.data(), uint32_t(others.size()), kJobScheduleDeferred);
    // Both groups are scheduled before this wait, so the workers can already take up the others
    // meanwhile.
    if (list.collisionJobs.group != nullptr)
        SyncJobGroup(list.collisionJobs);
}

// Returns the former threshold so that the caller can put it back.
size_t ParticleSystem::SetMinParticlesForJobsForTesting(size_t particles)
{
    const size_t previous = s_MinParticlesForJobs;
    s_MinParticlesForJobs = particles;
    return previous;
}

// Completes the frame in a fixed order: the jobs are collected, the collision messages go out, and
// finished systems leave the list last, when handlers have had their chance to change them.
void ParticleSystem::EndUpdateAll()
{
    SyncJobs(true);
    if (s_UpdateList == nullptr)
        return;
    // Handlers may destroy systems and change the list: the systems are named by id first.
    dynamic_array<InstanceID> messaging(kMemTempAlloc);
    for (ParticleSystem* system : s_UpdateList->systems)
        if (system->collisionModule->enabled && system->collisionModule->collisionMessages && IsActive(*system))
            messaging.push_back(system->GetInstanceID());
    // A system destroyed by an earlier handler is no longer found under its id and is skipped.
    for (InstanceID id : messaging)
        if (auto* system = dynamic_cast<ParticleSystem*>(FindObjectInInstanceIDMap(id)))
            system->SendCollisionMessages();
    dynamic_array<ParticleSystem*>& systems = s_UpdateList->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem& system = *systems[i];
        ParticleSystemPlayState& state = *system.playState;
        // A system that has stopped emitting stays listed until its last particle is gone, and an
        // empty one that may still emit, say between two bursts, stays as well. After a removal
        // the index stands still, because another system now sits in this slot.
        if (system.store->GetParticleCount() == 0 && state.playing && state.stopEmitting)
        {
            state.playing = false;
            system.RemoveFromUpdateList();
        }
        else
            ++i;
    }
}

// May be called several times a frame: the first call after an update waits and finishes the
// systems, later ones have at most the render fence to wait for.
void ParticleSystem::SyncJobs(bool waitForRenderFence)
{
    if (s_UpdateList == nullptr)
        return;
    ParticleSystemUpdateList& list = *s_UpdateList;
    if (list.jobsInFlight)
    {
        if (GetJobSystem() != nullptr)
        {
            SyncJobGroup(list.collisionJobs);
            SyncJobGroup(list.otherJobs);
        }
        // Cleared before the systems are finished, so that a sync reached from within a finish
        // does not finish them again.
        list.jobsInFlight = false;
        // A frame without time leaves the systems unfinished until a later sync.
        if (DeltaTime() == 0.0f)
            return;
        // A finish can wake a sub-system, which joins the list: the index loop reaches it too.
        for (size_t i = 0; i < list.systems.size(); ++i)
            list.systems[i]->FinishUpdate();
    }
    if (waitForRenderFence)
        WaitRenderFence();
}

// There is room for one fence: a new value replaces the one before it.
void ParticleSystem::SetRenderFence(int32_t fence)
{
    UpdateList().renderFence = fence;
}

int32_t ParticleSystem::GetRenderFence()
{
    return s_UpdateList != nullptr ? s_UpdateList->renderFence : 0;
}

void ParticleSystem::WaitRenderFence()
{
    if (s_UpdateList == nullptr || s_UpdateList->renderFence == 0)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->WaitOnCPUFence(s_UpdateList->renderFence);
    // Cleared even when there is no device, so that later calls return at once.
    s_UpdateList->renderFence = 0;
}

void ParticleSystem::AddToUpdateList()
{
    // A system already listed is left alone, so a repeated call neither adds a duplicate nor
    // reserves again.
    if (updateListIndex >= 0)
        return;
    dynamic_array<ParticleSystem*>& systems = UpdateList().systems;
    // Room grows by doubling, from the initial 32 to 64 and so on, which keeps reallocations rare
    // as systems join.
    if (systems.size() == systems.capacity())
        systems.reserve(systems.capacity() == 0 ? 1 : systems.capacity() * 2);
    systems.push_back(this);
    updateListIndex = int32_t(systems.size() - 1);
    // Reserves for the expected peak within the system's own limit. An estimate of 50 with a limit
    // of 1000 reserves 50, and no estimate reserves more than 50000.
    const uint32_t limit = uint32_t(initialModule->maxNumParticles);
    const uint32_t estimate = uint32_t(std::min(EstimateMaxParticles(), 50000));
    store->Reserve(std::min(limit, estimate));
}

void ParticleSystem::RemoveFromUpdateList()
{
    if (updateListIndex < 0 || s_UpdateList == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = s_UpdateList->systems;
    const size_t at = size_t(updateListIndex);
    // The slot is checked against this system, so an index that no longer fits cannot remove
    // another system.
    if (at < systems.size() && systems[at] == this)
    {
        systems[at] = systems.back();
        // When this system is itself the last one, this writes its own index again, which is why
        // the reset to -1 has to come afterwards.
        systems[at]->updateListIndex = int32_t(at);
        systems.pop_back();
    }
    updateListIndex = -1;
}

// An upper estimate of the particles alive at once: the highest rate times the longest lifetime,
// plus the largest sum of bursts that can overlap within one lifetime.
int32_t ParticleSystem::EstimateMaxParticles() const
{
    const float lifetime = initialModule->startLifetime.GetValueRange().second;
    const float rate = emissionModule.rate.GetValueRange().second;
    int64_t bursts = 0;
    // Takes each burst as the start of a window one lifetime long. With a lifetime of 2 and bursts
    // of 10, 20 and 30 at times 0, 1 and 3, the windows hold 30, 50 and 30, so 50 is kept.
    for (int i = 0; i < emissionModule.m_BurstCount; ++i)
    {
        int64_t sum = 0;
        for (int j = i; j < emissionModule.m_BurstCount; ++j)
            if (j == i || emissionModule.burstTime[j] <= emissionModule.burstTime[i] + lifetime)
                sum += emissionModule.burstMaxCount[j];
        bursts = std::max(bursts, sum);
    }
    const double estimate = std::ceil(double(rate) * double(lifetime)) + double(bursts);
    // Written as a negation so that a NaN also ends as zero. The clamp below is needed because
    // converting a larger double to int32_t is undefined.
    if (!(estimate > 0.0))
        return 0;
    return int32_t(std::min(estimate, double(std::numeric_limits<int32_t>::max())));
}

// Gives each system its collision budget for this update. Systems of quality 1 and above share the
// budget from the quality settings, lower qualities get one unit per particle outside it.
void ParticleSystem::DistributeCollisionBudget()
{
    if (s_UpdateList == nullptr)
        return;
    std::vector<ParticleSystem*> world;
    for (ParticleSystem* system : s_UpdateList->systems)
    {
        const CollisionModule& collision = *system->collisionModule;
        const int32_t q = collision.quality;
        if (q != system->lastCollisionQuality)
        {
            // Quality 2 takes part in every fifth update: the countdown goes 4, 3, 2, 1, 0, the
            // system is due at 0, and it starts again at 4. With an interval of 0 the countdown
            // stays at 0 and the system is due each time.
            system->collisionInterval = q == 2 ? 4 : 0;
            system->collisionCountdown = system->collisionInterval;
            system->lastCollisionQuality = q;
        }
        // What a system keeps when its collision is off, of another type or not due in this
        // update.
        system->collisionBudget = 0;
        if (collision.enabled && collision.type == 1 && system->collisionCountdown == 0 && IsActive(*system))
        {
            if (q < 1)
                system->collisionBudget = int32_t(system->GetParticleCount());
            else
                world.push_back(system);
        }
        system->collisionCountdown =
            system->collisionCountdown > 0 ? system->collisionCountdown - 1 : system->collisionInterval;
    }
    // Also protects the division by the number of systems below.
    if (world.empty())
        return;
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    int64_t budget = quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
    // The first pass gives an even share capped by the particle count, the second hands the rest
    // out in list order. A budget of 100 for systems of 10, 50 and 80 particles has a share of 33:
    // the first pass gives 10, 33 and 33, the second spends the remaining 24 as 0, 17 and 7,
    // ending at 10, 50 and 40.
    const int64_t share = std::max<int64_t>(budget / int64_t(world.size()), 0);
    for (ParticleSystem* system : world)
    {
        system->collisionBudget = int32_t(std::min<int64_t>(share, int64_t(system->GetParticleCount())));
        budget = std::max<int64_t>(budget - system->collisionBudget, 0);
    }
    for (ParticleSystem* system : world)
    {
        const int64_t extra = std::min<int64_t>(int64_t(system->GetParticleCount()) - system->collisionBudget, budget);
        system->collisionBudget += int32_t(extra);
        budget -= extra;
    }
}

// ---- one system -------------------------------------------------------------------------------

void ParticleSystem::GetSubEmitterSystems(SubEmitterSystems& out) const
{
    out = SubEmitterSystems();
    // With the module off the result stays in its default state, so callers need no test of their
    // own.
    if (!subModule->enabled)
        return;
    for (int kind = 0; kind < 3; ++kind)
    {
        ParticleSystem* found[SubModule::kSlotsPerKind] = {};
        const int n = kind == kSubEmitterBirth       ? subModule->GetBirthSystems(found)
                      : kind == kSubEmitterCollision ? subModule->GetCollisionSystems(found)
                                                     : subModule->GetDeathSystems(found);
        // At most the first two systems of a kind are passed on, whatever number the module
        // reports.
        out.counts[kind] = std::clamp(n, 0, 2);
        for (int j = 0; j < out.counts[kind]; ++j)
            out.systems[kind][j] = found[j];
    }
}

// The main-thread half before the job: it gathers from transforms, renderers and meshes what the
// job will read. FinishUpdate releases the tables, planes and mesh data again.
void ParticleSystem::PrepareForUpdate(bool fixedStep, float dt)
{
    ParticleSystemPlayState& state = *playState;
    // Taken before the matrix is replaced: Update divides the distance between the two positions
    // by the frame time to get the emitter's velocity.
    state.previousPosition = state.localToWorld.GetPosition();
    if (GameObject* gameObject = GetGameObjectPtr())
        if (const Transform* transform = gameObject->GetTransformPtr())
            ComputeEmitterMatrices(*transform, state.localToWorld, state.shapeScale, state.emitterScale);
    // Has to follow the new matrix and precede the mesh data, which is acquired with this inverse.
    Matrix4x4f::Invert(state.localToWorld, state.worldToLocal);
    FlushStagingParticles();
    SubEmitterSystems subSystems;
    GetSubEmitterSystems(subSystems);
    PrepareSubEmissions(subSystems, fixedStep, dt);
    if (collisionModule->enabled)
        collisionModule->PreparePlanes(*mainParameters, state);
    // The wind is copied here, on the main thread: the job reads only the copy.
    if (externalForcesModule->enabled)
        ExternalForcesModule::AllocateWindTable(*mainParameters, state);
    if (shapeModule.enabled)
        shapeModule.AcquireMeshData(state.worldToLocal);
    // Kept for the job, which reads the render mode and extents from this copy instead of asking
    // the renderer link from a worker.
    updateHasRenderer = QueryRenderer(updateRenderer);
}

// Picks the transform to emit from, then divides its scale by the scaling mode. Mode 0 keeps the
// whole world matrix, mode 1 puts just the transform's local scale into the matrix, and other
// modes leave the matrix unscaled and give the world scale to the shape.
void ParticleSystem::ComputeEmitterMatrices(const Transform& ownTransform, Matrix4x4f& localToWorld,
                                            Vector3f& shapeScale, Vector3f& emitterScale) const
{
    const Transform* transform = &ownTransform;
    if (shapeModule.enabled &&
        (shapeModule.type == kShapeMeshRenderer || shapeModule.type == kShapeSkinnedMeshRenderer))
    {
        if (Renderer* renderer = shapeModule.ResolveRenderer())
        {
            // Stays null when, for example, a skinned renderer has no root bone; the system's own
            // transform is then used.
            const Transform* source = nullptr;
            if (shapeModule.type == kShapeSkinnedMeshRenderer)
                source = static_cast<SkinnedMeshRenderer*>(renderer)->GetActualRootBone();
            else if (Object* root = DereferenceInstanceID(renderer->GetStaticBatchRoot().GetInstanceID());
                     root != nullptr && IsDerivedFrom(*root, Transform::kClassID))
                source = static_cast<const Transform*>(root);
            else if (GameObject* owner = renderer->GetGameObjectPtr())
                source = owner->GetTransformPtr();
            if (source != nullptr)
                transform = source;
        }
    }
    const int32_t mode = mainParameters->scalingMode;
    if (mode == 0)
    {
        shapeScale = Vector3f(1, 1, 1);
        transform->GetCachedWorldMatrix(localToWorld);
        emitterScale = Vector3f(ColumnLength(localToWorld, 0), ColumnLength(localToWorld, 1), ColumnLength(localToWorld, 2));
        return;
    }
    if (mode == 1)
    {
        emitterScale = transform->GetLocalScale();
        shapeScale = Vector3f(1, 1, 1);
    }
    else
    {
        emitterScale = Vector3f(1, 1, 1);
        shapeScale = transform->GetLossyScale();
    }
    localToWorld.SetTRS(transform->GetPosition(), transform->GetRotation(), Vector3f(1, 1, 1));
    // Scaling the three axis columns equals applying the scale before the rotation, and the
    // position column is left as it is. A local scale of (2, 1, 1) doubles column 0.
    if (mode == 1)
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                localToWorld.Get(row, column) *= emitterScale[column];
}

// One system's frame, usually inside a job: settles the emitter velocity and the step size, emits,
// simulates and ends with the bounds, which are refreshed even when the system is not playing.
void ParticleSystem::Update(ParticleStore& target, bool fixedStep, bool procedural, int32_t budget, float dt)
{
    const ParticleSystemMainParameters& main = *mainParameters;
    ParticleSystemPlayState& state = *playState;
    state.collisionBudget = budget;
    const Vector3f emitterPosition = state.localToWorld.GetPosition();
    if (state.firstUpdatePending)
    {
        // Without this the first velocity would be measured from whatever position the system held
        // before it started.
        state.previousPosition = emitterPosition;
        if (state.cullTime == 0.0)
            state.startDelayRemaining = EvaluateStartDelay();
        state.firstUpdatePending = false;
    }
    // For a very small frame time the division would blow up, so the last velocity is kept.
    if (dt > 0.0001f && state.playing)
        state.emitterVelocity =
            main.moveWithTransform ? Vector3f(0, 0, 0) : (emitterPosition - state.previousPosition) / dt;
    EnsureStoreAttributes(updateRenderer.renderMode);
    // The wind table and the plane list were filled before the job started.
    if (collisionModule->enabled)
        collisionModule->TransformPlanesToLocal(main, state);

    // A negative playback speed counts as zero: the system stands still instead of running
    // backwards.
    const float e = std::max(main.speed, 0.0f) * dt;
    const float step = ComputeStepSize(fixedStep, e);
    // The negation also catches a NaN. A step of zero must not get through, since the loop in
    // SimulateSteps would then never use up the accumulated time.
    if (!(step >= 0.00001f))
        return;
    if (state.playing)
    {
        state.accumulatedTime += e;
        // These emission types emit once for the whole frame, before the steps; type 0 emits
        // inside each step of SimulateSteps.
        if (emissionModule.m_Type != 0 && !state.stopEmitting)
        {
            const float t0 = state.time;
            float t1 = t0 + state.accumulatedTime;
            // Looping wraps the end time: at a length of 5, starting at 4.8 with 0.4 accumulated
            // gives 0.2. Without looping it stops at 5.
            t1 = main.looping ? std::fmod(t1, main.lengthInSec) : std::min(main.lengthInSec, t1);
            int32_t rateCount = 0;
            const int32_t count =
                CalculateEmissionCount(state.emissionSpacing, rateCount, state.emitterVelocity, t0, t1, e);
            EmitParticles(target, rateCount, count, t1, e, 0.0f);
        }
        SimulateSteps(0, procedural, step);
        if (procedural)
            RebuildProcedural();
    }
    UpdateBounds(target, state);
}

// Cuts the accumulated time into steps. What is left below one step stays in accumulatedTime for
// the next frame.
void ParticleSystem::SimulateSteps(size_t first, bool procedural, float step)
{
    const ParticleSystemMainParameters& main = *mainParameters;
    ParticleSystemPlayState& state = *playState;
    if (state.time == 0.0f)
        ConsumeStartDelay(state.startDelayRemaining, state.accumulatedTime);
    float c = step;
    while (state.accumulatedTime >= c)
    {
        const float a = state.accumulatedTime;
        // A long backlog is worked off in coarser steps, and the step returns to its normal size
        // at 5 seconds or less. With a step of 0.02, a length of 5 and 12 seconds to catch up,
        // seven steps of 1 second lead down to 5 and 250 small ones do the rest, instead of 600.
        if (a > 10.0f)
            c = c > 1.0f ? c : std::min(main.lengthInSec, 1.0f);
        else if (a > 5.0f)
            c = c > 0.2f ? c : std::min(main.lengthInSec, 0.2f);
        else
            c = step;
        const float t0 = state.time;
        AdvanceTime(c);
        const float t1 = state.time;
        if (t1 >= main.lengthInSec && !main.looping)
        {
            state.stopped = true;
            state.stopEmitting = true;
            state.stopTime = CurrentTime();
        }
        // Procedural systems merely age their emission batches here; Update rebuilds the particles
        // once after the last step.
        if (procedural)
            for (ProceduralEmissionBatch& batch : state.proceduralBatches)
                batch.age += c;
        else
            UpdateParticles(*this, main, state, *store, first, c);
        // Emission follows the simulation, so particles emitted here are not moved by this step's
        // UpdateParticles as well.
        if (emissionModule.m_Type == 0 && !state.stopEmitting)
        {
            int32_t rateCount = 0;
            const int32_t count =
                CalculateEmissionCount(state.emissionSpacing, rateCount, state.emitterVelocity, t0, t1, c);
            // The last argument of EmitParticles counts the steps still to come: 0.1 accumulated
            // at a step of 0.02 gives 4.
            if (procedural)
                RecordProceduralEmission(rateCount, count, t1, c);
            else
                EmitParticles(*store, rateCount, count, t1, c, std::max(a / c - 1.0f, 0.0f));
        }
        state.accumulatedTime -= c;
        FlushStagingParticles();
        // Needed just when another step follows, since Update computes the final bounds itself.
        if (state.accumulatedTime >= c && !procedural && externalForcesModule->enabled)
            UpdateBounds(*store, state); // the wind acts on the bounds
    }
}

void ParticleSystem::SendCollisionMessages()
{
    CollisionEventBuffers::Swap(*store);
    // Handlers run in here and may destroy this system, so it is not touched after the send.
    CollisionEventBuffers::SendMessages(*store, *this);
}

// The main-thread half after the job. It can wake other systems, so SyncJobs waits for both job
// groups before the first system is finished.
void ParticleSystem::FinishUpdate()
{
    ParticleSystemPlayState& state = *playState;
    // Must come before the sub-emitter tables are freed.
    if (state.pendingSubEmissionCount > 0)
    {
        SubEmitterSystems subSystems;
        GetSubEmitterSystems(subSystems);
        ProcessPendingSubEmissions(subSystems);
    }
    FreeSubEmitterTables();
    FlushStagingParticles();
    // Called without asking whether the module is enabled, so that a table is also released when
    // the module was switched off after the preparation.
    ExternalForcesModule::FreeWindTable(state);
    CollisionModule::FreePlanes(state);
    shapeModule.ReleaseMeshData();
    SetRendererBounds();
    if (state.notifyScaleChange)
    {
        // Cleared before the notification, so that a sync started by a listener does not send it
        // twice.
        state.notifyScaleChange = false;
        if (GameObject* gameObject = GetGameObjectPtr())
            if (Transform* transform = gameObject->GetTransformPtr())
                transform->SendTransformChanged(kTransformScaleChanged);
    }
}

// ---- bounds -----------------------------------------------------------------------------------

void ParticleSystem::UpdateBounds(const ParticleStore& source, ParticleSystemPlayState& state) const
{
    // The box is in simulation space; GetWorldBounds converts it. Renderer values come from the
    // copy made in PrepareForUpdate, as this may run on a worker.
    const ParticleRendererInfo& renderer = updateRenderer;
    const bool hasRenderer = updateHasRenderer;
    Vector3f boxMin(0, 0, 0), boxMax(0, 0, 0);
    // Built from the modules' extreme values instead of particle positions. It starts at the
    // origin and covers the whole lifetime.
    if (IsProcedural(renderer))
    {
        const float lifetime = initialModule->startLifetime.GetValueRange().second;
        const std::pair<float, float> speed = initialModule->startSpeed.GetValueRange();
        // The distances travelled along z: a lifetime of 2 at speeds from 1 to 3 gives 2 and 6.
        const float s0 = lifetime * speed.first, s1 = lifetime * speed.second;
        GrowBy(boxMin, boxMax, Vector3f(0, 0, s0));
        GrowBy(boxMin, boxMax, Vector3f(0, 0, s1));
        if (shapeModule.enabled)
            shapeModule.CalculateBounds(boxMin, boxMax, state.shapeScale, s0, s1);
        // Distance fallen is half the acceleration times the time squared: at -9.81 over 2 seconds
        // that is -19.62, which lowers the box minimum and leaves the maximum alone.
        const Vector3f g = initialModule->GetGravity(*mainParameters, state) * (lifetime * lifetime * 0.5f);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (g[axis] > 0.0f)
                boxMax[axis] += g[axis];
            else
                boxMin[axis] += g[axis];
        }
        if (velocityModule->enabled)
        {
            const BoundsMinMax b = velocityModule->GetBounds(lifetime, state.worldToLocal);
            boxMin += b.m_Min;
            boxMax += b.m_Max;
        }
        if (forceModule->enabled)
        {
            Vector3f fMin, fMax;
            forceModule->GetBounds(fMin, fMax, state.worldToLocal, lifetime);
            boxMin += fMin;
            boxMax += fMax;
        }
    }
    else if (source.GetParticleCount() > 0)
    {
        const size_t count = source.GetParticleCount();
        const Vector3f* position = source.position.data();
        float x0 = position[0].x, y0 = position[0].y, z0 = position[0].z;
        float x1 = x0, y1 = y0, z1 = z0;
        for (size_t i = 1; i < count; ++i)
        {
            x0 = std::min(x0, position[i].x);
            y0 = std::min(y0, position[i].y);
            z0 = std::min(z0, position[i].z);
            x1 = std::max(x1, position[i].x);
            y1 = std::max(y1, position[i].y);
            z1 = std::max(z1, position[i].z);
        }
        boxMin = Vector3f(x0, y0, z0);
        boxMax = Vector3f(x1, y1, z1);
        const bool stretched = hasRenderer && renderer.renderMode == kRenderModeStretched;
        // A stretched particle trails behind its position, so the tail's end is added too. At
        // speed 4 without animated velocity, size 0.5, length scale 2 and velocity scale 0.1, the
        // factor is 0.1 + 1 / 4 = 0.35 and the tail reaches 1.4 back. Near-zero speeds are
        // skipped, as the division needs a speed.
        for (size_t i = 0; stretched && i < count; ++i)
        {
            const Vector3f& p = position[i];
            const Vector3f v = source.velocity[i] + source.animatedVelocity[i];
            const float squared = SqrMagnitude(v);
            if (squared > 0.00001f)
            {
                const float length = renderer.velocityScale + renderer.lengthScale * source.size[i] / std::sqrt(squared);
                GrowBy(boxMin, boxMax, p - source.velocity[i] * length);
            }
        }
    }
    // Slightly more than half the diagonal of a unit square, so a quad turned to any angle still
    // fits: a start size of 2 gives 1.42.
    float margin = 0.71f * initialModule->startSize.GetValueRange().second;
    if (sizeModule->enabled)
        margin *= sizeModule->curve.GetValueRange().second;
    if (sizeBySpeedModule->enabled)
        margin *= sizeBySpeedModule->curve.GetValueRange().second;
    // A larger recorded size wins over the range the modules allow.
    margin = std::max(margin, state.maxSize);
    // An extent of zero is left out, because multiplying by it would remove the margin.
    if (hasRenderer && renderer.renderMode == kRenderModeMesh && renderer.maxMeshExtent != 0.0f)
        margin *= renderer.maxMeshExtent;
    // Added after the scaling, so the pivot's offset is not multiplied by the mesh extent.
    if (hasRenderer)
        margin += renderer.pivotExtent;
    state.boundsMin = boxMin - Vector3f(margin, margin, margin);
    state.boundsMax = boxMax + Vector3f(margin, margin, margin);
}

// Turns the corners into a centre and half extents: 1 to 5 on an axis becomes 3 and 2. Systems
// that do not move with their transform already simulate in world space and need no matrix.
AABB ParticleSystem::GetWorldBounds() const
{
    const ParticleSystemPlayState& state = *playState;
    const AABB box((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    return mainParameters->moveWithTransform ? TransformAABB(box, state.localToWorld) : box;
}
