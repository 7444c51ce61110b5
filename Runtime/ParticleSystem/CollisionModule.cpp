/*
 * Gives the module's scalars their starting values, clamps edited ones and then rebuilds their
 * optimized form, and seeds the module's generator.
 */
#include "Runtime/ParticleSystem/CollisionModule.h"

#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>

namespace
{
// NaN fails both comparisons and becomes the low end.
float ClampScalar(float value, float lo, float hi)
{
    return value >= lo ? std::min(value, hi) : lo;
}
} // namespace

CollisionModule::CollisionModule() : ParticleSystemModule(false)
{
    m_Dampen.SetScalar(0.0f);
    m_Bounce.SetScalar(1.0f);
    m_EnergyLossOnCollision.SetScalar(0.0f);
}

void CollisionModule::CheckConsistency()
{
    m_Dampen.scalar = ClampScalar(m_Dampen.scalar, 0.0f, 1.0f);
    m_Dampen.BuildOptimized();
    m_Bounce.scalar = ClampScalar(m_Bounce.scalar, 0.0f, 2.0f);
    m_Bounce.BuildOptimized();
    m_EnergyLossOnCollision.scalar = ClampScalar(m_EnergyLossOnCollision.scalar, 0.0f, 1.0f);
    m_EnergyLossOnCollision.BuildOptimized();
    // The negated test also catches NaN, which becomes 0.01.
    if (!(radiusScale >= 0.01f))
        radiusScale = 0.01f;
}

void CollisionModule::Reseed(const ParticleSystemMainParameters& main)
{
    // A main seed of 0 stands for no fixed seed, so each call then takes a new one from
    // GetNextRandomSeed.
    rand.Seed(main.randomSeed != 0 ? main.randomSeed : GetNextRandomSeed());
}
