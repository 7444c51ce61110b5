/*
 * Measures how much the particle frame update gains from eight job workers over one. A fixed set
 * of playing systems is built once, and each iteration then runs a batch of frames under an
 * eight-worker job system and another under a one-worker system. Both batches advance the same
 * systems and the same time manager, so the simulation goes on from one side to the other and is
 * not reset. A job system exists only while its batch runs.
 */
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <vector>

namespace
{
constexpr int kSystems = 100;
constexpr size_t kParticlesPerSystem = 1000;
constexpr int kFramesPerRound = 10;

// kSystems playing systems of kParticlesPerSystem long-lived particles each, with a force over
// lifetime and a speed limit with damping, and no emission, so every frame does the same work.
std::vector<GameObject*> MakeSystems()
{
    std::vector<GameObject*> objects;
    for (int s = 0; s < kSystems; ++s)
    {
        GameObject& gameObject = CreateGameObject("particles", "Transform", "ParticleSystem", nullptr);
        objects.push_back(&gameObject);
        ParticleSystem& system = *gameObject.QueryComponent<ParticleSystem>();
        // With emission off and the very long lifetimes set below, the number of particles stays
        // at what Resize gives, 1,000 per system.
        system.GetEmissionModule().enabled = false;
        ForceModule& force = system.GetForceModule();
        force.enabled = true;
        force.x.SetScalar(0.5f);
        force.y.SetScalar(-2.0f);
        force.z.SetScalar(0.25f);
        ClampVelocityModule& clamp = system.GetClampVelocityModule();
        clamp.enabled = true;
        clamp.magnitude.SetScalar(2.5f);
        clamp.dampen = 0.5f;
        ParticleStore& store = system.GetStore();
        store.Resize(kParticlesPerSystem);
        for (size_t i = 0; i < kParticlesPerSystem; ++i)
        {
            store.position[i] = Vector3f(float(i), 0, 0);
            store.velocity[i] = Vector3f(0, 1, 0);
            store.animatedVelocity[i] = Vector3f(0, 0, 0);
            store.size[i] = 1.0f;
            store.randomSeed[i] = uint32_t(i);
            store.agePercent[i] = 0.0f;
            store.invStartLifetime[i] = 1e-9f; // nobody dies within the run
        }
        // Called after the modules and the store are filled, so the system starts with its
        // particles in place.
        system.Play(false);
    }
    return objects;
}

// The frame update of all systems at 8 workers against the same update at one worker.
void ParticleFrameAtEightWorkers(benchmark::State& state)
{
    StartEngineClasses();
    auto* time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    time->ResetToDefaults();
    time->InitializeAfterLoad(0);
    SetGlobalManager(kManagerTimeManager, time);
    time->SetCaptureFramerate(30);
    std::vector<GameObject*> objects = MakeSystems();
    // Time advances first, so the update that follows sees the new frame. Begin and End are paired
    // within the frame, which puts both halves of the update into the timing.
    auto frames = [&] {
        for (int frame = 0; frame < kFramesPerRound; ++frame)
        {
            time->Update();
            ParticleSystem::BeginUpdateAll();
            ParticleSystem::EndUpdateAll();
        }
    };
    BenchmarkComparison comparison(
        state, {.ours = "workers8", .reference = "workers1", .unitsPerRound = double(kFramesPerRound),
                .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        // Created and destroyed outside the timed calls, so starting and stopping threads is not
        // measured. The first system must be gone before the next is made.
        CreateJobSystemWithWorkerCount(8, "Particles", "Particle worker");
        comparison.TimeOurs(frames);
        DestroyJobSystem();
        CreateJobSystemWithWorkerCount(1, "Particles", "Particle worker");
        // Continues where the other side stopped: in the first round the eight workers run frames
        // 1 to 10 and the single worker frames 11 to 20.
        comparison.TimeReference(frames);
        DestroyJobSystem();
    }
    comparison.Report();
    for (GameObject* gameObject : objects)
        DestroyObjectHighLevel(gameObject);
    // The objects are destroyed while the time manager is still registered; then the slot is
    // cleared, and only then is the manager itself destroyed.
    SetGlobalManager(kManagerTimeManager, nullptr);
    DestroySingleObject(time);
}
BENCHMARK(ParticleFrameAtEightWorkers)->Unit(benchmark::kMillisecond);
} // namespace
