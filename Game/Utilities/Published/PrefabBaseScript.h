#pragma once

#include "Game/Utilities/Published/PublishedItems.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// The script on a prefab's root: its published items, the link ids of its objects, its recorded
// overrides and the identifiers of its base prefab and of itself. Prefabs name each other by
// identifier texts that the host of the prefabs translates through two process-wide hooks; the
// hooks must be installed before a set with an owner resolves its base. Main thread.
namespace Game::Published
{
using Mirel::ScriptRuntime::Ref;

class ObjectLink final : public System::Object
{
    MIREL_CLASS(ObjectLink, System::Object, "Game.Published", "ObjectLink")
    MIREL_FIELD(int32_t, id) = 0;
    MIREL_FIELD(Ref<MirelEngine::Object>, target);
    Ref<System::String> ToText();
    MIREL_METHOD(ToText)
};

class ObjectLinkTable final : public System::Object
{
    MIREL_CLASS(ObjectLinkTable, System::Object, "Game.Published", "ObjectLinkTable")
    using LinkList = System::Collections::Generic::List<Ref<ObjectLink>>;
    MIREL_FIELD(Ref<LinkList>, links);

    Ref<ObjectLink> FindById(int32_t id);
    Ref<ObjectLink> FindByLink(Ref<ObjectLink> link);
    // By engine-object equality.
    Ref<ObjectLink> FindByObject(Ref<MirelEngine::Object> object);
    // The object of the other root's prefab that carries this object's link id; none without one.
    Ref<MirelEngine::Object> MapObject(Ref<MirelEngine::GameObject> otherRoot, Ref<MirelEngine::Object> object);
    MIREL_METHOD(FindById)
    MIREL_METHOD(FindByLink)
    MIREL_METHOD(FindByObject)
    MIREL_METHOD(MapObject)
};

// What a prefab records it changed of its base; the game reads none of it.
class PrefabObjectOverride final : public System::Object
{
    MIREL_CLASS(PrefabObjectOverride, System::Object, "Game.Published", "PrefabObjectOverride")
};
class PrefabComponentOverride final : public System::Object
{
    MIREL_CLASS(PrefabComponentOverride, System::Object, "Game.Published", "PrefabComponentOverride")
};
class PrefabValueOverride final : public System::Object
{
    MIREL_CLASS(PrefabValueOverride, System::Object, "Game.Published", "PrefabValueOverride")
};

class PrefabOverrideSet final : public System::Object
{
    MIREL_CLASS(PrefabOverrideSet, System::Object, "Game.Published", "PrefabOverrideSet")
    using ObjectList = System::Collections::Generic::List<Ref<PrefabObjectOverride>>;
    using ComponentList = System::Collections::Generic::List<Ref<PrefabComponentOverride>>;
    using ValueList = System::Collections::Generic::List<Ref<PrefabValueOverride>>;
    MIREL_FIELD(Ref<ObjectList>, addedObjects);
    MIREL_FIELD(Ref<ObjectList>, removedObjects);
    MIREL_FIELD(Ref<ComponentList>, addedComponents);
    MIREL_FIELD(Ref<ComponentList>, removedComponents);
    MIREL_FIELD(Ref<ValueList>, changedValues);
};

// Sets or clears hide-flag bits of an object.
class HideFlagBits final : public System::Object
{
    MIREL_CLASS(HideFlagBits, System::Object, "Game.Published", "HideFlagBits")
    static void Set(Ref<MirelEngine::Object> object, int32_t bits, bool on);
    static void Add(Ref<MirelEngine::Object> object, int32_t bits);
    static void Clear(Ref<MirelEngine::Object> object, int32_t bits);
    MIREL_METHOD(Set)
    MIREL_METHOD(Add)
    MIREL_METHOD(Clear)
};

class PrefabBaseScript : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PrefabBaseScript, MirelEngine::MonoBehaviour, "Game.Published", "PrefabBaseScript")
    using ChangedHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using ObjectHook = Mirel::ScriptRuntime::Delegate<void(Ref<MirelEngine::Object>)>;
    using ObjectToIdHook = Mirel::ScriptRuntime::Delegate<Ref<System::String>(Ref<MirelEngine::Object>)>;
    using IdToObjectHook = Mirel::ScriptRuntime::Delegate<Ref<MirelEngine::GameObject>(Ref<System::String>)>;
    // Keeps the object when unused assets are unloaded.
    static constexpr int32_t kKeepWhenUnused = 32;
    static constexpr const char* kDefaultPrefabId = "unassigned";

    MIREL_FIELD(Ref<PublishedItemSet>, published);
    MIREL_FIELD(Ref<ObjectLinkTable>, links);
    MIREL_FIELD(Ref<PrefabOverrideSet>, overrides);
    MIREL_FIELD(Ref<System::String>, baseId);
    MIREL_FIELD(Ref<System::String>, prefabId);
    MIREL_FIELD_F(Ref<ChangedHandler>, changed, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_STATIC_FIELD(Ref<ObjectHook>, instantiatedHook);
    MIREL_STATIC_FIELD(Ref<ObjectToIdHook>, objectToId);
    MIREL_STATIC_FIELD(Ref<IdToObjectHook>, idToObject);

    // idToObject of the identifier; NullReferenceException without the hook.
    Ref<MirelEngine::GameObject> GetBasePrefab();
    // Stores objectToId of the object unless that is empty; true when nothing was stored.
    bool SetBasePrefab(Ref<MirelEngine::Object> object);
    Ref<MirelEngine::GameObject> GetPrefab();
    bool SetPrefab(Ref<MirelEngine::Object> object);
    // Marks the object to be kept when unused assets are unloaded, then tells the hook.
    static void OnInstantiated(Ref<MirelEngine::Object> object);
    void RaiseChanged();
    // A handler of another delegate type raises InvalidCastException.
    void add_changed(Ref<System::Delegate> handler);
    void remove_changed(Ref<System::Delegate> handler);
    void ResetFields();
    MIREL_METHOD(GetBasePrefab)
    MIREL_METHOD(SetBasePrefab)
    MIREL_METHOD(GetPrefab)
    MIREL_METHOD(SetPrefab)
    MIREL_METHOD(OnInstantiated)
    MIREL_METHOD(RaiseChanged)
    MIREL_METHOD(add_changed)
    MIREL_METHOD(remove_changed)
    MIREL_METHOD(ResetFields)
};

// A prefab root script without members of its own.
class PrefabRootScript final : public PrefabBaseScript
{
    MIREL_CLASS(PrefabRootScript, PrefabBaseScript, "Game.Published", "PrefabRootScript")
};

// The five stored fields of a PrefabBaseScript, copied out and back.
class PrefabBaseState final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefabBaseState, System::Object, "Game.Published", "PrefabBaseState")
    PrefabBaseState() {}
    explicit PrefabBaseState(Ref<PrefabBaseScript> script);
    MIREL_FIELD(Ref<PublishedItemSet>, published);
    MIREL_FIELD(Ref<ObjectLinkTable>, links);
    MIREL_FIELD(Ref<PrefabOverrideSet>, overrides);
    MIREL_FIELD(Ref<System::String>, baseId);
    MIREL_FIELD(Ref<System::String>, prefabId);

    void ApplyTo(Ref<PrefabBaseScript> script);
    bool HasPendingChanges() { return false; }
    MIREL_METHOD(ApplyTo)
    MIREL_METHOD(HasPendingChanges)
};

} // namespace Game::Published
