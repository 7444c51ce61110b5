#pragma once

#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstddef>

// The particle rotation modules: rotation over lifetime and rotation by speed.

class ParticleStore;
struct ParticleSystemMainParameters;
struct ParticleSystemPlayState;

// Rotation over lifetime: adds an angular velocity that follows the curves over the particle's
// normalised age. Without separate axes "curve" serves every axis the store turns. A particle
// whose start rotation runs backwards spins backwards. Settings are written on the main thread,
// the updates run in the system's update job.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    // Angular velocity of particles [from, to); threshold is the initial module's
    // randomizeRotationDirection. Nothing without the store's angular velocities.
    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                ParticleStore& store, size_t from, size_t to, float threshold) const;
    // The analytic path: the curves' integrals over each particle's age added to its rotation.
    void UpdateProcedural(const ParticleSystemPlayState& playState, ParticleStore& store, float threshold) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
};

// Rotation by speed: adds an angular velocity taken from the curves at the particle's speed
// mapped from range onto [0, 1].
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationBySpeedModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        StoredVector2f<kStoredFloatRunMetaFlag> storedRange{&range};
        transfer.Transfer(storedRange, "range");
    }
    // The range stays open: y above x + 0.001.
    void CheckConsistency();

    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                ParticleStore& store, size_t from, size_t to, float threshold) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
    Vector2f range{0.0f, 1.0f};
};
