/*
 * Connects run events to the player's statistics through handlers bound once in the constructor
 * and subscribed after injection. Each counting handler fetches the statistics object anew, reads
 * one figure and writes it back increased, so no totals are kept here. Explosions take an extra
 * step: the spawn event supplies the first vehicle, whose destruction trigger then gets the
 * explosion handler.
 */
#include "Game/Levels/Run/StatisticsTracker.h"

#include "Game/GameNames.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Game/Persistence/PlayerStatistics.h"
#include "Game/Progress/LevelRecord.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> DeclareTrackerDependencies(Ref<StatisticsTracker> tracker,
                                                                 Ref<System::Object> dependencies)
{
    // The subscriptions dereference the injected sources, so they have to wait until the
    // dependencies have been handed out and the routine is resumed.
    co_yield dependencies;
    tracker->SubscribeToTheRun();
}
} // namespace

StatisticsTracker::StatisticsTracker() : InjectableBehaviour()
{
    Ref<StatisticsTracker> self(this);
    onFlipsLanded = StuntPointsHandler::Bind<&StatisticsTracker::AddFlips>(self);
    onPointsGained = PointsHandler::Bind<&StatisticsTracker::AddDestructionPoints>(self);
    onObjectDestroyed = ObjectDestroyedHandler::Bind<&StatisticsTracker::OnObjectDestroyed>(self);
    onVehiclesSpawned = SpawnedVehiclesHandler::Bind<&StatisticsTracker::OnVehiclesSpawned>(self);
    onStuntAdded = StuntAddedHandler::Bind<&StatisticsTracker::CountStunt>(self);
    onAirTimeLanded = StuntSecondsCallback::Bind<&StatisticsTracker::AddAirTime>(self);
    onVehicleExploded = ExplosionHandler::Bind<&StatisticsTracker::CountExplosion>(self);
}

Ref<Tarnwell::DependencySet> StatisticsTracker::DeclareDependencies()
{
    Ref<StatisticsTracker> self(this);
    Ref<Tarnwell::DependencySet> set =
        Combine5(Inject<StuntLedger>(self, stuntLedger), Inject<DestructionScore>(self, destructionScore),
                 Inject<Persistence::PlayerProfile>(self, statisticsSource),
                 Inject<IVehiclesSpawnedSource>(self, vehicleRegistry), Inject<CurrentLevelSource>(self, levelSource));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareTrackerDependencies>(self, set).GetObject());
}

void StatisticsTracker::SubscribeToTheRun()
{
    stuntLedger->add_FlipsLanded(onFlipsLanded);
    destructionScore->add_PointsGained(onPointsGained);
    destructionScore->add_ObjectDestroyed(onObjectDestroyed);
    vehicleRegistry->add_VehiclesSpawned(onVehiclesSpawned);
    stuntLedger->add_StuntAdded(onStuntAdded);
    // This is a plain callback field and not an event with an add method. Combining keeps the
    // callbacks others have already put there; a bare assignment would drop them.
    stuntLedger->AirTimeSecondsLanded = Ref<StuntSecondsCallback>(
        StuntSecondsCallback::Combine(stuntLedger->AirTimeSecondsLanded.Get(), onAirTimeLanded.Get()));
}

void StatisticsTracker::AddFlips(int32_t count)
{
    // Fetched on each event and not cached: a profile load makes a new statistics object, and a
    // kept reference would go on counting into the old one.
    Ref<Levels::PlayerStatistics> statistics = Statistics();
    statistics->SetStat1(count + statistics->GetStat1());
}

void StatisticsTracker::AddDestructionPoints(int32_t points)
{
    Ref<Levels::PlayerStatistics> statistics = Statistics();
    statistics->SetStat4(points + statistics->GetStat4());
}

void StatisticsTracker::OnObjectDestroyed(Ref<System::String> identifier, int32_t, MirelEngine::Vector3)
{
    // Compares the text of the identifier. Other objects leave this statistic alone, though their
    // points still arrive through AddDestructionPoints.
    if (!System::String::Equals(identifier, System::String::New(GameNames::kStatisticsCountedObjectId)))
        return;
    Ref<Levels::PlayerStatistics> statistics = Statistics();
    statistics->SetStat5(statistics->GetStat5() + 1);
}

void StatisticsTracker::CountExplosion()
{
    // The level is looked up when the explosion happens, not when the handler is attached, so one
    // lasting subscription serves whichever level is current. Without a current level nothing is
    // counted.
    Ref<LevelRecord> level = levelSource->GetCurrentLevel();
    if (level.IsNull() ||
        !System::String::Equals(level->get_Id(), System::String::New(GameNames::kStatisticsCountedLevelId)))
        return;
    Ref<Levels::PlayerStatistics> statistics = Statistics();
    statistics->SetStat2(statistics->GetStat2() + 1);
}

void StatisticsTracker::CountStunt()
{
    Ref<Levels::PlayerStatistics> statistics = Statistics();
    statistics->SetStat3(statistics->GetStat3() + 1);
}

int64_t StatisticsTracker::AirTimeTicks(float seconds)
{
    // nearbyint rounds in the default mode, to nearest with halves to even; the product is taken
    // in double so that 0.0625 s stays exactly 62.5 ms.
    const double milliseconds = std::nearbyint(static_cast<double>(seconds) * 1000.0);
    constexpr double kLimit = 9.0e14; // whole milliseconds whose ticks fit in 64 bits, with room
    // Has to come before the cast, since converting a NaN, an infinity or a value out of range to
    // an integer is undefined. At the limit, 9.0e14 ms times 10,000 ticks is 9.0e18, just under
    // the 64-bit maximum of about 9.22e18. Negative values within the limit pass through as
    // negative ticks.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > kLimit)
        return 0;
    return static_cast<int64_t>(milliseconds) * Persistence::DurationValue::kTicksPerMillisecond;
}

void StatisticsTracker::AddAirTime(float seconds)
{
    Ref<Levels::PlayerStatistics> statistics = Statistics();
    // A local copy of the duration, so the sum takes effect only through SetAirTime below.
    Persistence::DurationValue total = statistics->GetAirTime();
    total.ticks += AirTimeTicks(seconds);
    statistics->SetAirTime(total);
}

void StatisticsTracker::OnVehiclesSpawned(Ref<SpawnedVehicleList> vehicles)
{
    if (vehicles.IsNull() || vehicles->Count() == 0)
        return;
    // Only the first vehicle in the list is followed; explosions of the others are not counted.
    Ref<VehicleBody> first = (*vehicles)[0];
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(first.Get())))
        return;
    Ref<DestructionTrigger> trigger = first->GetComponentInParent<DestructionTrigger>();
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(trigger.Get())))
        return;
    // Removing before adding leaves a single registration when a pooled vehicle returns with the
    // handler still attached. Otherwise its second run would count each explosion twice. This
    // relies on onVehicleExploded being the same object each time.
    trigger->RemoveExplodingHandler(onVehicleExploded);
    trigger->AddExplodingHandler(onVehicleExploded);
}

} // namespace Game
