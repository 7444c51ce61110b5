#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstdint>

// The particle module that gives particles a share of the emitter's velocity.

class ParticleStore;
struct ParticleSystemMainParameters;
struct ParticleSystemPlayState;

// A share of the emitter's velocity given to the particles of a world-space system as animated
// velocity: mode 0 the velocity the emitter had at the particle's birth, 1 its current one. A
// constant share in mode 0 is added once at birth by the emission instead.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    // Added to a particle's random seed for its blend value.
    static constexpr uint32_t kRandomOffset = 3401255u;

    InheritVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "InheritVelocityModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Curve, "m_Curve");
    }

    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                ParticleStore& store, size_t first, size_t end) const;

    int32_t m_Mode = 0;
    MinMaxCurve m_Curve;
};
