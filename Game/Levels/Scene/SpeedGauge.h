#pragma once

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <cstdint>

// Three small scene components of a level: the speedometer needle that follows the first spawned
// vehicle, the effect spawner that puts an effect at an object's horizontal position and a
// reference height, and the spawner that puts one of two prefabs below itself by whether
// advertisements are on. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The needle's z angle is minus (startAngle plus the share of sweepAngle that displayedSpeed is of
// maxSpeed), taken modulo 360. The shown speed rises by 30 % of the gap each frame and falls by
// 5 %, and counts as 0 while the vehicle is in the air. Without a vehicle the needle keeps its
// angle.
class SpeedGauge : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SpeedGauge, Tarnwell::InjectableBehaviour, "Game", "SpeedGauge")
    SpeedGauge();

    static constexpr float kRiseRate = 0.3f;
    static constexpr float kFallRate = 0.05f;

    MIREL_FIELD(Ref<MirelEngine::Transform>, needle);
    MIREL_FIELD(float, maxSpeed) = 50.0f;
    MIREL_FIELD(float, startAngle) = 225.0f;
    MIREL_FIELD(float, sweepAngle) = 180.0f;
    MIREL_FIELD(float, needleX) = 0.0f;
    MIREL_FIELD(float, needleY) = 0.0f;
    MIREL_FIELD(float, needleAngle) = 0.0f;
    MIREL_FIELD(float, displayedSpeed) = 0.0f;
    MIREL_FIELD(Ref<VehicleRegistry>, vehicleRegistry);
    MIREL_FIELD(Ref<VehicleBody>, vehicle);
    MIREL_FIELD_F(Ref<VehiclesSpawnedHandler>, onVehiclesSpawned, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the registry, then the subscription and the registry's first vehicle.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void FollowRegistry();
    MIREL_METHOD(FollowRegistry)
    // Disabling comes before destruction too: the one place the subscription ends.
    void OnDisableEx() override;
    MIREL_METHOD(OnDisableEx)

    void OnVehiclesSpawned(Ref<VehicleList> vehicles);
    void ResetNeedle();
    void UpdateNeedle();
    void ApplyNeedle();
    void Update() { UpdateNeedle(); }
    MIREL_METHOD(OnVehiclesSpawned)
    MIREL_METHOD(ResetNeedle)
    MIREL_METHOD(UpdateNeedle)
    MIREL_METHOD(ApplyNeedle)
    MIREL_METHOD(Update)
};

// Wired to a scene event: the effect at the component's position, raised or lowered to the height
// of heightReference, with the effect sound unless it is playing already.
class LevelEffectSpawner : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelEffectSpawner, Tarnwell::InjectableBehaviour, "Game", "LevelEffectSpawner")
    LevelEffectSpawner() : InjectableBehaviour() {}

    static constexpr const char* kSoundId = "LevelEffect";

    MIREL_FIELD(Ref<MirelEngine::GameObject>, effectPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, heightReference);
    MIREL_FIELD(Ref<GameSoundTrigger>, sound);

    // The sound service is optional: without it the effect is silent.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    void SpawnAt(Ref<MirelEngine::Component> source);
    MIREL_METHOD(SpawnAt)
};

// What a prefab that AdDependentSpawner puts down is handed.
class AdDependentChild final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AdDependentChild, MirelEngine::MonoBehaviour, "Game", "AdDependentChild")
    MIREL_FIELD(bool, flag) = false;
    MIREL_FIELD(int32_t, value) = 0;
};

// Once the start-up component is injected, a copy of prefabWithAds while advertisements are on
// (prefabWithoutAds otherwise) below this object, keeping its world pose, whose AdDependentChild
// gets childFlag and childValue. A missing prefab raises ArgumentException (the engine's copy), a
// copy without an AdDependentChild NullReferenceException.
class AdDependentSpawner : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdDependentSpawner, Tarnwell::InjectableBehaviour, "Game", "AdDependentSpawner")
    AdDependentSpawner() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefabWithoutAds);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefabWithAds);
    MIREL_FIELD(bool, childFlag) = false;
    MIREL_FIELD(int32_t, childValue) = 0;
    MIREL_FIELD(Ref<Levels::GameStartup>, configuration);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    Ref<MirelEngine::GameObject> Spawn();
    MIREL_METHOD(Spawn)
};

} // namespace Game
