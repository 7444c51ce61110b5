// The dilation and downsample of a GI system's rendered 512 x 512 image (one dilation pass, one
// downsample step), against a plain per-texel loop over the 3 x 3 neighbourhood doing the same
// arithmetic with a bounds test per neighbour.

#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Runs DilateAndDownsample and a scalar reference on one generated RGBA image, then fails the
// benchmark unless the two outputs match byte for byte. The reference fills a full-size dilated
// copy first and averages it down to 256 x 256 afterwards. Because of the exact comparison, its
// truncating conversions and the order of its float operations matter as much as its formulas.
constexpr int32_t kSize = 512;

// Charts of covered texels with gaps between them, as a lightmap layout has.
std::vector<uint8_t> MakeImage()
{
    std::vector<uint8_t> image(size_t(kSize) * kSize * 4);
    std::mt19937 random(7);
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            uint8_t* t = &image[(size_t(y) * kSize + size_t(x)) * 4];
            // Charts are 28 texels wide with gaps of 4, and about 1 in 16 texels inside a chart is
            // a hole. One dilation pass fills columns 28 and 31 of a gap between two charts and
            // leaves 29 and 30 at zero.
            const bool covered = (x % 32) < 28 && (y % 32) < 28 && random() % 16 != 0;
            t[0] = uint8_t(random());
            t[1] = uint8_t(random());
            t[2] = uint8_t(random());
            // Alpha 0 marks an uncovered texel. Its colour bytes stay random, so a filter that
            // wrongly counted it would change the output.
            t[3] = covered ? uint8_t(128 + random() % 128) : 0;
        }
    }
    return image;
}

void ReferenceDilateAndDownsample(const uint8_t* image, uint8_t* destination)
{
    const size_t bytes = size_t(kSize) * kSize * 4;
    std::vector<uint8_t> source(image, image + bytes);
    // Reading from source and writing to target keeps a texel filled in this pass from spreading
    // into its neighbours.
    std::vector<uint8_t> target(bytes, 0);
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
            if (source[i + 3] != 0)
            {
                std::memcpy(&target[i], &source[i], 4);
                continue;
            }
            float sum[3] = {0, 0, 0};
            float weights = 0;
            int32_t covered = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
            {
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize)
                        continue;
                    const uint8_t* n = &source[(size_t(ny) * kSize + size_t(nx)) * 4];
                    if (n[3] == 0)
                        continue;
                    const float w = float(n[3]) / 255.0f;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += float(n[c]) / 255.0f * w;
                    weights += w;
                    ++covered;
                }
            }
            // With no covered neighbour the texel stays zero, which also avoids dividing by a zero
            // weight.
            if (covered == 0)
                continue;
            // Colour is the alpha-weighted mean, and alpha the plain mean over the covered
            // neighbours, both truncated. Red 200 at alpha 255 and red 100 at alpha 128 give red
            // 166 and alpha 191.
            for (int c = 0; c < 3; ++c)
                target[i + size_t(c)] = uint8_t(sum[c] / weights * 255.0f);
            target[i + 3] = uint8_t(weights / float(covered) * 255.0f);
        }
    }
    const int32_t half = kSize / 2;
    for (int32_t y = 0; y < half; ++y)
        for (int32_t x = 0; x < half; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const auto at = [&](int32_t px, int32_t py) {
                    return int32_t(target[(size_t(py) * kSize + size_t(px)) * 4 + size_t(c)]);
                };
                // The shift rounds down: 255, 255, 255 and 0 add up to 765 and give 191. Texels
                // left at zero are averaged in too, so they darken the result and lower its alpha.
                destination[(size_t(y) * half + size_t(x)) * 4 + size_t(c)] = uint8_t(
                    (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2);
            }
}

void DilateAndDownsample512(benchmark::State& state)
{
    const std::vector<uint8_t> image = MakeImage();
    std::vector<uint8_t> ours(size_t(kSize / 2) * (kSize / 2) * 4), reference(ours.size());
    CompareWithReference(
        state, {.ours = "dilate", .reference = "naive", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds},
        [&] {
            DilateAndDownsample(image.data(), kSize, kSize, 1, 1, ours.data(), nullptr);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            ReferenceDilateAndDownsample(image.data(), reference.data());
            benchmark::DoNotOptimize(reference.data());
        });
    if (ours != reference)
        state.SkipWithError("the two sides disagree");
}
BENCHMARK(DilateAndDownsample512)->Unit(benchmark::kMicrosecond);
} // namespace
