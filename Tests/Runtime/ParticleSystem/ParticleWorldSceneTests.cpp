// A fixed-seed scene against the real 3D physics: particles fall under gravity onto a box floor
// for 120 frames through the frame's jobs, with one worker and with eight; and a burst too small
// for the jobs, cast on the calling thread while the workers stand by.
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace dynamicstest;

namespace
{
// The physics' batched cast, counting the hits it answers and the casts made off the thread that
// made it.
class CountingRaycast : public IRaycast
{
public:
    explicit CountingRaycast(IRaycast& inner) : inner(inner) {}
    size_t BatchedRaycast(const dynamic_array<RaycastSegment>& segments, BatchedRaycastHit* results, int32_t layerMask,
                          bool includeDynamic, int32_t maxCandidates, QueryTriggerInteraction triggers,
                          bool acceptZeroDistance) override
    {
        const size_t n = inner.BatchedRaycast(segments, results, layerMask, includeDynamic, maxCandidates, triggers,
                                              acceptZeroDistance);
        hits += n;
        ++casts;
        if (std::this_thread::get_id() != owner)
            ++castsOffOwner;
        return n;
    }
    bool Raycast(const Ray& ray, int32_t mask, QueryTriggerInteraction triggers, RaycastHit& hit, float distance) override
    {
        return inner.Raycast(ray, mask, triggers, hit, distance);
    }
    dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, int32_t mask, QueryTriggerInteraction triggers,
                                          dynamic_array<RaycastHit>& hits, float distance) override
    {
        return inner.RaycastAll(ray, mask, triggers, hits, distance);
    }
    GameObject* GetHitOwner(const RaycastHit& hit) override { return inner.GetHitOwner(hit); }

    IRaycast& inner;
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<size_t> hits{0};
    std::atomic<size_t> casts{0};
    std::atomic<size_t> castsOffOwner{0};
};

class ParticleWorldScene : public PhysicsManagerFixture
{
protected:
    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // The runtime's start-up publishes the interfaces; a test main without it gets them here.
        installedRaycast = GetRaycastInterface() == nullptr;
        if (installedRaycast)
            InstallModuleInterface<PhysicsRaycast, IRaycast>(&SetRaycastInterface, kMemPhysics);
        installedModule = GetPhysicsModule() == nullptr;
        if (installedModule)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
        time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, time);
        time->SetCaptureFramerate(30);
    }
    void TearDown() override
    {
        ParticleSystem::SyncJobs(true);
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(time);
        PhysicsManagerFixture::TearDown();
        if (installedRaycast)
            UninstallModuleInterface<PhysicsRaycast, IRaycast>(&GetRaycastInterface, &SetRaycastInterface, kMemPhysics);
        if (installedModule)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
    }

    struct Run
    {
        std::vector<float> state;
        float lowest = 0.0f;
        size_t hits = 0;
        size_t count = 0;
        size_t casts = 0;
        size_t castsOffTheCallingThread = 0;
    };

    // The floor's top at y = 0; a burst of particles of radius 0.25 from a sphere 3 m up, thrown out
    // at 2 m/s, falling under the physics' gravity. throughJobs sends the update to the jobs however
    // small the burst (one system of 500 is below what the frame hands them).
    Run RunScene(uint32_t workers, int burst = 500, bool throughJobs = true)
    {
        CreateJobSystemWithWorkerCount(workers, "Particles", "Particle worker");
        const size_t minParticlesForJobs = ParticleSystem::SetMinParticlesForJobsForTesting(0);
        if (!throughJobs)
            ParticleSystem::SetMinParticlesForJobsForTesting(minParticlesForJobs);
        IRaycast& physics = *GetRaycastInterface();
        CountingRaycast counting(physics);
        SetRaycastInterface(&counting);

        GameObject& floor = NewGameObject("floor");
        floor.GetTransform().SetPosition(Vector3f(0, -0.5f, 0));
        static_cast<BoxCollider&>(*AddComponent(floor, BoxCollider::kClassID)).SetSize(Vector3f(40, 1, 40));

        GameObject& emitter = CreateGameObject("particles", "Transform", "ParticleSystem", nullptr);
        emitter.GetTransform().SetPosition(Vector3f(0, 3, 0));
        ParticleSystem& system = *emitter.QueryComponent<ParticleSystem>();
        ParticleSystemMainParameters& main = system.GetMainParameters();
        main.randomSeed = 77;
        main.moveWithTransform = false;
        main.looping = false;
        main.lengthInSec = 1.0f;
        InitialModule& initial = system.GetInitialModule();
        initial.startLifetime.SetScalar(100.0f);
        initial.startSpeed.SetScalar(2.0f);
        initial.startSize.SetScalar(0.5f);
        initial.gravityModifier = 1.0f;
        system.GetShapeModule().enabled = true;
        system.GetShapeModule().type = 0; // sphere
        EmissionModule& emission = system.GetEmissionModule();
        emission.enabled = true;
        emission.rate.SetScalar(0.0f);
        emission.m_BurstCount = 1;
        emission.burstTime[0] = 0.0f;
        emission.burstMinCount[0] = emission.burstMaxCount[0] = uint16_t(burst);
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        collision.type = 1;
        collision.quality = 0;
        collision.m_Bounce.SetScalar(0.5f);
        collision.m_Dampen.SetScalar(0.1f);
        initial.ResetSeed(main);
        emission.ResetSeed(main);
        system.GetShapeModule().ResetSeed(main);
        collision.Reseed(main);
        system.Play(false);
        for (int frame = 0; frame < 120; ++frame)
        {
            time->Update();
            ParticleSystem::BeginUpdateAll();
            ParticleSystem::EndUpdateAll();
        }
        ParticleSystem::SyncJobs(true);

        Run run;
        const ParticleStore& store = system.GetStore();
        run.count = store.GetParticleCount();
        run.lowest = 1e9f;
        for (size_t i = 0; i < run.count; ++i)
        {
            run.lowest = std::min(run.lowest, store.position[i].y + store.size[i] * 0.5f);
            for (const Vector3f& v : {store.position[i], store.velocity[i]})
                run.state.insert(run.state.end(), {v.x, v.y, v.z});
        }
        run.hits = counting.hits;
        run.casts = counting.casts;
        run.castsOffTheCallingThread = counting.castsOffOwner;
        DestroyObjectHighLevel(&emitter);
        SetRaycastInterface(&physics);
        ParticleSystem::SetMinParticlesForJobsForTesting(minParticlesForJobs);
        DestroyJobSystem();
        return run;
    }

    TimeManager* time = nullptr;
    bool installedRaycast = false;
    bool installedModule = false;
};

TEST_F(ParticleWorldScene, FallingParticlesStayOnTheFloorTheSameAtOneAndEightWorkers)
{
    const Run one = RunScene(1);
    const Run eight = RunScene(8);
    EXPECT_EQ(one.count, 500u);
    // Every particle rests on the floor's top, within its radius.
    EXPECT_GE(one.lowest, 0.0f);
    EXPECT_EQ(one.hits, 45599u); // the constant of this scene, worked out once
    ASSERT_EQ(eight.state.size(), one.state.size());
    EXPECT_EQ(std::memcmp(eight.state.data(), one.state.data(), one.state.size() * sizeof(float)), 0);
    EXPECT_EQ(eight.hits, one.hits);
}

// A burst the size of a level's splash or sparks: with eight workers standing by, its update and
// casts stay on the calling thread, and it lands as it does when sent through the jobs.
TEST_F(ParticleWorldScene, ASmallBurstIsCastOnTheCallingThreadAndLandsAsThroughTheJobs)
{
    const Run here = RunScene(8, 40, false);
    const Run throughJobs = RunScene(8, 40, true);
    EXPECT_EQ(here.count, 40u);
    EXPECT_GE(here.lowest, 0.0f);
    EXPECT_GT(here.casts, 0u);
    EXPECT_EQ(here.castsOffTheCallingThread, 0u);
    ASSERT_EQ(here.state.size(), throughJobs.state.size());
    EXPECT_EQ(std::memcmp(here.state.data(), throughJobs.state.data(), here.state.size() * sizeof(float)), 0);
    EXPECT_EQ(here.hits, throughJobs.hits);
}
} // namespace
