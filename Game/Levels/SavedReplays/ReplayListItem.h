#pragma once

#include "Game/Levels/SavedReplays/ReplayFileStore.h"
#include "Game/UI/Lists/SelectableListItem.h"
#include "Game/UI/Text/TimeFormatter.h"

// An item of the saved-replay list: selects its entry in the level registry, shows whether it is
// the selected one, the entry's time through the time formatter, and whether the entry's file is
// damaged (it cannot be read or holds no replay), which the list shows instead of playing it.
// Main thread.
namespace Game
{

class ReplayListItem : public SelectableListItem
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayListItem, SelectableListItem, "Game", "ReplayListItem")
    ReplayListItem() : SelectableListItem() {}

    static constexpr const char* kFirstLabelKey = "SavedReplayNameLabel";
    static constexpr const char* kSecondLabelKey = "SavedReplayTimeLabel";
    static constexpr const char* kDamagedLabelKey = "SavedReplayDamagedLabel";

    MIREL_FIELD_F(Ref<TimeFormatter>, timeFormatter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayFileStore>, store, Mirel::ScriptRuntime::kFieldPrivate);

    // The item must be a ReplayEntry (none clears the selection); anything else raises
    // InvalidCastException. The registry tells its listeners.
    void Select(Ref<System::Object> item) override;
    // Whether the registry's selected entry is this very object.
    bool IsSelected(Ref<System::Object> item) override;
    Ref<System::String> FormatTime(int64_t ticks) override { return timeFormatter->Format(ticks); }
    Ref<System::String> get_FirstLabel() override;
    Ref<System::String> get_SecondLabel() override;
    // Whether the item's file cannot be played: anything but a ReplayEntry, a file that cannot be
    // read, and one that holds no replay. Raises nothing.
    bool IsDamaged(Ref<System::Object> item);
    Ref<System::String> get_DamagedLabel();
    MIREL_METHOD(Select)
    MIREL_METHOD(IsSelected)
    MIREL_METHOD(FormatTime)
    MIREL_METHOD(get_FirstLabel)
    MIREL_METHOD(get_SecondLabel)
    MIREL_METHOD(IsDamaged)
    MIREL_METHOD(get_DamagedLabel)

    Ref<Tarnwell::DependencySet> DeclareItemDependencies() override
    {
        Ref<InjectableBehaviour> self(this);
        return Combine2(Inject<TimeFormatter>(self, timeFormatter), Inject<ReplayFileStore>(self, store));
    }
    MIREL_METHOD(DeclareItemDependencies)
};

} // namespace Game
