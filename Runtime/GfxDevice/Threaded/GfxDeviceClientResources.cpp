// The device client's resources: buffer, pose-buffer, declaration and compute proxies, draws
// through buffers, staged buffer writes, native textures, debug names and compute work.
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedBuffer.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResourceRecords.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVertexDeclaration.h"

#include <algorithm>
#include <cstring>

using namespace GfxCommandStream;
using namespace GfxResourceRecords;

namespace
{
// Staged buffer writes are aligned for the vector copies callers fill them with.
constexpr size_t kStagingAlignment = 32;

// Calls the backend only if there is one; without a backend the arguments are not even evaluated.
// The do/while makes it a single statement, so it can stand as an unbraced else branch, as in
// AddSetPassCall. The result is dropped, so methods that return something test m_Backend
// themselves.
#define MIREL_FORWARD(call)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_Backend != nullptr)                                                                                      \
            m_Backend->call;                                                                                           \
    } while (0)

// Can be called repeatedly: after the first call the pointer is null and the size 0.
// EndBufferWrite relies on that, because a size of 0 makes it send nothing when no write was
// begun. stagingOffset keeps its old value, as it is read only when there are bytes to send.
void FreeStaging(ThreadedBuffer& buffer)
{
    if (buffer.staging != nullptr)
        MIREL_FREE(kMemGfxThread, buffer.staging);
    buffer.staging = nullptr;
    buffer.stagingSize = 0;
}

// A name with its terminating zero, as its length travels.
uint32_t NameSize(const char* name)
{
    // The name must not be null, so both callers first replace null with an empty string. "abc"
    // gives 4, and an empty name still gives 1, so the reader finds a terminator every time.
    return uint32_t(std::strlen(name)) + 1u;
}
} // namespace

// The layout is not needed here: the proxy starts empty, and GfxDeviceClient::GetVertexDeclaration
// then either asks the backend for the real declaration or records a command that carries the
// layout.
VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& /*layout*/)
{
    return MIREL_NEW(ThreadedVertexDeclaration, kMemGfxThread);
}

// The cast holds because CreateVertexDeclaration above makes every declaration as this type. Only
// the proxy is freed here; the backend's declaration is not touched.
void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    MIREL_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

// Resetting the pointer lets this run twice, and makes a later GetVertexDeclaration build a fresh
// cache instead of using a freed one.
void GfxDeviceClient::DestroyResourceProxies()
{
    if (m_DeclarationCache != nullptr)
        MIREL_DELETE(m_DeclarationCache, kMemGfxThread);
    m_DeclarationCache = nullptr;
}

// --- Buffers ---

GfxBuffer* GfxDeviceClient::CreateBufferProxy(int32_t kind)
{
    // The caller gets the proxy at once as its buffer handle. When serialising, only the proxy's
    // address goes into the stream, so the object has to stay alive until the worker is done with
    // it; DeleteBuffer keeps to this by leaving the freeing to the worker.
    ThreadedBuffer* proxy = MIREL_NEW(ThreadedBuffer, kMemGfxThread);
    proxy->kind = kind;
    LinkBuffer(proxy);
    if (m_Serialising)
    {
        // Every kind other than kGfxBufferIndex makes a vertex buffer, here and in the forwarded
        // branch below.
        Command(kind == kGfxBufferIndex ? kGfxCmd_CreateIndexBuffer : kGfxCmd_CreateVertexBuffer);
        WriteAddress(*m_Stream, proxy);
        Submit();
    }
    else if (m_Backend != nullptr)
        proxy->real = kind == kGfxBufferIndex ? m_Backend->CreateIndexBuffer() : m_Backend->CreateVertexBuffer();
    return proxy;
}

GfxBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return CreateBufferProxy(kGfxBufferIndex);
}

GfxBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return CreateBufferProxy(kGfxBufferVertex);
}

// The proxy's usage, mode and size are noted on both paths before anything is sent.
// BeginBufferWrite needs the size to work out a write that runs to the end of the buffer, without
// having to ask the worker.
void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                                   uint32_t flags)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer& proxy = *static_cast<ThreadedBuffer*>(buffer);
    proxy.usage = usage;
    proxy.mode = mode;
    proxy.size = size;
    if (!m_Serialising)
    {
        MIREL_FORWARD(UpdateBuffer(proxy.real, usage, mode, size, data, flags));
        return;
    }
    // The last field tells the reader whether bulk data follows. With null data it is 0 and the
    // record stands alone, though it still carries the requested size.
    const UpdateBufferRecord record{Address(&proxy), usage, mode, uint64_t(size), flags, data != nullptr ? 1u : 0u};
    Command(kGfxCmd_UpdateBuffer);
    Write8(*m_Stream, record);
    if (data != nullptr)
        WriteBulkData(data, uint32_t(size), (flags & kBufferDataByAddress) != 0);
}

// When serialising, the caller gets a block of client memory rather than the backend's, and
// nothing is recorded until EndBufferWrite sends what was written. The block is not initialised
// and does not show the buffer's present contents. The pointer is valid until EndBufferWrite,
// DeleteBuffer or the next BeginBufferWrite on the same buffer.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    ThreadedBuffer& proxy = *static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialising)
        return m_Backend != nullptr ? m_Backend->BeginBufferWrite(proxy.real, offset, size) : nullptr;
    // Size 0 reaches to the end of the buffer.
    if (size == 0)
        size = offset < proxy.size ? proxy.size - offset : 0;
    // A write that was begun and never ended gives its block back.
    FreeStaging(proxy);
    // For a buffer of 1024 bytes, offset 256 with size 0 becomes a write of 768 bytes. Offset 1024
    // leaves nothing, so the result is null, and a later EndBufferWrite finds a staging size of 0
    // and records no command.
    if (size == 0)
        return nullptr;
    proxy.staging = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemGfxThread, size, kStagingAlignment));
    // The offset waits in the proxy because EndBufferWrite is not given it again. If the
    // allocation failed, the size stays 0, so the matching EndBufferWrite sends nothing.
    proxy.stagingOffset = offset;
    proxy.stagingSize = proxy.staging != nullptr ? size : 0;
    return proxy.staging;
}

// Closes what BeginBufferWrite opened. When serialising, the staged bytes are recorded with their
// offset and the block is freed. A call without a begun write has no effect, as the staging size
// is then 0.
void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer& proxy = *static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialising)
    {
        MIREL_FORWARD(EndBufferWrite(proxy.real, bytesWritten));
        return;
    }
    // Never more than the block holds: the bytes past it are not the caller's.
    const size_t size = std::min(bytesWritten, proxy.stagingSize);
    // Only the bytes reported as written travel: with 768 staged and 100 written, the command
    // carries 100 bytes for the offset given at the start. With 0 written no command is recorded
    // at all.
    if (size != 0)
    {
        const EndBufferWriteRecord record{Address(&proxy), uint64_t(proxy.stagingOffset), uint64_t(size)};
        Command(kGfxCmd_EndBufferWrite);
        Write8(*m_Stream, record);
        // The by-address option that UpdateBuffer can ask for is refused here, since the block is
        // freed just below.
        WriteBulkData(proxy.staging, uint32_t(size), false);
    }
    // Runs for an empty write too, otherwise the block would be held until the next write or the
    // buffer's deletion.
    FreeStaging(proxy);
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    // Unlinking and freeing the staging block come first, while the proxy still belongs to this
    // thread. Once the delete command is submitted the worker may free the proxy at any moment, so
    // nothing after Submit may touch it.
    UnlinkBuffer(proxy);
    FreeStaging(*proxy);
    if (m_Serialising)
    {
        // The worker deletes the backend's buffer and frees the proxy.
        Command(kGfxCmd_DeleteBuffer);
        WriteAddress(*m_Stream, proxy);
        Submit();
        return;
    }
    // A proxy has no real buffer if it was created without a backend or the backend returned none;
    // then only the proxy is freed.
    if (m_Backend != nullptr && proxy->real != nullptr)
        m_Backend->DeleteBuffer(proxy->real);
    MIREL_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // Null counts as an empty name, because NameSize and the backend both get this pointer.
    if (name == nullptr)
        name = "";
    if (!m_Serialising)
    {
        MIREL_FORWARD(SetBufferName(RealBufferOf(buffer), name));
        return;
    }
    // The size goes into the record ahead of the characters, so the reader knows how many bytes
    // belong to the name before the next command begins.
    const uint32_t size = NameSize(name);
    const NamedObjectRecord record{Address(buffer), size, 0};
    Command(kGfxCmd_SetBufferName);
    Write8(*m_Stream, record);
    WriteBytes(*m_Stream, name, size);
}

void GfxDeviceClient::SetTextureName(TextureId texture, const char* name)
{
    if (name == nullptr)
        name = "";
    if (!m_Serialising)
    {
        MIREL_FORWARD(SetTextureName(texture, name));
        return;
    }
    const uint32_t size = NameSize(name);
    // Textures are named by their identifier, not by a proxy address, so two 32-bit values are
    // enough: the identifier and the name's size. For "Sky" the size is 4, and four bytes follow
    // the header.
    const uint32_t header[2] = {uint32_t(texture), size};
    Command(kGfxCmd_SetTextureName);
    WriteBytes(*m_Stream, header, sizeof(header));
    WriteBytes(*m_Stream, name, size);
}

// --- Declarations and draws ---

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    // The cache is made on first use, so a client that never asks for a declaration has none.
    if (m_DeclarationCache == nullptr)
        m_DeclarationCache = MIREL_NEW(ThreadedVertexDeclarationCache, kMemGfxThread);
    // The cache's own CreateVertexDeclaration makes the entries, which is what allows this cast.
    auto* proxy = static_cast<ThreadedVertexDeclaration*>(m_DeclarationCache->GetVertexDeclaration(layout));
    // createRequested keeps the request to one per proxy: when the cache hands back a proxy that
    // was already asked for, no second command is sent.
    if (proxy == nullptr || proxy->createRequested)
        return proxy;
    // Chosen by m_Threaded, as in DrawBuffers, which passes these declarations on. Buffers and
    // compute work choose by m_Serialising instead.
    if (m_Threaded)
    {
        Command(kGfxCmd_GetVertexDeclaration);
        WriteAddress(*m_Stream, proxy);
        Write(*m_Stream, layout);
        Submit();
    }
    else if (m_Backend != nullptr)
        proxy->real = m_Backend->GetVertexDeclaration(layout);
    // Set on every path, even when there is no backend. In that case the real declaration stays
    // null and is not asked for again.
    proxy->createRequested = true;
    return proxy;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                                  const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                  uint32_t channels)
{
    // Zero streams or ranges are allowed, and their pointers may then be null. A negative count,
    // or a count without its array, drops the draw silently.
    if (streamCount < 0 || rangeCount < 0 || (streamCount != 0 && vertexStreams == nullptr) ||
        (rangeCount != 0 && ranges == nullptr))
        return;
    // Must come before both paths below, as each fills a local array of kMaxDrawStreams entries.
    // Too many streams drop the whole draw rather than cutting the list short.
    if (streamCount > kMaxDrawStreams)
    {
        MIREL_LOG_ERROR("DrawBuffers: %d vertex streams given, at most %d are drawn", int(streamCount),
                        int(kMaxDrawStreams));
        return;
    }
    if (!m_Threaded)
    {
        // The backend knows nothing of proxies, so each stream's buffer is swapped for the real
        // one in a local copy, and the caller's array is left alone.
        VertexStreamSource streams[kMaxDrawStreams];
        for (int32_t i = 0; i < streamCount; ++i)
            streams[i] = {RealBufferOf(vertexStreams[i].buffer), vertexStreams[i].stride};
        MIREL_FORWARD(DrawBuffers(RealBufferOf(indexBuffer), streams, streamCount, ranges, rangeCount,
                                  RealDeclarationOf(declaration), channels));
        return;
    }
    // Proxy addresses travel instead of real handles: the creating command may still be waiting in
    // the stream, so the real objects need not exist yet.
    const DrawBuffersRecord record{Address(indexBuffer), streamCount, rangeCount, Address(declaration), channels, 0};
    DrawStreamRecord streams[kMaxDrawStreams];
    for (int32_t i = 0; i < streamCount; ++i)
        streams[i] = {Address(vertexStreams[i].buffer), vertexStreams[i].stride, 0};
    Command(kGfxCmd_DrawBuffers);
    Write8(*m_Stream, record);
    // The arrays follow in the order of the counts in the record. Two streams and three ranges
    // give the record, two DrawStreamRecord entries and then three DrawBuffersRange entries. An
    // empty array writes nothing, and the reader must skip it by its count.
    if (streamCount != 0)
        WriteBlock8(*m_Stream, streams, sizeof(DrawStreamRecord) * uint32_t(streamCount));
    if (rangeCount != 0)
        WriteBytes(*m_Stream, ranges, uint32_t(sizeof(DrawBuffersRange)) * uint32_t(rangeCount));
    Submit();
}

// --- Statistics and shared data ---

void GfxDeviceClient::AddStaticBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
{
    if (!m_Threaded)
    {
        MIREL_FORWARD(AddStaticBatchStats(primitives, vertices, objects));
        return;
    }
    // Three 32-bit values, 12 bytes in all. The dynamic counts below have the same shape, so the
    // command alone tells the two apart.
    const int32_t record[3] = {primitives, vertices, objects};
    Command(kGfxCmd_AddBatchingStats);
    WriteBytes(*m_Stream, record, sizeof(record));
}

void GfxDeviceClient::AddDynamicBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
{
    if (!m_Threaded)
    {
        MIREL_FORWARD(AddDynamicBatchStats(primitives, vertices, objects));
        return;
    }
    const int32_t record[3] = {primitives, vertices, objects};
    Command(kGfxCmd_AddDrawCallStats);
    WriteBytes(*m_Stream, record, sizeof(record));
}

void GfxDeviceClient::AddSetPassCall()
{
    if (m_Threaded)
        Command(kGfxCmd_AddSetPassCall);
    else
        MIREL_FORWARD(AddSetPassCall());
}

void GfxDeviceClient::ReleaseSharedVertexData(ThreadSharedObject* object)
{
    if (object == nullptr)
        return;
    if (!m_Threaded)
    {
        MIREL_FORWARD(ReleaseSharedVertexData(object));
        return;
    }
    // The worker drops the reference after the commands that still read the data.
    Command(kGfxCmd_ReleaseSharedMeshData);
    // Only the address travels, and the client leaves the reference count alone. The reference
    // being released is what keeps the object alive until the worker reaches this command.
    WriteAddress(*m_Stream, object);
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* object)
{
    if (object == nullptr)
        return;
    if (!m_Threaded)
    {
        MIREL_FORWARD(ReleaseSharedTextureData(object));
        return;
    }
    // Recorded behind the commands already in the stream, for the same reason as the vertex data
    // above.
    Command(kGfxCmd_ReleaseSharedTextureData);
    WriteAddress(*m_Stream, object);
}

void GfxDeviceClient::ReleaseAsyncCommandArgs(ThreadSharedObject* object)
{
    if (object == nullptr)
        return;
    if (!m_Threaded)
    {
        MIREL_FORWARD(ReleaseAsyncCommandArgs(object));
        return;
    }
    // The async command arguments travel under this command, with just the object's address as
    // payload.
    Command(kGfxCmd_ReleaseSharedLightData);
    WriteAddress(*m_Stream, object);
}

// --- Skinning ---

GfxSkinPoseBuffer* GfxDeviceClient::CreateSkinPoseBuffer()
{
    // Works like CreateBufferProxy: the handle is returned at once and the worker learns of it by
    // address. Pose buffers are not linked into the client's buffer list, so deleting one has
    // nothing to unlink.
    ThreadedGPUSkinPoseBuffer* proxy = MIREL_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread);
    if (m_Threaded)
    {
        Command(kGfxCmd_CreateGPUSkinningPoseBuffer);
        WriteAddress(*m_Stream, proxy);
        Submit();
    }
    else if (m_Backend != nullptr)
        proxy->real = m_Backend->CreateSkinPoseBuffer();
    return proxy;
}

void GfxDeviceClient::DeleteSkinPoseBuffer(GfxSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (m_Threaded)
    {
        // The worker deletes the backend's buffer and frees the proxy.
        Command(kGfxCmd_DeleteGPUSkinningPoseBuffer);
        WriteAddress(*m_Stream, proxy);
        // The proxy belongs to the worker from here on and must not be read again on this thread.
        Submit();
        return;
    }
    if (m_Backend != nullptr && proxy->real != nullptr)
        m_Backend->DeleteSkinPoseBuffer(proxy->real);
    MIREL_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GfxSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount)
{
    if (buffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // Null poses or a negative count become 0 bones, so -3 sends no matrices. This has to happen
    // before the byte size is worked out below, where a negative count cast to unsigned would turn
    // into a huge size.
    boneCount = poses != nullptr ? std::max(boneCount, 0) : 0;
    proxy->boneCount = boneCount;
    if (!m_Threaded)
    {
        MIREL_FORWARD(UpdateSkinPoseBuffer(proxy->real, poses, boneCount));
        return;
    }
    Command(kGfxCmd_UpdateSkinPoseBuffer);
    WriteAddress(*m_Stream, proxy);
    // The count goes ahead of the matrices, since the reader works out their size from it.
    Write<int32_t>(*m_Stream, boneCount);
    WriteBulkData(poses, uint32_t(boneCount) * uint32_t(sizeof(Matrix4x4f)), false);
}

void GfxDeviceClient::SkinOnGPU(const SkinMeshInfo& skin)
{
    if (!m_Threaded)
    {
        // The caller's description is const and names proxies, so a copy is made and its four
        // handles are replaced by the backend's. Any handle added to SkinMeshInfo needs the same
        // treatment here, and a place in the record below.
        SkinMeshInfo real = skin;
        real.source.buffer = RealBufferOf(skin.source.buffer);
        real.destination = RealBufferOf(skin.destination);
        real.poseBuffer = RealPoseBufferOf(skin.poseBuffer);
        real.boneBuffer = RealBufferOf(skin.boneBuffer);
        MIREL_FORWARD(SkinOnGPU(real));
        return;
    }
    // All handles are proxy addresses for the worker to resolve. The stride is widened through a
    // signed 64-bit value, so a negative one keeps its sign: -16 comes back as -16 when it is read
    // as signed.
    const SkinOnGPURecord record{Address(skin.source.buffer), uint64_t(int64_t(skin.source.stride)),
                                 Address(skin.destination),   Address(skin.poseBuffer),
                                 Address(skin.boneBuffer),    skin.vertexCount,
                                 skin.bonesPerVertex,         skin.channelMask,
                                 skin.lastThisFrame ? 1u : 0u};
    Command(kGfxCmd_SkinOnGPU);
    Write8(*m_Stream, record);
    Submit();
}

// --- Native textures and the dynamic buffer's frames ---

void GfxDeviceClient::RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(RegisterNativeTexture(id, nativeTexture, dimension));
        return;
    }
    // Only the native texture's address is recorded, so the texture itself must still exist when
    // the worker runs the command.
    const NativeTextureRecord record{uint32_t(id), 0, Address(nativeTexture), dimension, 0};
    Command(kGfxCmd_RegisterNativeTexture);
    Write8(*m_Stream, record);
    Submit();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureId id)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(UnregisterNativeTexture(id));
        return;
    }
    Command(kGfxCmd_UnregisterNativeTexture);
    Write<uint32_t>(*m_Stream, id);
    Submit();
}

void GfxDeviceClient::AdvanceDynamicVBOFrame(uint32_t frame)
{
    // The client's own buffer keeps nothing across frames; the frame number is kept for callers.
    GfxDevice::AdvanceDynamicVBOFrame(frame);
    // The base has already stored the frame number by now, so callers on this thread see the new
    // frame at once, while the worker changes over only when it reaches the command.
    if (!m_Threaded)
    {
        MIREL_FORWARD(AdvanceDynamicVBOFrame(frame));
        return;
    }
    Command(kGfxCmd_SetDynamicVBOFrame);
    Write<uint32_t>(*m_Stream, frame);
    Submit();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    // Owned by the base, which deletes it with kMemGfxDevice.
    return MIREL_NEW(ThreadedDynamicVBO, kMemGfxDevice, *this);
}

// --- Compute ---

void GfxDeviceClient::SetComputeBufferData(int32_t buffer, const void* data, size_t size)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(SetComputeBufferData(buffer, data, size));
        return;
    }
    // Null data is sent as size 0, so that the size written below agrees with the bytes that
    // follow it.
    if (data == nullptr)
        size = 0;
    Command(kGfxCmd_SetComputeBufferData);
    Write<int32_t>(*m_Stream, buffer);
    Write8<uint64_t>(*m_Stream, uint64_t(size));
    m_Stream->WriteStreamingData(data, uint32_t(size), 4, kStreamingChunkSize);
}

// Unlike the other buffer calls, this one blocks when serialising: it records the request, submits
// it and waits until the worker has answered. By then the commands ahead of it in the stream have
// run too, so the bytes include earlier writes.
void GfxDeviceClient::GetComputeBufferData(int32_t buffer, void* destination, size_t size)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(GetComputeBufferData(buffer, destination, size));
        return;
    }
    // Nobody is left to answer, so waiting would be pointless; the destination keeps its old
    // contents.
    if (m_WorkerLost)
        return;
    // The bytes land in the reply area first (see ReplyArea).
    m_Reply->bytes.assign(destination != nullptr ? size : 0, 0);
    // Opened before the command is written and held until the method returns, so it covers the
    // command, the submit and the wait.
    const LiveRingScope live(*this);
    Command(kGfxCmd_GetComputeBufferData);
    Write<int32_t>(*m_Stream, buffer);
    Write8<uint64_t>(*m_Stream, uint64_t(size));
    // The worker gets the reply area's address, not the caller's. If the wait is given up, a late
    // write then lands in memory that outlives this call instead of in a destination that may be
    // gone.
    WriteAddress(*m_Stream, destination != nullptr ? static_cast<void*>(m_Reply->bytes.data()) : nullptr);
    Submit();
    // A given-up worker may still write the bytes: they stay with it.
    if (!WaitForReply("GetComputeBufferData"))
        return;
    if (destination != nullptr && size != 0)
        std::memcpy(destination, m_Reply->bytes.data(), size);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // of a large read for good.
    std::vector<uint8_t>().swap(m_Reply->bytes);
}

void GfxDeviceClient::CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(CopyComputeBufferCount(source, destination, offset));
        return;
    }
    // Compute buffers are named by plain identifiers, so there is no proxy to translate on either
    // path.
    Command(kGfxCmd_CopyComputeBufferCount);
    Write<int32_t>(*m_Stream, source);
    Write<int32_t>(*m_Stream, destination);
    Write<uint32_t>(*m_Stream, offset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureId texture)
{
    // Noted on the client at the time of the call, on both paths, so HasRandomWriteTargets can
    // answer without waiting for the worker.
    m_RandomWriteTarget = true;
    if (!m_Serialising)
    {
        MIREL_FORWARD(SetRandomWriteTargetTexture(index, texture));
        return;
    }
    Command(kGfxCmd_SetRandomWriteTargetTexture);
    Write<int32_t>(*m_Stream, index);
    Write<uint32_t>(*m_Stream, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, int32_t buffer)
{
    m_RandomWriteTarget = true;
    if (!m_Serialising)
    {
        MIREL_FORWARD(SetRandomWriteTargetBuffer(index, buffer));
        return;
    }
    Command(kGfxCmd_SetRandomWriteTargetBuffer);
    Write<int32_t>(*m_Stream, index);
    Write<int32_t>(*m_Stream, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    // One clear drops the flag however many targets were set, in step with the single command that
    // clears them all.
    m_RandomWriteTarget = false;
    if (m_Serialising)
        Command(kGfxCmd_ClearRandomWriteTargets);
    else
        MIREL_FORWARD(ClearRandomWriteTargets());
}

// Reflects the calls made on the client so far, not what the worker has carried out. Without
// compute support it is false even after a target was set.
bool GfxDeviceClient::HasRandomWriteTargets() const
{
    return GetGraphicsCaps().supportsComputeShaders && m_RandomWriteTarget;
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    ThreadedComputeProgram* proxy = MIREL_NEW(ThreadedComputeProgram, kMemGfxThread);
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            proxy->real = m_Backend->CreateComputeProgram(code, size);
        return proxy;
    }
    // Null code is sent as size 0, so the size and the bytes stay in step. The proxy is returned
    // either way, which means a non-null result does not show that the program was built.
    if (code == nullptr)
        size = 0;
    Command(kGfxCmd_CreateComputeProgram);
    WriteAddress(*m_Stream, proxy);
    Write8<uint64_t>(*m_Stream, uint64_t(size));
    m_Stream->WriteStreamingData(code, uint32_t(size), 4, kStreamingChunkSize);
    // The proxy can be used straight away: a dispatch recorded after this point comes later in the
    // stream than the creation.
    return proxy;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    auto* proxy = static_cast<ThreadedComputeProgram*>(program);
    // The caller's pointer is cleared before the proxy is given up, so it is not left pointing at
    // freed memory on either path.
    program = nullptr;
    if (m_Serialising)
    {
        // The worker destroys the backend's program and frees the proxy.
        Command(kGfxCmd_DestroyComputeProgram);
        WriteAddress(*m_Stream, proxy);
        return;
    }
    // The real program may be missing when there was no backend at creation or the backend
    // returned none.
    if (m_Backend != nullptr && proxy->real != nullptr)
        m_Backend->DestroyComputeProgram(proxy->real);
    MIREL_DELETE(proxy, kMemGfxThread);
}

// A blocking call when serialising, like GetComputeBufferData. The caller's tables are swapped
// into the reply area, filled there by the worker and swapped back after the reply. A null table
// pointer means that table is not wanted.
void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources* kernel,
                                                     std::vector<ComputeConstantBufferParam>* constantBuffers,
                                                     std::vector<ComputeUniformParam>* uniforms, bool updateOnly)
{
    if (program == nullptr)
        return;
    if (!m_Serialising)
    {
        MIREL_FORWARD(ResolveComputeProgramResources(RealComputeProgramOf(program), kernel, constantBuffers, uniforms,
                                                     updateOnly));
        return;
    }
    // Has to come before the swaps, so that with a lost worker the caller's tables stay as they
    // were.
    if (m_WorkerLost)
        return;
    // The worker fills the caller's tables in the reply area, traded there and back (see
    // ReplyArea).
    if (kernel != nullptr)
        std::swap(m_Reply->kernel, *kernel);
    // A swap hands over the vector's storage without copying its elements. It also carries the
    // present entries across, which the worker needs when it is only to update them.
    if (constantBuffers != nullptr)
        m_Reply->constantBuffers.swap(*constantBuffers);
    if (uniforms != nullptr)
        m_Reply->uniforms.swap(*uniforms);
    // The addresses point into the reply area, not at the caller's objects, so a worker that
    // answers too late cannot write into tables that no longer exist. Tables that were not given
    // travel as null.
    const ResolveComputeRecord record{Address(program),
                                      Address(kernel != nullptr ? &m_Reply->kernel : nullptr),
                                      Address(constantBuffers != nullptr ? &m_Reply->constantBuffers : nullptr),
                                      Address(uniforms != nullptr ? &m_Reply->uniforms : nullptr),
                                      updateOnly ? 1u : 0u,
                                      0};
    const LiveRingScope live(*this);
    Command(kGfxCmd_ResolveComputeProgramResources);
    Write8(*m_Stream, record);
    Submit();
    // After a failed wait nothing is swapped back, because the worker may still be writing there.
    // The caller is then left with whatever the reply area held before.
    if (!WaitForReply("ResolveComputeProgramResources"))
        return;
    // The same three swaps in reverse, each under the same test as on the way in, return the
    // filled tables.
    if (kernel != nullptr)
        std::swap(*kernel, m_Reply->kernel);
    if (constantBuffers != nullptr)
        constantBuffers->swap(m_Reply->constantBuffers);
    if (uniforms != nullptr)
        uniforms->swap(m_Reply->uniforms);
}

// Recorded, the client hands out identifiers of its own at once (from the process-wide counter
// the backends draw theirs from, so the two never meet) and the worker keeps which backend buffer
// each names; forwarded, the backend's identifiers are handed out.
void GfxDeviceClient::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outIdentifiers)
{
    if (count <= 0 || sizes == nullptr || outIdentifiers == nullptr)
        return;
    if (!m_Serialising)
    {
        // Without a backend every identifier is set to 0, so the caller does not read
        // uninitialised values.
        if (m_Backend != nullptr)
            m_Backend->CreateComputeConstantBuffers(count, sizes, outIdentifiers);
        else
            std::fill(outIdentifiers, outIdentifiers + count, 0);
        return;
    }
    Command(kGfxCmd_CreateComputeConstantBuffers);
    Write<int32_t>(*m_Stream, count);
    for (int32_t i = 0; i < count; ++i)
    {
        // The same identifier goes to the caller and into the stream, so later commands can name
        // the buffer before the worker has made it. For a count of 2 the payload is five 32-bit
        // values: the count, then identifier and size twice.
        outIdentifiers[i] = CreateComputeBufferID();
        Write<int32_t>(*m_Stream, outIdentifiers[i]);
        Write<uint32_t>(*m_Stream, sizes[i]);
    }
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int32_t count, int32_t* identifiers)
{
    if (count <= 0 || identifiers == nullptr)
        return;
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
        {
            // Identifiers handed out while recording mean nothing to the backend, so they are
            // translated first. Overwriting the caller's array is harmless here, as it is zeroed
            // right after.
            for (int32_t i = 0; i < count; ++i)
                identifiers[i] = ResolveComputeConstantBuffer(identifiers[i]);
            m_Backend->DestroyComputeConstantBuffers(count, identifiers);
        }
        std::fill(identifiers, identifiers + count, 0);
        return;
    }
    Command(kGfxCmd_DestroyComputeConstantBuffers);
    Write<int32_t>(*m_Stream, count);
    for (int32_t i = 0; i < count; ++i)
        Write<int32_t>(*m_Stream, identifiers[i]);
    // Cleared only after the loop above has written the identifiers to the stream. The zeros keep
    // the caller from using or destroying the same buffers again.
    std::fill(identifiers, identifiers + count, 0);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int32_t count, const int32_t* identifiers, uint32_t dirtyMask,
                                                   const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                   const int32_t* bindPoints)
{
    if (count <= 0 || identifiers == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    if (!m_Serialising)
    {
        if (m_Backend == nullptr)
            return;
        // The caller's identifiers are const and may be needed again, so the translation to the
        // backend's works on a copy.
        std::vector<int32_t> real(identifiers, identifiers + count);
        for (int32_t& identifier : real)
            identifier = ResolveComputeConstantBuffer(identifier);
        m_Backend->UpdateComputeConstantBuffers(count, real.data(), dirtyMask, data, sizes, offsets, bindPoints);
        return;
    }
    // The bytes the backend reads: every dirty bound buffer's range of the block.
    uint64_t dataSize = 0;
    // The sum is taken in 64 bits so that offset plus size cannot wrap. The loop stops at 32
    // because the mask has 32 bits and a longer shift would be undefined. With offsets 0, 256,
    // 512, sizes 64, 64, 128, all bound and mask 5, buffer 0 gives 64 and buffer 2 gives 640, so
    // 640 bytes are sent, including the unused stretch between them.
    for (int32_t i = 0; i < count && i < 32; ++i)
        if (data != nullptr && bindPoints[i] >= 0 && (dirtyMask & (1u << i)) != 0)
            dataSize = std::max<uint64_t>(dataSize, uint64_t(offsets[i]) + sizes[i]);
    Command(kGfxCmd_UpdateComputeConstantBuffers);
    Write<int32_t>(*m_Stream, count);
    Write<uint32_t>(*m_Stream, dirtyMask);
    // Every buffer's entry is written, dirty or not, because the reader goes by the count; the
    // mask then says which ones to update.
    for (int32_t i = 0; i < count; ++i)
    {
        Write<int32_t>(*m_Stream, identifiers[i]);
        Write<uint32_t>(*m_Stream, sizes[i]);
        Write<uint32_t>(*m_Stream, offsets[i]);
        Write<int32_t>(*m_Stream, bindPoints[i]);
    }
    // 0 when the data is null or no buffer is both dirty and bound; the entries above still
    // travel.
    Write8<uint64_t>(*m_Stream, dataSize);
    m_Stream->WriteStreamingData(data, uint32_t(dataSize), 4, kStreamingChunkSize);
}

int32_t GfxDeviceClient::ResolveComputeConstantBuffer(int32_t identifier) const
{
    // The worker keeps the table from the client's identifiers to the backend's. Without a worker
    // the identifier is passed on as it is.
    return m_Worker != nullptr ? m_Worker->ResolveComputeConstantBuffer(identifier) : identifier;
}

void GfxDeviceClient::CreateComputeBuffer(int32_t identifier, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(CreateComputeBuffer(identifier, count, stride, flags));
        return;
    }
    Command(kGfxCmd_CreateComputeBuffer);
    // The caller chooses the identifier, so nothing has to come back and there is no wait. Count
    // and stride travel as 64-bit values whatever the width of size_t.
    Write<int32_t>(*m_Stream, identifier);
    Write8<uint64_t>(*m_Stream, uint64_t(count));
    Write8<uint64_t>(*m_Stream, uint64_t(stride));
    Write<uint32_t>(*m_Stream, flags);
}

void GfxDeviceClient::DestroyComputeBuffer(int32_t identifier)
{
    // 0 stands for no buffer, as in the identifiers that DestroyComputeConstantBuffers clears.
    if (identifier == 0)
        return;
    if (!m_Serialising)
    {
        MIREL_FORWARD(DestroyComputeBuffer(identifier));
        return;
    }
    Command(kGfxCmd_DestroyComputeBuffer);
    Write<int32_t>(*m_Stream, identifier);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& resources)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(UpdateComputeResources(resources));
        return;
    }
    // Gives the number of entries that can really be read: 0 for a null array or a negative count,
    // and at most kMaxComputeBindings. Entries beyond that limit are left out without a message.
    const auto countOf = [](int32_t count, const void* entries) {
        return entries != nullptr ? std::clamp(count, 0, kMaxComputeBindings) : 0;
    };
    const int32_t textures = countOf(resources.textureCount, resources.textures);
    const int32_t samplers = countOf(resources.samplerCount, resources.samplers);
    const int32_t buffers = countOf(resources.bufferCount, resources.buffers);
    const int32_t targets = countOf(resources.targetCount, resources.targets);
    Command(kGfxCmd_UpdateComputeResources);
    // Each of the four lists is preceded by its clamped count, not the caller's, so the reader
    // takes exactly as many entries as were written. The order of textures, samplers, buffers and
    // targets is part of the format and must match on the reading side.
    Write<int32_t>(*m_Stream, textures);
    for (int32_t i = 0; i < textures; ++i)
        Write(*m_Stream, resources.textures[i]);
    Write<int32_t>(*m_Stream, samplers);
    for (int32_t i = 0; i < samplers; ++i)
        Write(*m_Stream, resources.samplers[i]);
    Write<int32_t>(*m_Stream, buffers);
    for (int32_t i = 0; i < buffers; ++i)
        Write(*m_Stream, resources.buffers[i]);
    Write<int32_t>(*m_Stream, targets);
    for (int32_t i = 0; i < targets; ++i)
        Write(*m_Stream, resources.targets[i]);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, int32_t x, int32_t y, int32_t z)
{
    if (program == nullptr)
        return;
    if (!m_Serialising)
    {
        MIREL_FORWARD(DispatchComputeProgram(RealComputeProgramOf(program), x, y, z));
        return;
    }
    Command(kGfxCmd_DispatchComputeProgram);
    // The proxy's address is sent, as the real program may not exist until the worker has run the
    // creation command.
    WriteAddress(*m_Stream, program);
    Write<int32_t>(*m_Stream, x);
    Write<int32_t>(*m_Stream, y);
    Write<int32_t>(*m_Stream, z);
}

void GfxDeviceClient::DrawNullGeometryIndirect(int32_t topology, int32_t buffer, uint32_t offset)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD(DrawNullGeometryIndirect(topology, buffer, offset));
        return;
    }
    // The draw's arguments come from the buffer at the given offset when it is executed, so the
    // client has no counts to check or send.
    Command(kGfxCmd_DrawNullGeometryIndirect);
    Write<int32_t>(*m_Stream, topology);
    Write<int32_t>(*m_Stream, buffer);
    Write<uint32_t>(*m_Stream, offset);
}
