/*
 * Times the threaded GfxDeviceClient against a plain closure queue, with a RecordingGfxDevice
 * behind each. Frame drives either side through the same small set of calls: ClientSide forwards
 * them to the client, and ClosureQueue turns them into closures for its own consumer thread. Both
 * end a frame with Finish, so a round includes the backend's work and not just the sending.
 * ThreadedFrame measures a long stream of commands, while SynchronousCalls measures calls whose
 * result the sender has to wait for.
 */
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int32_t kStateCommands = 100000;
constexpr int32_t kDraws = 2000;

RecordingGfxDevice* g_Backend = nullptr;

// Passed to CreateGfxDeviceClient as the source of its backend. Recording is switched off here as
// it is on the reference devices, so both sides end in a backend running in the same mode.
GfxDevice* MakeBackend(int32_t renderer)
{
    g_Backend = MIREL_NEW(RecordingGfxDevice, kMemGfxDevice, renderer);
    g_Backend->recording = false;
    return g_Backend;
}

// The frame both sides send: 100,000 state changes in runs of 50 between 2,000 draws.
template <class Send>
void Frame(Send&& send)
{
    Matrix4x4f world;
    world.SetIdentity();
    for (int32_t draw = 0; draw < kDraws; ++draw)
    {
        // Ten steps of i (0, 5, ... 45) with five calls each make the 50 state changes before a
        // draw. Every value differs from the step before, even across a draw (45 back to 0), and
        // sRGB alternates because i is odd at every second step, so no call repeats the state
        // already set.
        for (int32_t i = 0; i < kStateCommands / kDraws; i += 5)
        {
            world.m_Data[12] = float(i);
            send.Viewport(RectInt{0, 0, 640 + i, 480});
            send.World(world);
            send.SRGB((i & 1) != 0);
            send.Scissor(RectInt{i, i, 32, 32});
            send.DepthBias(float(i), 1.0f);
        }
        send.Draw(draw);
    }
    send.Finish();
}

// The reference: the same backend calls as closures in a mutex-guarded queue that a consumer
// thread drains.
class ClosureQueue
{
public:
    explicit ClosureQueue(GfxDevice& device) : m_Device(device), m_Consumer([this] { Consume(); }) {}
    ~ClosureQueue()
    {
        // An empty function is the stop mark. The queue is first in, first out, so closures pushed
        // earlier still run before the consumer meets it and returns, which lets join finish.
        Push({});
        m_Consumer.join();
    }
    void Push(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Queue.push_back(std::move(work));
        }
        m_Ready.notify_one();
    }
    void Viewport(const RectInt& rect)
    {
        // Captured by value, as in the other senders: the closure runs later on the consumer
        // thread, when the caller's temporary may be gone.
        Push([this, rect] { m_Device.SetViewport(rect); });
    }
    void World(const Matrix4x4f& m)
    {
        Push([this, m] { m_Device.SetWorldMatrix(m); });
    }
    void SRGB(bool on)
    {
        Push([this, on] { m_Device.SetSRGBWrite(on); });
    }
    void Scissor(const RectInt& rect)
    {
        Push([this, rect] { m_Device.SetScissorRect(rect); });
    }
    void DepthBias(float bias, float slope)
    {
        Push([this, bias, slope] { m_Device.SetGlobalDepthBias(bias, slope); });
    }
    void Draw(int32_t draw)
    {
        Push([this, draw] { m_Device.DrawNullGeometry(0, 3 + draw, 1); });
    }
    void Finish()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // An empty queue is not enough, because a closure is taken off before it runs. Consume
        // sets m_Busy under the same lock as the pop, so the queue never looks idle while work is
        // in hand.
        m_Drained.wait(lock, [this] { return m_Queue.empty() && !m_Busy; });
    }

private:
    void Consume()
    {
        for (;;)
        {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Ready.wait(lock, [this] { return !m_Queue.empty(); });
                work = std::move(m_Queue.front());
                m_Queue.pop_front();
                m_Busy = true;
            }
            if (!work)
                return;
            // Runs without the lock, so the sender can go on pushing during the backend call.
            work();
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Busy = false;
            }
            m_Drained.notify_all();
        }
    }
    GfxDevice& m_Device;
    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::condition_variable m_Drained;
    std::deque<std::function<void()>> m_Queue;
    bool m_Busy = false;
    // Declared last so that the mutex, the condition variables, the queue and m_Busy exist before
    // the thread enters Consume.
    std::thread m_Consumer;
};

struct ClientSide
{
    GfxDeviceClient& client;
    void Viewport(const RectInt& rect) { client.SetViewport(rect); }
    void World(const Matrix4x4f& m) { client.SetWorldMatrix(m); }
    void SRGB(bool on) { client.SetSRGBWrite(on); }
    void Scissor(const RectInt& rect) { client.SetScissorRect(rect); }
    void DepthBias(float bias, float slope) { client.SetGlobalDepthBias(bias, slope); }
    void Draw(int32_t draw) { client.DrawNullGeometry(0, 3 + draw, 1); }
    void Finish() { client.FinishRendering(); }
};

// A frame of state changes and draws through the threaded client's ring, replayed by its worker,
// against the same backend calls through a closure queue; both wait until the backend has run
// everything. The getters asked during the frame are counted: they write nothing.
void ThreadedFrame(benchmark::State& state)
{
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeBackend);
    GfxDeviceClient& client = *static_cast<GfxDeviceClient*>(device);
    // Declared before the queue and so destroyed after it: the queue's destructor may still run
    // closures that use this device.
    RecordingGfxDevice reference;
    reference.recording = false;
    ClosureQueue queue(reference);
    ClientSide ours{client};
    uint64_t getterCommands = 0;
    int64_t answered = 0;
    CompareWithReference(
        state,
        {.ours = "ring", .reference = "closure_queue", .unitsPerRound = kStateCommands + kDraws,
         .processCpuTime = false},
        [&] {
            Frame(ours);
            // Read after Frame has returned, so the difference covers just the 3,000 getter calls
            // below and stays 0 if they record nothing.
            const uint64_t before = client.GetRecordedCommandCount();
            for (int i = 0; i < 1000; ++i)
                answered += client.GetViewport().width + int64_t(client.GetWorldMatrix().m_Data[12]) +
                            (client.GetSRGBWrite() ? 1 : 0);
            getterCommands += client.GetRecordedCommandCount() - before;
        },
        [&] { Frame(queue); });
    benchmark::DoNotOptimize(answered);
    state.counters["getter_commands"] = double(getterCommands);
    MIREL_DELETE(device, kMemGfxDevice);
}
BENCHMARK(ThreadedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Synchronous calls, each waiting for the worker's answer: a read of a compute buffer of the given
// size (its bytes land in the client's reply area and are copied out) and a screenshot of 64 x 64,
// against the same backend calls through the closure queue, each drained before the next.
void SynchronousCalls(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeBackend);
    GfxDeviceClient& client = *static_cast<GfxDeviceClient*>(device);
    RecordingGfxDevice reference;
    reference.recording = false;
    ClosureQueue queue(reference);
    // One buffer serves both calls, so it takes the larger size: the screenshot needs 64 * 64 * 4
    // = 16,384 bytes, more than the 4,096 of the small run, while the 1 MiB run sets the size
    // itself.
    std::vector<uint8_t> destination(std::max<size_t>(bytes, 64 * 64 * 4));
    uint8_t* const data = destination.data();
    constexpr int32_t kCalls = 16;
    CompareWithReference(
        state,
        {.ours = "client", .reference = "closure_queue", .unitsPerRound = 2 * kCalls,
         .unit = BenchmarkUnit::kMicroseconds},
        [&] {
            for (int32_t i = 0; i < kCalls; ++i)
            {
                client.GetComputeBufferData(1, data, bytes);
                benchmark::DoNotOptimize(client.CaptureScreenshot(0, 0, 64, 64, data));
            }
        },
        [&] {
            for (int32_t i = 0; i < kCalls; ++i)
            {
                queue.Push([&] { reference.GetComputeBufferData(1, data, bytes); });
                queue.Finish();
                bool captured = false;
                // Capturing by reference works because Finish waits for the closure before
                // captured is read or goes out of scope.
                queue.Push([&] { captured = reference.CaptureScreenshot(0, 0, 64, 64, data); });
                queue.Finish();
                benchmark::DoNotOptimize(captured);
            }
        });
    MIREL_DELETE(device, kMemGfxDevice);
}
BENCHMARK(SynchronousCalls)->Arg(4096)->Arg(1 << 20)->UseRealTime();
} // namespace
