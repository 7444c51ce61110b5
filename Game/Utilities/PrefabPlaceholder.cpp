/*
 * Swaps a placeholder for a live copy of its prefab in three stages tied to the component's life.
 * Awake checks the prefab and decides whether the copy is to be released with the placeholder,
 * Start makes the copy, and OnDestroy releases it if so decided. The instance transform is the
 * shared state: while it is alive no second copy is made, and once it is dead or cleared Build can
 * run again.
 */
#include "Game/Utilities/PrefabPlaceholder.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"

namespace Game
{
namespace ME = MirelEngine;
using Tarnwell::GameObjectHelpers;

namespace
{
bool Alive(const Ref<ME::Object>& object)
{
    return ME::IsAlive(object);
}
} // namespace

// Tests for a living object, not just a set reference, so a copy destroyed elsewhere counts as
// none.
bool PrefabPlaceholder::HasInstance()
{
    return Alive(Ref<ME::Object>(instance.Get()));
}

Ref<ME::GameObject> PrefabPlaceholder::GetInstance()
{
    return HasInstance() ? instance->get_gameObject() : Ref<ME::GameObject>();
}

void PrefabPlaceholder::SetInstance(Ref<ME::GameObject> copy)
{
    instance = Alive(Ref<ME::Object>(copy.Get())) ? copy->get_transform() : Ref<ME::Transform>();
}

void PrefabPlaceholder::Build()
{
    if (!Alive(Ref<ME::Object>(prefab.Get())) || HasInstance())
        return;
    Ref<ME::GameObject> self = get_gameObject();
    Ref<ME::Transform> place = get_transform();
    // Activations the copy asks for wait until it stands where the placeholder does.
    Tarnwell::NestingCounterToken scope = Tarnwell::NestingCounter::Enter();
    Ref<ME::GameObject> copy;
    try
    {
        copy = GameObjectHelpers::Instantiate(prefab, place->get_parent(), place->get_localPosition(),
                                              place->get_localRotation(), place->get_localScale(), self->get_name(),
                                              Tarnwell::SpawnActivation::Inactive);
        instance = copy->get_transform();
        // With the placeholder at 2, this puts the copy at 2 and pushes the placeholder to 3; the
        // last move, to 3, lets the placeholder fall back to 2.
        instance->SetSiblingIndex(place->GetSiblingIndex());
    }
    catch (...)
    {
        // The scope has to be closed on this way out too, or the nesting count would stay raised
        // after the error.
        scope.Dispose();
        throw;
    }
    scope.Dispose();
    if (self->get_activeSelf() != copy->get_activeSelf())
    {
        if (self->get_activeSelf())
            Tarnwell::InjectionManager::ActivateDeferred(copy);
        else
            copy->SetActive(false);
    }
    // The first move put the copy before the placeholder; this one puts it right after it.
    instance->SetSiblingIndex(place->GetSiblingIndex());
}

void PrefabPlaceholder::BuildRecursive()
{
    Build();
    // Tests for a copy, not for one made just now, so placeholders inside an existing copy are
    // expanded as well.
    if (!HasInstance())
        return;
    Ref<System::TypeArrayOf<PrefabPlaceholder>> nested =
        instance->get_gameObject()->GetComponentsInChildren<PrefabPlaceholder>(true);
    for (int32_t i = 0; i < nested->GetLength(); ++i)
        (*nested)[i]->BuildRecursive();
}

void PrefabPlaceholder::Release()
{
    if (HasInstance())
        GameObjectHelpers::DestroyNextFrame(instance->get_gameObject());
    instance = nullptr;
}

void PrefabPlaceholder::Awake()
{
    if (!ME::Application::get_isPlaying())
        return;
    if (!Alive(Ref<ME::Object>(prefab.Get())))
    {
        // Disabled during Awake, the component gets no Start and so no Build.
        set_enabled(false);
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(kMissingPrefabWarning)),
                                              Ref<ME::Object>(this));
        return;
    }
    Ref<Tarnwell::Poolable> poolable = prefab->GetComponent<Tarnwell::Poolable>();
    if (!poolable)
        return;
    // Replaces the stored setting, but only for a prefab with a Poolable; without one the stored
    // value stands and decides what OnDestroy does.
    releaseWithPlaceholder = poolable->get_enabled();
    if (HasInstance())
        Tarnwell::Poolable::RegisterInstance(prefab, instance->get_gameObject());
}

void PrefabPlaceholder::Start()
{
    if (ME::Application::get_isPlaying())
        Build();
}

void PrefabPlaceholder::OnDestroy()
{
    if (ME::Application::get_isPlaying() && releaseWithPlaceholder)
        Release();
}

} // namespace Game
