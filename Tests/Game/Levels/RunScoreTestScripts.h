#pragma once

#include "Game/Bridge/VehiclesSpawnedSource.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/LevelStateMachine.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// The vehicle registry's double for the run's score keepers, for "RunScoreTests.dll" (with the
// level suites' loader and registry doubles the state machine reads).
namespace run_score_test
{
using Mirel::ScriptRuntime::Ref;

using SpawnedEvent = Mirel::ScriptRuntime::Event<void(Ref<Game::SpawnedVehicleList>)>;

class VehiclesSpawnedDouble final : public Tarnwell::InjectableBehaviour, public Game::IVehiclesSpawnedSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehiclesSpawnedDouble, Tarnwell::InjectableBehaviour, "RunScoreTests",
                                    "VehiclesSpawnedDouble")
    MIREL_IMPLEMENTS(Game::IVehiclesSpawnedSource)
    VehiclesSpawnedDouble() : InjectableBehaviour() {}

    MIREL_FIELD_F(SpawnedEvent, VehiclesSpawned, Mirel::ScriptRuntime::kFieldPrivate);

    void add_VehiclesSpawned(Ref<Game::SpawnedVehiclesHandler> handler) override { VehiclesSpawned += handler.Get(); }
    void remove_VehiclesSpawned(Ref<Game::SpawnedVehiclesHandler> handler) override
    {
        VehiclesSpawned -= handler.Get();
    }
    MIREL_METHOD(add_VehiclesSpawned)
    MIREL_METHOD(remove_VehiclesSpawned)
    void Spawned(Ref<Game::SpawnedVehicleList> vehicles) { VehiclesSpawned.Raise(vehicles); }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// A level scene for the score keepers: the active scene "Canyon" and, on the object, the state
// machine over the level suites' loader and registry doubles, with the vehicle registry's double.
// The suite destroys the scene manager after its tear-down.
struct RunLevel
{
    Ref<Game::LevelStateMachine> machine;
    Ref<VehiclesSpawnedDouble> vehicles;
};
RunLevel MakeRunLevel(const Ref<MirelEngine::GameObject>& level);

void RegisterRunScoreTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace run_score_test
