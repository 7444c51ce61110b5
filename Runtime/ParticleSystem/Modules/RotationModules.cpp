/*
 * Turns particles by curve-driven spin, either as an angular velocity for a stepped update or, on
 * the analytic path, as a finished angle. Both Update methods hand UpdateAxes a function giving a
 * particle's curve position, from age or from speed, and AddAngularVelocity adds the result to
 * what the store already holds. The angular velocities therefore have to be cleared once per step
 * before these modules run. Random choices are drawn afresh from the particle's seed plus a
 * constant, so a particle keeps its blend and direction from frame to frame without storing them.
 */
#include "Runtime/ParticleSystem/Modules/RotationModules.h"

#include "Runtime/ParticleSystem/Modules/ColorModules.h"
#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
constexpr uint32_t kRotationBlendConstant = 0x6AED452Eu;
constexpr uint32_t kRotationBySpeedBlendConstant = 0xDEC4AEA1u;
// Has to match the constant behind the start rotation's sign, or a particle's spin and start
// rotation would disagree.
constexpr uint32_t kRotationDirectionConstant = uint32_t(-13913692);

float FirstDraw(uint32_t seed, uint32_t constant)
{
    XorshiftRandom random;
    random.Seed(seed + constant);
    return random.NextFloat();
}

// +1, or −1 for a particle whose rotation runs backwards (the same draw as its start rotation's).
float DirectionSign(uint32_t seed, float threshold)
{
    return FirstDraw(seed, kRotationDirectionConstant) > threshold ? 1.0f : -1.0f;
}

// Adds one axis's angular velocity for particles [from, to); positionOf(i) gives particle i's
// curve position and g its blend between two curves.
template <class PositionOf>
void AddAngularVelocity(const MinMaxCurve& curve, uint32_t blendConstant, float threshold, const ParticleStore& store,
                        float* angular, size_t from, size_t to, PositionOf positionOf)
{
    const uint32_t* seeds = store.randomSeed.data();
    const int16_t state = curve.minMaxState;
    for (size_t i = from; i < to; ++i)
    {
        const float sign = DirectionSign(seeds[i], threshold);
        float value;
        if (state == kMinMaxStateScalar)
            value = curve.scalar;
        else if (!curve.isOptimized)
        {
            // Without polynomial forms only two curves blend; two constants take the max curve.
            const float t = positionOf(i);
            value = curve.scalar * curve.maxCurve.EvaluateWithoutCache(t);
            if (state == kMinMaxStateTwoCurves)
            {
                // g weighs the max curve: with g = 0.25, a max value of 8 and a min value of 4 the
                // result is 2 + 3 = 5.
                const float g = FirstDraw(seeds[i], blendConstant);
                value = g * value + (1.0f - g) * curve.scalar * curve.minCurve.EvaluateWithoutCache(t);
            }
        }
        else if (state == kMinMaxStateTwoCurves || state == kMinMaxStateTwoScalars)
        {
            const float t = positionOf(i);
            const float g = FirstDraw(seeds[i], blendConstant);
            // The polynomial forms are used as they are, without the curve.scalar factor of the
            // branch above.
            value = (1.0f - g) * curve.minPoly.Evaluate(t) + g * curve.maxPoly.Evaluate(t);
        }
        else
            value = curve.maxPoly.Evaluate(positionOf(i));
        angular[i] += sign * value;
    }
}

template <class Module, class PositionOf>
void UpdateAxes(const Module& module, uint32_t blendConstant, ParticleStore& store, size_t from, size_t to,
                float threshold, PositionOf positionOf)
{
    if (!store.usesRotationalSpeed)
        return;
    const MinMaxCurve* curves[3] = {&module.x, &module.y, &module.curve};
    // Stores without 3D rotation turn about Z alone, which is index 2 and the module's "curve".
    for (int axis = store.uses3DRotation ? 0 : 2; axis < 3; ++axis)
    {
        const MinMaxCurve& curve = module.separateAxes ? *curves[axis] : module.curve;
        AddAngularVelocity(curve, blendConstant, threshold, store, store.angularVelocity[axis].data(), from, to,
                           positionOf);
    }
}

// Antiderivatives of a curve's max and min forms. Integrate changes a form in place, so it works
// on copies and the module's own curve stays usable for Update.
struct IntegralForms
{
    bool polynomial = false;
    PolynomialCurve maxPoly, minPoly;
    PiecewisePolynomialCurve maxPiecewise, minPiecewise;

    explicit IntegralForms(const MinMaxCurve& curve) : polynomial(curve.isOptimized)
    {
        if (polynomial)
        {
            maxPoly = curve.maxPoly;
            minPoly = curve.minPoly;
            maxPoly.Integrate();
            minPoly.Integrate();
        }
        else
        {
            curve.BuildPiecewise(maxPiecewise, minPiecewise);
            maxPiecewise.Integrate();
            minPiecewise.Integrate();
        }
    }
    float Max(float t) const { return polynomial ? maxPoly.EvaluateIntegral(t) : maxPiecewise.EvaluateIntegral(t); }
    float Min(float t) const { return polynomial ? minPoly.EvaluateIntegral(t) : minPiecewise.EvaluateIntegral(t); }
};
} // namespace

void RotationModule::Update(const ParticleSystemMainParameters&, const ParticleSystemPlayState&, ParticleStore& store,
                            size_t from, size_t to, float threshold) const
{
    const float* age = store.agePercent.data();
    UpdateAxes(*this, kRotationBlendConstant, store, from, to, threshold, [age](size_t i) { return age[i] * 0.01f; });
}

void RotationModule::UpdateProcedural(const ParticleSystemPlayState&, ParticleStore& store, float threshold) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    const size_t count = store.GetParticleCount();
    const uint32_t* seeds = store.randomSeed.data();
    const float* age = store.agePercent.data();
    const float* invLifetime = store.invStartLifetime.data();
    for (int axis = separateAxes ? 0 : 2; axis < 3; ++axis)
    {
        if (store.rotation[axis].size() < count)
            continue; // a store made without 3D rotation has no X and Y arrays
        const IntegralForms forms(separateAxes ? *curves[axis] : curve);
        float* rotation = store.rotation[axis].data();
        for (size_t i = 0; i < count; ++i)
        {
            const float t = age[i] * 0.01f;
            const float g = FirstDraw(seeds[i], kRotationBlendConstant);
            const float integral = g * forms.Max(t) + (1.0f - g) * forms.Min(t);
            // The integral runs over normalised age, so dividing by the inverse lifetime turns it
            // into seconds. A constant curve of 2 at half of a 4 second lifetime gives 1 / 0.25 =
            // 4, the same as 2 per second for 2 seconds.
            rotation[i] += DirectionSign(seeds[i], threshold) * integral / invLifetime[i];
        }
    }
}

void RotationBySpeedModule::CheckConsistency()
{
    // Written as a negated comparison so that a NaN limit also enters the branch. A range of (1,
    // 0.5) becomes (1, 1.001), which keeps its width above zero for the remapping.
    if (!(range.y > range.x + 0.001f))
        range.y = range.x + 0.001f;
}

void RotationBySpeedModule::Update(const ParticleSystemMainParameters&, const ParticleSystemPlayState&,
                                   ParticleStore& store, size_t from, size_t to, float threshold) const
{
    const SpeedRangeRemap remap = GetSpeedRangeRemap(range);
    const Vector3f* velocity = store.velocity.data();
    const Vector3f* animated = store.animatedVelocity.data();
    // The speed includes the animated velocity, so modules that write it must run earlier in the
    // step to count here.
    UpdateAxes(*this, kRotationBySpeedBlendConstant, store, from, to, threshold,
               [&](size_t i) { return RemapSpeed(remap, Magnitude(velocity[i] + animated[i])); });
}
