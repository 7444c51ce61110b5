/*
 * Spawns the level's vehicles when the state machine enters driving and removes them on the way
 * back to building, into a pause or before a restart. Enabling names the entries, registers the
 * transition listeners and, once the selected level is ready, picks the entry that fits its theme.
 * A start runs a coroutine over three fixed steps, whose end raises VehiclesSpawned and reports
 * the run. The handlers read from spawnRoutine and spawnPending whether a spawn is under way or
 * has ever finished, so whatever ends the coroutine has to reset spawnRoutine.
 */
#include "Game/Vehicles/VehicleRegistry.h"

#include "Game/Levels/Run/AirTimeTracker.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/GameLayers.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/SelectedLevel.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleBridgeMass.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/WheelCollider.h"

#include <algorithm>
#include <limits>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;

namespace
{
struct Transition
{
    LevelState from;
    LevelState to;
};

// A restart (4 -> 4) and a new run from the result (6 -> 4) stop before they start again.
constexpr Transition kStartTransitions[] = {
    {LevelState::Driving, LevelState::Driving}, {LevelState::StartDriving, LevelState::Driving},
    {LevelState::Building, LevelState::Driving}, {LevelState::Paused, LevelState::Driving},
    {LevelState::Result, LevelState::Driving},
};
// The restarts stand in both tables, so both handlers run for them. With the start first, the stop
// would end the coroutine just begun and the run would have no vehicles. Driving to Result is in
// neither table: the vehicles stay through the result.
constexpr Transition kStopTransitions[] = {
    {LevelState::Driving, LevelState::Building}, {LevelState::Driving, LevelState::Driving},
    {LevelState::Driving, LevelState::Paused},   {LevelState::Result, LevelState::Building},
    {LevelState::Result, LevelState::Driving},
};

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

VehicleRegistry::VehicleRegistry()
    : InjectableBehaviour()
{
    // One per level scene: found first by every wheel's lookup.
    isSingleton = true;
    entries = Ref<EntryArray>(EntryArray::New(kEntrySlots));
    for (Ref<VehicleSpawnEntry>& entry : *entries)
        entry = SR::New<VehicleSpawnEntry>();
    // DespawnAll and VehicleCount use the list without a null check, even before the first spawn.
    vehicles = SR::New<VehicleList>();
}

Ref<Tarnwell::DependencySet> VehicleRegistry::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine4(Inject<LevelStateMachine>(self, stateMachine, nullptr, false, false),
                    Inject<ISelectedLevel>(self, levels, nullptr, false, false),
                    Inject<Online::AnalyticsEventReporter>(self, analytics, nullptr, false, false), Empty());
}

void VehicleRegistry::OnEnableEx()
{
    const int32_t count = entries.IsNull() ? 0 : entries->GetLength();
    // Runs parallel to entries by index. An entry renamed later keeps its old name in the theme
    // match until the next enable.
    entryNames = Ref<NameArray>(NameArray::New(count));
    for (int32_t i = 0; i < count; ++i)
        (*entryNames)[i] = EntryName((*entries)[i]);
    // Registering twice is ignored by the state machine.
    RegisterCallbacks();
    // Selects again now that the names exist: SelectIndexForTheme returns 0 as long as entryNames
    // is null.
    OnDependenciesChanged();
}

// The new index counts from the next SpawnVehicles; vehicles already standing are not replaced.
void VehicleRegistry::OnDependenciesChanged()
{
    if (!levels.IsNull() && levels->get_IsReady())
        selectedIndex = SelectIndexForTheme();
}

// The listeners outlast a disable and are removed here, so a second enable registers them again.
void VehicleRegistry::OnDestroyEx()
{
    RemoveCallbacks();
}

void VehicleRegistry::Start()
{
    InjectableBehaviour::Start();
    if (entries.IsNull())
        return;
    // Preloads each set with a prefab, not just the selected one, since the index can still change
    // with the selected level.
    for (const Ref<VehicleSpawnEntry>& entry : *entries)
        if (HasPrefab(entry))
            Tarnwell::ObjectSpawner::Preload(entry->prefab);
}

void VehicleRegistry::RegisterCallbacks()
{
    if (!IsAlive(stateMachine.Get()))
        return;
    Ref<VehicleRegistry> self(this);
    Ref<StateTransitionCallback> started = StateTransitionCallback::Bind<&VehicleRegistry::OnDrivingStarted>(self);
    Ref<StateTransitionCallback> stopped = StateTransitionCallback::Bind<&VehicleRegistry::OnDrivingStopped>(self);
    for (const Transition& t : kStartTransitions)
        stateMachine->AddTransitionListener(SR::New<StateTransitionListener>(t.from, t.to, started, kStartPriority));
    for (const Transition& t : kStopTransitions)
        stateMachine->AddTransitionListener(SR::New<StateTransitionListener>(t.from, t.to, stopped, kStopPriority));
}

// The delegates are built anew, so the removal depends on the state machine matching them by
// target and method, not by object identity.
void VehicleRegistry::RemoveCallbacks()
{
    if (!IsAlive(stateMachine.Get()))
        return;
    Ref<VehicleRegistry> self(this);
    stateMachine->RemoveTransitionListener(StateTransitionCallback::Bind<&VehicleRegistry::OnDrivingStarted>(self));
    stateMachine->RemoveTransitionListener(StateTransitionCallback::Bind<&VehicleRegistry::OnDrivingStopped>(self));
}

void VehicleRegistry::OnDrivingStarted()
{
    // A routine still under way finishes the spawn itself; a second one would interleave its
    // spawns and despawns with the first.
    if (!spawnRoutine.IsNull())
        return;
    DespawnAll();
    spawnRoutine = StartCoroutine(SpawnRoutine(Ref<VehicleRegistry>(this)));
}

void VehicleRegistry::OnDrivingStopped()
{
    // Before the first run nothing is spawned; a stop while the first spawn still runs ends it,
    // or its vehicles would appear after the run.
    if (spawnPending && spawnRoutine.IsNull())
        return;
    if (!spawnRoutine.IsNull())
    {
        StopCoroutine(spawnRoutine);
        // Without this reset the next OnDrivingStarted would take the ended routine for a running
        // one and spawn nothing.
        spawnRoutine = nullptr;
    }
    // The list is emptied before the notification, so HasVehicles is already false for whoever
    // reads it then.
    DespawnAll();
    NotifyChanged();
}

Ref<System::Collections::IEnumerator> VehicleRegistry::SpawnRoutine(Ref<VehicleRegistry> registry)
{
    // Nothing is spawned before this first wait, so OnDrivingStarted has stored the coroutine in
    // spawnRoutine before the end of this body sets it back to null.
    co_yield SR::New<ME::WaitForFixedUpdate>();
    registry->SpawnVehicles();
    co_yield SR::New<ME::WaitForFixedUpdate>();
    registry->DespawnAll();
    co_yield SR::New<ME::WaitForFixedUpdate>();
    registry->SpawnVehicles();
    // Both fields are settled before the event. A handler that leads to a stop then finds a
    // finished spawn and despawns it, instead of stopping the coroutine it is called from.
    registry->spawnPending = false;
    registry->spawnRoutine = nullptr;
    // Handlers get the registry's own list, which the next DespawnAll empties, so one that needs
    // the vehicles for longer has to copy it. The list is empty when the set has no prefab.
    if (registry->VehiclesSpawned.HasSubscribers())
        registry->VehiclesSpawned.Raise(registry->vehicles);
    if (!registry->analytics.IsNull())
        registry->analytics->ReportRunStart(registry->levels.IsNull() ? nullptr
                                                                      : registry->levels->get_SelectedLevelId());
    registry->NotifyChanged();
    SR::RuntimeApiCollect();
}

void VehicleRegistry::DespawnAll()
{
    // The list holds the VehicleBody, which may sit on a child, while the pool handed out the
    // whole object; hence the way up to the root. This needs the spawned object to stay
    // unparented. Vehicles already destroyed are skipped and just leave the list.
    for (const Ref<VehicleBody>& vehicle : *vehicles)
        if (IsAlive(vehicle.Get()))
            Tarnwell::ObjectSpawner::Despawn(vehicle->get_transform()->get_root()->get_gameObject());
    vehicles->Clear();
}

void VehicleRegistry::SpawnVehicles()
{
    Vector3 point;
    Vector3 direction;
    FindSpawnGround(point, direction);
    // Drops the references without despawning. SpawnRoutine relies on a DespawnAll before each
    // call, or the old vehicles would stay in the scene with nothing left to remove them.
    vehicles->Clear();
    currentEntry = entries.IsNull() || selectedIndex < 0 || selectedIndex >= entries->GetLength()
                       ? nullptr
                       : (*entries)[selectedIndex];
    // An empty slot (the default entries are three) spawns nothing rather than failing on each
    // vehicle.
    if (!HasPrefab(currentEntry))
    {
        if (!noPrefabReported)
            ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kNoPrefab)), Ref<ME::Object>(this));
        noPrefabReported = true;
        return;
    }
    // GridToWorld gives positions, so the world position of grid (0, 0) is subtracted to leave
    // pure distances. If grid x mapped to 10 + 2x, a spacing of 3 would give 16 - 10 = 6 world
    // units.
    const Vector3 origin = GridMath::GridToWorld(0.0f, 0.0f);
    const Vector3 offset = GridMath::GridToWorld(spawnOffset) - origin;
    const float step = (GridMath::GridToWorld(currentEntry->spacing, 0.0f) - origin).x;
    const Vector3 base = point + offset;
    // The prefabs face -x, so on level ground, where direction is (-1, 0, 0), the rotation is the
    // identity.
    const ME::Quaternion rotation = ME::Quaternion::FromToRotation(Vector3{-1.0f, 0.0f, 0.0f}, direction);
    Vector3 along{0.0f, 0.0f, 0.0f};
    // Vehicle i stands i steps along the tangent: two vehicles with spacing 3 stand 0 and 3 grid
    // units from the base. The line is straight from the one ground hit; no further ray is cast
    // per vehicle. A count of 0 spawns none.
    for (int32_t i = 0; i < currentEntry->count; ++i)
    {
        SpawnVehicle(currentEntry, base + along, rotation);
        along = along + direction * step;
    }
}

void VehicleRegistry::FindSpawnGround(Vector3& point, Vector3& direction)
{
    point = GetSpawnPoint();
    direction = Vector3{-1.0f, 0.0f, 0.0f};
    ME::RaycastHit hit;
    constexpr int32_t groundMask = 1 << GameLayers::kLevelLayer;
    if (ME::Physics::Raycast(point, Vector3{0.0f, -1.0f, 0.0f}, hit, ME::Physics::kInfinity, groundMask))
    {
        point = hit.get_point();
        const Vector3 normal = hit.get_normal();
        // The normal turned a quarter turn in the xy plane: (0, 1) gives (-1, 0), and a slope with
        // normal (0.6, 0.8) gives (-0.8, 0.6), uphill towards -x.
        direction = Vector3{-normal.y, normal.x, 0.0f};
        return;
    }
    ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kNoGround)), Ref<ME::Object>(this));
}

// Without the named object the world origin serves as the point, and the ground ray starts there.
Vector3 VehicleRegistry::GetSpawnPoint()
{
    Ref<ME::GameObject> point = ME::GameObject::Find(Text(kSpawnPointName));
    if (!IsAlive(point.Get()))
        return Vector3{0.0f, 0.0f, 0.0f};
    return point->get_transform()->get_position();
}

void VehicleRegistry::SpawnVehicle(Ref<VehicleSpawnEntry> entry, Vector3 position, ME::Quaternion rotation)
{
    // Up to here the position is a point on the ground line; from here on it is where the prefab's
    // root goes.
    position = ComputeSpawnPosition(entry->prefab, position);
    Ref<ME::GameObject> spawned = Tarnwell::ObjectSpawner::Spawn(entry->prefab, position, rotation);
    if (!IsAlive(spawned.Get()))
        return;
    Ref<VehicleBody> vehicle = spawned->GetComponentInChildren<VehicleBody>();
    if (!IsAlive(vehicle.Get()))
        return;
    Ref<VehicleBridgeMass> mass = spawned->GetComponent<VehicleBridgeMass>();
    // The divisor is the number of entry slots, not of spawned vehicles: with three slots, a mass
    // of 30 gives 30 / 3 * 2 = 20. entries is not null here, since SpawnVehicles took the entry
    // from it.
    if (IsAlive(mass.Get()))
        vehicle->bridgeInteractionMass = mass->mass / static_cast<float>(entries->GetLength()) * 2.0f;
    // What every vehicle carries during a run. A pooled vehicle comes back with it already.
    if (!IsAlive(vehicle->GetComponent<AirTimeTracker>().Get()))
        vehicle->get_gameObject()->AddComponent(SR::TypeOf<AirTimeTracker>());
    vehicles->Add(vehicle);
}

// Measures the prefab, not an instance, so the height is known before spawning. Wheel positions
// and scales are local ones, so the result holds for wheels directly under the root; offsets or
// scales of objects in between are not counted.
Vector3 VehicleRegistry::ComputeSpawnPosition(Ref<ME::GameObject> prefab, Vector3 position)
{
    const float rootScale = prefab->get_transform()->get_localScale().y;
    float lowest = std::numeric_limits<float>::max();
    bool anyWheel = false;
    Ref<System::TypeArrayOf<VehicleWheel>> wheels = prefab->GetComponentsInChildren<VehicleWheel>(true);
    for (const Ref<VehicleWheel>& wheel : *wheels)
    {
        Ref<ME::Transform> transform = wheel->get_transform();
        float centre = 0.0f;
        float radius = 0.0f;
        Ref<ME::CapsuleCollider> capsule = wheel->GetComponent<ME::CapsuleCollider>();
        Ref<ME::WheelCollider> wheelCollider = wheel->GetComponent<ME::WheelCollider>();
        // An enabled capsule wins over a wheel collider. With neither, centre and radius stay 0
        // and the wheel counts as a point at its own position.
        if (IsAlive(capsule.Get()) && capsule->get_enabled())
        {
            centre = capsule->get_center().y;
            radius = capsule->get_radius();
        }
        else if (IsAlive(wheelCollider.Get()))
        {
            centre = wheelCollider->get_center().y;
            radius = wheelCollider->get_radius();
        }
        const float scale = transform->get_localScale().y;
        lowest = std::min(lowest, transform->get_localPosition().y + scale * centre - scale * radius);
        anyWheel = true;
    }
    // A prefab without wheels stands with its root the clearance above the point.
    if (!anyWheel)
        lowest = 0.0f;
    // For a ground height of 2, root scale 1 and a wheel at -0.1 with radius 0.4, lowest is -0.5
    // and the root goes to 2 + 0.5 + 0.3 = 2.8. The wheel's underside is then at 2.3, the
    // clearance above the ground.
    return Vector3{position.x, position.y - rootScale * lowest + kWheelClearance, position.z};
}

// A missing prefab outweighs a given name: such an entry is called "(empty)" even if its name is
// set.
Ref<System::String> VehicleRegistry::EntryName(Ref<VehicleSpawnEntry> entry)
{
    if (!HasPrefab(entry))
        return Text(kEmptyEntryName);
    if (!System::String::IsNullOrEmpty(entry->name))
        return entry->name;
    return entry->prefab->get_name();
}

// The match is exact, including case. A missing level, name or theme matches nothing, which leaves
// the choice to the fallback in SelectIndexForTheme.
bool VehicleRegistry::MatchesSelectedTheme(Ref<System::String> name)
{
    if (levels.IsNull() || name.IsNull())
        return false;
    Ref<System::String> theme = levels->get_SelectedThemeKey();
    return !theme.IsNull() && name->Equals(theme.Get());
}

// With the entries (no prefab), "A", "B", the theme "B" gives 2 and an unknown theme gives 1. If
// no entry has a prefab the result is 0, which SpawnVehicles then turns down with its warning.
int32_t VehicleRegistry::SelectIndexForTheme()
{
    if (entries.IsNull() || entryNames.IsNull())
        return 0;
    int32_t firstWithPrefab = -1;
    const int32_t count = std::min(entries->GetLength(), entryNames->GetLength());
    for (int32_t i = 0; i < count; ++i)
    {
        if (!HasPrefab((*entries)[i]))
            continue;
        if (firstWithPrefab < 0)
            firstWithPrefab = i;
        if (MatchesSelectedTheme((*entryNames)[i]))
            return i;
    }
    return std::max(firstWithPrefab, 0);
}

// Preloading, naming, selection and spawning share this test, so an empty slot is passed over
// alike in each.
bool VehicleRegistry::HasPrefab(const Ref<VehicleSpawnEntry>& entry)
{
    return !entry.IsNull() && IsAlive(entry->prefab.Get());
}

} // namespace Game
