#include "Game/Framework/Components/PersistentSingletonFactory.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
using MirelEngine::GameObject;
using System::String;

void PersistentObject::Start()
{
    Ref<GameObject> gameObject = get_gameObject();
    MirelEngine::Object::DontDestroyOnLoad(Ref<MirelEngine::Object>(gameObject.Get()));
    if (useBracketedName)
        gameObject->set_name(PersistentSingletonFactory::BracketedName(gameObject));
}

PersistentSingletonFactory::PersistentSingletonFactory()
{
    prefabs = PrefabArray::New(1);
}

Ref<String> PersistentSingletonFactory::BracketedName(Ref<GameObject> gameObject)
{
    Ref<String> name = gameObject->get_name();
    if (!String::IsNullOrEmpty(name) && name->get_Chars(0) == static_cast<char16_t>(kNamePrefix[0]))
        return name;
    return String::Concat(String::New(kNamePrefix), name, String::New(kNameSuffix));
}

Ref<String> PersistentSingletonFactory::InstanceName(Ref<GameObject> prefab)
{
    Ref<PersistentObject> marker = prefab->GetComponent<PersistentObject>();
    if (marker && !marker->useBracketedName)
        return prefab->get_name();
    return BracketedName(prefab);
}

void PersistentSingletonFactory::Start()
{
    SpawnAll();
}

void PersistentSingletonFactory::SpawnAll()
{
    if (spawned)
        return;
    // A missing list is a list without slots.
    const int32_t count = prefabs.IsNull() ? 0 : prefabs->GetLength();
    for (int32_t i = 0; i < count; ++i)
        Spawn((*prefabs)[i]);
    spawned = true;
}

void PersistentSingletonFactory::Spawn(Ref<GameObject> prefab)
{
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(prefab.Get())))
    {
        Ref<GameObject> own = get_gameObject();
        MirelEngine::Debug::DebugLogWarningWithContext(
            Ref<System::Object>(String::Concat(String::New(kEmptySlotWarning), own->get_name()).Get()),
            Ref<MirelEngine::Object>(own.Get()));
        return;
    }
    Ref<String> name = InstanceName(prefab);
    // Only an active object counts: a kept instance that was deactivated does not stop a new one.
    if (GameObject::Find(name))
        return;
    Ref<GameObject> instance = Mirel::ScriptRuntime::RefCast<GameObject>(
        MirelEngine::Object::Internal_CloneSingle(Ref<MirelEngine::Object>(prefab.Get())));
    instance->set_name(name);
    MirelEngine::Object::DontDestroyOnLoad(Ref<MirelEngine::Object>(instance.Get()));
    // Its start keeps the bracketed name it already has.
    if (!instance->GetComponent<PersistentObject>())
        instance->Internal_AddComponentWithType(Mirel::ScriptRuntime::TypeOf<PersistentObject>());
}

void PersistentSingletonFactory::SpawnAllInScene()
{
    Ref<System::TypeArrayOf<PersistentSingletonFactory>> factories =
        MirelEngine::Object::FindObjectsOfType<PersistentSingletonFactory>();
    for (int32_t i = 0; !factories.IsNull() && i < factories->GetLength(); ++i)
        if ((*factories)[i])
            (*factories)[i]->SpawnAll();
}

} // namespace Tarnwell
