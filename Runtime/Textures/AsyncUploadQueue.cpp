/*
 * Streams texture files to the graphics device: queued requests are read into a staging ring,
 * converted if they need scaled copies, and uploaded within a time slice. ProcessUploads walks
 * that path from its far end: it collects finished reads, uploads what is ready, replaces the ring
 * if nothing is in flight, then reserves space and starts new reads. Records and queue nodes are
 * recycled through lock-free pools, so a loading thread can queue work while the device's thread
 * consumes it. A request pointer paired with its completion count forms the handle that tells when
 * an upload is over.
 */
#include "Runtime/Textures/AsyncUploadQueue.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageBlitter.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
// How many records, and how many nodes for each queue, the constructor makes ahead. It is no
// limit: an empty pool falls back to allocating.
constexpr int kPreallocatedRecords = 32;
constexpr uint64_t kMiB = 1024 * 1024;

// Bytes a reservation keeps after an uncompressed image, so that row code may read one pixel past
// its end.
uint64_t TextureFormatPaddingBytes(int32_t format)
{
    return IsCompressedTextureFormat(format) ? 0 : uint64_t(std::max(GetTextureFormatBytesPerPixel(format), 0));
}

// The bytes of all images of a set plus one tail padding. Six images of 64 bytes at 4 bytes a
// pixel take 6 * 64 + 4 = 388; a negative image count is taken as zero.
uint64_t ImageSetBytes(const AsyncUploadImageSet& set)
{
    return uint64_t(set.imageSize) * uint64_t(std::max(set.imageCount, 0)) + TextureFormatPaddingBytes(set.format);
}

// The ring bytes a request needs: the file's images, and for a scaled one both copies after them;
// the 64-bit sum, so that no stored size can wrap it.
uint64_t RingNeed(const AsyncUploadRequest& request)
{
    uint64_t need = uint64_t(request.imageSize) * uint64_t(std::max(request.imageCount, 0)) +
                    TextureFormatPaddingBytes(request.format);
    if (request.IsScaled())
        need += ImageSetBytes(request.scaledImage) + ImageSetBytes(request.paddedImage);
    // Rounded up to a multiple of four, so that each reservation starts on a 4-byte boundary of
    // the ring. One unscaled 48-byte image at 3 bytes a pixel needs 48 + 3 = 51 and reserves 52.
    return (need + 3) & ~uint64_t(3);
}

// Called after an upload, once for each texture id, so that the scaled and the unscaled texture of
// one request end up with the same settings.
void ApplyRequestSettings(GfxDevice& device, TextureId id, const AsyncUploadRequest& request)
{
    GfxTextureParams params;
    params.dimension = request.GetDimension();
    params.filter = request.GetFilterMode();
    params.wrap = request.GetWrapMode();
    params.anisotropy = request.GetAnisoLevel();
    params.hasMips = request.HasMipMaps();
    params.colorSpace = request.GetColorSpace();
    params.mipBias = request.mipBias;
    params.compareMode = 2;
    device.SetTextureParams(id, params);
}

// Job entry point. The record must not go back to the pool while this runs, which is why Upload
// and FailRequest both wait for the job before they finish a request.
void ConversionJob(void* request)
{
    AsyncUploadQueue::ConvertRequest(*static_cast<AsyncUploadRequest*>(request));
}

// The levels the loaded chain holds: the mip count is counted on the device size, which may be a
// power of two above the file's, so it can name one level more than a chain of the file's size has.
int32_t LoadedLevels(const AsyncUploadRequest& request)
{
    // A 100x100 file has 7 levels while its 128x128 texture has 8, so the count is cut to 7. The
    // outer maximum keeps at least one level.
    return std::max(std::min(std::max(request.GetMipCount(), 1), CalculateMipMapCount(request.width, request.height, 1)), 1);
}

// One destination level of an image set made from the best-matching level of the loaded chain:
// scaled bilinearly, or copied into the corner and its edges repeated (padded).
void MakeLevel(const AsyncUploadRequest& request, const uint8_t* loadedImage, const AsyncUploadImageSet& set,
               int32_t image, int32_t level, bool padded)
{
    const int32_t width = std::max(set.width >> level, 1), height = std::max(set.height >> level, 1);
    // The last argument is the highest level index that may be picked, so a destination with more
    // levels than the file reuses the file's last one.
    const int32_t m = MatchingMipLevel(request.width, request.height, width, height, LoadedLevels(request) - 1);
    const int32_t sourceWidth = std::max(request.width >> m, 1), sourceHeight = std::max(request.height >> m, 1);
    // The size of a chain of m levels is also the offset of level m. With 4 bytes a pixel, level 2
    // of a 4x4 image starts at 64 + 16 = 80.
    const uint8_t* source = loadedImage + GetMipChainImageSize(request.width, request.height, request.format, m);
    uint8_t* destination = set.data + size_t(image) * set.imageSize +
                           GetMipChainImageSize(set.width, set.height, set.format, level);

    if (padded && IsCompressedTextureFormat(set.format))
    {
        // The block copy works in whole blocks; where a level's stored size is smaller (formats
        // sized by bit rate, off the block grid) it would run past the level, so that level stays
        // blank.
        const uint64_t sourceBytes = GetTextureFormatImageSize(sourceWidth, sourceHeight, request.format);
        const uint64_t destinationBytes = GetTextureFormatImageSize(width, height, set.format);
        if (GetBlockRowsSize(set.format, sourceWidth, sourceHeight) > sourceBytes ||
            GetBlockRowsSize(set.format, width, height) > destinationBytes)
        {
            std::memset(destination, 0, size_t(destinationBytes));
            return;
        }
        CopyBlockRows(set.format, source, sourceWidth, sourceHeight, destination, width, height, true);
        return;
    }
    ImageBuffer sourceView;
    uint8_t* decompressed = nullptr;
    if (IsCompressedTextureFormat(request.format))
    {
        // The decoder's output is in whole 4x4 blocks: a 10x6 level is decoded into 12x8 pixels.
        // The view below keeps the 10x6 size and only takes the wider row stride, so the fill
        // pixels are not part of the source image.
        const int32_t blockWidth = (sourceWidth + 3) & ~3, blockHeight = (sourceHeight + 3) & ~3;
        decompressed = static_cast<uint8_t*>(
            MIREL_MALLOC(kMemTempJobAlloc, size_t(blockWidth) * size_t(blockHeight) * 4 + 16));
        // Cleared first, so that whatever the decoder does not write reads as zero instead of
        // stale heap contents.
        std::memset(decompressed, 0, size_t(blockWidth) * size_t(blockHeight) * 4);
        DecompressTextureImage(request.format, sourceWidth, sourceHeight, source,
                               size_t(GetTextureFormatImageSize(sourceWidth, sourceHeight, request.format)),
                               blockWidth, blockHeight, decompressed);
        sourceView.Init(sourceWidth, sourceHeight, blockWidth * 4, kTexFormatRGBA32, decompressed);
    }
    else
    {
        // The view takes a writable pointer, but it serves only as the source of the copy below.
        sourceView.Init(sourceWidth, sourceHeight, sourceWidth * GetImageFormatBytesPerPixel(request.format),
                        request.format, const_cast<uint8_t*>(source));
    }
    ImageBuffer destinationView;
    destinationView.Init(width, height, width * GetImageFormatBytesPerPixel(set.format), set.format, destination);
    destinationView.CopyFrom(sourceView, false, padded ? kImageCopyConvert : kImageCopyBilinear);
    // The area already filled is the overlap of both sizes. A 100-pixel row in a 128-pixel level
    // leaves 28 pixels to be filled from the edge; where the source is the larger one, the minimum
    // keeps the figure inside the destination.
    if (padded)
        ExtendImageEdges(destinationView, std::min(sourceWidth, width), std::min(sourceHeight, height));
    if (decompressed != nullptr)
        MIREL_FREE(kMemTempJobAlloc, decompressed);
}

// The copies of a request fit their blocks: every level read lies in the loaded images and every
// level written in its set. A request whose stored sizes disagree is uploaded unconverted.
bool ConversionFits(const AsyncUploadRequest& request)
{
    const int32_t mipCount = std::max(request.GetMipCount(), 1);
    // A format without a size rule (crunched blocks) has no levels to find in the bytes.
    const uint64_t loadedChain =
        GetMipChainImageSize(request.width, request.height, request.format, LoadedLevels(request));
    // The chain is compared with the size of a single image, because each image of a request
    // carries its own full mip chain.
    if (request.imageCount <= 0 || request.width <= 0 || request.height <= 0 || loadedChain == 0 ||
        loadedChain > request.imageSize)
        return false;
    for (const AsyncUploadImageSet* set : {&request.scaledImage, &request.paddedImage})
    {
        // ConvertRequest makes no scaled copy in usage mode 6, so that set need not be filled in.
        if (set == &request.scaledImage && request.GetUsageMode() == 6)
            continue;
        // Measured with the full mip count rather than the loaded levels, since ConvertRequest
        // writes every level of the set even when the file holds fewer.
        const uint64_t chain = GetMipChainImageSize(set->width, set->height, set->format, mipCount);
        if (set->data == nullptr || set->width <= 0 || set->height <= 0 || set->imageCount < request.imageCount ||
            chain == 0 || chain > set->imageSize)
            return false;
        // Uncompressed copies go through the blitter, which takes image formats only; the scaled
        // copy is always one of them.
        const bool blockCopy = set == &request.paddedImage && IsCompressedTextureFormat(set->format);
        if (!blockCopy && GetImageFormatBytesPerPixel(set->format) == 0)
            return false;
    }
    // A compressed file is decoded to RGBA32 before the blitter sees it, so only an uncompressed
    // one must already be in a format the blitter knows.
    if (!IsCompressedTextureFormat(request.format) && GetImageFormatBytesPerPixel(request.format) == 0)
        return false;
    // A padded block copy keeps the file's blocks: the same format only.
    if (IsCompressedTextureFormat(request.paddedImage.format) && request.paddedImage.format != request.format)
        return false;
    return true;
}

// The queue object itself lives under the default label (its records and nodes keep their own).
static_assert(alignof(AsyncUploadQueue) <= 16, "the queue's slot is allocated 16-byte aligned");
// The last argument is the alignment of the slot, the figure the assertion above holds the type
// to.
RuntimeStatic<AsyncUploadQueue> s_Queue(kMemDefault, "GfxDevice", "AsyncUploadQueue", kRuntimeStaticCreateOnInitialize,
                                        16);
} // namespace

// Packs the fields from bit 0 upwards with widths 8, 6, 4, 4, 3, 2 and 2, while the flags come in
// at their final positions. Each value is masked first, so one that is too large loses its upper
// bits instead of spilling into its neighbour: a mip count of 256 is stored as 0. A mip count of
// 10 with an anisotropy of 1 gives 10 + 256 = 266 in the low 14 bits.
void AsyncUploadRequest::SetPacked(int32_t mipCount, int32_t anisoLevel, int32_t dimension, int32_t usageMode,
                                   int32_t filterMode, int32_t wrapMode, int32_t colorSpace, uint32_t flags)
{
    packed = (uint32_t(mipCount) & 0xFF) | ((uint32_t(anisoLevel) & 0x3F) << 8) | ((uint32_t(dimension) & 0xF) << 14) |
             ((uint32_t(usageMode) & 0xF) << 18) | ((uint32_t(filterMode) & 0x7) << 22) |
             ((uint32_t(wrapMode) & 0x3) << 25) | ((uint32_t(colorSpace) & 0x3) << 27) |
             (flags & (kAsyncUploadScaled | kAsyncUploadUnscaled | kAsyncUploadHasMipMaps));
}

// Only drops the pointers and the job handle. The caller must already have waited for the job,
// freed ownData and given the ring bytes back, because none of them can be reached through the
// record afterwards.
void AsyncUploadRequest::ResetForReuse()
{
    textureID = unscaledTextureID = 0;
    imageSize = faceSize = 0;
    imageCount = width = height = textureWidth = textureHeight = 0;
    uploadFlags = 0;
    mipBias = 0.0f;
    format = 0;
    packed = 0;
    data = ownData = nullptr;
    paddedImage = AsyncUploadImageSet();
    scaledImage = AsyncUploadImageSet();
    texture = nullptr;
    fileOffset = 0;
    reservedBytes = 0;
    conversionJob = JobGroupHandle();
    // Must be cleared, or the next scaled request in this record would go to upload without its
    // copies being made.
    conversionScheduled = false;
    path.clear();
    name.clear();
}

// ---------------------------------------------------------------------------------------------
// The staging ring

UploadRingBuffer::UploadRingBuffer(uint32_t size)
{
    // Rounds up to a power of two, at most kMaxCapacity: 5 MiB becomes 8 MiB and a size of 0
    // becomes one byte. The ring can therefore hold more than the size it was asked for.
    uint64_t capacity = 1;
    while (capacity < size && capacity < kMaxCapacity)
        capacity <<= 1;
    m_Capacity = uint32_t(capacity);
    m_Data = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemGfxDevice, m_Capacity, 16));
}

UploadRingBuffer::~UploadRingBuffer()
{
    MIREL_FREE(kMemGfxDevice, m_Data);
}

// Hands out n contiguous bytes, or null when there is no room; it never waits. m_Laps is 0 while
// the writer is ahead of the reader in the same pass, and 1 once the writer has gone back to the
// beginning and the reader has not followed yet.
uint8_t* UploadRingBuffer::Reserve(uint32_t n)
{
    uint32_t write = m_WriteOffset.load(std::memory_order_relaxed);
    const uint32_t read = m_ReadOffset.load(std::memory_order_relaxed);
    // An empty ring starts over at its beginning. Wrapping an empty ring instead would leave the
    // writer ahead of the reader while marked behind it, and the next free-space figure would be
    // negative.
    if (m_Laps == 0 && write == read && write != 0)
    {
        m_WriteOffset.store(0, std::memory_order_relaxed);
        m_ReadOffset.store(0, std::memory_order_relaxed);
        // Recurses once at most, since the write offset is now 0 and the condition above cannot
        // hold again.
        return Reserve(n);
    }
    int64_t space = 0;
    bool wrap = false;
    // A wrapped writer may grow to one byte short of the reader. If the wrapping reservation
    // itself filled the front right up to the reader, this gives -1 and the next reservation is
    // refused, which is why the space is signed.
    if (m_Laps == 1)
        space = int64_t(read) - int64_t(write) - 1;
    else if (write >= read)
    {
        space = int64_t(m_Capacity) - int64_t(write);
        // The tail is preferred, and the front is used only when the tail is too short and the
        // front long enough. With capacity 64, read 40 and write 56, a request for 16 finds 8
        // bytes at the tail and 40 at the front, so it wraps and gets offset 0.
        if (space < int64_t(n) && int64_t(read) >= int64_t(n))
        {
            wrap = true;
            space = read;
        }
    }
    if (space < int64_t(n))
        return nullptr;
    if (wrap)
    {
        // Marks where the data of the old pass ends. The bytes from here to the capacity are
        // skipped, and Release needs the mark to know where the reader has to jump.
        m_WrapEnd = write;
        write = 0;
        m_Laps = 1;
    }
    m_WriteOffset.store(write + n, std::memory_order_relaxed);
    return m_Data + write;
}

// Moves the reader on by n bytes; the figure must be the one that was reserved, since the ring
// keeps no record of single reservations.
void UploadRingBuffer::Release(uint32_t n)
{
    uint32_t read = m_ReadOffset.load(std::memory_order_relaxed);
    const uint32_t write = m_WriteOffset.load(std::memory_order_relaxed);
    // The reader has used up the old pass and follows the writer to the front. With the wrap mark
    // at 56 and the writer at 16, a reader at 56 that releases 16 goes to 0 and then to 16, which
    // leaves the ring empty.
    if (m_Laps == 1 && read == m_WrapEnd && write != 0)
    {
        read = 0;
        m_Laps = 0;
    }
    const uint32_t end = m_Laps == 1 ? m_WrapEnd : write;
    // The sum is taken in 64 bits and clamped, so that the reader can neither wrap around nor
    // overtake the end of the written data.
    m_ReadOffset.store(uint32_t(std::min<uint64_t>(uint64_t(read) + n, end)), std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// The queue

AsyncUploadQueue::AsyncUploadQueue()
{
    m_Incoming = CreateLockFreeQueue();
    m_Ready = CreateLockFreeQueue();
    m_IncomingNodes = CreateLockFreeStack();
    m_ReadyNodes = CreateLockFreeStack();
    m_Requests = CreateLockFreeStack();
    for (int i = 0; i < kPreallocatedRecords; ++i)
    {
        m_IncomingNodes->Push(MIREL_NEW(AtomicQueueNode, kMemThread));
        m_ReadyNodes->Push(MIREL_NEW(AtomicQueueNode, kMemThread));
        m_Requests->Push(MIREL_NEW(AsyncUploadRequest, kMemGfxDevice));
    }
}

AsyncUploadQueue::~AsyncUploadQueue()
{
    for (LockFreeQueue* queue : {m_Incoming, m_Ready})
    {
        while (AtomicQueueNode* node = queue->Dequeue())
            MIREL_DELETE(node, kMemThread);
        DestroyLockFreeQueue(queue);
    }
    for (LockFreeStack* pool : {m_IncomingNodes, m_ReadyNodes})
    {
        while (AtomicNode* node = pool->Pop())
            MIREL_DELETE(static_cast<AtomicQueueNode*>(node), kMemThread);
        DestroyLockFreeStack(pool);
    }
    // Records were allocated under the graphics label and nodes under the thread label; each must
    // be freed under its own.
    while (AtomicNode* request = m_Requests->Pop())
        MIREL_DELETE(static_cast<AsyncUploadRequest*>(request), kMemGfxDevice);
    DestroyLockFreeStack(m_Requests);
    if (m_Ring != nullptr)
        MIREL_DELETE(m_Ring, kMemGfxDevice);
}

// Falls back to a new node when the pool is empty, so queueing never waits. The new node joins the
// pool once it has been dequeued.
AtomicQueueNode* AsyncUploadQueue::TakeNode(LockFreeStack& pool)
{
    if (AtomicNode* node = pool.Pop())
        return static_cast<AtomicQueueNode*>(node);
    return MIREL_NEW(AtomicQueueNode, kMemThread);
}

AsyncUploadRequest* AsyncUploadQueue::AllocateRequest()
{
    AtomicNode* node = m_Requests->Pop();
    AsyncUploadRequest* request =
        node != nullptr ? static_cast<AsyncUploadRequest*>(node) : MIREL_NEW(AsyncUploadRequest, kMemGfxDevice);
    // Zero is kept out of use, because GetTextureUploadHandle reports it for objects that have no
    // upload.
    if (request->completionCount.load(std::memory_order_relaxed) == 0)
        request->completionCount.store(1, std::memory_order_relaxed);
    return request;
}

int32_t AsyncUploadQueue::QueueRequest(AsyncUploadRequest* request)
{
    // Read before the request is visible: the device's thread may finish it at once.
    const int32_t count = request->completionCount.load(std::memory_order_relaxed);
    AtomicQueueNode* node = TakeNode(*m_IncomingNodes);
    node->SetPayload(0, reinterpret_cast<uint64_t>(request));
    // Counted before the request becomes visible, so that m_Queued cannot fall behind the number
    // the device's thread has submitted. AdjustRing compares the two to decide whether all work is
    // done.
    m_Queued.fetch_add(1);
    m_Incoming->Enqueue(node);
    return count;
}

const AsyncUploadRequest* AsyncUploadQueue::GetTextureUploadHandle(Object* object, int32_t& completionCount)
{
    // Anything that is not a 2D texture yields a null request with count 0, which the completion
    // hook treats as nothing to wait for.
    completionCount = 0;
    if (object == nullptr || !IsDerivedFrom(*object, Texture2D::kClassID))
        return nullptr;
    return static_cast<Texture2D*>(object)->GetAsyncUploadHandle(completionCount);
}

AsyncUploadRequest* AsyncUploadQueue::TakeIncoming()
{
    AtomicQueueNode* node = m_Incoming->Dequeue();
    if (node == nullptr)
        return nullptr;
    // The payload is read before the node is pushed back; from then on another thread may take the
    // node and overwrite it.
    AsyncUploadRequest* request = reinterpret_cast<AsyncUploadRequest*>(node->GetPayload(0));
    m_IncomingNodes->Push(node);
    return request;
}

// One step of the pipeline on the device's thread. The time slice bounds only the uploads; reads
// are collected and submitted on every call, even when the slice is 0 and nothing gets uploaded.
void AsyncUploadQueue::ProcessUploads(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::chrono::duration<double> budget(double(timeSliceMs) / 1000.0);

    CollectFinishedReads();
    // The clock is checked before an upload, not during it, so a large texture can overrun the
    // slice.
    while (Clock::now() - start < budget)
    {
        AtomicQueueNode* node = m_Ready->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = reinterpret_cast<AsyncUploadRequest*>(node->GetPayload(0));
        m_ReadyNodes->Push(node);
        Upload(device, *request);
    }
    // Runs after the uploads, which may have just emptied the ring, and before the submission,
    // which reserves from whatever ring is left here.
    AdjustRing(bufferSizeMB);
    SubmitWaitingRequests();
}

void AsyncUploadQueue::Upload(GfxDevice& device, AsyncUploadRequest& request)
{
    // The job writes the copies that are uploaded below, so its group has to be finished before
    // they are read.
    if (request.conversionJob.group != nullptr)
        SyncJobGroup(request.conversionJob);
    // A buffer owned by the request takes precedence over its bytes in the ring.
    const uint8_t* source = request.ownData != nullptr ? request.ownData : request.data;
    const int32_t mipCount = request.GetMipCount();
    const int32_t usageMode = request.GetUsageMode();
    const int32_t colorSpace = request.GetColorSpace();
    const int32_t skip = Texture::GetMasterTextureLimit();
    bool uploaded = true;
    switch (request.GetDimension())
    {
        case kTexDim2D:
        {
            auto upload = [&](TextureId id, const uint8_t* data, size_t size, int32_t width, int32_t height,
                              int32_t format) {
                UploadTexture2DData(id, data, size, width, height, mipCount, format, request.uploadFlags, usageMode,
                                    colorSpace, skip, device);
            };
            const AsyncUploadImageSet& padded = request.paddedImage;
            const AsyncUploadImageSet& scaled = request.scaledImage;
            if (request.IsScaled())
            {
                // In usage mode 6 only the padded copy exists. It goes to the main texture id, and
                // no sampler settings are applied.
                if (usageMode == 6)
                    upload(request.textureID, padded.data, padded.imageSize, padded.width, padded.height,
                           request.format);
                else
                {
                    upload(request.textureID, scaled.data, scaled.imageSize, scaled.width, scaled.height,
                           scaled.format);
                    ApplyRequestSettings(device, request.textureID, request);
                    if (request.IsUnscaled())
                    {
                        upload(request.unscaledTextureID, padded.data, padded.imageSize, padded.width, padded.height,
                               request.format);
                        ApplyRequestSettings(device, request.unscaledTextureID, request);
                    }
                }
            }
            else
            {
                // Without scaling the loaded bytes already fit, so the same source fills both the
                // main and the unscaled texture.
                upload(request.textureID, source, request.imageSize, request.width, request.height, request.format);
                ApplyRequestSettings(device, request.textureID, request);
                if (request.IsUnscaled())
                {
                    upload(request.unscaledTextureID, source, request.imageSize, request.width, request.height,
                           request.format);
                    ApplyRequestSettings(device, request.unscaledTextureID, request);
                }
            }
            break;
        }
        case kTexDimCube:
            // Cube maps take the images as they were loaded; the scaled and padded sets are not
            // looked at here.
            device.UploadTextureCube(request.textureID, source, request.imageSize, request.faceSize, request.width,
                                     request.format, mipCount, request.uploadFlags, colorSpace);
            ApplyRequestSettings(device, request.textureID, request);
            break;
        default:
            uploaded = false;
            break;
    }
    if (request.ownData != nullptr)
    {
        MIREL_FREE(kMemTempJobAlloc, request.ownData);
        // Cleared so that FinishRequest does not free the same block again.
        request.ownData = nullptr;
    }
    // An unknown dimension is only logged. The request still runs to its end below, so that its
    // ring bytes come back and nobody waits for it forever.
    if (!uploaded)
        MIREL_LOG_ERROR("AsyncResourceUpload failed.");
    if (!request.name.empty())
        device.SetTextureName(request.textureID, request.name.c_str());
    // Comes last: it blanks the name used above, and the record may already belong to a new
    // request when it returns.
    FinishRequest(request);
}

// The common end of a request, whether it was uploaded, failed to read or was too large to be read
// at all. Each of them must pass here once, or m_Completed never catches up with m_Submitted and
// the ring can no longer be replaced.
void AsyncUploadQueue::FinishRequest(AsyncUploadRequest& request)
{
    m_Completed += 1;
    // A request refused for its size never got any ring space and has zero here.
    if (request.reservedBytes != 0 && m_Ring != nullptr)
        m_Ring->Release(request.reservedBytes);
    if (request.ownData != nullptr)
        MIREL_FREE(kMemTempJobAlloc, request.ownData);
    // Back to the pool as a blank record. The completion count is never rebuilt, only advanced:
    // the loading thread may be reading it through an old handle, which then reads as done.
    request.ResetForReuse();
    request.completionCount.fetch_add(1, std::memory_order_release);
    // The push is the last access, because from here on another thread may take the record and
    // fill it.
    m_Requests->Push(&request);
}

void AsyncUploadQueue::FailRequest(AsyncUploadRequest& request)
{
    if (request.conversionJob.group != nullptr)
        SyncJobGroup(request.conversionJob);
    // Logged before the request is finished, since that clears both strings.
    LogPrintf("async texture load: failed to load %s from %s\n", request.name.c_str(), request.path.c_str());
    FinishRequest(request);
}

// Visits the read slots in the order they were submitted and stops at the first one that is idle,
// still reading or still converting. A read that finishes early thus waits for those ahead of it,
// and the cursor stays on the blocking slot for the next call.
void AsyncUploadQueue::CollectFinishedReads()
{
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        AsyncReadRequest& slot = m_ReadSlots[m_CollectCursor];
        AsyncUploadRequest* request = m_SlotRequests[m_CollectCursor];
        // Acquire order, so that once the status reads as done the bytes the reader put into the
        // ring are visible too.
        const int32_t status = slot.status.load(std::memory_order_acquire);
        if (status == kAsyncReadDone)
        {
            if (request->IsScaled())
            {
                // A slot whose job is still running is visited again on the next call; the flag
                // keeps the conversion from being scheduled twice.
                if (!request->conversionScheduled)
                {
                    request->conversionScheduled = true;
                    if (!ConversionFits(*request))
                    {
                        // Stored sizes that disagree: the copies go up blank rather than as
                        // whatever the ring held.
                        std::memset(request->scaledImage.data, 0, ImageSetBytes(request->scaledImage));
                        std::memset(request->paddedImage.data, 0, ImageSetBytes(request->paddedImage));
                    }
                    else
                    {
                        // Without worker threads the copies are made right here, and the job
                        // handle stays empty.
                        if (GetJobSystem() != nullptr && GetJobQueueWorkerCount() > 0)
                            ScheduleJob(request->conversionJob, ConversionJob, request);
                        else
                            ConvertRequest(*request);
                    }
                }
                // Uploads keep the order of submission: the requests behind wait too.
                if (request->conversionJob.group != nullptr && !IsJobGroupDone(request->conversionJob))
                    return;
            }
            AtomicQueueNode* node = TakeNode(*m_ReadyNodes);
            node->SetPayload(0, reinterpret_cast<uint64_t>(request));
            m_Ready->Enqueue(node);
        }
        else if (status == kAsyncReadFailed)
            FailRequest(*request);
        else
            return;
        // The slot is released only after its request has been passed on, because
        // SubmitWaitingRequests may refill any slot marked as not queued.
        slot.status.store(kAsyncReadNotQueued, std::memory_order_relaxed);
        m_SlotRequests[m_CollectCursor] = nullptr;
        m_CollectCursor = (m_CollectCursor + 1) % kReadSlotCount;
    }
}

void AsyncUploadQueue::AdjustRing(int32_t bufferSizeMB)
{
    // While a submitted request is unfinished, its reads, conversions or uploads may still use
    // ring memory, so the ring must not be replaced.
    if (m_Submitted != m_Completed)
        return;
    // A request set aside in m_Pending has been counted as queued but not as submitted, so the
    // comparison fails and the ring is kept for it.
    uint32_t expected = m_Submitted;
    // Compared and cleared in one step: a request queued meanwhile keeps its count.
    if (m_Queued.compare_exchange_strong(expected, 0))
    {
        if (m_Ring != nullptr)
            MIREL_DELETE(m_Ring, kMemGfxDevice);
        m_Ring = nullptr;
        m_RingSize = 0;
        m_NeededSize = 0;
        m_Submitted = 0;
        m_Completed = 0;
        return;
    }
    // A negative setting counts as 0, and the product is capped in 64 bits before it is narrowed.
    const uint64_t configured = std::min<uint64_t>(uint64_t(std::max(bufferSizeMB, 0)) * kMiB,
                                                   UploadRingBuffer::kMaxCapacity);
    // Takes the larger of the setting and the largest need noted by SubmitWaitingRequests, so one
    // oversized texture is enough to make the ring grow.
    m_NeededSize = uint32_t(std::max<uint64_t>(configured, m_NeededSize));
    // Without a ring (a buffer size of 0 and nothing measured yet) one is made all the same, so
    // that the first request can be measured and the ring grown for it.
    if (m_Ring == nullptr || m_RingSize < m_NeededSize)
    {
        if (m_Ring != nullptr)
            MIREL_DELETE(m_Ring, kMemGfxDevice);
        m_Ring = MIREL_NEW(UploadRingBuffer, kMemGfxDevice, m_NeededSize);
        m_RingSize = m_NeededSize;
    }
}

// Starts reads until a slot or the ring runs out. The request left over from an earlier call goes
// first, which keeps later requests from overtaking it.
void AsyncUploadQueue::SubmitWaitingRequests()
{
    if (m_Ring == nullptr)
        return;
    AsyncUploadRequest* request = m_Pending != nullptr ? m_Pending : TakeIncoming();
    m_Pending = nullptr;
    while (request != nullptr)
    {
        // Slots are filled and emptied in the same circular order, so if this one is still busy,
        // all of them are.
        AsyncReadRequest& slot = m_ReadSlots[m_SubmitCursor];
        const bool idle = slot.status.load(std::memory_order_acquire) == kAsyncReadNotQueued;
        uint8_t* reserved = nullptr;
        uint64_t need = 0;
        if (idle)
        {
            need = RingNeed(*request);
            // A ring for this need would not fit 32 bits: the request cannot be read at all.
            if (need >= UploadRingBuffer::kMaxCapacity || request->imageCount < 0)
            {
                // Counted as submitted although no read starts, because FailRequest counts it as
                // completed and the two figures have to match again.
                m_Submitted += 1;
                FailRequest(*request);
                request = TakeIncoming();
                continue;
            }
            // Notes the size for AdjustRing. With a 4 MiB ring, a 6 MiB request is refused and set
            // aside; once the work in flight is done, a ring for 6 MiB is made, which rounds up to
            // 8 MiB, and the request then fits.
            if (need >= m_RingSize)
                m_NeededSize = uint32_t(need);
            reserved = m_Ring->Reserve(uint32_t(need));
        }
        if (reserved == nullptr)
        {
            // A busy slot and a full ring both end here. The request is kept and tried again first
            // on the next call.
            m_Pending = request;
            return;
        }
        request->reservedBytes = uint32_t(need);
        request->data = reserved;
        // All images of the request are fetched with a single read, so they must lie one after
        // another in the file.
        const uint64_t fileBytes = uint64_t(request->imageSize) * uint64_t(request->imageCount);
        if (request->IsScaled())
        {
            // The copies follow the loaded images and their padding, in the order RingNeed added
            // them up. After one 48-byte image at 3 bytes a pixel, the scaled set starts at offset
            // 51 and the padded set behind the scaled one's images and padding.
            request->scaledImage.data = reserved + fileBytes + TextureFormatPaddingBytes(request->format);
            request->paddedImage.data = request->scaledImage.data + ImageSetBytes(request->scaledImage);
        }
        slot.path = request->path;
        slot.buffer = reserved;
        slot.size = fileBytes;
        slot.offset = request->fileOffset;
        slot.kind = kAsyncReadKindRead;
        // Set before the read is requested, together with the slot's fields, since the read may
        // start as soon as it is handed over.
        m_SlotRequests[m_SubmitCursor] = request;
        if (AsyncReadManager* reader = GetAsyncReadManager())
            reader->Request(&slot);
        else
            slot.status.store(kAsyncReadFailed, std::memory_order_release);
        m_Submitted += 1;
        m_SubmitCursor = (m_SubmitCursor + 1) % kReadSlotCount;
        request = TakeIncoming();
    }
}

// Fills the scaled and padded sets from the loaded images, on a worker thread or on the caller's
// own. It works through the request alone and touches none of the queue's state, so it needs no
// lock.
void AsyncUploadQueue::ConvertRequest(AsyncUploadRequest& request)
{
    if (request.width <= 0 || request.height <= 0 || !ConversionFits(request))
        return;
    const uint8_t* loaded = request.ownData != nullptr ? request.ownData : request.data;
    const int32_t mipCount = std::max(request.GetMipCount(), 1);
    const bool paddedOnly = request.GetUsageMode() == 6;
    for (int32_t image = 0; image < request.imageCount; ++image)
    {
        // Images lie imageSize bytes apart, each with its whole mip chain, so the level offsets in
        // MakeLevel start again for each image.
        const uint8_t* loadedImage = loaded + size_t(image) * request.imageSize;
        for (int32_t level = 0; level < mipCount; ++level)
        {
            if (!paddedOnly)
                MakeLevel(request, loadedImage, request.scaledImage, image, level, false);
            MakeLevel(request, loadedImage, request.paddedImage, image, level, true);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The process queue

AsyncUploadQueue& GetAsyncUploadQueue()
{
    // For callers that run while the queue exists; code that may run without it takes the pointer
    // version below and checks for null.
    return *s_Queue;
}

AsyncUploadQueue* GetAsyncUploadQueuePtr()
{
    return s_Queue.Get();
}

void RegisterAsyncUploadQueueModule(RuntimeCallbackRegistry& registry)
{
    s_Queue.Register(registry, 0);
}

void InstallAsyncUploadQueue()
{
    // Static because only the address of the table is handed over, so it has to outlive this
    // function.
    static const AsyncUploadHooks s_Hooks = {
        [](GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB) {
            if (AsyncUploadQueue* queue = s_Queue.Get())
                queue->ProcessUploads(device, timeSliceMs, bufferSizeMB);
        },
        [](const void* request, int32_t count) {
            // A request the device is handed without one is no upload to wait for; without the
            // queue nothing can finish it.
            return request == nullptr || !s_Queue.IsCreated() ||
                   AsyncUploadQueue::IsRequestDone(*static_cast<const AsyncUploadRequest*>(request), count);
        },
    };
    SetAsyncUploadHooks(&s_Hooks);
}

// Hands the time slice and buffer size of the current quality level to the device. Both are looked
// up on each call, so a change of level counts from the next call on; without a device nothing
// happens.
void ApplyAsyncUploadSettings()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // Before the quality settings load, the defaults of a quality level apply.
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const QualitySetting defaults;
    const QualitySetting& current = quality != nullptr ? quality->GetCurrent() : defaults;
    device->ProcessAsyncUploads(current.asyncUploadTimeSlice, current.asyncUploadBufferSize);
}
