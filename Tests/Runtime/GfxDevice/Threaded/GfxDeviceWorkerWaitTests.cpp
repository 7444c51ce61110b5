// The waits of the device client on its render worker: an answer within the limit passes quietly;
// a late one is reported once a kind and taken, and drawing goes on; a worker that answers nothing
// for far longer is given up without holding the caller, and nothing it writes lands in the
// caller's memory after the call returned. The limits are lowered here so that no wait lasts long.
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double kShortLimit = 0.05;
constexpr double kShortGiveUp = 0.4;
// A stalled worker is let go after this at the latest, so that a caller held by it shows as slow
// instead of hanging the test.
constexpr auto kStallAtMost = std::chrono::seconds(3);

std::atomic<int> g_WaitAsserts{0};

// A recording device whose FinishRendering and DrawNullGeometry (a synchronous and a drawing
// command) hold the worker until the test lets it go, and whose read-backs do so before they fill
// their destination.
constexpr uint8_t kLateBytes = 0xCD;
class StallingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    bool CaptureScreenshot(int32_t, int32_t, int32_t width, int32_t height, uint8_t* rgba32) override
    {
        Hold();
        std::memset(rgba32, kLateBytes, size_t(width) * size_t(height) * 4);
        return true;
    }
    void GetComputeBufferData(int32_t, void* destination, size_t size) override
    {
        Hold();
        std::memset(destination, kLateBytes, size);
    }
    void FinishRendering() override
    {
        Hold();
        RecordingGfxDevice::FinishRendering();
    }
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override
    {
        Hold();
        RecordingGfxDevice::DrawNullGeometry(topology, vertexCount, instanceCount);
    }
    void Hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return !stalled; });
    }
    void Stall()
    {
        std::lock_guard<std::mutex> lock(mutex);
        stalled = true;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stalled = false;
        }
        released.notify_all();
    }
    std::mutex mutex;
    std::condition_variable released;
    bool stalled = false;
};

StallingDevice* g_Device = nullptr;

GfxDevice* MakeStallingDevice(int32_t renderer)
{
    g_Device = MIREL_NEW(StallingDevice, kMemGfxDevice, renderer);
    return g_Device;
}

constexpr auto kSlowReadback = std::chrono::milliseconds(300);

// A device whose screenshot arrives well after the lowered limit, and then fills the caller's
// pixels.
class SlowReadbackDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    bool CaptureScreenshot(int32_t, int32_t, int32_t width, int32_t height, uint8_t* rgba32) override
    {
        std::this_thread::sleep_for(kSlowReadback);
        std::memset(rgba32, 0xAB, size_t(width) * size_t(height) * 4);
        return true;
    }
};

GfxDevice* MakeSlowReadbackDevice(int32_t renderer)
{
    return MIREL_NEW(SlowReadbackDevice, kMemGfxDevice, renderer);
}

double SecondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class GfxDeviceWorkerWait : public testing::Test
{
protected:
    void SetUp() override
    {
        g_WaitAsserts = 0;
        m_PreviousHandler = SetAssertHandler([](const char*, const char*, int) { ++g_WaitAsserts; });
    }
    void TearDown() override
    {
        m_Worker.reset();
        if (m_Client != nullptr)
            MIREL_DELETE(m_Client, kMemGfxDevice);
        m_Client = nullptr;
        g_Device = nullptr;
        SetAssertHandler(m_PreviousHandler);
    }
    // A worker without its thread over the test's own ring: nothing answers unless the test
    // replays a command.
    void StartWorker()
    {
        m_Worker.reset();
        m_Stream.Destroy();
        m_Stream.Create(InterThreadStream::kModeThreaded, 4096);
        m_Worker = std::make_unique<GfxDeviceWorker>(4, &m_Stream);
        ASSERT_NE(m_Worker->Startup(kGfxRendererOpenGLES3x, false, &MakeStallingDevice), nullptr);
        EXPECT_EQ(m_Worker->GetWaitReportSeconds(), GfxDeviceWorker::kWaitReportSeconds);
        m_Worker->SetWaitReportSeconds(kShortLimit);
    }
    // A threaded client over the stalling device, its limits lowered.
    GfxDeviceClient* StartClient(double giveUpSeconds)
    {
        {
            LogCapture quiet;
            m_Client = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeStallingDevice);
        }
        auto* client = dynamic_cast<GfxDeviceClient*>(m_Client);
        if (client != nullptr)
        {
            client->GetWorker()->SetWaitReportSeconds(kShortLimit);
            client->GetWorker()->SetWaitGiveUpSeconds(giveUpSeconds);
        }
        return client;
    }

    // A client whose worker is held in the stalling device's next stalling call, given up after
    // the short limit.
    StallingDevice* StartStalledClient(GfxDeviceClient*& client)
    {
        client = StartClient(kShortGiveUp);
        if (client == nullptr)
            return nullptr;
        g_Device->Stall();
        return g_Device;
    }

    InterThreadStream m_Stream;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    GfxDevice* m_Client = nullptr;
    AssertHandler m_PreviousHandler = nullptr;
};

TEST_F(GfxDeviceWorkerWait, WaitsWithoutAnswerReportWhatTheyAwaitedThenGiveTheWorkerUp)
{
    struct Case
    {
        const char* awaited;
        std::function<bool(GfxDeviceWorker&)> wait;
    };
    const Case cases[] = {
        {"ReadbackImage", [](GfxDeviceWorker& worker) { return worker.WaitForReply("ReadbackImage"); }},
        {"PresentFrame",
         [](GfxDeviceWorker& worker) {
             worker.WaitForPresent();
             return false;
         }},
        // A fence never passed: the wait is given up once, not started again.
        {"InsertCPUFence",
         [](GfxDeviceWorker& worker) {
             worker.WaitForCPUFence(3);
             return false;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.awaited);
        StartWorker();
        m_Worker->SetWaitGiveUpSeconds(kShortGiveUp);
        g_WaitAsserts = 0;
        LogCapture log;
        bool answered = true;
        const double seconds = SecondsOf([&] { answered = c.wait(*m_Worker); });
        EXPECT_FALSE(answered);
        EXPECT_GE(seconds, kShortGiveUp * 0.9);
        EXPECT_LT(seconds, 2.0);
        // A slow driver is not a broken program: reported, not asserted.
        EXPECT_EQ(g_WaitAsserts.load(), 0);
        EXPECT_NE(log.Text().find(std::string("The render worker did not answer ") + c.awaited +
                                  " within 0.05 s (last command: "),
                  std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find(std::string("The render worker has not answered ") + c.awaited + " for "),
                  std::string::npos)
            << log.Text();
        // Given up: the worker answers no wait from now on.
        EXPECT_TRUE(m_Worker->IsGivenUp());
        EXPECT_LT(SecondsOf([&] { EXPECT_FALSE(m_Worker->WaitForReply("FinishRendering")); }), kShortLimit);
    }
}

TEST_F(GfxDeviceWorkerWait, AnswersWithinTheLimitPassQuietly)
{
    using namespace GfxCommandStream;
    StartWorker();
    WriteCommand(m_Stream, kGfxCmd_FinishRendering);
    WriteCommand(m_Stream, kGfxCmd_InsertCPUFence);
    const uint32_t present[2] = {1, 1}; // the present a frame waits for
    WriteCommand(m_Stream, kGfxCmd_PresentFrame);
    WriteBytes(m_Stream, present, sizeof(present));
    m_Stream.WriteSubmitData();
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_Worker->ExecuteCommand());
    m_Worker->WaitForReply("FinishRendering");
    m_Worker->WaitForCPUFence(1);
    m_Worker->WaitForPresent();
    EXPECT_EQ(g_WaitAsserts.load(), 0);
    EXPECT_EQ(log.Text().find("did not answer"), std::string::npos) << log.Text();
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST_F(GfxDeviceWorkerWait, ALateAnswerIsReportedOnceAKindAndTakenAndDrawingGoesOn)
{
    GfxDeviceClient* client = StartClient(GfxDeviceWorker::kWaitGiveUpSeconds);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(g_Device, nullptr);
    LogCapture log;
    // Twice held inside FinishRendering for longer than the report limit.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        g_Device->Stall();
        std::thread releaser([] {
            std::this_thread::sleep_for(kSlowReadback);
            g_Device->Release();
        });
        const double seconds = SecondsOf([&] { client->FinishRendering(); });
        releaser.join();
        EXPECT_GE(seconds, 0.25);
        EXPECT_LT(seconds, 2.0);
    }
    EXPECT_EQ(g_WaitAsserts.load(), 0);
    EXPECT_EQ(CountOf(log.Text(), "The render worker did not answer FinishRendering within 0.05 s"), 1u)
        << log.Text();
    EXPECT_EQ(log.Text().find("was stopped"), std::string::npos) << log.Text();
    // The worker still draws and answers.
    g_Device->ClearCalls();
    client->SetWireframe(true);
    client->FinishRendering();
    EXPECT_EQ(g_Device->CallsOf("SetWireframe").size(), 1u);
}

// A stop of the whole process longer than the give-up limit (a debugger, a suspend) stops the
// worker too, and counts for no more than a slice of the wait: the worker answers after it and
// is not given up.
TEST_F(GfxDeviceWorkerWait, AStopOfTheWholeProcessDoesNotGiveAHealthyWorkerUp)
{
    constexpr double kGiveUp = 2.0;
    GfxDeviceClient* client = StartClient(kGiveUp);
    ASSERT_NE(client, nullptr);
    g_Device->Stall();
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const pid_t parent = getpid();
    const pid_t stopper = fork();
    ASSERT_GE(stopper, 0);
    if (stopper == 0)
    {
        // Only calls safe in the child of a threaded process.
        const timespec before{0, 100 * 1000 * 1000};
        const timespec stopped{2, 500 * 1000 * 1000};
        nanosleep(&before, nullptr);
        kill(parent, SIGSTOP);
        nanosleep(&stopped, nullptr);
        kill(parent, SIGCONT);
        _exit(0);
    }
    // The worker answers a moment after the process goes on, well after the wait's time ran out.
    std::thread releaser([stopper] {
        int status = 0;
        waitpid(stopper, &status, 0);
        std::this_thread::sleep_for(kSlowReadback);
        g_Device->Release();
    });
    client->FinishRendering();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    releaser.join();
    EXPECT_GE(seconds, 2.8) << "the stop came after the wait";
    EXPECT_FALSE(client->GetWorker()->IsGivenUp());
    EXPECT_EQ(log.Text().find("has not answered"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("was stopped"), std::string::npos) << log.Text();
}

TEST_F(GfxDeviceWorkerWait, AWorkerStuckInTheDriverIsGivenUpWithoutHoldingTheCaller)
{
    struct Case
    {
        const char* name;
        std::function<void(GfxDeviceClient&)> call;
    };
    const Case cases[] = {
        {"a synchronous call", [](GfxDeviceClient& client) { client.FinishRendering(); }},
        // A draw holds the worker while the caller writes more than the ring holds.
        {"a full ring",
         [](GfxDeviceClient& client) {
             client.DrawNullGeometry(0, 3, 1);
             for (int i = 0; i < 1200000; ++i)
                 client.SetWireframe(i % 2 == 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = nullptr;
        StallingDevice* device = StartStalledClient(client);
        ASSERT_NE(device, nullptr);
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            const auto until = std::chrono::steady_clock::now() + kStallAtMost;
            while (!released.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            device->Release();
        });
        LogCapture log;
        const double seconds = SecondsOf([&] { c.call(*client); });
        EXPECT_GE(seconds, kShortGiveUp * 0.9);
        EXPECT_LT(seconds, 2.5);
        // From now on nothing waits for the worker and nothing fills the ring.
        EXPECT_LT(SecondsOf([&] {
                      client->FinishRendering();
                      uint8_t pixel[4] = {};
                      EXPECT_FALSE(client->CaptureScreenshot(0, 0, 1, 1, pixel));
                      for (int i = 0; i < 1200000; ++i)
                          client->SetWireframe(i % 2 == 0);
                  }),
                  2.0);
        EXPECT_NE(log.Text().find("The render worker has not answered "), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("The render worker was stopped; nothing more is drawn"), std::string::npos)
            << log.Text();
        EXPECT_EQ(g_WaitAsserts.load(), 0);
        // Let go, the worker ends after the command it held and the client goes without a Quit.
        released.store(true);
        releaser.join();
        EXPECT_LT(SecondsOf([&] {
                      MIREL_DELETE(m_Client, kMemGfxDevice);
                      m_Client = nullptr;
                  }),
                  2.0);
        EXPECT_EQ(log.Text().find("left running"), std::string::npos) << log.Text();
    }
}

// A read-back given up while the worker is inside the driver: the worker may still write the bytes
// when the driver lets it go, so they stay where it was told to write them, never in memory freed
// and handed out again meanwhile, nor in the caller's.
TEST_F(GfxDeviceWorkerWait, AReadbackGivenUpLeavesTheWorkerItsBytes)
{
    constexpr size_t kBytes = 16 * 16 * 4;
    struct Case
    {
        const char* name;
        std::function<void(GfxDeviceClient&, uint8_t*)> call;
    };
    const Case cases[] = {
        {"a screenshot",
         [](GfxDeviceClient& client, uint8_t* bytes) { EXPECT_FALSE(client.CaptureScreenshot(0, 0, 16, 16, bytes)); }},
        {"a compute buffer", [](GfxDeviceClient& client, uint8_t* bytes) { client.GetComputeBufferData(1, bytes, kBytes); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = nullptr;
        StallingDevice* device = StartStalledClient(client);
        ASSERT_NE(device, nullptr);
        LogCapture log;
        std::vector<uint8_t> caller(kBytes, 0x11);
        c.call(*client, caller.data());
        EXPECT_NE(log.Text().find("The render worker has not answered "), std::string::npos) << log.Text();
        // Storage freed by the call would be the next of its size handed out.
        std::vector<uint8_t> next(kBytes, 0x22);
        device->Release();
        MIREL_DELETE(m_Client, kMemGfxDevice);
        m_Client = nullptr;
        EXPECT_EQ(std::count(next.begin(), next.end(), uint8_t(0x22)), ptrdiff_t(kBytes)) << "the worker wrote freed memory";
        EXPECT_EQ(std::count(caller.begin(), caller.end(), uint8_t(0x11)), ptrdiff_t(kBytes));
    }
}

TEST_F(GfxDeviceWorkerWait, AReadbackAnsweredLateLandsBeforeTheCallReturns)
{
    {
        LogCapture quiet;
        m_Client = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeSlowReadbackDevice);
    }
    auto* client = dynamic_cast<GfxDeviceClient*>(m_Client);
    ASSERT_NE(client, nullptr);
    client->GetWorker()->SetWaitReportSeconds(kShortLimit);
    LogCapture log;
    // The caller's pixels are freed as soon as the call returns; a worker that wrote them later
    // would write freed memory (and over the marks written after the call).
    auto pixels = std::make_unique<std::vector<uint8_t>>(64 * 4, uint8_t(0));
    std::vector<uint8_t>* watched = pixels.get();
    EXPECT_TRUE(client->CaptureScreenshot(0, 0, 8, 8, watched->data()));
    EXPECT_EQ((*watched)[0], 0xAB) << "the worker finished with the caller's pixels before the call returned";
    EXPECT_EQ((*watched)[64 * 4 - 1], 0xAB);
    std::fill(watched->begin(), watched->end(), uint8_t(0x11));
    std::this_thread::sleep_for(kSlowReadback + std::chrono::milliseconds(100));
    EXPECT_EQ((*watched)[0], 0x11);
    pixels.reset();
    EXPECT_NE(log.Text().find("did not answer CaptureScreenshot"), std::string::npos) << log.Text();
    EXPECT_EQ(g_WaitAsserts.load(), 0);
}
} // namespace
