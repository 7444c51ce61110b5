#pragma once

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Levels/Scene/TutorialFlagSource.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/Collider.h"

// The trigger zones that vehicles reach, the goal among them, and their views.

namespace Game
{
class BuildingController;
class LevelStateMachine;
class VehicleBody;
class VehicleRegistry;
} // namespace Game

// A level's trigger zones that vehicles reach (kind 2, the goal) or that matter otherwise (kinds 0,
// 1 and 3). A zone finds the vehicle behind any collider that enters it, holds each vehicle once
// until the next run starts, announces it and plays an effect and a sound; the run evaluation asks
// whether every spawned vehicle has arrived. Beside it: the views of a zone reached and of a zone
// every vehicle passed, the scene's list of zones, the clear-bridge action and the tutorial flag's
// view. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using VehicleEnteredHandler = Mirel::ScriptRuntime::Delegate<void(Ref<VehicleBody>)>;
using VehicleEnteredEvent = Mirel::ScriptRuntime::Event<void(Ref<VehicleBody>)>;

class VehicleTriggerZone : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleTriggerZone, Tarnwell::InjectableBehaviour, "Game", "VehicleTriggerZone")
    VehicleTriggerZone();

    using VehicleList = System::Collections::Generic::List<Ref<VehicleBody>>;

    static constexpr int32_t kGoalKind = 2;

    // In order of entry, since the run began.
    MIREL_FIELD(Ref<VehicleList>, passedVehicles);
    // 0 to 3; 2 is the goal.
    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, effectPrefab);
    // Played when a vehicle enters a zone that is not a goal.
    MIREL_FIELD(Ref<System::String>, soundId);
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);
    MIREL_FIELD(Ref<GameSoundTrigger>, sounds);
    MIREL_FIELD_F(VehicleEnteredEvent, VehicleEntered, Mirel::ScriptRuntime::kFieldPrivate);

    // Out of line: combining handlers needs the vehicle's class, which this header only names.
    void add_VehicleEntered(Ref<VehicleEnteredHandler> handler);
    void remove_VehicleEntered(Ref<VehicleEnteredHandler> handler);
    MIREL_METHOD(add_VehicleEntered)
    MIREL_METHOD(remove_VehicleEntered)

    bool IsKind1() const { return kind == 1; }
    bool IsGoal() const { return kind == kGoalKind; }
    bool IsKind3() const { return kind == 3; }
    bool IsKind0Or2() const { return kind == 0 || kind == kGoalKind; }
    int32_t PassedCount() const { return passedVehicles->Count(); }
    MIREL_METHOD(IsKind1)
    MIREL_METHOD(IsGoal)
    MIREL_METHOD(IsKind3)
    MIREL_METHOD(IsKind0Or2)
    MIREL_METHOD(PassedCount)

    // Empties the zone for a new run and tells the change listeners.
    void ResetPassed();
    MIREL_METHOD(ResetPassed)
    // The registry has vehicles and the zone holds at least as many.
    static bool AllVehiclesPassed(Ref<VehicleTriggerZone> zone, Ref<VehicleRegistry> registry);
    MIREL_METHOD(AllVehiclesPassed)

    // The vehicle behind a collider: its own object's, else the one under the highest vehicle-layer
    // ancestor reached by climbing from its parent; null for none.
    static Ref<VehicleBody> FindVehicle(Ref<MirelEngine::Collider> collider);
    MIREL_METHOD(FindVehicle)
    // Holds, announces and sounds a vehicle not yet held; a wrecked one only when it still counts.
    void RegisterVehicle(Ref<VehicleBody> vehicle);
    MIREL_METHOD(RegisterVehicle)
    void OnTriggerEnter(Ref<MirelEngine::Collider> collider);
    MIREL_METHOD(OnTriggerEnter)

    // The state machine and the sound triggers; then the reset for every way into driving.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void RegisterCallbacks();
    MIREL_METHOD(RegisterCallbacks)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)
};

// Shown once the zone holds a vehicle.
class ZoneReachedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ZoneReachedView, Tarnwell::UIView, "Game", "ZoneReachedView")
    ZoneReachedView() : UIView() {}

    MIREL_FIELD(Ref<VehicleTriggerZone>, zone);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown once every spawned vehicle passed the zone.
class ZoneCompleteView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ZoneCompleteView, Tarnwell::UIView, "Game", "ZoneCompleteView")
    ZoneCompleteView() : UIView() {}

    MIREL_FIELD(Ref<VehicleTriggerZone>, zone);
    MIREL_FIELD(Ref<VehicleRegistry>, vehicleRegistry);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Every trigger zone of the scene, gathered once set up; the run evaluation's goal zones.
class VehicleTriggerZoneList : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleTriggerZoneList, Tarnwell::InjectableBehaviour, "Game",
                                    "VehicleTriggerZoneList")
    VehicleTriggerZoneList() : InjectableBehaviour() {}

    using ZoneArray = System::TypeArrayOf<VehicleTriggerZone>;

    MIREL_FIELD(Ref<ZoneArray>, zones);

    int32_t Count() const { return zones.IsNull() ? 0 : zones->GetLength(); }
    Ref<ZoneArray> get_Zones() const { return zones; }
    MIREL_METHOD(Count)
    MIREL_METHOD(get_Zones)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void CollectZones();
    MIREL_METHOD(CollectZones)
};

// The clear-bridge button: removes every built link as one undo step.
class ClearBridgeAction : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ClearBridgeAction, Tarnwell::CachedComponentBehaviour, "Game", "ClearBridgeAction")
    ClearBridgeAction() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<BuildingController>, building);

    void Run();
    void OnClick() override { Run(); }
    MIREL_METHOD(Run)
    MIREL_METHOD(OnClick)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// Shown while the tutorial's flag is set.
class TutorialFlagView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialFlagView, Tarnwell::UIView, "Game", "TutorialFlagView")
    TutorialFlagView() : UIView() {}

    MIREL_FIELD(Ref<TutorialFlagSource>, tutorial);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
