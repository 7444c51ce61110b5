#include "Game/Utilities/Published/PrefabBaseScript.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"

namespace Game::Published
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
bool IsEmpty(const Ref<System::String>& text)
{
    return text.IsNull() || text->get_Length() == 0;
}

Ref<System::String> IdOf(const Ref<ME::Object>& object)
{
    if (PrefabBaseScript::objectToId.IsNull())
        SR::ThrowNullReference();
    return PrefabBaseScript::objectToId->Invoke(object);
}

Ref<ME::GameObject> ObjectOf(const Ref<System::String>& id)
{
    if (PrefabBaseScript::idToObject.IsNull())
        SR::ThrowNullReference();
    return PrefabBaseScript::idToObject->Invoke(id);
}
} // namespace

Ref<System::String> ObjectLink::ToText()
{
    return System::String::Format(Ref<System::String>(System::String::New("Link {0}: {1}")), SR::Box(id),
                                  Ref<System::Object>(target.Get()));
}

Ref<ObjectLink> ObjectLinkTable::FindById(int32_t wanted)
{
    for (int32_t i = 0; !links.IsNull() && i < links->Count(); ++i)
        if (!(*links)[i].IsNull() && (*links)[i]->id == wanted)
            return (*links)[i];
    return nullptr;
}

Ref<ObjectLink> ObjectLinkTable::FindByLink(Ref<ObjectLink> link)
{
    return link.IsNull() ? nullptr : FindById(link->id);
}

Ref<ObjectLink> ObjectLinkTable::FindByObject(Ref<ME::Object> object)
{
    for (int32_t i = 0; !links.IsNull() && i < links->Count(); ++i)
        if (!(*links)[i].IsNull() && ME::EngineObjectEquals((*links)[i]->target, object))
            return (*links)[i];
    return nullptr;
}

Ref<ME::Object> ObjectLinkTable::MapObject(Ref<ME::GameObject> otherRoot, Ref<ME::Object> object)
{
    if (otherRoot.IsNull())
        SR::ThrowNullReference();
    Ref<PrefabBaseScript> other = otherRoot->GetComponent<PrefabBaseScript>();
    Ref<ObjectLink> link = FindByObject(object);
    if (link.IsNull() || other.IsNull() || other->links.IsNull())
        return nullptr;
    Ref<ObjectLink> counterpart = other->links->FindById(link->id);
    return counterpart.IsNull() ? nullptr : counterpart->target;
}

void HideFlagBits::Set(Ref<ME::Object> object, int32_t bits, bool on)
{
    if (on)
        Add(object, bits);
    else
        Clear(object, bits);
}

void HideFlagBits::Add(Ref<ME::Object> object, int32_t bits)
{
    object->set_hideFlags(static_cast<ME::HideFlags>(static_cast<int32_t>(object->get_hideFlags()) | bits));
}

void HideFlagBits::Clear(Ref<ME::Object> object, int32_t bits)
{
    object->set_hideFlags(static_cast<ME::HideFlags>(static_cast<int32_t>(object->get_hideFlags()) & ~bits));
}

Ref<ME::GameObject> PrefabBaseScript::GetBasePrefab()
{
    return ObjectOf(baseId);
}

bool PrefabBaseScript::SetBasePrefab(Ref<ME::Object> object)
{
    Ref<System::String> id = IdOf(object);
    if (IsEmpty(id))
        return true;
    baseId = id;
    return false;
}

Ref<ME::GameObject> PrefabBaseScript::GetPrefab()
{
    return ObjectOf(prefabId);
}

bool PrefabBaseScript::SetPrefab(Ref<ME::Object> object)
{
    Ref<System::String> id = IdOf(object);
    if (IsEmpty(id))
        return true;
    prefabId = id;
    return false;
}

void PrefabBaseScript::OnInstantiated(Ref<ME::Object> object)
{
    HideFlagBits::Add(object, kKeepWhenUnused);
    if (!instantiatedHook.IsNull())
        instantiatedHook->Invoke(object);
}

void PrefabBaseScript::RaiseChanged()
{
    Ref<ChangedHandler> handlers = changed;
    if (!handlers.IsNull())
        handlers->Invoke();
}

void PrefabBaseScript::add_changed(Ref<System::Delegate> handler)
{
    Ref<ChangedHandler> typed = SR::RefCast<ChangedHandler>(Ref<System::Object>(handler.Get()));
    if (typed.IsNull() && !handler.IsNull())
        SR::ThrowInvalidCast();
    changed = ChangedHandler::Combine(changed.Get(), typed.Get());
}

void PrefabBaseScript::remove_changed(Ref<System::Delegate> handler)
{
    Ref<ChangedHandler> typed = SR::RefCast<ChangedHandler>(Ref<System::Object>(handler.Get()));
    if (typed.IsNull() && !handler.IsNull())
        SR::ThrowInvalidCast();
    changed = ChangedHandler::Remove(changed.Get(), typed.Get());
}

void PrefabBaseScript::ResetFields()
{
    published = nullptr;
    links = nullptr;
    overrides = nullptr;
    baseId = nullptr;
    prefabId = System::String::New(kDefaultPrefabId);
}

PrefabBaseState::PrefabBaseState(Ref<PrefabBaseScript> script)
{
    published = script->published;
    links = script->links;
    overrides = script->overrides;
    baseId = script->baseId;
    prefabId = script->prefabId;
}

void PrefabBaseState::ApplyTo(Ref<PrefabBaseScript> script)
{
    script->published = published;
    script->links = links;
    script->overrides = overrides;
    script->baseId = baseId;
    script->prefabId = prefabId;
}

} // namespace Game::Published
