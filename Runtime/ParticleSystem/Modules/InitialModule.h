#pragma once

// The initial module: start values of new particles, the particle limit and gravity.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"

#include <cstddef>
#include <cstdint>

class ParticleStore;
class ParticleSystem;
struct ParticleSystemMainParameters;

// Gives every new particle its lifetime, colour, size, rotation, seed and the emitter's position
// and direction (the shape module refines the last two); owns the particle limit, gravity and the
// share of reversed rotations. Its update always runs. Owned by its system (shared with render
// jobs through the live store's reference count); births and updates run on the system's update
// thread, the rest on the main thread.
class InitialModule : public ParticleSystemModule
{
public:
    InitialModule() : ParticleSystemModule(true) {}
    static const char* GetTypeString() { return "InitialModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Start values for particles [first, store size), which the store already holds. The matrix's
    // translation is the birth position, its Z axis the birth direction; time is in the cycle.
    void Start(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState, ParticleStore& store,
               const Matrix4x4f& emission, size_t first, float time);
    // Appends the particles of one recorded batch that are still alive at its age.
    void StartProcedural(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                         ParticleStore& store, const ProceduralEmissionBatch& batch);
    // Gravity (world units per second squared) in the simulation space; none without a modifier.
    Vector3f GetGravity(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState) const;
    // Gravity into the velocities, animated velocities cleared and, when asked, the angular ones.
    void Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState, ParticleStore& store,
                size_t from, size_t to, bool clearAngularVelocity, float dt) const;
    void InitializeAfterLoad(ParticleSystem& system, const ParticleSystemMainParameters& main);
    void ResetSeed(const ParticleSystemMainParameters& main);
    void CheckConsistency();

    // +1, or -1 for the share of particles whose rotation runs the other way, from the seed.
    static float RotationSign(uint32_t randomSeed, float randomizeRotationDirection);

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

private:
    // A new particle's first four draws: its colour, size (never below 0) and lifetime at the
    // normalised time nt, and the draw FinishParticle takes.
    struct StartDraws
    {
        ColorRGBA32 color;
        float size;
        float lifetime;
        uint32_t rotationDraw;
    };
    StartDraws DrawStart(float nt);
    // Everything of particle i past its lifetime, colour and size: seed and sign from the fifth
    // draw, position, velocity, rotations, cleared speeds, axis and accumulators.
    void FinishParticle(const ParticleSystemPlayState& playState, ParticleStore& store, size_t i, float nt,
                        uint32_t rotationDraw, const Vector3f& position, const Vector3f& velocity,
                        bool axesWithoutFlag);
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
