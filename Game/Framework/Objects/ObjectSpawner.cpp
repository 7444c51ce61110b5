/*
 * Hands out copies of prefabs and takes them back for reuse. A pooled spawn runs from Spawn
 * through GetPool to TakeOrCreate, which wakes a parked instance or makes a new one, and a full
 * pool sends the call on to SpawnUnpooled. Despawn follows the instance's ownerPool to SetParked,
 * which sends the messages, deactivates the object and moves it under the parking parent. Messages
 * run in the middle of these steps, so flags, set entries and child lists are brought up to date
 * before handlers can see them. PoolableObject::OnDestroy closes the circle by taking a truly
 * destroyed instance out of its pool.
 */
#include "Game/Framework/Objects/ObjectSpawner.h"

#include "Game/Framework/FrameworkNames.h"
#include "Game/Framework/Objects/NamedMethodCalls.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using MirelEngine::Quaternion;
using MirelEngine::SendMessageOptions;
using MirelEngine::Transform;
using MirelEngine::Vector3;
using PrefabPool = ObjectSpawner::PrefabPool;
using System::String;

namespace
{
Ref<GameObject> CopyAt(const Ref<GameObject>& prefab, const Vector3& position, const Quaternion& rotation)
{
    return MirelEngine::TypedResults::CastTo<GameObject>(
        MirelEngine::Object::ObjectInstantiateAt(Ref<MirelEngine::Object>(prefab.Get()), position, rotation));
}

Ref<GameObject> CopyInPlace(const Ref<GameObject>& prefab)
{
    return MirelEngine::TypedResults::CastTo<GameObject>(
        MirelEngine::Object::ObjectInstantiate(Ref<MirelEngine::Object>(prefab.Get())));
}

void DestroyDeferred(const Ref<MirelEngine::Object>& object)
{
    MirelEngine::Object::Destroy(object, 0.0f);
}

Ref<String> Text(const char* text)
{
    return String::New(text);
}

void Warn(const char* prefix, const Ref<GameObject>& object, const char* suffix)
{
    Ref<String> message = String::Concat(Text(prefix), object->get_name(), Text(suffix));
    MirelEngine::Debug::DebugLogWarningWithContext(Ref<System::Object>(message.Get()),
                                                   Ref<MirelEngine::Object>(object.Get()));
}

// Copies the child list into an array of its own, because callers detach children or run handlers
// while they walk it, which would shift the live indices.
Ref<SR::ManagedArray<Ref<Transform>>> Children(const Ref<Transform>& transform)
{
    const int32_t count = transform->get_childCount();
    Ref<SR::ManagedArray<Ref<Transform>>> children = SR::ManagedArray<Ref<Transform>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*children)[i] = transform->GetChild(i);
    return children;
}
} // namespace

// --- ObjectSpawner ---

Ref<String> ObjectSpawner::GetMessageName(MessageName name)
{
    if (messageNames.IsNull())
    {
        // The order must match the MessageName enum, whose values index this array: kOnDestroyName
        // is 2 and picks "OnDestroy". A new name needs an entry in both places.
        const char* texts[kMessageNameCount] = {"Awake",
                                                "Start",
                                                "OnDestroy",
                                                FrameworkNames::kSpawnerCreatedMessage,
                                                FrameworkNames::kSpawnerActivatedMessage,
                                                FrameworkNames::kSpawnerDeactivatedMessage};
        Ref<System::TypeArrayOf<String>> made = System::TypeArrayOf<String>::New(kMessageNameCount);
        for (int32_t i = 0; i < kMessageNameCount; ++i)
            (*made)[i] = Text(texts[i]);
        // Published only once it is filled, so an exception while a string is made leaves the
        // field null and the next call starts over.
        messageNames = made;
    }
    return (*messageNames)[name];
}

Ref<PrefabPool> ObjectSpawner::GetPool(Ref<PoolableObject> prefabComponent)
{
    Ref<GameObject> key = prefabComponent->get_gameObject();
    if (pools.IsNull())
        pools = Pools::New();
    Ref<PrefabPool> pool;
    // A pool lives as long as its template's marker: the same template object loaded again with
    // its scene compares equal to the old key but carries a new marker, and takes a new pool.
    if (!pools->TryGetValue(key, pool) || !pool->prefabComponent)
    {
        pool = PrefabPool::Make(key);
        // Adds a new entry or replaces the pool whose template marker has died.
        pools->set_Item(key, pool);
    }
    return pool;
}

Ref<GameObject> ObjectSpawner::Spawn(Ref<GameObject> prefab)
{
    if (!prefab)
        SR::ThrowNullReference();
    Ref<PoolableObject> component = prefab->GetComponent<PoolableObject>();
    if (!component)
        return CopyInPlace(prefab);
    // With no place given, the pool uses the prefab's own. A null result means the pool is at
    // capacity.
    Ref<GameObject> result = GetPool(component)->TakeOrCreate(std::nullopt, std::nullopt);
    if (result)
        return result;
    return SpawnUnpooled(prefab);
}

Ref<GameObject> ObjectSpawner::Spawn(Ref<GameObject> prefab, const Vector3& position, const Quaternion& rotation)
{
    if (!prefab)
        SR::ThrowNullReference();
    Ref<PoolableObject> component = prefab->GetComponent<PoolableObject>();
    if (!component)
        return CopyAt(prefab, position, rotation);
    Ref<GameObject> result = GetPool(component)->TakeOrCreate(position, rotation);
    if (result)
        return result;
    return SpawnUnpooled(prefab, position, rotation);
}

Ref<GameObject> ObjectSpawner::SpawnUnpooled(Ref<GameObject> prefab)
{
    return SpawnUnpooled(prefab, MirelEngine::Vector3Zero(), MirelEngine::QuaternionIdentity());
}

Ref<GameObject> ObjectSpawner::SpawnUnpooled(Ref<GameObject> prefab, const Vector3& position,
                                             const Quaternion& rotation)
{
    Ref<GameObject> copy = CopyAt(prefab, position, rotation);
    Ref<PoolableObject> component = copy->GetComponent<PoolableObject>();
    if (!component)
        return copy;
    // Applied before the component goes, since the setting is read from it and nothing keeps the
    // copy's state afterwards.
    if (component->survivesSceneLoad)
        MirelEngine::Object::DontDestroyOnLoad(copy);
    // Marked so that a despawn before the component is gone destroys the copy without a warning.
    component->madeByPool = true;
    // The component's own OnDestroy finds no ownerPool here, so it neither touches a set nor calls
    // the destroyed handlers.
    DestroyDeferred(Ref<MirelEngine::Object>(component.Get()));
    return copy;
}

void ObjectSpawner::Despawn(Ref<GameObject> instance)
{
    if (!instance)
        SR::ThrowNullReference();
    Ref<PoolableObject> component = instance->GetComponent<PoolableObject>();
    if (!component)
    {
        // Pooled descendants must go back to their pools first, or they would be destroyed
        // together with this object.
        DespawnChildrenAndDestroy(instance->get_transform());
        DestroyDeferred(Ref<MirelEngine::Object>(instance.Get()));
        return;
    }
    if (component->ownerPool)
    {
        component->ownerPool->SetParked(component, true);
        return;
    }
    if (!component->madeByPool)
        Warn(FrameworkNames::kSpawnerDespawnWarningPrefix, instance, FrameworkNames::kSpawnerDespawnWarningSuffix);
    DestroyDeferred(Ref<MirelEngine::Object>(instance.Get()));
}

void ObjectSpawner::DespawnChildrenAndDestroy(Ref<Transform> transform)
{
    // Listed before DetachChildren, after which the transform has no children left to ask for.
    // Each child then takes the full Despawn path, so an unpooled child hands back its own pooled
    // descendants in turn.
    Ref<SR::ManagedArray<Ref<Transform>>> children = Children(transform);
    transform->DetachChildren();
    const int32_t count = children->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = (*children)[i];
        // A handler run for an earlier sibling may have destroyed this child.
        if (child)
            Despawn(child->get_gameObject());
    }
}

void ObjectSpawner::Preload(Ref<GameObject> prefab)
{
    if (!prefab)
        SR::ThrowNullReference();
    Ref<PoolableObject> component = prefab->GetComponent<PoolableObject>();
    if (!component)
    {
        Warn(FrameworkNames::kSpawnerPreloadWarningPrefix, prefab, FrameworkNames::kSpawnerPreloadWarningSuffix);
        return;
    }
    Ref<PrefabPool> pool = GetPool(component);
    // Parked and used instances both count: with a preloadAmount of 5 and 2 living instances, 3
    // are made; with 7 living the result is -2 and nothing happens. Repeated calls therefore only
    // top the pool up.
    const int32_t missing = component->preloadAmount - pool->get_InstanceCount();
    if (missing <= 0)
        return;
    // Lets handlers that run during the creation ask get_IsPreloading. The catch block resets it,
    // as an exception from a handler would otherwise leave it set for good.
    preloading = true;
    try
    {
        for (int32_t i = 0; i < missing; ++i)
            pool->PreloadOne();
    }
    catch (...)
    {
        preloading = false;
        throw;
    }
    preloading = false;
}

void ObjectSpawner::InvokeOnHierarchy(Ref<GameObject> object, const char* methodName)
{
    Ref<System::TypeArrayOf<MirelEngine::MonoBehaviour>> behaviours =
        object->GetComponents<MirelEngine::MonoBehaviour>();
    const int32_t count = behaviours->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<MirelEngine::MonoBehaviour> behaviour = (*behaviours)[i];
        if (!behaviour)
            continue;
        // Non-public methods only, as the handlers of this message are declared.
        CallNamedMethod(behaviour, methodName, SR::kBindingInstance | SR::kBindingNonPublic);
    }
    Ref<Transform> transform = object->get_transform();
    // Leaves before an array is allocated, as the recursion ends at many childless objects.
    if (transform->get_childCount() == 0)
        return;
    Ref<SR::ManagedArray<Ref<Transform>>> children = Children(transform);
    const int32_t childCount = children->GetLength();
    for (int32_t i = 0; i < childCount; ++i)
    {
        Ref<Transform> child = (*children)[i];
        if (!child)
            continue;
        Ref<GameObject> childObject = child->get_gameObject();
        // A child with its own PoolableObject is left out together with everything below it; when
        // it belongs to a pool, its own OnDestroy makes this call for that part.
        if (!childObject->GetComponent<PoolableObject>())
            InvokeOnHierarchy(childObject, methodName);
    }
}

// --- PrefabPool ---

Ref<PrefabPool> PrefabPool::Make(Ref<GameObject> prefab)
{
    // The instance set and the parking object are not made here but at first use, so looking up a
    // pool creates nothing in the scene.
    Ref<PrefabPool> pool = SR::New<PrefabPool>();
    pool->prefabComponent = prefab->GetComponent<PoolableObject>();
    return pool;
}

void PrefabPool::EnsureParkingParent()
{
    // Also false for a parent that has been destroyed, for instance with its scene, so a lost
    // parking object is replaced at the next park.
    if (parkingParent)
        return;
    Ref<String> name =
        String::Concat(Text(FrameworkNames::kSpawnerParkingPrefix), prefabComponent->get_gameObject()->get_name());
    Ref<GameObject> parking = SR::New<GameObject>(name);
    parkingParent = parking->get_transform();
    // Everything placed below an inactive object is inactive in the hierarchy as well.
    parking->SetActive(false);
    // The parking object must survive along with its instances, because destroying it would
    // destroy all that are parked below it.
    if (prefabComponent->survivesSceneLoad)
        MirelEngine::Object::DontDestroyOnLoad(parking);
}

void PrefabPool::EnsureInstanceSet()
{
    if (instances.IsNull())
    {
        instances = InstanceSet::New();
        EnsureParkingParent();
    }
}

void PrefabPool::PruneDead()
{
    if (instances.IsNull())
        return;
    // Removal frees a slot without moving the others, so the walk can go on past it.
    const int32_t slots = instances->SlotCount();
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        if (!instances->SlotUsed(slot))
            continue;
        Ref<PoolableObject> entry = instances->SlotElement(slot);
        if (!entry)
            instances->Remove(entry);
    }
}

int32_t PrefabPool::get_InstanceCount()
{
    PruneDead();
    return instances.IsNull() ? 0 : instances->Count();
}

Ref<GameObject> PrefabPool::TakeOrCreate(OptionalVector3 position, OptionalQuaternion rotation)
{
    EnsureInstanceSet();
    PruneDead();
    Ref<PoolableObject> taken;
    // Any parked instance will do. The loop only picks one and ends before SetParked runs, since
    // the handlers called there may create instances and so change the set being walked.
    for (const Ref<PoolableObject>& entry : *instances)
    {
        if (entry && entry->isParked)
        {
            taken = entry;
            break;
        }
    }
    if (taken)
    {
        Ref<Transform> transform = taken->get_transform();
        Ref<Transform> prefabTransform = prefabComponent->get_transform();
        // Placed while still inactive, so the handlers run by SetParked already see the final
        // position. Position and rotation fall back to the prefab's separately, and the scale is
        // always reset, which undoes changes from the last use.
        transform->set_position(position ? *position : prefabTransform->get_position());
        transform->set_rotation(rotation ? *rotation : prefabTransform->get_rotation());
        transform->set_localScale(prefabTransform->get_localScale());
        taken->timesUsed = taken->timesUsed + 1;
        SetParked(taken, false);
        return taken->get_gameObject();
    }
    // Reached only when no parked instance was found, so the count is that of instances in use:
    // with a capacity of 10, the eleventh spawn gets null and the caller makes an unpooled copy.
    if (instances->Count() >= prefabComponent->capacity)
        return nullptr;
    return CreateInstance(position, rotation)->get_gameObject();
}

Ref<PoolableObject> PrefabPool::CreateInstance(OptionalVector3 position, OptionalQuaternion rotation)
{
    Ref<GameObject> prefab = prefabComponent->get_gameObject();
    // The given place is used only when both parts are present; otherwise the copy keeps the
    // prefab's.
    Ref<GameObject> copy = position && rotation ? CopyAt(prefab, *position, *rotation) : CopyInPlace(prefab);
    Ref<PoolableObject> instance = copy->GetComponent<PoolableObject>();
    instance->madeByPool = true;
    instance->ownerPool = this;
    instance->isParked = false;
    // One counter serves all pools, so serials are unique across prefabs. The first instance gets
    // 1, and 0 remains for objects no pool made.
    ObjectSpawner::serialCounter = ObjectSpawner::serialCounter + 1;
    instance->serial = ObjectSpawner::serialCounter;
    // Creation counts as a use: a preloaded instance stands at 1 before anyone has it and at 2
    // after its first spawn.
    instance->timesUsed = instance->timesUsed + 1;
    if (prefabComponent->survivesSceneLoad)
        MirelEngine::Object::DontDestroyOnLoad(copy);
    EnsureInstanceSet();
    // Registered before the message below, so a handler that counts or lists the pool's instances
    // finds this one included.
    instances->Add(instance);
    copy->BroadcastMessage(ObjectSpawner::GetMessageName(ObjectSpawner::kCreatedName),
                           SendMessageOptions::DontRequireReceiver);
    return instance;
}

void PrefabPool::SetParked(Ref<PoolableObject> instance, bool parked)
{
    // Set before any message goes out, so a ParkAll started by a handler below passes over an
    // instance already being parked.
    instance->isParked = parked;
    Ref<Transform> transform = instance->get_transform();
    Ref<GameObject> object = instance->get_gameObject();
    if (parked)
    {
        if (instance->replaysLifecycleMessages)
            instance->endMessageDelivered = true;
        // Leaves its present parent but keeps its world position. The object is still active while
        // the walk sends the messages and becomes inactive at the end of it.
        transform->SetParent(nullptr, true);
        ParkHierarchy(object, instance, false);
        Ref<PrefabPool> owner = instance->ownerPool;
        // Checked at every park, because the parent made with the instance set may have been
        // destroyed since.
        owner->EnsureParkingParent();
        transform->set_parent(owner->parkingParent);
    }
    else
    {
        // Must come out from under the inactive parking object first, or activating it would not
        // make it active in the hierarchy.
        transform->SetParent(nullptr, true);
        UnparkHierarchy(object, instance);
    }
}

// Goes through the children first, then sends to the object itself. Pooled descendants leave for
// their own pools under their own settings, while all others are treated as parts of root and
// follow root's settings.
void PrefabPool::ParkHierarchy(Ref<GameObject> object, Ref<PoolableObject> root, bool isChild)
{
    Ref<Transform> transform = object->get_transform();
    if (const int32_t childCount = transform->get_childCount(); childCount > 0)
    {
        if (parkWalk.IsNull())
            parkWalk = System::Collections::Generic::List<Ref<Transform>>::New();
        // Held here as well, so the list stays reachable across the calls below whatever they do
        // to the pool.
        Ref<System::Collections::Generic::List<Ref<Transform>>> walk = parkWalk;
        // Each level owns the entries from begin on. With three children the outer walk holds 0 to
        // 2; if the second of them has two children, the nested walk begins at 3, holds 3 and 4,
        // and cuts the list back to 3 entries when it returns.
        const int32_t begin = walk->Count();
        for (int32_t i = 0; i < childCount; ++i)
            walk->Add(transform->GetChild(i));
        struct Unwind
        {
            System::Collections::Generic::List<Ref<Transform>>& list;
            int32_t begin;
            // As a destructor this also runs when a handler throws, so no stale entries stay in
            // the list kept by the pool.
            ~Unwind()
            {
                while (list.Count() > begin)
                    list.RemoveAt(list.Count() - 1);
            }
        } unwind{*walk, begin};
        // The end comes from childCount and not from the list's length, which grows and shrinks
        // during nested walks.
        for (int32_t i = begin; i < begin + childCount; ++i)
        {
            Ref<Transform> child = (*walk)[i];
            if (!child)
                continue;
            Ref<GameObject> childObject = child->get_gameObject();
            Ref<PoolableObject> pooled = childObject->GetComponent<PoolableObject>();
            // A PoolableObject without an ownerPool is just a part of this instance, so it is
            // parked along with it and not separately.
            if (pooled && pooled->ownerPool)
                pooled->ownerPool->SetParked(pooled, true);
            else
                ParkHierarchy(childObject, root, true);
        }
    }
    // Only script components receive messages; most objects of a prefab carry none, and a message
    // costs the engine a name lookup even then.
    if ((root->replaysLifecycleMessages || root->sendsPoolStateMessages) &&
        object->GetComponent<MirelEngine::MonoBehaviour>())
    {
        // SendMessage reaches this object only, which is enough as the walk visits every part
        // itself. On the root, the replayed OnDestroy also arrives at PoolableObject::OnDestroy,
        // which clears endMessageDelivered.
        if (root->replaysLifecycleMessages)
            object->SendMessage(ObjectSpawner::GetMessageName(ObjectSpawner::kOnDestroyName),
                                SendMessageOptions::DontRequireReceiver);
        if (root->sendsPoolStateMessages)
            object->SendMessage(ObjectSpawner::GetMessageName(ObjectSpawner::kDeactivatedName),
                                SendMessageOptions::DontRequireReceiver);
    }
    // Only the top object is switched off, which makes its parts inactive too and leaves their own
    // active flags as they were.
    if (!isChild)
        object->SetActive(false);
}

void PrefabPool::UnparkHierarchy(Ref<GameObject> object, Ref<PoolableObject> instance)
{
    // Activated before the replay, so the handlers run on a live object. Broadcasting is enough
    // here, unlike in parking, because pooled children went to their own pools when this instance
    // was parked.
    object->SetActive(true);
    if (instance->replaysLifecycleMessages)
    {
        object->BroadcastMessage(ObjectSpawner::GetMessageName(ObjectSpawner::kAwakeName),
                                 SendMessageOptions::DontRequireReceiver);
        // An instance parked before its first Start, such as a preloaded one, still has the
        // engine's own Start to come, and a replay would run it twice. The active check covers an
        // Awake handler that switched the object off.
        if (object->get_activeInHierarchy() && instance->startRan)
            object->BroadcastMessage(ObjectSpawner::GetMessageName(ObjectSpawner::kStartName),
                                     SendMessageOptions::DontRequireReceiver);
    }
    if (instance->sendsPoolStateMessages)
        object->BroadcastMessage(ObjectSpawner::GetMessageName(ObjectSpawner::kActivatedName),
                                 SendMessageOptions::DontRequireReceiver);
}

int32_t PrefabPool::ParkAll()
{
    // From a list made first: the handlers of the park messages may spawn into this pool.
    Ref<InstanceArray> inUse = ListInstances(false);
    int32_t parked = 0;
    const int32_t count = inUse->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<PoolableObject> entry = (*inUse)[i];
        // Checked again because an earlier handler may have parked this one: if three are in use
        // and the first one's handler despawns the second, the result is 2.
        if (entry && !entry->isParked)
        {
            SetParked(entry, true);
            ++parked;
        }
    }
    return parked;
}

Ref<PrefabPool::InstanceArray> PrefabPool::ListInstances(bool includeParked)
{
    PruneDead();
    // Counted first because the array has a fixed length. Both loops must use the same condition,
    // or the second would write past the end or leave null entries.
    int32_t count = 0;
    if (!instances.IsNull())
        for (const Ref<PoolableObject>& entry : *instances)
            if (entry && (includeParked || !entry->isParked))
                ++count;
    Ref<InstanceArray> listed = InstanceArray::New(count);
    // Also covers a pool whose set was never made, as the count is then 0, and keeps the loop
    // below off a null set.
    if (count == 0)
        return listed;
    int32_t index = 0;
    for (const Ref<PoolableObject>& entry : *instances)
        if (entry && (includeParked || !entry->isParked))
            (*listed)[index++] = entry;
    return listed;
}

void PrefabPool::PreloadOne()
{
    EnsureInstanceSet();
    Ref<PoolableObject> instance = CreateInstance(std::nullopt, std::nullopt);
    instance->madeByPreload = true;
    // Goes through the normal park, so a preloaded instance receives the created message and then
    // the park messages its settings ask for.
    SetParked(instance, true);
}

void PrefabPool::Forget(Ref<PoolableObject> instance)
{
    if (!instances.IsNull())
        instances->Remove(instance);
}

// --- PoolableObject ---

int32_t PoolableObject::ParkAllOfMyPrefab()
{
    return ownerPool ? ownerPool->ParkAll() : 0;
}

Ref<PrefabPool::InstanceArray> PoolableObject::ListAllOfMyPrefab(bool includeParked)
{
    return ownerPool ? ownerPool->ListInstances(includeParked) : nullptr;
}

void PoolableObject::OnDestroy()
{
    // Only a destruction of an instance a pool keeps is real to the pool: the replay that parking
    // sends is not, and neither is the removal of an unpooled copy's component, whose object
    // lives on.
    if (!endMessageDelivered && ownerPool)
    {
        // Taken out of the set before the handlers run, so a handler that spawns from this pool
        // cannot be given the dying instance.
        ownerPool->Forget(this);
        if (!endMessageDelivered)
            ObjectSpawner::InvokeOnHierarchy(get_gameObject(), FrameworkNames::kSpawnerDestroyedMethod);
    }
    // Uses up the mark left by parking: the replay finds it true, skips the block and resets it
    // here, so a later real destruction of the parked instance finds false and is handled.
    endMessageDelivered = false;
}

} // namespace Tarnwell
