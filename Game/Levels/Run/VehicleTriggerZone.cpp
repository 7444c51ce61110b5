/*
 * Turns trigger contacts into one pass per vehicle and run. A contact is resolved to a
 * VehicleBody, filtered, recorded in the passed list and announced, and then the effect and sound
 * follow; the record lasts until the run start listener empties it. The views take their
 * visibility from the passed count or a tutorial flag whenever their dependencies change. The zone
 * list gathers the zones with one search for code that subscribes to them.
 */
#include "Game/Levels/Run/VehicleTriggerZone.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/GameLayers.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleSound.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

void VehicleTriggerZone::add_VehicleEntered(Ref<VehicleEnteredHandler> handler)
{
    VehicleEntered += handler.Get();
}

void VehicleTriggerZone::remove_VehicleEntered(Ref<VehicleEnteredHandler> handler)
{
    VehicleEntered -= handler.Get();
}

namespace
{
// Makes a new delegate on each call; adding and removing still match because both bind the same
// zone and method.
Ref<StateTransitionCallback> ResetCallback(VehicleTriggerZone* zone)
{
    return StateTransitionCallback::Bind<&VehicleTriggerZone::ResetPassed>(Ref<VehicleTriggerZone>(zone));
}

Ref<System::Collections::IEnumerator> ZoneSetUp(Ref<VehicleTriggerZone> zone)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    // RegisterCallbacks needs the state machine, so it runs only after this step has been yielded.
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Combine2(Behaviour::Inject<LevelStateMachine>(zone, zone->stateMachine),
                            Behaviour::Inject<GameSoundTrigger>(zone, zone->sounds)));
    zone->RegisterCallbacks();
}
} // namespace

// --- VehicleTriggerZone ---

VehicleTriggerZone::VehicleTriggerZone() : InjectableBehaviour()
{
    passedVehicles = SR::New<VehicleList>();
}

Ref<Tarnwell::DependencySet> VehicleTriggerZone::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ZoneSetUp>(Ref<VehicleTriggerZone>(this)).GetObject());
}

void VehicleTriggerZone::RegisterCallbacks()
{
    if (!IsAlive(stateMachine.Get()))
        return;
    // The state machine ignores an equal listener it already holds.
    stateMachine->AddRunStartListener(ResetCallback(this));
}

void VehicleTriggerZone::OnDestroyEx()
{
    // Removed on destruction, not on disable, so a disabled zone still has its passed list reset
    // when a run starts.
    if (IsAlive(stateMachine.Get()))
        stateMachine->RemoveTransitionListener(ResetCallback(this));
}

void VehicleTriggerZone::ResetPassed()
{
    passedVehicles->Clear();
    NotifyChanged();
}

bool VehicleTriggerZone::AllVehiclesPassed(Ref<VehicleTriggerZone> zone, Ref<VehicleRegistry> registry)
{
    if (zone.IsNull() || registry.IsNull())
        return false;
    // Without the HasVehicles test an empty registry would give 0 >= 0 and count as complete. Only
    // numbers are compared: with 2 vehicles registered, 1 pass gives false and 2 give true.
    return registry->HasVehicles() && zone->PassedCount() >= registry->VehicleCount();
}

Ref<VehicleBody> VehicleTriggerZone::FindVehicle(Ref<ME::Collider> collider)
{
    if (!IsAlive(collider.Get()))
        return nullptr;
    // The collider's own object is tried first; the climb is needed only for colliders on other
    // objects of the vehicle.
    Ref<VehicleBody> vehicle = collider->GetComponent<VehicleBody>();
    if (IsAlive(vehicle.Get()))
        return vehicle;
    Ref<ME::Transform> reached = collider->get_transform()->get_parent();
    if (reached.IsNull())
        return nullptr;
    // A wheel or a part under the vehicle: climb while the object reached is part of a vehicle and
    // has a parent.
    for (Ref<ME::Transform> parent = reached->get_parent();
         !parent.IsNull() && reached->get_gameObject()->get_layer() == GameLayers::kVehicleLayer;
         parent = reached->get_parent())
        reached = parent;
    // The climb ends at the first ancestor off the vehicle layer, or at the root. Searching
    // downwards from there can find a body on another branch than the wheel that touched the zone.
    vehicle = reached->GetComponentInChildren<VehicleBody>();
    return IsAlive(vehicle.Get()) ? vehicle : nullptr;
}

void VehicleTriggerZone::OnTriggerEnter(Ref<ME::Collider> collider)
{
    Ref<VehicleBody> vehicle = FindVehicle(collider);
    if (!vehicle.IsNull())
        RegisterVehicle(vehicle);
}

void VehicleTriggerZone::RegisterVehicle(Ref<VehicleBody> vehicle)
{
    // A wrecked vehicle passes only if it is marked to count when wrecked.
    if (!IsAlive(vehicle.Get()) || (vehicle->IsWrecked() && !vehicle->get_countsWhenWrecked()))
        return;
    // Several colliders of one vehicle can each trigger an entry; only the first gets past this
    // check until ResetPassed.
    for (const Ref<VehicleBody>& passed : *passedVehicles)
        if (passed.Get() == vehicle.Get())
            return;
    // Recorded before the event, so a handler already finds this vehicle in the passed count, and
    // a nested call for the same vehicle returns early.
    passedVehicles->Add(vehicle);
    VehicleEntered.Raise(vehicle);
    // The effect is optional and appears at the zone's position, unrotated, not at the vehicle's.
    if (IsAlive(effectPrefab.Get()))
        ME::Object::ObjectInstantiateAt(Ref<ME::Object>(effectPrefab.Get()), get_transform()->get_position(),
                                        ME::QuaternionIdentity());
    Ref<System::String> sound;
    // A goal plays the vehicle's own goal sound and does not fall back to soundId: without a live
    // VehicleSound it stays silent.
    if (IsGoal())
    {
        Ref<VehicleSound> vehicleSound = vehicle->GetComponent<VehicleSound>();
        if (IsAlive(vehicleSound.Get()))
            sound = vehicleSound->get_goalSound();
    }
    else if (!System::String::IsNullOrEmpty(soundId))
    {
        sound = soundId;
    }
    // Stored data leaves a sound it has none of empty.
    if (!System::String::IsNullOrEmpty(sound) && IsAlive(sounds.Get()))
        sounds->Play(sound);
    NotifyChanged();
}

// --- Views ---

Ref<Tarnwell::DependencySet> ZoneReachedView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    // The base view's dependencies are combined in, since this override replaces its declaration.
    return Combine2(Inject<VehicleTriggerZone>(self, zone), UIView::DeclareDependencies());
}

void ZoneReachedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Without a live zone the visibility stays as it was.
    if (IsAlive(zone.Get()))
        SetVisible(Tarnwell::OptionalBool::Of(zone->PassedCount() > 0));
}

Ref<Tarnwell::DependencySet> ZoneCompleteView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Inject<VehicleTriggerZone>(self, zone), Inject<VehicleRegistry>(self, vehicleRegistry),
                    UIView::DeclareDependencies());
}

void ZoneCompleteView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // A missing registry gives false here, which hides the view instead of leaving it unchanged.
    if (IsAlive(zone.Get()))
        SetVisible(Tarnwell::OptionalBool::Of(VehicleTriggerZone::AllVehiclesPassed(zone, vehicleRegistry)));
}

Ref<Tarnwell::DependencySet> TutorialFlagView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<TutorialFlagSource>(self, tutorial), UIView::DeclareDependencies());
}

void TutorialFlagView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (IsAlive(tutorial.Get()))
        SetVisible(Tarnwell::OptionalBool::Of(tutorial->get_Flag()));
}

// --- The zone list and the clear-bridge action ---

namespace
{
Ref<System::Collections::IEnumerator> ZoneListSetUp(Ref<VehicleTriggerZoneList> list)
{
    // The empty set gives the routine a first step, so the search runs when it is resumed, not
    // while dependencies are being declared.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    list->CollectZones();
}
} // namespace

Ref<Tarnwell::DependencySet> VehicleTriggerZoneList::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&ZoneListSetUp>(Ref<VehicleTriggerZoneList>(this)).GetObject());
}

void VehicleTriggerZoneList::CollectZones()
{
    // A snapshot: zones created later are not in the array until this runs again.
    zones = ME::Object::FindObjectsOfType<VehicleTriggerZone>();
}

Ref<Tarnwell::DependencySet> ClearBridgeAction::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<BuildingController>(self, building), CachedComponentBehaviour::DeclareDependencies());
}

void ClearBridgeAction::Run()
{
    // Does nothing once the building controller is gone.
    if (IsAlive(building.Get()))
        building->RemoveAllLinks();
}

} // namespace Game
