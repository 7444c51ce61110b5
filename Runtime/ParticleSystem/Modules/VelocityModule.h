#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstddef>

// The particle module that adds velocity over lifetime.

class ParticleStore;
struct ParticleSystemMainParameters;
struct ParticleSystemPlayState;

// Velocity over lifetime: adds the three curves' velocity at the particle's normalised age to its
// animated velocity for one step (the particle's own velocity is left alone). The curves are in
// world space with "inWorldSpace", else in the emitter's space; they are turned into the
// simulation space. Settings are written on the main thread, the updates run in the system's
// update job.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "VelocityModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                ParticleStore& store, size_t from, size_t to) const;
    // The analytic path: every particle's displacement by the curves over its age added to its
    // position, and the velocity at its age to its animated velocity.
    void UpdateProcedural(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                          ParticleStore& store) const;
    // The box of the displacement the module can cause within duration seconds; a world-space
    // box is turned by matrix (its translation ignored).
    BoundsMinMax GetBounds(float duration, const Matrix4x4f& matrix) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
};
