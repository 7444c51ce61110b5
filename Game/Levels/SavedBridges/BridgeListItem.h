#pragma once

#include "Game/Progress/BridgeEntry.h"
#include "Game/UI/Lists/SelectableListItem.h"
#include "Game/UI/Text/TimeFormatter.h"

// An item of the saved-bridge list: selects its entry in the level registry, shows whether it is
// the selected one and the entry's time through the time formatter. Main thread.
namespace Game
{

class BridgeListItem : public SelectableListItem
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeListItem, SelectableListItem, "Game", "BridgeListItem")
    BridgeListItem() : SelectableListItem() {}

    static constexpr const char* kFirstLabelKey = "SavedBridgeNameLabel";
    static constexpr const char* kSecondLabelKey = "SavedBridgeTimeLabel";

    MIREL_FIELD_F(Ref<TimeFormatter>, timeFormatter, Mirel::ScriptRuntime::kFieldPrivate);

    // The item must be a BridgeEntry (none clears the selection); anything else raises
    // InvalidCastException. The registry tells its listeners.
    void Select(Ref<System::Object> item) override;
    // Whether the registry's selected entry is this very object.
    bool IsSelected(Ref<System::Object> item) override;
    Ref<System::String> FormatTime(int64_t ticks) override { return timeFormatter->Format(ticks); }
    Ref<System::String> get_FirstLabel() override;
    Ref<System::String> get_SecondLabel() override;
    MIREL_METHOD(Select)
    MIREL_METHOD(IsSelected)
    MIREL_METHOD(FormatTime)
    MIREL_METHOD(get_FirstLabel)
    MIREL_METHOD(get_SecondLabel)

    Ref<Tarnwell::DependencySet> DeclareItemDependencies() override
    {
        return Inject<TimeFormatter>(Ref<InjectableBehaviour>(this), timeFormatter);
    }
    MIREL_METHOD(DeclareItemDependencies)
};

} // namespace Game
