#pragma once

#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstddef>

// The particle size modules: size over lifetime and size by speed.

class ParticleStore;

// Size over lifetime: scales the drawn size by the curve at the particle's normalised age, never
// below 0. The stored size is left alone. Settings are written on the main thread, the evaluation
// runs in geometry jobs.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
    }

    // sizes[from, to) multiplied by the curve.
    void Evaluate(const ParticleStore& store, float* sizes, size_t from, size_t to) const;

    MinMaxCurve curve;
};

// Size by speed: scales the drawn size by the curve at the particle's speed mapped from range
// onto [0, 1].
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeBySpeedModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        StoredVector2f<kStoredFloatRunMetaFlag> storedRange{&range};
        transfer.Transfer(storedRange, "range");
    }
    // The range always has a positive width: x at most y − 0.001.
    void CheckConsistency();

    void Evaluate(const ParticleStore& store, float* sizes, size_t from, size_t to) const;

    MinMaxCurve curve;
    Vector2f range{0.0f, 1.0f};
};
