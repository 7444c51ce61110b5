/*
 * Adds a share of the emitter's velocity to the animated velocity of particles in a world-space
 * simulation. Early returns settle the cases with nothing to add, then one curve form is chosen
 * for the whole range and evaluated at the particle's age. The result accumulates, so
 * InitialModule::Update must have zeroed the animated velocity earlier in the step.
 */
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"

#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

void InheritVelocityModule::Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                                   ParticleStore& store, size_t first, size_t end) const
{
    // Local-space particles already move with the emitter.
    if (main.moveWithTransform || first >= end)
        return;
    const bool atBirth = m_Mode == 0;
    // The birth velocities are recorded only when the store has this flag set.
    if (atBirth && !store.usesInitialVelocity)
        return;
    const int16_t state = m_Curve.minMaxState;
    // A constant share of the birth velocity was added once, at birth.
    if (atBirth && (state == kMinMaxStateScalar || state == kMinMaxStateTwoScalars))
        return;
    const Vector3f* initial = store.initialVelocity.data();
    const Vector3f emitter = playState.emitterVelocity;
    const float* age = store.agePercent.data();
    const uint32_t* seeds = store.randomSeed.data();
    Vector3f* animated = store.animatedVelocity.data();
    // Reseeding from the particle's seed keeps its blend value the same on each step.
    auto blend = [&](size_t i) {
        XorshiftRandom random;
        random.Seed(seeds[i] + kRandomOffset);
        return random.NextFloat();
    };
    // No time step is involved, because this is a velocity: an emitter speed of 4 with a share of
    // 0.25 adds 1.
    auto add = [&](size_t i, float share) { animated[i] = animated[i] + (atBirth ? initial[i] : emitter) * share; };
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };

    // Only the current-velocity mode gets here, as birth mode has returned for constants.
    if (state == kMinMaxStateScalar)
    {
        for (size_t i = first; i < end; ++i)
            add(i, m_Curve.scalar);
    }
    else if (!m_Curve.isOptimized)
    {
        // Two constants here take the max curve alone, as they always have; content may rely on it.
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            const float value = m_Curve.maxCurve.EvaluateWithoutCache(t) * m_Curve.scalar;
            add(i, state == kMinMaxStateTwoCurves
                       ? lerp(m_Curve.minCurve.EvaluateWithoutCache(t) * m_Curve.scalar, value, blend(i))
                       : value);
        }
    }
    else if (state == kMinMaxStateTwoCurves || state == kMinMaxStateTwoScalars)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            add(i, lerp(m_Curve.minPoly.Evaluate(t), m_Curve.maxPoly.Evaluate(t), blend(i)));
        }
    }
    else
    {
        // A single curve is kept in the max form.
        for (size_t i = first; i < end; ++i)
            add(i, m_Curve.maxPoly.Evaluate(age[i] * 0.01f));
    }
}
