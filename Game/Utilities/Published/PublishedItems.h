#pragma once

#include "Game/Utilities/Published/MemberPath.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// A prefab's published properties: an ordered, grouped list of members of its own objects, each a
// target object and a member path on it (MemberPath.h), with groups to hold them. A derived
// prefab's set inherits its base prefab's items once, mapping each inherited target through the
// two prefabs' object links, and may hide inherited items. The records travel inside the
// prefab's PrefabBaseScript. Main thread.
namespace Game::Published
{
using Mirel::ScriptRuntime::Ref;

class PrefabBaseScript;
class PublishedItemSet;

class PublishedItem : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PublishedItem, System::Object, "Game.Published", "PublishedItem")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract)
    using ItemList = System::Collections::Generic::List<Ref<PublishedItem>>;

    // A fresh identity: the hash code of a new random identifier.
    PublishedItem();

    MIREL_FIELD_F(Ref<PublishedItemSet>, itemSet, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, id) = 0;
    MIREL_FIELD(Ref<System::String>, label);
    // An id that matches no item means top level.
    MIREL_FIELD(int32_t, parentId) = 0;
    MIREL_FIELD(float, order) = 0.0f;

    // A new item of the same type with the same id, label, parent and order, in no set.
    virtual Ref<PublishedItem> Clone() = 0;
    MIREL_METHOD(Clone)
    Ref<PublishedItem> GetParent();
    void SetParent(Ref<PublishedItem> parent);
    bool IsParentOf(Ref<PublishedItem> item);
    Ref<ItemList> GetSiblings();
    Ref<ItemList> GetChildren();
    int32_t GetSiblingIndex();
    // An order between this item and its next (after) or previous sibling; one past or before its
    // own without that sibling.
    float GetNeighbourOrder(bool after);
    bool IsInherited();
    bool IsHidden();
    void SetHidden(bool hide);
    MIREL_METHOD(GetParent)
    MIREL_METHOD(SetParent)
    MIREL_METHOD(IsParentOf)
    MIREL_METHOD(GetSiblings)
    MIREL_METHOD(GetChildren)
    MIREL_METHOD(GetSiblingIndex)
    MIREL_METHOD(GetNeighbourOrder)
    MIREL_METHOD(IsInherited)
    MIREL_METHOD(IsHidden)
    MIREL_METHOD(SetHidden)

protected:
    void CopyInto(PublishedItem& copy);
};

class PublishedProperty final : public PublishedItem
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PublishedProperty, PublishedItem, "Game.Published", "PublishedProperty")
    PublishedProperty() : PublishedItem() {}
    static constexpr const char* kReadWarningStart = "PublishedProperty: cannot read from ";
    static constexpr const char* kWriteWarningStart = "PublishedProperty: cannot write to ";
    static constexpr const char* kWarningMiddle = ", path ";
    static constexpr const char* kWriteWarningEnd = "; the value is dropped";

    MIREL_FIELD(Ref<MirelEngine::Object>, target);
    MIREL_FIELD(Ref<System::String>, path);
    MIREL_FIELD_F(Ref<MemberPath>, accessor, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<PublishedItem> Clone() override;
    // Whether the path resolved; resolves it at the first use.
    bool IsValid();
    Ref<System::Object> GetValue();
    void SetValue(Ref<System::Object> value);
    // The next use resolves the path again (after target or path changed).
    void ResetAccessor() { accessor = nullptr; }
    MIREL_METHOD(Clone)
    MIREL_METHOD(IsValid)
    MIREL_METHOD(GetValue)
    MIREL_METHOD(SetValue)
    MIREL_METHOD(ResetAccessor)

private:
    // Builds the path once and proves it by reading the value and writing it back; an error of
    // that round trip is logged and leaves the path unresolved.
    Ref<MemberPath> Accessor();
};

class PublishedGroup final : public PublishedItem
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PublishedGroup, PublishedItem, "Game.Published", "PublishedGroup")
    PublishedGroup() : PublishedItem() {}
    using ExpandedMap = System::Collections::Generic::Dictionary<int32_t, bool>;

    MIREL_FIELD(bool, expandedLoaded) = false;
    MIREL_FIELD(bool, expanded) = true;
    // Every group's expanded state, for the process only.
    MIREL_STATIC_FIELD_F(Ref<ExpandedMap>, expandedStates, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<PublishedItem> Clone() override;
    // Loads the state once from the process-wide table: false for an id it lacks.
    bool GetExpanded();
    void SetExpanded(bool value);
    MIREL_METHOD(Clone)
    MIREL_METHOD(GetExpanded)
    MIREL_METHOD(SetExpanded)

private:
    static Ref<ExpandedMap> States();
};

// Orders items by `order`: a difference of 0 or more compares as greater, so two equal keys both
// compare as greater and their order after sorting is not defined.
struct PublishedItemOrder
{
    MIREL_VALUE_TYPE(PublishedItemOrder, "Game.Published", "PublishedItemOrder")
    int32_t Compare(Ref<PublishedItem> a, Ref<PublishedItem> b) const { return a->order - b->order >= 0.0f ? 1 : -1; }
};

class PublishedItemSet final : public System::Object
{
    MIREL_CLASS(PublishedItemSet, System::Object, "Game.Published", "PublishedItemSet")
    using ItemList = PublishedItem::ItemList;
    using PropertyList = System::Collections::Generic::List<Ref<PublishedProperty>>;
    using GroupList = System::Collections::Generic::List<Ref<PublishedGroup>>;
    using IdList = System::Collections::Generic::List<int32_t>;
    static constexpr const char* kNoBaseScript = "PublishedItemSet: the base prefab has no PrefabBaseScript";
    static constexpr const char* kNoLinkedTarget = "PublishedItemSet: no linked object in this prefab for ";

    // Built once, at first use.
    MIREL_FIELD_F(Ref<ItemList>, inherited, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<PrefabBaseScript>, owner);
    MIREL_FIELD(Ref<PropertyList>, properties);
    MIREL_FIELD(Ref<GroupList>, groups);
    // Sorted ascending.
    MIREL_FIELD(Ref<IdList>, hiddenIds);

    // A property or a group, once each; any other item raises ArgumentException.
    void Add(Ref<PublishedItem> item);
    void Remove(int32_t id);
    Ref<ItemList> GetInherited();
    // Inherited, then own properties, then own groups, unsorted.
    Ref<ItemList> GetAll();
    Ref<ItemList> GetAllSorted();
    Ref<PublishedItem> FindById(int32_t id);
    Ref<PublishedItem> FindByLabel(Ref<System::String> label);
    Ref<PublishedProperty> FindPropertyByLabel(Ref<System::String> label);
    Ref<PublishedProperty> FindPropertyById(int32_t id);
    bool IsInheritedId(int32_t id);
    bool IsHiddenId(int32_t id);
    bool IsIdFree(int32_t id);
    void SetHidden(Ref<PublishedItem> item, bool hide);
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
    MIREL_METHOD(GetInherited)
    MIREL_METHOD(GetAll)
    MIREL_METHOD(GetAllSorted)
    MIREL_METHOD(FindById)
    MIREL_METHOD(FindByLabel)
    MIREL_METHOD(FindPropertyByLabel)
    MIREL_METHOD(FindPropertyById)
    MIREL_METHOD(IsInheritedId)
    MIREL_METHOD(IsHiddenId)
    MIREL_METHOD(IsIdFree)
    MIREL_METHOD(SetHidden)

private:
    void BuildInherited();
};

} // namespace Game::Published
