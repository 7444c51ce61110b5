#include "Game/Store/ObjectGroupSwitcher.h"

#include "Game/Framework/Utilities/Collections/SequenceHelpers.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"

#include <utility>

namespace Game::Store
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
using ObjectArray = ObjectGroup::ObjectArray;

bool Exists(const Ref<ME::GameObject>& object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get()));
}

// A new collection of objects is taken as it stands, as a fresh array.
Ref<ObjectArray> Sequence(const Ref<ObjectArray>& objects)
{
    const int32_t length = objects.IsNull() ? 0 : objects->GetLength();
    Ref<ObjectArray> copy(ObjectArray::New(length));
    for (int32_t i = 0; i < length; ++i)
        (*copy)[i] = (*objects)[i];
    return copy;
}

template <class T, class Keeps>
void KeepWhere(Ref<SR::ManagedArray<T>>& field, Keeps keeps)
{
    const int32_t length = field->GetLength();
    int32_t kept = 0;
    for (int32_t i = 0; i < length; ++i)
        kept += keeps((*field)[i]) ? 1 : 0;
    Ref<SR::ManagedArray<T>> result(SR::ManagedArray<T>::New(kept));
    for (int32_t i = 0, j = 0; i < length; ++i)
        if (keeps((*field)[i]))
            (*result)[j++] = (*field)[i];
    field = result;
}

void SetEditable(const Ref<ME::GameObject>& object, bool editable)
{
    object->set_hideFlags(editable ? ME::HideFlags::None : ME::HideFlags::NotEditable);
}
} // namespace

ObjectGroup::ObjectGroup(Ref<System::String> name, Ref<ObjectArray> objects, bool locked, bool hidden)
    : Name(name), Objects(Sequence(objects)), Locked(locked), Hidden(hidden)
{
}

void ObjectGroup::Prune()
{
    if (Objects.IsNull())
    {
        Objects = ObjectArray::New(0);
        return;
    }
    Ref<ObjectArray> objects = Objects;
    KeepWhere(objects, [](const Ref<ME::GameObject>& object) { return Exists(object); });
    Objects = objects;
}

void ObjectGroup::AddObjects(Ref<ObjectArray> objects)
{
    Ref<ObjectArray> grown = Objects.IsNull() ? Ref<ObjectArray>(ObjectArray::New(0)) : Ref<ObjectArray>(Objects);
    if (!objects.IsNull())
        Tarnwell::ArrayEdit::AddRange(grown, objects);
    Objects = Sequence(grown);
}

void ObjectGroup::RemoveObject(Ref<ME::GameObject> object)
{
    Prune();
    Ref<ObjectArray> objects = Objects;
    KeepWhere(objects, [&object](const Ref<ME::GameObject>& entry) { return entry.Get() != object.Get(); });
    Objects = objects;
}

void ObjectGroup::KeepOnlyObject(Ref<ME::GameObject> object)
{
    Prune();
    Ref<ObjectArray> objects = Objects;
    KeepWhere(objects, [&object](const Ref<ME::GameObject>& entry) { return entry.Get() == object.Get(); });
    Objects = objects;
}

void ObjectGroup::Hide()
{
    Prune();
    Ref<ObjectArray> objects = Objects;
    for (int32_t i = 0; i < objects->GetLength(); ++i)
    {
        SetEditable((*objects)[i], false);
        (*objects)[i]->SetActive(false);
    }
    Hidden = true;
}

void ObjectGroup::Show()
{
    Prune();
    Ref<ObjectArray> objects = Objects;
    for (int32_t i = 0; i < objects->GetLength(); ++i)
    {
        if (!Locked)
            SetEditable((*objects)[i], true);
        (*objects)[i]->SetActive(true);
    }
    Hidden = false;
}

void ObjectGroup::ToggleVisibility()
{
    if (Hidden)
        Show();
    else
        Hide();
}

void ObjectGroup::ToggleLock()
{
    Prune();
    Locked = !Locked;
    if (!Locked && Hidden)
        return;
    Ref<ObjectArray> objects = Objects;
    for (int32_t i = 0; i < objects->GetLength(); ++i)
        SetEditable((*objects)[i], !Locked);
}

void ObjectGroup::ReplaceObjects(Ref<ObjectArray> objects)
{
    Prune();
    Ref<ObjectArray> current = Objects;
    for (int32_t i = 0; i < current->GetLength(); ++i)
    {
        (*current)[i]->SetActive(true);
        SetEditable((*current)[i], true);
    }
    Objects = Sequence(objects);
    Locked = false;
    Hidden = false;
}

bool ObjectGroup::HasObjects(Ref<ObjectGroup> group)
{
    return !group.IsNull() && !group->Objects.IsNull() && group->Objects->GetLength() > 0;
}

void ObjectGroupSwitcher::AddGroup(Ref<System::String> name, Ref<ObjectGroup::ObjectArray> objects)
{
    Ref<ObjectGroup> group(SR::New<ObjectGroup>(name, objects, false, false));
    Ref<GroupArray> groups = Groups.IsNull() ? Ref<GroupArray>(GroupArray::New(0)) : Ref<GroupArray>(Groups);
    Tarnwell::ArrayEdit::Add(groups, group);
    Groups = groups;
}

void ObjectGroupSwitcher::ShowOnly(int32_t index)
{
    Ref<GroupArray> groups = Groups;
    for (int32_t i = 0; i < groups->GetLength(); ++i)
        if (i != index)
            (*groups)[i]->Hide();
    if (index < 0 || index >= groups->GetLength())
        SR::ThrowIndexOutOfRange();
    (*groups)[index]->Show();
}

void ObjectGroupSwitcher::RemoveGroup(int32_t index)
{
    Ref<GroupArray> groups = Groups;
    if (index < 0 || index >= groups->GetLength())
        SR::ThrowIndexOutOfRange();
    Ref<ObjectGroup> group = (*groups)[index];
    group->Prune();
    Ref<ObjectArray> objects = group->Objects;
    for (int32_t i = 0; i < objects->GetLength(); ++i)
    {
        (*objects)[i]->SetActive(true);
        SetEditable((*objects)[i], true);
    }
    Tarnwell::ArrayEdit::RemoveAt(groups, index);
    Groups = groups;
}

void ObjectGroupSwitcher::MoveUp(int32_t index)
{
    Ref<GroupArray> groups = Groups;
    if (groups.IsNull() || index < 1 || index > groups->GetLength() - 1)
        return;
    std::swap((*groups)[index - 1], (*groups)[index]);
}

void ObjectGroupSwitcher::MoveDown(int32_t index)
{
    Ref<GroupArray> groups = Groups;
    if (groups.IsNull() || index < 0 || index > groups->GetLength() - 2)
        return;
    std::swap((*groups)[index], (*groups)[index + 1]);
}

void ObjectGroupSwitcher::PruneGroups()
{
    Ref<GroupArray> groups = Groups;
    if (groups.IsNull())
        return;
    KeepWhere(groups, [](const Ref<ObjectGroup>& group) { return ObjectGroup::HasObjects(group); });
    Groups = groups;
}

void ObjectGroupSwitcher::PruneAllObjects()
{
    Ref<GroupArray> groups = Groups;
    if (groups.IsNull())
        return;
    for (int32_t i = 0; i < groups->GetLength(); ++i)
        if (!(*groups)[i].IsNull())
            (*groups)[i]->Prune();
}

} // namespace Game::Store
