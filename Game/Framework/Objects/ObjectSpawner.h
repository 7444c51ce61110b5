#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <optional>

// Pooled spawning for the audio toolkit, vehicle and bridge effects: a prefab that carries a
// PoolableObject is spawned and despawned through ObjectSpawner, which keeps one PrefabPool per
// prefab. A despawned instance is deactivated and parked under the pool's inactive parking object;
// the next spawn takes a parked one back. As a reused object gets no engine life-cycle messages
// again, the pool replays them by name (OnDestroy when it parks, Awake and Start when it reuses)
// and can send messages of its own (FrameworkNames). Objects without a PoolableObject pass
// straight through to the engine's copy and destroy. Pools live as long as the process. Main
// thread only; message handlers run inside Spawn and Despawn and may re-enter the pool.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class PoolableObject;

class ObjectSpawner final : public System::Object
{
    MIREL_CLASS(ObjectSpawner, System::Object, "Tarnwell", "ObjectSpawner")

    class PrefabPool;
    using Pools = System::Collections::Generic::Dictionary<Ref<MirelEngine::GameObject>, Ref<PrefabPool>>;
    using OptionalVector3 = std::optional<MirelEngine::Vector3>;
    using OptionalQuaternion = std::optional<MirelEngine::Quaternion>;

    // Pooled when the prefab has a PoolableObject, at the prefab's own world position and rotation.
    static Ref<MirelEngine::GameObject> Spawn(Ref<MirelEngine::GameObject> prefab);
    static Ref<MirelEngine::GameObject> Spawn(Ref<MirelEngine::GameObject> prefab, const MirelEngine::Vector3& position,
                                              const MirelEngine::Quaternion& rotation);
    // A copy no pool keeps, its PoolableObject removed at the end of the frame.
    static Ref<MirelEngine::GameObject> SpawnUnpooled(Ref<MirelEngine::GameObject> prefab,
                                                      const MirelEngine::Vector3& position,
                                                      const MirelEngine::Quaternion& rotation);
    static Ref<MirelEngine::GameObject> SpawnUnpooled(Ref<MirelEngine::GameObject> prefab);
    // Parks a pooled instance; destroys anything else, after returning its pooled descendants.
    static void Despawn(Ref<MirelEngine::GameObject> instance);
    // Creates parked instances up to the prefab's preloadAmount (instances in use count).
    static void Preload(Ref<MirelEngine::GameObject> prefab);
    static Ref<PrefabPool> GetPool(Ref<PoolableObject> prefabComponent);
    static bool get_IsPreloading() { return preloading; }
    MIREL_METHOD_SIG(Spawn, Ref<MirelEngine::GameObject> (*)(Ref<MirelEngine::GameObject>))
    MIREL_METHOD_SIG(SpawnUnpooled, Ref<MirelEngine::GameObject> (*)(Ref<MirelEngine::GameObject>))
    MIREL_METHOD(Despawn)
    MIREL_METHOD(Preload)
    MIREL_METHOD(GetPool)
    MIREL_METHOD(get_IsPreloading)

    // Calls the non-public parameterless method of that name on every behaviour of the object,
    // then on the children that carry no PoolableObject of their own, and below them.
    static void InvokeOnHierarchy(Ref<MirelEngine::GameObject> object, const char* methodName);

    MIREL_STATIC_FIELD_F(int32_t, serialCounter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Pools>, pools, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, preloading, Mirel::ScriptRuntime::kFieldPrivate);
    // The names of the messages sent by name, made once: a spawn and a park send dozens.
    MIREL_STATIC_FIELD_F(Ref<System::TypeArrayOf<System::String>>, messageNames, Mirel::ScriptRuntime::kFieldPrivate);

    enum MessageName : int32_t
    {
        kAwakeName,
        kStartName,
        kOnDestroyName,
        kCreatedName,
        kActivatedName,
        kDeactivatedName,
        kMessageNameCount,
    };
    static Ref<System::String> GetMessageName(MessageName name);

private:
    static void DespawnChildrenAndDestroy(Ref<MirelEngine::Transform> transform);
};

// The pool of one prefab: the instances it made and has not forgotten, in use or parked. An
// instance is in exactly one pool's set, its ownerPool's; a parked one is inactive under the
// parking object. Entries whose objects died without their destroy handler are dropped whenever
// the set is counted or walked.
class ObjectSpawner::PrefabPool final : public System::Object
{
    MIREL_NESTED_CLASS(PrefabPool, System::Object, ObjectSpawner, "PrefabPool")

    using InstanceSet = System::Collections::Generic::HashSet<Ref<PoolableObject>>;
    using InstanceArray = System::TypeArrayOf<PoolableObject>;

    static Ref<PrefabPool> Make(Ref<MirelEngine::GameObject> prefab);

    MIREL_FIELD_F(Ref<InstanceSet>, instances, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PoolableObject>, prefabComponent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::Transform>, parkingParent, Mirel::ScriptRuntime::kFieldPrivate);

    // A parked instance placed and reactivated, a new one, or null when the pool is at capacity.
    Ref<MirelEngine::GameObject> TakeOrCreate(OptionalVector3 position, OptionalQuaternion rotation);
    Ref<PoolableObject> CreateInstance(OptionalVector3 position, OptionalQuaternion rotation);
    void SetParked(Ref<PoolableObject> instance, bool parked);
    // Parks every instance in use; how many were.
    int32_t ParkAll();
    Ref<InstanceArray> ListInstances(bool includeParked);
    void PreloadOne();
    void Forget(Ref<PoolableObject> instance);
    // The living registered instances, in use or parked.
    int32_t get_InstanceCount();
    Ref<MirelEngine::Transform> get_ParkingParent() { return parkingParent; }
    MIREL_METHOD(ParkAll)
    MIREL_METHOD(ListInstances)
    MIREL_METHOD(PreloadOne)
    MIREL_METHOD(Forget)
    MIREL_METHOD(get_InstanceCount)
    MIREL_METHOD(get_ParkingParent)

private:
    void EnsureInstanceSet();
    void EnsureParkingParent();
    void PruneDead();
    void ParkHierarchy(Ref<MirelEngine::GameObject> object, Ref<PoolableObject> root, bool isChild);
    void UnparkHierarchy(Ref<MirelEngine::GameObject> object, Ref<PoolableObject> instance);

    // The children each level of a park walk visits, copied first because parking a pooled child
    // moves it away; used as a stack, so nested walks (and walks started by messages) each own the
    // entries above where they began. Kept between parks so a steady park allocates nothing.
    Ref<System::Collections::Generic::List<Ref<MirelEngine::Transform>>> parkWalk;
};

// Marks a prefab as pooled by ObjectSpawner and keeps an instance's pool state.
class PoolableObject : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PoolableObject, MirelEngine::MonoBehaviour, "Tarnwell", "PoolableObject")
    static constexpr const char* kComponentMenu = "Tarnwell/PoolableObject";

    // Settings, edited on the prefab. At capacity a spawn makes an unpooled copy.
    MIREL_FIELD(int32_t, capacity) = 10;
    MIREL_FIELD(int32_t, preloadAmount) = 0;
    MIREL_FIELD(bool, survivesSceneLoad) = false;
    MIREL_FIELD(bool, replaysLifecycleMessages) = true;
    MIREL_FIELD(bool, sendsPoolStateMessages) = false;
    // State of an instance: not stored, so a copy starts without its template's.
    MIREL_FIELD_F(bool, isParked, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, madeByPool, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Set by parking just before the replayed OnDestroy, which the handler below receives and
    // clears: that delivery is no real destruction.
    MIREL_FIELD_F(bool, endMessageDelivered, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, madeByPreload, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, startRan, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<ObjectSpawner::PrefabPool>, ownerPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, serial, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, timesUsed, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    int32_t get_serial() const { return serial; }
    int32_t get_timesUsed() const { return timesUsed; }
    bool get_isParked() const { return isParked; }
    // 0, or null, for an instance without a pool.
    int32_t ParkAllOfMyPrefab();
    Ref<ObjectSpawner::PrefabPool::InstanceArray> ListAllOfMyPrefab(bool includeParked);
    MIREL_METHOD(get_serial)
    MIREL_METHOD(get_timesUsed)
    MIREL_METHOD(get_isParked)
    MIREL_METHOD(ParkAllOfMyPrefab)
    MIREL_METHOD(ListAllOfMyPrefab)

    void Start() { startRan = true; }
    // Both the engine's message and the pool's replay arrive here.
    void OnDestroy();
};

} // namespace Tarnwell
