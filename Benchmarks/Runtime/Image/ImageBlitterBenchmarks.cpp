// ImageBuffer::CopyFrom mode 2 (bilinear), 1024 x 1024 to 512 x 512 RGBA32, against two references
// on the same pixels in the same run: stb_image_resize's triangle filter (the library's own
// bilinear-like resampler), and a per-pixel loop that reads each source pixel as a float colour and
// writes each destination pixel from one, the way code over a pixel-access interface would.
// "ratio" = blitter time / loop time, "ratio_stb_triangle" = blitter time / stb time; the counter
// "allocations_per_blit" counts the memory manager's requests during our blits.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <stb_image_resize.h>

namespace
{
constexpr int32_t kSourceEdge = 1024;
constexpr int32_t kDestinationEdge = 512;

struct ColorFloat
{
    float r, g, b, a;
};

// A pixel read and write through the format, one call a pixel, as a pixel-access layer offers them.
__attribute__((noinline)) ColorFloat ReadPixelFloat(const ImageReference& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.GetRowPtr(y) + 4 * x;
    switch (image.GetFormat())
    {
    case kTexFormatRGBA32: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    case kTexFormatARGB32: return {p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f};
    default: return {0, 0, 0, 0};
    }
}

uint8_t Quantize(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

__attribute__((noinline)) void WritePixelFloat(const ImageReference& image, int32_t x, int32_t y, const ColorFloat& c)
{
    uint8_t* p = image.GetRowPtr(y) + 4 * x;
    switch (image.GetFormat())
    {
    case kTexFormatRGBA32:
        p[0] = Quantize(c.r), p[1] = Quantize(c.g), p[2] = Quantize(c.b), p[3] = Quantize(c.a);
        break;
    case kTexFormatARGB32:
        p[0] = Quantize(c.a), p[1] = Quantize(c.r), p[2] = Quantize(c.g), p[3] = Quantize(c.b);
        break;
    default: break;
    }
}

// The same sampling positions as the blitter's shrinking bilinear mapping, in float.
void PixelFloatLoop(const ImageReference& source, const ImageReference& destination)
{
    const float scaleX = float(source.GetWidth()) / float(destination.GetWidth());
    const float scaleY = float(source.GetHeight()) / float(destination.GetHeight());
    for (int32_t j = 0; j < destination.GetHeight(); ++j)
    {
        const float y = (float(j) + 0.5f) * scaleY - 0.5f;
        const int32_t y0 = int32_t(y), y1 = std::min(y0 + 1, source.GetHeight() - 1);
        const float fy = y - float(y0);
        for (int32_t i = 0; i < destination.GetWidth(); ++i)
        {
            const float x = (float(i) + 0.5f) * scaleX - 0.5f;
            const int32_t x0 = int32_t(x), x1 = std::min(x0 + 1, source.GetWidth() - 1);
            const float fx = x - float(x0);
            const ColorFloat a = ReadPixelFloat(source, x0, y0), b = ReadPixelFloat(source, x1, y0);
            const ColorFloat c = ReadPixelFloat(source, x0, y1), d = ReadPixelFloat(source, x1, y1);
            const auto mix = [&](float pa, float pb, float pc, float pd) {
                return (1 - fy) * ((1 - fx) * pa + fx * pb) + fy * ((1 - fx) * pc + fx * pd);
            };
            WritePixelFloat(destination, i, j,
                            {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                             mix(a.a, b.a, c.a, d.a)});
        }
    }
}

// Halves a random source of the format into RGBA32 with each side timed in the same iterations: the
// blitter, the float loop, and (for an RGBA32 source, which the library reads as it is) stb.
void HalveBilinear(benchmark::State& state, int32_t sourceFormat)
{
    const bool withStb = sourceFormat == kTexFormatRGBA32;
    std::vector<uint8_t> sourcePixels(size_t(kSourceEdge) * kSourceEdge * 4);
    std::mt19937 random(84);
    for (uint8_t& byte : sourcePixels)
        byte = uint8_t(random());
    std::vector<uint8_t> ours(size_t(kDestinationEdge) * kDestinationEdge * 4);
    std::vector<uint8_t> stb(ours.size()), loop(ours.size());
    ImageBuffer source;
    source.Init(kSourceEdge, kSourceEdge, kSourceEdge * 4, sourceFormat, sourcePixels.data());
    ImageBuffer destination;
    destination.Init(kDestinationEdge, kDestinationEdge, kDestinationEdge * 4, kTexFormatRGBA32, ours.data());
    const ImageReference loopDestination(kTexFormatRGBA32, kDestinationEdge, kDestinationEdge, kDestinationEdge * 4,
                                         loop.data());

    BenchmarkComparison comparison(state, {.ours = "blitter",
                                           .reference = "pixel_float_loop",
                                           .unitsPerRound = 1,
                                           .unit = BenchmarkUnit::kMicroseconds});
    const int stbReference = withStb ? comparison.AddReference("stb_triangle") : -1;
    uint64_t allocations = 0, blits = 0;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        comparison.TimeOurs([&] {
            destination.CopyFrom(source, false, kImageCopyBilinear);
            benchmark::ClobberMemory();
        });
        allocations += GetThreadAllocationCount() - before;
        ++blits;
        comparison.TimeReference([&] {
            PixelFloatLoop(source, loopDestination);
            benchmark::ClobberMemory();
        });
        if (withStb)
        {
            comparison.TimeReference(
                [&] {
                    stbir_resize(sourcePixels.data(), kSourceEdge, kSourceEdge, kSourceEdge * 4, stb.data(),
                                 kDestinationEdge, kDestinationEdge, kDestinationEdge * 4, STBIR_TYPE_UINT8, 4, 3, 0,
                                 STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_FILTER_TRIANGLE,
                                 STBIR_COLORSPACE_LINEAR, nullptr);
                    benchmark::ClobberMemory();
                },
                stbReference);
        }
    }
    comparison.Report();
    state.counters["allocations_per_blit"] = double(allocations) / double(std::max<uint64_t>(blits, 1));
    // The loop samples the same 2 x 2 boxes, so its pixels stay within rounding of ours (stb's
    // triangle reaches one pixel further on each side and is not compared).
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(loop[i])));
    state.counters["largest_difference"] = worst;
    if (worst > 2)
        state.SkipWithError("the blitter's pixels differ from the loop's");
}

void BM_BilinearHalveRGBA32(benchmark::State& state)
{
    HalveBilinear(state, kTexFormatRGBA32);
}
BENCHMARK(BM_BilinearHalveRGBA32)->Unit(benchmark::kMicrosecond);

// The source rows go through the converter first.
void BM_BilinearHalveARGB32ToRGBA32(benchmark::State& state)
{
    HalveBilinear(state, kTexFormatARGB32);
}
BENCHMARK(BM_BilinearHalveARGB32ToRGBA32)->Unit(benchmark::kMicrosecond);
} // namespace
