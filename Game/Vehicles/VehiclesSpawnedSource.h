#pragma once

#include "Game/Vehicles/VehicleBody.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// What the run's score keepers read of the vehicle registry: the event raised with the level's
// vehicles each time a spawn of them is complete. The registry implements it; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using SpawnedVehicleList = System::Collections::Generic::List<Ref<VehicleBody>>;
using SpawnedVehiclesHandler = Mirel::ScriptRuntime::Delegate<void(Ref<SpawnedVehicleList>)>;

class IVehiclesSpawnedSource
{
    MIREL_INTERFACE(IVehiclesSpawnedSource, "Game", "IVehiclesSpawnedSource")
    virtual void add_VehiclesSpawned(Ref<SpawnedVehiclesHandler> handler) = 0;
    virtual void remove_VehiclesSpawned(Ref<SpawnedVehiclesHandler> handler) = 0;
    MIREL_METHOD(add_VehiclesSpawned)
    MIREL_METHOD(remove_VehiclesSpawned)

protected:
    ~IVehiclesSpawnedSource() = default;
};

} // namespace Game
