// The GI kit's update manager in null mode: systems and probe sets stepped on worker threads, the
// staged outputs, the command ring (queued and immediate), lights, environments, shutdown and
// release.
#include "Platform/GIKit/UpdateManager.h"
#include "Tests/Platform/GIKit/GIKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;
using gikit_test::ThreadPerTaskGroup;

// Outputs go into rows of 4 x 2 texels at a pitch of 24 bytes, so the pitch's tail shows what the
// solver must leave alone.
struct Outputs
{
    // Four texels of 4 bytes fill the first 16 of the 24 bytes, so bytes 16 to 23 of a row are the
    // tail.
    static constexpr int32_t kPitch = 24;
    std::vector<uint8_t> memory[Kit::kMaxOutputs];
    Outputs()
    {
        // Two rows of 24 bytes make 48 per output. The fill must not be zero: the null solver
        // writes zeros, and only a different value tells a written byte from an untouched one.
        for (auto& m : memory)
            m.assign(kPitch * 2, 0xAB);
    }
};

// Sends a system's output textures into the test's own buffers and counts the post-update calls.
// It borrows the Outputs, which must live as long as the system can still be stepped.
class TestSystem : public Kit::CpuSystem
{
public:
    explicit TestSystem(Outputs* outputs) : m_Outputs(outputs) {}
    Kit::IGpuTexture* CreateOutputTexture(int32_t index, int32_t type) override
    {
        // The updater writes straight into the buffer for this index, so a test can read the bytes
        // without going through the texture. The index is used unchecked and must be below
        // kMaxOutputs.
        return new gikit_test::MemoryTexture(new gikit_test::MemoryTextureUpdater(m_Outputs->memory[index].data(), Outputs::kPitch, type));
    }
    void OnPostUpdate() override { ++postUpdates; }
    int postUpdates = 0;

private:
    Outputs* m_Outputs;
};

// Overrides the factory behind AllocateSystem so that each system it makes is a TestSystem. That
// is what makes the static_cast to TestSystem in the first test valid.
class TestManager : public Kit::MultithreadCpuUpdateManager
{
public:
    TestManager(const Kit::UpdateManagerProperties& properties, Outputs* outputs)
        : MultithreadCpuUpdateManager(properties, nullptr), m_Outputs(outputs)
    {
    }
    Kit::CpuSystem* CreateSystemObject() override { return Geo::GeoNew<TestSystem>(m_Outputs); }

private:
    Outputs* m_Outputs;
};

// The 4 x 2 size has to match the buffers in Outputs. The id alone tells two cores apart, as the
// second half of the GUID is always 1.
Kit::RadSystemCore MakeCore(uint64_t id, uint32_t outputs)
{
    Kit::RadSystemCore core;
    core.guid = {id, 1};
    core.outputWidth = 4;
    core.outputHeight = 2;
    core.outputCount = outputs;
    return core;
}

// Owns the buffers and the release counter, while the manager and the group only point at them.
// The destructor's body runs before any member is destroyed, so the manager is released while both
// are still alive.
struct Fixture
{
    explicit Fixture(bool queue = true, int32_t threads = 2)
    {
        // The fixture never deletes the group. Releasing the manager releases it, and the group
        // reports that through groupReleases.
        group = new ThreadPerTaskGroup(threads, &groupReleases);
        Kit::UpdateManagerProperties properties;
        properties.threadGroup = group;
        properties.queueCommands = queue;
        properties.solver = Kit::SolverMode::kNull;
        manager = Geo::GeoNew<TestManager>(properties, &outputs);
    }
    ~Fixture()
    {
        // Null when a test has released the manager itself.
        if (manager)
            manager->Release();
    }
    Outputs outputs;
    int groupReleases = 0;
    ThreadPerTaskGroup* group;
    TestManager* manager;
};

TEST(GIKitUpdateManager, AStepOnTwoWorkersZeroesEveryOutputAndSetsItsFlag)
{
    Fixture f;
    // Creating the manager is enough to start the group; no update has run yet.
    EXPECT_EQ(f.group->starts, 1);
    Kit::RadSystemCore core = MakeCore(1, 2);
    Kit::BaseSystem* system = f.manager->AllocateSystem(&core, nullptr, nullptr, 1);
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(f.manager->EnqueueAddSystem(system));
    EXPECT_FALSE(f.manager->EnqueueAddSystem(system)) << "a GUID already added";
    f.manager->Update();
    f.manager->FlushCommands();

    // The worker holds the very object that was allocated, not a copy, so the pointers can be
    // compared.
    auto* added = static_cast<TestSystem*>(f.manager->GetWorker().FindSystem(core.guid));
    ASSERT_EQ(added, system);
    for (int32_t output = 0; output < 2; ++output)
    {
        EXPECT_TRUE(added->IsOutputUpdated(output)) << output;
        // Walks the whole pitch and not only the texels: at y = 1, x = 16 the index is 40, a tail
        // byte that must still be 0xAB.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < Outputs::kPitch; ++x)
                EXPECT_EQ(f.outputs.memory[output][size_t(y * Outputs::kPitch + x)], x < 16 ? 0 : 0xAB)
                    << output << " " << x << "," << y;
    }
    EXPECT_FALSE(added->IsOutputUpdated(2));
    EXPECT_EQ(f.outputs.memory[2][0], 0xAB) << "the core has two outputs";
    EXPECT_EQ(added->postUpdates, 1);
    EXPECT_EQ(f.group->executions, 1);
    // Two distinct ids show that both workers took part, and the next check that the calling
    // thread did none of the work.
    EXPECT_EQ(f.group->threadIds.size(), 2u);
    EXPECT_EQ(f.group->threadIds.count(std::this_thread::get_id()), 0u);
}

TEST(GIKitUpdateManager, AProbeSetGetsZeroHarmonicsInEveryRecordOnce)
{
    Fixture f(true, 3);
    Kit::RadProbeSetCore core;
    core.guid = {5, 5};
    core.probeCount = 2;
    core.coefficientCount = 9;
    // Two probes of 9 x 3 floats take 54 entries, and the 55th is a guard. NaN compares unequal to
    // everything, so an entry the solver skipped cannot pass for zero.
    std::vector<float> records(2 * 27 + 1, NAN);
    float positions[8] = {};
    // Refused because it asks for 10 coefficients where the core has 9; the next call is refused
    // for its null output.
    EXPECT_EQ(f.manager->AllocateProbeSet(&core, 0, positions, 10, records.data()), nullptr);
    EXPECT_EQ(f.manager->AllocateProbeSet(&core, 0, positions, 9, nullptr), nullptr);
    Kit::BaseProbeSet* probeSet = f.manager->AllocateProbeSet(&core, 0, positions, 9, records.data());
    ASSERT_NE(probeSet, nullptr);
    ASSERT_TRUE(f.manager->EnqueueAddProbeSet(probeSet));
    EXPECT_FALSE(probeSet->TakeNewOutput());
    // No flush is needed here: Update carries out the queued add before it steps the probe set.
    f.manager->Update();
    for (size_t i = 0; i < 54; ++i)
        EXPECT_EQ(records[i], 0.0f) << i;
    EXPECT_TRUE(std::isnan(records[54])) << "past the last record";
    // Taking the flag clears it, so one update is reported once.
    EXPECT_TRUE(probeSet->TakeNewOutput());
    EXPECT_FALSE(probeSet->TakeNewOutput());
}

TEST(GIKitUpdateManager, QueuedCommandsWaitForTheFlushImmediateOnesDoNot)
{
    for (bool queue : {true, false})
    {
        Fixture f(queue);
        Kit::PointLight point;
        point.range = 3;
        Kit::DirectionalLight sun;
        const Geo::GeoGuid pointGuid{1, 2};
        const Geo::GeoGuid sunGuid{3, 4};
        ASSERT_TRUE(Kit::EnqueueUpdateLight(*f.manager, pointGuid, point));
        ASSERT_TRUE(Kit::EnqueueUpdateLight(*f.manager, sunGuid, sun));
        Kit::WorkerProperties properties;
        properties.mode = 2;
        f.manager->EnqueueSetWorkerProperties(properties);
        // Six faces of 2 x 2 texels with 4 floats each give 96 values, so index 95, checked below,
        // is the last one copied.
        const std::vector<float> faces(6 * 2 * 2 * 4, 0.5f);
        ASSERT_TRUE(f.manager->EnqueueSetEnvironment({8, 0}, 2, faces.data()));
        EXPECT_FALSE(f.manager->EnqueueSetEnvironment({8, 0}, 0, faces.data()));

        Kit::MultithreadCpuWorker& worker = f.manager->GetWorker();
        EXPECT_EQ(worker.GetLightCount(), queue ? 0u : 2u) << queue;
        // Two lights, the worker properties and one environment make 4 signals. The environment of
        // size 0 was refused before it reached the ring.
        EXPECT_EQ(worker.GetSignalCount(), queue ? 4u : 0u) << queue;
        // With immediate commands there is nothing left to flush, but the call lets both modes
        // share the checks below.
        f.manager->FlushCommands();
        ASSERT_EQ(worker.GetLightCount(), 2u);
        const Kit::SolverLight* stored = worker.FindLight(pointGuid);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->type, Kit::PointLight::kType);
        float range = 0;
        // The description is raw bytes with the range at offset 52; memcpy reads a float from it
        // without alignment or aliasing trouble.
        std::memcpy(&range, stored->description + 52, 4);
        EXPECT_EQ(range, 3.0f);
        EXPECT_EQ(stored->flags.directional, 0);
        EXPECT_EQ(worker.FindLight(sunGuid)->flags.directional, 1);
        EXPECT_EQ(worker.FindLight(sunGuid)->flags.enabled, 1);
        EXPECT_EQ(worker.FindLight(sunGuid)->flags.count, 1);
        EXPECT_EQ(worker.GetWorkerProperties().mode, 2);
        ASSERT_NE(worker.FindEnvironment({8, 0}), nullptr);
        EXPECT_EQ(worker.FindEnvironment({8, 0})->faces[95], 0.5f);

        f.manager->EnqueueRemoveLight(pointGuid);
        f.manager->EnqueueRemoveEnvironment({8, 0});
        f.manager->FlushCommands();
        EXPECT_EQ(worker.GetLightCount(), 1u);
        EXPECT_EQ(worker.FindEnvironment({8, 0}), nullptr);
    }
}

TEST(GIKitUpdateManager, TheRingKeepsTheOrderOfCommandsAcrossItsBlocks)
{
    Fixture f;
    Kit::PointLight light;
    const Geo::GeoGuid guid{1, 1};
    // Far more than one block's worth of commands, each setting the same light's range.
    const int commands = int(Kit::CommandRing::kBlockBytes / 64) * 3;
    for (int i = 0; i < commands; ++i)
    {
        light.range = float(i);
        ASSERT_TRUE(Kit::EnqueueUpdateLight(*f.manager, guid, light));
    }
    // Equal counts show that commands for one light are neither merged nor dropped while they
    // wait.
    EXPECT_EQ(f.manager->GetWorker().GetCommandRing().GetCommittedCount(), size_t(commands));
    f.manager->FlushCommands();
    float range = 0;
    std::memcpy(&range, f.manager->GetWorker().FindLight(guid)->description + 52, 4);
    // Only commands run in the order they were queued leave the last range in place.
    EXPECT_EQ(range, float(commands - 1));
    EXPECT_TRUE(f.manager->GetWorker().GetCommandRing().IsEmpty());
    EXPECT_EQ(f.manager->GetWorker().GetCommandRing().Reserve(Kit::CommandRing::kMaxCommandBytes + 1), nullptr);
}

TEST(GIKitUpdateManager, ParametersCountersRemovalShutdownAndRelease)
{
    Fixture f;
    Kit::RadSystemCore core = MakeCore(2, 1);
    Kit::BaseSystem* system = f.manager->AllocateSystem(&core, nullptr, nullptr, 1);
    ASSERT_TRUE(f.manager->EnqueueAddSystem(system));
    // Queued after the add, so the system is already known to the worker when this command runs.
    f.manager->EnqueueSetSystemEnvironment(core.guid, {0, 8});
    f.manager->Update();
    EXPECT_EQ(system->GetEnvironmentGuid(), (Geo::GeoGuid{0, 8}));
    EXPECT_TRUE(system->IsEnvironmentChanged());
    // The counter is 0 after the first update and -1 after a reset, so 0 does not mean that
    // nothing has run.
    EXPECT_EQ(system->GetUpdateCounter(), 0);
    f.manager->EnqueueResetUpdateCounters();
    f.manager->FlushCommands();
    EXPECT_EQ(system->GetUpdateCounter(), -1);

    f.manager->EnqueueRemoveSystem(core.guid);
    f.manager->FlushCommands();
    EXPECT_EQ(f.manager->GetWorker().GetSystemCount(), 0u);
    // The GUID may come again once removed.
    Kit::BaseSystem* again = f.manager->AllocateSystem(&core, nullptr, nullptr, 1);
    EXPECT_TRUE(f.manager->EnqueueAddSystem(again));
    EXPECT_EQ(f.manager->AllocateSystem(nullptr, nullptr, nullptr, 1), nullptr);

    // The second add is still queued at this point; shutting down must leave no system behind all
    // the same.
    f.manager->ShutdownWorker();
    EXPECT_EQ(f.group->stops, 1);
    EXPECT_EQ(f.manager->GetWorker().GetSystemCount(), 0u);
    f.manager->Release();
    // Keeps the fixture's destructor from releasing the manager a second time.
    f.manager = nullptr;
    EXPECT_EQ(f.groupReleases, 1);
}

} // namespace
