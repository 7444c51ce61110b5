/*
 * Runs a particle system's life: loading and resetting its settings, stepping its particles and
 * releasing what it shares with render jobs. A step lets the modules change velocities, then ages,
 * kills and moves the particles, and finally runs sub-emission and collision on the survivors. New
 * particles can wait in a staging store until they are appended to the live one. The live store
 * and eight modules share one reference count, because render jobs may outlast the system.
 * Main-thread code that changes data read by jobs calls SyncJobs first.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

// ---- main block and modules -------------------------------------------------------------------

void ParticleSystemMainParameters::CheckConsistency()
{
    // The negated comparison catches NaN as well as negative delays, since NaN fails >= too.
    if (!(startDelay.scalar >= 0.0f))
        startDelay.scalar = 0.0f;
    // Comes after the scalar is settled, so that the curve is built from the corrected value.
    startDelay.BuildOptimized();
    lengthInSec = std::clamp(lengthInSec, 0.1f, 100000.0f);
    // NaN fails every comparison; it becomes the shortest cycle rather than reaching the update.
    if (!(lengthInSec >= 0.1f))
        lengthInSec = 0.1f;
    if (!(speed >= 0.0f))
        speed = 0.0f;
}

// ---- construction and the live store's references ---------------------------------------------

ParticleSystem::ParticleSystem(MemoryLabel label) : Component(label)
{
    // The staging store, shape and emission modules are members; the rest follow in this order,
    // the live store last. Members already made go with the object when one of them fails.
    playState = std::make_unique<ParticleSystemPlayState>();
    mainParameters = std::make_unique<ParticleSystemMainParameters>();
    // The modules shared with render jobs end up in raw pointers. Until every allocation has
    // succeeded a local unique_ptr owns each one, because the destructor does not run for an
    // object whose constructor throws.
    std::unique_ptr<InitialModule> initial = std::make_unique<InitialModule>();
    std::unique_ptr<SizeModule> size = std::make_unique<SizeModule>();
    std::unique_ptr<RotationModule> rotation = std::make_unique<RotationModule>();
    std::unique_ptr<ColorModule> color = std::make_unique<ColorModule>();
    std::unique_ptr<UVModule> uv = std::make_unique<UVModule>();
    velocityModule = std::make_unique<VelocityModule>();
    inheritVelocityModule = std::make_unique<InheritVelocityModule>();
    forceModule = std::make_unique<ForceModule>();
    externalForcesModule = std::make_unique<ExternalForcesModule>();
    clampVelocityModule = std::make_unique<ClampVelocityModule>();
    std::unique_ptr<SizeBySpeedModule> sizeBySpeed = std::make_unique<SizeBySpeedModule>();
    std::unique_ptr<RotationBySpeedModule> rotationBySpeed = std::make_unique<RotationBySpeedModule>();
    std::unique_ptr<ColorBySpeedModule> colorBySpeed = std::make_unique<ColorBySpeedModule>();
    collisionModule = std::make_unique<CollisionModule>();
    subModule = std::make_unique<SubModule>();
    std::unique_ptr<ParticleStore> live = std::make_unique<ParticleStore>();
    // Nothing below can fail: the shared parts change hands to the reference count.
    initialModule = initial.release();
    sizeModule = size.release();
    rotationModule = rotation.release();
    colorModule = color.release();
    uvModule = uv.release();
    sizeBySpeedModule = sizeBySpeed.release();
    rotationBySpeedModule = rotationBySpeed.release();
    colorBySpeedModule = colorBySpeed.release();
    store = live.release();
}

ParticleSystem::~ParticleSystem()
{
    // A non-negative index means the system is still on the update list. Jobs have to finish
    // before the modules they read are destroyed below.
    if (updateListIndex >= 0)
    {
        SyncJobs(false);
        RemoveFromUpdateList();
    }
    playState.reset();
    mainParameters.reset();
    velocityModule.reset();
    inheritVelocityModule.reset();
    forceModule.reset();
    externalForcesModule.reset();
    clampVelocityModule.reset();
    collisionModule.reset();
    subModule.reset();
    // Gives up the system's own reference. The store and the shared modules go now if no render
    // job holds them, otherwise with the last job's release.
    ReleaseRenderReference({store, GetRenderModules()});
}

// Gathers the eight modules whose lifetime is tied to the live store's reference count. The
// pointers do not own anything by themselves; a holder needs a reference to keep them valid.
RenderModules ParticleSystem::GetRenderModules() const
{
    RenderModules modules;
    modules.color = colorModule;
    modules.colorBySpeed = colorBySpeedModule;
    modules.initial = initialModule;
    modules.rotation = rotationModule;
    modules.rotationBySpeed = rotationBySpeedModule;
    modules.size = sizeModule;
    modules.sizeBySpeed = sizeBySpeedModule;
    modules.uv = uvModule;
    return modules;
}

ParticleRenderReference ParticleSystem::AcquireRenderReference()
{
    // The count is raised before the pointers are handed out. The system's own reference keeps it
    // at 1 or more here, so a store that is being freed cannot be revived. Each acquired reference
    // needs exactly one release.
    store->refCount.fetch_add(1, std::memory_order_seq_cst);
    return {store, GetRenderModules()};
}

void ParticleSystem::ReleaseRenderReference(const ParticleRenderReference& reference)
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last holder. With the
    // system and one job the count is 2: the system's release sees 2 and frees nothing, the job's
    // release sees 1 and frees everything.
    if (reference.store->refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        FreeRenderData(reference.store, reference.modules);
}

// Needs no ParticleSystem, since the system may be gone by the time the last render job lets go.
// It runs on whichever thread dropped the last reference.
void ParticleSystem::FreeRenderData(ParticleStore* liveStore, const RenderModules& modules)
{
    delete modules.color;
    delete modules.colorBySpeed;
    delete modules.initial;
    delete modules.rotation;
    delete modules.rotationBySpeed;
    delete modules.size;
    delete modules.sizeBySpeed;
    delete modules.uv;
    delete liveStore;
}

namespace
{
constexpr uint32_t kTransformParentChanged = 0x20;
constexpr uint32_t kTransformChangeFromAncestor = 0x100;

// The message's integer payload carries the change flags. The cast holds because the handler is
// registered for this class's ID.
void OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    static_cast<ParticleSystem&>(receiver).TransformChanged(uint32_t(data.value.intValue));
}

// The shape's mesh went or changed; jobs that read its triangles finish first.
void OnShapeMeshDeleted(Object& receiver, int32_t, MessagePayload&)
{
    ParticleSystem::SyncJobs(false);
    static_cast<ParticleSystem&>(receiver).GetShapeModule().OnMeshDeleted();
}

void OnShapeMeshChanged(Object& receiver, int32_t, MessagePayload&)
{
    ParticleSystem::SyncJobs(false);
    static_cast<ParticleSystem&>(receiver).GetShapeModule().BuildTriangleList();
}
} // namespace

void ParticleSystem::RegisterMessageHandlers()
{
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, kMessageParamInt);
    RegisterClassMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnShapeMeshDeleted, 0);
    RegisterClassMessageHandler(kClassID, kOnDidModifyMesh, &OnShapeMeshChanged, 0);
}

// Handles two effects of a transform change: a new parent may put the system under another root's
// playOnAwake, and the drawn box has to move along. Jobs finish first because both parts touch
// state that an update may be using.
void ParticleSystem::TransformChanged(uint32_t flags)
{
    SyncJobs(false);
    // Only a parent change without the ancestor bit starts the walk. The value handed down from
    // the root reaches the child systems by recursion, so they need no walk of their own.
    if ((flags & kTransformParentChanged) != 0 && (flags & kTransformChangeFromAncestor) == 0)
    {
        // Walks to the root exactly as the setter does, then hands the root's value down.
        ParticleSystem* root = this;
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
        while (transform != nullptr)
        {
            GameObject* parentObject = transform->GetParent() != nullptr ? transform->GetParent()->GetGameObjectPtr() : nullptr;
            ParticleSystem* parent = parentObject != nullptr ? parentObject->QueryComponent<ParticleSystem>() : nullptr;
            if (parent == nullptr)
                break;
            root = parent;
            transform = transform->GetParent();
        }
        root->ApplyPlayOnAwakeBelow(root->mainParameters->playOnAwake);
    }
    // The drawn box follows the moved transform until the next update.
    GameObject* gameObject = GetGameObjectPtr();
    ParticleRendererInfo renderer;
    // A system that is inactive or has no renderer has no box to move.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !QueryRenderer(renderer))
        return;
    const Transform* transform = gameObject->GetTransformPtr();
    if (transform == nullptr)
        return;
    Matrix4x4f localToWorld;
    Vector3f shapeScale, emitterScale;
    ComputeEmitterMatrices(*transform, localToWorld, shapeScale, emitterScale);
    // The stored bounds belong to the matrices of playState, so its worldToLocal takes the box
    // back to local space and the new matrix brings it out again. A box from 1 to 3 around a
    // system at x = 2 becomes -1 to 1, and after a move to x = 5 it is 4 to 6. The matrices in
    // playState are left alone here, so a further move starts from the same pair.
    SetRendererBounds(TransformAABB(GetWorldBounds(), localToWorld * playState->worldToLocal));
}

void ParticleSystem::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Modules are initialised from the main block before anything below can start playback, so
    // that the first particles already use them.
    initialModule->InitializeAfterLoad(*this, *mainParameters);
    emissionModule.ResetSeed(*mainParameters);
    collisionModule->InitializeAfterLoad(*mainParameters);
    shapeModule.InitializeAfterLoad(*this, *mainParameters);
    GameObject* gameObject = GetGameObjectPtr();
    // Mode 0 and inactive objects stop after the module setup: no matrices, no playback and no
    // place on the update list.
    if (awakeMode != 0 && gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        if (const Transform* transform = gameObject->GetTransformPtr())
            ComputeEmitterMatrices(*transform, playState->localToWorld, playState->shapeScale, playState->emitterScale);
        // The inverse is taken right after the matrix it belongs to, since the bounds and the
        // update rely on the two matching.
        Matrix4x4f::Invert(playState->localToWorld, playState->worldToLocal);
        playState->maxSize = 0.0f;
        playState->proceduralBlocked = false;
        // Playback starts by itself only in play mode, and not for awake mode 16 even when
        // playOnAwake is set.
        if (IsPlayModeActive() && awakeMode != 16 && mainParameters->playOnAwake)
            Play(true);
        // Comes after Play so that a system just started is seen as playing. One with neither
        // particles nor playback has nothing to update and stays off the list.
        if (GetParticleCount() > 0 || playState->playing)
            AddToUpdateList();
    }
}

void ParticleSystem::CleanupBeforeDestroy()
{
    // No job may read the system once it is gone.
    if (updateListIndex >= 0)
        SyncJobs(false);
    // Leaves the list only after the jobs have finished. The index is then no longer set for the
    // destructor, which repeats the check for a system that was not cleaned up this way.
    RemoveFromUpdateList();
    // The mesh sends messages to this system through the shape, so the link is cut before the base
    // class takes the object apart.
    shapeModule.DetachFromMesh();
    Super::CleanupBeforeDestroy();
}

// Leaves an existing renderer untouched. When the component cannot be added, the reason is logged
// and the system carries on without one; other code here therefore checks for a missing renderer.
void ParticleSystem::EnsureRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->QueryComponent<ParticleSystemRenderer>() != nullptr)
        return;
    core::string error;
    Component* added = AddComponent(*gameObject, ParticleSystemRenderer::kClassID, nullptr, &error);
    if (added == nullptr)
    {
        LogFormatted(kLogLog, __FILE__, __LINE__, "%s", error.c_str());
        return;
    }
    auto* renderer = static_cast<ParticleSystemRenderer*>(added);
    // Slot 0 must exist before it can be assigned. It receives an empty material reference.
    if (renderer->GetMaterialCount() < 1)
        renderer->SetMaterialCount(1);
    renderer->SetMaterialAt(PPtr<Mirel::Material>(), 0);
}

void ParticleSystem::EnsureStoreAttributes()
{
    GameObject* gameObject = GetGameObjectPtr();
    const ParticleSystemRenderer* renderer =
        gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    // Without a renderer the mode counts as 0, which asks for no rotation axis.
    EnsureStoreAttributes(renderer != nullptr ? int32_t(renderer->GetSettings().renderMode) : 0);
}

// Restores default settings without touching the particles in either store. The shared modules are
// assigned in place rather than replaced, because render references hold their addresses.
void ParticleSystem::Reset()
{
    EnsureRenderer();
    *mainParameters = ParticleSystemMainParameters();
    *initialModule = InitialModule();
    shapeModule.CopyFrom(ShapeModule());
    emissionModule = EmissionModule();
    *sizeModule = SizeModule();
    *rotationModule = RotationModule();
    *colorModule = ColorModule();
    *uvModule = UVModule();
    *velocityModule = VelocityModule();
    *inheritVelocityModule = InheritVelocityModule();
    *forceModule = ForceModule();
    *externalForcesModule = ExternalForcesModule();
    *clampVelocityModule = ClampVelocityModule();
    *sizeBySpeedModule = SizeBySpeedModule();
    *rotationBySpeedModule = RotationBySpeedModule();
    *colorBySpeedModule = ColorBySpeedModule();
    collisionModule = std::make_unique<CollisionModule>(); // its cache goes with it
    *subModule = SubModule();
}

namespace
{
// Accepts a null transform, so that callers can pass a root's missing parent directly.
ParticleSystem* SystemOf(const Transform* transform)
{
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}
} // namespace

// The setting belongs to a whole hierarchy of systems, so a change on any member is applied from
// its topmost system down.
void ParticleSystem::SetPlayOnAwake(bool playOnAwake)
{
    ParticleSystem* root = this;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    // Climbs only while the direct parent also has a system. With system A above a plain object,
    // and system C with child system D below that, a call on D ends at root C and leaves A
    // unchanged.
    while (transform != nullptr)
    {
        ParticleSystem* parent = SystemOf(transform->GetParent());
        if (parent == nullptr)
            break;
        root = parent;
        transform = transform->GetParent();
    }
    root->ApplyPlayOnAwakeBelow(playOnAwake);
}

void ParticleSystem::ApplyPlayOnAwakeBelow(bool playOnAwake)
{
    mainParameters->playOnAwake = playOnAwake;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    // Follows the same rule downwards: a child without a system ends its branch, even if systems
    // lie deeper.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (ParticleSystem* child = SystemOf(&transform->GetChild(i)))
            child->ApplyPlayOnAwakeBelow(playOnAwake);
}

// ---- store operations -------------------------------------------------------------------------

void ParticleSystem::FlushStagingParticles()
{
    // Moves the staged particles behind the live ones, so existing indices stay valid. The staging
    // store must have the optional arrays the live store has, which is why attributes are enabled
    // on both stores together.
    const size_t staged = stagingStore.GetParticleCount();
    if (staged == 0)
        return;
    const size_t n = store->GetParticleCount();
    if (!store->Resize(n + staged))
        return; // memory refused: the staged particles wait for the next update
    store->AppendFrom(stagingStore, n, store->usesAxisOfRotation, store->emitAccumulatorCount > 0);
    // Emptied only after the copy, so that no staged particle is lost when the live store could
    // not grow.
    stagingStore.Resize(0);
}

// Returns the index of the first new particle; the new ones run from there to the store's length
// and still have to be written.
size_t ParticleSystem::MakeRoomForParticles(ParticleStore& target, size_t count, int32_t maxNumParticles)
{
    const size_t len = target.GetParticleCount();
    const size_t limit = size_t(std::max(maxNumParticles, 0));
    const size_t m = std::min(limit, len + count);
    // Rounds the capacity up to a multiple of 64 so that small emissions do not each reallocate.
    // With 10 particles, 60 more wanted and a maximum of 50, m is 50, the capacity 64, and the new
    // particles are 10 to 49.
    const size_t reserved = (m + 63) / 64 * 64;
    if (!target.Reserve(reserved) || !target.Resize(m))
        return len; // nothing made when memory is refused
    // A maximum below the current length trims the store: with 10 particles and a maximum of 5 the
    // length becomes 5, and the returned 5 marks an empty range of new ones.
    return std::min(m, len);
}

// Turns on what the enabled modules and the render mode need, and turns nothing off. Has to run
// before modules write to those arrays.
void ParticleSystem::EnsureStoreAttributes(int32_t renderMode)
{
    // Both stores get the same attributes, because a flush copies according to the live store's
    // flags.
    ParticleStore* stores[2] = {store, &stagingStore};
    // Skips a store that already has the attribute, since turning it on again would overwrite the
    // particles' values with the defaults.
    auto enable = [&](bool ParticleStore::*flag, void (ParticleStore::*turnOn)()) {
        for (ParticleStore* s : stores)
            if (!(s->*flag))
                (s->*turnOn)();
    };
    constexpr int32_t kRenderModeMesh = 4;
    if (renderMode == kRenderModeMesh)
        enable(&ParticleStore::usesAxisOfRotation, &ParticleStore::EnableAxisOfRotation);
    // The 3D checks come before the rotational speed, so that enabling the speed sizes all three
    // axes in one go.
    if (initialModule->enabled && initialModule->rotation3D)
        enable(&ParticleStore::uses3DRotation, &ParticleStore::Enable3DRotation);
    if (rotationModule->enabled && rotationModule->separateAxes)
        enable(&ParticleStore::uses3DRotation, &ParticleStore::Enable3DRotation);
    if (rotationBySpeedModule->enabled && rotationBySpeedModule->separateAxes)
        enable(&ParticleStore::uses3DRotation, &ParticleStore::Enable3DRotation);
    if (rotationModule->enabled || rotationBySpeedModule->enabled)
        enable(&ParticleStore::usesRotationalSpeed, &ParticleStore::EnableRotationalSpeed);
    // The emission-time velocity is stored only for mode 0 with one or two curves. Constant states
    // do not ask for the array.
    const int16_t state = inheritVelocityModule->m_Curve.minMaxState;
    if (inheritVelocityModule->enabled && inheritVelocityModule->m_Mode == 0 &&
        (state == kMinMaxStateCurve || state == kMinMaxStateTwoCurves))
        enable(&ParticleStore::usesInitialVelocity, &ParticleStore::EnableInitialVelocity);
}

// Replaces all live particles with the caller's records and removes those already past their
// lifetime. Invalid arguments are rejected before anything changes. The records themselves may be
// modified, see the lifetime limit below.
bool ParticleSystem::SetParticles(Particle* records, int64_t count, int64_t recordsLength)
{
    if (count < 0 || count > recordsLength || (count > 0 && records == nullptr))
    {
        LogMessage("ParticleSystem.SetParticles: the particle count is negative or larger than the array", 0, __FILE__,
                   __LINE__, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    playState->proceduralBlocked = true;
    for (int64_t i = 0; i < count; ++i)
    {
        // More remaining time than the start lifetime would give a negative age. A record with 7 s
        // left of 5 s is cut to 5 s and starts at age 0.
        records[i].lifetime = std::min(records[i].lifetime, records[i].startLifetime);
        // The largest size only grows here; smaller records do not lower it.
        playState->maxSize = std::max(playState->maxSize, records[i].size);
    }
    // Records carry an axis and two accumulators, so the arrays for them must exist before the
    // resize and the write. The staging store follows to keep the two alike.
    for (ParticleStore* s : {store, &stagingStore})
    {
        if (!s->usesAxisOfRotation)
            s->EnableAxisOfRotation();
        s->SetEmitAccumulatorCount(2);
    }
    if (!store->Resize(size_t(count)))
        return false;
    store->WriteParticles(records, size_t(count));
    size_t alive = store->GetParticleCount();
    // A negative remaining lifetime shows up as an age above 100: -1 s of 4 s gives 125. The index
    // stays put after a kill, because the last particle has moved into the slot and needs its own
    // check.
    for (size_t i = 0; i < alive;)
    {
        if (store->agePercent[i] > 100.0f)
            KillParticle(*mainParameters, *playState, *store, i, alive);
        else
            ++i;
    }
    // KillParticle lowers only the count, so the arrays are cut to the survivors here.
    store->Resize(alive);
    // Bounds and the renderer's box follow with the update's bounds pass.
    return true;
}

// Returns how many records were filled, the smaller of the request and the live count; records
// beyond that are left as they were. The attributes are enabled even when nothing is asked for.
int64_t ParticleSystem::GetParticles(Particle* records, int64_t count)
{
    for (ParticleStore* s : {store, &stagingStore})
    {
        if (!s->usesAxisOfRotation)
            s->EnableAxisOfRotation();
        s->SetEmitAccumulatorCount(2);
    }
    if (count <= 0 || records == nullptr)
        return 0;
    const size_t n = std::min(size_t(count), store->GetParticleCount());
    store->ReadParticles(records, n);
    return int64_t(n);
}

// ---- the step ---------------------------------------------------------------------------------

void ParticleSystem::UpdateModules(const ParticleSystem& system, const ParticleSystemMainParameters& main,
                                   ParticleSystemPlayState& playState, ParticleStore& target, size_t first, size_t end,
                                   float dt)
{
    if (first >= end)
        return;
    // Angular velocity needs clearing only when a rotation module is going to write it. The
    // initial module is told so and runs first, ahead of those modules.
    const bool clearAngularVelocity = system.rotationModule->enabled || system.rotationBySpeedModule->enabled;
    system.initialModule->Update(main, playState, target, first, end, clearAngularVelocity, dt);
    const float threshold = system.initialModule->randomizeRotationDirection;
    if (system.rotationModule->enabled)
        system.rotationModule->Update(main, playState, target, first, end, threshold);
    if (system.velocityModule->enabled)
        system.velocityModule->Update(main, playState, target, first, end);
    if (system.inheritVelocityModule->enabled)
        system.inheritVelocityModule->Update(main, playState, target, first, end);
    if (system.forceModule->enabled)
        system.forceModule->Update(main, playState, target, first, end, dt);
    if (system.externalForcesModule->enabled)
        system.externalForcesModule->Update(main, playState, target, first, end, dt);
    // The clamp follows the velocity and force modules, so the limit applies to their combined
    // result, which is what the integration then moves the particles by.
    if (system.clampVelocityModule->enabled)
        system.clampVelocityModule->Update(main, playState, target, first, end, dt);
    // Rotation by speed comes last, so that the speed it sees has every velocity change of the step.
    if (system.rotationBySpeedModule->enabled)
        system.rotationBySpeedModule->Update(main, playState, target, first, end, threshold);
}

// Ages, kills and moves the particles from first to the end. Deaths come before motion, so that a
// dead particle triggers its sub-emitters from its last position and no work is spent moving it.
void ParticleSystem::IntegrateParticles(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                                        ParticleStore& target, size_t first, float dt)
{
    size_t count = target.GetParticleCount();
    // Ages are percentages, so the step is scaled by 100 once here. With dt = 0.02 and a 4 s
    // lifetime a particle ages by 2 * 0.25 = 0.5 per step. A particle at exactly 100 is still
    // alive.
    const float ageStep = dt * 100.0f;
    // Every particle ages once; a particle moved into a dead one's slot comes from the end, which
    // has aged too, so the scan that follows sees exactly what ageing and killing in one pass would.
    float* age = target.agePercent.data();
    const float* invLifetime = target.invStartLifetime.data();
    // The number of deaths lets the second loop stop as soon as the last one is handled, and skips
    // it altogether in a step without deaths.
    size_t dying = 0;
    for (size_t i = first; i < count; ++i)
    {
        age[i] += ageStep * invLifetime[i];
        dying += age[i] > 100.0f ? 1 : 0;
    }
    for (size_t i = first; dying > 0 && i < count;)
    {
        if (age[i] > 100.0f)
        {
            // The slot is checked again after the kill, because the particle moved in from the end
            // may be dying as well.
            KillParticle(main, playState, target, i, count);
            --dying;
        }
        else
            ++i;
    }
    // Shortens the arrays to the survivors before the position and velocity pointers are taken.
    target.Resize(count);

    Vector3f* __restrict position = target.position.data();
    const Vector3f* __restrict velocity = target.velocity.data();
    const Vector3f* __restrict animated = target.animatedVelocity.data();
    for (size_t i = first; i < count; ++i)
    {
        // The two velocities are kept apart in the store and only their sum moves the particle.
        position[i].x += (velocity[i].x + animated[i].x) * dt;
        position[i].y += (velocity[i].y + animated[i].y) * dt;
        position[i].z += (velocity[i].z + animated[i].z) * dt;
    }
    if (target.usesRotationalSpeed)
    {
        // Only z has arrays without 3D rotation, so the loop must not start at axis 0 then.
        const int firstAxis = target.uses3DRotation ? 0 : 2;
        for (int axis = firstAxis; axis < 3; ++axis)
        {
            float* rotation = target.rotation[axis].data();
            const float* speed = target.angularVelocity[axis].data();
            for (size_t i = first; i < count; ++i)
                rotation[i] += speed[i] * dt;
        }
    }
}

void ParticleSystem::UpdateSubAndCollision(const ParticleSystem& system, ParticleSystemPlayState& playState,
                                           ParticleStore& target, size_t first, float dt)
{
    // Sub-emission sees the particles where the integration put them, before the collision module
    // runs. The length is read here because deaths may have shortened the store.
    if (system.subModule->enabled)
        SubModule::Update(*system.mainParameters, playState, target, first, target.GetParticleCount(), dt);
    if (system.collisionModule->enabled)
        system.collisionModule->Update(*system.mainParameters, playState, target, first, dt);
}

void ParticleSystem::UpdateParticles(const ParticleSystem& system, const ParticleSystemMainParameters& main,
                                     ParticleSystemPlayState& playState, ParticleStore& target, size_t first, float dt)
{
    // The order is fixed: the modules set the velocities that the integration uses, and the last
    // pass works on moved survivors. Particles before first are left out of the module and
    // integration passes, so a caller can advance just the newest ones.
    UpdateModules(system, main, playState, target, first, target.GetParticleCount(), dt);
    IntegrateParticles(main, playState, target, first, dt);
    UpdateSubAndCollision(system, playState, target, first, dt);
}

// Fills the output range from the stored colours and sizes, then lets the modules change it in
// place. It depends only on the store and the module pointers, so a render job holding a reference
// can call it without the system. Only indices from up to to are written, and the output arrays
// use the same indices as the store.
void ParticleSystem::EvaluateRenderAttributes(const RenderModules& modules, const ParticleStore& source,
                                              RenderAttributeArrays& out, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
    {
        out.colors[i] = source.color[i];
        out.sizes[i] = source.size[i];
    }
    if (modules.color != nullptr && modules.color->enabled)
        modules.color->Update(source, out.colors, from, to);
    // The by-speed modules work on what the lifetime modules left in the array, so swapping the
    // order would change their input.
    if (modules.colorBySpeed != nullptr && modules.colorBySpeed->enabled)
        modules.colorBySpeed->Update(source, out.colors, from, to);
    if (modules.size != nullptr && modules.size->enabled)
        modules.size->Evaluate(source, out.sizes, from, to);
    if (modules.sizeBySpeed != nullptr && modules.sizeBySpeed->enabled)
        modules.sizeBySpeed->Evaluate(source, out.sizes, from, to);
    // Without the sheet every particle shows frame 0.
    if (modules.uv != nullptr && modules.uv->enabled)
    {
        if (out.frames != nullptr)
            modules.uv->Evaluate(source, out.frames, from, to);
    }
    else if (out.frames != nullptr)
        std::fill(out.frames + from, out.frames + to, 0.0f);
}

void ParticleSystem::GetNumTiles(int32_t& x, int32_t& y) const
{
    // A disabled sheet counts as a single tile, in keeping with the frame 0 that the render
    // attributes then get.
    x = uvModule->enabled ? uvModule->tilesX : 1;
    y = uvModule->enabled ? uvModule->tilesY : 1;
}

// ---- death and sub-emitters -------------------------------------------------------------------

void ParticleSystem::GetParticleWorldState(const ParticleSystemMainParameters& main,
                                           const ParticleSystemPlayState& playState, const ParticleStore& source,
                                           size_t i, Vector3f& position, Vector3f& velocity)
{
    position = source.position[i];
    velocity = source.velocity[i] + source.animatedVelocity[i];
    // With moveWithTransform the store is in the system's local space and has to be converted;
    // otherwise it already holds world values. The position takes the translation, the velocity
    // goes through the vector form without it.
    if (main.moveWithTransform)
    {
        position = playState.localToWorld.MultiplyPoint3(position);
        velocity = playState.localToWorld.MultiplyVector3(velocity);
    }
}

// Works out how many particles one parent particle triggers in a sub-emitter during this step and
// passes the request on as a record. Returns that number, or 0 when the entry is incomplete or
// nothing is due.
int32_t ParticleSystem::TriggerSubEmitter(EmissionAccumulator& accumulator, const SubEmitterEntry& entry,
                                          const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                                          const ParticleStore& source, int32_t type, int32_t index, size_t i, float time,
                                          float step, float duration)
{
    if (entry.emission == nullptr || entry.generator == nullptr)
        return 0;
    Vector3f position, velocity;
    GetParticleWorldState(main, playState, source, i, position, velocity);
    int32_t total = 0, rateCount = 0;
    // The emission interval ends at time and starts one step earlier, but not before 0: time 0.5
    // with step 0.02 covers 0.48 to 0.5, while time 0.01 covers 0 to 0.01. The accumulator carries
    // the remainder between calls, so a living parent must pass the same one each step.
    EmissionModule::GetEmitCount(accumulator, total, rateCount, *entry.generator, *entry.emission, velocity,
                                 std::max(time - step, 0.0f), time, step, duration);
    if (total == 0)
        return 0;
    // Holds the parent's world position and velocity as values, so it stays usable after the
    // parent has died and its slot has been filled by another particle.
    const SubEmissionRecord record{accumulator.interval, accumulator.carry, position, velocity, type, index,
                                   total, rateCount, step, time, 0.0f};
    // Without deferral the sub-system is written directly, which needs the main thread; an update
    // job must not reach into another system.
    if (!playState.deferSubEmissions)
    {
        // Outside an update job: into the sub-system's staging store at once.
        if (entry.system != nullptr)
            entry.system->EmitSubEmitterBatch(record, true);
        return total;
    }
    // In a job the record waits for the main thread; a full queue drops it, never writes past.
    if (playState.pendingSubEmissions != nullptr && playState.pendingSubEmissionCount >= 0 &&
        playState.pendingSubEmissionCount < playState.pendingSubEmissionCapacity)
        playState.pendingSubEmissions[playState.pendingSubEmissionCount++] = record;
    else
        ++playState.droppedSubEmissionCount;
    // The total is also returned for a record that was dropped, so it is the number due, not a
    // promise that they appear.
    return total;
}

// Removes particle i by moving the last one into its place, so the order is not kept. Needs i <
// count. The arrays keep their length: the caller carries count through its loop and resizes the
// store once at the end.
void ParticleSystem::KillParticle(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                                  ParticleStore& target, size_t i, size_t& count)
{
    for (int32_t j = 0; j < playState.deathSubEmitterCount; ++j)
    {
        // Each death is a one-off, so every entry starts with a new accumulator. The time and step
        // of 0.0001 make the interval run from 0 to 0.0001, the very start of a cycle of length 1.
        EmissionAccumulator fresh;
        TriggerSubEmitter(fresh, playState.deathSubEmitters[j], main, playState, target, kSubEmitterDeath, j, i,
                          0.0001f, 0.0001f, 1.0f);
    }
    // The sub-emitters above read particle i, so it is overwritten only now. With 5 particles and
    // i = 1, particle 4 moves to slot 1 and the count becomes 4; for the last particle the copy is
    // onto itself.
    target.CopyParticle(i, count - 1);
    --count;
}

// ---- stored form ------------------------------------------------------------------------------

template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    ParticleSystemMainParameters& main = *mainParameters;
    // Remembered before reading so that a changed mode can be noticed at the end.
    const int32_t scalingModeBefore = main.scalingMode;
    transfer.Transfer(main.lengthInSec, "lengthInSec");
    bool upgradedStartDelay = false;
    if constexpr (TransferFunction::IsReading())
    {
        // Data up to version 1 holds the start delay as a plain float. It becomes the curve's
        // scalar, and the optimized form is rebuilt to match. The scaling mode is set to 2 instead
        // of being read.
        if (transfer.IsVersionAtMost(1))
        {
            float delay = 0.0f;
            transfer.Transfer(delay, "startDelay");
            main.startDelay.scalar = delay;
            main.startDelay.BuildOptimized();
            main.scalingMode = 2;
            upgradedStartDelay = true;
        }
    }
    // An upgraded delay has already been read under this name, and reading it again as a curve
    // would put the converted value at risk.
    if (!upgradedStartDelay)
        transfer.Transfer(main.startDelay, "startDelay");
    transfer.Transfer(main.speed, "speed");
    transfer.Transfer(main.randomSeed, "randomSeed");
    transfer.Transfer(main.looping, "looping");
    transfer.Transfer(main.prewarm, "prewarm");
    transfer.Transfer(main.playOnAwake, "playOnAwake");
    transfer.Transfer(main.moveWithTransform, "moveWithTransform");
    if (!upgradedStartDelay)
        transfer.Transfer(main.scalingMode, "scalingMode");
    // The main block is checked once all its fields are in, so that values from data cannot reach
    // the update outside their ranges.
    main.CheckConsistency();

    transfer.Transfer(*initialModule, "InitialModule");
    // Modules with a check run it straight after their transfer. The upgrade further down
    // therefore sees an inheritVelocity that has been through it.
    initialModule->CheckConsistency();
    transfer.Transfer(shapeModule, "ShapeModule");
    shapeModule.CheckConsistency();
    transfer.Transfer(emissionModule, "EmissionModule");
    emissionModule.CheckConsistency();
    transfer.Transfer(*sizeModule, "SizeModule");
    transfer.Transfer(*rotationModule, "RotationModule");
    transfer.Transfer(*colorModule, "ColorModule");
    transfer.Transfer(*uvModule, "UVModule");
    uvModule->CheckConsistency();
    transfer.Transfer(*velocityModule, "VelocityModule");
    transfer.Transfer(*inheritVelocityModule, "InheritVelocityModule");
    transfer.Transfer(*forceModule, "ForceModule");
    transfer.Transfer(*externalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*clampVelocityModule, "ClampVelocityModule");
    clampVelocityModule->CheckConsistency();
    transfer.Transfer(*sizeBySpeedModule, "SizeBySpeedModule");
    sizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*rotationBySpeedModule, "RotationBySpeedModule");
    rotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*colorBySpeedModule, "ColorBySpeedModule");
    colorBySpeedModule->CheckConsistency();
    transfer.Transfer(*collisionModule, "CollisionModule");
    collisionModule->CheckConsistency();
    transfer.Transfer(*subModule, "SubModule");

    if constexpr (TransferFunction::IsReading())
    {
        // Older data keeps velocity inheritance as one number in the initial module. A positive
        // value, say 0.5, switches on the separate module with a constant curve of 0.5; zero
        // leaves that module as it was read.
        if (upgradedStartDelay && initialModule->inheritVelocity > 0.0f)
        {
            inheritVelocityModule->enabled = true;
            inheritVelocityModule->m_Curve.SetState(kMinMaxStateScalar);
            inheritVelocityModule->m_Curve.SetScalar(initialModule->inheritVelocity);
        }
        playState->proceduralBlocked = true;
        // The flag is raised only by a real change of mode, including one made by the version
        // upgrade, and is not cleared here.
        if (main.scalingMode != scalingModeBefore)
            playState->notifyScaleChange = true;
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystem)
