#pragma once

#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstddef>

// The particle colour modules: colour over lifetime and colour by speed.

class ParticleStore;
struct Particle;

// The linear map of speeds onto the curve or gradient positions of the by-speed modules: range.x
// maps to 0, range.y to 1. Callers clamp the result to [0, 1].
struct SpeedRangeRemap
{
    float scale;
    float offset;
};
SpeedRangeRemap GetSpeedRangeRemap(const Vector2f& range);
// speed × scale + offset within [0, 1]; a value that is no number reads as 0.
float RemapSpeed(const SpeedRangeRemap& remap, float speed);

// Colour over lifetime: multiplies the drawn colour by the gradient at the particle's normalised
// age. The stored particle colour is never changed. Settings are written on the main thread, the
// updates run in geometry jobs.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    // colors[first, end) multiplied by the colour over lifetime.
    void Update(const ParticleStore& store, ColorRGBA32* colors, size_t first, size_t end) const;
    // The same for one script particle record and the colour built for it so far.
    void ApplyToScriptParticle(const Particle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
};

// Colour by speed: multiplies the drawn colour by the gradient at the particle's speed mapped
// from range onto [0, 1].
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorBySpeedModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        StoredVector2f<kStoredFloatRunMetaFlag> storedRange{&range};
        transfer.Transfer(storedRange, "range");
    }
    // The range is never empty or reversed: x at most y − 0.001.
    void CheckConsistency();

    void Update(const ParticleStore& store, ColorRGBA32* colors, size_t first, size_t end) const;
    void ApplyToScriptParticle(const Particle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
    Vector2f range{0.0f, 1.0f};
};
