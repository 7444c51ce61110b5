/*
 * Signals the start of a run when vehicles spawn, at most once per arming if a state machine is
 * present. Enabling registers a reset callback for the run-starting transitions and a handler for
 * spawns; disabling takes both off again. The reset has to run before the spawn of the same
 * transition, which its priority ensures.
 */
#include "Game/Levels/Flow/RunFlow.h"

#include "Game/Vehicles/VehicleWheel.h"

namespace Game
{
namespace
{
// The transitions that begin a run; a resume from a pause goes on with the same one.
constexpr LevelState kRunStarts[][2] = {{LevelState::Building, LevelState::Driving},
                                        {LevelState::Driving, LevelState::Driving},
                                        {LevelState::Result, LevelState::Driving},
                                        {LevelState::StartDriving, LevelState::Driving}};
// Ahead of the vehicle registry, whose spawn the reset must precede.
constexpr int32_t kResetPriority = -20;

// Interface references may point to engine objects or plain ones. An engine object must still be
// alive in the engine, a plain one only non-null; null gives false.
bool Alive(Mirel::ScriptRuntime::Ref<System::Object> object)
{
    Ref<MirelEngine::Object> engineObject = Mirel::ScriptRuntime::RefCast<MirelEngine::Object>(object);
    return engineObject.IsNull() ? !object.IsNull() : MirelEngine::EngineObjectIsAlive(engineObject);
}
} // namespace

RunFlow::RunFlow() : InjectableBehaviour()
{
    Ref<RunFlow> self(this);
    // Both delegates are kept in fields because removal passes the same ones that were registered.
    resetCallback = StateTransitionCallback::Bind<&RunFlow::ResetRun>(self);
    spawnedHandler = SpawnedVehiclesHandler::Bind<&RunFlow::OnVehiclesSpawned>(self);
}

Ref<Tarnwell::DependencySet> RunFlow::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<IVehiclesSpawnedSource>(self, vehicles),
                    InjectWithFallback<LevelStateMachine>(self, levelFlow, nullptr, false));
}

void RunFlow::OnEnableEx()
{
    // Each registration has its own guard, so a repeated call adds nothing twice and a
    // collaborator still missing is simply passed over.
    if (registeredWith.IsNull() && !levelFlow.IsNull())
    {
        for (const auto& pair : kRunStarts)
            levelFlow->AddTransitionListener(
                Mirel::ScriptRuntime::New<StateTransitionListener>(pair[0], pair[1], resetCallback, kResetPriority));
        registeredWith = levelFlow;
    }
    if (listeningTo.IsNull() && !vehicles.IsNull())
    {
        vehicles->add_VehiclesSpawned(spawnedHandler);
        listeningTo = vehicles;
    }
}

void RunFlow::OnDisableEx()
{
    // Unregisters from the remembered object, not from levelFlow, so the removal reaches the one
    // that holds the callback even if the injected field has changed.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(registeredWith.Get())))
        registeredWith->RemoveTransitionListener(resetCallback);
    registeredWith = nullptr;
    if (!listeningTo.IsNull() && Alive(Ref<System::Object>::FromObject(listeningTo.GetObject())))
        listeningTo->remove_VehiclesSpawned(spawnedHandler);
    listeningTo = nullptr;
}

void RunFlow::OnVehiclesSpawned(Ref<SpawnedVehicleList> spawned)
{
    static_cast<void>(spawned);
    if (!armed)
        return;
    // Without a state machine nothing re-arms: each spawn is a run of its own.
    armed = levelFlow.IsNull();
    // Raised after armed is updated, so a listener that causes another spawn meets the new value.
    ActivityStarted.Raise();
}

} // namespace Game
