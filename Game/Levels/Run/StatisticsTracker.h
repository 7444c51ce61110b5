#pragma once

#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/CurrentLevelSource.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/VehiclesSpawnedSource.h"

// Adds what happens in a run to the player's lifetime statistics: landed flips to statistic 1,
// explosions of the first vehicle in the counted level to 2, added stunts to 3, destruction points
// to 4, destructions of the counted object to 5, and landed air time to the total air time. Its
// subscriptions last as long as the scene. Main thread.

namespace Game::Levels
{
class PlayerStatistics;
} // namespace Game::Levels

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class StatisticsTracker : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StatisticsTracker, Tarnwell::InjectableBehaviour, "Game", "StatisticsTracker")
    StatisticsTracker();

    MIREL_FIELD_F(Ref<StuntLedger>, stuntLedger, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DestructionScore>, destructionScore, Mirel::ScriptRuntime::kFieldPrivate);
    // The profile, whose every load makes its statistics anew.
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, statisticsSource, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IVehiclesSpawnedSource>, vehicleRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CurrentLevelSource>, levelSource, Mirel::ScriptRuntime::kFieldPrivate);
    // The handlers this tracker hands out, made once, so that a second subscription can find and
    // remove the first.
    MIREL_FIELD_F(Ref<StuntPointsHandler>, onFlipsLanded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PointsHandler>, onPointsGained, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ObjectDestroyedHandler>, onObjectDestroyed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SpawnedVehiclesHandler>, onVehiclesSpawned, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StuntAddedHandler>, onStuntAdded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StuntSecondsCallback>, onAirTimeLanded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ExplosionHandler>, onVehicleExploded, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // Step two of the set-up: every subscription, in the order the handlers are listed below.
    void SubscribeToTheRun();
    void AddFlips(int32_t count);
    void AddDestructionPoints(int32_t points);
    void OnObjectDestroyed(Ref<System::String> identifier, int32_t points, MirelEngine::Vector3 position);
    void CountExplosion();
    void CountStunt();
    void AddAirTime(float seconds);
    // The first vehicle's destruction trigger counts its explosions once, however often the same
    // pooled vehicle comes back in later runs.
    void OnVehiclesSpawned(Ref<SpawnedVehicleList> vehicles);
    MIREL_METHOD(SubscribeToTheRun)
    MIREL_METHOD(AddFlips)
    MIREL_METHOD(AddDestructionPoints)
    MIREL_METHOD(OnObjectDestroyed)
    MIREL_METHOD(CountExplosion)
    MIREL_METHOD(CountStunt)
    MIREL_METHOD(AddAirTime)
    MIREL_METHOD(OnVehiclesSpawned)

    // Seconds as whole milliseconds (halves to even) in 100 ns ticks; 0 for a value that is not
    // finite or whose ticks do not fit.
    static int64_t AirTimeTicks(float seconds);

private:
    Ref<Levels::PlayerStatistics> Statistics() { return statisticsSource->get_Statistics(); }
};

} // namespace Game
