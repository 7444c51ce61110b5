/*
 * Ties a list item to the registry's selected replay: Select writes that selection and IsSelected
 * compares with it, so the item keeps no selection state of its own.
 */
#include "Game/Levels/SavedReplays/ReplayListItem.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

void ReplayListItem::Select(Ref<System::Object> item)
{
    Ref<ReplayEntry> entry = SR::RefCast<ReplayEntry>(item);
    // The cast gives null for a null item and for a wrong type alike; only the wrong type raises,
    // and null goes on to clear the selection.
    if (!item.IsNull() && entry.IsNull())
        SR::Raise<System::InvalidCastException>("A %s is not a saved replay.", item->GetRuntimeClass()->name);
    registry->set_SelectedReplayEntry(entry);
}

bool ReplayListItem::IsSelected(Ref<System::Object> item)
{
    return registry->get_SelectedReplayEntry().GetObject() == item.GetObject();
}

Ref<System::String> ReplayListItem::get_FirstLabel()
{
    return localization->GetText(Ref<System::String>(System::String::New(kFirstLabelKey)));
}

Ref<System::String> ReplayListItem::get_SecondLabel()
{
    return localization->GetText(Ref<System::String>(System::String::New(kSecondLabelKey)));
}

bool ReplayListItem::IsDamaged(Ref<System::Object> item)
{
    Ref<ReplayEntry> entry = SR::RefCast<ReplayEntry>(item);
    // The order matters: the store is asked last, with a real entry. Each such call reads and
    // deserializes the whole file again.
    return entry.IsNull() || store.IsNull() || store->IsDamaged(entry);
}

Ref<System::String> ReplayListItem::get_DamagedLabel()
{
    return localization->GetText(Ref<System::String>(System::String::New(kDamagedLabelKey)));
}

} // namespace Game
