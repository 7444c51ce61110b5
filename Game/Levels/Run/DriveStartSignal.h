#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"
#include "Game/Vehicles/VehiclesSpawnedSource.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The start of a drive as the player makes it: DriveStarted is raised on the first accelerate or
// brake press after the vehicles were spawned, at most once until the next spawn (the video
// recording begins on it). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using DriveStartedHandler = Mirel::ScriptRuntime::Delegate<void()>;

class DriveStartSignal : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DriveStartSignal, Tarnwell::InjectableBehaviour, "Game", "DriveStartSignal")
    DriveStartSignal();

    MIREL_FIELD(Ref<IVehiclesSpawnedSource>, vehicles);
    MIREL_FIELD(Ref<VehicleControlInput>, driveInput);
    MIREL_FIELD(bool, fired) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, DriveStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ControlPressedHandler>, pressHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SpawnedVehiclesHandler>, spawnHandler, Mirel::ScriptRuntime::kFieldPrivate);

    void add_DriveStarted(Ref<DriveStartedHandler> handler) { DriveStarted += handler.Get(); }
    void remove_DriveStarted(Ref<DriveStartedHandler> handler) { DriveStarted -= handler.Get(); }
    MIREL_METHOD(add_DriveStarted)
    MIREL_METHOD(remove_DriveStarted)

    // Either press: the first since the spawn raises DriveStarted.
    void OnPressed();
    MIREL_METHOD(OnPressed)
    void OnVehiclesSpawned(Ref<SpawnedVehicleList> spawned);
    MIREL_METHOD(OnVehiclesSpawned)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnEnableEx() override;
    void OnDisableEx() override;
};

} // namespace Game
