#include "Game/Framework/Objects/Poolable.h"

#include "Game/Framework/FrameworkNames.h"
#include "Game/Framework/Objects/NamedMethodCalls.h"
#include "Game/Framework/Persistence/FrameworkSwitches.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using MirelEngine::Quaternion;
using MirelEngine::Transform;
using MirelEngine::Vector3;
using System::String;

namespace
{
// Restores the template's active flag on every way out of a copy.
class ActiveRestorer
{
public:
    explicit ActiveRestorer(const Ref<GameObject>& object) : m_Object(object), m_WasActive(object->get_activeSelf())
    {
        if (m_WasActive)
            object->SetActive(false);
    }
    ~ActiveRestorer()
    {
        if (m_WasActive && m_Object && !m_Object->get_activeSelf())
            m_Object->SetActive(true);
    }
    ActiveRestorer(const ActiveRestorer&) = delete;
    ActiveRestorer& operator=(const ActiveRestorer&) = delete;

private:
    Ref<GameObject> m_Object;
    bool m_WasActive;
};

// A list from the pool for the span of one walk, back in the pool cleared however the walk ends.
template <class List, class Stack>
class PooledList
{
public:
    explicit PooledList(Ref<Stack>& pool) : m_Pool(pool)
    {
        if (m_Pool.IsNull())
            m_Pool = Stack::New();
        m_List = m_Pool->Count() > 0 ? m_Pool->Pop() : Ref<List>(List::New());
    }
    ~PooledList()
    {
        m_List->Clear();
        m_Pool->Push(m_List);
    }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    List& operator*() const { return *m_List; }
    const Ref<List>& Get() const { return m_List; }

private:
    Ref<Stack>& m_Pool;
    Ref<List> m_List;
};

Ref<GameObject> CopyAt(const Ref<GameObject>& prefab, const Vector3& position, const Quaternion& rotation)
{
    return MirelEngine::TypedResults::CastTo<GameObject>(
        MirelEngine::Object::ObjectInstantiateAt(Ref<MirelEngine::Object>(prefab.Get()), position, rotation));
}
} // namespace

DestroyHelper DestroyHelper::Make(Ref<Poolable> poolable, Ref<Transform> root)
{
    DestroyHelper helper;
    helper.poolable = poolable;
    helper.depth = 0;
    for (Ref<Transform> current = poolable->get_transform(); current && current != root;
         current = current->get_parent())
        ++helper.depth;
    helper.generationAtStart = poolable->generation;
    return helper;
}

void Poolable::Awake()
{
    hasWoken = true;
    hasEnded = false;
}

void Poolable::OnDestroy()
{
    hasEnded = true;
}

bool Poolable::get_PoolingEnabled()
{
    return FrameworkSwitches::get_PoolingEnabled();
}

Ref<GameObject> Poolable::Instantiate(Ref<GameObject> prefab)
{
    if (!prefab)
        SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(Ref<String>(String::New("prefab"))));
    Ref<Transform> transform = prefab->get_transform();
    return Instantiate(prefab, transform->get_localPosition(), transform->get_rotation());
}

Ref<GameObject> Poolable::Instantiate(Ref<GameObject> prefab, const Vector3& position, const Quaternion& rotation)
{
    if (!prefab)
        SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(Ref<String>(String::New("prefab"))));
    Ref<Poolable> component = prefab->GetComponent<Poolable>();
    if (!get_PoolingEnabled() || !component)
        return CopyAt(prefab, position, rotation);
    if (component->get_enabled())
        return SpawnFromPool(component, position, rotation);
    // A disabled Poolable opts the prefab out: the copy is plain and carries none.
    Ref<GameObject> copy = CopyAt(prefab, position, rotation);
    if (Ref<Poolable> copied = copy->GetComponent<Poolable>())
    {
        copied->set_enabled(false);
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(copied.Get()), false);
    }
    return copy;
}

Ref<GameObject> Poolable::SpawnFromPool(Ref<Poolable> prefabPoolable, const Vector3& position,
                                        const Quaternion& rotation)
{
    Ref<Transform> parent = GetPoolParent(prefabPoolable);
    const int32_t parked = parent->get_childCount();
    Ref<GameObject> prefab = prefabPoolable->get_gameObject();
    Ref<GameObject> result;
    if (parked > 0)
    {
        Ref<Transform> taken = parent->GetChild(parked - 1);
        result = taken->get_gameObject();
        taken->SetParent(nullptr, true);
        taken->set_position(position);
        taken->set_rotation(rotation);
        AnnounceSpawn(result);
    }
    else
        result = InstantiateInactive(prefab, position, rotation);
    if (prefab->get_activeSelf())
        SetActiveIfChanged(result, true);
    return result;
}

Ref<GameObject> Poolable::InstantiateInactive(Ref<GameObject> prefab, const Vector3& position,
                                              const Quaternion& rotation)
{
    ActiveRestorer restorer(prefab);
    Ref<GameObject> copy = CopyAt(prefab, position, rotation);
    RegisterInstance(prefab, copy);
    return copy;
}

void Poolable::RegisterInstance(Ref<GameObject> prefab, Ref<GameObject> copy)
{
    Ref<Poolable> instance = copy->GetComponent<Poolable>();
    if (!instance)
        return;
    instance->sourcePrefab = prefab->GetComponent<Poolable>();
    instance->serial = serialCounter;
    serialCounter = serialCounter + 1;
}

Ref<Transform> Poolable::EnsureRoot(bool persistent)
{
    Ref<Transform>& root = persistent ? persistentRoot : sceneRoot;
    if (root)
        return root;
    const char* name =
        persistent ? FrameworkNames::kPoolablePersistentRootName : FrameworkNames::kPoolableSceneRootName;
    Ref<GameObject> object = SR::New<GameObject>(Ref<String>(String::New(name)));
    object->SetActive(false);
    if (persistent)
        MirelEngine::Object::DontDestroyOnLoad(object);
    root = object->get_transform();
    return root;
}

Ref<Transform> Poolable::GetPoolParent(Ref<Poolable> prefabPoolable)
{
    if (!prefabPoolable)
        return nullptr;
    if (poolParents.IsNull())
        poolParents = PoolParents::New();
    Ref<Transform> existing;
    if (poolParents->TryGetValue(prefabPoolable, existing) && existing)
        return existing;

    const std::string id = std::to_string(prefabPoolable->EngineObjectGetInstanceID());
    Ref<String> name = String::Concat(Ref<String>(String::New(id.c_str())),
                                      Ref<String>(String::New(FrameworkNames::kPoolObjectSeparator)),
                                      prefabPoolable->get_gameObject()->get_name());
    Ref<GameObject> poolObject = SR::New<GameObject>(name);
    Ref<Transform> made = poolObject->get_transform();
    made->set_parent(EnsureRoot(prefabPoolable->persistentPool));
    poolParents->Set(prefabPoolable, made);
    if (prefabPoolable->prewarmOnFirstUse)
        Preload(prefabPoolable->get_gameObject());
    return made;
}

void Poolable::Preload(Ref<GameObject> prefab)
{
    if (!prefab)
        return;
    Ref<Poolable> component = prefab->GetComponent<Poolable>();
    if (!component || !component->get_enabled())
        return;
    FillPool(component);
}

void Poolable::FillPool(Ref<Poolable> prefabPoolable)
{
    Ref<Transform> parent = GetPoolParent(prefabPoolable);
    Ref<GameObject> prefab = prefabPoolable->get_gameObject();
    for (int32_t count = parent->get_childCount(); count < prefabPoolable->prewarmCount; ++count)
    {
        Ref<GameObject> copy =
            InstantiateInactive(prefab, MirelEngine::Vector3Zero(), MirelEngine::QuaternionIdentity());
        copy->get_transform()->SetParent(parent, true);
    }
}

bool Poolable::IsPooledInstance(Ref<Poolable> poolable)
{
    return poolable && poolable->sourcePrefab;
}

Ref<Poolable> Poolable::GetPooledInstance(Ref<GameObject> object)
{
    Ref<Poolable> poolable = object->GetComponent<Poolable>();
    return IsPooledInstance(poolable) ? poolable : nullptr;
}

void Poolable::SetActiveIfChanged(Ref<GameObject> object, bool active)
{
    if (object->get_activeSelf() != active)
        object->SetActive(active);
}

bool Poolable::IsActiveSelf(Ref<GameObject> object)
{
    return object->get_activeSelf();
}

void Poolable::Destroy(Ref<GameObject> object)
{
    if (!object)
        return;
    if (!get_PoolingEnabled())
    {
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(object.Get()), false);
        return;
    }
    PooledList<PoolableList, PoolableListPool> found(poolableLists);
    // Named first, so that the array the native side puts into the list is of its C++ type.
    System::TypeArrayOf<Poolable>::StaticClass();
    object->GetComponentsInChildren<Poolable>(true, found.Get());
    PoolableList& poolables = *found;
    const int32_t count = poolables.Count();
    bool destroyRest = true;
    if (count == 1)
    {
        Ref<Poolable> poolable = poolables[0];
        if (IsPooledInstance(poolable))
        {
            Ref<GameObject> pooled = poolable->get_gameObject();
            SetActiveIfChanged(pooled, false);
            AnnounceDespawn(pooled);
            ReturnToPool(poolable);
            if (pooled == object)
                destroyRest = false;
        }
    }
    else if (count > 1)
    {
        using HelperList = System::Collections::Generic::List<DestroyHelper>;
        Ref<HelperList> helpers = HelperList::New();
        Ref<Transform> root = object->get_transform();
        for (int32_t i = 0; i < count; ++i)
            helpers->Add(DestroyHelper::Make(poolables[i], root));
        if (depthOrder.IsNull())
            depthOrder = DepthComparison::FromLambda(&CompareDepth);
        helpers->Sort(depthOrder);
        // A message handler may return an instance itself; its generation has moved on then, and
        // the instance is left alone.
        auto unchanged = [](const DestroyHelper& helper) {
            return helper.poolable && helper.poolable->generation == helper.generationAtStart &&
                   IsPooledInstance(helper.poolable);
        };
        for (int32_t i = 0; i < count; ++i)
        {
            DestroyHelper helper = (*helpers)[i];
            if (!unchanged(helper))
                continue;
            Ref<GameObject> pooled = helper.poolable->get_gameObject();
            SetActiveIfChanged(pooled, false);
            AnnounceDespawn(pooled);
        }
        for (int32_t i = 0; i < count; ++i)
        {
            DestroyHelper helper = (*helpers)[i];
            if (!unchanged(helper))
                continue;
            ReturnToPool(helper.poolable);
            if (helper.poolable->get_gameObject() == object)
                destroyRest = false;
        }
    }
    if (destroyRest && object)
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(object.Get()), false);
}

void Poolable::ReturnToPool(Ref<Poolable> poolable)
{
    Ref<GameObject> pooled = poolable->get_gameObject();
    SetActiveIfChanged(pooled, false);
    poolable->generation = poolable->generation + 1;
    Ref<Transform> parent = GetPoolParent(poolable->sourcePrefab);

    Ref<Poolable> victim;
    const int32_t parked = parent->get_childCount();
    if (poolable->maxPooled > 0 && parked >= poolable->maxPooled)
    {
        victim = poolable;
        bool foreignSeen = false;
        for (int32_t i = 0; i < parked; ++i)
        {
            Ref<Poolable> candidate = parent->GetChild(i)->GetComponent<Poolable>();
            // Something else parked under the pool object is no candidate: it is not ours to
            // destroy, and it has no serial to compare.
            if (!candidate)
            {
                foreignSeen = true;
                continue;
            }
            if (candidate->serial > victim->serial)
                victim = candidate;
        }
        if (foreignSeen)
            MirelEngine::Debug::DebugLogWarningWithContext(
                Ref<System::Object>(String::Concat(Ref<String>(String::New(FrameworkNames::kForeignPoolChildWarning)),
                                                   parent->get_name())
                                        .Get()),
                Ref<MirelEngine::Object>(parent.Get()));
    }
    if (victim != poolable)
        pooled->get_transform()->SetParent(parent, true);
    if (victim)
    {
        // A parked victim leaves the pool object now, under the hidden root: the engine destroys
        // it only at the frame's end, and a spawn before then must not hand it out.
        if (victim != poolable)
            victim->get_transform()->SetParent(parent->get_parent(), true);
        MirelEngine::Object::Destroy(Ref<MirelEngine::Object>(victim->get_gameObject().Get()), 0.0f);
    }
}

void Poolable::InvokeOnBehavioursInChildren(Ref<GameObject> object, const char* methodName)
{
    PooledList<BehaviourList, BehaviourListPool> found(behaviourLists);
    System::TypeArrayOf<MirelEngine::MonoBehaviour>::StaticClass();
    object->GetComponentsInChildren<MirelEngine::MonoBehaviour>(true, found.Get());
    BehaviourList& behaviours = *found;
    const int32_t count = behaviours.Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<MirelEngine::MonoBehaviour> behaviour = behaviours[i];
        if (!behaviour)
            continue;
        CallNamedMethod(behaviour, methodName, SR::kBindingInstance | SR::kBindingPublic | SR::kBindingNonPublic);
    }
}

void Poolable::AnnounceSpawn(Ref<GameObject> object)
{
    Ref<Poolable> poolable = GetPooledInstance(object);
    if (poolable.IsNull())
        return;
    if (!poolable->hasWoken)
        InvokeOnBehavioursInChildren(object, FrameworkNames::kPoolableFirstSpawnMessage);
    if (poolable->sendLifecycleMessages && poolable->hasWoken)
        InvokeOnBehavioursInChildren(object, "Awake");
    if (poolable->sendSpawnMessages)
        InvokeOnBehavioursInChildren(object, FrameworkNames::kPoolableSpawnMessage);
}

void Poolable::AnnounceDespawn(Ref<GameObject> object)
{
    Ref<Poolable> poolable = GetPooledInstance(object);
    if (poolable.IsNull())
        return;
    if (poolable->sendLifecycleMessages && !poolable->hasEnded)
        InvokeOnBehavioursInChildren(object, "OnDestroy");
    if (poolable->sendSpawnMessages && !poolable->despawnAnnounced)
        InvokeOnBehavioursInChildren(object, FrameworkNames::kPoolableDespawnMessage);
}

void Poolable::DestroyDeferred(Ref<GameObject> object)
{
    if (!object)
        return;
    object->SetActive(false);
    // The destroy ends the use it was asked for: an instance returned by another path (and perhaps
    // spawned again) before the queue runs has moved on a generation and is left alone.
    Ref<Poolable> pooled = GetPooledInstance(object);
    const int32_t generationAtStart = pooled ? pooled->generation : 0;
    DeferredCallQueue::Schedule(DeferredCall::FromLambda([object, pooled, generationAtStart] {
                                    if (pooled && pooled->generation != generationAtStart)
                                        return;
                                    Destroy(object);
                                }),
                                DeferredCallQueue::kLast, 0, 0);
}

} // namespace Tarnwell
