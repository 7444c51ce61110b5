/*
 * Keeps two lists of stunts: queued ones wait in the pending list until LandPending moves them to
 * the committed list or DiscardPending drops them, while AddStunt goes straight to the committed
 * list. The getters walk a list afresh on every call, so no running total has to be kept in step.
 * Changes to the committed list are followed by NotifyChanged; changes to the pending list alone
 * are not.
 */
#include "Game/Levels/Run/StuntLedger.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// A cast test, so a subclass also matches its base: a FrontFlipStunt is a FlipStunt too, while a
// TriggerStunt matches neither.
template <class Kind>
bool IsKind(const Ref<Stunt>& stunt)
{
    return !SR::RefCast<Kind>(stunt).IsNull();
}

template <class Kind>
int32_t SumPoints(StuntLedger::StuntList& stunts)
{
    int32_t sum = 0;
    for (const Ref<Stunt>& stunt : stunts)
        if (IsKind<Kind>(stunt))
            sum += stunt->points;
    return sum;
}

template <class Kind>
int32_t Count(StuntLedger::StuntList& stunts)
{
    int32_t count = 0;
    for (const Ref<Stunt>& stunt : stunts)
        if (IsKind<Kind>(stunt))
            ++count;
    return count;
}

int32_t SumAll(StuntLedger::StuntList& stunts)
{
    int32_t sum = 0;
    for (const Ref<Stunt>& stunt : stunts)
        sum += stunt->points;
    return sum;
}

Ref<System::Collections::IEnumerator> DeclareLedgerDependencies(Ref<StuntLedger> ledger,
                                                                Ref<System::Object> dependencies)
{
    // The injections are handed out first, because SubscribeToRun reads the fields they fill.
    co_yield dependencies;
    ledger->SubscribeToRun();
}
} // namespace

StuntLedger::StuntLedger() : InjectableBehaviour(), committedStunts(StuntList::New()), pendingStunts(StuntList::New())
{
    Ref<StuntLedger> self(this);
    clearStuntsCallback = StateTransitionCallback::Bind<&StuntLedger::ClearStunts>(self);
    onVehiclesSpawned = SpawnedVehiclesHandler::Bind<&StuntLedger::OnVehiclesSpawned>(self);
}

int32_t StuntLedger::GetPointsA()
{
    return SumPoints<BackFlipStunt>(*committedStunts);
}

int32_t StuntLedger::GetPointsB()
{
    return SumPoints<AirTimeStunt>(*committedStunts);
}

int32_t StuntLedger::GetPointsC()
{
    return SumPoints<FrontFlipStunt>(*committedStunts);
}

int32_t StuntLedger::GetCountA()
{
    return Count<BackFlipStunt>(*committedStunts);
}

int32_t StuntLedger::GetCountC()
{
    return Count<FrontFlipStunt>(*committedStunts);
}

int32_t StuntLedger::GetAirTimeSeconds()
{
    int32_t seconds = 0;
    // Adds whole seconds per stunt, not total air time: jumps of 1.9 and 1.8 seconds give 1 + 1 =
    // 2.
    for (const Ref<Stunt>& stunt : *committedStunts)
        if (Ref<AirTimeStunt> airTime = SR::RefCast<AirTimeStunt>(stunt); !airTime.IsNull())
            seconds += airTime->seconds;
    return seconds;
}

int32_t StuntLedger::GetPendingPoints()
{
    return SumAll(*pendingStunts);
}

void StuntLedger::QueueStunt(Ref<Stunt> stunt)
{
    pendingStunts->Add(stunt);
    StuntQueued.Raise(stunt);
}

void StuntLedger::LandPending()
{
    // Totals are gathered over the walk and raised once after it: a 2200-point back flip and a
    // 500-point air-time stunt raise 1 flip and 2700 points.
    int32_t flips = 0;
    int32_t sum = 0;
    // A callback or listener may queue or clear: the walk reads the count each time.
    for (int32_t i = 0; i < pendingStunts->Count(); ++i)
    {
        Ref<Stunt> stunt = (*pendingStunts)[i];
        if (IsKind<FlipStunt>(stunt))
            ++flips;
        if (Ref<AirTimeStunt> airTime = SR::RefCast<AirTimeStunt>(stunt); !airTime.IsNull())
        {
            if (!AirTimeSecondsLanded.IsNull())
                AirTimeSecondsLanded->Invoke(float(airTime->seconds));
            if (!AirTimeLanded.IsNull())
                AirTimeLanded->Invoke(airTime->airTime);
        }
        sum += stunt->points;
        // Committed before the notification, so an observer reading the getters already finds this
        // stunt. Until the final Clear it is in both lists, and GetPendingPoints still includes
        // it.
        committedStunts->Add(stunt);
        NotifyChanged();
    }
    FlipsLanded.Raise(flips);
    PointsLanded.Raise(sum);
    pendingStunts->Clear();
}

void StuntLedger::DiscardPending()
{
    // The sum has to be taken before the list is emptied. Listeners then find no pending stunts,
    // and get 0 if there were none to lose.
    const int32_t sum = SumAll(*pendingStunts);
    pendingStunts->Clear();
    PendingLost.Raise(sum);
}

void StuntLedger::AddStunt(Ref<Stunt> stunt)
{
    committedStunts->Add(stunt);
    StuntAdded.Raise();
    NotifyChanged();
}

void StuntLedger::ClearStunts()
{
    committedStunts->Clear();
    NotifyChanged();
}

void StuntLedger::OnVehiclesSpawned(Ref<SpawnedVehicleList>)
{
    pendingStunts->Clear();
}

Ref<Tarnwell::DependencySet> StuntLedger::DeclareDependencies()
{
    Ref<StuntLedger> self(this);
    Ref<Tarnwell::DependencySet> set =
        Combine2(Inject<LevelStateMachine>(self, stateMachine), Inject<IVehiclesSpawnedSource>(self, vehicleRegistry));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareLedgerDependencies>(self, set).GetObject());
}

void StuntLedger::SubscribeToRun()
{
    // The two subscriptions are independent: a missing vehicle source does not keep the committed
    // stunts from being cleared at run start.
    if (!vehicleRegistry.IsNull())
        vehicleRegistry->add_VehiclesSpawned(onVehiclesSpawned);
    if (stateMachine.IsNull())
        return;
    stateMachine->AddRunStartListener(clearStuntsCallback);
}

void StuntLedger::OnDisableEx()
{
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(stateMachine.Get())))
        stateMachine->RemoveTransitionListener(clearStuntsCallback);
}

} // namespace Game
