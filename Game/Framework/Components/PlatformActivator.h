#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

// Brings a scene's service prefabs to life when it is enabled: each entry's prefab is spawned under
// the activator, unless the current platform is excluded by the prefab's PlatformExclusion or an
// object of the prefab's run-time name exists already, and an entry may hold the pass until every
// task of its new object has finished. The pass is one routine inside one injection batch scope,
// so the spawned objects' components are injected together when it ends. The activator is also a
// service source: lookups that reach its parent level find the components of what it spawned.
// Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// What the pass does after spawning an entry's prefab.
enum class PlatformActivationMode : int32_t
{
    Spawn = 0,
    // Waits until every task of the new object has completed or failed.
    SpawnAndWaitForTasks = 1,
    SpawnWithoutWaiting = 2,
};
MIREL_ENUM(PlatformActivationMode, "Tarnwell", "PlatformActivationMode")
MIREL_ENUM_VALUES(PlatformActivationMode, {"Spawn", PlatformActivationMode::Spawn},
                  {"SpawnAndWaitForTasks", PlatformActivationMode::SpawnAndWaitForTasks},
                  {"SpawnWithoutWaiting", PlatformActivationMode::SpawnWithoutWaiting})

// One prefab of an activator's list, stored in the scene.
class PlatformActivationEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlatformActivationEntry, System::Object, "Tarnwell", "PlatformActivationEntry")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    PlatformActivationEntry() = default;
    // The form older data converts to: spawn without waiting.
    explicit PlatformActivationEntry(Ref<MirelEngine::GameObject> prefab);

    MIREL_FIELD(PlatformActivationMode, mode) = PlatformActivationMode::Spawn;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
    MIREL_FIELD_F(Ref<Game::PlatformExclusion>, platformExclusion, Mirel::ScriptRuntime::kFieldPrivate);

    // The prefab's exclusion, added to the prefab when it has none (a new one excludes nothing) and
    // kept from then on; null without a prefab.
    Ref<Game::PlatformExclusion> GetPlatformExclusion();
    MIREL_METHOD(GetPlatformExclusion)
};

class PlatformActivator final : public MirelEngine::MonoBehaviour, public IServiceSource
{
    MIREL_CLASS(PlatformActivator, MirelEngine::MonoBehaviour, "Tarnwell", "PlatformActivator")
    MIREL_IMPLEMENTS(IServiceSource)

    using PrefabList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<PlatformActivationEntry>>;
    using InstanceArray = System::TypeArrayOf<MirelEngine::Transform>;

    static constexpr const char* kLegacyDataText = "PlatformActivator: converting the legacy prefab list";
    // Followed by the activator's game object name.
    static constexpr const char* kMissingEntryWarning = "PlatformActivator: a missing entry on ";
    // Followed by the prefab's name.
    static constexpr const char* kSpawnText = "PlatformActivator: activating ";
    // After the activator's game object name.
    static constexpr const char* kPassEndText = ": platform activation finished";

    MIREL_FIELD(bool, logProgress) = false;
    MIREL_FIELD(Ref<PrefabList>, legacyPrefabs);
    MIREL_FIELD(Ref<EntryArray>, entries);
    // One slot per entry, the instance the last pass spawned for it.
    MIREL_FIELD_F(Ref<InstanceArray>, instances, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, parentCached, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<MirelEngine::Transform>, cachedParent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ServiceCandidates>, cachedCandidates, Mirel::ScriptRuntime::kFieldPrivate);
    // Set by every spawn and never cleared, so candidates are gathered anew once anything spawned.
    MIREL_FIELD_F(bool, instancesChanged, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The passes started so far, and whether the latest one holds its batch scope. A pass stopped
    // with its object never finishes, so the disable message leaves the scope for it; otherwise
    // every later injection would wait for that scope.
    MIREL_FIELD_F(int32_t, passCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, batchScopeOpen, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // The components of the spawned objects and their active children, for lookups at the
    // activator's parent level; null for any other level.
    Ref<ServiceCandidates> GetCandidates(Ref<MirelEngine::Transform> level) override;
    Ref<InstanceArray> Instances() const { return instances; }
    MIREL_METHOD(GetCandidates)
    MIREL_METHOD(Instances)

private:
    static Ref<System::Collections::IEnumerator> Activate(Ref<PlatformActivator> self);
    // Spawns the entry at the index unless it is skipped; the new object, or null.
    Ref<MirelEngine::GameObject> SpawnEntry(int32_t index);
    // Leaves the batch scope when the pass of that number still holds it.
    void LeaveBatchScope(int32_t pass);
};

} // namespace Tarnwell
