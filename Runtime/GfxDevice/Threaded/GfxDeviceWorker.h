#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class InterThreadStream;
class Thread;
class ThreadedDisplayList;

// The render worker: owns the backend device behind a device client and performs the commands of
// the client's stream on it. Threaded, a thread named "MirelGfxDeviceWorker" reads the live ring;
// the client waits on the worker's reply semaphore (synchronous commands, ownership hand-over,
// shut-down), its present semaphore (one frame of look-ahead) and its fence counter. Without a
// thread the same object only replays what its caller hands it on the calling thread.
//
// The stream is written only by this system's own client, so an id that names no command is a
// broken stream: it is reported and the worker stops reading rather than take payload bytes for
// commands.
class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int32_t maxDepth, InterThreadStream* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Logs "Gfx command not handled: %d (Last command: %d)" as an error.
    virtual void OnCommandNotHandled(uint32_t lastId, uint32_t id, InterThreadStream& stream);
    virtual int32_t GetThreadAffinity() const { return -1; }
    virtual int32_t GetThreadPriority() const;
    // Executes commands until Quit (or a broken stream).
    virtual void RunLoop();

    // Makes the backend device for the renderer through the factory and installs it as the real
    // device; threaded, hands it to a new worker thread. Null (and no thread) when the factory has
    // no device for the renderer.
    GfxDevice* Startup(int32_t renderer, bool threaded, RealGfxDeviceFactory makeBackend);

    // Reads and performs one command of the current stream. False once the stream is broken.
    bool ExecuteCommand();

    // A wait reports once it has lasted this long, unless the build defines
    // MIREL_GFX_WAIT_WITHOUT_LIMIT: then it waits as long as it takes, silently.
    static constexpr double kWaitReportSeconds = 10.0;
    // A wait that has lasted this long is given up: far past a cold shader compile on a loaded
    // machine, so the worker is taken as stuck in the driver.
    static constexpr double kWaitGiveUpSeconds = 120.0;

    // The client's waits; what: the command or event awaited. A wait that lasts past the report
    // limit reports what it waits for (once a kind for the worker's life) and goes on waiting: a
    // slow driver is not a broken program, so it asserts nothing, and the late answer is taken
    // as any other. Only time the process runs counts, so a stop in a debugger or a suspend adds
    // at most a second. A wait that lasts past the give-up limit gives the worker up (see
    // IsGivenUp) and is false; so is every wait after that, at once.
    bool WaitForReply(const char* what = "reply");
    void WaitForPresent();
    // Returns once the fence-th InsertCPUFence has run (signed difference: counters may wrap).
    void WaitForCPUFence(int32_t fence);
    // The wait of the client's writer for room in a full ring, with the same limits.
    bool WaitForRingRoom(Semaphore& semaphore);
    void CopyStats(GfxDeviceStats& out);
    // The wait limits; tests lower them. Only while no wait runs.
    void SetWaitReportSeconds(double seconds) { m_WaitReportSeconds = seconds; }
    double GetWaitReportSeconds() const { return m_WaitReportSeconds; }
    void SetWaitGiveUpSeconds(double seconds) { m_WaitGiveUpSeconds = seconds; }

    // A wait was given up: the worker reads no further command (it ends after the one it may
    // still be performing) and answers no wait. Its thread may never end: the owner keeps the
    // worker, its stream and whatever memory its commands name for as long as the thread runs.
    bool IsGivenUp() const { return m_Stopped; }
    // True when the thread has ended within the limit (at once without a thread). The client's
    // thread.
    bool WaitForThreadExit(double seconds) const;

    GfxDevice* GetBackend() const { return m_Backend; }
    bool IsThreaded() const { return m_Thread != nullptr; }
    bool IsStreamBroken() const { return m_Broken.load(); }
    int32_t GetPresentedCount() const { return m_PresentedCount.load(); }
    // The deepest nesting of display lists it replays.
    int32_t GetMaxDepth() const { return m_MaxDepth; }
    int32_t GetPassedFenceCount() const { return m_FenceCounter.load(); }
    // How many presents signalled the present semaphore.
    int32_t GetPresentSignalCount() const { return m_PresentSignals.load(); }
    // Tests start both fence counters near the wrap; only while the worker is idle.
    void SetPassedFenceCount(int32_t count) { m_FenceCounter.store(count); }

    // The id of the last command performed, process-wide.
    static uint32_t GetLastCommandId();

    // --- Shaders: programs, parameter values, sheets and display lists ---
    // Replays a list on the calling thread (a client that is not threaded), its patches already
    // written into its bytes.
    void RunDisplayListNow(ThreadedDisplayList& list);
    // How many display lists are being replayed.
    int32_t GetDisplayListDepth() const { return m_Depth; }

private:
    static void* ThreadEntry(void* worker);
    // False when the give-up limit passed without a signal.
    bool WaitOn(Semaphore& semaphore, const char* what);
    void GiveUp(const char* what, double seconds);
    void ExecuteKnownCommand(uint32_t id, InterThreadStream& stream);
    void Reply() { m_ReplySemaphore.Signal(); }
    // Shaders: false for an id it does not decode.
    bool ExecuteShadersCommand(uint32_t id, InterThreadStream& stream);
    // dropReference: the list came from the live stream with a reference for this replay.
    bool EnterDisplayList(ThreadedDisplayList* list, bool dropReference);
    void LeaveDisplayList();
    void ReleaseDisplayListReaders();

    // States, surfaces, targets, immediate mode and notifications (GfxDeviceWorkerStates.cpp);
    // false for a command of another kind.
    bool ExecuteStatesCommand(uint32_t id, InterThreadStream& stream);
    void PresentFrameCommand(InterThreadStream& stream);

    // --- Resources: buffers, declarations, draws, skinning, dynamic-buffer chunks, compute ---
    // Performs one of those commands; false for any other id.
    bool ExecuteResourcesCommand(uint32_t id, InterThreadStream& stream);

public:
    // The backend's identifier of a compute constant buffer the client named while recording (any
    // other identifier is the backend's own). The worker's thread, or the client's while it holds
    // the backend.
    int32_t ResolveComputeConstantBuffer(int32_t identifier) const;

private:
    std::unordered_map<int32_t, int32_t> m_ConstantBufferIds;

    std::vector<uint8_t> m_Staging;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsCopy;
    GfxDevice* m_Backend = nullptr;
    Thread* m_Thread = nullptr;
    InterThreadStream* m_CurrentStream;
    InterThreadStream* m_MainStream;
    // The stream's reader wait when the frame's statistics started.
    double m_ReaderWaitAtFrameStart = 0.0;
    // Display lists being replayed (0: the live stream).
    int32_t m_Depth = 0;
    int32_t m_MaxDepth;
    std::atomic<int32_t> m_FenceCounter{0};
    std::atomic<int32_t> m_PresentedCount{0};
    std::atomic<int32_t> m_PresentSignals{0};
    // Shaders: the lists being replayed and their readers, one per level; the value blocks of
    // the programs being bound.
    struct DisplayListLevel
    {
        ThreadedDisplayList* list;
        bool dropReference;
    };
    std::vector<DisplayListLevel> m_DisplayLists;
    std::vector<InterThreadStream*> m_ReplayReaders;
    std::vector<uint8_t> m_ShaderValues;
    double m_WaitReportSeconds = kWaitReportSeconds;
    double m_WaitGiveUpSeconds = kWaitGiveUpSeconds;
    // The kinds of wait already reported; the client's thread.
    std::vector<std::string> m_ReportedWaits;
    bool m_Quit = false;
    std::atomic<bool> m_Broken{false};
    // The client's thread only: a wait was given up.
    bool m_Stopped = false;
};
