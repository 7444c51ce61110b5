/*
 * Works as a latch: the first press closes it and raises the event, and a vehicle spawn opens it
 * again. Forward and backward share one handler, so whichever comes first counts.
 */
#include "Game/Levels/Run/DriveStartSignal.h"

#include "ScriptAPI/Core/Object.h"

namespace Game
{

DriveStartSignal::DriveStartSignal() : InjectableBehaviour()
{
    Ref<DriveStartSignal> self(this);
    // Kept in fields so that enabling and disabling add and remove the same delegates.
    pressHandler = ControlPressedHandler::Bind<&DriveStartSignal::OnPressed>(self);
    spawnHandler = SpawnedVehiclesHandler::Bind<&DriveStartSignal::OnVehiclesSpawned>(self);
}

Ref<Tarnwell::DependencySet> DriveStartSignal::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<IVehiclesSpawnedSource>(self, vehicles), Inject<VehicleControlInput>(self, driveInput));
}

void DriveStartSignal::OnEnableEx()
{
    // The two services are checked separately, so a missing one leaves out just its own
    // subscriptions.
    if (IsAlive(driveInput.Get()))
    {
        driveInput->add_ForwardPressed(pressHandler);
        driveInput->add_BackwardPressed(pressHandler);
    }
    if (MirelEngine::IsAlive(vehicles.GetObject()))
        vehicles->add_VehiclesSpawned(spawnHandler);
}

void DriveStartSignal::OnDisableEx()
{
    if (IsAlive(driveInput.Get()))
    {
        driveInput->remove_ForwardPressed(pressHandler);
        driveInput->remove_BackwardPressed(pressHandler);
    }
    if (MirelEngine::IsAlive(vehicles.GetObject()))
        vehicles->remove_VehiclesSpawned(spawnHandler);
}

void DriveStartSignal::OnPressed()
{
    if (fired)
        return;
    // Set before the event, so a press arriving from inside a listener cannot raise it again.
    fired = true;
    DriveStarted.Raise();
}

void DriveStartSignal::OnVehiclesSpawned(Ref<SpawnedVehicleList> spawned)
{
    static_cast<void>(spawned);
    fired = false;
}

} // namespace Game
