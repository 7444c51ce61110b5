#pragma once

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Physics/Collision.h"

// A vehicle's engine, landing, crash and explosion sounds.

namespace Game
{
class LevelStateMachine;
class VehicleBody;
} // namespace Game

// A vehicle's engine, landing, crash and explosion sounds, played through the level's sound
// triggers (which start sounds only while driving). The engine starts with the first positive
// throttle, or with the vehicle's first drive when nobody gives one (a vehicle on its idle
// throttle), and then follows speed and throttle in pitch and volume, with a slow wobble; every
// sound stops at the result, when the vehicle explodes and when the component is disabled.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleSound : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleSound, Tarnwell::InjectableBehaviour, "Game", "VehicleSound")
    VehicleSound() : InjectableBehaviour() {}

    // The sound set's fixed landing and crash sounds.
    static constexpr const char* kLandingSound = "VehicleLanding";
    static constexpr const char* kCrashSound = "VehicleCrash";
    // Speed, world units per second, of the full engine pitch and volume.
    static constexpr float kFullSpeed = 60.0f;

    MIREL_FIELD(Ref<System::String>, engineStartSound);
    MIREL_FIELD(Ref<System::String>, engineLoopSound);
    MIREL_FIELD(float, maxPitch) = 1.5f;
    MIREL_FIELD(float, minPitch) = 1.0f;
    MIREL_FIELD(float, maxVolume) = 1.0f;
    MIREL_FIELD(float, minVolume) = 0.65f;
    // Played by a goal zone when this vehicle reaches it.
    MIREL_FIELD(Ref<System::String>, goalSound);
    MIREL_FIELD(Ref<System::String>, explosionSound);
    MIREL_FIELD(Ref<VehicleBody>, vehicle);
    MIREL_FIELD(Ref<GameSoundTrigger>, sounds);
    MIREL_FIELD(Ref<IDriveInput>, input);
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);
    // Optional.
    MIREL_FIELD(Ref<DestructionTrigger>, destruction);
    MIREL_FIELD(bool, engineStarted) = false;
    MIREL_FIELD(Ref<AudioObject>, engineLoop);
    // The engine loop's volume when it started.
    MIREL_FIELD(float, baseVolume) = 0.0f;
    // Optional: an audio source of the vehicle's own that never plays; it holds the engine loop's
    // clip, pitch and volume as the loop sounds, since the loop's voice is lent from the sound
    // pool and no replay records it.
    MIREL_FIELD(Ref<MirelEngine::AudioSource>, engineSource);

    Ref<System::String> get_goalSound() const { return goalSound; }
    MIREL_METHOD(get_goalSound)

    // The destruction trigger (optional), the sound triggers, the vehicle, the input and the state
    // machine; then the vehicle's landing and collision events.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SubscribeVehicle();
    MIREL_METHOD(SubscribeVehicle)

    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDestroyEx() override;
    // The result (state 6) stops every sound.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)
    MIREL_METHOD(OnDependenciesChanged)

    // The engine source quiet too, so that a replay's engine stops where the run's did.
    void StopAll();
    void OnLanded();
    // Nothing for another part of a vehicle or a wheel.
    void OnCollided(Ref<MirelEngine::Collision> collision);
    void OnExploded();
    MIREL_METHOD(StopAll)
    MIREL_METHOD(OnLanded)
    MIREL_METHOD(OnCollided)
    MIREL_METHOD(OnExploded)

    // Starts the engine on the first positive throttle or the vehicle's first drive, then sets the loop's pitch and volume and
    // copies the loop's clip, pitch and volume to the engine source.
    void Update();
    MIREL_METHOD(Update)

    // The pitch and volume factors at this speed (world units per second) and throttle, before the
    // wobble and the base volume.
    float EnginePitch(float speed, float throttle) const;
    float EngineVolume(float speed, float throttle) const;
    MIREL_METHOD(EnginePitch)
    MIREL_METHOD(EngineVolume)
    // 1 + 0.05 sin(t) cos(0.3 t).
    static float Wobble(float time);
    MIREL_METHOD(Wobble)

private:
    float EngineFactor(float speed, float throttle) const;
    bool m_Subscribed = false;
};

} // namespace Game
