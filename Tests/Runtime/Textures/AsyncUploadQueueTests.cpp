#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace async_upload_queue_tests
{
namespace
{
using Bytes = std::vector<uint8_t>;

// The read manager as the player makes it; the queue reads through it.
class ReadManagerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            m_Made = true;
        }
    }
    void TearDown() override
    {
        if (m_Made)
            DestroyAsyncReadManager();
    }

private:
    bool m_Made = false;
};
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ReadManagerEnvironment);

// What reached the device, bytes included.
class UploadDevice : public RecordingGfxDevice
{
public:
    struct Upload
    {
        TextureId id;
        Bytes bytes;
        int32_t width, height, format, mipCount;
    };

    void UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t colorSpace) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                            uploadFlags, colorSpace);
        uploads.push_back({texture, Bytes(data, data + dataSize), width, height, format, mipCount});
    }
    void SetTextureParams(TextureId texture, const GfxTextureParams& params) override
    {
        RecordingGfxDevice::SetTextureParams(texture, params);
        settings.push_back({texture, params});
    }

    std::vector<Upload> uploads;
    std::vector<std::pair<TextureId, GfxTextureParams>> settings;
};

// A stream file in the temporary folder, removed with the fixture.
class StreamFile
{
public:
    explicit StreamFile(const Bytes& bytes)
        : m_Path(std::filesystem::temp_directory_path() /
                 ("mirel-stream-" + std::to_string(::getpid()) + "-" + std::to_string(s_Counter++) + ".resS"))
    {
        std::ofstream out(m_Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~StreamFile()
    {
        if (GetAsyncReadManager() != nullptr)
            GetAsyncReadManager()->CloseCachedFile(m_Path.c_str());
        std::filesystem::remove(m_Path);
    }
    std::string Path() const { return m_Path.string(); }

private:
    static inline int s_Counter = 0;
    std::filesystem::path m_Path;
};

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// A 2D request for width x height RGBA32 pixels, one level, at offset in path.
AsyncUploadRequest* Request2D(AsyncUploadQueue& queue, const std::string& path, uint32_t offset, int32_t width,
                              int32_t height, TextureId id, const char* name = "")
{
    AsyncUploadRequest* request = queue.AllocateRequest();
    request->textureID = id;
    request->imageSize = uint32_t(width * height * 4);
    request->imageCount = 1;
    request->width = request->textureWidth = width;
    request->height = request->textureHeight = height;
    request->format = kTexFormatRGBA32;
    request->fileOffset = offset;
    request->path = path.c_str();
    request->name = name;
    request->SetPacked(1, 1, kTexDim2D, 0, 1, 0, 0, 0);
    return request;
}

// Runs the queue until the request's handle reads as done (a bounded number of rounds).
bool RunUntilDone(AsyncUploadQueue& queue, GfxDevice& device, const AsyncUploadRequest* request, int32_t count,
                  int32_t bufferSizeMB = 4)
{
    for (int round = 0; round < 100000; ++round)
    {
        if (AsyncUploadQueue::IsRequestDone(*request, count))
            return true;
        queue.ProcessUploads(device, 1000, bufferSizeMB);
        if (round > 16)
            usleep(100);
    }
    return false;
}
} // namespace

TEST(UploadRingBuffer, CapacityIsTheNextPowerOfTwo)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 1}, {1, 1}, {5, 8}, {4194304, 4194304}, {6000000, 8388608},
    };
    for (const auto& [size, capacity] : cases)
    {
        UploadRingBuffer ring(size);
        EXPECT_EQ(ring.GetCapacity(), capacity) << size;
    }
}

TEST(UploadRingBuffer, ReservesInOrderAndWrapsOnlyIntoFreedSpace)
{
    UploadRingBuffer ring(1024);
    uint8_t* base = ring.GetData();
    EXPECT_EQ(ring.Reserve(400), base);
    EXPECT_EQ(ring.Reserve(400), base + 400);
    // 224 left at the end, nothing freed before the reader: no room for 300.
    EXPECT_EQ(ring.Reserve(300), nullptr);
    ring.Release(400);
    // Now the block goes to the front, behind the reader.
    EXPECT_EQ(ring.Reserve(300), base);
    EXPECT_TRUE(ring.HasWrapped());
    // Between writer and reader: 400 - 300 - 1 bytes.
    EXPECT_EQ(ring.Reserve(100), nullptr);
    EXPECT_EQ(ring.Reserve(99), base + 300);
    ring.Release(400);
    // The reader has reached the wrap: it follows the writer to the front.
    ring.Release(300);
    EXPECT_FALSE(ring.HasWrapped());
    EXPECT_EQ(ring.GetReadOffset(), 300u);
    ring.Release(99);
    EXPECT_EQ(ring.GetReadOffset(), ring.GetWriteOffset());
    // A release never passes what is held.
    ring.Release(5000);
    EXPECT_EQ(ring.GetReadOffset(), ring.GetWriteOffset());
}

TEST(UploadRingBuffer, AnEmptyRingStartsOverAtItsBeginning)
{
    // Emptied in the middle, then asked for more than the end holds: the block must not be
    // placed so that the writer sits ahead of the reader while marked behind it, which would let
    // the next reservation run past the end of the block.
    UploadRingBuffer ring(1024);
    uint8_t* base = ring.GetData();
    ASSERT_EQ(ring.Reserve(600), base);
    ring.Release(600);
    EXPECT_EQ(ring.Reserve(700), base);
    EXPECT_FALSE(ring.HasWrapped());
    for (uint32_t n : {400u, 325u})
    {
        uint8_t* block = ring.Reserve(n);
        EXPECT_TRUE(block == nullptr || block + n <= base + ring.GetCapacity()) << n;
    }
    EXPECT_EQ(ring.Reserve(324), base + 700);
}

TEST(AsyncUploadQueue, StreamsAFileRangeToTheDeviceAndEmptiesAfterwards)
{
    const Bytes file = Pattern(200, 3);
    StreamFile stream(file);
    AsyncUploadQueue queue;
    UploadDevice device;
    AsyncUploadRequest* request = Request2D(queue, stream.Path(), 72, 2, 2, 41, "bricks");
    request->unscaledTextureID = 42;
    request->mipBias = 0.5f;
    request->SetPacked(1, 3, kTexDim2D, 0, 2, 1, 1, kAsyncUploadUnscaled);
    const int32_t count = queue.QueueRequest(request);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(AsyncUploadQueue::IsRequestDone(*request, count));
    ASSERT_TRUE(RunUntilDone(queue, device, request, count));

    // The same bytes under both ids, each with the request's settings, then the name.
    ASSERT_EQ(device.uploads.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(device.uploads[i].id, TextureId(41 + i));
        EXPECT_EQ(device.uploads[i].bytes, Bytes(file.begin() + 72, file.begin() + 88));
        EXPECT_EQ(device.uploads[i].width, 2);
        EXPECT_EQ(device.uploads[i].format, kTexFormatRGBA32);
    }
    ASSERT_EQ(device.settings.size(), 2u);
    const GfxTextureParams& params = device.settings[0].second;
    EXPECT_EQ(params.filter, 2);
    EXPECT_EQ(params.wrap, 1);
    EXPECT_EQ(params.anisotropy, 3);
    EXPECT_EQ(params.colorSpace, 1);
    EXPECT_FALSE(params.hasMips);
    EXPECT_FLOAT_EQ(params.mipBias, 0.5f);
    EXPECT_EQ(params.compareMode, 2);
    EXPECT_EQ(device.CallsOf("SetTextureName").size(), 1u);

    // One more round with nothing waiting frees the ring and resets the figures.
    queue.ProcessUploads(device, 2, 4);
    EXPECT_EQ(queue.GetRing(), nullptr);
    EXPECT_EQ(queue.GetRingSize(), 0u);
    EXPECT_EQ(queue.GetSubmittedCount(), 0u);
    EXPECT_EQ(queue.GetCompletedCount(), 0u);
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    // The record comes back from the pool with its count moved on, so the old handle stays done.
    AsyncUploadRequest* again = queue.AllocateRequest();
    EXPECT_EQ(again, request);
    EXPECT_EQ(again->completionCount.load(), 2);
    EXPECT_TRUE(again->path.empty());
    EXPECT_EQ(again->unscaledTextureID, 0u);
    again->path = stream.Path().c_str();
    again->imageSize = 4;
    again->imageCount = 1;
    again->width = again->height = 1;
    again->format = kTexFormatRGBA32;
    again->SetPacked(1, 1, kTexDim2D, 0, 1, 0, 0, 0);
    EXPECT_EQ(queue.QueueRequest(again), 2);
    EXPECT_TRUE(RunUntilDone(queue, device, again, 2));
}

TEST(AsyncUploadQueue, RingGrowsForALargeRequestOnceNothingIsInFlight)
{
    AsyncUploadQueue queue;
    UploadDevice device;
    LogCapture log;
    // 5,999,996 file bytes and 4 of padding: a need of 6,000,000.
    AsyncUploadRequest* request = Request2D(queue, "/nonexistent/stream.resS", 0, 1, 1, 7, "big");
    request->imageSize = 5999996;
    const int32_t count = queue.QueueRequest(request);

    queue.ProcessUploads(device, 2, 4);
    ASSERT_NE(queue.GetRing(), nullptr);
    EXPECT_EQ(queue.GetRing()->GetCapacity(), 4194304u);
    EXPECT_EQ(queue.GetNeededSize(), 6000000u);
    EXPECT_EQ(queue.GetSubmittedCount(), 0u);

    queue.ProcessUploads(device, 2, 4);
    EXPECT_EQ(queue.GetRing()->GetCapacity(), 8388608u);
    EXPECT_EQ(queue.GetSubmittedCount(), 1u);

    // The file is not there: the read fails, is printed, and the handle reads as done.
    ASSERT_TRUE(RunUntilDone(queue, device, request, count));
    EXPECT_NE(log.Text().find("async texture load: failed to load big from /nonexistent/stream.resS\n"),
              std::string::npos);
    EXPECT_TRUE(device.uploads.empty());
}

TEST(AsyncUploadQueue, RequestsTheRingCannotHoldFailAsReads)
{
    // Needs of 2^31 bytes or more would wrap the ring's 32-bit capacity to nothing.
    struct Case
    {
        uint32_t imageSize;
        int32_t imageCount;
    };
    const Case cases[] = {{0x80000000u, 1}, {0x7FFFFFFFu, 1}, {0x40000000u, 2}, {0xFFFFFFFFu, 0x7FFFFFFF}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.imageSize);
        AsyncUploadQueue queue;
        UploadDevice device;
        LogCapture log;
        AsyncUploadRequest* request = Request2D(queue, "stream.resS", 0, 1, 1, 7, "huge");
        request->imageSize = c.imageSize;
        request->imageCount = c.imageCount;
        const int32_t count = queue.QueueRequest(request);
        queue.ProcessUploads(device, 2, 4);
        EXPECT_TRUE(AsyncUploadQueue::IsRequestDone(*request, count));
        EXPECT_NE(log.Text().find("async texture load: failed to load huge from stream.resS\n"), std::string::npos);
        EXPECT_LE(queue.GetNeededSize(), 4194304u);
        // The queue runs empty again.
        queue.ProcessUploads(device, 2, 4);
        EXPECT_EQ(queue.GetRing(), nullptr);
    }
}

TEST(AsyncUploadQueue, ABufferSizeOfZeroStillStreams)
{
    StreamFile stream(Pattern(64, 1));
    AsyncUploadQueue queue;
    UploadDevice device;
    AsyncUploadRequest* request = Request2D(queue, stream.Path(), 0, 4, 4, 9);
    const int32_t count = queue.QueueRequest(request);
    EXPECT_TRUE(RunUntilDone(queue, device, request, count, 0));
    EXPECT_EQ(device.uploads.size(), 1u);
}

TEST(AsyncUploadQueue, DimensionDecidesTheUpload)
{
    StreamFile stream(Pattern(6 * 16, 5));
    AsyncUploadQueue queue;
    UploadDevice device;
    LogCapture log;

    AsyncUploadRequest* cube = Request2D(queue, stream.Path(), 0, 2, 2, 11);
    cube->imageSize = 6 * 16;
    cube->faceSize = 16;
    cube->SetPacked(1, 1, kTexDimCube, 0, 1, 0, 0, 0);
    const int32_t cubeCount = queue.QueueRequest(cube);
    ASSERT_TRUE(RunUntilDone(queue, device, cube, cubeCount));
    const std::vector<GfxDeviceCall> cubes = device.CallsOf("UploadTextureCube");
    ASSERT_EQ(cubes.size(), 1u);
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_EQ(log.Text().find("AsyncResourceUpload failed."), std::string::npos);

    AsyncUploadRequest* volume = Request2D(queue, stream.Path(), 0, 2, 2, 12);
    volume->SetPacked(1, 1, kTexDim3D, 0, 1, 0, 0, 0);
    const int32_t volumeCount = queue.QueueRequest(volume);
    ASSERT_TRUE(RunUntilDone(queue, device, volume, volumeCount));
    EXPECT_NE(log.Text().find("AsyncResourceUpload failed."), std::string::npos);
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_EQ(device.CallsOf("UploadTextureCube").size(), 1u);
}

TEST(AsyncUploadQueue, UploadsInSubmissionOrderWithinTheSlice)
{
    StreamFile stream(Pattern(64 * 3, 9));
    AsyncUploadQueue queue;
    UploadDevice device;
    std::vector<std::pair<AsyncUploadRequest*, int32_t>> handles;
    for (int i = 0; i < 3; ++i)
    {
        AsyncUploadRequest* request = Request2D(queue, stream.Path(), uint32_t(64 * i), 4, 4, TextureId(20 + i));
        handles.push_back({request, queue.QueueRequest(request)});
    }
    // Submit and wait for all three reads without uploading: a slice of 0 uploads nothing.
    for (int round = 0; round < 200 && device.uploads.empty(); ++round)
    {
        queue.ProcessUploads(device, 0, 4);
        usleep(100);
    }
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_EQ(queue.GetSubmittedCount(), 3u);
    ASSERT_TRUE(RunUntilDone(queue, device, handles.back().first, handles.back().second));
    ASSERT_EQ(device.uploads.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device.uploads[i].id, TextureId(20 + i));
}

namespace
{
// The 3 x 3 RGBA32 image streamed for the scaled case: pixel (x, y) is (x, y, 10 x + y, 255).
Bytes ThreeByThree()
{
    Bytes pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y), uint8_t(10 * x + y), 255});
    return pixels;
}
} // namespace

TEST(AsyncUploadQueue, ScaledRequestsUploadConvertedCopies)
{
    const Bytes pixels = ThreeByThree();
    StreamFile stream(pixels);
    // Converted on this thread without job workers, on a worker with them.
    const bool madeJobSystem = GetJobSystem() == nullptr;
    for (int32_t pass = 0; pass < 4; ++pass)
    {
        const int32_t usageMode = pass % 2 == 0 ? 0 : 6;
        SCOPED_TRACE(testing::Message() << "usage mode " << usageMode << " pass " << pass);
        if (pass == 2 && madeJobSystem)
            CreateJobSystemWithWorkerCount(2, "Upload Tests", "Upload Worker");
        AsyncUploadQueue queue;
        UploadDevice device;
        AsyncUploadRequest* request = Request2D(queue, stream.Path(), 0, 3, 3, 30);
        request->unscaledTextureID = 31;
        request->SetPacked(1, 1, kTexDim2D, usageMode, 1, 0, 0, kAsyncUploadScaled | kAsyncUploadUnscaled);
        for (AsyncUploadImageSet* set : {&request->scaledImage, &request->paddedImage})
        {
            set->width = set->height = 4;
            set->imageSize = 64;
            set->imageCount = 1;
            set->format = kTexFormatRGBA32;
        }
        const int32_t count = queue.QueueRequest(request);
        ASSERT_TRUE(RunUntilDone(queue, device, request, count));

        // The padded copy: the image in the corner, its last column and row repeated.
        Bytes padded;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const size_t i = size_t(std::min(y, 2) * 3 + std::min(x, 2)) * 4;
                padded.insert(padded.end(), pixels.begin() + i, pixels.begin() + i + 4);
            }
        if (usageMode == 6)
        {
            // Only the padded copy goes up, under the texture's own id.
            ASSERT_EQ(device.uploads.size(), 1u);
            EXPECT_EQ(device.uploads[0].id, 30u);
            EXPECT_EQ(device.uploads[0].bytes, padded);
            continue;
        }
        ASSERT_EQ(device.uploads.size(), 2u);
        EXPECT_EQ(device.uploads[0].id, 30u);
        EXPECT_EQ(device.uploads[0].width, 4);
        // The scaled copy spans the whole image: its corners are the image's corners.
        const Bytes& scaled = device.uploads[0].bytes;
        ASSERT_EQ(scaled.size(), 64u);
        EXPECT_LE(scaled[0], 1);
        EXPECT_LE(scaled[1], 1);
        EXPECT_GE(scaled[60], 1);
        EXPECT_EQ(device.uploads[1].id, 31u);
        EXPECT_EQ(device.uploads[1].bytes, padded);
    }
    if (madeJobSystem)
        DestroyJobSystem();
}

TEST(AsyncUploadQueue, ConversionLeavesInconsistentRequestsAlone)
{
    // Sizes that disagree with the stored bytes, and a format without a size rule whose chain
    // counts as no bytes at all: nothing is read or written outside the blocks.
    struct Case
    {
        const char* name;
        int32_t format;
        uint32_t imageSize;
        int32_t paddedFormat;
    };
    const Case cases[] = {
        {"4 x 4 RGBA32 in 16 bytes", kTexFormatRGBA32, 16, kTexFormatRGBA32},
        {"crunched blocks", kTexFormatDXT1Crunched, 0, kTexFormatDXT1Crunched},
        {"padded blocks of another format", kTexFormatDXT1, 8, kTexFormatDXT5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes loaded(16, 0xAB), scaled(64, 0xCD), padded(64, 0xCD);
        AsyncUploadRequest request;
        request.data = loaded.data();
        request.imageSize = c.imageSize;
        request.imageCount = 1;
        request.width = 4;
        request.height = 4;
        request.format = c.format;
        request.SetPacked(1, 1, kTexDim2D, 0, 1, 0, 0, kAsyncUploadScaled);
        request.scaledImage = {scaled.data(), 64, 4, 4, 1, kTexFormatRGBA32};
        request.paddedImage = {padded.data(), 64, 4, 4, 1, c.paddedFormat};
        AsyncUploadQueue::ConvertRequest(request);
        EXPECT_EQ(scaled, Bytes(64, 0xCD));
        EXPECT_EQ(padded, Bytes(64, 0xCD));
    }
}

TEST(AsyncUploadQueue, TheDeviceWaitReturnsForAFailedRead)
{
    UploadDevice device;
    InstallAsyncUploadQueue();
    LogCapture log;
    AsyncUploadQueue& queue = GetAsyncUploadQueue();
    AsyncUploadRequest* request = Request2D(queue, "/nonexistent/wait.resS", 0, 2, 2, 50, "waiting");
    const int32_t count = queue.QueueRequest(request);
    device.WaitForAsyncUpload(0, request, count, 4);
    EXPECT_TRUE(AsyncUploadQueue::IsRequestDone(*request, count));
    EXPECT_NE(log.Text().find("async texture load: failed to load waiting from /nonexistent/wait.resS\n"),
              std::string::npos);
    queue.ProcessUploads(device, 2, 4);
    EXPECT_EQ(queue.GetRing(), nullptr);
    SetAsyncUploadHooks(nullptr);
}

TEST(AsyncUploadQueue, FrameSettingsReachTheCurrentDevice)
{
    UploadDevice device;
    GfxDevice* previous = GetGfxDevicePtr();
    SetGfxDevice(&device);
    ApplyAsyncUploadSettings();
    SetGfxDevice(previous);
    const std::vector<GfxDeviceCall> calls = device.CallsOf("ProcessAsyncUploads");
    ASSERT_EQ(calls.size(), 1u);
    // A quality level's defaults: 2 ms and 4 MiB.
    EXPECT_EQ(calls[0].arguments, "2, 4");
}

TEST(AsyncUploadQueue, UploadHandlesBelongToTwoDimensionalTextures)
{
    int32_t count = -1;
    EXPECT_EQ(AsyncUploadQueue::GetTextureUploadHandle(nullptr, count), nullptr);
    EXPECT_EQ(count, 0);
    // 2D textures and the classes derived from them answer with their handle (none pending here);
    // a volume texture is no 2D texture and has none to give.
    for (ClassID id : {Texture2D::kClassID, Cubemap::kClassID, Texture3D::kClassID})
    {
        SCOPED_TRACE(id);
        Object* texture = ProduceObject(id, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(texture, nullptr);
        count = -1;
        EXPECT_EQ(AsyncUploadQueue::GetTextureUploadHandle(texture, count), nullptr);
        EXPECT_EQ(count, 0);
        DestroySingleObject(texture);
    }
}

TEST(AsyncUploadQueue, PaddedBlockCopiesStayInsideTheirLevels)
{
    // ETC1 stores a 6 x 6 level in 18 bytes, but its whole blocks take 32: that level is left blank
    // instead of written past (into the next image, or past the set). 12 x 12 is on the grid and
    // copied as it is.
    const uint64_t chain = GetMipChainImageSize(12, 12, kTexFormatETC1_RGB8, 2);
    ASSERT_EQ(chain, 90u);
    Bytes loaded(90, 0);
    for (size_t i = 0; i < loaded.size(); ++i)
        loaded[i] = uint8_t(i + 1);
    Bytes padded(90 + 16, 0xEE);
    AsyncUploadRequest request;
    request.data = loaded.data();
    request.imageSize = 90;
    request.imageCount = 1;
    request.width = request.height = 12;
    request.format = kTexFormatETC1_RGB8;
    request.SetPacked(2, 1, kTexDim2D, 6, 1, 0, 0, kAsyncUploadScaled);
    request.paddedImage = {padded.data(), 90, 12, 12, 1, kTexFormatETC1_RGB8};
    AsyncUploadQueue::ConvertRequest(request);
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + 72), Bytes(loaded.begin(), loaded.begin() + 72));
    EXPECT_EQ(Bytes(padded.begin() + 72, padded.begin() + 90), Bytes(18, 0));
    EXPECT_EQ(Bytes(padded.begin() + 90, padded.end()), Bytes(16, 0xEE));
}
} // namespace async_upload_queue_tests
