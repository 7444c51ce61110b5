/*
 * Multiplies particle colours in place by a gradient, positioned either by age or by speed. Both
 * Update methods hand MultiplyByGradient a small function that yields a particle's position, and
 * it picks one loop for the whole range from the gradient's state. The ApplyToScriptParticle
 * methods do the same work for one record through the gradient's own Evaluate. Both paths draw
 * from the particle's seed and the module's constant, so these must stay in step.
 */
#include "Runtime/ParticleSystem/Modules/ColorModules.h"

#include "Runtime/ParticleSystem/ParticleStore.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each module mixes its own constant with the particle's seed, so the two modules don't share one
// draw per particle.
constexpr uint32_t kColorRandomConstant = 1494990940u;
constexpr uint32_t kColorBySpeedRandomConstant = 1089181156u;

// One path for the whole range, chosen by the gradient's state; positionOf(i) gives particle i's
// gradient position. The max table is baked on every call, also where no path reads it.
template <class PositionOf>
void MultiplyByGradient(const MinMaxGradient& gradient, uint32_t randomConstant, const ParticleStore& store,
                        ColorRGBA32* colors, size_t first, size_t end, PositionOf positionOf)
{
    OptimizedGradient maxTable;
    OptimizedGradient minTable;
    gradient.BuildOptimized(maxTable, minTable);
    const uint32_t* seeds = store.randomSeed.data();
    switch (gradient.minMaxState)
    {
    // Position and random byte are separate: the position picks a colour in each table, the byte
    // blends between the two.
    case kMinMaxGradientTwoGradients:
        for (size_t i = first; i < end; ++i)
        {
            const float t = positionOf(i);
            const ColorRGBA32 c = Blend8(EvaluateOptimizedGradient(minTable, t), EvaluateOptimizedGradient(maxTable, t),
                                         RandomByte(seeds[i], randomConstant));
            colors[i] = MultiplyColor8(colors[i], c);
        }
        return;
    case kMinMaxGradientGradient:
        for (size_t i = first; i < end; ++i)
            colors[i] = MultiplyColor8(colors[i], EvaluateOptimizedGradient(maxTable, positionOf(i)));
        return;
    // Plain colours and remaining states need no baked table. The position is computed only in the
    // last branch, so constant colours skip the speed's magnitude.
    default:
        for (size_t i = first; i < end; ++i)
        {
            ColorRGBA32 c;
            if (gradient.minMaxState == kMinMaxGradientTwoColors)
                c = Blend8(gradient.minColor, gradient.maxColor, RandomByte(seeds[i], randomConstant));
            else if (gradient.minMaxState == kMinMaxGradientColor)
                c = gradient.maxColor;
            else
            {
                const float t = positionOf(i);
                c = Blend8(EvaluateGradient8(gradient.minGradient, t), EvaluateGradient8(gradient.maxGradient, t),
                           RandomByte(seeds[i], randomConstant));
            }
            colors[i] = MultiplyColor8(colors[i], c);
        }
        return;
    }
}
} // namespace

// Needs range.x below range.y, which CheckConsistency keeps, or the division fails. Example: range
// 2 to 6 gives scale 0.25 and offset -0.5, so speed 4 maps to 0.5.
SpeedRangeRemap GetSpeedRangeRemap(const Vector2f& range)
{
    const float scale = 1.0f / (range.y - range.x);
    return {scale, -range.x * scale};
}

float RemapSpeed(const SpeedRangeRemap& remap, float speed)
{
    const float u = speed * remap.scale + remap.offset;
    return u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
}

void ColorModule::Update(const ParticleStore& store, ColorRGBA32* colors, size_t first, size_t end) const
{
    const float* age = store.agePercent.data();
    // agePercent runs in hundredths, so an age of 25 becomes position 0.25.
    MultiplyByGradient(gradient, kColorRandomConstant, store, colors, first, end,
                       [age](size_t i) { return age[i] * 0.01f; });
}

void ColorModule::ApplyToScriptParticle(const Particle& particle, ColorRGBA32& color) const
{
    // The record holds remaining lifetime, so age is the difference: start 4 with 3 left gives
    // 0.25. A zero start lifetime takes position 0 instead of dividing by zero.
    const float t =
        particle.startLifetime != 0.0f ? (particle.startLifetime - particle.lifetime) / particle.startLifetime : 0.0f;
    color = MultiplyColor8(color, gradient.Evaluate(t, RandomByte(particle.randomSeed, kColorRandomConstant)));
}

void ColorBySpeedModule::CheckConsistency()
{
    // A lower end that is no number is out of range too; an upper end that is none stays as read.
    if (std::isnan(range.x) || range.x > range.y - 0.001f)
        range.x = range.y - 0.001f;
}

void ColorBySpeedModule::Update(const ParticleStore& store, ColorRGBA32* colors, size_t first, size_t end) const
{
    const SpeedRangeRemap remap = GetSpeedRangeRemap(range);
    const Vector3f* velocity = store.velocity.data();
    const Vector3f* animated = store.animatedVelocity.data();
    // Speed is the length of both velocities summed, so opposite parts cancel before the magnitude
    // is taken.
    MultiplyByGradient(gradient, kColorBySpeedRandomConstant, store, colors, first, end,
                       [&](size_t i) { return RemapSpeed(remap, Magnitude(velocity[i] + animated[i])); });
}

void ColorBySpeedModule::ApplyToScriptParticle(const Particle& particle, ColorRGBA32& color) const
{
    const float t = RemapSpeed(GetSpeedRangeRemap(range), Magnitude(particle.velocity + particle.animatedVelocity));
    color = MultiplyColor8(color, gradient.Evaluate(t, RandomByte(particle.randomSeed, kColorBySpeedRandomConstant)));
}
