/*
 * Connects a list row for a saved bridge to the registry's selected entry and supplies its two
 * localized labels.
 */
#include "Game/Levels/SavedBridges/BridgeListItem.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

void BridgeListItem::Select(Ref<System::Object> item)
{
    Ref<BridgeEntry> entry = SR::RefCast<BridgeEntry>(item);
    // A null item passes and clears the selection; an object of another type raises instead of
    // clearing it.
    if (!item.IsNull() && entry.IsNull())
        SR::Raise<System::InvalidCastException>("A %s is not a saved bridge.", item->GetRuntimeClass()->name);
    registry->set_SelectedBridgeEntry(entry);
}

bool BridgeListItem::IsSelected(Ref<System::Object> item)
{
    // Compares identity, so a different entry with the same name does not match.
    return registry->get_SelectedBridgeEntry().GetObject() == item.GetObject();
}

Ref<System::String> BridgeListItem::get_FirstLabel()
{
    return localization->GetText(Ref<System::String>(System::String::New(kFirstLabelKey)));
}

Ref<System::String> BridgeListItem::get_SecondLabel()
{
    return localization->GetText(Ref<System::String>(System::String::New(kSecondLabelKey)));
}

} // namespace Game
