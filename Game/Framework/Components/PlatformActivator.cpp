#include "Game/Framework/Components/PlatformActivator.h"

#include "Game/Framework/Components/LegacyActivationUpgrader.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Routines/RoutineTask.h"
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using MirelEngine::Transform;
using System::String;
using System::Collections::IEnumerator;

// --- PlatformActivationEntry ---

PlatformActivationEntry::PlatformActivationEntry(Ref<GameObject> prefab)
    : prefab(prefab)
{
}

Ref<Game::PlatformExclusion> PlatformActivationEntry::GetPlatformExclusion()
{
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(prefab.Get())))
        return nullptr;
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(platformExclusion.Get())))
    {
        Ref<Game::PlatformExclusion> found = prefab->GetComponent<Game::PlatformExclusion>();
        if (!found)
            found = SR::RefCast<Game::PlatformExclusion>(
                prefab->Internal_AddComponentWithType(SR::TypeOf<Game::PlatformExclusion>()));
        platformExclusion = found;
    }
    return platformExclusion;
}

// --- PlatformActivator ---

void PlatformActivator::OnEnable()
{
    if (!legacyPrefabs.IsNull() && legacyPrefabs->Count() > 0)
    {
        MirelEngine::Debug::DebugLogWithContext(Ref<System::Object>(String::New(kLegacyDataText)),
                                                Ref<MirelEngine::Object>(this));
        // Its awake converts the list at once, before the pass below reads the entries.
        get_gameObject()->Internal_AddComponentWithType(SR::TypeOf<Game::LegacyActivationUpgrader>());
    }
    ServiceRegistry::RegisterSource(Ref<IServiceSource>::FromObject(this));
    StartCoroutine(Activate(Ref<PlatformActivator>(this)));
}

void PlatformActivator::OnDisable()
{
    parentCached = false;
    cachedParent = nullptr;
    ServiceRegistry::UnregisterSource(Ref<IServiceSource>::FromObject(this));
    // The engine stops the coroutines of a deactivated object without ending them: a pass stopped
    // here would keep its scope open for good.
    LeaveBatchScope(passCount);
}

void PlatformActivator::OnDestroy()
{
    ServiceRegistry::UnregisterSource(Ref<IServiceSource>::FromObject(this));
}

void PlatformActivator::LeaveBatchScope(int32_t pass)
{
    // A disable has already left the scope of an earlier pass; a later pass holds its own.
    if (!batchScopeOpen || pass != passCount)
        return;
    batchScopeOpen = false;
    NestingCounter::Exit();
}

Ref<IEnumerator> PlatformActivator::Activate(Ref<PlatformActivator> self)
{
    if (self->entries.IsNull())
        SR::ThrowNullReference();
    self->instances = InstanceArray::New(self->entries->GetLength());
    const int32_t pass = ++self->passCount;
    NestingCounter::Enter();
    self->batchScopeOpen = true;
    try
    {
        for (int32_t i = 0; i < self->entries->GetLength(); ++i)
        {
            Ref<GameObject> instance = self->SpawnEntry(i);
            if (!instance || (*self->entries)[i]->mode != PlatformActivationMode::SpawnAndWaitForTasks)
                continue;
            Ref<System::TypeArrayOf<RoutineTask>> tasks = instance->GetComponentsInChildren<RoutineTask>(false);
            for (int32_t t = 0; t < tasks->GetLength(); ++t)
            {
                Ref<RoutineTask> task = (*tasks)[t];
                while (task->State() != RoutineTask::kCompleted && task->State() != RoutineTask::kFailed)
                    co_yield Ref<System::Object>(InjectableBehaviour::WaitUntilTaskFinished(task).GetObject());
            }
        }
    }
    catch (...)
    {
        self->LeaveBatchScope(pass);
        throw;
    }
    self->LeaveBatchScope(pass);
    if (self->logProgress)
        MirelEngine::Debug::DebugLogWithContext(
            Ref<System::Object>(String::Concat(self->get_gameObject()->get_name(), String::New(kPassEndText)).Get()),
            Ref<MirelEngine::Object>(self.Get()));
}

Ref<GameObject> PlatformActivator::SpawnEntry(int32_t index)
{
    Ref<PlatformActivationEntry> entry = (*entries)[index];
    if (entry.IsNull())
    {
        MirelEngine::Debug::DebugLogWarningWithContext(
            Ref<System::Object>(String::Concat(String::New(kMissingEntryWarning), get_gameObject()->get_name()).Get()),
            Ref<MirelEngine::Object>(this));
        return nullptr;
    }
    Ref<GameObject> prefab = entry->prefab;
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(prefab.Get())))
        return nullptr;
    if (Ref<Game::PlatformList> excluded = entry->GetPlatformExclusion()->platforms;
        excluded && !excluded->IsActiveOnCurrentPlatform())
        return nullptr;
    if ((*instances)[index])
        return nullptr;
    // Spawned by another activator or kept from an earlier scene.
    if (GameObject::Find(GameObjectHelpers::RuntimeName(prefab)))
        return nullptr;
    if (logProgress)
        MirelEngine::Debug::DebugLogWithContext(
            Ref<System::Object>(String::Concat(String::New(kSpawnText), prefab->get_name()).Get()),
            Ref<MirelEngine::Object>(this));
    Ref<GameObject> instance = GameObjectHelpers::InstantiateNamed(prefab, get_transform(), std::nullopt, std::nullopt,
                                                                   std::nullopt, nullptr, SpawnActivation::Active);
    (*instances)[index] = instance->get_transform();
    instance->SetActive(true);
    instancesChanged = true;
    return instance;
}

Ref<ServiceCandidates> PlatformActivator::GetCandidates(Ref<Transform> level)
{
    if (!parentCached)
    {
        cachedParent = get_transform()->get_parent();
        parentCached = true;
    }
    if (!MirelEngine::EngineObjectEquals(Ref<MirelEngine::Object>(cachedParent.Get()),
                                         Ref<MirelEngine::Object>(level.Get())))
        return nullptr;
    if (!cachedCandidates.IsNull() && !instancesChanged)
        return cachedCandidates;
    using Found = System::Collections::Generic::List<Ref<System::Object>>;
    Ref<Found> found = Found::New();
    for (int32_t i = 0; !instances.IsNull() && i < instances->GetLength(); ++i)
    {
        Ref<Transform> slot = (*instances)[i];
        if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(slot.Get())) ||
            !MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(slot->get_gameObject().Get())))
            continue;
        Ref<GameObject::ComponentArray> components =
            slot->get_gameObject()->GetComponentsInChildren(SR::TypeOf<MirelEngine::Component>(), false);
        for (int32_t c = 0; c < components->GetLength(); ++c)
            if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>((*components)[c].Get())))
                found->Add(Ref<System::Object>((*components)[c].GetObject()));
    }
    Ref<ServiceCandidates> candidates = ServiceCandidates::New(found->Count());
    for (int32_t i = 0; i < found->Count(); ++i)
        (*candidates)[i] = (*found)[i];
    cachedCandidates = candidates;
    return cachedCandidates;
}

} // namespace Tarnwell
