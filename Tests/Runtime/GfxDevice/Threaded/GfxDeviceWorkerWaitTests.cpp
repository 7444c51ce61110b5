// The waits of the device client on its render worker: an answer within the limit passes quietly;
// none reports what was awaited and fails the wait instead of hanging. The limit is lowered here
// so that no wait lasts long.
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
        EXPECT_EQ(g_WaitAsserts.load(), 1);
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
    {
        LogCapture log;
        client->FinishRendering();
        EXPECT_EQ(g_WaitAsserts.load(), 1);
        EXPECT_NE(log.Text().find("The render worker did not answer FinishRendering within 0.05 s"), std::string::npos)
            << log.Text();
    }
    // Let go, the worker finishes and the client shuts it down.
    g_Device->Release();
}
} // namespace
