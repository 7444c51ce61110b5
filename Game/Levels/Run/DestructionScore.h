#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/VehiclesSpawnedSource.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The run's destruction as points: each broken link scores units by its material, its length and
// its distance from the first vehicle; each level object destroyed while driving scores its units;
// a bonus scores a fixed amount. The counters restart with every spawn of the vehicles. Main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using ObjectDestroyedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>, int32_t, MirelEngine::Vector3)>;
using ObjectDestroyedEvent = Mirel::ScriptRuntime::Event<void(Ref<System::String>, int32_t, MirelEngine::Vector3)>;
using PointsHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
using PointsEvent = Mirel::ScriptRuntime::Event<void(int32_t)>;

class DestructionScore : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DestructionScore, Tarnwell::InjectableBehaviour, "Game", "DestructionScore")
    DestructionScore();

    // Broken-link units plus object units.
    MIREL_FIELD(int32_t, destroyedUnits) = 0;
    MIREL_FIELD(int32_t, bonusCount) = 0;
    // The first vehicle of the last spawn; distances are measured from its transform.
    MIREL_FIELD(Ref<VehicleBody>, referenceVehicle);
    MIREL_FIELD(Ref<BuildingController>, buildingController);
    MIREL_FIELD(Ref<IVehiclesSpawnedSource>, vehicleRegistry);
    MIREL_FIELD(Ref<LevelStateMachine>, levelStateMachine);
    MIREL_FIELD(int32_t, bonusPoints) = 1000;
    MIREL_FIELD(int32_t, pointsPerUnit) = 20;
    // Unit factor of a broken link by its material.
    MIREL_FIELD(int32_t, basicFactor) = 1;
    MIREL_FIELD(int32_t, reinforcedFactor) = 1;
    MIREL_FIELD(int32_t, cableFactor) = 1;
    // Stored tuning values of the scene's content; nothing here reads them.
    MIREL_FIELD(float, tuningA) = 1.5f;
    MIREL_FIELD(float, tuningB) = 0.5f;
    MIREL_FIELD(float, tuningC) = 0.5f;
    MIREL_FIELD(float, tuningD) = 0.95f;
    // The distance factor: nearFactor up to nearDistance, farFactor from farDistance, linear
    // between.
    MIREL_FIELD(float, nearDistance) = 30.0f;
    MIREL_FIELD(float, nearFactor) = 1.0f;
    MIREL_FIELD(float, farDistance) = 60.0f;
    MIREL_FIELD(float, farFactor) = 0.2f;
    MIREL_FIELD_F(ObjectDestroyedEvent, ObjectDestroyed, Mirel::ScriptRuntime::kFieldPrivate);
    // Units for a broken link, points for a destroyed object or a bonus.
    MIREL_FIELD_F(PointsEvent, PointsGained, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LinkBrokenHandler>, onLinkBroken, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SpawnedVehiclesHandler>, onVehiclesSpawned, Mirel::ScriptRuntime::kFieldPrivate);

    void add_ObjectDestroyed(Ref<ObjectDestroyedHandler> handler) { ObjectDestroyed += handler.Get(); }
    void remove_ObjectDestroyed(Ref<ObjectDestroyedHandler> handler) { ObjectDestroyed -= handler.Get(); }
    void add_PointsGained(Ref<PointsHandler> handler) { PointsGained += handler.Get(); }
    void remove_PointsGained(Ref<PointsHandler> handler) { PointsGained -= handler.Get(); }
    MIREL_METHOD(add_ObjectDestroyed)
    MIREL_METHOD(remove_ObjectDestroyed)
    MIREL_METHOD(add_PointsGained)
    MIREL_METHOD(remove_PointsGained)

    void ResetCounters();
    // Restarts the count; the first vehicle of the list becomes the reference when none is held.
    void OnVehiclesSpawned(Ref<SpawnedVehicleList> vehicles);
    void OnLinkBroken(Ref<BridgeLink> link);
    void AddBonus();
    // Only while driving.
    void AddDestroyedObject(Ref<System::String> identifier, int32_t units, MirelEngine::Vector3 position);
    // destroyedUnits × pointsPerUnit, rounded half to even.
    int32_t GetUnitPoints();
    int32_t GetBonusPoints() { return bonusCount * bonusPoints; }
    int32_t GetBonusCount() { return bonusCount; }
    // 0 without a living reference vehicle.
    float GetDistanceFactor(Ref<BridgeLink> link);
    MIREL_METHOD(ResetCounters)
    MIREL_METHOD(OnVehiclesSpawned)
    MIREL_METHOD(OnLinkBroken)
    MIREL_METHOD(AddBonus)
    MIREL_METHOD(AddDestroyedObject)
    MIREL_METHOD(GetUnitPoints)
    MIREL_METHOD(GetBonusPoints)
    MIREL_METHOD(GetBonusCount)
    MIREL_METHOD(GetDistanceFactor)

    // The controller, the vehicle registry and the state machine; then both subscriptions and
    // cleared counters.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SubscribeToRun();
    MIREL_METHOD(SubscribeToRun)
    void OnDisableEx() override;
};

} // namespace Game
