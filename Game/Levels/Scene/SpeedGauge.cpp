/*
 * Drives a speedometer needle, places an effect with its sound, and spawns one of two prefabs. The
 * gauge and the prefab spawner each yield their injected dependencies first and act only when the
 * routine resumes. The gauge then takes its vehicle from the registry or from the spawn event, and
 * every change of displayedSpeed is followed by ApplyNeedle, which turns it into a rotation.
 */
#include "Game/Levels/Scene/SpeedGauge.h"

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Audio/SceneSoundTrigger.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> DeclareGaugeDependencies(Ref<SpeedGauge> gauge, Ref<System::Object> dependencies)
{
    // FollowRegistry uses vehicleRegistry without a check, so the injection has to come first.
    co_yield dependencies;
    gauge->FollowRegistry();
}

Ref<System::Collections::IEnumerator> DeclareSpawnerDependencies(Ref<AdDependentSpawner> spawner,
                                                                 Ref<System::Object> dependencies)
{
    co_yield dependencies;
    spawner->Spawn();
}
} // namespace

SpeedGauge::SpeedGauge() : InjectableBehaviour()
{
    // One delegate is made and kept, so subscribing and unsubscribing pass the same object.
    onVehiclesSpawned = VehiclesSpawnedHandler::Bind<&SpeedGauge::OnVehiclesSpawned>(Ref<SpeedGauge>(this));
}

Ref<Tarnwell::DependencySet> SpeedGauge::DeclareDependencies()
{
    Ref<SpeedGauge> self(this);
    Ref<Tarnwell::DependencySet> set = Combine1(Inject<VehicleRegistry>(self, vehicleRegistry));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareGaugeDependencies>(self, set).GetObject());
}

void SpeedGauge::FollowRegistry()
{
    vehicleRegistry->add_VehiclesSpawned(onVehiclesSpawned);
    // Vehicles spawned before the subscription would otherwise be missed, as their event has
    // already been raised.
    if (vehicleRegistry->HasVehicles())
        vehicle = (*vehicleRegistry->vehicles)[0];
    displayedSpeed = 0.0f;
    ApplyNeedle();
}

void SpeedGauge::OnDisableEx()
{
    // The registry may already be destroyed, or not yet injected, when the object is disabled.
    if (IsAlive(vehicleRegistry.Get()))
        vehicleRegistry->remove_VehiclesSpawned(onVehiclesSpawned);
}

void SpeedGauge::OnVehiclesSpawned(Ref<VehicleList> vehicles)
{
    // A null or empty list keeps the former vehicle, but the needle still drops to zero speed.
    if (!vehicles.IsNull() && vehicles->Count() > 0)
        vehicle = (*vehicles)[0];
    displayedSpeed = 0.0f;
    ApplyNeedle();
}

void SpeedGauge::ResetNeedle()
{
    displayedSpeed = 0.0f;
    ApplyNeedle();
}

void SpeedGauge::UpdateNeedle()
{
    if (!IsAlive(vehicle.Get()))
        return;
    const float speed = vehicle->isGrounded ? vehicle->centerOfMassVelocity.Vector3Magnitude() : 0.0f;
    // From a shown 10, a speed of 20 gives 10 + 0.3 * 10 = 13, while a speed of 0 gives 10 - 0.05
    // * 10 = 9.5.
    const float rate = speed >= displayedSpeed ? kRiseRate : kFallRate;
    displayedSpeed = ME::MathfLerp(displayedSpeed, speed, rate);
    ApplyNeedle();
}

void SpeedGauge::ApplyNeedle()
{
    // With the default fields, a shown speed of 25 is half of maxSpeed: 225 + 90 = 315, so
    // needleAngle is -315. At 50 the sum is 405, which fmod brings to 45, so needleAngle is -45.
    const float angle = startAngle + ME::MathfLerp(0.0f, sweepAngle, ME::MathfInverseLerp(0.0f, maxSpeed, displayedSpeed));
    needleAngle = -std::fmod(angle, 360.0f);
    if (IsAlive(needle.Get()))
        needle->set_rotation(ME::QuaternionEuler(needleX, needleY, needleAngle));
}

Ref<Tarnwell::DependencySet> LevelEffectSpawner::DeclareDependencies()
{
    return Combine1(Inject<GameSoundTrigger>(Ref<InjectableBehaviour>(this), sound, nullptr, false, false));
}

void LevelEffectSpawner::SpawnAt(Ref<ME::Component> source)
{
    ME::Vector3 position = source->get_transform()->get_position();
    // Only the height is replaced; x and z stay those of the source.
    position.y = heightReference->get_transform()->get_position().y;
    ME::Object::ObjectInstantiateAt(Ref<ME::Object>(effectPrefab.Get()), position, ME::QuaternionIdentity());
    if (!IsAlive(sound.Get()))
        return;
    Ref<System::String> id(System::String::New(kSoundId));
    // Effects spawned while the sound is still playing do not start it again.
    if (!SceneSoundTrigger::IsPlaying(id))
        sound->Play(id);
}

Ref<Tarnwell::DependencySet> AdDependentSpawner::DeclareDependencies()
{
    Ref<AdDependentSpawner> self(this);
    Ref<Tarnwell::DependencySet> set = Combine1(Inject<Levels::GameStartup>(self, configuration));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareSpawnerDependencies>(self, set).GetObject());
}

// Reads configuration unchecked, so it must run after the injection step. Each call makes another
// copy, and the spawner keeps no reference to it.
Ref<ME::GameObject> AdDependentSpawner::Spawn()
{
    Ref<ME::GameObject> copy = ME::Object::Instantiate(configuration->adsEnabled ? prefabWithAds : prefabWithoutAds);
    copy->get_transform()->SetParent(get_transform(), true);
    Ref<AdDependentChild> child = copy->GetComponent<AdDependentChild>();
    child->flag = childFlag;
    child->value = childValue;
    return copy;
}

} // namespace Game
