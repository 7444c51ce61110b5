/*
 * Drives a device client over a recording backend and checks what arrives, in what order and on
 * which thread, with and without a worker. The first fixture creates the client through its
 * factory: MakeBackend leaves the new backend in g_Backend, the test calls the client, and
 * FinishRendering lets the worker catch up before the log is read. The second fixture writes
 * command ids and payloads to its own small ring and steps a worker by hand, so positions in the
 * buffer can be checked. The final test reads the command id table without any device.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>

#include <atomic>
#include <climits>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A recording device that also sums the bytes of each 2D upload, to show they arrived whole.
class ChecksumDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    // Runs wherever the backend runs, which is the worker's thread for a threaded client, so the
    // sums may be read only after FinishRendering.
    void UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t colorSpace) override
    {
        uint64_t sum = 0;
        // The sum depends on order as well as content: bytes 1, 2 give 1 * 31 + 2 = 33, while 2, 1
        // give 63. Overflow wraps, as unsigned arithmetic does, and Checksum below has to use the
        // same formula.
        for (size_t i = 0; i < dataSize; ++i)
            sum = sum * 31 + data[i];
        uploadSums.push_back(sum);
        // The base class gets a null data pointer with the true size, so the recorded call holds
        // no address that would differ between runs.
        RecordingGfxDevice::UploadTexture2D(texture, dimension, nullptr, dataSize, width, height, format, mipCount,
                                            uploadFlags, colorSpace);
    }
    // One sum per upload, in order of arrival.
    std::vector<uint64_t> uploadSums;
};

// The backend made last, for the tests to look into. It does not own the object, so it must be
// cleared once the device is gone.
ChecksumDevice* g_Backend = nullptr;

// The factory handed to the client. For a renderer outside the four listed it returns null and
// leaves g_Backend as it was, which gives the tests a way to make creation fail.
GfxDevice* MakeBackend(int32_t renderer)
{
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererMetal &&
        renderer != kGfxRendererOpenGLCore)
        return nullptr;
    g_Backend = MIREL_NEW(ChecksumDevice, kMemGfxDevice, renderer);
    return g_Backend;
}

// The process's render workers, by the name the system keeps of "MirelGfxDeviceWorker" (15
// characters): other threads, such as a sanitizer's, come and go on their own.
int ThreadCount()
{
    // If the directory cannot be opened the count stays 0.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
        {
            // Skips the "." and ".." entries; the others are thread ids.
            if (entry->d_name[0] == '.')
                continue;
            // A thread may end between the listing and this open. The read then fails, the name
            // stays empty and the thread is not counted.
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            // A search limited to position 0 is a starts-with test. The 14 characters compared fit
            // within the 15 that the system keeps.
            count += name.rfind("MirelGfxDevice", 0) == 0 ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

// Must stay the same calculation as in ChecksumDevice::UploadTexture2D, since the two results are
// compared directly.
uint64_t Checksum(const std::vector<uint8_t>& bytes)
{
    uint64_t sum = 0;
    for (uint8_t b : bytes)
        sum = sum * 31 + b;
    return sum;
}

// Global because the assert handler is a lambda without captures and has nowhere else to count.
std::atomic<int> g_Asserts{0};

class GfxDeviceClientTest : public testing::Test
{
protected:
    // Tests that delete the device themselves set m_Device to null, which makes this skip it.
    // g_Backend is cleared in either case so that the next test does not find an old pointer.
    void TearDown() override
    {
        if (m_Device != nullptr)
            MIREL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        g_Backend = nullptr;
    }
    // Returns null when creation failed or produced something other than a client, so callers
    // check the result first. It overwrites m_Device without deleting it: a test that wants a
    // second client has to delete the first.
    GfxDeviceClient* MakeClient(uint32_t flags)
    {
        LogCapture quiet;
        m_Device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, flags, &MakeBackend);
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(m_Device);
        // Drops the calls made during startup, such as the hand-overs and the default states, so a
        // test's log starts with its own first call.
        if (client != nullptr && g_Backend != nullptr)
            g_Backend->ClearCalls();
        return client;
    }
    // Owned by the fixture and deleted in TearDown unless a test has already done so and set it to
    // null.
    GfxDevice* m_Device = nullptr;
};

// One frame of state, clears, draws and a present, as the engine would issue it.
void RecordFrame(GfxDevice& device)
{
    Matrix4x4f world;
    world.SetIdentity();
    world.m_Data[12] = 3.0f;
    Matrix4x4f view;
    view.SetIdentity();
    view.m_Data[13] = -2.0f;
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[0] = 0.5f;
    device.BeginFrame();
    device.SetViewport({0, 0, 640, 480});
    device.SetScissorRect({8, 8, 100, 50});
    // The view has to come before the world: setting the view resets the world matrix, and the
    // translation of 3 would be lost the other way round.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    device.SetSRGBWrite(true);
    device.SetInvertCulling(true);
    device.SetForceCullMode(2);
    device.SetGlobalDepthBias(1.0f, 2.0f);
    device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    device.DrawNullGeometry(0, 3, 1);
    device.SetWireframe(true);
    device.DrawNullGeometry(2, 6, 4);
    device.DisableScissor();
    GfxTextureParams params;
    params.filter = 2;
    params.mipBias = -0.5f;
    device.SetTextureParams(7, params);
    device.DeleteTexture(9);
    device.EndFrame();
    device.PresentFrame();
    // The callers read the log as soon as this returns, so the worker must have run the whole
    // frame by then.
    device.FinishRendering();
}

// Names and arguments; a record passed by reference is compared by being there, as the worker
// passes its own copy.
std::vector<std::string> CallLog(const RecordingGfxDevice& device)
{
    // Matches only addresses written with a leading ampersand, the mark of a record passed by
    // reference. Other arguments stay in the text and are compared in full.
    static const std::regex kAddress("&0x[0-9a-f]+");
    std::vector<std::string> log;
    for (const GfxDeviceCall& call : device.calls)
        log.push_back(call.name + "(" + std::regex_replace(call.arguments, kAddress, "&record") + ")");
    return log;
}

// Goes through the outcomes of the factory: the backend itself, a client with nothing behind it,
// and null when the backend is refused.
TEST_F(GfxDeviceClientTest, CreationTakesTheDirectDeviceAClientWithoutBackendOrNothing)
{
    {
        LogCapture log;
        // The direct flag wins over the threaded one. The caller gets the backend itself, and the
        // client's creation message is not logged.
        m_Device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientDirect | kGfxClientThreaded, &MakeBackend);
        EXPECT_EQ(m_Device, g_Backend);
        EXPECT_EQ(log.Text().find("creating device client"), std::string::npos);
    }
    MIREL_DELETE(m_Device, kMemGfxDevice);
    m_Device = nullptr;

    {
        LogCapture log;
        m_Device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientNoBackend, &MakeBackend);
        EXPECT_EQ(log.Text(), "GfxDevice: creating device client; threaded=0\n");
    }
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(m_Device);
    ASSERT_NE(client, nullptr);
    // With no backend to ask, the client still answers: renderer 0 and one buffered frame, with
    // neither a worker nor a device behind it.
    EXPECT_EQ(client->GetRenderer(), 0);
    EXPECT_EQ(client->GetMaxBufferedFrames(), 1);
    EXPECT_EQ(client->GetWorker(), nullptr);
    EXPECT_EQ(client->GetBackendDevice(), nullptr);
    MIREL_DELETE(m_Device, kMemGfxDevice);
    m_Device = nullptr;

    // Taken before the failing creation, so the check after it shows that no worker thread is left
    // running.
    const int threads = ThreadCount();
    {
        LogCapture log;
        // MakeBackend refuses renderer 9. The message is logged all the same, because it is
        // written whether or not a backend follows.
        EXPECT_EQ(CreateGfxDeviceClient(9, kGfxClientThreaded, &MakeBackend), nullptr);
        EXPECT_EQ(log.Text(), "GfxDevice: creating device client; threaded=1\n");
    }
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(GetRealGfxDevice(), GetGfxDevicePtr());
}

TEST_F(GfxDeviceClientTest, ThreadedClientHandsTheBackendToItsWorkerAndBack)
{
    LogCapture log;
    const int threads = ThreadCount();
    // Not made through MakeClient, which would swallow the log message and clear the startup
    // calls, both of which are checked here.
    m_Device = CreateGfxDeviceClient(kGfxRendererMetal, kGfxClientThreaded, &MakeBackend);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(m_Device);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(log.Text(), "GfxDevice: creating device client; threaded=1\n");
    EXPECT_EQ(ThreadCount(), threads + 1);
    EXPECT_TRUE(client->GetWorker()->IsThreaded());
    EXPECT_EQ(client->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(GetRealGfxDevice(), g_Backend);
    // The worker announced itself on its thread; the client made its default states, then
    // announced itself, each on its own thread between a hand-over.
    EXPECT_EQ(g_Backend->CallNames({"OnDeviceCreated", "AcquireContextOwnership", "ReleaseContextOwnership"}),
              (std::vector<std::string>{"ReleaseContextOwnership", "AcquireContextOwnership", "OnDeviceCreated",
                                        "ReleaseContextOwnership", "AcquireContextOwnership",
                                        "ReleaseContextOwnership", "AcquireContextOwnership",
                                        "ReleaseContextOwnership", "AcquireContextOwnership", "OnDeviceCreated",
                                        "ReleaseContextOwnership", "AcquireContextOwnership"}));
    // The startup sequence ends with the worker acquiring the context, so the client is back to
    // recording commands instead of calling the backend.
    EXPECT_TRUE(client->IsSerializing());
    // Deleting the client has to end its thread before returning; the count is compared
    // immediately afterwards.
    MIREL_DELETE(m_Device, kMemGfxDevice);
    m_Device = nullptr;
    EXPECT_EQ(ThreadCount(), threads);
}

// Records the same frame on a bare device first and uses that log as the reference for both kinds
// of client, so threading and forwarding must not add, drop or reorder a call.
TEST_F(GfxDeviceClientTest, FrameReachesTheBackendAlikeThreadedForwardedAndDirect)
{
    RecordingGfxDevice direct;
    direct.ClearCalls();
    RecordFrame(direct);
    const std::vector<std::string> expected = CallLog(direct);
    // Keeps the comparison from passing on logs that are equal because they are nearly empty.
    ASSERT_GT(expected.size(), 15u);

    for (const uint32_t flags : {uint32_t(kGfxClientThreaded), 0u})
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient* client = MakeClient(flags);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->IsThreaded(), flags != 0);
        RecordFrame(*client);
        EXPECT_EQ(CallLog(*g_Backend), expected);
        // The next pass makes a new client and overwrites m_Device, so this one has to be deleted
        // here.
        MIREL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
}

TEST_F(GfxDeviceClientTest, GettersAnswerFromTheClientWithoutWriting)
{
    GfxDeviceClient* client = MakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    Matrix4x4f world;
    world.SetIdentity();
    world.m_Data[12] = 5.0f;
    client->SetViewport({1, 2, 30, 40});
    client->SetScissorRect({3, 4, 5, 6});
    client->SetWorldMatrix(world);
    client->SetSRGBWrite(true);
    client->SetWireframe(true);
    // Read after the setters, which record commands of their own. The getters that follow must
    // leave it as it is.
    const uint64_t written = client->GetRecordedCommandCount();
    EXPECT_EQ(client->GetViewport(), (RectInt{1, 2, 30, 40}));
    EXPECT_EQ(client->GetScissorRect(), (RectInt{3, 4, 5, 6}));
    EXPECT_TRUE(client->IsScissorEnabled());
    EXPECT_EQ(client->GetWorldMatrix().m_Data[12], 5.0f);
    // No view was set, so world-view equals the world matrix.
    EXPECT_EQ(client->GetWorldViewMatrix().m_Data[12], 5.0f);
    EXPECT_TRUE(client->GetSRGBWrite());
    EXPECT_TRUE(client->GetWireframe());
    // Tells which fence would come next without inserting it. None has been inserted yet and
    // counting starts at 1.
    EXPECT_EQ(client->GetNextCPUFence(), 1);
    EXPECT_EQ(client->GetRecordedCommandCount(), written);
}

// Ownership is counted: the outer acquire and the outer release each record one command, and the
// inner pair changes only the depth. While the client owns the context it calls the backend
// directly.
TEST_F(GfxDeviceClientTest, NestedOwnershipRecordsOneHandOverAndForwardsMeanwhile)
{
    GfxDeviceClient* client = MakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    const uint64_t written = client->GetRecordedCommandCount();
    client->AcquireContextOwnership();
    client->AcquireContextOwnership();
    EXPECT_FALSE(client->IsSerializing());
    client->SetViewport({0, 0, 8, 8});
    client->ReleaseContextOwnership();
    EXPECT_FALSE(client->IsSerializing());
    // Still one command after two acquires, a viewport change and one release: the viewport went
    // straight to the backend and the inner calls recorded nothing.
    EXPECT_EQ(client->GetRecordedCommandCount(), written + 1);
    client->ReleaseContextOwnership();
    EXPECT_TRUE(client->IsSerializing());
    EXPECT_EQ(client->GetRecordedCommandCount(), written + 2);
    // The worker gives up the context, the client takes it and sets the viewport, then the client
    // gives it up and the worker takes it back. The viewport has to fall between the two
    // hand-overs.
    EXPECT_EQ(g_Backend->CallNames({"AcquireContextOwnership", "ReleaseContextOwnership", "SetViewport"}),
              (std::vector<std::string>{"ReleaseContextOwnership", "AcquireContextOwnership", "SetViewport",
                                        "ReleaseContextOwnership", "AcquireContextOwnership"}));
}

TEST_F(GfxDeviceClientTest, CPUFencesWaitForTheWorkerAndRefuseFencesNotInserted)
{
    {
        GfxDeviceClient* direct = MakeClient(0);
        ASSERT_NE(direct, nullptr);
        // Without a worker there is nothing to wait for, so fences stay at 0 and waiting on 0
        // returns at once.
        EXPECT_EQ(direct->InsertCPUFence(), 0);
        EXPECT_EQ(direct->GetNextCPUFence(), 0);
        direct->WaitOnCPUFence(0);
        MIREL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
    GfxDeviceClient* client = MakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->InsertCPUFence(), 1);
    client->WaitOnCPUFence(1);
    EXPECT_EQ(client->GetWorker()->GetPassedFenceCount(), 1);
    {
        LogCapture log;
        // One fence has been inserted, so the next is 2 and nothing in the stream will ever signal
        // it. The wait has to report this and return, as it would otherwise not end.
        client->WaitOnCPUFence(client->GetNextCPUFence());
        EXPECT_NE(log.Text().find("CPU fence is invalid or very old!"), std::string::npos);
    }

    // Across the wrap of the counters.
    client->FinishRendering();
    // Places the counters so that the next two fences are INT_MAX and then INT_MIN.
    // FinishRendering comes first so that the worker is idle while they move.
    client->StartCPUFencesAt(INT_MAX - 1);
    EXPECT_EQ(client->InsertCPUFence(), INT_MAX);
    const int32_t wrapped = client->InsertCPUFence();
    EXPECT_EQ(wrapped, INT_MIN);
    client->WaitOnCPUFence(wrapped);
    EXPECT_EQ(client->GetWorker()->GetPassedFenceCount(), INT_MIN);
    // INT_MAX was passed before INT_MIN, so this must return. A plain test for passed >= fence
    // would compare INT_MIN with INT_MAX, find it false and wait on.
    client->WaitOnCPUFence(INT_MAX);
    LogCapture log;
    // The fence after INT_MIN has not been inserted, so the check for unknown fences has to hold
    // past the wrap as well.
    client->WaitOnCPUFence(client->GetNextCPUFence());
    EXPECT_NE(log.Text().find("CPU fence is invalid or very old!"), std::string::npos);
}

// BeginFrame waits for one present signal. A second present before that wait must not signal
// again, or the spare signal would let a later frame through too early.
TEST_F(GfxDeviceClientTest, TwoPresentsWithoutBeginFrameMakeOneWait)
{
    GfxDeviceClient* client = MakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    client->BeginFrame();
    client->PresentFrame();
    client->PresentFrame();
    client->BeginFrame();
    client->FinishRendering();
    GfxDeviceWorker& worker = *client->GetWorker();
    // Both presents reached the backend, yet they raised one signal between them.
    EXPECT_EQ(worker.GetPresentSignalCount(), 1);
    EXPECT_EQ(worker.GetPresentedCount(), 2);
    EXPECT_EQ(g_Backend->CallsOf("PresentFrame").size(), 2u);
    // The next present signals again, and the next frame's wait takes that signal.
    client->PresentFrame();
    client->BeginFrame();
    client->FinishRendering();
    EXPECT_EQ(worker.GetPresentSignalCount(), 2);
    EXPECT_EQ(client->GetPresentCount(), 3);
}

TEST_F(GfxDeviceClientTest, StateChangesBeyondTheRingDoNotStallTheWriter)
{
    GfxDeviceClient* client = MakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    // Recording would otherwise keep an entry for each of several hundred thousand calls.
    g_Backend->recording = false;
    // None of these releases ring space by itself; 20 bytes each, more than the 8 MiB ring holds.
    constexpr int32_t kCommands = 9 * 1024 * 1024 / 20;
    // 9 MiB / 20 gives 471859 commands, about 1 MiB more than the ring can hold. If the worker did
    // not give space back while running them, the writer would wait here and the test would hang.
    for (int32_t i = 0; i < kCommands; ++i)
        client->SetViewport({0, 0, i, 1});
    client->FinishRendering();
    // The width carries the loop index, so 471858 shows that the last command was run.
    EXPECT_EQ(g_Backend->GetViewport().width, kCommands - 1);
}

struct UploadQueueProbe
{
    static inline std::atomic<int> runs{0};
    static inline std::atomic<bool> onCaller{false};
    // Not atomic, so it has to be set before the hooks are installed and must not change while the
    // worker may call Process.
    static inline std::thread::id caller;
    static void Process(GfxDevice&, int32_t, int32_t)
    {
        ++runs;
        if (std::this_thread::get_id() == caller)
            onCaller = true;
    }
    // Stays false until the third run, so the wait in the test can return only when the queue has
    // been processed that often.
    static bool IsDone(const void*, int32_t) { return runs.load() >= 3; }
};

TEST_F(GfxDeviceClientTest, AsyncUploadsRunOnTheWorkerAndTheWaitReturnsWhenDone)
{
    GfxDeviceClient* client = MakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    // Static because its address is handed over and read later, from the worker's thread too.
    static const AsyncUploadHooks kHooks{&UploadQueueProbe::Process, &UploadQueueProbe::IsDone};
    // The probe's members outlive a single run of the test, so they are reset before the hooks go
    // in.
    UploadQueueProbe::runs = 0;
    UploadQueueProbe::onCaller = false;
    UploadQueueProbe::caller = std::this_thread::get_id();
    SetAsyncUploadHooks(&kHooks);
    client->ProcessAsyncUploads(5, 16);
    int request = 0;
    client->WaitForAsyncUpload(0, &request, 7, 16);
    // At least three and not exactly three, since further runs may happen before the wait sees
    // that the upload is done.
    EXPECT_GE(UploadQueueProbe::runs.load(), 3);
    EXPECT_FALSE(UploadQueueProbe::onCaller.load());
    // The hooks are set for the whole process and would otherwise still be called by the tests
    // that follow.
    SetAsyncUploadHooks(nullptr);
}

TEST_F(GfxDeviceClientTest, BulkUploadsArriveWholeInlineAndStreamed)
{
    GfxDeviceClient* client = MakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    // The limit for sending data inside the ring: 4 MiB, half of the 8 MiB ring.
    const uint32_t half = client->GetCommandStream()->GetStreamingChunkSize();
    ASSERT_EQ(half, 4u * 1024 * 1024);
    std::vector<uint64_t> sums;
    // The largest block that still goes inline, the smallest one that is streamed, and 12 MiB,
    // which is more than the whole ring and has to be read while it is being written.
    for (const uint32_t size : {half, half + 1, 3u * half})
    {
        std::vector<uint8_t> bytes(size);
        // The product alone repeats every 256 bytes; the shifted index adds 1 for each 4096-byte
        // block. Byte 0 is 0 and byte 4096 is 28672 + 1, stored as 1, so neighbouring blocks that
        // changed places would change the sum.
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + (i >> 12));
        sums.push_back(Checksum(bytes));
        // The vector dies at the end of this pass with no FinishRendering before that, so the
        // client must be done with the caller's bytes when the call returns.
        client->UploadTexture2D(1, kTexDim2D, bytes.data(), size, 64, 64, 4, 1, 0, 0);
    }
    client->FinishRendering();
    EXPECT_EQ(g_Backend->uploadSums, sums);
}

// --- The stream format, read by a worker without its thread on the test's own ring ---

class CommandStreamTest : public testing::Test
{
protected:
    // Sets up a worker without a thread of its own: the test writes commands and then runs them
    // one at a time with ExecuteCommand, which keeps ring positions predictable. The log starts
    // empty after the startup calls.
    void Start(uint32_t ringSize)
    {
        m_Stream.Create(InterThreadStream::kModeThreaded, ringSize);
        m_Worker = std::make_unique<GfxDeviceWorker>(4, &m_Stream);
        ASSERT_NE(m_Worker->Startup(kGfxRendererOpenGLES3x, false, &MakeBackend), nullptr);
        g_Backend->ClearCalls();
    }
    void TearDown() override
    {
        // The worker holds a pointer to the stream and has to go first. The member order below
        // gives the same result, as members are destroyed in reverse.
        m_Worker.reset();
        g_Backend = nullptr;
    }
    InterThreadStream m_Stream;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
};

// Fills a 64-byte ring exactly and checks where the next record goes. A block that ends at the end
// of the ring stays there, and one that would cross it starts over at offset 0.
TEST_F(CommandStreamTest, BlockAtTheEndStaysAndEightByteRecordMovesToTheNextLap)
{
    using namespace GfxCommandStream;
    Start(64);
    WriteCommand(m_Stream, kGfxCmd_Clear);
    // Seven words make 28 bytes, 32 with the id before them. The seven ids that follow add 28
    // more, which puts the next write at 60.
    const uint32_t clear[7] = {kGfxClearColor, 0, 0, 0, 0, 0, 0};
    WriteBytes(m_Stream, clear, sizeof(clear));
    for (int i = 0; i < 7; ++i)
        WriteCommand(m_Stream, kGfxCmd_InvalidateState);
    // The id lands at capacity - 4 and stays there.
    WriteCommand(m_Stream, kGfxCmd_PresentFrame);
    // Makes the written bytes visible to the reader; the worker is not to see them before this.
    m_Stream.WriteSubmitData();
    uint32_t atEnd = 0;
    std::memcpy(&atEnd, m_Stream.GetBuffer() + 60, 4);
    EXPECT_EQ(atEnd, uint32_t(kGfxCmd_PresentFrame));
    // Runs the clear and the seven invalidations, which frees the front of the ring for the next
    // lap. The present is left alone because its record has not been written yet.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_Worker->ExecuteCommand());

    // Its 8-byte record would pass the end: it goes to offset 0 of the next lap.
    const uint32_t header[2] = {0, 41};
    WriteBytes(m_Stream, header, sizeof(header));
    m_Stream.WriteSubmitData();
    uint32_t atStart[2];
    std::memcpy(atStart, m_Stream.GetBuffer(), 8);
    EXPECT_EQ(atStart[1], 41u);
    ASSERT_TRUE(m_Worker->ExecuteCommand());
    EXPECT_EQ(m_Worker->GetPresentedCount(), 41);
    EXPECT_EQ(g_Backend->CallsOf("PresentFrame").size(), 1u);
    EXPECT_EQ(g_Backend->CallsOf("InvalidateState").size(), 7u);
}

// Checks both layouts of bulk data around the limit of half the ring, 32768 and 32769 bytes.
// Writing finishes before reading starts, so even the streamed form has to fit into the 64 KiB
// ring.
TEST_F(CommandStreamTest, BulkDataOfHalfTheRingTravelsInPlaceAndOneByteMoreStreamed)
{
    using namespace GfxCommandStream;
    constexpr uint32_t kRing = 64 * 1024;
    Start(kRing);
    for (const uint32_t size : {kRing / 2, kRing / 2 + 1})
    {
        SCOPED_TRACE(size);
        // Starts each pass at offset 0, so the buffer can be examined from its beginning.
        m_Stream.ResetReadWritePositions();
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 13 + 1);
        WriteBulkData(m_Stream, bytes.data(), size, false, false);
        const uint8_t* raw = m_Stream.GetBuffer();
        if (size == kRing / 2)
            EXPECT_EQ(std::memcmp(raw, bytes.data(), size), 0);
        else
        {
            // Streamed data starts with its total size, followed by chunks that are each padded
            // and closed by a marker word.
            uint32_t word = 0;
            std::memcpy(&word, raw, 4);
            EXPECT_EQ(word, size);
            uint32_t offset = 4;
            for (uint32_t done = 0; done < size; done += kStreamingChunkSize)
            {
                // The last chunk carries what is left: of 32769 bytes, eight chunks of 4096 leave
                // a ninth with a single byte.
                const uint32_t n = std::min(kStreamingChunkSize, size - done);
                EXPECT_EQ(std::memcmp(raw + offset, bytes.data() + done, n), 0);
                offset += PaddedSize(n);
                std::memcpy(&word, raw + offset, 4);
                EXPECT_EQ(word, InterThreadStream::kStreamingChunkMarker);
                offset += 4;
            }
            // The size word, nine markers, eight full chunks and the last byte padded to 4 come to
            // 32812 bytes.
            EXPECT_EQ(offset, 4 + 9 * 4 + 8 * 4096 + 4);
        }
        std::vector<uint8_t> staging;
        const void* read = ReadDataBlock(m_Stream, size, false, false, staging);
        EXPECT_EQ(std::memcmp(read, bytes.data(), size), 0);
        // Inline data is returned as a pointer into the ring, without a copy. Streamed data is
        // gathered in the staging vector, because markers lie between its chunks.
        EXPECT_EQ(read == staging.data(), size > kRing / 2);
        // Comes after the comparison, since for inline data the pointer refers to ring space that
        // the writer may reuse once it is released.
        m_Stream.ReadReleaseData();
    }
}

// An id that is not in the table leaves the payload length unknown, so the worker cannot find the
// next command. It reports once and then refuses to run anything more from the stream.
TEST_F(CommandStreamTest, UnknownIdIsReportedAndNothingAfterItRuns)
{
    using namespace GfxCommandStream;
    Start(4096);
    WriteCommand(m_Stream, kGfxCmd_BeginFrame);
    // Written as a raw word because 10002 is one of the gaps in the table.
    Write<uint32_t>(m_Stream, 10002);
    WriteCommand(m_Stream, kGfxCmd_EndFrame);
    m_Stream.WriteSubmitData();
    ASSERT_TRUE(m_Worker->ExecuteCommand());

    g_Asserts = 0;
    const AssertHandler previous = SetAssertHandler([](const char*, const char*, int) { ++g_Asserts; });
    LogCapture log;
    EXPECT_FALSE(m_Worker->ExecuteCommand());
    // The second attempt has to fail quietly: the assert count below is 1, not 2.
    EXPECT_FALSE(m_Worker->ExecuteCommand());
    // The handler applies to the whole process, so the earlier one is put back before the results
    // are checked.
    SetAssertHandler(previous);
    EXPECT_EQ(g_Asserts.load(), 1);
    // The number in parentheses is the command that ran before the bad one, here BeginFrame.
    EXPECT_NE(log.Text().find("Gfx command not handled: 10002 (Last command: 10068)"), std::string::npos);
    EXPECT_TRUE(m_Worker->IsStreamBroken());
    EXPECT_EQ(g_Backend->CallNames(), (std::vector<std::string>{"BeginFrame"}));
}

// Pins the command numbering that writer and worker share. Adding or removing an id changes the
// total of 142 and has to be reflected here.
TEST(GfxDeviceCommands, TableNamesEveryIdButTheGaps)
{
    int known = 0;
    // The last id is included in the range.
    for (uint32_t id = kGfxCommandFirst; id <= kGfxCommandLast; ++id)
        known += IsGfxCommandId(id) ? 1 : 0;
    EXPECT_EQ(known, 142);
    // Ids that must stay unknown, from both inside the range and its edges. The id is printed on
    // failure, since the loop would otherwise not show which one it was.
    for (const uint32_t gap : {10000u, 10002u, 10092u, 10107u, 10112u, 10118u, 10126u, 10148u, 10071u, 10164u})
        EXPECT_FALSE(IsGfxCommandId(gap)) << gap;
    EXPECT_STREQ(GetGfxCommandName(10117), "AcquireThreadOwnership");
    EXPECT_STREQ(GetGfxCommandName(10163), "SetBackBufferColorDepthSurface");
}
} // namespace
