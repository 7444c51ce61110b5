#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/Stunts.h"
#include "Game/Vehicles/VehiclesSpawnedSource.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The stunts of the current run. The air-time tracker queues the stunts of a jump and lands or
// discards them; trigger components add stunts directly. Landed and added stunts are committed
// until the next run starts; the sums and counts read the committed ones by kind: A back flips,
// B air time, C front flips (trigger stunts are of no kind). It also holds the flip settings the
// tracker classifies a jump with. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using StuntSecondsCallback = Mirel::ScriptRuntime::Delegate<void(float)>;
using StuntHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Stunt>)>;
using StuntEvent = Mirel::ScriptRuntime::Event<void(Ref<Stunt>)>;
using StuntPointsHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
using StuntPointsEvent = Mirel::ScriptRuntime::Event<void(int32_t)>;
using StuntAddedHandler = Mirel::ScriptRuntime::Delegate<void()>;
using StuntAddedEvent = Mirel::ScriptRuntime::Event<void()>;

class StuntLedger : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StuntLedger, Tarnwell::InjectableBehaviour, "Game", "StuntLedger")
    StuntLedger();

    using StuntList = System::Collections::Generic::List<Ref<Stunt>>;

    MIREL_FIELD(Ref<StuntList>, committedStunts);
    // The current jump's, not yet landed.
    MIREL_FIELD(Ref<StuntList>, pendingStunts);
    MIREL_FIELD(int32_t, frontFlipPoints) = 2200;
    MIREL_FIELD(int32_t, backFlipPoints) = 2200;
    // Final pitch, degrees: a front flip ends in [min, max), a back flip in (min, max].
    MIREL_FIELD(float, frontFlipMinAngle) = 250.0f;
    MIREL_FIELD(float, frontFlipMaxAngle) = 360.0f;
    MIREL_FIELD(float, backFlipMinAngle) = 0.0f;
    MIREL_FIELD(float, backFlipMaxAngle) = 110.0f;
    // The jump's rotation must pass +this (front) or -this (back), degrees.
    MIREL_FIELD(float, minFlipRotation) = 190.0f;
    MIREL_FIELD(int32_t, triggerStuntPoints) = 1000;
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);
    MIREL_FIELD(Ref<IVehiclesSpawnedSource>, vehicleRegistry);
    // Run once per landed air-time stunt: with its whole seconds, and with its air time.
    MIREL_FIELD(Ref<StuntSecondsCallback>, AirTimeSecondsLanded);
    MIREL_FIELD(Ref<StuntSecondsCallback>, AirTimeLanded);
    MIREL_FIELD_F(StuntEvent, StuntQueued, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StuntPointsEvent, PendingLost, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StuntPointsEvent, PointsLanded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StuntPointsEvent, FlipsLanded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StuntAddedEvent, StuntAdded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, clearStuntsCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SpawnedVehiclesHandler>, onVehiclesSpawned, Mirel::ScriptRuntime::kFieldPrivate);

    void add_StuntQueued(Ref<StuntHandler> handler) { StuntQueued += handler.Get(); }
    void remove_StuntQueued(Ref<StuntHandler> handler) { StuntQueued -= handler.Get(); }
    void add_PendingLost(Ref<StuntPointsHandler> handler) { PendingLost += handler.Get(); }
    void remove_PendingLost(Ref<StuntPointsHandler> handler) { PendingLost -= handler.Get(); }
    void add_PointsLanded(Ref<StuntPointsHandler> handler) { PointsLanded += handler.Get(); }
    void remove_PointsLanded(Ref<StuntPointsHandler> handler) { PointsLanded -= handler.Get(); }
    void add_FlipsLanded(Ref<StuntPointsHandler> handler) { FlipsLanded += handler.Get(); }
    void remove_FlipsLanded(Ref<StuntPointsHandler> handler) { FlipsLanded -= handler.Get(); }
    void add_StuntAdded(Ref<StuntAddedHandler> handler) { StuntAdded += handler.Get(); }
    void remove_StuntAdded(Ref<StuntAddedHandler> handler) { StuntAdded -= handler.Get(); }
    MIREL_METHOD(add_StuntQueued)
    MIREL_METHOD(remove_StuntQueued)
    MIREL_METHOD(add_PendingLost)
    MIREL_METHOD(remove_PendingLost)
    MIREL_METHOD(add_PointsLanded)
    MIREL_METHOD(remove_PointsLanded)
    MIREL_METHOD(add_FlipsLanded)
    MIREL_METHOD(remove_FlipsLanded)
    MIREL_METHOD(add_StuntAdded)
    MIREL_METHOD(remove_StuntAdded)

    // Over the committed stunts: points of kind A, B, C; counts of A and C; whole air seconds.
    int32_t GetPointsA();
    int32_t GetPointsB();
    int32_t GetPointsC();
    int32_t GetCountA();
    int32_t GetCountC();
    int32_t GetAirTimeSeconds();
    bool HasPendingStunts() { return pendingStunts->Count() > 0; }
    int32_t GetPendingPoints();
    MIREL_METHOD(GetPointsA)
    MIREL_METHOD(GetPointsB)
    MIREL_METHOD(GetPointsC)
    MIREL_METHOD(GetCountA)
    MIREL_METHOD(GetCountC)
    MIREL_METHOD(GetAirTimeSeconds)
    MIREL_METHOD(HasPendingStunts)
    MIREL_METHOD(GetPendingPoints)

    void QueueStunt(Ref<Stunt> stunt);
    // Commits the pending stunts in order (running the air-time callbacks for air-time stunts),
    // then raises FlipsLanded and PointsLanded, even when nothing was pending.
    void LandPending();
    void DiscardPending();
    void AddStunt(Ref<Stunt> stunt);
    void ClearStunts();
    void ClearPending() { pendingStunts->Clear(); }
    // A new set of vehicles drops the jump in progress silently.
    void OnVehiclesSpawned(Ref<SpawnedVehicleList> vehicles);
    MIREL_METHOD(QueueStunt)
    MIREL_METHOD(LandPending)
    MIREL_METHOD(DiscardPending)
    MIREL_METHOD(AddStunt)
    MIREL_METHOD(ClearStunts)
    MIREL_METHOD(ClearPending)
    MIREL_METHOD(OnVehiclesSpawned)

    // The state machine and the vehicle registry; then the spawn subscription and ClearStunts on
    // every way into Driving.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SubscribeToRun();
    MIREL_METHOD(SubscribeToRun)
    void OnDisableEx() override;
};

} // namespace Game
