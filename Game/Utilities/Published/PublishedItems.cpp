#include "Game/Utilities/Published/PublishedItems.h"

#include "Game/Utilities/Published/PrefabBaseScript.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedGuid.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Published
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
using ItemList = PublishedItem::ItemList;
using Comparison = SR::Delegate<int32_t(Ref<PublishedItem>, Ref<PublishedItem>)>;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

int32_t CompareItems(Ref<PublishedItem> a, Ref<PublishedItem> b)
{
    return PublishedItemOrder{}.Compare(a, b);
}

// The hash code of an identifier, mixing its parts the way the class library's does.
int32_t HashOf(const System::Guid& guid)
{
    const uint32_t a = static_cast<uint32_t>(guid._a);
    const uint32_t bc = (static_cast<uint32_t>(static_cast<uint16_t>(guid._b)) << 16) | static_cast<uint16_t>(guid._c);
    const uint32_t fk = (static_cast<uint32_t>(guid._f) << 24) | guid._k;
    return static_cast<int32_t>(a ^ bc ^ fk);
}

std::string Describe(const Ref<ME::Object>& target)
{
    if (target.IsNull())
        return "null";
    Ref<System::String> text = target->ToString();
    return text.IsNull() ? std::string("null") : text->ToUTF8();
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

template <class T>
bool HoldsItem(System::Collections::Generic::List<Ref<T>>& list, T* item)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].Get() == item)
            return true;
    return false;
}

template <class T, class Predicate>
void RemoveWhere(const Ref<System::Collections::Generic::List<T>>& list, Predicate drop)
{
    if (list.IsNull())
        return;
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if (drop((*list)[i]))
            list->RemoveAt(i);
}

void SortAscending(System::Collections::Generic::List<int32_t>& ids)
{
    for (int32_t i = 1; i < ids.Count(); ++i)
        for (int32_t j = i; j > 0 && ids[j - 1] > ids[j]; --j)
        {
            const int32_t swapped = ids[j];
            ids[j] = ids[j - 1];
            ids[j - 1] = swapped;
        }
}
} // namespace

// --- PublishedItem ---

PublishedItem::PublishedItem()
{
    id = HashOf(System::Guid::NewGuid());
}

void PublishedItem::CopyInto(PublishedItem& copy)
{
    copy.id = id;
    copy.label = label;
    copy.parentId = parentId;
    copy.order = order;
}

Ref<PublishedItem> PublishedItem::GetParent()
{
    if (itemSet.IsNull())
        return nullptr;
    Ref<ItemList> all = itemSet->GetAll();
    for (int32_t i = 0; i < all->Count(); ++i)
        if ((*all)[i]->id == parentId)
            return (*all)[i];
    return nullptr;
}

void PublishedItem::SetParent(Ref<PublishedItem> parent)
{
    if (parent.IsNull())
        SR::ThrowNullReference();
    parentId = parent->id;
}

bool PublishedItem::IsParentOf(Ref<PublishedItem> item)
{
    if (item.IsNull())
        SR::ThrowNullReference();
    return item->parentId == id;
}

Ref<ItemList> PublishedItem::GetSiblings()
{
    Ref<ItemList> siblings = ItemList::New();
    if (itemSet.IsNull())
        return siblings;
    Ref<PublishedItem> parent = GetParent();
    Ref<ItemList> sorted = itemSet->GetAllSorted();
    for (int32_t i = 0; i < sorted->Count(); ++i)
        if ((*sorted)[i]->GetParent().Get() == parent.Get())
            siblings->Add((*sorted)[i]);
    return siblings;
}

Ref<ItemList> PublishedItem::GetChildren()
{
    Ref<ItemList> children = ItemList::New();
    if (itemSet.IsNull())
        return children;
    Ref<ItemList> sorted = itemSet->GetAllSorted();
    for (int32_t i = 0; i < sorted->Count(); ++i)
        if (IsParentOf((*sorted)[i]))
            children->Add((*sorted)[i]);
    return children;
}

int32_t PublishedItem::GetSiblingIndex()
{
    Ref<ItemList> siblings = GetSiblings();
    for (int32_t i = 0; i < siblings->Count(); ++i)
        if ((*siblings)[i].Get() == this)
            return i;
    return -1;
}

float PublishedItem::GetNeighbourOrder(bool after)
{
    const int32_t index = GetSiblingIndex();
    Ref<ItemList> siblings = GetSiblings();
    const int32_t neighbour = after ? index + 1 : index - 1;
    if (neighbour >= 0 && neighbour < siblings->Count())
        return (order + (*siblings)[neighbour]->order) * 0.5f;
    return after ? order + 1.0f : order - 1.0f;
}

bool PublishedItem::IsInherited()
{
    return !itemSet.IsNull() && itemSet->IsInheritedId(id);
}

bool PublishedItem::IsHidden()
{
    return !itemSet.IsNull() && itemSet->IsHiddenId(id);
}

void PublishedItem::SetHidden(bool hide)
{
    if (itemSet.IsNull())
        SR::ThrowNullReference();
    itemSet->SetHidden(Ref<PublishedItem>(this), hide);
}

// --- PublishedProperty ---

Ref<PublishedItem> PublishedProperty::Clone()
{
    Ref<PublishedProperty> copy = SR::New<PublishedProperty>();
    CopyInto(*copy);
    copy->target = target;
    copy->path = path;
    return Ref<PublishedItem>(copy.Get());
}

Ref<MemberPath> PublishedProperty::Accessor()
{
    if (!accessor.IsNull())
        return accessor;
    accessor = MemberPath::Build(Ref<System::Object>(target.Get()), path);
    if (!accessor->IsResolved())
        return accessor;
    try
    {
        accessor->Write(accessor->Read());
    }
    catch (const SR::ManagedException& raised)
    {
        ME::Debug::DebugLogExceptionMessage(raised.GetException());
        accessor->steps = nullptr;
    }
    return accessor;
}

bool PublishedProperty::IsValid()
{
    return Accessor()->IsResolved();
}

Ref<System::Object> PublishedProperty::GetValue()
{
    if (Accessor()->IsResolved())
        return accessor->Read();
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
        Text(kReadWarningStart + Describe(target) + kWarningMiddle + Utf8(path)).Get()));
    return nullptr;
}

void PublishedProperty::SetValue(Ref<System::Object> value)
{
    if (Accessor()->IsResolved())
    {
        accessor->Write(value);
        return;
    }
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
        Text(kWriteWarningStart + Describe(target) + kWarningMiddle + Utf8(path) + kWriteWarningEnd).Get()));
}

// --- PublishedGroup ---

Ref<PublishedItem> PublishedGroup::Clone()
{
    Ref<PublishedGroup> copy = SR::New<PublishedGroup>();
    CopyInto(*copy);
    return Ref<PublishedItem>(copy.Get());
}

Ref<PublishedGroup::ExpandedMap> PublishedGroup::States()
{
    if (expandedStates.IsNull())
        expandedStates = SR::New<ExpandedMap>();
    return expandedStates;
}

bool PublishedGroup::GetExpanded()
{
    if (!expandedLoaded)
    {
        bool stored = false;
        expanded = States()->TryGetValue(id, stored) && stored;
        expandedLoaded = true;
    }
    return expanded;
}

void PublishedGroup::SetExpanded(bool value)
{
    if (value == expanded)
        return;
    if (!States()->ContainsKey(id))
        States()->Add(id, true);
    States()->set_Item(id, value);
    expanded = value;
}

// --- PublishedItemSet ---

void PublishedItemSet::Add(Ref<PublishedItem> item)
{
    if (item.IsNull())
        SR::ThrowArgumentNullParameter("item");
    Ref<PublishedProperty> property = SR::RefCast<PublishedProperty>(Ref<System::Object>(item.Get()));
    Ref<PublishedGroup> group = SR::RefCast<PublishedGroup>(Ref<System::Object>(item.Get()));
    if (property.IsNull() && group.IsNull())
        SR::Raise<System::ArgumentException>("%s", "the item is neither a property nor a group");
    item->itemSet = Ref<PublishedItemSet>(this);
    if (!property.IsNull())
    {
        if (properties.IsNull())
            properties = PropertyList::New();
        if (!HoldsItem(*properties, property.Get()))
            properties->Add(property);
    }
    else
    {
        if (groups.IsNull())
            groups = GroupList::New();
        if (!HoldsItem(*groups, group.Get()))
            groups->Add(group);
    }
}

void PublishedItemSet::Remove(int32_t removed)
{
    RemoveWhere(properties, [removed](const Ref<PublishedProperty>& p) { return p->id == removed; });
    RemoveWhere(groups, [removed](const Ref<PublishedGroup>& g) { return g->id == removed; });
}

Ref<PublishedItemSet::ItemList> PublishedItemSet::GetInherited()
{
    if (inherited.IsNull())
        BuildInherited();
    return inherited;
}

void PublishedItemSet::BuildInherited()
{
    // Stored before it is filled: the steps below that ask for the inherited items see this list.
    inherited = ItemList::New();
    if (owner.IsNull())
        return;
    Ref<ME::GameObject> basePrefab = owner->GetBasePrefab();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(basePrefab.Get())))
        return;
    Ref<PrefabBaseScript> baseScript = basePrefab->GetComponent<PrefabBaseScript>();
    if (baseScript.IsNull())
    {
        ME::Debug::DebugLogWithContext(Ref<System::Object>(Text(kNoBaseScript).Get()), Ref<ME::Object>(owner.Get()));
        return;
    }
    if (!baseScript->published.IsNull())
    {
        Ref<ItemList> baseItems = baseScript->published->GetAll();
        for (int32_t i = 0; i < baseItems->Count(); ++i)
        {
            Ref<PublishedItem> item = (*baseItems)[i];
            if (item->IsHidden())
                continue;
            Ref<PublishedItem> copy = item->Clone();
            if (copy.IsNull() || copy->GetRuntimeClass() != item->GetRuntimeClass())
                SR::ThrowInvalidCast();
            copy->itemSet = Ref<PublishedItemSet>(this);
            inherited->Add(copy);
        }
    }
    RemoveWhere(properties, [](const Ref<PublishedProperty>& p) { return p->IsInherited(); });
    RemoveWhere(groups, [](const Ref<PublishedGroup>& g) { return g->IsInherited(); });
    RemoveWhere(hiddenIds, [this](int32_t hidden) { return IsIdFree(hidden); });
    for (int32_t i = 0; i < inherited->Count(); ++i)
    {
        Ref<PublishedProperty> property = SR::RefCast<PublishedProperty>(Ref<System::Object>((*inherited)[i].Get()));
        if (property.IsNull())
            continue;
        Ref<ObjectLink> baseLink =
            baseScript->links.IsNull() ? nullptr : baseScript->links->FindByObject(property->target);
        Ref<ObjectLink> ownLink =
            baseLink.IsNull() || owner->links.IsNull() ? nullptr : owner->links->FindById(baseLink->id);
        property->target = ownLink.IsNull() ? nullptr : ownLink->target;
        if (!ME::EngineObjectIsAlive(property->target))
            ME::Debug::DebugLogWithContext(Ref<System::Object>(Text(kNoLinkedTarget + Utf8(property->path)).Get()),
                                           Ref<ME::Object>(owner.Get()));
    }
}

Ref<PublishedItemSet::ItemList> PublishedItemSet::GetAll()
{
    Ref<ItemList> all = ItemList::New();
    Ref<ItemList> fromBase = GetInherited();
    for (int32_t i = 0; i < fromBase->Count(); ++i)
        all->Add((*fromBase)[i]);
    for (int32_t i = 0; !properties.IsNull() && i < properties->Count(); ++i)
        all->Add(Ref<PublishedItem>((*properties)[i].Get()));
    for (int32_t i = 0; !groups.IsNull() && i < groups->Count(); ++i)
        all->Add(Ref<PublishedItem>((*groups)[i].Get()));
    return all;
}

Ref<PublishedItemSet::ItemList> PublishedItemSet::GetAllSorted()
{
    Ref<ItemList> sorted = GetAll();
    sorted->Sort(Ref<Comparison>(Comparison::Bind<&CompareItems>()));
    return sorted;
}

Ref<PublishedItem> PublishedItemSet::FindById(int32_t wanted)
{
    Ref<ItemList> all = GetAll();
    for (int32_t i = 0; i < all->Count(); ++i)
        if ((*all)[i]->id == wanted)
            return (*all)[i];
    return nullptr;
}

Ref<PublishedItem> PublishedItemSet::FindByLabel(Ref<System::String> wanted)
{
    Ref<ItemList> sorted = GetAllSorted();
    for (int32_t i = 0; i < sorted->Count(); ++i)
        if (System::String::Equals((*sorted)[i]->label, wanted))
            return (*sorted)[i];
    return nullptr;
}

Ref<PublishedProperty> PublishedItemSet::FindPropertyByLabel(Ref<System::String> wanted)
{
    Ref<ItemList> all = GetAll();
    for (int32_t i = 0; i < all->Count(); ++i)
    {
        Ref<PublishedProperty> property = SR::RefCast<PublishedProperty>(Ref<System::Object>((*all)[i].Get()));
        if (!property.IsNull() && System::String::Equals(property->label, wanted))
            return property;
    }
    return nullptr;
}

Ref<PublishedProperty> PublishedItemSet::FindPropertyById(int32_t wanted)
{
    Ref<ItemList> all = GetAll();
    for (int32_t i = 0; i < all->Count(); ++i)
    {
        Ref<PublishedProperty> property = SR::RefCast<PublishedProperty>(Ref<System::Object>((*all)[i].Get()));
        if (!property.IsNull() && property->id == wanted)
            return property;
    }
    return nullptr;
}

bool PublishedItemSet::IsInheritedId(int32_t wanted)
{
    Ref<ItemList> fromBase = GetInherited();
    for (int32_t i = 0; i < fromBase->Count(); ++i)
        if ((*fromBase)[i]->id == wanted)
            return true;
    return false;
}

bool PublishedItemSet::IsHiddenId(int32_t wanted)
{
    for (int32_t i = 0; !hiddenIds.IsNull() && i < hiddenIds->Count(); ++i)
        if ((*hiddenIds)[i] == wanted)
            return true;
    return false;
}

bool PublishedItemSet::IsIdFree(int32_t wanted)
{
    return FindById(wanted).IsNull();
}

void PublishedItemSet::SetHidden(Ref<PublishedItem> item, bool hide)
{
    if (item.IsNull())
        SR::ThrowNullReference();
    if (IsHiddenId(item->id) == hide)
        return;
    if (hiddenIds.IsNull())
        hiddenIds = IdList::New();
    if (hide)
        hiddenIds->Add(item->id);
    else
        for (int32_t i = 0; i < hiddenIds->Count(); ++i)
            if ((*hiddenIds)[i] == item->id)
            {
                hiddenIds->RemoveAt(i);
                break;
            }
    SortAscending(*hiddenIds);
}

} // namespace Game::Published
