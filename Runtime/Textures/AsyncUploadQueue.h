#pragma once

// The time-sliced queue of streamed texture uploads. A texture whose pixels lie in a stream file
// fills a request on the loading thread and queues it; the queue reads the bytes in the
// background into one staging ring, converts them on a job worker when the texture needs a scaled
// or padded copy, and uploads finished reads in the order they were submitted, a few each frame
// within the quality settings' time slice. One queue for the process (GetAsyncUploadQueue), run
// wherever the device's ProcessAsyncUploads runs.
//
//   AsyncUploadRequest* request = queue.AllocateRequest();        // loading thread
//   ... fill the request ...
//   const int32_t count = queue.QueueRequest(request);
//   device.WaitForAsyncUpload(0, request, count, bufferSizeMB);  // or poll IsRequestDone
//
// AllocateRequest and QueueRequest belong to the loading thread; ProcessUploads and everything
// under it to the device's thread. Reads complete on the read manager's thread, conversions on the
// job workers.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>

class GfxDevice;
class LockFreeQueue;
class LockFreeStack;
class Object;
class RuntimeCallbackRegistry;
class Texture;

// A set of images with full mip chains, one after another.
struct AsyncUploadImageSet
{
    uint8_t* data = nullptr;
    // Bytes of one image (its whole chain).
    uint32_t imageSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
};

// The packed bits of a request.
enum AsyncUploadPackedBits : uint32_t
{
    kAsyncUploadScaled = 1u << 29,
    kAsyncUploadUnscaled = 1u << 30,
    kAsyncUploadHasMipMaps = 1u << 31,
};

// One streamed upload: what the texture fills in, and what the queue keeps while it works on it.
// Pooled; the loading thread fills it between AllocateRequest and QueueRequest.
struct AsyncUploadRequest : AtomicNode
{
    TextureId textureID = 0;
    // The padded copy's id (flag unscaled).
    TextureId unscaledTextureID = 0;
    // One image's bytes (its whole mip chain) in the file, and one face's for cube maps.
    uint32_t imageSize = 0;
    uint32_t faceSize = 0;
    int32_t imageCount = 0;
    // The image in the file, and the texture's own size.
    int32_t width = 0;
    int32_t height = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    int32_t format = 0;
    // Bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 usage mode, 22-24 filter mode,
    // 25-26 wrap mode, 27-28 colour space, then the AsyncUploadPackedBits.
    uint32_t packed = 0;
    // The file's bytes in the staging ring.
    uint8_t* data = nullptr;
    // Used in place of data when set, and freed (kMemTempJobAlloc) after the upload.
    uint8_t* ownData = nullptr;
    AsyncUploadImageSet paddedImage;
    // RGBA32 when the file's format is block-compressed, else the file's format.
    AsyncUploadImageSet scaledImage;
    Texture* texture = nullptr;
    uint32_t fileOffset = 0;
    // Never 0 for a request handed out; one more each time the request finishes.
    std::atomic<int32_t> completionCount{0};
    uint32_t reservedBytes = 0;
    JobGroupHandle conversionJob;
    bool conversionScheduled = false;
    core::string path;
    // The device's debug name for the texture.
    core::string name;

    int32_t GetMipCount() const { return int32_t(packed & 0xFF); }
    int32_t GetAnisoLevel() const { return int32_t((packed >> 8) & 0x3F); }
    int32_t GetDimension() const { return int32_t((packed >> 14) & 0xF); }
    int32_t GetUsageMode() const { return int32_t((packed >> 18) & 0xF); }
    int32_t GetFilterMode() const { return int32_t((packed >> 22) & 0x7); }
    int32_t GetWrapMode() const { return int32_t((packed >> 25) & 0x3); }
    int32_t GetColorSpace() const { return int32_t((packed >> 27) & 0x3); }
    bool IsScaled() const { return (packed & kAsyncUploadScaled) != 0; }
    bool IsUnscaled() const { return (packed & kAsyncUploadUnscaled) != 0; }
    bool HasMipMaps() const { return (packed & kAsyncUploadHasMipMaps) != 0; }
    // Every field but the completion count back to its first value.
    void ResetForReuse();
    // Each field is cut to its bits.
    void SetPacked(int32_t mipCount, int32_t anisoLevel, int32_t dimension, int32_t usageMode, int32_t filterMode,
                   int32_t wrapMode, int32_t colorSpace, uint32_t flags);
};

// The staging ring: one block that reads are reserved in and released from in the same order.
// Single writer and single reader, both the queue's thread; the offsets are atomic so that a
// reader of the figures on another thread sees whole values.
class UploadRingBuffer
{
public:
    // The largest capacity: the next power of two above it would not fit 32 bits.
    static constexpr uint64_t kMaxCapacity = 1ull << 31;

    // A ring of the smallest power of two not below size (at most kMaxCapacity).
    explicit UploadRingBuffer(uint32_t size);
    ~UploadRingBuffer();
    UploadRingBuffer(const UploadRingBuffer&) = delete;
    UploadRingBuffer& operator=(const UploadRingBuffer&) = delete;

    // n contiguous bytes, or null when they do not fit now.
    uint8_t* Reserve(uint32_t n);
    // Gives back the oldest reservation's n bytes.
    void Release(uint32_t n);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint8_t* GetData() const { return m_Data; }
    uint32_t GetWriteOffset() const { return m_WriteOffset.load(std::memory_order_relaxed); }
    uint32_t GetReadOffset() const { return m_ReadOffset.load(std::memory_order_relaxed); }
    bool HasWrapped() const { return m_Laps != 0; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_WriteOffset{0};
    std::atomic<uint32_t> m_ReadOffset{0};
    // 1 while the writer has wrapped and the reader has not.
    uint32_t m_Laps = 0;
    // The write offset at which the writer wrapped.
    uint32_t m_WrapEnd = 0;
};

class AsyncUploadQueue
{
public:
    static constexpr int kReadSlotCount = 32;

    AsyncUploadQueue();
    // Empties the queues and pools and frees the ring; nothing may be in flight.
    ~AsyncUploadQueue();
    AsyncUploadQueue(const AsyncUploadQueue&) = delete;
    AsyncUploadQueue& operator=(const AsyncUploadQueue&) = delete;

    // A request from the pool (or a new one), its completion count made 1 when it was 0.
    AsyncUploadRequest* AllocateRequest();
    // Hands the request to the queue; the result, with the request, is the upload's handle.
    int32_t QueueRequest(AsyncUploadRequest* request);
    // True once the request has finished since count was handed out.
    static bool IsRequestDone(const AsyncUploadRequest& request, int32_t count)
    {
        return request.completionCount.load(std::memory_order_acquire) != count;
    }

    // The pending streamed upload of a 2D texture (or a class derived from it) with its count;
    // none for any other object or none.
    static const AsyncUploadRequest* GetTextureUploadHandle(Object* object, int32_t& completionCount);

    // Collects finished reads, uploads ready requests until timeSliceMs has passed (checked after
    // each upload), adjusts the ring to bufferSizeMB and submits waiting requests.
    void ProcessUploads(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB);

    // Figures for diagnostics and tests.
    uint32_t GetSubmittedCount() const { return m_Submitted; }
    uint32_t GetCompletedCount() const { return m_Completed; }
    uint32_t GetQueuedCount() const { return m_Queued.load(std::memory_order_relaxed); }
    uint32_t GetRingSize() const { return m_RingSize; }
    uint32_t GetNeededSize() const { return m_NeededSize; }
    const UploadRingBuffer* GetRing() const { return m_Ring; }

    // The conversion of a scaled request's loaded bytes into its scaled and padded images. Any
    // thread; the request is the job's alone while it runs.
    static void ConvertRequest(AsyncUploadRequest& request);

private:
    void CollectFinishedReads();
    void Upload(GfxDevice& device, AsyncUploadRequest& request);
    void AdjustRing(int32_t bufferSizeMB);
    void SubmitWaitingRequests();
    // The read of the request failed (or could not be made): printed, finished without upload.
    void FailRequest(AsyncUploadRequest& request);
    void FinishRequest(AsyncUploadRequest& request);
    AtomicQueueNode* TakeNode(LockFreeStack& pool);
    AsyncUploadRequest* TakeIncoming();

    uint32_t m_Submitted = 0;
    uint32_t m_Completed = 0;
    std::atomic<uint32_t> m_Queued{0};
    uint32_t m_RingSize = 0;
    uint32_t m_NeededSize = 0;
    int32_t m_CollectCursor = 0;
    int32_t m_SubmitCursor = 0;
    LockFreeQueue* m_Incoming = nullptr;
    LockFreeQueue* m_Ready = nullptr;
    AsyncUploadRequest* m_Pending = nullptr;
    AsyncReadRequest m_ReadSlots[kReadSlotCount];
    // The request each slot reads for.
    AsyncUploadRequest* m_SlotRequests[kReadSlotCount] = {};
    UploadRingBuffer* m_Ring = nullptr;
    LockFreeStack* m_IncomingNodes = nullptr;
    LockFreeStack* m_ReadyNodes = nullptr;
    LockFreeStack* m_Requests = nullptr;
};

// The process queue: made in the runtime's start-up, destroyed at its shut-down.
AsyncUploadQueue& GetAsyncUploadQueue();
// Null outside the runtime's start-up and shut-down (tools and tests that read textures without it).
AsyncUploadQueue* GetAsyncUploadQueuePtr();
void RegisterAsyncUploadQueueModule(RuntimeCallbackRegistry& registry);
// Lets the device run the queue (graphics start-up).
void InstallAsyncUploadQueue();
// Once a frame and while loading: the current device runs the queue with the current quality
// level's "asyncUploadTimeSlice" (ms) and "asyncUploadBufferSize" (MiB).
void ApplyAsyncUploadSettings();
