/*
 * Computes a particle's colour in 8-bit integer arithmetic, either from the gradients directly or
 * through tables baked beforehand. Both ways branch on the same state, so the tables must be baked
 * after the last change of state or gradient.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include "Runtime/ParticleSystem/ParticleRandom.h"

ColorRGBA32 Blend8(ColorRGBA32 from, ColorRGBA32 to, uint32_t factor)
{
    auto channel = [factor](uint8_t a, uint8_t b) {
        // Signed, since a falling channel has a negative delta: 200 to 100 at factor 128 gives 200
        // - 50 = 150. At 255, the largest random byte, 0 to 255 reaches only 254.
        const int32_t delta = int32_t(b) - int32_t(a);
        // An arithmetic shift floors a falling channel too.
        return uint8_t(int32_t(a) + ((delta * int32_t(factor)) >> 8));
    };
    return ColorRGBA32(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}

ColorRGBA32 MultiplyColor8(ColorRGBA32 color, ColorRGBA32 module)
{
    // The added 1 lets a shift replace a division by 255: 200 under a module value of 127 becomes
    // 200 × 128 / 256 = 100.
    auto channel = [](uint8_t c, uint8_t m) { return uint8_t((uint32_t(c) * (uint32_t(m) + 1)) >> 8); };
    return ColorRGBA32(channel(color.r, module.r), channel(color.g, module.g), channel(color.b, module.b),
                       channel(color.a, module.a));
}

uint32_t RandomByte(uint32_t seed, uint32_t constant)
{
    // A new generator per call makes the byte depend on seed and constant alone, so a particle
    // keeps its blend from step to step. The sum may wrap.
    XorshiftRandom random;
    random.Seed(seed + constant);
    return (random.Next() >> 15) & 0xFFu;
}

MinMaxGradient::MinMaxGradient() = default;

ColorRGBA32 MinMaxGradient::Evaluate(float t, uint32_t randomByte) const
{
    switch (minMaxState)
    {
    case kMinMaxGradientColor:
        return maxColor;
    case kMinMaxGradientGradient:
        return EvaluateGradient8(maxGradient, t);
    case kMinMaxGradientTwoColors:
        return Blend8(minColor, maxColor, randomByte);
    default:
        return Blend8(EvaluateGradient8(minGradient, t), EvaluateGradient8(maxGradient, t), randomByte);
    }
}

void MinMaxGradient::BuildOptimized(OptimizedGradient& maxTable, OptimizedGradient& minTable) const
{
    // Baked in the colour states too, where EvaluateOptimized does not read it. minTable stays
    // untouched unless the gradients are blended.
    BakeOptimizedGradient(maxGradient, &maxTable);
    // Every state past the known ones blends the two gradients.
    if (minMaxState != kMinMaxGradientColor && minMaxState != kMinMaxGradientGradient &&
        minMaxState != kMinMaxGradientTwoColors)
        BakeOptimizedGradient(minGradient, &minTable);
}

ColorRGBA32 MinMaxGradient::EvaluateOptimized(const OptimizedGradient& maxTable, const OptimizedGradient& minTable,
                                              float t, uint32_t randomByte) const
{
    // The state must be the one BuildOptimized saw: a later switch to blending would read a min
    // table that was not filled.
    switch (minMaxState)
    {
    case kMinMaxGradientColor:
        return maxColor;
    case kMinMaxGradientGradient:
        return EvaluateOptimizedGradient(maxTable, t);
    case kMinMaxGradientTwoColors:
        return Blend8(minColor, maxColor, randomByte);
    default:
        return Blend8(EvaluateOptimizedGradient(minTable, t), EvaluateOptimizedGradient(maxTable, t), randomByte);
    }
}
