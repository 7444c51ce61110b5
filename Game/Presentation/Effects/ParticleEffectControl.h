#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"
#include "Game/Vehicles/VehicleBody.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"

// Switches its own particle system's emission between off and a fixed rate: on only while the
// vehicle above it is driving and one of the two drive buttons is held. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ParticleEffectControl : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ParticleEffectControl, Tarnwell::InjectableBehaviour, "Game",
                                    "ParticleEffectControl")
    ParticleEffectControl() {}

    // Particles a second while on.
    static constexpr float kActiveRate = 15.0f;

    // The drive found in the parents and the own particle system, taken once the input is found.
    MIREL_FIELD_F(Ref<VehicleBody>, drive, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::ParticleSystem>, particles, Mirel::ScriptRuntime::kFieldPrivate);
    // The two drive buttons; required.
    MIREL_FIELD_F(Ref<VehicleControlInput>, input, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // Off first, then on again when driving with a button held.
    void Update();
    MIREL_METHOD(Update)
};

} // namespace Game
