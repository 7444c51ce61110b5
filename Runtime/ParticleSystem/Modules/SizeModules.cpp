/*
 * Multiplies a run of drawn particle sizes by a curve, read at the particle's age in one module
 * and at its speed in the other. Both Evaluate methods pass ScaleByCurve a function from particle
 * index to curve position, and it changes the sizes in place, so the two effects multiply when run
 * on the same array. Random blends are recomputed from the particle's seed, so nothing is stored
 * between calls.
 */
#include "Runtime/ParticleSystem/Modules/SizeModules.h"

#include "Runtime/ParticleSystem/Modules/ColorModules.h"
#include "Runtime/ParticleSystem/ParticleStore.h"

#include <algorithm>
#include <cmath>

namespace
{
// Distinct offsets give the two modules different draws from one particle seed; changing either
// alters how existing random effects look.
constexpr uint32_t kSizeRandomConstant = uint32_t(-1926462415);
constexpr uint32_t kSizeBySpeedRandomConstant = uint32_t(-209354897);

// A fresh generator per call makes the result depend on seed and constant alone, so a particle
// keeps its blend on each evaluation. The unsigned sum may wrap.
float FirstDraw(uint32_t seed, uint32_t constant)
{
    XorshiftRandom random;
    random.Seed(seed + constant);
    return random.NextFloat();
}

// One path for the whole range, chosen by the curve's form; positionOf(i) gives particle i's curve
// position. Two constants without polynomial forms give the max curve alone, unblended.
template <class PositionOf>
void ScaleByCurve(const MinMaxCurve& curve, uint32_t randomConstant, const ParticleStore& store, float* sizes,
                  size_t from, size_t to, PositionOf positionOf)
{
    const uint32_t* seeds = store.randomSeed.data();
    const int16_t state = curve.minMaxState;
    if (state == kMinMaxStateScalar)
    {
        // A constant needs neither position nor draw, so positionOf is not called here.
        const float factor = std::max(curve.scalar, 0.0f);
        for (size_t i = from; i < to; ++i)
            sizes[i] *= factor;
    }
    else if (curve.isOptimized && (state == kMinMaxStateTwoCurves || state == kMinMaxStateTwoScalars))
    {
        for (size_t i = from; i < to; ++i)
        {
            const float t = positionOf(i);
            const float r = FirstDraw(seeds[i], randomConstant);
            // Blends first, clamps after: minimum -1, maximum 1 and r 0.75 give 0.5, while r 0.25
            // gives -0.5 and so size 0.
            const float value = curve.minPoly.Evaluate(t) * (1.0f - r) + curve.maxPoly.Evaluate(t) * r;
            sizes[i] *= std::max(value, 0.0f);
        }
    }
    else if (curve.isOptimized)
    {
        for (size_t i = from; i < to; ++i)
            sizes[i] *= std::max(curve.maxPoly.Evaluate(positionOf(i)), 0.0f);
    }
    else if (state == kMinMaxStateTwoScalars)
    {
        for (size_t i = from; i < to; ++i)
            sizes[i] *= std::max(curve.maxCurve.EvaluateWithoutCache(positionOf(i)) * curve.scalar, 0.0f);
    }
    else
    {
        for (size_t i = from; i < to; ++i)
            sizes[i] *= std::max(curve.Evaluate(positionOf(i), FirstDraw(seeds[i], randomConstant)), 0.0f);
    }
}
} // namespace

void SizeModule::Evaluate(const ParticleStore& store, float* sizes, size_t from, size_t to) const
{
    const float* age = store.agePercent.data();
    ScaleByCurve(curve, kSizeRandomConstant, store, sizes, from, to, [age](size_t i) { return age[i] * 0.01f; });
}

// Only the lower end moves: a range of (5, 2) becomes (1.999, 2).
void SizeBySpeedModule::CheckConsistency()
{
    // A lower end that is no number is out of range too; an upper end that is none stays as read.
    if (std::isnan(range.x) || range.x > range.y - 0.001f)
        range.x = range.y - 0.001f;
}

void SizeBySpeedModule::Evaluate(const ParticleStore& store, float* sizes, size_t from, size_t to) const
{
    const SpeedRangeRemap remap = GetSpeedRangeRemap(range);
    const Vector3f* velocity = store.velocity.data();
    const Vector3f* animated = store.animatedVelocity.data();
    // Speed is the length of both velocities summed: (3, 0, 0) with animated (0, 4, 0) counts as
    // 5.
    ScaleByCurve(curve, kSizeBySpeedRandomConstant, store, sizes, from, to,
                 [&](size_t i) { return RemapSpeed(remap, Magnitude(velocity[i] + animated[i])); });
}
