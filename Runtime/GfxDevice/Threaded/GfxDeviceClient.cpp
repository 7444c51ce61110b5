/*
 * Stands in for the graphics device on the calling thread and passes calls on in one of two ways:
 * while m_Serialising is set, as a command id and operands in m_Stream, otherwise as a direct call
 * on m_Backend. Calls that need an answer submit the stream and block in WaitForReply, with
 * results left in m_Reply. A wait that is given up leads through LoseWorker to m_WorkerLost, after
 * which WaitForReply fails at once. AcquireContextOwnership and ReleaseContextOwnership switch
 * m_Serialising off and on, so that the backend can be borrowed and called directly.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <cstring>

using namespace GfxCommandStream;

namespace
{
constexpr uint32_t kRingSize = 0x800000;
constexpr int32_t kMaxDisplayListDepth = 4;

// The ring the calling thread writes and the worker that reads it, for the stream's writer hooks
// (plain functions).
thread_local InterThreadStream* t_WritingStream = nullptr;
thread_local GfxDeviceWorker* t_WritingWorker = nullptr;

// A worker that never comes back from the driver would hold the writer of a full ring for ever:
// the wait has the worker's limits, and a given-up one drops what follows.
bool WaitForRingRoom(Semaphore& semaphore)
{
    // Without a worker thread there is nobody to give up on, so the wait has no limit and counts
    // as successful.
    if (t_WritingWorker == nullptr || !t_WritingWorker->IsThreaded())
    {
        semaphore.WaitForSignal();
        return true;
    }
    return t_WritingWorker->WaitForRingRoom(semaphore);
}

// How long the shut-down waits for a given-up worker's thread to end before leaving it running.
constexpr double kGivenUpExitSeconds = 1.0;

// Before the writer sleeps on a full ring it publishes what it has written: small commands ride
// along unpublished, and a ring full of them would leave the worker waiting for bytes it cannot
// see while the writer waits for space. Every block boundary is a safe point to publish.
void SubmitBeforeSleeping(bool sleeping)
{
    if (sleeping && t_WritingStream != nullptr)
        t_WritingStream->WriteSubmitData();
}

// The do/while wrapper makes the macro one statement, so it can stand unbraced after an else and
// take a semicolon. Without a backend the call is dropped silently.
#define MIREL_FORWARD(call)                                                                            \
    do                                                                                                 \
    {                                                                                                  \
        if (m_Backend != nullptr)                                                                      \
            m_Backend->call;                                                                           \
    } while (0)
} // namespace

// A threaded client starts out serialising: the context belongs to the worker until
// AcquireContextOwnership borrows it. An unthreaded one starts in direct mode.
GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags)
    : GfxDevice(0), m_Flags(flags), m_Threaded(threaded), m_Serialising(threaded),
      m_Reply(MIREL_NEW(ReplyArea, kMemGfxThread))
{
    // Has to run before the worker is made, because the worker takes m_Stream in its constructor.
    CreateStreams();
    m_World.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
    for (int matrix = 0; matrix < 3; ++matrix)
        GetBuiltinParamValues().Matrix(matrix).SetIdentity();
    m_Scissor = {0, 0, 0, 0};
    // A client made without a backend gets no worker either, which is why later methods test
    // m_Worker for null.
    if ((flags & kGfxClientNoBackend) == 0)
        m_Worker = MIREL_NEW(GfxDeviceWorker, kMemGfxThread, kMaxDisplayListDepth, m_Stream);
    CreateSurfaceProxies();
}

// Tears down users before what they use: the worker goes first, then the ring it reads and the
// reply area it writes.
GfxDeviceClient::~GfxDeviceClient()
{
    CloseRecorders();
    ReleaseSharedResources();
    if (m_Threaded && m_Backend != nullptr && m_Worker != nullptr && m_Worker->IsThreaded())
    {
        // The given-up test is made twice, not as an if/else, because the wait for Quit can itself
        // end with the worker given up.
        if (!m_Worker->IsGivenUp())
        {
            Command(kGfxCmd_Quit);
            Submit();
            WaitForReply("Quit");
        }
        // A given-up worker may never come back from the driver. Its thread is waited for a
        // moment; if it still runs, it keeps the worker, the ring and the reply area, which it
        // may still touch, and the process ends around it.
        if (m_Worker->IsGivenUp() && !m_Worker->WaitForThreadExit(kGivenUpExitSeconds))
        {
            MIREL_LOG_ERROR("The render worker did not end; it is left running");
            // With these three pointers cleared, the deletions below skip the objects and leave
            // them to the running thread.
            m_Worker = nullptr;
            m_Stream = nullptr;
            m_Reply = nullptr;
        }
    }
    // The worker's destructor joins its thread and destroys the backend.
    if (m_Worker != nullptr)
        MIREL_DELETE(m_Worker, kMemGfxThread);
    m_Worker = nullptr;
    // Only forgotten here, since the worker owned the backend and has destroyed it.
    m_Backend = nullptr;
    if (m_Stream != nullptr)
        MIREL_DELETE(m_Stream, kMemGfxThread);
    m_Stream = nullptr;
    if (m_Reply != nullptr)
        MIREL_DELETE(m_Reply, kMemGfxThread);
    m_Reply = nullptr;
    DestroyResourceProxies();
}

void GfxDeviceClient::CreateStreams()
{
    // An unthreaded client has no ring of its own.
    if (!m_Threaded)
        return;
    m_Stream = MIREL_NEW(InterThreadStream, kMemGfxThread);
    m_Stream->Create(InterThreadStream::kModeThreaded, kRingSize);
    // The first hook publishes pending bytes before the writer sleeps; the second does the
    // sleeping, within the worker's time limits. Both find their ring and worker through the
    // thread-local pointers that Command sets.
    m_Stream->SetWriterWaitHook(&SubmitBeforeSleeping);
    m_Stream->SetWriterSleepHook(&WaitForRingRoom);
}

void GfxDeviceClient::SetBackendDevice(GfxDevice* backend)
{
    // Copies the renderer and the frame limit from the backend, so the client can report them
    // itself. A null backend gives renderer 0 and one buffered frame, and skips the initialised
    // mark and the default states.
    m_Backend = backend;
    if (backend == nullptr)
    {
        SetRenderer(0);
        GfxDevice::SetMaxBufferedFrames(1);
        return;
    }
    SetRenderer(backend->GetRenderer());
    // The qualified call stores the value only; the override would also send it on to the backend
    // it just came from.
    GfxDevice::SetMaxBufferedFrames(backend->GetMaxBufferedFrames());
    SetInitialised();
    CreateDefaultStates();
}

void GfxDeviceClient::StartCPUFencesAt(int32_t count)
{
    // The client's count of inserted fences and the worker's count of passed ones must start
    // equal. After a start at 100, the first InsertCPUFence of a threaded client returns 101.
    m_FenceCount = uint32_t(count);
    if (m_Worker != nullptr)
        m_Worker->SetPassedFenceCount(count);
}

// Writes the id alone. The caller must follow it with exactly the operands the worker reads for
// that id, in the same order, and nothing is published until a Submit or a full ring.
void GfxDeviceClient::Command(uint32_t id)
{
    // Marks the current recorder invalid, but the command is still written.
    if (IsUnreplayableCommand(id))
        m_CurrentRecorder->invalid = true;
    ++m_CommandCount;
    // Set before the write, because the write itself may find the ring full and call the hooks.
    // Set again for each command, because m_Stream can change between commands.
    t_WritingStream = m_Stream;
    t_WritingWorker = m_Worker;
    Write<uint32_t>(*m_Stream, id);
}

void GfxDeviceClient::Submit()
{
    m_Stream->WriteSubmitData();
}

// While a display list is being recorded, m_Stream is the recording and the live ring is kept in
// slot 0. Commands that are answered or counted right away must go to the ring: in a recording the
// worker would not see them, and the wait for the reply would not end normally. The destructor
// puts back whatever stream was current, so scopes can nest.
GfxDeviceClient::LiveRingScope::LiveRingScope(GfxDeviceClient& client) : m_Client(client), m_Saved(client.m_Stream)
{
    if (client.m_RecordingDepth > 0 && client.m_Recorders[0].stream != nullptr)
        client.m_Stream = client.m_Recorders[0].stream;
}

GfxDeviceClient::LiveRingScope::~LiveRingScope()
{
    m_Client.m_Stream = m_Saved;
}

// The command must have been submitted before this is called, or the worker cannot see what it
// should answer. On false the caller must leave the reply area alone, since a given-up worker may
// still write there.
bool GfxDeviceClient::WaitForReply(const char* what)
{
    if (m_WorkerLost)
        return false;
    // A worker without its thread never answers; nothing to wait for.
    if (m_Worker == nullptr || !m_Worker->IsThreaded())
        return true;
    if (m_Worker->WaitForReply(what))
        return true;
    LoseWorker();
    return false;
}

void GfxDeviceClient::LoseWorker()
{
    // Does nothing unless the worker has been given up, so it can be called after any wait just to
    // check. The first test makes the rest run once.
    if (m_WorkerLost || m_Worker == nullptr || !m_Worker->IsGivenUp())
        return;
    m_WorkerLost = true;
    // No Quit and no join: the worker may never come back to read one. It reads nothing more
    // once it does, and the ring stays as it left it.
    m_Stream->AbandonReader();
    // m_Stream may be a recording at this moment, so the ring in slot 0 is abandoned too; a writer
    // would otherwise wait for room that no reader frees. Inside a LiveRingScope both are the same
    // stream and get the call twice.
    if (m_RecordingDepth > 0 && m_Recorders[0].stream != nullptr)
        m_Recorders[0].stream->AbandonReader();
    MIREL_LOG_ERROR("The render worker was stopped; nothing more is drawn");
}

void GfxDeviceClient::WriteBulkData(const void* data, uint32_t size, bool byPointer)
{
    GfxCommandStream::WriteBulkData(*m_Stream, data, size, byPointer, IsRecordingDisplayList());
}

// --- State ---

void GfxDeviceClient::SetMaxBufferedFrames(int32_t frames)
{
    // The client keeps its own copy first, so the value can be read back without asking the
    // worker. Most setters below follow this pattern: store, then either write a command or call
    // the backend.
    GfxDevice::SetMaxBufferedFrames(frames);
    if (m_Serialising)
    {
        Command(kGfxCmd_SetMaxBufferedFrames);
        Write<int32_t>(*m_Stream, frames);
    }
    else
        MIREL_FORWARD(SetMaxBufferedFrames(frames));
}

void GfxDeviceClient::SetSRGBWrite(bool enabled)
{
    m_SRGBWrite = enabled;
    if (m_Serialising)
    {
        Command(kGfxCmd_SetSRGBWrite);
        WriteBool(*m_Stream, enabled);
    }
    else
        MIREL_FORWARD(SetSRGBWrite(enabled));
}

void GfxDeviceClient::SetInvertCulling(bool invert)
{
    StoreInvertCulling(invert);
    if (m_Serialising)
    {
        // The inverted-culling flag travels under this command id.
        Command(kGfxCmd_SetUserBackfaceMode);
        WriteBool(*m_Stream, invert);
    }
    else
        MIREL_FORWARD(SetInvertCulling(invert));
}

void GfxDeviceClient::SetForceCullMode(int32_t cullMode)
{
    StoreForcedCullMode(cullMode);
    if (m_Serialising)
    {
        Command(kGfxCmd_SetForceCullMode);
        Write<int32_t>(*m_Stream, cullMode);
    }
    else
        MIREL_FORWARD(SetForceCullMode(cullMode));
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    if (m_Serialising)
    {
        Command(kGfxCmd_SetWireframe);
        WriteBool(*m_Stream, wireframe);
    }
    else
        MIREL_FORWARD(SetWireframe(wireframe));
}

// --- Transforms and rectangles ---

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    if (m_Serialising)
    {
        Command(kGfxCmd_SetLODFade);
        Write<float>(*m_Stream, fade);
    }
    else
        MIREL_FORWARD(SetLODFade(fade));
}

void GfxDeviceClient::SetOddNegativeScale(bool oddNegativeScale)
{
    // Unlike the setters around it, this one keeps no copy in the client.
    if (m_Serialising)
    {
        Command(kGfxCmd_SetWorldMirrored);
        WriteBool(*m_Stream, oddNegativeScale);
    }
    else
        MIREL_FORWARD(SetOddNegativeScale(oddNegativeScale));
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_Serialising)
    {
        Command(kGfxCmd_SetViewport);
        Write(*m_Stream, rect);
    }
    else
        MIREL_FORWARD(SetViewport(rect));
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    // Setting a rectangle also switches scissoring on. DisableScissor clears only the flag and
    // leaves the stored rectangle as it was.
    m_ScissorEnabled = true;
    if (m_Serialising)
    {
        Command(kGfxCmd_SetScissorRect);
        Write(*m_Stream, rect);
    }
    else
        MIREL_FORWARD(SetScissorRect(rect));
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = false;
    if (m_Serialising)
        Command(kGfxCmd_DisableScissor);
    else
        MIREL_FORWARD(DisableScissor());
}

// --- Textures and programs ---

void GfxDeviceClient::SetTextureParams(TextureId texture, const GfxTextureParams& params)
{
    // Tests m_Threaded as well, unlike the setters above: a threaded client writes this command
    // even while it has borrowed the context, and an unthreaded one writes it only while
    // serialising. The texture uploads below choose their path in the same way.
    if (!m_Threaded && !m_Serialising)
    {
        MIREL_FORWARD(SetTextureParams(texture, params));
        return;
    }
    const uint32_t record[9] = {uint32_t(texture),
                                uint32_t(params.dimension),
                                uint32_t(params.filter),
                                uint32_t(params.wrap),
                                uint32_t(params.anisotropy),
                                0,
                                params.hasMips ? 1u : 0u,
                                uint32_t(params.colorSpace),
                                uint32_t(params.compareMode)};
    uint32_t words[9];
    std::memcpy(words, record, sizeof(words));
    // Slot 5 was filled with 0 and now receives the bit pattern of the float. A bias of 0.5
    // travels as 0x3F000000; a plain conversion to an integer would have sent 0.
    std::memcpy(&words[5], &params.mipBias, sizeof(float));
    Command(kGfxCmd_SetTextureParams);
    WriteBytes(*m_Stream, words, sizeof(words));
}

// --- Uploads ---

void GfxDeviceClient::UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                      int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags, int32_t colorSpace)
{
    if (!m_Threaded && !m_Serialising)
    {
        MIREL_FORWARD(UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                      uploadFlags, colorSpace));
        return;
    }
    // Ten words whose order is the format the worker reads; the ninth is sent as 0. dataSize is
    // narrowed to 32 bits here and in the bulk write, so a payload has to stay below 4 GiB.
    const uint32_t record[10] = {uint32_t(texture),         uint32_t(dimension), uint32_t(dataSize), uint32_t(width),
                                 uint32_t(height), uint32_t(format),    uint32_t(mipCount), uploadFlags,
                                 0,               uint32_t(colorSpace)};
    Command(kGfxCmd_UploadTexture2D);
    WriteBytes(*m_Stream, record, sizeof(record));
    // Comes after the record, which tells the worker how many bytes to expect. Bit 0 of
    // uploadFlags is handed on as byPointer.
    WriteBulkData(data, uint32_t(dataSize), (uploadFlags & 1u) != 0);
    // Publishes the upload at once, so the worker can start on it while this thread goes on
    // writing.
    Submit();
}

void GfxDeviceClient::UploadTextureSubData2D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                             const RectInt& region, int32_t format, int32_t colorSpace)
{
    if (!m_Threaded && !m_Serialising)
    {
        MIREL_FORWARD(UploadTextureSubData2D(texture, data, dataSize, mipLevel, region, format, colorSpace));
        return;
    }
    const uint32_t record[9] = {uint32_t(texture),
                                uint32_t(dataSize),
                                uint32_t(mipLevel),
                                uint32_t(region.x),
                                uint32_t(region.y),
                                uint32_t(region.width),
                                uint32_t(region.height),
                                uint32_t(format),
                                uint32_t(colorSpace)};
    Command(kGfxCmd_UploadTextureSubData2D);
    WriteBytes(*m_Stream, record, sizeof(record));
    // This method takes no upload flags, so byPointer is fixed at false.
    WriteBulkData(data, uint32_t(dataSize), false);
    Submit();
}

void GfxDeviceClient::UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                        int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                        int32_t colorSpace)
{
    if (!m_Threaded && !m_Serialising)
    {
        MIREL_FORWARD(UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags,
                                        colorSpace));
        return;
    }
    // dataSize is the amount of data that follows the record; faceDataSize is only carried along.
    const uint32_t record[8] = {uint32_t(texture),          uint32_t(dataSize), uint32_t(faceDataSize), uint32_t(size),
                                uint32_t(format), uint32_t(mipCount), uploadFlags,            uint32_t(colorSpace)};
    Command(kGfxCmd_UploadTextureCube);
    WriteBytes(*m_Stream, record, sizeof(record));
    WriteBulkData(data, uint32_t(dataSize), (uploadFlags & 1u) != 0);
    Submit();
}

void GfxDeviceClient::UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                      int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags)
{
    if (!m_Threaded && !m_Serialising)
    {
        MIREL_FORWARD(UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags));
        return;
    }
    // Each upload command has its own layout: dataSize is the second word here and in the cube
    // record, but the third in UploadTexture2D.
    const uint32_t record[8] = {uint32_t(texture),         uint32_t(dataSize), uint32_t(width),    uint32_t(height),
                                uint32_t(depth), uint32_t(format),   uint32_t(mipCount), uploadFlags};
    Command(kGfxCmd_UploadTexture3D);
    WriteBytes(*m_Stream, record, sizeof(record));
    WriteBulkData(data, uint32_t(dataSize), (uploadFlags & 1u) != 0);
    Submit();
}

void GfxDeviceClient::DeleteTexture(TextureId texture)
{
    if (m_Serialising)
    {
        // The deletion takes its place in the stream behind the commands already written, so
        // earlier draws with this texture run first and no wait is needed.
        Command(kGfxCmd_DeleteTexture);
        Write<uint32_t>(*m_Stream, texture);
        Submit();
    }
    else
        MIREL_FORWARD(DeleteTexture(texture));
}

std::pair<int32_t, int32_t> GfxDeviceClient::CreateSparseTexture(TextureId texture, int32_t width, int32_t height,
                                                                 int32_t format, int32_t mipCount)
{
    if (!m_Serialising)
        return m_Backend != nullptr ? m_Backend->CreateSparseTexture(texture, width, height, format, mipCount)
                                    : GfxDevice::CreateSparseTexture(texture, width, height, format, mipCount);
    // Preset to 1 x 1, so a worker that answers without writing a size yields the same result as a
    // lost one.
    m_Reply->tileSize[0] = 1;
    m_Reply->tileSize[1] = 1;
    // The sixth word is reserved (0).
    struct
    {
        // Six words fill 24 bytes, so the 8-byte address follows at offset 24 with no padding
        // between them.
        uint32_t words[6];
        uint64_t result;
    } record{{uint32_t(texture), uint32_t(width), uint32_t(height), uint32_t(format), uint32_t(mipCount), 0},
             uint64_t(reinterpret_cast<uintptr_t>(m_Reply->tileSize))};
    const LiveRingScope live(*this);
    Command(kGfxCmd_QueryTextureUpload);
    Write8(*m_Stream, record);
    Submit();
    // A worker that was given up may still write tileSize, so the fixed size is returned without
    // reading the reply area.
    if (!WaitForReply("QueryTextureUpload"))
        return {1, 1};
    return {int32_t(m_Reply->tileSize[0]), int32_t(m_Reply->tileSize[1])};
}

void GfxDeviceClient::UploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mip,
                                              const uint8_t* data, size_t size, int32_t rowPitch)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(UploadSparseTextureTile(texture, tileX, tileY, mip, data, size, rowPitch));
        return;
    }
    // Without data nothing follows the record (the tile's pages are released).
    const uint32_t bytes = data != nullptr ? uint32_t(size) : 0;
    // A null data pointer sends a byte count of 0 whatever size says. The bulk write below is
    // skipped on the same count, so record and stream agree.
    const uint32_t record[6] = {uint32_t(texture), uint32_t(tileX), uint32_t(tileY), uint32_t(mip),
                                bytes,             uint32_t(rowPitch)};
    Command(kGfxCmd_UploadTextureSubDataRaw);
    WriteBytes(*m_Stream, record, sizeof(record));
    if (bytes != 0)
        WriteBulkData(data, bytes, false);
    Submit();
}

void GfxDeviceClient::ProcessAsyncUploads(int32_t timeSliceMs, int32_t budget)
{
    if (m_Serialising)
    {
        // The time slice is written before the budget, and the worker has to read them in that
        // order.
        Command(kGfxCmd_ProcessAsyncUploads);
        Write<int32_t>(*m_Stream, timeSliceMs);
        Write<int32_t>(*m_Stream, budget);
        Submit();
    }
    else
        MIREL_FORWARD(ProcessAsyncUploads(timeSliceMs, budget));
}

void GfxDeviceClient::WaitForAsyncUpload(int32_t ignored, const void* request, int32_t stamp, int32_t budget)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(WaitForAsyncUpload(ignored, request, stamp, budget));
        return;
    }
    const LiveRingScope live(*this);
    Command(kGfxCmd_WaitForAsyncUpload);
    Write<int32_t>(*m_Stream, ignored);
    // Going through uint32_t keeps the upper half of the word zero: a stamp of -1 travels as
    // 0x00000000FFFFFFFF, not sign-extended.
    const uint64_t record[2] = {uint64_t(reinterpret_cast<uintptr_t>(request)), uint64_t(uint32_t(stamp))};
    Write8(*m_Stream, record);
    Write<int32_t>(*m_Stream, budget);
    Submit();
    WaitForReply("WaitForAsyncUpload");
}

// --- Frames ---

bool GfxDeviceClient::ResetsStatsAfterFrame() const
{
    return m_Backend == nullptr || m_Backend->ResetsStatsAfterFrame();
}

void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    if (m_Serialising)
    {
        // One frame of look-ahead: the previous frame must have been presented.
        if (m_PresentPending && m_Worker != nullptr && m_Worker->IsThreaded())
        {
            // WaitForPresent's outcome is not looked at here. LoseWorker asks the worker whether
            // it was given up and does nothing after a normal wait.
            m_Worker->WaitForPresent();
            LoseWorker();
        }
        m_PresentPending = false;
        Command(kGfxCmd_BeginFrame);
    }
    else
        MIREL_FORWARD(BeginFrame());
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without an open frame is ignored and sends nothing, so the worker sees no
    // unmatched end.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    if (m_Serialising)
        Command(kGfxCmd_EndFrame);
    else
        MIREL_FORWARD(EndFrame());
}

bool GfxDeviceClient::IsValidState()
{
    return m_Backend == nullptr || m_Backend->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    // Past this point m_Backend is not null, because IsValidState answers true without one; the
    // recovery call relies on that.
    if (IsValidState())
        return true;
    SyncAllGeometryJobs();
    const bool frameOpen = IsInsideFrame();
    // The frame is closed before the context is borrowed, so for a threaded client EndFrame still
    // goes through the ring and is carried out before the worker hands the context over.
    if (frameOpen)
        EndFrame();
    AcquireContextOwnership();
    // Not with the context still held by a given-up worker.
    const bool recovered = !m_Serialising && m_Backend->HandleInvalidState();
    ReleaseContextOwnership();
    // Reopened only after a recovery. On failure the frame stays closed, and the caller's own
    // EndFrame is then ignored.
    if (frameOpen && recovered)
        BeginFrame();
    return recovered;
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(FinishRendering());
        return;
    }
    // Unlike FlushCommands, which submits and returns, this blocks until the worker has answered.
    const LiveRingScope live(*this);
    Command(kGfxCmd_FinishRendering);
    Submit();
    WaitForReply("FinishRendering");
}

// --- Fences ---

int32_t GfxDeviceClient::InsertCPUFence()
{
    // Without threading calls are not queued, so 0 stands for a fence that needs no waiting;
    // WaitOnCPUFence returns at once in that case.
    if (!m_Threaded)
        return 0;
    // The command carries no number, so the two sides agree only if each insertion reaches the
    // worker once. One recorded into a display list would arrive late, or again with each replay.
    const LiveRingScope live(*this);
    Command(kGfxCmd_InsertCPUFence);
    Submit();
    ++m_FenceCount;
    return int32_t(m_FenceCount);
}

int32_t GfxDeviceClient::GetNextCPUFence()
{
    // The value the next InsertCPUFence will return. Until that call is made, WaitOnCPUFence
    // refuses it.
    return m_Threaded ? int32_t(m_FenceCount + 1u) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(int32_t fence)
{
    if (!m_Threaded)
        return;
    // Signed distance from the newest inserted fence, correct across wrap-around. With
    // m_FenceCount at 5, fence 5 gives 0 and is waited for, while fence 6 gives 1 and is refused,
    // since nothing in the ring would ever pass it. With the count at 0x80000001, fence 0x7FFFFFFF
    // gives -2 and still counts as inserted.
    if (int32_t(uint32_t(fence) - m_FenceCount) < 1)
    {
        if (m_Worker != nullptr)
        {
            m_Worker->WaitForCPUFence(fence);
            LoseWorker();
        }
    }
    else
        MIREL_LOG_ERROR("CPU fence is invalid or very old!");
}

// --- Ownership ---

void GfxDeviceClient::AcquireContextOwnership()
{
    // A stopped worker left the context with this thread for good.
    if (!m_Threaded || m_Backend == nullptr || m_WorkerLost)
        return;
    // Borrowing nests, and only the outermost call talks to the worker.
    if (m_OwnershipCount++ > 0)
        return;
    const LiveRingScope live(*this);
    Command(kGfxCmd_AcquireThreadOwnership);
    Submit();
    // A given-up worker may still hold the context.
    if (!WaitForReply("AcquireThreadOwnership"))
    {
        // Undone here because the matching ReleaseContextOwnership will not do it: with
        // m_WorkerLost set it returns before touching the count.
        --m_OwnershipCount;
        return;
    }
    // Only after the reply has the worker worked through the earlier commands and let go of the
    // context, so this thread must not take it sooner.
    m_Backend->AcquireContextOwnership();
    SetRealGfxDeviceThreadOwner();
    // From here on, calls that test m_Serialising go straight to the backend.
    m_Serialising = false;
}

void GfxDeviceClient::ReleaseContextOwnership()
{
    if (!m_Threaded || m_Backend == nullptr || m_WorkerLost)
        return;
    // Tests the old value: a count of 2 drops to 1 and the context stays borrowed, a count of 1
    // drops to 0 and it is handed back. Each call needs an acquire before it.
    if (m_OwnershipCount-- > 1)
        return;
    // The reverse of the acquire order: this thread lets go of the context first, and only then is
    // the worker told to take it.
    m_Backend->ReleaseContextOwnership();
    m_Serialising = true;
    const LiveRingScope live(*this);
    Command(kGfxCmd_ReleaseThreadOwnership);
    Submit();
    WaitForReply("ReleaseThreadOwnership");
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    AcquireContextOwnership();
    void* native = m_Backend != nullptr ? m_Backend->GetNativeGfxDevice() : nullptr;
    ReleaseContextOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureId texture)
{
    // An outermost acquire lets the worker finish the ring first, so a texture uploaded by an
    // earlier command is known to the backend when it is looked up.
    AcquireContextOwnership();
    void* native = m_Backend != nullptr ? m_Backend->GetNativeTexturePointer(texture) : nullptr;
    ReleaseContextOwnership();
    return native;
}

// --- Read-backs ---

bool GfxDeviceClient::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (!m_Serialising)
        return m_Backend != nullptr && m_Backend->CaptureScreenshot(left, bottom, width, height, rgba32);
    // Has to come before the reply area is touched: resizing the bytes could free memory that a
    // given-up worker is still writing to.
    if (m_WorkerLost)
        return false;
    // The pixels land in the reply area first (see ReplyArea).
    const size_t size = rgba32 != nullptr && width > 0 && height > 0 ? size_t(width) * size_t(height) * 4 : 0;
    // Cleared before the command is sent, so a result left by an earlier capture cannot be taken
    // for this one's.
    m_Reply->result = 0;
    m_Reply->bytes.assign(size, 0);
    // With no pixels to fetch, the caller's pointer is passed on as given and nothing is copied
    // back later.
    uint8_t* destination = size != 0 ? m_Reply->bytes.data() : rgba32;
    struct
    {
        int32_t left, bottom, width, height;
        uint64_t destination, result;
    } record{left, bottom, width, height, uint64_t(reinterpret_cast<uintptr_t>(destination)),
             uint64_t(reinterpret_cast<uintptr_t>(&m_Reply->result))};
    const LiveRingScope live(*this);
    Command(kGfxCmd_CaptureScreenshot);
    Write8(*m_Stream, record);
    Submit();
    const bool answered = WaitForReply("CaptureScreenshot");
    const bool ok = answered && m_Reply->result != 0;
    // Copied only on success; after a failed capture the caller's buffer keeps its contents.
    if (ok && size != 0)
        std::memcpy(rgba32, m_Reply->bytes.data(), size);
    // A given-up worker may still write the pixels: the bytes stay with it.
    if (answered)
        std::vector<uint8_t>().swap(m_Reply->bytes);
    return ok;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                                    int32_t destX, int32_t destY)
{
    if (!m_Serialising)
        return m_Backend != nullptr && m_Backend->ReadbackImage(image, left, bottom, width, height, destX, destY);
    // Performed here with the device borrowed, after everything written before: the worker
    // never writes into the caller's image, which a given-up wait would outlive.
    AcquireContextOwnership();
    // m_Serialising still being set means that the borrowing failed, and the backend must then be
    // left alone.
    const bool ok = !m_Serialising && m_Backend != nullptr &&
                    m_Backend->ReadbackImage(image, left, bottom, width, height, destX, destY);
    ReleaseContextOwnership();
    return ok;
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(SetActiveContext(context));
        return;
    }
    const LiveRingScope live(*this);
    Command(kGfxCmd_SetActiveContext);
    // Sent as 64 bits whatever the pointer size, so the command has one layout on all platforms.
    Write8<uint64_t>(*m_Stream, uint64_t(reinterpret_cast<uintptr_t>(context)));
    Submit();
    WaitForReply("SetActiveContext");
}

void GfxDeviceClient::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(DrawNullGeometry(topology, vertexCount, instanceCount));
        return;
    }
    // Goes to the current stream without a LiveRingScope, so during a recording the draw becomes
    // part of the display list. That works because no reply is awaited.
    Command(kGfxCmd_DrawNullGeometry);
    Write<int32_t>(*m_Stream, topology);
    Write<int32_t>(*m_Stream, vertexCount);
    Write<int32_t>(*m_Stream, instanceCount);
    Submit();
}

// --- Statistics ---

void GfxDeviceClient::ResetFrameStats()
{
    // The client and the backend each keep statistics, so resetting, saving and restoring are done
    // on both sides.
    GfxDevice::ResetFrameStats();
    if (m_Serialising)
        Command(kGfxCmd_ResetFrameStats);
    else
        MIREL_FORWARD(ResetFrameStats());
}

void GfxDeviceClient::BeginStatsTimer()
{
    GfxDevice::BeginStatsTimer();
    ResetBackBufferLoadStates();
    if (m_Serialising)
    {
        // The stream's wait time is a running total, so its value at the start is kept. With 2.500
        // seconds here and 2.504 in EndStatsTimer, 4 ms are taken off the frame's time.
        m_WriterWaitAtFrameStart = m_Stream->GetWriterWaitSeconds();
        Command(kGfxCmd_BeginFrameStats);
    }
    else
        MIREL_FORWARD(BeginStatsTimer());
}

void GfxDeviceClient::EndStatsTimer()
{
    // Has to run before the subtraction below, which corrects the total that this call leaves in
    // m_Stats.
    GfxDevice::EndStatsTimer();
    if (m_Serialising)
    {
        // Time blocked on a full ring is not the calling thread's work.
        m_Stats.timerTotal -= float(m_Stream->GetWriterWaitSeconds() - m_WriterWaitAtFrameStart);
        Command(kGfxCmd_EndFrameStats);
    }
    else
        MIREL_FORWARD(EndStatsTimer());
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    if (m_Serialising)
        Command(kGfxCmd_SaveDrawStats);
    else
        MIREL_FORWARD(SaveStats());
}

void GfxDeviceClient::RestoreStats()
{
    // Pairs with SaveStats, and has to reach the backend as well or the two sets of figures would
    // drift apart.
    GfxDevice::RestoreStats();
    if (m_Serialising)
        Command(kGfxCmd_RestoreDrawStats);
    else
        MIREL_FORWARD(RestoreStats());
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_Backend != nullptr)
            m_Stats = m_Backend->GetFrameStats();
        return;
    }
    // Takes the figures the worker has ready and then queues the next synchronisation without
    // waiting, so m_Stats trails behind the commands just written.
    if (m_Worker != nullptr)
        m_Worker->CopyStats(m_Stats);
    Command(kGfxCmd_SynchronizeStats);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (m_Serialising)
    {
        Command(kGfxCmd_SetGlobalDepthBias);
        Write<float>(*m_Stream, bias);
        Write<float>(*m_Stream, slopeBias);
    }
    else
        MIREL_FORWARD(SetGlobalDepthBias(bias, slopeBias));
}

void GfxDeviceClient::FlushCommands()
{
    if (m_Serialising)
    {
        // Submitted at once, since a flush left unpublished in the ring would have no effect yet;
        // the caller does not wait for it.
        Command(kGfxCmd_FlushCommands);
        Submit();
    }
    else
        MIREL_FORWARD(FlushCommands());
}

// --- Creation ---

GfxDevice* CreateGfxDeviceClient(int32_t renderer, uint32_t flags, RealGfxDeviceFactory makeBackend)
{
    // In direct mode the factory's device is returned itself, with no client, ring or worker
    // around it.
    if ((flags & kGfxClientDirect) != 0)
        return makeBackend != nullptr ? makeBackend(renderer) : nullptr;
    const bool threaded = (flags & kGfxClientThreaded) != 0;
    LogPrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDeviceClient* client = MIREL_NEW(GfxDeviceClient, kMemGfxDevice, threaded, flags);
    // Handled before GetWorker is used, because the constructor makes no worker under this flag.
    if ((flags & kGfxClientNoBackend) != 0)
    {
        client->SetBackendDevice(nullptr);
        return client;
    }
    // True only with the threaded bit set and the no-worker-thread bit clear. With both set the
    // client still writes commands, but no thread is started to read them.
    const bool startThread = (flags & (kGfxClientThreaded | kGfxClientNoWorkerThread)) == kGfxClientThreaded;
    GfxDevice* backend = client->GetWorker()->Startup(renderer, startThread, makeBackend);
    if (backend == nullptr)
    {
        MIREL_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    // Must precede the acquire, which returns without doing anything while the client has no
    // backend.
    client->SetBackendDevice(backend);
    // Startup is over and the context may be with the worker, so it is borrowed for the creation
    // callback and handed back afterwards.
    client->AcquireContextOwnership();
    // Guards the cast: only a backend that reports itself threadable is treated as a
    // GfxThreadableDevice.
    if (backend->IsThreadable())
        static_cast<GfxThreadableDevice*>(backend)->OnDeviceCreated(false);
    client->ReleaseContextOwnership();
    return client;
}
