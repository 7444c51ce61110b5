#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Progress/LevelRegistry.h"

#include <cstdint>

// The base of the items of the saved-entry lists: an item stands for one entry, selects it in the
// level registry when tapped and shows whether it is the selected one, its time and two labels.
// It holds the registry and the localizer; subclasses say what an entry is and add their own
// dependencies. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SelectableListItem : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SelectableListItem, Tarnwell::InjectableBehaviour, "Game", "SelectableListItem")
    SelectableListItem() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, registry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<LevelRegistry> get_Registry() { return registry; }
    Ref<LocalizationService> get_Localization() { return localization; }
    MIREL_METHOD(get_Registry)
    MIREL_METHOD(get_Localization)

    virtual void Select(Ref<System::Object> /*item*/) {}
    virtual bool IsSelected(Ref<System::Object> /*item*/) { return false; }
    virtual Ref<System::String> FormatTime(int64_t /*ticks*/) { return nullptr; }
    virtual Ref<System::String> get_FirstLabel() { return nullptr; }
    virtual Ref<System::String> get_SecondLabel() { return nullptr; }
    MIREL_METHOD(Select)
    MIREL_METHOD(IsSelected)
    MIREL_METHOD(FormatTime)
    MIREL_METHOD(get_FirstLabel)
    MIREL_METHOD(get_SecondLabel)

    // The registry, the localizer and the subclass's own dependencies.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        Ref<SelectableListItem> self(this);
        return Combine3(Inject<LevelRegistry>(self, registry), Inject<LocalizationService>(self, localization),
                        DeclareItemDependencies());
    }
    virtual Ref<Tarnwell::DependencySet> DeclareItemDependencies() { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(DeclareItemDependencies)
};

} // namespace Game
