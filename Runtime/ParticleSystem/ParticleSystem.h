#pragma once

#include "Runtime/BaseClasses/Component.h"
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

// One particle's part in a sub-emitter: the sub-system and the frame's copy of its emission.
struct SubEmitterEntry
{
    class ParticleSystem* system = nullptr;
    const EmissionModule* emission = nullptr;
    XorshiftRandom* generator = nullptr; // the sub-system's emission generator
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

    // Registers the transform-changed handler.
    static void InitializeClass();
    // A re-parented system adopts its new root system's play-on-awake; the drawn bounds follow
    // with the renderer.
    void TransformChanged(uint32_t flags);

    // Reseeds the modules from the main block; the shape's mesh source and playing on awake come
    // with playback.
    void InitializeAfterLoad(int awakeMode) override;
    // The main block and every module back to a fresh one's values; particles stay.
    void Reset() override;
    void ResetToDefaults() override { Reset(); }
    // Sets "playOnAwake" on the highest system of this one's chain of parents and on every system
    // below it.
    void SetPlayOnAwake(bool playOnAwake);

    // Waits for the particle update jobs (none run outside the update yet); with
    // alsoRenderJobs the render jobs too.
    static void SyncJobs(bool alsoRenderJobs) { (void)alsoRenderJobs; }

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
    // The records replace every particle; false, with nothing changed, for a count the records
    // cannot hold (negative or above their length).
    bool SetParticles(Particle* records, int64_t count, int64_t recordsLength);
    int64_t GetParticles(Particle* records, int64_t count);

    // One step of the existing particles.
    void UpdateModules(size_t first, size_t end, float dt) { UpdateModules(*this, *mainParameters, *playState, *store, first, end, dt); }
    void UpdateParticles(size_t first, float dt) { UpdateParticles(*this, *mainParameters, *playState, *store, first, dt); }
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
    UVModule& GetUVModule() { return *uvModule; }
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

public:
    float frameDeltaTime = 1.0f;
    int32_t lastCollisionQuality = 0;
    int32_t collisionInterval = 0;
    int32_t collisionCountdown = 0;
    int32_t collisionBudget = 0;
    int32_t updateListIndex = -1;
};
