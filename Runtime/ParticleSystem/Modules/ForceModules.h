#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstdint>

// The particle force modules: force over lifetime and the pull of the scene's wind sources.

class ParticleStore;
struct ParticleSystemMainParameters;
struct ParticleSystemPlayState;

// Force over lifetime: a per-axis acceleration over each particle's normalised age, added to the
// persistent velocity. Settings are written on the main thread; the update runs on the system's
// job, which alone advances the per-frame generator.
class ForceModule : public ParticleSystemModule
{
public:
    // Added to a particle's random seed for its three blend values.
    static constexpr uint32_t kRandomOffset = 306581307u;

    ForceModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ForceModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // velocity += force × dt over [first, end).
    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                ParticleStore& store, size_t first, size_t end, float dt);
    // For every particle of the store (just emitted, ages set), the velocity and displacement the
    // force gave it since birth, from the integrals of its axes.
    void ApplyToNewParticles(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                             ParticleStore& store) const;
    // The box of displacements the force causes over maxLifetime seconds; with world axes the box
    // is turned by the matrix (translation ignored).
    void GetBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& matrix, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    // Draws of randomizePerFrame; never reseeded.
    XorshiftRandom generator;
};

// One wind source as the particle update sees it, copied on the main thread before the update.
struct WindSourceRecord
{
    Vector3f position; // world space
    Vector3f forward;  // the source transform's third world axis, scale included
    int32_t mode;      // 0 directional, 1 spherical, others ignored
    float radius;
    float strength; // this update's strength, pulse included
};

// The pull of the scene's wind sources, scaled by one multiplier.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

    // Main thread, before the update starts: allocates the play state's table (one temporary
    // allocation) and fills it from the enabled wind sources, each with its strength at sceneTime
    // seconds since the scene loaded. The update reads only this copy, so sources that join or
    // leave, or a list that grows, while the job runs change nothing until the next update; the
    // job has nothing left to fill.
    static void AllocateWindTable(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState,
                                  double sceneTime);
    // The same at the time manager's clock (scene time 0 without one).
    static void AllocateWindTable(const ParticleSystemMainParameters& main, ParticleSystemPlayState& playState);
    // After the update; nothing when no table is held.
    static void FreeWindTable(ParticleSystemPlayState& playState);
    // A source's main strength with its pulse at time s (seconds since the scene loaded).
    static float GetPulsedStrength(float windMain, float pulseMagnitude, float pulseFrequency, float s);

    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                ParticleStore& store, size_t first, size_t end, float dt) const;

    float multiplier = 1.0f;
};

template <class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    transfer.Align();
}
