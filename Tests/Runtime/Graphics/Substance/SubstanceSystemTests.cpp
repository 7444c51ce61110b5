/*
 * Drives a whole SubstanceSystem, with its worker thread on one side and the test acting as the
 * main thread on the other. Commands queued with AppendOutgoing reach the worker when
 * UpdateProceduralMaterials hands the batch over; results and error reports come back through a
 * second queue that an update works off. The test jobs play the engine around it, so a test
 * decides which materials and textures are alive and what the worker's computation does. Queued
 * work moves only when the main thread updates, and several tests hold back updates to look at the
 * state in between.
 */
#include "Platform/TextureKit/RecordingKit.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace TK = Mirel::TextureKit;

namespace
{
// The caller hands the raw pointer on with a command. It is deleted in DestroySnapshot, wherever
// the command ends up.
ProceduralMaterialData* NewSnapshot(int32_t materialID)
{
    auto* snapshot = new ProceduralMaterialData;
    snapshot->instanceID = materialID;
    return snapshot;
}

// Materials and textures by id, as live or gone as a test says; records what the system asks.
class TestJobs : public SubstanceJobs
{
public:
    std::set<int32_t> liveMaterials;
    std::set<int32_t> liveTextures;
    // Plain vectors without a lock, so tests read them on the thread that runs the updates, after
    // an update or once idle.
    std::vector<int32_t> uploads;
    std::vector<int32_t> decrements;
    std::vector<int32_t> applied;
    std::atomic<int32_t> destroyed{0};
    std::atomic<int32_t> computations{0};
    std::atomic<int32_t> mainThreadCalls{0};
    // The worker's share of a computation; by default none.
    std::function<bool(ProceduralMaterialData&)> compute;

    const char* GetMaterialName(int32_t materialID) override
    {
        ++mainThreadCalls;
        return liveMaterials.count(materialID) != 0 ? "Rock" : nullptr;
    }
    bool DecrementPendingGenerations(int32_t materialID) override
    {
        // Recorded before the check for life, so a call for a destroyed material would show up
        // too.
        decrements.push_back(materialID);
        return liveMaterials.count(materialID) != 0;
    }
    void ReleaseFirstResultsHold(int32_t) override {}
    bool UploadResult(int32_t textureID, const SubstanceOutputResult&) override
    {
        if (liveTextures.count(textureID) == 0)
            return false;
        uploads.push_back(textureID);
        return true;
    }
    bool UpdateAnimatedTime(int32_t materialID, float) override { return liveMaterials.count(materialID) != 0; }
    void ApplySnapshot(ProceduralMaterialData* snapshot, bool) override
    {
        // The id has to be read first, since the snapshot is deleted on the next line.
        applied.push_back(snapshot->instanceID);
        DestroySnapshot(snapshot);
    }
    void QueueFromWorker(int32_t) override {}
    bool ReadImageInput(int32_t, int32_t, SubstanceImage&) override { return false; }
    int32_t GetSnapshotMaterial(const ProceduralMaterialData& snapshot) override
    {
        return snapshot.instanceID;
    }
    LinkedSubstanceData* GetSnapshotHolder(const ProceduralMaterialData& snapshot) override
    {
        return snapshot.holder;
    }
    void DestroySnapshot(ProceduralMaterialData* snapshot) override
    {
        ++destroyed;
        delete snapshot;
    }
    void PackSnapshots(std::vector<ProceduralMaterialData*>& list) override
    {
        for (ProceduralMaterialData* snapshot : list)
            DestroySnapshot(snapshot);
    }
    bool StartComputation(ProceduralMaterialData& snapshot) override
    {
        // Counted before the callback runs, so a test can see that the worker is inside a
        // computation that has not returned yet.
        ++computations;
        return compute ? compute(snapshot) : true;
    }
};

SubstanceCommand Command(int32_t type)
{
    SubstanceCommand command;
    command.type = type;
    return command;
}

SubstanceCommand Generate(int32_t materialID)
{
    SubstanceCommand command = Command(kSubstanceGenerate);
    command.snapshot = NewSnapshot(materialID);
    return command;
}

SubstanceCommand Result(int32_t materialID, int32_t textureID)
{
    SubstanceCommand command = Command(kSubstanceResult);
    command.output.materialID = materialID;
    command.output.textureID = textureID;
    // Two by two texels of 4 bytes make 16. The memory comes from the system's own allocator
    // because the system frees it, whether or not the texture still exists.
    command.output.result.pixels = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(16, 16));
    command.output.result.width = 2;
    command.output.result.height = 2;
    return command;
}

class SubstanceSystemTest : public testing::Test
{
protected:
    // Frames until idle, failing after a few seconds rather than hanging.
    bool RunUntilIdle(double seconds = 3.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The update comes before the idle check, as it is what hands commands to the worker
            // and works off what came back. The short sleep lets the worker run.
            UpdateProceduralMaterials(&system, true);
            if (!system.IsBusy())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // The system is built on kit and jobs, so it is declared last and destroyed first.
    TK::RecordingKit kit;
    TestJobs jobs;
    SubstanceSystem system{kit, jobs};
};
} // namespace

TEST_F(SubstanceSystemTest, ABatchOfMoreThan32CommandsReleasesItsStorage)
{
    struct Case
    {
        size_t commands;
        bool keeps;
    };
    // The border lies between 32 and 33: up to 32 commands the emptied batch keeps its capacity
    // for the next use, with 33 it gives the memory back.
    for (const Case c : {Case{32, true}, Case{33, false}, Case{1, true}})
    {
        SCOPED_TRACE(c.commands);
        SubstanceCommandBatch batch(kMemSubstance);
        for (size_t i = 0; i < c.commands; ++i)
            batch.push_back(Command(kSubstanceNothing));
        system.RunSubstanceCommands(batch);
        EXPECT_EQ(batch.size(), 0u);
        EXPECT_EQ(batch.capacity() != 0, c.keeps);
    }
}

TEST_F(SubstanceSystemTest, ResultsOfGoneTexturesAndMaterialsAreFreedAndStillCounted)
{
    jobs.liveMaterials = {1};
    jobs.liveTextures = {10};
    system.PostToMainThread(Result(1, 10), true);
    system.PostToMainThread(Result(1, 11), true); // texture 11 was destroyed meanwhile
    system.PostToMainThread(Result(2, 20), true); // material 2 was destroyed meanwhile
    system.PostToMainThread(Result(2, 21), true);
    UpdateProceduralMaterials(&system, true);
    EXPECT_EQ(jobs.uploads, std::vector<int32_t>{10});
    // One call for material 1, although it had two results, one of them for a lost texture.
    // Material 2 is not asked at all, or 2 would be in the list.
    EXPECT_EQ(jobs.decrements, std::vector<int32_t>{1});
    // All four leave the count, uploaded or not; while one is outstanding no fence is issued.
    EXPECT_EQ(system.GetOutstandingResults(), 0);
    // All integrated: a fence follows, and with it the system goes idle.
    EXPECT_EQ(system.GetOutstandingFences(), 1);
    EXPECT_TRUE(RunUntilIdle());
}

TEST_F(SubstanceSystemTest, AnUpdateIntegratesAtMost40Materials)
{
    for (int32_t material = 1; material <= 41; ++material)
    {
        jobs.liveMaterials.insert(material);
        jobs.liveTextures.insert(material * 100);
        system.PostToMainThread(Result(material, material * 100), true);
    }
    UpdateProceduralMaterials(&system, true);
    // The 41st material waits for the next update. Until its result is in, one stays outstanding
    // and no fence is issued.
    EXPECT_EQ(jobs.uploads.size(), 40u);
    EXPECT_EQ(system.GetOutstandingResults(), 1);
    EXPECT_EQ(system.GetOutstandingFences(), 0);
    UpdateProceduralMaterials(&system, true);
    EXPECT_EQ(jobs.uploads.size(), 41u);
    // Texture 4100 belongs to material 41, so the one held back was the last posted.
    EXPECT_EQ(jobs.uploads.back(), 4100);
    EXPECT_TRUE(RunUntilIdle());
}

TEST_F(SubstanceSystemTest, AnErrorLineNamesTheMaterialOrINVALID)
{
    jobs.liveMaterials = {5};
    LogCapture log;
    // Reporting only queues the line. The name is looked up during the update, when material 5
    // answers with Rock and 6, being gone, becomes INVALID.
    system.ReportSubstanceError("Failed to start substance computation", 5, 3);
    system.ReportSubstanceError("Failed to apply substance input", 6, 0);
    UpdateProceduralMaterials(&system, true);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Failed to start substance computation Material(Rock) Error Code (3)"), std::string::npos);
    EXPECT_NE(text.find("Failed to apply substance input Material(INVALID) Error Code (0)"), std::string::npos);
    EXPECT_FALSE(system.IsBusy());
}

TEST_F(SubstanceSystemTest, WaitForIdleOnAnotherThreadOnlyPolls)
{
    jobs.liveMaterials = {5};
    system.ReportSubstanceError("Failed to apply substance input", 5, 1);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        WaitForIdle(&system, nullptr);
        returned = true;
    });
    // Gives the waiter time to go wrong: had it run the update itself, the name lookup would be
    // counted and the queue empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The waiter ran nothing of the main thread's: the command is still queued.
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(jobs.mainThreadCalls.load(), 0);
    EXPECT_EQ(system.GetOutstandingCommands(), 1);
    // Has to come before the join, since the waiter returns only once this thread has run the
    // queued command.
    UpdateProceduralMaterials(&system, true);
    waiter.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(jobs.mainThreadCalls.load(), 1);
}

TEST_F(SubstanceSystemTest, WaitForIdleOnTheMainThreadRunsTheUpdateAndReportsProgress)
{
    system.AppendOutgoing(Command(kSubstanceNothing));
    // Starts at -1 so that the final 1 must have been written by the wait.
    float out = -1.0f;
    SubstanceWaitProgress progress{&out, 0.5f, 0.0f, 0.0f};
    WaitForIdle(&system, &progress);
    EXPECT_FALSE(system.IsBusy());
    EXPECT_EQ(out, 1.0f);
}

TEST_F(SubstanceSystemTest, GenerationWaitsForItsEnablingCommand)
{
    jobs.liveMaterials = {7};
    system.AppendOutgoing(Generate(7));
    ASSERT_TRUE(RunUntilIdle());
    // Answered with command 14: the pending generation is given back, nothing computed.
    EXPECT_EQ(jobs.decrements, std::vector<int32_t>{7});
    EXPECT_EQ(jobs.computations.load(), 0);
    EXPECT_EQ(jobs.destroyed.load(), 1);
    EXPECT_TRUE(jobs.applied.empty());

    // Order counts: the enabling command must be queued ahead of the generation, which is refused
    // otherwise as above.
    system.AppendOutgoing(Command(kSubstanceEnableGeneration));
    system.AppendOutgoing(Generate(7));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(system.IsGenerationEnabled());
    EXPECT_EQ(jobs.computations.load(), 1);
    EXPECT_EQ(jobs.applied, std::vector<int32_t>{7});
}

TEST_F(SubstanceSystemTest, AComputationsOutputsComeBackAsUploads)
{
    jobs.liveMaterials = {7};
    jobs.liveTextures = {70, 71};
    TK::OutputTexture texture;
    texture.width = 4;
    texture.height = 4;
    kit.ScriptOutput(0x21, texture, std::vector<uint8_t>(64, 9));
    kit.ScriptOutput(0x22, texture, std::vector<uint8_t>(64, 8));
    // The worker's share: pending outputs by linked UID, then one synchronous start.
    jobs.compute = [&](ProceduralMaterialData&) {
        // The pairs cross: UID order would give uploads 71, 70, while texture order gives 70, 71,
        // so the check below tells them apart. They must be in place before Start, which delivers
        // the outputs before it returns.
        system.GetPendingOutputs() = {{0x21, 71}, {0x22, 70}};
        const uint32_t uids[] = {0x21, 0x22};
        TK::EngineHandle* handle = nullptr;
        kit.InitEngineHandle(&handle, system.GetEngineContext(), "x", 1);
        kit.PushOutputs(handle, TK::kPushOutputsRequest, uids, 2);
        const bool started = kit.Start(handle) == TK::kOk;
        kit.ReleaseEngineHandle(handle);
        return started;
    };
    system.AppendOutgoing(Command(kSubstanceEnableGeneration));
    system.AppendOutgoing(Generate(7));
    ASSERT_TRUE(RunUntilIdle());
    // In ascending texture id, after the snapshot came back.
    EXPECT_EQ(jobs.uploads, (std::vector<int32_t>{70, 71}));
    // Two outputs, one generation: the pending count goes down once for the material, not once per
    // texture.
    EXPECT_EQ(jobs.decrements, std::vector<int32_t>{7});
}

TEST_F(SubstanceSystemTest, AnUnservedImageFetchFailsTheInputAfterFiveSeconds)
{
    jobs.liveMaterials = {7};
    // -1 while the fetch runs, then whether it was served.
    std::atomic<int32_t> fetched{-1};
    // The worker asks only once the update that handed it the batch is over, so that update's own
    // serving pass cannot answer it.
    std::atomic<bool> handedOver{false};
    jobs.compute = [&](ProceduralMaterialData& snapshot) {
        while (!handedOver.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SubstanceImage image;
        fetched = system.FetchImage(snapshot.instanceID, 3, image) ? 1 : 0;
        return true;
    };
    system.AppendOutgoing(Command(kSubstanceEnableGeneration));
    system.AppendOutgoing(Generate(7));
    // Hand the batch over, then starve the worker of main-thread updates.
    UpdateProceduralMaterials(&system, true);
    handedOver = true;
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    while (fetched.load() < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(8))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Let a worker still blocked go before the checks, so a failure cannot hang the suite.
    ASSERT_TRUE(RunUntilIdle(10.0));
    EXPECT_EQ(fetched.load(), 0);
    // The clock starts just after the worker was let go, so the measured time can fall slightly
    // short of the full 5 seconds.
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 8.0);
    EXPECT_NE(log.Text().find("Failed to apply substance input image Material(Rock) Error Code (0)"),
              std::string::npos);
    // The computation went on: its snapshot came back.
    EXPECT_EQ(jobs.applied, std::vector<int32_t>{7});
}

TEST_F(SubstanceSystemTest, AServedImageFetchGetsRedForAnUnreadableTexture)
{
    jobs.liveMaterials = {7};
    SubstanceImage image;
    // Width 2 and height 1 make two texels of 4 bytes. ReadImageInput of the test jobs returns
    // false, so each is filled with opaque red, 255, 0, 0, 255, and the fetch still counts as
    // served.
    image.width = 2;
    image.height = 1;
    std::atomic<bool> fetched{false};
    jobs.compute = [&](ProceduralMaterialData& snapshot) {
        fetched = system.FetchImage(snapshot.instanceID, 3, image);
        return true;
    };
    system.AppendOutgoing(Command(kSubstanceEnableGeneration));
    system.AppendOutgoing(Generate(7));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(fetched.load());
    EXPECT_EQ(image.texels, (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));
}

TEST(SubstanceSystemLifetime, ADestroyedSystemFreesQueuedCommandsWithoutRunningThem)
{
    TK::RecordingKit kit;
    TestJobs jobs;
    {
        // The inner scope ends the system's life before the checks. No update runs in it, so the
        // worker never receives the batch.
        SubstanceSystem system(kit, jobs);
        system.AppendOutgoing(Command(kSubstanceEnableGeneration));
        system.AppendOutgoing(Generate(1));
        system.AppendOutgoing(Generate(2));
        SubstanceCommand pack = Command(kSubstanceAddToPackList);
        pack.snapshot = NewSnapshot(3);
        system.AppendOutgoing(pack);
        system.PostToMainThread(Result(1, 10), true);
    }
    EXPECT_EQ(jobs.computations.load(), 0);
    EXPECT_EQ(jobs.destroyed.load(), 3);
    EXPECT_TRUE(jobs.uploads.empty());
    // The engine context is the system's and goes with it.
    EXPECT_EQ(kit.LiveObjectCount(), 0u);
}

TEST_F(SubstanceSystemTest, MemoryBudgetRecordsFollowTheUsageAndLevels)
{
    TK::EngineHandle* handle = nullptr;
    ASSERT_EQ(kit.InitEngineHandle(&handle, system.GetEngineContext(), "x", 1), TK::kOk);
    LinkedSubstanceData holder;
    holder.handle = handle;
    system.SetProcessorUsage(1);
    struct Case
    {
        bool active;
        bool bump;
        uint64_t budget;
        bool starts;
    };
    // Level 0, idle level 4 (1 byte), bumped to 1, to 2, to 3 (0 bytes), to 4 (1 byte: the
    // active budget never falls to 1 byte).
    const Case cases[] = {
            {true, false, 67108864, true}, {false, false, 1, true},         {true, true, 134217728, false},
            {true, true, 268435456, false}, {true, true, 0, false}, {true, true, 67108864, false},
    };
    for (const Case& c : cases)
    {
        kit.ClearCalls();
        // The level is kept between calls and each bump raises it, so the cases build on one
        // another and cannot be reordered. In the last one level 4 would mean 1 byte, but an
        // active budget gets 67108864 instead.
        system.SetMemoryBudget(holder, c.active, c.bump);
        const auto budgets = kit.CallsOf(TK::RecordingKit::Op::SetMemoryBudget);
        ASSERT_EQ(budgets.size(), 1u);
        uint64_t bytes = 0;
        // Copied out bytewise because the record is a plain byte array, where the 64-bit field
        // need not be aligned.
        std::memcpy(&bytes, budgets[0].budget.bytes + TK::BudgetRecord::kMemoryOffset, sizeof(bytes));
        EXPECT_EQ(bytes, c.budget);
        EXPECT_EQ(budgets[0].budget.bytes[4], TK::BudgetRecord::kCoreMayRun);
        EXPECT_EQ(budgets[0].budget.bytes[5], TK::BudgetRecord::kCoreMayNotRun);
        EXPECT_EQ(budgets[0].budget.bytes[0], 0);
        EXPECT_EQ(kit.CallsOf(TK::RecordingKit::Op::Start).size(), c.starts ? 1u : 0u);
    }
    // The holder is a local object that was never given to ReleaseHolder, so the handle has to be
    // released by hand.
    kit.ReleaseEngineHandle(handle);
}

TEST_F(SubstanceSystemTest, AHandleIsReleasedByTheWorkerWhileItIsBusy)
{
    TK::EngineHandle* handle = nullptr;
    ASSERT_EQ(kit.InitEngineHandle(&handle, system.GetEngineContext(), "x", 1), TK::kOk);
    std::atomic<bool> release{false};
    jobs.compute = [&](ProceduralMaterialData&) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    };
    system.AppendOutgoing(Command(kSubstanceEnableGeneration));
    system.AppendOutgoing(Generate(7));
    UpdateProceduralMaterials(&system, true);
    // Waits until the worker is really inside the computation, as the test is about a release that
    // meets a busy worker.
    while (jobs.computations.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    system.ReleaseEngineHandle(handle);
    // The call only queued a command. This must be checked before the computation is let go and
    // before another update, which would hand the command to the worker.
    EXPECT_EQ(kit.CountOf(TK::RecordingKit::Op::ReleaseEngineHandle), 0u);
    EXPECT_EQ(system.GetOutgoing().size(), 1u);
    release = true;
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(kit.CountOf(TK::RecordingKit::Op::ReleaseEngineHandle), 1u);
}
