#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Replay/RunActivitySource.h"
#include "Game/Vehicles/VehiclesSpawnedSource.h"

// The level's run as the replay recording sees it: each start of a run (into driving from
// building, a restart, or after a result) re-arms a one-shot ActivityStarted, which the run's first
// vehicle event raises: the vehicles the registry spawns for the run. Without a state machine every
// spawn counts as a new run. Main thread.
namespace Game
{

class RunFlow final : public Tarnwell::InjectableBehaviour, public IRunActivitySource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RunFlow, Tarnwell::InjectableBehaviour, "Game", "RunFlow")
    MIREL_IMPLEMENTS(IRunActivitySource)
    RunFlow();

    MIREL_FIELD_F(Ref<IVehiclesSpawnedSource>, vehicles, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, ActivityStarted, Mirel::ScriptRuntime::kFieldPrivate);
    // Set by a run's start, cleared when the event is raised.
    MIREL_FIELD(bool, armed) = true;
    MIREL_FIELD_F(Ref<StateTransitionCallback>, resetCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SpawnedVehiclesHandler>, spawnedHandler, Mirel::ScriptRuntime::kFieldPrivate);
    // Where the subscriptions went, so that a second enable adds none twice.
    MIREL_FIELD_F(Ref<LevelStateMachine>, registeredWith, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IVehiclesSpawnedSource>, listeningTo, Mirel::ScriptRuntime::kFieldPrivate);

    void add_ActivityStarted(Ref<ActivityHandler> handler) override { ActivityStarted += handler.Get(); }
    void remove_ActivityStarted(Ref<ActivityHandler> handler) override { ActivityStarted -= handler.Get(); }
    MIREL_METHOD(add_ActivityStarted)
    MIREL_METHOD(remove_ActivityStarted)

    // A new run: the next vehicle event raises ActivityStarted again.
    void ResetRun() { armed = true; }
    void OnVehiclesSpawned(Ref<SpawnedVehicleList> spawned);
    MIREL_METHOD(ResetRun)
    MIREL_METHOD(OnVehiclesSpawned)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

} // namespace Game
