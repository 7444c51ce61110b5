// The waits of the device client on its render worker: an answer within the limit passes quietly;
// none reports what was awaited and fails the wait instead of hanging, and a synchronous call
// given up stops the worker after the command it holds before the caller goes on. The limit is
// lowered here so that no wait lasts long.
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

namespace
{
constexpr double kShortLimit = 0.05;

std::atomic<int> g_WaitAsserts{0};

// A recording device whose FinishRendering holds the worker until the test lets it go.
class StallingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    void FinishRendering() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return !stalled; });
        RecordingGfxDevice::FinishRendering();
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
        m_Stream.Create(InterThreadStream::kModeThreaded, 4096);
        m_Worker = std::make_unique<GfxDeviceWorker>(4, &m_Stream);
        ASSERT_NE(m_Worker->Startup(kGfxRendererOpenGLES3x, false, &MakeStallingDevice), nullptr);
        EXPECT_EQ(m_Worker->GetWaitReportSeconds(), GfxDeviceWorker::kWaitReportSeconds);
        m_Worker->SetWaitReportSeconds(kShortLimit);
    }

    InterThreadStream m_Stream;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    GfxDevice* m_Client = nullptr;
    AssertHandler m_PreviousHandler = nullptr;
};

TEST_F(GfxDeviceWorkerWait, WaitsWithoutAnswerReportWhatTheyAwaitedAndGiveUp)
{
    StartWorker();
    struct Case
    {
        const char* awaited;
        std::function<void(GfxDeviceWorker&)> wait;
    };
    const Case cases[] = {
        {"ReadbackImage", [](GfxDeviceWorker& worker) { worker.WaitForReply("ReadbackImage"); }},
        {"PresentFrame", [](GfxDeviceWorker& worker) { worker.WaitForPresent(); }},
        // A fence never passed: the wait is given up once, not started again.
        {"InsertCPUFence", [](GfxDeviceWorker& worker) { worker.WaitForCPUFence(3); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.awaited);
        g_WaitAsserts = 0;
        LogCapture log;
        const double seconds = SecondsOf([&] { c.wait(*m_Worker); });
        EXPECT_GE(seconds, kShortLimit * 0.9);
        EXPECT_LT(seconds, 1.0);
        // A slow driver is not a broken program: reported, not asserted.
        EXPECT_EQ(g_WaitAsserts.load(), 0);
        EXPECT_NE(log.Text().find(std::string("The render worker did not answer ") + c.awaited +
                                  " within 0.05 s (last command: "),
                  std::string::npos)
            << log.Text();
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

TEST_F(GfxDeviceWorkerWait, ClientsSynchronousCallReportsTheCommandItAwaits)
{
    // The threaded worker is held inside FinishRendering for longer than the lowered limit.
    {
        LogCapture quiet;
        m_Client = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeStallingDevice);
    }
    auto* client = dynamic_cast<GfxDeviceClient*>(m_Client);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(g_Device, nullptr);
    client->GetWorker()->SetWaitReportSeconds(kShortLimit);
    g_Device->Stall();
    // Let go well after the limit: the given-up call waits for the worker to end its command.
    std::thread releaser([] {
        std::this_thread::sleep_for(kSlowReadback);
        g_Device->Release();
    });
    {
        LogCapture log;
        const double seconds = SecondsOf([&] { client->FinishRendering(); });
        EXPECT_GE(seconds, 0.25);
        EXPECT_EQ(g_WaitAsserts.load(), 0);
        EXPECT_NE(log.Text().find("The render worker did not answer FinishRendering within 0.05 s"), std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("The render worker was stopped; nothing more is drawn"), std::string::npos)
            << log.Text();
    }
    releaser.join();
    // The worker is gone: further answers fail at once, and commands no longer fill the ring.
    uint8_t pixel[4] = {};
    EXPECT_LT(SecondsOf([&] { EXPECT_FALSE(client->CaptureScreenshot(0, 0, 1, 1, pixel)); }), kShortLimit);
    for (int i = 0; i < 100000; ++i)
        client->SetWireframe(i % 2 == 0);
    client->FinishRendering();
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
    EXPECT_FALSE(client->CaptureScreenshot(0, 0, 8, 8, watched->data()));
    EXPECT_EQ((*watched)[0], 0xAB) << "the worker finished with the caller's pixels before the call returned";
    std::fill(watched->begin(), watched->end(), uint8_t(0x11));
    std::this_thread::sleep_for(kSlowReadback + std::chrono::milliseconds(100));
    EXPECT_EQ((*watched)[0], 0x11);
    pixels.reset();
    EXPECT_NE(log.Text().find("did not answer CaptureScreenshot"), std::string::npos) << log.Text();
    EXPECT_EQ(g_WaitAsserts.load(), 0);
}
} // namespace
