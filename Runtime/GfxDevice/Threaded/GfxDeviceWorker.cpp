/*
 * Performs a client's device commands on the real backend and gives the client ways to wait for
 * them. Startup makes the backend and, when threaded, hands it to a thread that runs ThreadEntry
 * and RunLoop, which calls ExecuteCommand until Quit or a broken stream. ExecuteCommand reads and
 * checks an id; ExecuteKnownCommand decodes the payload and calls the device. The client waits
 * through WaitOn, and both sides share the semaphores, the fence counter, the stats copy and
 * m_Broken. The device context changes threads by a release on one side followed by an acquire on
 * the other.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

using namespace GfxCommandStream;

namespace
{
// Written after a command has finished, so while the worker is stuck this names the command before
// the one it is stuck in.
std::atomic<uint32_t> g_LastCommandId{0};

// The live stream the worker thread reads, for the stream's poll hook (a plain function).
thread_local InterThreadStream* t_ReadingStream = nullptr;

// While the worker waits for more commands it gives back everything it has read: a run of
// commands that release nothing themselves (state changes) could otherwise fill the ring while
// the writer waits for space that is never released. Only bytes before the block being waited for
// go: decoders copy a block out before they read the next one, or keep a pointer only into the
// last block they read.
bool ReleaseWhileWaiting()
{
    // Set by ThreadEntry for the length of the loop; on any other thread it is null and the hook
    // releases nothing.
    if (t_ReadingStream != nullptr)
        t_ReadingStream->ReadReleaseData();
    return false;
}

// The 28-byte record of Clear.
struct ClearRecord
{
    uint32_t flags;
    ColorRGBAf color;
    float depth;
    int32_t stencil;
};
// The record is read from the stream as raw bytes, so its layout must equal what the writer put
// there: 4 + 16 + 4 + 4 = 28, with no padding.
static_assert(sizeof(ClearRecord) == 28);

// The 36-byte record of SetTextureParams.
struct TextureParamsRecord
{
    uint32_t texture;
    int32_t dimension, filter, wrap, anisotropy;
    float mipBias;
    uint32_t hasMips;
    int32_t colorSpace, compareMode;
};
// Nine 4-byte fields, 9 * 4 = 36. The flag hasMips travels as a full word to keep that layout.
static_assert(sizeof(TextureParamsRecord) == 36);
} // namespace

uint32_t GfxDeviceWorker::GetLastCommandId()
{
    // Relaxed order is enough: the value goes into log messages and no other data is published
    // through it.
    return g_LastCommandId.load(std::memory_order_relaxed);
}

GfxDeviceWorker::GfxDeviceWorker(int32_t maxDepth, InterThreadStream* mainStream)
    : m_CurrentStream(mainStream), m_MainStream(mainStream), m_MaxDepth(maxDepth)
{
    // Created before Startup can run a thread, so the worker never signals a semaphore that does
    // not exist yet.
    m_PresentSemaphore.Create();
    m_FenceSemaphore.Create();
    m_ReplySemaphore.Create();
}

// Waits for the thread first, because everything below is state the loop may still use. Nothing
// here asks the loop to end, so the owner must already have had Quit performed, or the stream must
// be broken.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(false);
        MIREL_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
        // The worker gave the device up as it left; destroying it needs it here.
        if (m_Backend != nullptr)
        {
            m_Backend->AcquireContextOwnership();
            SetRealGfxDeviceThreadOwner();
        }
    }
    // The installed real device may have been replaced since Startup; it is destroyed here only
    // while it is still this worker's backend.
    if (m_Backend != nullptr && GetRealGfxDevice() == m_Backend)
        DestroyRealGfxDevice();
    m_Backend = nullptr;
    ReleaseDisplayListReaders();
    m_PresentSemaphore.Destroy();
    m_FenceSemaphore.Destroy();
    m_ReplySemaphore.Destroy();
}

int32_t GfxDeviceWorker::GetThreadPriority() const
{
    return kThreadPriorityNormal;
}

// Default reaction to an id nobody decodes: it only logs. The caller marks the stream broken
// afterwards, so an override cannot resume reading by returning normally.
void GfxDeviceWorker::OnCommandNotHandled(uint32_t lastId, uint32_t id, InterThreadStream& /*stream*/)
{
    MIREL_LOG_ERROR("Gfx command not handled: %d (Last command: %d)", int(id), int(lastId));
}

GfxDevice* GfxDeviceWorker::Startup(int32_t renderer, bool threaded, RealGfxDeviceFactory makeBackend)
{
    GfxDevice* device = makeBackend != nullptr ? makeBackend(renderer) : nullptr;
    if (device == nullptr)
        return nullptr;
    m_Backend = device;
    // m_Backend and the installed device must be in place before the thread starts, since
    // ThreadEntry picks the backend up from the worker.
    SetRealGfxDevice(device);
    if (threaded)
    {
        m_Thread = MIREL_NEW(Thread, kMemGfxThread);
        m_Thread->SetName("MirelGfxDeviceWorker");
        if (m_MainStream != nullptr)
            m_MainStream->SetReaderPollHook(&ReleaseWhileWaiting);
        // The context has to be given up here before Run, because the first thing the new thread
        // does is acquire it. The poll hook is likewise set while no reader is running yet.
        device->ReleaseContextOwnership();
        m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadAffinity());
        m_Thread->SetPriority(GetThreadPriority());
    }
    return device;
}

// Frames the loop with the ownership hand-over: the context is acquired before OnDeviceCreated or
// any command touches the device, and released after the loop so that the destructor can acquire
// it on its own thread. This holds for an end by Quit and by a broken stream alike.
void* GfxDeviceWorker::ThreadEntry(void* argument)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(argument);
    GfxDevice* device = worker->m_Backend;
    device->AcquireContextOwnership();
    SetRealGfxDeviceThreadOwner();
    t_ReadingStream = worker->m_MainStream;
    // The downcast is valid only for a device that reports itself threadable; others get no
    // creation callback.
    if (device->IsThreadable())
        static_cast<GfxThreadableDevice*>(device)->OnDeviceCreated(true);
    worker->RunLoop();
    t_ReadingStream = nullptr;
    // The client's thread takes the device back to destroy it.
    device->ReleaseContextOwnership();
    return nullptr;
}

void GfxDeviceWorker::RunLoop()
{
    // Quit sets m_Quit while its command is being performed, so the loop ends at this test without
    // trying to read another id, which could block on an empty stream.
    while (!m_Quit)
    {
        if (!ExecuteCommand())
            break;
    }
}

// Waits in slices and adds up the time by itself. With the default limits of 10 s and 120 s it
// takes slices of 1 s, reports at about 10 s and gives up at about 120 s; a report limit of 2.5 s
// would give slices of 1, 1 and 0.5 s. When the give-up limit is not above the report limit, the
// wait is given up without the separate report.
bool GfxDeviceWorker::WaitOn(Semaphore& semaphore, const char* what)
{
    // After a give-up no answer is expected, so later waits must not spend the full limit again.
    if (m_Stopped)
        return false;
#if defined(MIREL_GFX_WAIT_WITHOUT_LIMIT)
    (void)what;
    semaphore.WaitForSignal();
    return true;
#else
    // Waited in slices of at most a second, each counted for no more than it asked: a slice
    // that took far longer had the whole process stopped (a debugger, a suspend), the worker too.
    constexpr double kSliceSeconds = 1.0;
    double waited = 0.0;
    bool reported = false;
    for (;;)
    {
        // Aims at the nearer limit until the report is due, then at the give-up limit, so a slice
        // does not run past the point where something has to happen.
        const double next = reported ? m_WaitGiveUpSeconds : std::min(m_WaitReportSeconds, m_WaitGiveUpSeconds);
        const double slice = std::clamp(next - waited, 0.0, kSliceSeconds);
        const auto start = std::chrono::steady_clock::now();
        if (semaphore.WaitForSignal(slice))
            return true;
        // Counts the smaller of elapsed time and slice: a 30 s stop during a 1 s slice adds 1 s,
        // and a wait that returns early adds only what really passed.
        waited += std::min(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), slice);
        if (waited >= m_WaitGiveUpSeconds)
        {
            GiveUp(what, waited);
            return false;
        }
        if (!reported && waited >= m_WaitReportSeconds)
        {
            // Set even if this kind of wait was logged before, because it also switches the target
            // to the give-up limit. The list compares text, not pointers, so equal names from
            // different callers count as one kind.
            reported = true;
            if (std::find(m_ReportedWaits.begin(), m_ReportedWaits.end(), what) == m_ReportedWaits.end())
            {
                m_ReportedWaits.emplace_back(what);
                MIREL_LOG_ERROR("The render worker did not answer %s within %g s (last command: %d)", what,
                                m_WaitReportSeconds, int(GetLastCommandId()));
            }
        }
    }
#endif
}

void GfxDeviceWorker::GiveUp(const char* what, double seconds)
{
    // The worker may still be inside the driver with the command: it must read nothing more.
    m_Broken.store(true);
    // Plain bool, since it belongs to the client's thread; m_Broken is the atomic that carries the
    // decision to the worker, which tests it before reading its next id.
    m_Stopped = true;
    MIREL_LOG_ERROR("The render worker has not answered %s for %g s (last command: %d); it is given up",
                    what, seconds, int(GetLastCommandId()));
}

// The signal does not say which command it answers. The client must therefore take exactly one
// reply for each command that replies; one left over would end the next wait too early.
bool GfxDeviceWorker::WaitForReply(const char* what)
{
    return WaitOn(m_ReplySemaphore, what);
}

bool GfxDeviceWorker::WaitForRingRoom(Semaphore& semaphore)
{
    return WaitOn(semaphore, "room in the command ring");
}

// Polls every 2 ms and does not join the thread. With a limit of 0 it tests once and returns.
bool GfxDeviceWorker::WaitForThreadExit(double seconds) const
{
    if (m_Thread == nullptr)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (m_Thread->IsRunning())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Thread::Sleep(0.002);
    }
    return true;
}

// The result is dropped, so a return does not prove that a present happened; IsGivenUp tells the
// two apart.
void GfxDeviceWorker::WaitForPresent()
{
    WaitOn(m_PresentSemaphore, "PresentFrame");
}

// Rechecks the counter after each signal, so signals left from fences nobody waited for only cost
// an extra turn. With fence 5 and counter 3 the difference is 2 and it waits; at 5 it is 0 and it
// returns. Across the wrap, fence -2147483647 and counter 2147483646 still differ by 3. The two
// must be less than 2^31 apart.
void GfxDeviceWorker::WaitForCPUFence(int32_t fence)
{
    // Unsigned subtraction: the counters may wrap past 2^31 - 1. A wait given up ends the loop:
    // the worker answers nothing more.
    while (int32_t(uint32_t(fence) - uint32_t(m_FenceCounter.load())) > 0)
        if (!WaitOn(m_FenceSemaphore, "InsertCPUFence"))
            return;
}

// Returns the figures of the last SynchronizeStats, not live ones; the lock keeps the worker from
// replacing the copy halfway through.
void GfxDeviceWorker::CopyStats(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(m_StatsMutex);
    out = m_StatsCopy;
}

bool GfxDeviceWorker::ExecuteCommand()
{
    // Tested before the read, since the read may block and a given-up worker must not take another
    // command.
    if (m_Broken.load())
        return false;
    InterThreadStream& stream = *m_CurrentStream;
    const uint32_t id = Read<uint32_t>(stream);
    if (!IsGfxCommandId(id))
    {
        // Only our own client writes the stream: an unknown id means the writer and this reader
        // disagree on a payload, and whatever follows would be payload bytes taken for commands.
        OnCommandNotHandled(GetLastCommandId(), id, stream);
        m_Broken.store(true);
        MIREL_ASSERT(!"device command stream is broken");
        return false;
    }
    ExecuteKnownCommand(id, stream);
    g_LastCommandId.store(id, std::memory_order_relaxed);
    // Tested again because the command itself may have broken the stream, or the client may have
    // given up while it ran.
    return !m_Broken.load();
}

// Expects an id that passed IsGfxCommandId and has already been consumed. Each case must read
// exactly the payload its writer wrote, in the same order and widths, or the next id is taken from
// the wrong place. Where a command answers the client, results are written before Reply, because
// the client may go on and reuse that memory as soon as it wakes. Cases that release nothing leave
// their bytes to a later release or to the poll hook.
void GfxDeviceWorker::ExecuteKnownCommand(uint32_t id, InterThreadStream& stream)
{
    GfxDevice& device = *m_Backend;
    switch (id)
    {
    case kGfxCmd_InvalidateState:
        device.InvalidateState();
        break;
    case kGfxCmd_SetMaxBufferedFrames:
        device.SetMaxBufferedFrames(Read<int32_t>(stream));
        break;
    case kGfxCmd_Clear:
    {
        const ClearRecord clear = Read<ClearRecord>(stream);
        device.Clear(clear.flags, clear.color, clear.depth, clear.stencil);
        // Gives back all bytes read so far, not just this record, so it must come after the last
        // use of any pointer into the stream.
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetUserBackfaceMode:
        device.SetInvertCulling(ReadBool(stream));
        break;
    case kGfxCmd_SetForceCullMode:
        device.SetForceCullMode(Read<int32_t>(stream));
        break;
    case kGfxCmd_SetInvertProjectionMatrix:
        device.SetInvertProjectionMatrix(ReadBool(stream));
        break;
    case kGfxCmd_FlushCommands:
        device.FlushCommands();
        break;
    case kGfxCmd_SetSRGBWrite:
        device.SetSRGBWrite(ReadBool(stream));
        break;
    case kGfxCmd_SetWorldMatrix:
        device.SetWorldMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetViewMatrix:
        device.SetViewMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetProjectionMatrix:
        device.SetProjectionMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetLODFade:
        device.SetLODFade(Read<float>(stream));
        break;
    case kGfxCmd_SetWorldMirrored:
        device.SetOddNegativeScale(ReadBool(stream));
        break;
    case kGfxCmd_SetViewport:
        device.SetViewport(Read<RectInt>(stream));
        break;
    case kGfxCmd_SetScissorRect:
        device.SetScissorRect(Read<RectInt>(stream));
        break;
    case kGfxCmd_DisableScissor:
        device.DisableScissor();
        break;
    case kGfxCmd_SetTextureParams:
    {
        const TextureParamsRecord record = Read<TextureParamsRecord>(stream);
        GfxTextureParams params;
        params.dimension = record.dimension;
        params.filter = record.filter;
        params.wrap = record.wrap;
        params.anisotropy = record.anisotropy;
        params.mipBias = record.mipBias;
        // Only the low byte counts: 0x00000001 is true, 0x00000100 is false.
        params.hasMips = (record.hasMips & 0xFFu) != 0;
        params.colorSpace = record.colorSpace;
        params.compareMode = record.compareMode;
        device.SetTextureParams(record.texture, params);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetConstantBufferInfo:
    {
        // Read into a variable first: C++ does not fix the order in which arguments are evaluated,
        // so two reads in one call could swap the fields. The other cases with several fields do
        // the same and leave at most one read in the call.
        const int32_t name = Read<int32_t>(stream);
        device.CreateConstantBuffer(name, Read<int32_t>(stream));
        break;
    }
    case kGfxCmd_SyncAllGeometryJobs:
        device.SyncAllGeometryJobs();
        stream.ReadReleaseData();
        break;
    case kGfxCmd_SyncGeometryJobFence:
        device.SyncGeometryJob(GeometryJobFence(Read<int32_t>(stream)));
        break;
    case kGfxCmd_AddSetPassCall:
        device.AddSetPassCall();
        break;
    case kGfxCmd_ReleaseSharedMeshData:
    case kGfxCmd_ReleaseSharedTextureData:
    case kGfxCmd_ReleaseSharedLightData:
        // Drops the reference held by the command; null is skipped. The address is taken back as
        // ThreadSharedObject, so the writer must have stored a pointer of that base type, not of a
        // derived class whose address may differ.
        if (ThreadSharedObject* object = reinterpret_cast<ThreadSharedObject*>(uintptr_t(Read8<uint64_t>(stream))))
            object->Release();
        break;
    case kGfxCmd_UnregisterNativeTexture:
        device.UnregisterNativeTexture(Read<uint32_t>(stream));
        break;
    case kGfxCmd_UploadTexture2D:
    {
        const uint32_t* r = static_cast<const uint32_t*>(ReadBytes(stream, 40));
        uint32_t f[10];
        // The header is copied out before the data block is read, because a pointer into the
        // stream holds only until the next read.
        std::memcpy(f, r, sizeof(f));
        const void* data = ReadDataBlock(stream, f[2], (f[7] & 1u) != 0, m_Depth != 0, m_Staging);
        device.UploadTexture2D(f[0], int32_t(f[1]), static_cast<const uint8_t*>(data), f[2], int32_t(f[3]),
                               int32_t(f[4]), int32_t(f[5]), int32_t(f[6]), f[7], int32_t(f[9]));
        // Swapping with an empty vector frees the memory, where clear() would keep the capacity of
        // the largest upload. It has to follow the device call, since the data may lie in
        // m_Staging.
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        uint32_t f[9];
        std::memcpy(f, ReadBytes(stream, 36), sizeof(f));
        const void* data = ReadDataBlock(stream, f[1], false, m_Depth != 0, m_Staging);
        const RectInt region{int32_t(f[3]), int32_t(f[4]), int32_t(f[5]), int32_t(f[6])};
        device.UploadTextureSubData2D(f[0], static_cast<const uint8_t*>(data), f[1], int32_t(f[2]), region,
                                      int32_t(f[7]), int32_t(f[8]));
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_QueryTextureUpload:
    {
        struct
        {
            uint32_t words[6];
            uint64_t result;
        } r = Read8<decltype(r)>(stream);
        const auto [tileWidth, tileHeight] = device.CreateSparseTexture(
            r.words[0], int32_t(r.words[1]), int32_t(r.words[2]), int32_t(r.words[3]), int32_t(r.words[4]));
        // An address in the client's memory that gets two u32 values, width then height. It stays
        // valid because the client waits for the reply.
        uint32_t* result = reinterpret_cast<uint32_t*>(uintptr_t(r.result));
        result[0] = uint32_t(tileWidth);
        result[1] = uint32_t(tileHeight);
        stream.ReadReleaseData();
        Reply();
        break;
    }
    case kGfxCmd_UploadTextureSubDataRaw:
    {
        uint32_t f[6];
        std::memcpy(f, ReadBytes(stream, 24), sizeof(f));
        // With size 0 no block is read and the device gets null, so the writer must not append one
        // in that case.
        const void* data = f[4] != 0 ? ReadDataBlock(stream, f[4], false, m_Depth != 0, m_Staging) : nullptr;
        device.UploadSparseTextureTile(f[0], int32_t(f[1]), int32_t(f[2]), int32_t(f[3]),
                                       static_cast<const uint8_t*>(data), f[4], int32_t(f[5]));
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        uint32_t f[8];
        std::memcpy(f, ReadBytes(stream, 32), sizeof(f));
        const void* data = ReadDataBlock(stream, f[1], (f[6] & 1u) != 0, m_Depth != 0, m_Staging);
        device.UploadTextureCube(f[0], static_cast<const uint8_t*>(data), f[1], f[2], int32_t(f[3]), int32_t(f[4]),
                                 int32_t(f[5]), f[6], int32_t(f[7]));
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        uint32_t f[8];
        std::memcpy(f, ReadBytes(stream, 32), sizeof(f));
        const void* data = ReadDataBlock(stream, f[1], (f[7] & 1u) != 0, m_Depth != 0, m_Staging);
        device.UploadTexture3D(f[0], static_cast<const uint8_t*>(data), f[1], int32_t(f[2]), int32_t(f[3]),
                               int32_t(f[4]), int32_t(f[5]), int32_t(f[6]), f[7]);
        std::vector<uint8_t>().swap(m_Staging);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DeleteTexture:
        device.DeleteTexture(Read<uint32_t>(stream));
        stream.ReadReleaseData();
        break;
    case kGfxCmd_BeginFrame:
        device.BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        device.EndFrame();
        break;
    case kGfxCmd_PresentFrame:
        PresentFrameCommand(stream);
        break;
    case kGfxCmd_FinishRendering:
        device.FinishRendering();
        Reply();
        break;
    case kGfxCmd_InsertCPUFence:
        // Released before the fence passes, so a client that wakes from it finds the space of
        // everything before the fence free.
        stream.ReadReleaseData();
        // Adds in unsigned arithmetic, so 2147483647 goes to -2147483648 without signed overflow.
        // The store comes before the signal, so the woken client sees the new count.
        m_FenceCounter.store(int32_t(uint32_t(m_FenceCounter.load()) + 1u));
        m_FenceSemaphore.Signal();
        break;
    case kGfxCmd_CaptureScreenshot:
    {
        struct
        {
            int32_t left, bottom, width, height;
            // The four 4-byte fields before it put this at offset 16, already aligned to 8, so the
            // struct has no padding and takes 32 bytes.
            uint64_t destination, result;
        } r = Read8<decltype(r)>(stream);
        const bool ok = device.CaptureScreenshot(r.left, r.bottom, r.width, r.height,
                                                 reinterpret_cast<uint8_t*>(uintptr_t(r.destination)));
        *reinterpret_cast<uint8_t*>(uintptr_t(r.result)) = ok ? 1 : 0;
        stream.ReadReleaseData();
        Reply();
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        struct
        {
            uint64_t image;
            int32_t left, bottom, width, height, destX, destY;
            uint64_t result;
        } r = Read8<decltype(r)>(stream);
        const bool ok = device.ReadbackImage(*reinterpret_cast<ImageReference*>(uintptr_t(r.image)), r.left,
                                             r.bottom, r.width, r.height, r.destX, r.destY);
        *reinterpret_cast<uint8_t*>(uintptr_t(r.result)) = ok ? 1 : 0;
        Reply();
        break;
    }
    case kGfxCmd_SetActiveContext:
        device.SetActiveContext(reinterpret_cast<void*>(uintptr_t(Read8<uint64_t>(stream))));
        Reply();
        break;
    case kGfxCmd_ResetFrameStats:
        device.ResetFrameStats();
        break;
    case kGfxCmd_BeginFrameStats:
        device.BeginStatsTimer();
        // Baseline for EndFrameStats: the stream's total is running, and only its growth during
        // the frame is to be taken off.
        m_ReaderWaitAtFrameStart = stream.GetReaderWaitSeconds();
        break;
    case kGfxCmd_EndFrameStats:
    {
        device.EndStatsTimer();
        // Time spent waiting for commands is not the worker's work.
        GfxDeviceStats& stats = device.GetFrameStats();
        // Subtracts in double and narrows afterwards, which keeps small differences exact as the
        // total grows. If the wait went from 2.000 to 2.006 s, a timer of 0.016 becomes 0.010.
        stats.timerTotal -= float(stream.GetReaderWaitSeconds() - m_ReaderWaitAtFrameStart);
        break;
    }
    case kGfxCmd_SaveDrawStats:
        device.SaveStats();
        break;
    case kGfxCmd_RestoreDrawStats:
        device.RestoreStats();
        break;
    case kGfxCmd_SynchronizeStats:
    {
        Mutex::AutoLock lock(m_StatsMutex);
        m_StatsCopy = device.GetFrameStats();
        break;
    }
    case kGfxCmd_SetGlobalDepthBias:
    {
        const float bias = Read<float>(stream);
        device.SetGlobalDepthBias(bias, Read<float>(stream));
        break;
    }
    case kGfxCmd_SetWireframe:
        device.SetWireframe(ReadBool(stream));
        break;
    case kGfxCmd_Quit:
        // The thread still has to leave the loop and release the context after this reply, so the
        // reply alone does not mean that the device is free.
        m_Quit = true;
        Reply();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        // The command is named from the client's side: the client lets go and the worker takes the
        // context. The reply comes after the acquire, so the client continues once the worker
        // holds it.
        device.AcquireContextOwnership();
        SetRealGfxDeviceThreadOwner();
        Reply();
        break;
    case kGfxCmd_AcquireThreadOwnership:
        // The reverse hand-over: the worker lets go first, and the client may acquire only after
        // the reply.
        device.ReleaseContextOwnership();
        Reply();
        break;
    case kGfxCmd_IssuePluginEvent:
        device.IssuePluginEvent(Read<int32_t>(stream));
        break;
    case kGfxCmd_IssuePluginEventAndCallback:
    {
        // Addresses travel as 64-bit fields whatever the pointer size of the build, and go through
        // uintptr_t to become pointers again.
        const auto callback = reinterpret_cast<PluginRenderEventFunction>(uintptr_t(Read8<uint64_t>(stream)));
        device.IssuePluginEventCallback(callback, Read<int32_t>(stream));
        break;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const int32_t source = Read<int32_t>(stream);
        const int32_t destination = Read<int32_t>(stream);
        device.CopyComputeBufferCount(source, destination, Read<uint32_t>(stream));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const int32_t index = Read<int32_t>(stream);
        device.SetRandomWriteTargetTexture(index, Read<uint32_t>(stream));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const int32_t index = Read<int32_t>(stream);
        device.SetRandomWriteTargetBuffer(index, Read<int32_t>(stream));
        break;
    }
    case kGfxCmd_ClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kGfxCmd_CreateComputeBuffer:
    {
        const int32_t identifier = Read<int32_t>(stream);
        const uint64_t count = Read8<uint64_t>(stream);
        const uint64_t stride = Read8<uint64_t>(stream);
        device.CreateComputeBuffer(identifier, size_t(count), size_t(stride), Read<uint32_t>(stream));
        break;
    }
    case kGfxCmd_DestroyComputeBuffer:
        device.DestroyComputeBuffer(Read<int32_t>(stream));
        break;
    case kGfxCmd_DrawNullGeometry:
    {
        const int32_t topology = Read<int32_t>(stream);
        const int32_t vertexCount = Read<int32_t>(stream);
        device.DrawNullGeometry(topology, vertexCount, Read<int32_t>(stream));
        break;
    }
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        const int32_t topology = Read<int32_t>(stream);
        const int32_t buffer = Read<int32_t>(stream);
        device.DrawNullGeometryIndirect(topology, buffer, Read<uint32_t>(stream));
        break;
    }
    case kGfxCmd_DestroyGpuProgram:
        // Commands run in stream order, so draws written before this one are already performed;
        // nothing written after it may name the program.
        device.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(uintptr_t(Read8<uint64_t>(stream))));
        break;
    case kGfxCmd_DestroySubProgram:
        device.DestroySubProgram(reinterpret_cast<SubProgram*>(uintptr_t(Read8<uint64_t>(stream))));
        break;
    case kGfxCmd_SetTextureName:
    {
        uint32_t header[2];
        std::memcpy(header, ReadBytes(stream, 8), sizeof(header));
        // The device gets no length, so the counted bytes must include the terminating zero.
        const char* name = static_cast<const char*>(ReadBytes(stream, header[1]));
        device.SetTextureName(header[0], header[1] != 0 ? name : "");
        break;
    }
    case kGfxCmd_ProcessAsyncUploads:
    {
        const int32_t timeSlice = Read<int32_t>(stream);
        device.ProcessAsyncUploads(timeSlice, Read<int32_t>(stream));
        break;
    }
    case kGfxCmd_WaitForAsyncUpload:
    {
        // The field is read even though its name says ignored, because the 16-byte pair after it
        // would otherwise be read from the wrong place.
        const int32_t ignored = Read<int32_t>(stream);
        struct
        {
            uint64_t request, stamp;
        } r = Read8<decltype(r)>(stream);
        const int32_t budget = Read<int32_t>(stream);
        device.WaitForAsyncUpload(ignored, reinterpret_cast<const void*>(uintptr_t(r.request)), int32_t(r.stamp),
                                  budget);
        Reply();
        break;
    }
    default:
        // The helpers are tried in turn until one accepts the id. A helper that returns false must
        // not have read any payload, or the next one would start in the middle of it.
        if (ExecuteShadersCommand(id, stream) || ExecuteStatesCommand(id, stream) ||
            ExecuteResourcesCommand(id, stream))
            break;
        // The commands of proxies, programs, draws through buffers, display lists and compute
        // programs are decoded together with the client operations that write them.
        OnCommandNotHandled(GetLastCommandId(), id, stream);
        // The payload length of an undecoded command is unknown, so the start of the next id
        // cannot be found and reading has to stop.
        m_Broken.store(true);
        MIREL_ASSERT(!"device command not decoded");
        break;
    }
}
