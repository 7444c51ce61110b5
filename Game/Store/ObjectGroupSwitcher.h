#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cstdint>

// Named groups of game objects switched on and off as units: one group shown while the others are
// hidden, a group locked against editing, groups added, removed and reordered. A hidden group's
// objects are inactive and not editable; a shown one's are active again, and editable unless the
// group is locked. Every group operation first prunes the group's missing (destroyed) objects.
// Stored with the scene. Main thread.
namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

class ObjectGroup final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObjectGroup, System::Object, "Game.Store", "ObjectGroup")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    using ObjectArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::GameObject>>;

    ObjectGroup() = default;
    ObjectGroup(Ref<System::String> name, Ref<ObjectArray> objects, bool locked, bool hidden);

    MIREL_FIELD(Ref<System::String>, Name);
    MIREL_FIELD(Ref<ObjectArray>, Objects);
    MIREL_FIELD(bool, Locked) = false;
    MIREL_FIELD(bool, Hidden) = false;

    // No array becomes an empty one; otherwise only the objects that still exist stay.
    void Prune();
    void AddObjects(Ref<ObjectArray> objects);
    // Drops every entry that is the object; keeps only the entries that are.
    void RemoveObject(Ref<MirelEngine::GameObject> object);
    void KeepOnlyObject(Ref<MirelEngine::GameObject> object);
    void Show();
    void Hide();
    void ToggleVisibility();
    // A hidden group stays not editable when unlocked, until it is shown.
    void ToggleLock();
    // The current objects are left active and editable; the new ones are taken unlocked and shown.
    void ReplaceObjects(Ref<ObjectArray> objects);
    // The group exists and holds an entry (a destroyed object still counts until pruned).
    static bool HasObjects(Ref<ObjectGroup> group);
    MIREL_METHOD(Prune)
    MIREL_METHOD(AddObjects)
    MIREL_METHOD(RemoveObject)
    MIREL_METHOD(KeepOnlyObject)
    MIREL_METHOD(Show)
    MIREL_METHOD(Hide)
    MIREL_METHOD(ToggleVisibility)
    MIREL_METHOD(ToggleLock)
    MIREL_METHOD(ReplaceObjects)
    MIREL_METHOD(HasObjects)
};

class ObjectGroupSwitcher final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObjectGroupSwitcher, MirelEngine::MonoBehaviour, "Game.Store",
                                    "ObjectGroupSwitcher")
    ObjectGroupSwitcher() : MirelEngine::MonoBehaviour() {}
    using GroupArray = Mirel::ScriptRuntime::ManagedArray<Ref<ObjectGroup>>;

    MIREL_FIELD(Ref<GroupArray>, Groups) = GroupArray::New(0);

    // A new unlocked, shown group at the end.
    void AddGroup(Ref<System::String> name, Ref<ObjectGroup::ObjectArray> objects);
    // Hides every other group in order, then shows this one; an index outside the groups raises
    // after the others were hidden.
    void ShowOnly(int32_t index);
    // The group's objects are left active and editable.
    void RemoveGroup(int32_t index);
    // Swap with the neighbour; nothing at either end or outside the groups.
    void MoveUp(int32_t index);
    void MoveDown(int32_t index);
    // Keeps only the groups that hold objects.
    void PruneGroups();
    void PruneAllObjects();
    MIREL_METHOD(AddGroup)
    MIREL_METHOD(ShowOnly)
    MIREL_METHOD(RemoveGroup)
    MIREL_METHOD(MoveUp)
    MIREL_METHOD(MoveDown)
    MIREL_METHOD(PruneGroups)
    MIREL_METHOD(PruneAllObjects)
};

} // namespace Game::Store
