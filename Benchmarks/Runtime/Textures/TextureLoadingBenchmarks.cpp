// Texture loading against plain references in the same run.
//
// LoadPngIntoTexture: LoadImageIntoTexture of a 1024 x 1024 PNG into a texture of that size and
// format (ARGB32, what PNGs load as) without mips, so neither a resize nor an Apply, against
// stb_image's stbi_load_from_memory of the same bytes plus a memcpy into the texture's pixels.
//
// StreamedUploads: 32 streamed 256 x 256 RGBA32 textures through the upload queue, ProcessUploads
// called back to back with a 2 ms slice until the last is done, against a loop that reads each file
// and uploads it. CPU time of the whole process, so that the queue's reader thread counts.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <stb_image.h>

namespace
{
constexpr int32_t kPngEdge = 1024;
constexpr int32_t kStreamEdge = 256;
constexpr int kStreamCount = 32;

// A picture with smooth areas and noise, as photographs and painted textures have.
dynamic_array<uint8_t> MakePng()
{
    ImageBuffer image;
    image.Allocate(kPngEdge, kPngEdge, kTexFormatRGBA32);
    std::mt19937 random(7);
    for (int32_t y = 0; y < kPngEdge; ++y)
        for (int32_t x = 0; x < kPngEdge; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            const uint32_t noise = random() % 24;
            p[0] = uint8_t((x >> 2) + noise);
            p[1] = uint8_t((y >> 2) + noise);
            p[2] = uint8_t(((x + y) >> 3) + noise);
            p[3] = uint8_t(255 - (noise & 3));
        }
    dynamic_array<uint8_t> png;
    EncodeImageToPNG(image, png);
    image.FreePixels();
    return png;
}

void LoadPngIntoTexture(benchmark::State& state)
{
    StartEngineClasses();
    const dynamic_array<uint8_t> png = MakePng();
    Texture2D* texture =
        static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Resize(kPngEdge, kPngEdge, kTexFormatARGB32, 0, 1, -1, nullptr);
    ImageBuffer pixels;
    texture->GetWritableImage(pixels, 0, 0);
    const size_t bytes = size_t(pixels.GetRowBytes()) * size_t(pixels.GetHeight());
    CompareWithReference(
        state, {.ours = "load_image", .reference = "stb_memcpy", .unit = BenchmarkUnit::kMilliseconds},
        [&] {
            if (!LoadImageIntoTexture(*texture, png.data(), png.size(), false, false) ||
                texture->GetWidth() != kPngEdge)
                state.SkipWithError("load failed");
            benchmark::ClobberMemory();
        },
        [&] {
            ImageBuffer view;
            texture->GetWritableImage(view, 0, 0);
            int w = 0, h = 0, n = 0;
            stbi_uc* decoded = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
            std::memcpy(view.GetImageData(), decoded, bytes);
            stbi_image_free(decoded);
            benchmark::ClobberMemory();
        });
    DestroySingleObject(texture);
}
BENCHMARK(LoadPngIntoTexture)->Unit(benchmark::kMillisecond);

void StreamedUploads(benchmark::State& state)
{
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();
    constexpr uint32_t kBytes = kStreamEdge * kStreamEdge * 4;
    std::vector<std::string> paths;
    std::vector<uint8_t> contents(kBytes);
    for (int i = 0; i < kStreamCount; ++i)
    {
        paths.push_back((std::filesystem::temp_directory_path() /
                         ("mirel-bench-stream-" + std::to_string(::getpid()) + "-" + std::to_string(i)))
                            .string());
        for (uint32_t b = 0; b < kBytes; ++b)
            contents[b] = uint8_t(b * 13 + i);
        FILE* file = std::fopen(paths.back().c_str(), "wb");
        std::fwrite(contents.data(), 1, kBytes, file);
        std::fclose(file);
    }
    RecordingGfxDevice device;
    AsyncUploadQueue queue;
    std::vector<uint8_t> buffer(kBytes);
    // The uploading thread's own share of the queue's time, and the rounds it polled: the rest is
    // the reader's thread.
    double callerSeconds = 0;
    double polls = 0;
    auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    CompareWithReference(
        state,
        {.ours = "queue", .reference = "read_and_upload", .unit = BenchmarkUnit::kMilliseconds,
         .processCpuTime = true},
        [&] {
            const double start = threadSeconds();
            AsyncUploadRequest* last = nullptr;
            int32_t lastCount = 0;
            for (int i = 0; i < kStreamCount; ++i)
            {
                AsyncUploadRequest* request = queue.AllocateRequest();
                request->textureID = TextureId(100 + i);
                request->imageSize = kBytes;
                request->imageCount = 1;
                request->width = request->textureWidth = kStreamEdge;
                request->height = request->textureHeight = kStreamEdge;
                request->format = kTexFormatRGBA32;
                request->path = paths[size_t(i)].c_str();
                request->SetPacked(1, 1, kTexDim2D, 0, 1, 0, 0, 0);
                last = request;
                lastCount = queue.QueueRequest(request);
            }
            while (!AsyncUploadQueue::IsRequestDone(*last, lastCount))
            {
                queue.ProcessUploads(device, 2, 4);
                polls += 1;
            }
            device.ClearCalls();
            callerSeconds += threadSeconds() - start;
        },
        [&] {
            for (int i = 0; i < kStreamCount; ++i)
            {
                FILE* file = std::fopen(paths[size_t(i)].c_str(), "rb");
                const size_t read = std::fread(buffer.data(), 1, kBytes, file);
                std::fclose(file);
                device.UploadTexture2D(TextureId(100 + i), kTexDim2D, buffer.data(), read, kStreamEdge, kStreamEdge,
                                       kTexFormatRGBA32, 1, 0, 0);
                device.SetTextureParams(TextureId(100 + i), GfxTextureParams());
            }
            device.ClearCalls();
        });
    state.counters["queue_caller_ms"] = callerSeconds * 1e3 / double(state.iterations());
    state.counters["polls_per_round"] = polls / double(state.iterations());
    for (const std::string& path : paths)
    {
        GetAsyncReadManager()->CloseCachedFile(path.c_str());
        std::filesystem::remove(path);
    }
}
BENCHMARK(StreamedUploads)->Unit(benchmark::kMillisecond);
} // namespace
