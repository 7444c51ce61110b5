#include "Runtime/ParticleSystem/Modules/UVModule.h"

#include "Runtime/ParticleSystem/ParticleStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr uint32_t kFrameRandomConstant = 326370691u;
constexpr uint32_t kRowRandomConstant = uint32_t(-1353703356);

float FirstDraw(uint32_t seed, uint32_t constant)
{
    XorshiftRandom random;
    random.Seed(seed + constant);
    return random.NextFloat();
}
} // namespace

void UVModule::CheckConsistency()
{
    animationType = std::clamp<int32_t>(animationType, kWholeSheet, kSingleRow);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    // The frame arithmetic counts the tiles in a 32-bit integer; a sheet with more is taken as one
    // tile.
    if (int64_t(tilesX) * int64_t(tilesY) > int64_t(std::numeric_limits<int32_t>::max()))
    {
        tilesX = 1;
        tilesY = 1;
    }
    // Whole cycles; one that is no finite number runs once.
    cycles = std::isfinite(cycles) ? std::trunc(cycles) : 1.0f;
    if (cycles < 1.0f)
        cycles = 1.0f;
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = frameOverTime.scalar > 0.0f ? std::min(frameOverTime.scalar, 1.0f) : 0.0f;
    frameOverTime.BuildOptimized();
}

void UVModule::Evaluate(const ParticleStore& store, float* frames, size_t from, size_t to) const
{
    const uint32_t* seeds = store.randomSeed.data();
    const float* age = store.agePercent.data();
    auto progress = [&](size_t i) {
        const float c = frameOverTime.Evaluate(age[i] * 0.01f, FirstDraw(seeds[i], kFrameRandomConstant)) * cycles;
        const float p = c - std::floor(c);
        // A value just below a whole number rounds up to the next cycle's start, and one past
        // every float (a curve of huge keys) has no place in the sheet: both show the first frame.
        return p >= 0.0f && p < 1.0f ? p : 0.0f;
    };
    if (animationType != kSingleRow)
    {
        for (size_t i = from; i < to; ++i)
            frames[i] = progress(i);
        return;
    }
    const float rowWidth = (1.0f / float(tilesX * tilesY)) * float(tilesX);
    // The fixed row starts at its own index; going through the row's share of the sheet and back
    // would land on the row before it for many sheets (1 × 25, row 5, for one).
    const float fixedStart = rowWidth * float(rowIndex);
    for (size_t i = from; i < to; ++i)
    {
        float start = fixedStart;
        if (randomRow)
        {
            const int32_t row = std::min(int32_t(float(tilesY) * FirstDraw(seeds[i], kRowRandomConstant)), tilesY - 1);
            start = rowWidth * float(row);
        }
        const float p = progress(i);
        frames[i] = (1.0f - p) * start + p * (start + rowWidth);
    }
}
