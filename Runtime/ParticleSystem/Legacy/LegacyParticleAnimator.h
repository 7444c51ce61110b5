#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleEmitter.h"

#include <cstdint>

// The older emitter's animator (class 12): ages and removes the particles, fades their colour
// through five keys, applies damping, a constant and a random force and a turn of the velocity,
// moves, grows and turns them, recomputes the emitter's bounds and can destroy its game object
// once the particles are gone. All animators share one generator, restarted from seed 2 after
// each completed scene load. Main thread, inside the legacy update.
class ParticleAnimator : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(ParticleAnimator, Component, 12)

public:
    explicit ParticleAnimator(MemoryLabel label);
    ~ParticleAnimator() override;

    static void ResetRandom();
    static XorshiftRandom& GetRandom();

    void Update(LegacyParticleArray& particles, LegacyEmitterState& state, float dt);
    bool ShouldAutodestruct(const LegacyEmitterState& state) const;
    void AnimateParticles(LegacyParticleArray& particles, LegacyEmitterState& state, float dt);

    // 0 off; 1 on, no particle seen yet; 2 on, particles have existed.
    int32_t GetAutodestructState() const { return m_Autodestruct; }
    void SetAutodestruct(bool on);

    Vector3f worldRotationAxis = Vector3f(0, 0, 0);
    Vector3f localRotationAxis = Vector3f(0, 0, 0);
    Vector3f rndForce = Vector3f(0, 0, 0);
    Vector3f force = Vector3f(0, 0, 0);
    float damping = 1.0f;
    float sizeGrow = 0.0f;
    ColorRGBA32 colorAnimation[5];
    bool doesAnimateColor = true;
    bool stopSimulation = false;

private:
    int32_t m_Autodestruct = 0;
};
