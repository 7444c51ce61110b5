/*
 * Plays a vehicle's sounds in answer to its events and keeps the engine loop in step with its
 * motion each frame. The injection routine fills the fields and then hooks landing and collision,
 * while the explosion handler comes and goes with enable and disable. Update starts the engine
 * once, guarded by engineStarted, then sets the loop's pitch and volume and copies them to the
 * vehicle's own audio source. StopAll clears that guard, so a later Update can start the engine
 * again.
 */
#include "Game/Vehicles/VehicleSound.h"

#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<System::Collections::IEnumerator> SoundSetUp(Ref<VehicleSound> sound)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine5(
        Behaviour::InjectWithFallback<DestructionTrigger>(sound, sound->destruction, nullptr, false),
        Behaviour::Inject<GameSoundTrigger>(sound, sound->sounds),
        Behaviour::Inject<VehicleBody>(sound, sound->vehicle),
        Behaviour::Inject<IDriveInput>(sound, sound->input),
        Behaviour::Inject<LevelStateMachine>(sound, sound->stateMachine)));
    // Has to follow the combined step: until the vehicle is injected, SubscribeVehicle returns
    // without hooking anything.
    sound->SubscribeVehicle();
}

// t is clamped, so the result stays between a and b: from 1 to 1.5, t = 0.4 gives 1.2 and t = 3
// gives 1.5.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
} // namespace

Ref<Tarnwell::DependencySet> VehicleSound::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&SoundSetUp>(Ref<VehicleSound>(this)).GetObject());
}

void VehicleSound::SubscribeVehicle()
{
    // The flag keeps a repeated call from adding the handlers twice, which would play each landing
    // and crash double. Without a live vehicle it stays false, so a later call can still
    // subscribe.
    if (m_Subscribed || !IsAlive(vehicle.Get()))
        return;
    m_Subscribed = true;
    Ref<VehicleSound> self(this);
    vehicle->add_Landed(VehicleEventHandler::Bind<&VehicleSound::OnLanded>(self));
    vehicle->add_Collided(VehicleCollisionHandler::Bind<&VehicleSound::OnCollided>(self));
}

void VehicleSound::OnEnableEx()
{
    if (IsAlive(destruction.Get()))
        destruction->AddExplodingHandler(ExplosionHandler::Bind<&VehicleSound::OnExploded>(Ref<VehicleSound>(this)));
    engineStarted = false;
}

void VehicleSound::OnDisableEx()
{
    engineStarted = false;
    StopAll();
    // Pairs with the add in OnEnableEx; without it each disable and enable would add one more
    // explosion handler.
    if (IsAlive(destruction.Get()))
        destruction->RemoveExplodingHandler(ExplosionHandler::Bind<&VehicleSound::OnExploded>(Ref<VehicleSound>(this)));
}

// The landing and collision handlers outlast a disable, since the set-up routine adds them and not
// OnEnableEx; they are removed here.
void VehicleSound::OnDestroyEx()
{
    if (!m_Subscribed || !IsAlive(vehicle.Get()))
        return;
    Ref<VehicleSound> self(this);
    vehicle->remove_Landed(VehicleEventHandler::Bind<&VehicleSound::OnLanded>(self));
    vehicle->remove_Collided(VehicleCollisionHandler::Bind<&VehicleSound::OnCollided>(self));
    m_Subscribed = false;
}

void VehicleSound::OnDependenciesChanged()
{
    if (DidChange(stateMachine) && stateMachine->GetState() == static_cast<int32_t>(LevelState::Result))
        StopAll();
}

void VehicleSound::StopAll()
{
    engineStarted = false;
    // Comes before the check of the sound triggers, so the vehicle's own source goes quiet even
    // when those are gone.
    if (IsAlive(engineSource.Get()))
        engineSource->set_volume(0.0f);
    if (!IsAlive(sounds.Get()))
        return;
    sounds->Stop(engineStartSound);
    sounds->Stop(engineLoopSound);
    sounds->Stop(explosionSound);
}

void VehicleSound::OnLanded()
{
    if (IsAlive(sounds.Get()))
        sounds->Play(Text(kLandingSound));
}

void VehicleSound::OnCollided(Ref<ME::Collision> collision)
{
    if (collision.IsNull() || VehicleBody::IsVehicleCollision(collision))
        return;
    if (IsAlive(sounds.Get()))
        sounds->Play(Text(kCrashSound));
}

void VehicleSound::OnExploded()
{
    // Must come before the explosion is played: StopAll also stops explosionSound and would cut it
    // off.
    StopAll();
    if (IsAlive(sounds.Get()))
        sounds->PlayAtTransform(explosionSound, get_transform());
}

void VehicleSound::Update()
{
    if (input.IsNull() || !IsAlive(sounds.Get()))
        return;
    const float throttle = input->get_Throttle();
    // A vehicle that nobody drives (the world levels' idle input) still runs its engine: it starts
    // with the vehicle's first drive as it does with a first throttle.
    const bool drives = IsAlive(vehicle.Get()) && vehicle->IsDriving();
    if (!engineStarted && (throttle > 0.0f || drives))
    {
        engineStarted = true;
        Ref<ME::Transform> transform = get_transform();
        sounds->PlayAtTransform(engineStartSound, transform);
        engineLoop = sounds->PlayAtTransform(engineLoopSound, transform);
        // Read before the first set_Volume below. Each frame scales this fixed value; scaling the
        // loop's current volume instead would compound from frame to frame.
        if (IsAlive(engineLoop.Get()))
            baseVolume = engineLoop->get_Volume();
        engineSource = get_gameObject()->GetComponent<ME::AudioSource>();
    }
    if (!engineStarted || !IsAlive(engineLoop.Get()))
        return;
    const float speed = IsAlive(vehicle.Get()) ? vehicle->get_centerOfMassVelocity().Vector3Magnitude() : 0.0f;
    engineLoop->set_Pitch(EnginePitch(speed, throttle) * Wobble(ME::Time::get_time()));
    engineLoop->set_Volume(baseVolume * EngineVolume(speed, throttle));
    Ref<ME::AudioSource> voice = engineLoop->get_primarySource();
    if (!IsAlive(engineSource.Get()) || !IsAlive(voice.Get()))
        return;
    // Clips are compared by identity and assigned on a change only, not on each frame.
    if (engineSource->get_clip().Get() != voice->get_clip().Get())
        engineSource->set_clip(voice->get_clip());
    // Takes the values from the playing voice, not the ones computed above, so the copy follows
    // what the loop really sounds like.
    engineSource->set_pitch(voice->get_pitch());
    engineSource->set_volume(voice->get_volume());
}

float VehicleSound::EngineFactor(float speed, float throttle) const
{
    const float s = std::clamp(std::fabs(speed) / kFullSpeed, 0.0f, 1.0f);
    return s * std::clamp(throttle, 0.0f, 1.0f);
}

float VehicleSound::EnginePitch(float speed, float throttle) const
{
    return Lerp(minPitch, maxPitch, EngineFactor(speed, throttle));
}

float VehicleSound::EngineVolume(float speed, float throttle) const
{
    return Lerp(minVolume, maxVolume, EngineFactor(speed, throttle));
}

// Stays within 0.95 and 1.05 and is exactly 1 at time 0. Update applies it to the pitch, not to
// the volume. The two waves together repeat after 20 pi, about 63 seconds.
float VehicleSound::Wobble(float time)
{
    return 1.0f + 0.05f * std::sin(time) * std::cos(0.3f * time);
}

} // namespace Game
