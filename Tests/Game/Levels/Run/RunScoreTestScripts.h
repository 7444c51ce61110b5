#pragma once

#include "Game/Vehicles/VehiclesSpawnedSource.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/SettableValues.h"
#include "Game/Progress/CurrentLevelSource.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "ScriptAPI/Core/GameObject.h"

// The run score suites' test scripts.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// The doubles of the vehicle registry and the current level for the run's score keepers and the
// statistics tracker, and a value source for the building screen's binders, for "RunScoreTests.dll"
// (with the level suites' loader and registry doubles the state machine reads).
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

// The current level: one whose definition has the identifier given, or none.
class CurrentLevelIdDouble final : public Tarnwell::InjectableBehaviour, public Game::CurrentLevelSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CurrentLevelIdDouble, Tarnwell::InjectableBehaviour, "RunScoreTests",
                                    "CurrentLevelIdDouble")
    MIREL_IMPLEMENTS(Game::CurrentLevelSource)
    CurrentLevelIdDouble() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<Game::LevelRecord>, level);

    Ref<Game::LevelRecord> GetCurrentLevel() override { return level; }
    MIREL_METHOD(GetCurrentLevel)
    void SetLevelId(const char* id);
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// A value of any kind, set by the test: the source of the pass-through binder.
class ObjectValueDouble final : public Tarnwell::SettableValue<Ref<System::Object>>
{
    using ValueBase = Tarnwell::SettableValue<Ref<System::Object>>;
    MIREL_CLASS(ObjectValueDouble, ValueBase, "RunScoreTests", "ObjectValueDouble")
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
