/*
 * Slows particles whose total velocity, persistent plus animated, exceeds a limit taken from
 * curves over their age. One step removes a share of the excess that depends on its length, per
 * axis or on the magnitude, and the result goes back with the animated part subtracted. Random
 * blends are derived anew from each particle's seed, so a particle keeps the same blend through
 * its life.
 */
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The speed s after one step under the limit l: d × l + k × s above it, s otherwise.
float Limited(float s, float l, float d, float k)
{
    // With s = 20, l = 10 and d = k = 0.5 the result is 15: half of the excess is gone.
    return s > l ? d * l + k * s : s;
}
} // namespace

void ClampVelocityModule::CheckConsistency()
{
    // NaN fails the comparison and becomes 0 with the negatives.
    dampen = dampen >= 0.0f ? std::min(dampen, 1.0f) : 0.0f;
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        // Written as a negated comparison so that NaN becomes 0 as well.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        curve->BuildOptimized();
    }
}

void ClampVelocityModule::Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                                 ParticleStore& store, size_t first, size_t end, float dt) const
{
    if (first >= end)
        return;
    // k is the share of the excess that survives the step. With dampen 0.5 it is 0.5 for 1/30 s
    // and 0.25 for 1/15 s, so two short steps equal one long one. With dampen 1 it is 0 and the
    // limit is hard, except at dt = 0, where pow gives 1 and nothing changes.
    const float k = std::pow(1.0f - dampen, 30.0f * dt);
    const float d = 1.0f - k;
    const float* age = store.agePercent.data();
    const uint32_t* seeds = store.randomSeed.data();
    Vector3f* velocity = store.velocity.data();
    const Vector3f* animated = store.animatedVelocity.data();

    if (separateAxis)
    {
        const bool simulationInWorld = !main.moveWithTransform;
        // The limits apply along world or local axes; velocities are rotated there and back only
        // if they are simulated in the other space.
        const bool convert = simulationInWorld != inWorldSpace;
        const Matrix4x4f& into = simulationInWorld ? playState.worldToLocal : playState.localToWorld;
        const Matrix4x4f& back = simulationInWorld ? playState.localToWorld : playState.worldToLocal;
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            // Reseeding here and drawing in a fixed order ties r1, r2 and r3 to x, y and z for the
            // particle's whole life.
            XorshiftRandom random;
            random.Seed(seeds[i] + kRandomOffset);
            const float r1 = random.NextFloat();
            const float r2 = random.NextFloat();
            const float r3 = random.NextFloat();
            const float limits[3] = {x.Evaluate(t, r1), y.Evaluate(t, r2), z.Evaluate(t, r3)};
            Vector3f v = velocity[i] + animated[i];
            if (convert)
                v = into.MultiplyVector3(v);
            for (int a = 0; a < 3; ++a)
            {
                // Indexing from x relies on the vector's three floats lying next to each other.
                float& component = (&v.x)[a];
                const float speed = std::fabs(component);
                // The limit works on the absolute speed and the sign is put back: -8 under a limit
                // of 5 with k = 0.5 becomes -6.5.
                if (speed > limits[a])
                    component = (component < 0.0f ? -1.0f : 1.0f) * (d * limits[a] + k * speed);
            }
            if (convert)
                v = back.MultiplyVector3(v);
            velocity[i] = v - animated[i];
        }
        return;
    }

    auto limit = [&](size_t i, float l) {
        const Vector3f v = velocity[i] + animated[i];
        const float m = Magnitude(v);
        // Below this speed the direction is zero rather than a division by almost nothing, and the
        // total velocity ends at zero.
        const Vector3f direction = m > 0.00001f ? v / m : Vector3f(0, 0, 0);
        velocity[i] = direction * Limited(m, l, d, k) - animated[i];
    };
    auto blend = [&](size_t i) {
        XorshiftRandom random;
        random.Seed(seeds[i] + kRandomOffset);
        return random.NextFloat();
    };
    // The state is examined once here, so that each loop below carries only the work its case
    // needs.
    const int16_t state = magnitude.minMaxState;
    if (state == kMinMaxStateScalar)
    {
        for (size_t i = first; i < end; ++i)
            limit(i, magnitude.scalar);
    }
    else if (!magnitude.isOptimized)
    {
        // Two constants here take the max curve alone, as they always have; content may rely on it.
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            const float value = magnitude.maxCurve.EvaluateWithoutCache(t) * magnitude.scalar;
            limit(i, state == kMinMaxStateTwoCurves
                         ? Lerp(magnitude.minCurve.EvaluateWithoutCache(t) * magnitude.scalar, value, blend(i))
                         : value);
        }
    }
    else if (state == kMinMaxStateTwoCurves || state == kMinMaxStateTwoScalars)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            // The polynomial forms include the multiplier, unlike the raw curves above.
            limit(i, Lerp(magnitude.minPoly.Evaluate(t), magnitude.maxPoly.Evaluate(t), blend(i)));
        }
    }
    else
    {
        for (size_t i = first; i < end; ++i)
            limit(i, magnitude.maxPoly.Evaluate(age[i] * 0.01f));
    }
}
