#pragma once

#include "Game/Bridge/Parts/BridgeContactDamping.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Progress/SelectedLevel.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehiclesSpawnedSource.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"

// The one component of a level scene that owns the level's vehicles: it spawns the selected
// vehicle set whenever driving starts (lined up on the ground below the spawn point, along the
// ground), removes the vehicles when driving stops and raises VehiclesSpawned once a spawn is
// complete. It also carries the traction settings every wheel reads and the damping the deck
// links read of a wheel's contact. Main thread.

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One vehicle set of the level: its prefab, how many are spawned and how far apart.
class VehicleSpawnEntry final : public System::Object
{
    MIREL_CLASS(VehicleSpawnEntry, System::Object, "Game", "VehicleSpawnEntry")
    // Stored with the scene: the sets are filled in the level's content.
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    MIREL_FIELD_F(Ref<System::String>, name, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"If no name is given, the prefab's name will be used.">);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
    // Grid units between consecutive vehicles.
    MIREL_FIELD(float, spacing) = 3.0f;
    MIREL_FIELD(int32_t, count) = 2;
};

using VehicleList = System::Collections::Generic::List<Ref<VehicleBody>>;
using VehiclesSpawnedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<VehicleList>)>;
using VehiclesSpawnedEvent = Mirel::ScriptRuntime::Event<void(Ref<VehicleList>)>;

class VehicleRegistry : public Tarnwell::InjectableBehaviour,
                        public IBridgeContactDamping,
                        public IVehiclesSpawnedSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleRegistry, Tarnwell::InjectableBehaviour, "Game", "VehicleRegistry")
    MIREL_IMPLEMENTS(IBridgeContactDamping)
    MIREL_IMPLEMENTS(IVehiclesSpawnedSource)
    VehicleRegistry();

    using EntryArray = System::TypeArrayOf<VehicleSpawnEntry>;
    using NameArray = System::TypeArrayOf<System::String>;

    // The scene object the vehicles are lined up below; the ground they stand on is on the level
    // layer.
    static constexpr const char* kSpawnPointName = "VehicleSpawnPoint";
    static constexpr const char* kEmptyEntryName = "(empty)";
    static constexpr const char* kNoGround = "No ground below the vehicle spawn point; the vehicles stand at the point";
    static constexpr const char* kNoPrefab = "The vehicle set to spawn has no prefab; no vehicles are spawned";
    static constexpr int32_t kEntrySlots = 3;
    // Above the ground point, the lowest wheel's rest height.
    static constexpr float kWheelClearance = 0.3f;
    static constexpr int32_t kStartPriority = 5;
    static constexpr int32_t kStopPriority = -5;

    MIREL_FIELD(Ref<EntryArray>, entries);
    MIREL_FIELD(Ref<VehicleSpawnEntry>, currentEntry);
    // Damping gain of a wheel's normal speed on a deck link.
    MIREL_FIELD(float, bridgeContactDamping) = 15.0f;
    // Local speed, grid units per second, from which braking gets the full grip.
    MIREL_FIELD(float, brakeGripSpeed) = 3.0f;
    // Traction multiplier of every wheel.
    MIREL_FIELD(float, grip) = 10.0f;
    // Factor on a deck link's support force in a wheel's traction estimate.
    MIREL_FIELD(float, bridgeNormalFactor) = 1.0f;
    // In spawn order.
    MIREL_FIELD(Ref<VehicleList>, vehicles);
    MIREL_FIELD(int32_t, selectedIndex) = 0;
    MIREL_FIELD(Ref<NameArray>, entryNames);
    // Grid units from the ground point to the first vehicle.
    MIREL_FIELD(MirelEngine::Vector2, spawnOffset) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);
    MIREL_FIELD(Ref<ISelectedLevel>, levels);
    MIREL_FIELD(Ref<Online::AnalyticsEventReporter>, analytics);
    MIREL_FIELD(bool, debugChooserAllowed) = false;
    MIREL_FIELD(bool, debugChooserOpen) = true;
    MIREL_FIELD(Ref<MirelEngine::Coroutine>, spawnRoutine);
    // No spawn routine has completed yet.
    MIREL_FIELD(bool, spawnPending) = true;
    MIREL_FIELD_F(VehiclesSpawnedEvent, VehiclesSpawned, Mirel::ScriptRuntime::kFieldPrivate);
    // The missing prefab is reported once.
    MIREL_FIELD_F(bool, noPrefabReported, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void add_VehiclesSpawned(Ref<VehiclesSpawnedHandler> handler) override { VehiclesSpawned += handler.Get(); }
    void remove_VehiclesSpawned(Ref<VehiclesSpawnedHandler> handler) override { VehiclesSpawned -= handler.Get(); }
    MIREL_METHOD(add_VehiclesSpawned)
    MIREL_METHOD(remove_VehiclesSpawned)

    bool HasVehicles() { return VehicleCount() > 0; }
    int32_t VehicleCount() { return vehicles->Count(); }
    MIREL_METHOD(HasVehicles)
    MIREL_METHOD(VehicleCount)

    float get_bridgeContactDamping() override { return bridgeContactDamping; }
    MIREL_METHOD(get_bridgeContactDamping)

    // The state machine, the selected level and the analytics reporter, each optional: a scene
    // without the level flow still has the traction settings.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The entry names, and the start and stop callbacks on the state machine.
    void OnEnableEx() override;
    MIREL_METHOD(OnEnableEx)
    // A change of the selected level selects the set of its theme.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)
    // Every entry's prefab preloaded into its pool.
    void Start();
    MIREL_METHOD(Start)

    void OnDrivingStarted();
    void OnDrivingStopped();
    MIREL_METHOD(OnDrivingStarted)
    MIREL_METHOD(OnDrivingStopped)

    void SpawnVehicles();
    void DespawnAll();
    void SpawnVehicle(Ref<VehicleSpawnEntry> entry, MirelEngine::Vector3 position, MirelEngine::Quaternion rotation);
    // Where the prefab's root goes for its lowest wheel to rest the clearance above the point.
    static MirelEngine::Vector3 ComputeSpawnPosition(Ref<MirelEngine::GameObject> prefab,
                                                     MirelEngine::Vector3 position);
    // The ground below the spawn point and the ground's forward tangent; the point itself and -x
    // without ground.
    void FindSpawnGround(MirelEngine::Vector3& point, MirelEngine::Vector3& direction);
    static MirelEngine::Vector3 GetSpawnPoint();
    MIREL_METHOD(SpawnVehicles)
    MIREL_METHOD(DespawnAll)
    MIREL_METHOD(SpawnVehicle)
    MIREL_METHOD(ComputeSpawnPosition)
    MIREL_METHOD(GetSpawnPoint)

    static Ref<System::String> EntryName(Ref<VehicleSpawnEntry> entry);
    bool MatchesSelectedTheme(Ref<System::String> name);
    MIREL_METHOD(EntryName)
    MIREL_METHOD(MatchesSelectedTheme)
    // The index of the first set with a prefab whose name is the selected level's theme, else of
    // the first set with a prefab, else 0.
    int32_t SelectIndexForTheme();
    MIREL_METHOD(SelectIndexForTheme)

    // Spawns, clears and spawns again, one fixed step apart, then tells the listeners.
    static Ref<System::Collections::IEnumerator> SpawnRoutine(Ref<VehicleRegistry> registry);

private:
    void RegisterCallbacks();
    void RemoveCallbacks();
    static bool HasPrefab(const Ref<VehicleSpawnEntry>& entry);
};

} // namespace Game
