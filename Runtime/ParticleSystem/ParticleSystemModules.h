#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"

#include <cstdint>

class ParticleStore;
struct ParticleSystemMainParameters;

// The common base of a system's modules. The system knows every module's class and calls it
// directly, only while "enabled" is set; the destructor is the one virtual operation.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledAtStart) : enabled(enabledAtStart) {}
    virtual ~ParticleSystemModule() = default;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled;
};

// Start values of new particles, the particle limit and gravity. Its update always runs.
class InitialModule : public ParticleSystemModule
{
public:
    InitialModule() : ParticleSystemModule(true) {}
    static const char* GetTypeString() { return "InitialModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Gravity (world units per second squared) in the simulation space; none without a modifier.
    Vector3f GetGravity(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState) const;
    // Gravity into the velocities, animated velocities cleared and, when asked, the angular ones.
    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState, ParticleStore& store,
                size_t from, size_t to, bool clearAngularVelocity, float dt) const;
    void ResetSeed(const ParticleSystemMainParameters& main);
    void CheckConsistency();

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection = 0.0f;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f; // older data only
    int32_t maxNumParticles = 1000;
    bool rotation3D = false;
    XorshiftRandom generator;
};

// Counts of the particles one step or one sub-emitter event emits: a rate per second or per unit
// of distance, plus up to four bursts within the cycle.
class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 4;

    EmissionModule() : ParticleSystemModule(true) {}
    static const char* GetTypeString() { return "EmissionModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void ResetSeed(const ParticleSystemMainParameters& main);

    // Particles for the system time [t0, t1]: total with bursts, rate without.
    static void GetEmitCount(EmissionAccumulator& accumulator, int32_t& total, int32_t& rateCount, XorshiftRandom& random,
                             const EmissionModule& settings, const Vector3f& emitterVelocity, float t0, float t1,
                             float step, float duration);
    // Particles of the bursts whose time lies in [from, to).
    static int32_t GetBurstCount(const EmissionModule& settings, XorshiftRandom& random, float from, float to);

    int32_t m_Type = 0;
    MinMaxCurve rate;
    float burstTime[kMaxBursts] = {0, 0, 0, 0};
    uint16_t burstMinCount[kMaxBursts] = {30, 30, 30, 30};
    uint16_t burstMaxCount[kMaxBursts] = {30, 30, 30, 30};
    uint8_t m_BurstCount = 0;
    XorshiftRandom generator;
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule() : ParticleSystemModule(true) {}
    static const char* GetTypeString() { return "ShapeModule"; }
};

// Modules off at construction whose behaviour the system does not run yet; they keep their flag.
#define MIREL_PARTICLE_MODULE(Name)                                                                    \
    class Name : public ParticleSystemModule                                                           \
    {                                                                                                  \
    public:                                                                                            \
        Name() : ParticleSystemModule(false) {}                                                        \
        static const char* GetTypeString() { return #Name; }                                           \
    };
MIREL_PARTICLE_MODULE(ForceModule)
MIREL_PARTICLE_MODULE(ExternalForcesModule)
MIREL_PARTICLE_MODULE(ClampVelocityModule)
MIREL_PARTICLE_MODULE(CollisionModule)
MIREL_PARTICLE_MODULE(SubModule)
#undef MIREL_PARTICLE_MODULE

// Emitter velocity handed to the particles: mode 0 at birth only, 1 every step.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    InheritVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    int32_t m_Mode = 0;
    MinMaxCurve m_Curve;
};

template <class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(rotation3D, "rotation3D");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionAtMost(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
    transfer.Align();
}

template <class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(rate, "rate");
    static const char* const kMin[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kMax[kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
    static const char* const kTime[kMaxBursts] = {"time0", "time1", "time2", "time3"};
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstMinCount[i], kMin[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstMaxCount[i], kMax[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstTime[i], kTime[i]);
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionAtMost(1))
            for (int i = 0; i < kMaxBursts; ++i)
                burstMaxCount[i] = burstMinCount[i];
    }
}

// The modules of a particle's look and motion over its life, each in its own header; they derive
// from the base above.
#include "Runtime/ParticleSystem/ColorModules.h"
#include "Runtime/ParticleSystem/RotationModules.h"
#include "Runtime/ParticleSystem/SizeModules.h"
#include "Runtime/ParticleSystem/UVModule.h"
#include "Runtime/ParticleSystem/VelocityModule.h"
