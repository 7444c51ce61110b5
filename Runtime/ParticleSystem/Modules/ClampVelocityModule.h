#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstdint>

// The particle module that limits velocity over lifetime.

class ParticleStore;
struct ParticleSystemMainParameters;
struct ParticleSystemPlayState;

// Limit velocity over lifetime: pulls the total velocity down toward a limit over each particle's
// normalised age, by magnitude or per axis; dampen is the share of the excess removed per 1/30 s.
// The correction goes into the persistent velocity, so the step's animated part stays.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    // Added to a particle's random seed for its blend values.
    static constexpr uint32_t kRandomOffset = 322376503u;

    ClampVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ClampVelocityModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // dampen into [0, 1], limit multipliers raised to 0, forms rebuilt.
    void CheckConsistency();

    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                ParticleStore& store, size_t first, size_t end, float dt) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    float dampen = 1.0f;
};

template <class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    // Stored in the reverse of their order in memory.
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
    transfer.Transfer(dampen, "dampen");
}
