// The frame of all playing systems and their playback: steps and catch-up passes, the list and its
// two job groups, the world-collision budget, the start delay, prewarm, culling with its catch-up,
// the analytic mode, sub-emitter chains that loop, a system destroyed while its job runs, renderers
// changed and destroyed while the jobs run, and the same particles at any number of workers.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/QualityLevels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
// The engine's classes and messages (transform changes reach the systems).
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

// Active game objects with a particle system each, a time manager whose frames last 1 / rate
// seconds of game time, and an empty list of playing systems afterwards.
struct FrameFixture : testing::Test
{
    FrameFixture()
    {
        // The fixture makes its own time manager and puts it in the global slot, where the
        // particle update finds its frame time. With a capture rate of 30, time->Update() moves
        // game time by 1/30 s however long the test really takes, so the results don't depend on
        // the speed of the machine.
        time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, time);
        time->SetCaptureFramerate(30);
    }
    ~FrameFixture() override
    {
        // The teardown order matters: jobs are finished before the systems they work on are
        // destroyed, and the systems go while the time manager is still in its global slot. The
        // renderer link is static state, so it is emptied here to keep one test's callbacks from
        // reaching the next.
        ParticleSystem::SyncJobs(true);
        for (GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject);
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(time);
        ParticleSystem::SetRendererLink(ParticleRendererLink());
    }

    // Emission off, one cycle of 5 s, looping, start speed 0 and no shape, unless a test says so.
    ParticleSystem& MakeSystem()
    {
        GameObject& gameObject = CreateGameObject("particles", "Transform", "ParticleSystem", nullptr);
        // Recording the object hands its destruction to the fixture. A test that destroys one
        // itself must take it out of this list, or the destructor would destroy it a second time.
        objects.push_back(&gameObject);
        ParticleSystem& system = *gameObject.QueryComponent<ParticleSystem>();
        system.GetEmissionModule().enabled = false;
        system.GetShapeModule().enabled = false;
        system.GetInitialModule().startSpeed.SetScalar(0.0f);
        return system;
    }

    // One particle at the origin at rest that lives for ever.
    static void AddResting(ParticleSystem& system)
    {
        ParticleStore& store = system.GetStore();
        const size_t i = store.GetParticleCount();
        store.Resize(i + 1);
        // Resize makes room, and the fields the tests rely on are then written by hand, because no
        // emission code runs for this particle.
        store.position[i] = store.velocity[i] = store.animatedVelocity[i] = Vector3f(0, 0, 0);
        store.agePercent[i] = 0.0f;
        // The store keeps the inverse of the lifetime, so 1e-9 stands for a life of 1e9 seconds;
        // even the 12 s update below ages the particle by a negligible fraction.
        store.invStartLifetime[i] = 1e-9f;
        store.size[i] = 1.0f;
        store.randomSeed[i] = uint32_t(i);
    }

    // Time advances first, so that the preparation sees the new frame's delta. Tests that need to
    // act while jobs may be running spell out these three calls and put their changes between
    // BeginUpdateAll and EndUpdateAll.
    void Frame()
    {
        time->Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    TimeManager* time = nullptr;
    // Also the order in which Snapshot walks the systems, so runs can be compared only if they
    // create their systems in the same order.
    std::vector<GameObject*> objects;
};

// A constant force of 1 along x moves a resting particle by T²/2 + Σc²/2 over steps c summing to
// T: the position tells the steps apart.
float DistanceOverSteps(const std::vector<float>& steps)
{
    float v = 0.0f, x = 0.0f;
    for (float c : steps)
    {
        // Velocity is advanced before position, which gives the plus sign in the formula above.
        // Four steps of 0.025 give 0.025² × (1+2+3+4) = 0.00625, five of 0.02 give 0.006 and a
        // single step of 0.1 gives 0.01, so a wrong step count shows clearly against a tolerance
        // of one thousandth.
        v += c;
        x += v * c;
    }
    return x;
}

// Appends n equal steps after those in before, so nested calls read inside out: the 12 s case
// lists seven steps of 1 s first and 166 of 0.03 s after them.
std::vector<float> Repeat(float step, int n, std::vector<float> before = {})
{
    before.insert(before.end(), size_t(n), step);
    return before;
}

TEST_F(FrameFixture, AFrameIsCutIntoEqualStepsAndLongCatchUpsIntoCoarsePasses)
{
    struct Case
    {
        float dt;
        float speed;
        std::vector<float> steps;
    };
    // The speed scales the frame before it is cut: 0.1 s at speed 0.2 is one step of 0.02 s. In
    // the 12 s case seven coarse passes leave 5 s, of which 166 steps of 0.03 s cover 4.98 s. The
    // last 0.02 s is too short for a step and must not show in the position; simulating it would
    // add about 0.24 to the expected 75.33, well beyond the tolerance of 0.075.
    const Case cases[] = {
        {0.1f, 1.0f, Repeat(0.025f, 4)},
        {0.1f, 0.2f, Repeat(0.02f, 1)},
        // Passes of 1 s while more than 5 s remain, then base steps of 12 / 400 s.
        {12.0f, 1.0f, Repeat(0.03f, 166, Repeat(1.0f, 7))},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem();
        system.GetMainParameters().speed = c.speed;
        ForceModule& force = system.GetForceModule();
        force.enabled = true;
        force.x.SetScalar(1.0f);
        force.y.SetScalar(0.0f);
        force.z.SetScalar(0.0f);
        system.GetPlayState().playing = true;
        AddResting(system);
        // Update is called directly with the case's delta, so neither the time manager nor the
        // list of playing systems takes part in the result.
        system.Update(system.GetStore(), false, false, 0, c.dt);
        const float expected = DistanceOverSteps(c.steps);
        EXPECT_NEAR(system.GetStore().position[0].x, expected, 1e-3f * expected) << c.dt << " " << c.speed;
    }
}

// Uses the emitter's stored matrix as a witness: it is refreshed when a frame prepares the system,
// so an old position after the move shows that the frame with time scale 0 did no preparation at
// all.
TEST_F(FrameFixture, AFrameWithoutTimeStartsNothing)
{
    ParticleSystem& system = MakeSystem();
    system.Play(false);
    ASSERT_GE(system.updateListIndex, 0);
    system.GetGameObject().GetTransform().SetPosition(Vector3f(3, 0, 0));
    time->SetTimeScale(0.0f);
    Frame();
    EXPECT_EQ(system.GetPlayState().localToWorld.GetPosition(), Vector3f(0, 0, 0));
    time->SetTimeScale(1.0f);
    Frame();
    EXPECT_EQ(system.GetPlayState().localToWorld.GetPosition(), Vector3f(3, 0, 0));
}

// Removal during the preparation loop fills the freed slot with another system. Here the last one
// moves from index 1 to index 0, the slot just visited; a loop that simply went on to index 1
// would miss it, and its matrix would still hold the old position.
TEST_F(FrameFixture, AnInactiveSystemLeavesTheListAndTheOneMovedIntoItsPlaceIsStillPrepared)
{
    ParticleSystem& first = MakeSystem();
    ParticleSystem& last = MakeSystem();
    // Both play on awake; the first is then made inactive while it stays listed before the last.
    first.GetGameObject().SetActive(false);
    // Taking the last one out and then adding both in turn fixes the order, with the inactive
    // system in front. The two assertions below check this, since the test proves nothing with the
    // order reversed.
    last.RemoveFromUpdateList();
    first.AddToUpdateList();
    last.AddToUpdateList();
    ASSERT_EQ(first.updateListIndex, 0);
    ASSERT_EQ(last.updateListIndex, 1);
    last.GetGameObject().GetTransform().SetPosition(Vector3f(0, 2, 0));
    Frame();
    EXPECT_EQ(first.updateListIndex, -1);
    EXPECT_EQ(last.updateListIndex, 0);
    EXPECT_EQ(last.GetPlayState().localToWorld.GetPosition(), Vector3f(0, 2, 0));
}

TEST_F(FrameFixture, TheRaycastBudgetIsSharedThenTheRestGoesInListOrder)
{
    QualityLevelsInstalled quality;
    quality.Install();
    GetQualitySettings().SetCurrentIndex(3, false); // a budget of 256
    ASSERT_EQ(GetQualitySettings().GetCurrent().particleRaycastBudget, 256);
    const size_t counts[] = {10, 200, 500};
    std::vector<ParticleSystem*> systems;
    for (size_t count : counts)
    {
        ParticleSystem& system = MakeSystem();
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        collision.type = 1;
        collision.quality = 1;
        for (size_t i = 0; i < count; ++i)
            AddResting(system);
        // The systems are listed by hand and no frame is run, so the budgets checked below come
        // from the call to DistributeCollisionBudget alone.
        system.AddToUpdateList();
        systems.push_back(&system);
    }
    ParticleSystem::DistributeCollisionBudget();
    // An equal share is 256 / 3 = 85. The first system needs only 10, the other two take 85 each,
    // and 256 - 180 = 76 rays are left. The second still wants 115, so it gets all 76 and ends at
    // 161; nothing remains for the third. The three add up to 256 again.
    EXPECT_EQ(systems[0]->collisionBudget, 10);
    EXPECT_EQ(systems[1]->collisionBudget, 161);
    EXPECT_EQ(systems[2]->collisionBudget, 85);

    // Low quality tests on every fifth frame, counted afresh when the quality changes.
    for (ParticleSystem* system : systems)
        system->GetCollisionModule().enabled = false;
    ParticleSystem& low = *systems[0];
    low.GetCollisionModule().enabled = true;
    low.GetCollisionModule().quality = 2;
    std::vector<bool> tested;
    // Ten calls cover two full periods, so the pattern shows both the first wait of four frames
    // and that the counter starts over after a test.
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleSystem::DistributeCollisionBudget();
        tested.push_back(low.collisionBudget > 0);
    }
    EXPECT_EQ(tested, (std::vector<bool>{false, false, false, false, true, false, false, false, false, true}));
    quality.Uninstall();
}

// A frame longer than the remaining delay uses up the delay and simulates only the rest: 2 s
// against 1.5 s leaves 0.5 s. A shorter frame simulates nothing and only lowers the delay, 1.5 - 1
// = 0.5.
TEST_F(FrameFixture, TheStartDelayIsSpentBeforeTheCycleBegins)
{
    struct Case
    {
        float frame;
        float simulated;
        float delayLeft;
    };
    const Case cases[] = {{2.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.5f}};
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem();
        system.GetMainParameters().startDelay.SetScalar(1.5f);
        system.Play(false);
        system.Update(system.GetStore(), false, false, 0, c.frame);
        const ParticleSystemPlayState& state = system.GetPlayState();
        // The played time may fall short by part of a step, because only whole steps are
        // simulated, hence the wide tolerance. The delay is a plain subtraction and is checked
        // closely.
        EXPECT_NEAR(state.time, c.simulated, 0.03f) << c.frame;
        EXPECT_NEAR(state.startDelayRemaining, c.delayLeft, 1e-6f) << c.frame;
    }
    // A restarted simulation spends the delay once.
    ParticleSystem& system = MakeSystem();
    system.GetMainParameters().looping = false;
    system.GetMainParameters().startDelay.SetScalar(1.5f);
    system.Simulate(2.0f, true);
    EXPECT_NEAR(system.GetPlayState().time, 0.5f, 0.021f);
}

TEST_F(FrameFixture, ASimulationStartBeyondSinglePrecisionIsRefusedNotSteppedForEver)
{
    ParticleSystem& system = MakeSystem();
    system.GetMainParameters().prewarm = true;
    // Near 1e9 neighbouring single-precision values lie 64 apart, so adding or subtracting a 5 s
    // cycle changes nothing and a loop advancing by cycles would never reach its end. The function
    // must return false and log instead.
    system.GetInitialModule().startLifetime.SetScalar(1e9f);
    LogCapture log;
    float simulated = 0.0f;
    EXPECT_FALSE(system.ComputeSimulationStart(0.0f, simulated));
    EXPECT_NE(log.Text().find("Precision issue while prewarming particle system"), std::string::npos);
    // An ordinary lifetime starts a prewarm one lifetime before the end of a cycle.
    system.GetInitialModule().startLifetime.SetScalar(2.0f);
    ASSERT_TRUE(system.ComputeSimulationStart(0.0f, simulated));
    // With a 5 s cycle and a 2 s lifetime the simulation starts at 5 - 2 = 3 s and has 2 s to run.
    // Particles born any earlier would be dead by the end of the cycle.
    EXPECT_FLOAT_EQ(simulated, 2.0f);
    EXPECT_FLOAT_EQ(system.GetPlayState().time, 3.0f);
}

// A looping cycle of 5 s emitting 10 a second, each particle living 2 s.
ParticleSystem& MakeEmitter(FrameFixture& fixture, bool looping, bool prewarm)
{
    ParticleSystem& system = fixture.MakeSystem();
    system.GetEmissionModule().enabled = true;
    system.GetEmissionModule().rate.SetScalar(10.0f);
    system.GetInitialModule().startLifetime.SetScalar(2.0f);
    system.GetMainParameters().looping = looping;
    system.GetMainParameters().prewarm = prewarm;
    return system;
}

TEST_F(FrameFixture, APrewarmedLoopShowsTheLastLifetimeOfACycleAtItsFirstFrame)
{
    // The same emitter without looping has the prewarm flag set too, yet it must start empty.
    ParticleSystem& once = MakeEmitter(*this, false, true);
    once.Play(true);
    EXPECT_EQ(once.GetParticleCount(), 0u); // prewarm needs a loop

    ParticleSystem& loop = MakeEmitter(*this, true, true);
    loop.Play(true);
    EXPECT_TRUE(loop.IsProcedural());
    // The prewarm runs from 3 s to the end of the 5 s cycle, which is the start of the next one,
    // so the clock reads exactly 0.
    EXPECT_EQ(loop.GetPlayState().time, 0.0f);
    EXPECT_TRUE(loop.GetPlayState().playing);
    const ParticleStore& store = loop.GetStore();
    // Ten particles a second over a life of 2 s keep about 20 alive; one more or less is allowed
    // for births and deaths that fall on the edge of the window.
    ASSERT_GE(store.GetParticleCount(), 19u);
    EXPECT_LE(store.GetParticleCount(), 21u);
    for (size_t i = 0; i < store.GetParticleCount(); ++i)
        EXPECT_LE(store.agePercent[i], 100.0f) << i;
}

TEST_F(FrameFixture, ACulledLoopCatchesUpTheRemainderOfItsCycles)
{
    struct Case
    {
        double invisible;
        float caughtUp;
    };
    const Case cases[] = {{20.0, 0.0f}, {22.0, 2.0f}};
    // Thirty updates of one second each bring game time far enough that a cull time 22 s in the
    // past still lies after the start of the clock.
    time->SetCaptureFramerate(1);
    for (int frame = 0; frame < 30; ++frame)
        time->Update();
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeEmitter(*this, true, false);
        system.Play(false);
        ASSERT_TRUE(system.IsProcedural());
        system.Cull();
        ASSERT_EQ(system.updateListIndex, -1);
        ParticleSystemPlayState& state = system.GetPlayState();
        // Culling has just taken the system off the list; backdating its cull time imitates a long
        // absence without running those frames.
        state.cullTime = time->GetCurTime() - c.invisible;
        state.time = 1.0f;
        system.OnBecameVisible();
        EXPECT_FALSE(state.culled);
        // Whole cycles of 5 s leave a loop as it was, so only the remainder is caught up: 20 s
        // leaves 0 and the time stays at 1, while 22 s leaves 2 and it moves on to 3.
        EXPECT_NEAR(state.time, 1.0f + c.caughtUp, 0.021f) << c.invisible;
        EXPECT_GE(system.updateListIndex, 0);
    }
}

// The culling test above asserts that the same emitter is procedural when no renderer link is set,
// so the render mode reported by this link is what makes the difference here.
TEST_F(FrameFixture, AStretchedSystemIsNeverProceduralNorCulled)
{
    ParticleRendererLink link;
    link.query = [](const ParticleSystem&, ParticleRendererInfo& out) {
        out.renderMode = 1;
        out.inScene = true;
        return true;
    };
    ParticleSystem::SetRendererLink(link);
    ParticleSystem& system = MakeEmitter(*this, true, false);
    system.Play(false);
    EXPECT_FALSE(system.IsProcedural());
    system.OnBecameInvisible();
    EXPECT_FALSE(system.GetPlayState().culled);
}

// The link's callbacks capture nothing, so the box they receive is passed to the test through this
// variable.
AABB s_RendererBounds;

TEST_F(FrameFixture, TheRendererTakesTheWorldBoxAndItFollowsAMovedTransform)
{
    ParticleRendererLink link;
    link.query = [](const ParticleSystem&, ParticleRendererInfo& out) {
        out.pivotExtent = 0.5f;
        return true;
    };
    link.setWorldBounds = [](ParticleSystem&, const AABB& bounds) { s_RendererBounds = bounds; };
    ParticleSystem::SetRendererLink(link);
    ParticleSystem& system = MakeSystem();
    system.GetInitialModule().startSize.SetScalar(1.0f);
    system.GetGameObject().GetTransform().SetPosition(Vector3f(3, 0, 0));
    AddResting(system);
    AddResting(system);
    system.GetStore().position[1] = Vector3f(2, 0, 0);
    system.GetPlayState().proceduralBlocked = true; // hand-made particles, as scripts set them
    Frame();
    // The particles' box, a margin of 0.71 × the start size and the pivot, moved to the emitter.
    EXPECT_NEAR(s_RendererBounds.m_Center.x, 4.0f, 1e-5f);
    EXPECT_NEAR(s_RendererBounds.m_Extent.x, 1.0f + 0.71f + 0.5f, 1e-5f);
    EXPECT_NEAR(s_RendererBounds.m_Extent.y, 0.71f + 0.5f, 1e-5f);
    // No frame runs after this move: the change of the transform alone must send the renderer a
    // new box.
    system.GetGameObject().GetTransform().SetPosition(Vector3f(3, 5, 0));
    EXPECT_NEAR(s_RendererBounds.m_Center.y, 5.0f, 1e-5f);
}

TEST_F(FrameFixture, ARecordedBatchNeverTakesTheStoreBeyondItsLimit)
{
    ParticleSystem& system = MakeSystem();
    system.GetInitialModule().maxNumParticles = 5;
    // The limit of 5 counts across batches: 3 fit, the next 4 are cut to the 2 places left, and
    // the last one finds no room and is not recorded at all, so two batches remain.
    system.RecordProceduralEmission(3, 3, 0.1f, 0.02f);
    system.RecordProceduralEmission(4, 4, 0.2f, 0.02f);
    system.RecordProceduralEmission(1, 1, 0.3f, 0.02f);
    const auto& batches = system.GetPlayState().proceduralBatches;
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].count, 2);
}

TEST_F(FrameFixture, SubEmitterChainsThatLoopEnd)
{
    ParticleSystem& a = MakeSystem();
    ParticleSystem& b = MakeSystem();
    a.GetInitialModule().startLifetime.SetScalar(1.0f);
    b.GetInitialModule().startLifetime.SetScalar(2.0f);
    for (ParticleSystem* system : {&a, &b})
        system->GetSubModule().enabled = true;
    // The two systems name each other, in different slots, which closes the loop. Each one's life
    // counts once: 1 + 2 = 3 s starting from a, and 2 + 1 = 3 s starting from b. Without a stop at
    // a system already on the path, the search would never return.
    a.GetSubModule().subEmitters[0] = PPtr<ParticleSystem>(b.GetInstanceID());
    b.GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(a.GetInstanceID());
    EXPECT_FLOAT_EQ(a.GetMaxSubEmitterLifetime(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(b.GetMaxSubEmitterLifetime(2.0f), 3.0f);
}

TEST_F(FrameFixture, AFinishedOnceThroughSystemLeavesTheList)
{
    ParticleSystem& system = MakeEmitter(*this, false, false);
    system.GetMainParameters().lengthInSec = 0.2f;
    system.GetInitialModule().startLifetime.SetScalar(0.1f);
    system.GetEmissionModule().rate.SetScalar(100.0f);
    system.Play(false);
    bool emitted = false;
    // Emission lasts 0.2 s and the last particle 0.1 s more, about nine frames of 1/30 s. The
    // bound of 30 only keeps a system that never finishes from hanging the test.
    for (int frame = 0; frame < 30 && system.updateListIndex >= 0; ++frame)
    {
        Frame();
        // Remembered because a system that left the list without ever emitting would also pass the
        // two checks after the loop.
        emitted = emitted || system.GetParticleCount() > 0;
    }
    EXPECT_TRUE(emitted);
    EXPECT_EQ(system.updateListIndex, -1);
    EXPECT_FALSE(system.GetPlayState().playing);
}

// Systems with forces, limits and wind-free motion updated as jobs on workers, however few
// particles they hold.
struct WorkerFixture : FrameFixture
{
    // With a threshold of 0 even a system with a single particle goes to a worker. The setter
    // hands back the former value, which the destructor restores because the setting is shared by
    // all systems.
    WorkerFixture() : minParticlesForJobs(ParticleSystem::SetMinParticlesForJobsForTesting(0)) {}
    ~WorkerFixture() override { ParticleSystem::SetMinParticlesForJobsForTesting(minParticlesForJobs); }

    const size_t minParticlesForJobs;

    void MakeSystems(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ParticleSystem& system = MakeEmitter(*this, true, false);
            // Each system gets a fixed seed of its own, and the modules are reseeded from it
            // before Play. Without this the random streams could differ between runs, and a
            // bitwise comparison would fail for reasons unrelated to the number of workers.
            system.GetMainParameters().randomSeed = uint32_t(1000 + i);
            system.GetEmissionModule().rate.SetScalar(40.0f + float(i));
            system.GetShapeModule().enabled = true;
            system.GetInitialModule().startSpeed.SetScalar(3.0f);
            ForceModule& force = system.GetForceModule();
            force.enabled = true;
            force.x.SetScalar(0.5f);
            force.y.SetScalar(-2.0f);
            force.z.SetScalar(0.25f);
            ClampVelocityModule& clamp = system.GetClampVelocityModule();
            clamp.enabled = true;
            // The start speed of 3 is above this limit of 2.5, so clamping has work to do from a
            // particle's birth.
            clamp.magnitude.SetScalar(2.5f);
            clamp.dampen = 0.5f;
            system.GetInitialModule().ResetSeed(system.GetMainParameters());
            system.GetEmissionModule().ResetSeed(system.GetMainParameters());
            system.GetShapeModule().ResetSeed(system.GetMainParameters());
            system.Play(false);
        }
    }
    // Writes six floats per particle and then the system's count, so that runs which share out the
    // same total differently among the systems still compare as different.
    std::vector<float> Snapshot()
    {
        std::vector<float> out;
        for (GameObject* gameObject : objects)
        {
            const ParticleStore& store = gameObject->QueryComponent<ParticleSystem>()->GetStore();
            for (size_t i = 0; i < store.GetParticleCount(); ++i)
                for (const Vector3f& v : {store.position[i], store.velocity[i]})
                    out.insert(out.end(), {v.x, v.y, v.z});
            out.push_back(float(store.GetParticleCount()));
        }
        return out;
    }
};

TEST_F(WorkerFixture, AnyNumberOfWorkersGivesTheSameParticles)
{
    std::vector<std::vector<float>> runs;
    for (uint32_t workers : {1u, 2u, 8u})
    {
        CreateJobSystemWithWorkerCount(workers, "Particles", "Particle worker");
        MakeSystems(100);
        for (int frame = 0; frame < 300; ++frame)
            Frame();
        runs.push_back(Snapshot());
        // Each pass must end with no systems and no job system, because the next one creates its
        // own with another worker count. Clearing the list also keeps the fixture from destroying
        // these objects again.
        ParticleSystem::SyncJobs(true);
        for (GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject);
        objects.clear();
        DestroyJobSystem();
    }
    // Guards against a hollow success, since runs without particles would be equal too.
    ASSERT_GT(runs[0].size(), 1000u);
    for (size_t r = 1; r < runs.size(); ++r)
    {
        ASSERT_EQ(runs[r].size(), runs[0].size()) << r;
        // The comparison is bit for bit, without a tolerance: a different order of additions or of
        // random draws would already change the last digits.
        EXPECT_EQ(std::memcmp(runs[r].data(), runs[0].data(), runs[0].size() * sizeof(float)), 0) << r;
    }
}

std::thread::id s_MainThread;
// Atomic because, if jobs did query the renderer, several workers could count at the same moment.
std::atomic<int> s_QueriesOffTheMainThread{0};
float s_PivotExtent = 0.0f;

// The update job asks the renderer nothing: what it needs was taken before the jobs started.
TEST_F(WorkerFixture, TheJobReadsTheRendererAsThePreparationFoundIt)
{
    ParticleRendererLink link;
    link.query = [](const ParticleSystem&, ParticleRendererInfo& out) {
        if (std::this_thread::get_id() != s_MainThread)
            ++s_QueriesOffTheMainThread;
        out.pivotExtent = s_PivotExtent;
        return true;
    };
    ParticleSystem::SetRendererLink(link);
    s_MainThread = std::this_thread::get_id();
    s_QueriesOffTheMainThread = 0;
    CreateJobSystemWithWorkerCount(4, "Particles", "Particle worker");
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 16; ++i)
    {
        ParticleSystem& system = MakeSystem();
        system.GetInitialModule().startSize.SetScalar(1.0f);
        AddResting(system);
        system.GetPlayState().proceduralBlocked = true;
        system.AddToUpdateList();
        systems.push_back(&system);
    }
    for (int frame = 0; frame < 5; ++frame)
    {
        // The value is set again before each preparation, because the loop leaves it at 3 when it
        // ends a frame.
        s_PivotExtent = 0.5f;
        time->Update();
        ParticleSystem::BeginUpdateAll();
        s_PivotExtent = 3.0f; // a late-update script changes the renderer while the jobs run
        ParticleSystem::EndUpdateAll();
        // The margin of 0.71 and the prepared pivot of 0.5 give 1.21. Had the value been read
        // again after the preparation, the result would be 3.71.
        for (ParticleSystem* system : systems)
            EXPECT_NEAR(system->GetPlayState().boundsMax.x, 0.71f + 0.5f, 1e-5f) << frame;
    }
    EXPECT_EQ(s_QueriesOffTheMainThread.load(), 0);
    ParticleSystem::SyncJobs(true);
    for (GameObject* gameObject : objects)
        DestroyObjectHighLevel(gameObject);
    objects.clear();
    DestroyJobSystem();
}

// What late-update scripts do to the renderers beside running jobs: components added and removed
// (the list reallocates), renderers disabled, their settings written, renderers destroyed.
TEST_F(WorkerFixture, LateUpdateScriptsMayChangeAndDestroyRenderersWhileTheJobsRun)
{
    ParticleSystemRenderer::InitializeClass(); // the link to the real renderers
    CreateJobSystemWithWorkerCount(4, "Particles", "Particle worker");
    MakeSystems(16);
    // MakeSystem asks only for a transform and a particle system, so the renderer written to here
    // comes along with the system.
    for (GameObject* gameObject : objects)
        gameObject->QueryComponent<ParticleSystemRenderer>()->GetSettings().renderMode = kParticleRenderStretched;
    for (int frame = 0; frame < 12; ++frame)
    {
        time->Update();
        ParticleSystem::BeginUpdateAll();
        for (size_t i = 0; i < objects.size(); ++i)
        {
            GameObject& gameObject = *objects[i];
            // Each object gains a component on even frames and loses it again on odd ones, so its
            // component list changes in every frame while jobs may be running.
            if (Component* added = gameObject.QueryComponent<MeshFilter>())
                DestroyObjectHighLevel(added);
            else
                AddComponent(gameObject, MeshFilter::kClassID);
            // The renderer is looked up anew each frame, since it may have been destroyed in an
            // earlier one; from then on only the component swap above continues for that object.
            auto* renderer = gameObject.QueryComponent<ParticleSystemRenderer>();
            if (renderer == nullptr)
                continue;
            // Spreads the destruction over frames 4 to 11, two objects at a time: 0 and 8 go in
            // frame 4, 7 and 15 in frame 11. The loop has 12 frames, so no renderer is left at the
            // end, as the checks below expect.
            if (frame == 4 + int(i % 8))
            {
                DestroyObjectHighLevel(renderer);
                continue;
            }
            renderer->SetEnabled(frame % 2 == 0);
            renderer->GetSettings().pivot = Vector3f(float(frame), 0, 0);
            renderer->GetSettings().renderMode = frame % 2 == 0 ? kParticleRenderStretched : kParticleRenderBillboard;
        }
        ParticleSystem::EndUpdateAll();
    }
    for (GameObject* gameObject : objects)
    {
        const ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
        EXPECT_EQ(gameObject->QueryComponent<ParticleSystemRenderer>(), nullptr);
        EXPECT_GT(system.GetParticleCount(), 0u);
        // Losing the renderer must not stop a system: it still holds particles and is still
        // listed.
        EXPECT_GE(system.updateListIndex, 0);
    }
    ParticleSystem::SyncJobs(true);
    for (GameObject* gameObject : objects)
        DestroyObjectHighLevel(gameObject);
    objects.clear();
    DestroyJobSystem();
}

TEST_F(WorkerFixture, ASystemDestroyedWhileItsJobRunsIsCollectedFirst)
{
    CreateJobSystemWithWorkerCount(2, "Particles", "Particle worker");
    MakeSystems(8);
    // One whole frame first, so that the systems have already been through an update when the next
    // one is interrupted.
    Frame();
    time->Update();
    ParticleSystem::BeginUpdateAll();
    GameObject* doomed = objects[3];
    ParticleSystem* system = doomed->QueryComponent<ParticleSystem>();
    ASSERT_GE(system->updateListIndex, 0);
    // Taken out of the list before it is destroyed, so that neither the cleanup below nor the
    // fixture touches it again.
    objects.erase(objects.begin() + 3);
    DestroyObjectHighLevel(doomed);
    const dynamic_array<ParticleSystem*>& list = *ParticleSystem::GetUpdateList();
    // The pointer is dangling by now and serves only as an address to compare. An entry left in
    // the list would be followed by EndUpdateAll.
    EXPECT_EQ(std::find(list.begin(), list.end(), system), list.end());
    ParticleSystem::EndUpdateAll();
    // The reference shows the live list, so this checks that the other seven systems stayed listed
    // after the frame was completed.
    EXPECT_EQ(list.size(), objects.size());
    ParticleSystem::SyncJobs(true);
    for (GameObject* gameObject : objects)
        DestroyObjectHighLevel(gameObject);
    objects.clear();
    DestroyJobSystem();
}
} // namespace
