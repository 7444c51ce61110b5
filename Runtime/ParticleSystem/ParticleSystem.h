#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"

#include <cstdint>
#include <memory>

// The main block: cycle length, speed, seeding and simulation space.
struct ParticleSystemMainParameters
{
    ParticleSystemMainParameters() { startDelay.SetScalar(0.0f); }

    // Clamps after every transfer.
    void CheckConsistency();

    MinMaxCurve startDelay;
    float lengthInSec = 5.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // Particles live in the emitter's local space (they move with the game object).
    bool moveWithTransform = true;
    // 0 the whole world matrix, 1 the transform's local scale only, 2 scale on the shape alone.
    int32_t scalingMode = 1;
};

// One sub-emitter of a frame's birth, collision or death table: the sub-system, the frame's copy
// of its emission settings and what the birth rule needs of it. Lives in the table block from the
// preparation to the end of the update and holds a reference to the sub-system's shape mesh data.
struct SubEmitterEntry
{
    SubEmitterEntry() = default;
    SubEmitterEntry(const SubEmitterEntry&) = delete;
    SubEmitterEntry& operator=(const SubEmitterEntry&) = delete;
    ~SubEmitterEntry()
    {
        if (meshData != nullptr)
            meshData->Release();
    }

    class ParticleSystem* system = nullptr;
    // The settings the trigger counts with: the entry's own copy once the tables are built.
    const EmissionModule* emission = nullptr;
    XorshiftRandom* generator = nullptr; // the sub-system's emission generator
    EmissionModule settings;
    float startLifetimeScalar = 0.0f; // birth entries only
    // Birth entries: the sub-system's start delay and its cycle length (the largest float when it
    // loops); a parent particle emits through it while its age less the delay lies in [0, duration).
    float startDelay = 0.0f;
    float duration = 3.4028235e38f;
    SharedMeshData* meshData = nullptr;
};

// The live sub-systems of each kind (birth, collision, death), at most two each, in the order the
// sub-emitters module lists them.
struct SubEmitterSystems
{
    class ParticleSystem* systems[3][2] = {};
    int32_t counts[3] = {};
};

// One sub-emitter event handed to the sub-system.
struct SubEmissionRecord
{
    float interval;
    float carry;
    Vector3f position; // world space
    Vector3f velocity; // world space
    int32_t subEmitterType; // 0 birth, 1 collision, 2 death
    int32_t subEmitterIndex;
    int32_t totalCount;
    int32_t rateCount;
    float step;
    float time;
    float catchUpTime;
};

// The modules a render job reads, kept alive with the live store by its reference count.
struct RenderModules
{
    ColorModule* color = nullptr;
    ColorBySpeedModule* colorBySpeed = nullptr;
    InitialModule* initial = nullptr;
    RotationModule* rotation = nullptr;
    RotationBySpeedModule* rotationBySpeed = nullptr;
    SizeModule* size = nullptr;
    SizeBySpeedModule* sizeBySpeed = nullptr;
    UVModule* uv = nullptr;
};

// What a render job holds: one reference to the live store and the render modules.
struct ParticleRenderReference
{
    ParticleStore* store = nullptr;
    RenderModules modules;
};

// Draw-time outputs, indexed like the store; frames may be null.
struct RenderAttributeArrays
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* frames = nullptr;
};

// What the update asks of the system's renderer on the same game object. The renderer fills the
// link when its class starts; without it a system has no renderer.
struct ParticleRendererInfo
{
    int32_t renderMode = 0; // 1 stretched, 4 mesh
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    float maxMeshExtent = 0.0f; // the length of the largest mesh extent, mesh mode
    float pivotExtent = 0.0f;   // the largest absolute component of the pivot
    bool inScene = false;       // registered in the renderer scene
};

struct ParticleRendererLink
{
    // False when the system's game object has no particle renderer.
    bool (*query)(const class ParticleSystem& system, ParticleRendererInfo& out) = nullptr;
    void (*setWorldBounds)(class ParticleSystem& system, const AABB& bounds) = nullptr;
    // The renderer's preparation after the particle jobs are collected: its geometry scheduling.
    void (*scheduleGeometry)() = nullptr;
};

enum SubEmitterType : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

// The component that simulates one game object's particles: main block, seventeen modules, the
// live store shared with render jobs and a staging store for particles other systems add. Main
// thread, except the step operations, which run on the job that updates the system.
class ParticleSystem : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(ParticleSystem, Component, 198)

public:
    explicit ParticleSystem(MemoryLabel label);
    ~ParticleSystem() override;

    // Registers the message handlers, creates the list of playing systems and joins the
    // scene-loaded and camera preparation lists; the clean-up takes them down again.
    static void InitializeClass();
    static void CleanupClass();
    static void SetRendererLink(const ParticleRendererLink& link);
    // A re-parented system adopts its new root system's play-on-awake; the drawn bounds follow
    // with the renderer.
    void TransformChanged(uint32_t flags);

    // Reseeds the modules from the main block and resolves the shape's mesh source; playing on
    // awake comes with playback.
    void InitializeAfterLoad(int awakeMode) override;
    // Waits for a job that still updates the system, leaves the list of playing systems and the
    // user list of the shape's mesh.
    void CleanupBeforeDestroy() override;
    // Stops and clears the system and takes it out of the list of playing systems.
    void DeactivateComponent(uint32_t deactivationMode) override;
    // The main block and every module back to a fresh one's values; particles stay.
    void Reset() override;
    void ResetToDefaults() override { Reset(); }
    // Sets "playOnAwake" on the highest system of this one's chain of parents and on every system
    // below it.
    void SetPlayOnAwake(bool playOnAwake);

    // The frame: every playing system prepared and one job per system started in two groups
    // (those with collisions, waited for at once, and the rest), then collected. Systems that hold
    // fewer particles between them than the jobs need to pay are updated on the calling thread.
    static void BeginUpdateAll();
    static void EndUpdateAll();
    // Sets the fewest particles (all systems together) whose updates go to the jobs; returns the
    // previous value. Tests lower it to run small systems through the jobs.
    static size_t SetMinParticlesForJobsForTesting(size_t particles);
    // Waits for the update jobs still running and finishes their systems; with
    // waitForRenderFence also for the render jobs that read the stores.
    static void SyncJobs(bool waitForRenderFence);
    static void SetRenderFence(int32_t fence);
    // The fence the next update waits on; 0 for none.
    static int32_t GetRenderFence();
    static void WaitRenderFence();
    // The playing systems, in list order (null before the class starts).
    static const dynamic_array<ParticleSystem*>* GetUpdateList();
    static void DistributeCollisionBudget();
    void AddToUpdateList();
    void RemoveFromUpdateList();
    int32_t EstimateMaxParticles() const;

    // One system's update: main-thread preparation, the simulation (the job body) and the
    // main-thread finish.
    void PrepareForUpdate(bool fixedStep, float dt);
    void Update(ParticleStore& target, bool fixedStep, bool procedural, int32_t budget, float dt);
    void SimulateSteps(size_t first, bool procedural, float step);
    void FinishUpdate();
    // The frame's collision events become "OnParticleCollision" messages: the list just filled is
    // made the sent one and walked. Main thread, after the jobs.
    void SendCollisionMessages();
    void ComputeEmitterMatrices(const Transform& transform, Matrix4x4f& localToWorld, Vector3f& shapeScale,
                                Vector3f& emitterScale) const;
    // Bounds in simulation space into the play state, with the renderer as the update's
    // preparation found it; the world box from them.
    void UpdateBounds(const ParticleStore& source, ParticleSystemPlayState& state) const;
    AABB GetWorldBounds() const;

    // Playback.
    void Play(bool allowPrewarm);
    void ClearParticles(bool updateNow, bool keepPlayingFlag);
    // Stopped, no longer emitting, the stop time now, then the particles cleared.
    void StopAndClear(bool updateNow, bool keepPlayingFlag);
    // t seconds at once; the system is left paused.
    void Simulate(float t, bool restart);
    void SimulateOnce(bool fixedStep, bool procedural, int32_t budget, float t);
    void Prewarm();
    static void ConsumeStartDelay(float& delay, float& time);
    bool ComputeSimulationStart(float t, float& simulationTime);
    float GetMaxSubEmitterLifetime(float base) const;
    void OnBecameInvisible();
    void OnBecameVisible();
    void Cull();
    bool CanRunProcedurally() const;
    bool IsProcedural() const;
    // The same with the renderer as given (render mode 0 for none).
    bool IsProcedural(const ParticleRendererInfo& renderer) const;
    void RecordProceduralEmission(int32_t rateCount, int32_t count, float time, float step);
    void RebuildProcedural();
    // Asks the renderer beside the system; main thread (it walks the game object's components).
    bool QueryRenderer(ParticleRendererInfo& out) const;
    // The renderer's bounds: the system's world box, or the box given.
    void SetRendererBounds();
    void SetRendererBounds(const AABB& bounds);
    // Adds a renderer to a game object that has none; its first material slot stays empty.
    void EnsureRenderer();

    // Store operations.
    void FlushStagingParticles();
    // Index of the first new particle; fewer (or none) are made at the limit, and a store above a
    // lowered limit is cut to it.
    static size_t MakeRoomForParticles(ParticleStore& store, size_t count, int32_t maxNumParticles);
    size_t MakeRoomForParticles(ParticleStore& store, size_t count)
    {
        return MakeRoomForParticles(store, count, initialModule->maxNumParticles);
    }
    void EnsureStoreAttributes(int32_t renderMode);
    // The same with the render mode of the renderer beside the system (0 without one).
    void EnsureStoreAttributes();
    // The records replace every particle; false, with nothing changed, for a count the records
    // cannot hold (negative or above their length).
    bool SetParticles(Particle* records, int64_t count, int64_t recordsLength);
    int64_t GetParticles(Particle* records, int64_t count);

    // One step of the existing particles.
    void UpdateModules(size_t first, size_t end, float dt) { UpdateModules(*this, *mainParameters, *playState, *store, first, end, dt); }
    // One hand-driven step of the live store: the particles [first, count) advance by dt and, while
    // the system plays, its time advances and the step's emission is born (by distance before the
    // step, by rate and bursts after it).
    void UpdateParticles(size_t first, float dt);
    static void UpdateModules(const ParticleSystem& system, const ParticleSystemMainParameters& main,
                              ParticleSystemPlayState& playState, ParticleStore& store, size_t first, size_t end, float dt);
    static void IntegrateParticles(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                                   ParticleStore& store, size_t first, float dt);
    static void UpdateSubAndCollision(const ParticleSystem& system, ParticleSystemPlayState& playState,
                                      ParticleStore& store, size_t first, float dt);
    static void UpdateParticles(const ParticleSystem& system, const ParticleSystemMainParameters& main,
                                ParticleSystemPlayState& playState, ParticleStore& store, size_t first, float dt);
    static void EvaluateRenderAttributes(const RenderModules& modules, const ParticleStore& store,
                                         RenderAttributeArrays& out, size_t from, size_t to);

    // Death and sub-emitter events.
    static void GetParticleWorldState(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                                      const ParticleStore& store, size_t i, Vector3f& position, Vector3f& velocity);
    static int32_t TriggerSubEmitter(EmissionAccumulator& accumulator, const SubEmitterEntry& entry,
                                     const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                                     const ParticleStore& store, int32_t type, int32_t index, size_t i, float time,
                                     float step, float duration);
    static void KillParticle(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                             ParticleStore& store, size_t i, size_t& count);

    // Birth.
    // The emission module's count for the system time (t0, t1] over a step; 0 while it is off.
    int32_t CalculateEmissionCount(EmissionAccumulator& spacing, int32_t& rateCount, const Vector3f& emitterVelocity,
                                   float t0, float t1, float step);
    // One counted batch into store, under the particle limit, spread over the step.
    void EmitParticles(ParticleStore& target, int32_t rateCount, int32_t count, float time, float step,
                       float stepsAfter);
    // Start values, shape, start speed and each new particle's share of the step for [first, size).
    void StartParticles(const EmissionAccumulator& spacing, const Vector3f& emitterVelocity,
                        const Matrix4x4f& birthMatrix, ParticleStore& target, size_t first, float step, float time,
                        float stepsAfter, int32_t rateCount);
    void ApplyStartSpeedAndInheritVelocity(ParticleStore& target, size_t first, const Vector3f& emitterVelocity,
                                           float time);
    // The start delay of a fresh start: the same for the same seed.
    float EvaluateStartDelay() const;
    static float ComputeStepSize(bool fixedStep, float frameTime);

    // Sub-emission, main thread. The accumulators, the frame's tables and, while the update is
    // deferred to a job, the queue sized from the estimate (at most 1024 records).
    void PrepareSubEmissions(const SubEmitterSystems& subSystems, bool fixedStep, float dt);
    int32_t BuildSubEmitterTables(const SubEmitterSystems& subSystems);
    int32_t EstimateEmissions(bool fixedStep, float dt);
    void FreeSubEmitterTables();
    // The queued records go to the sub-systems that now hold their kind and index.
    void ProcessPendingSubEmissions(const SubEmitterSystems& subSystems);
    // One record's particles into this sub-system's live or staging store.
    void EmitSubEmitterBatch(const SubEmissionRecord& record, bool intoStaging);
    void WakeAsSubEmitter();

    // The render job's hold on the live store and the render modules; whoever releases the last
    // reference, the job or the destroyed component, frees them exactly once.
    ParticleRenderReference AcquireRenderReference();
    static void ReleaseRenderReference(const ParticleRenderReference& reference);

    size_t GetParticleCount() const { return store->GetParticleCount(); }
    int32_t GetMaxParticles() const { return initialModule->maxNumParticles; }
    bool IsAlive() const { return playState->playing || !playState->stopped || GetParticleCount() > 0; }

    ParticleStore& GetStore() { return *store; }
    ParticleStore& GetStagingStore() { return stagingStore; }
    ParticleSystemMainParameters& GetMainParameters() { return *mainParameters; }
    ParticleSystemPlayState& GetPlayState() { return *playState; }

    InitialModule& GetInitialModule() { return *initialModule; }
    ShapeModule& GetShapeModule() { return shapeModule; }
    EmissionModule& GetEmissionModule() { return emissionModule; }
    RotationModule& GetRotationModule() { return *rotationModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *rotationBySpeedModule; }
    InheritVelocityModule& GetInheritVelocityModule() { return *inheritVelocityModule; }
    SubModule& GetSubModule() { return *subModule; }
    UVModule& GetUVModule() { return *uvModule; }
    ForceModule& GetForceModule() { return *forceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *externalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *clampVelocityModule; }
    CollisionModule& GetCollisionModule() { return *collisionModule; }
    ColorModule& GetColorModule() { return *colorModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *colorBySpeedModule; }
    SizeModule& GetSizeModule() { return *sizeModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *sizeBySpeedModule; }
    VelocityModule& GetVelocityModule() { return *velocityModule; }
    // The texture sheet's tile counts, 1 × 1 while the sheet animation is off.
    void GetNumTiles(int32_t& x, int32_t& y) const;

private:
    RenderModules GetRenderModules() const;
    static void FreeRenderData(ParticleStore* store, const RenderModules& modules);
    void ApplyPlayOnAwakeBelow(bool playOnAwake);
    // The cycle moves on by c; queued sub-emissions grow older with it.
    void AdvanceTime(float c);
    static void UpdateJob(void* system);
    static void RegisterMessageHandlers();
    void GetSubEmitterSystems(SubEmitterSystems& out) const;
    float GetMaxSubEmitterLifetime(float base, dynamic_array<const ParticleSystem*>& chain) const;

    ParticleStore* store = nullptr;
    ParticleStore stagingStore;
    std::unique_ptr<ParticleSystemMainParameters> mainParameters;
    std::unique_ptr<ParticleSystemPlayState> playState;
    InitialModule* initialModule = nullptr;
    ShapeModule shapeModule;
    EmissionModule emissionModule;
    SizeModule* sizeModule = nullptr;
    RotationModule* rotationModule = nullptr;
    ColorModule* colorModule = nullptr;
    UVModule* uvModule = nullptr;
    std::unique_ptr<VelocityModule> velocityModule;
    std::unique_ptr<InheritVelocityModule> inheritVelocityModule;
    std::unique_ptr<ForceModule> forceModule;
    std::unique_ptr<ExternalForcesModule> externalForcesModule;
    std::unique_ptr<ClampVelocityModule> clampVelocityModule;
    SizeBySpeedModule* sizeBySpeedModule = nullptr;
    RotationBySpeedModule* rotationBySpeedModule = nullptr;
    ColorBySpeedModule* colorBySpeedModule = nullptr;
    std::unique_ptr<CollisionModule> collisionModule;
    std::unique_ptr<SubModule> subModule;
    // The renderer as the update's preparation found it. The update job reads this copy, never the
    // renderer or the game object's component list: late-update scripts run beside the job and may
    // add components, disable the renderer or destroy it.
    ParticleRendererInfo updateRenderer;
    bool updateHasRenderer = false;

public:
    float frameDeltaTime = 1.0f;
    int32_t lastCollisionQuality = 0;
    int32_t collisionInterval = 0;
    int32_t collisionCountdown = 0;
    int32_t collisionBudget = 0;
    int32_t updateListIndex = -1;
};
