#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Collections/ManagedStack.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

// The pool of the framework's own spawning (GameObjectHelpers): a prefab that carries a Poolable
// has its parked instances under one pool object, itself under one of two hidden, inactive roots
// (one that goes with the scene, one kept across scene loads). Spawning takes the most recently
// parked instance back or copies the prefab; destroying a hierarchy returns every pooled instance
// in it to its pool, deepest first, and destroys the rest at once. On reuse the pool replays the
// engine's Awake, on return its OnDestroy; a generation number on every instance, incremented at
// each return, lets holders of references notice reuse (PoolableRef). With the saved pooling
// switch off the same calls copy and destroy plainly. All state is static. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class Poolable;

// One Poolable of a hierarchy being destroyed, with its depth below the destroyed root and its
// generation when the destruction began.
struct DestroyHelper
{
    MIREL_VALUE_TYPE(DestroyHelper, "Tarnwell", "DestroyHelper")
    MIREL_FIELD(Ref<Poolable>, poolable);
    // Parent steps from the poolable's transform up to the root; 0 for the root itself.
    MIREL_FIELD(int32_t, depth);
    MIREL_FIELD(int32_t, generationAtStart);

    static DestroyHelper Make(Ref<Poolable> poolable, Ref<MirelEngine::Transform> root);
};

class Poolable : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Poolable, MirelEngine::MonoBehaviour, "Tarnwell", "Poolable")

    using PoolParents = System::Collections::Generic::Dictionary<Ref<Poolable>, Ref<MirelEngine::Transform>>;
    using DepthComparison = Mirel::ScriptRuntime::Delegate<int32_t(DestroyHelper, DestroyHelper)>;
    using BehaviourList = System::Collections::Generic::List<Ref<MirelEngine::MonoBehaviour>>;
    using BehaviourListPool = System::Collections::Generic::Stack<Ref<BehaviourList>>;
    using PoolableList = System::Collections::Generic::List<Ref<Poolable>>;
    using PoolableListPool = System::Collections::Generic::Stack<Ref<PoolableList>>;
    static constexpr const char* kComponentMenu = "Tarnwell/Poolable";

    // Settings, edited on the prefab.
    MIREL_FIELD(bool, persistentPool) = false;
    // Most instances kept parked; 0 or less: no limit.
    MIREL_FIELD(int32_t, maxPooled) = 0;
    MIREL_FIELD(int32_t, prewarmCount) = 0;
    MIREL_FIELD(bool, prewarmOnFirstUse) = true;
    MIREL_FIELD(bool, sendLifecycleMessages) = true;
    MIREL_FIELD(bool, sendSpawnMessages) = false;
    // State of an instance: not stored, so a copy starts without its template's.
    MIREL_FIELD_F(bool, hasWoken, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, hasEnded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, despawnAnnounced, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The prefab's Poolable on an instance; null on the prefab and on plain copies.
    MIREL_FIELD_F(Ref<Poolable>, sourcePrefab, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, serial, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, generation, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    int32_t get_serial() const { return serial; }
    int32_t get_generation() const { return generation; }
    void set_generation(int32_t value) { generation = value; }
    MIREL_METHOD(get_serial)
    MIREL_METHOD(get_generation)
    MIREL_METHOD(set_generation)

    // Every delivery, the engine's and the pool's, is recorded on the instance.
    void Awake();
    void OnDestroy();
    // The spawn and despawn messages (FrameworkNames::kPoolableSpawnMessage, kPoolableDespawnMessage).
    void OnPoolableSpawn() { despawnAnnounced = false; }
    void OnPoolableDespawn() { despawnAnnounced = true; }
    MIREL_METHOD(OnPoolableSpawn)
    MIREL_METHOD(OnPoolableDespawn)

    // A copy of the prefab at the prefab's local position and world rotation; a null prefab raises
    // ArgumentNullException.
    static Ref<MirelEngine::GameObject> Instantiate(Ref<MirelEngine::GameObject> prefab);
    static Ref<MirelEngine::GameObject> Instantiate(Ref<MirelEngine::GameObject> prefab,
                                                    const MirelEngine::Vector3& position,
                                                    const MirelEngine::Quaternion& rotation);
    // Pool-aware destroy of a whole hierarchy; nothing for a null or destroyed object.
    static void Destroy(Ref<MirelEngine::GameObject> object);
    // Deactivates now; Destroy runs when the deferred call queue next runs, after every other call,
    // unless a pooled instance went back to its pool in between.
    static void DestroyDeferred(Ref<MirelEngine::GameObject> object);
    static void Preload(Ref<MirelEngine::GameObject> prefab);
    static bool get_PoolingEnabled();
    static Ref<MirelEngine::Transform> GetPoolParent(Ref<Poolable> prefabPoolable);
    // Copies a template made by hand into the prefab's pool's bookkeeping (source and serial).
    static void RegisterInstance(Ref<MirelEngine::GameObject> prefab, Ref<MirelEngine::GameObject> copy);
    static bool IsPooledInstance(Ref<Poolable> poolable);
    static Ref<Poolable> GetPooledInstance(Ref<MirelEngine::GameObject> object);
    static void SetActiveIfChanged(Ref<MirelEngine::GameObject> object, bool active);
    static bool IsActiveSelf(Ref<MirelEngine::GameObject> object);
    static int32_t CompareDepth(DestroyHelper a, DestroyHelper b) { return b.depth - a.depth; }
    MIREL_METHOD_SIG(Instantiate, Ref<MirelEngine::GameObject> (*)(Ref<MirelEngine::GameObject>))
    MIREL_METHOD(Destroy)
    MIREL_METHOD(DestroyDeferred)
    MIREL_METHOD(Preload)
    MIREL_METHOD(get_PoolingEnabled)
    MIREL_METHOD(GetPoolParent)
    MIREL_METHOD(RegisterInstance)
    MIREL_METHOD(IsPooledInstance)
    MIREL_METHOD(GetPooledInstance)
    MIREL_METHOD(SetActiveIfChanged)
    MIREL_METHOD(IsActiveSelf)
    MIREL_METHOD(CompareDepth)

    // The roots, for code that must know them (tests clear them between runs); null when missing.
    static Ref<MirelEngine::Transform> GetSceneRoot() { return sceneRoot; }
    static Ref<MirelEngine::Transform> GetPersistentRoot() { return persistentRoot; }

    MIREL_STATIC_FIELD_F(int32_t, serialCounter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<MirelEngine::Transform>, sceneRoot, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<MirelEngine::Transform>, persistentRoot, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<PoolParents>, poolParents, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DepthComparison>, depthOrder, Mirel::ScriptRuntime::kFieldPrivate);
    // The component lists of the hierarchy walks, pooled and returned cleared: a destroy and a
    // spawn then allocate nothing for them. Walks nest when message handlers re-enter the pool.
    MIREL_STATIC_FIELD_F(Ref<BehaviourListPool>, behaviourLists, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<PoolableListPool>, poolableLists, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static Ref<MirelEngine::GameObject> SpawnFromPool(Ref<Poolable> prefabPoolable,
                                                      const MirelEngine::Vector3& position,
                                                      const MirelEngine::Quaternion& rotation);
    static Ref<MirelEngine::GameObject> InstantiateInactive(Ref<MirelEngine::GameObject> prefab,
                                                            const MirelEngine::Vector3& position,
                                                            const MirelEngine::Quaternion& rotation);
    static void FillPool(Ref<Poolable> prefabPoolable);
    static void ReturnToPool(Ref<Poolable> poolable);
    static void AnnounceSpawn(Ref<MirelEngine::GameObject> object);
    static void AnnounceDespawn(Ref<MirelEngine::GameObject> object);
    static void InvokeOnBehavioursInChildren(Ref<MirelEngine::GameObject> object, const char* methodName);
    static Ref<MirelEngine::Transform> EnsureRoot(bool persistent);
};

} // namespace Tarnwell
