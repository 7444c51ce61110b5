// Reads the input as a particle system component's stored form in native and in byte-swapped
// order. What was read must keep the main block, the start values, the emission rate, the particle
// limit, the velocity limit and the collision values within their clamps (a value that is no
// number included) and, when the read was not flagged, write bytes that read back to the same
// bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/ParticleSystem/OverLifeModulesCheck.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <cstdint>

namespace
{
template <bool kSwap>
void CheckRead(const dynamic_array<uint8_t>& input)
{
    ParticleSystem system(kMemParticles);
    const bool read = fuzz::ReadStoredBinary<kSwap>(system, input);
    const ParticleSystemMainParameters& main = system.GetMainParameters();
    fuzz::Require(main.lengthInSec >= 0.1f && main.lengthInSec <= 100000.0f);
    fuzz::Require(main.speed >= 0.0f);
    fuzz::Require(main.startDelay.scalar >= 0.0f);
    fuzz::Require(system.GetMaxParticles() >= 0);
    const InitialModule& initial = system.GetInitialModule();
    fuzz::Require(initial.startLifetime.scalar >= 0.05f && initial.startLifetime.scalar <= 100000.0f);
    fuzz::Require(initial.startSize.scalar >= 0.0f);
    fuzz::Require(initial.randomizeRotationDirection >= 0.0f && initial.randomizeRotationDirection <= 1.0f);
    const EmissionModule& emission = system.GetEmissionModule();
    fuzz::Require(emission.m_BurstCount <= EmissionModule::kStoredBursts);
    fuzz::Require(emission.rate.scalar >= 0.0f);
    const ClampVelocityModule& limit = system.GetClampVelocityModule();
    fuzz::Require(limit.dampen >= 0.0f && limit.dampen <= 1.0f);
    for (const MinMaxCurve* curve : {&limit.x, &limit.y, &limit.z, &limit.magnitude})
        fuzz::Require(curve->scalar >= 0.0f);
    const CollisionModule& collision = system.GetCollisionModule();
    fuzz::Require(collision.radiusScale >= 0.01f);
    fuzz::Require(collision.m_Bounce.scalar >= 0.0f && collision.m_Bounce.scalar <= 2.0f);
    fuzz::Require(collision.m_Dampen.scalar >= 0.0f && collision.m_Dampen.scalar <= 1.0f);
    fuzz::CheckOverLifeModules(system);
    if (!read)
        return;
    ParticleSystem again(kMemParticles);
    fuzz::RequireRewritesSame(system, again);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    CheckRead<false>(input);
    CheckRead<true>(input);
    return 0;
}
