#pragma once

#include "Game/Bridge/VehiclesSpawnedSource.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"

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

void RegisterRunScoreTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace run_score_test
