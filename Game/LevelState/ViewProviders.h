#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// What the level flow hands the bound views: a record with an item list, and one flag. Each is a
// service the flow's components fill and change; a change notifies the views bound to it.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A record of the level flow with the items a collection view shows.
class ItemListRecord final : public System::Object
{
    MIREL_CLASS(ItemListRecord, System::Object, "Game", "ItemListRecord")
    using ItemList = System::Collections::Generic::List<Ref<System::Object>>;
    MIREL_FIELD(Ref<ItemList>, items);
};

class ItemListProvider : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ItemListProvider, Tarnwell::InjectableBehaviour, "Game", "ItemListProvider")
    ItemListProvider() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<ItemListRecord>, current, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<ItemListRecord> GetCurrent() { return current; }
    void SetCurrent(Ref<ItemListRecord> record)
    {
        current = record;
        NotifyChanged();
    }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(GetCurrent)
    MIREL_METHOD(SetCurrent)
    MIREL_METHOD(DeclareDependencies)
};

class LevelFlagProvider : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelFlagProvider, Tarnwell::InjectableBehaviour, "Game", "LevelFlagProvider")
    LevelFlagProvider() : InjectableBehaviour() {}

    MIREL_FIELD_F(bool, flag, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool get_Flag() { return flag; }
    // Notifies only a change.
    void set_Flag(bool value)
    {
        if (value == flag)
            return;
        flag = value;
        NotifyChanged();
    }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(get_Flag)
    MIREL_METHOD(set_Flag)
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
