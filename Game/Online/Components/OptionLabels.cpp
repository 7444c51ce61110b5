/*
 * Builds the texts of selection lists from entries or from one entry's options, and picks the
 * label of a single item. Both list methods go through Labels, which treats a missing list as an
 * empty one.
 */
#include "Game/Online/Components/OptionLabels.h"

#include "Game/Online/OnlineNames.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedObject.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

template <class Item, class NameOf>
Ref<OptionLabels::TextArray> Labels(const Ref<System::Collections::Generic::List<Item>>& items, NameOf nameOf)
{
    const int32_t count = items.IsNull() ? 0 : items->Count();
    // One slot more than the items, because slot 0 holds the fixed first label and item i lands in
    // slot i + 1.
    Ref<OptionLabels::TextArray> labels(OptionLabels::TextArray::New(count + 1));
    (*labels)[0] = Text(OnlineNames::kOptionFirstLabel);
    std::string filler;
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<System::String> name = nameOf((*items)[i]);
        (*labels)[i + 1] = Text((name.IsNull() ? std::string() : name->ToUTF8()) + filler);
        // Grown after the label is made, so names A, A, B become A, A plus one filler, and B plus
        // two.
        filler += OnlineNames::kOptionLabelFiller;
    }
    return labels;
}
} // namespace

Ref<OptionLabels::TextArray> OptionLabels::EntryLabels(Ref<EntryList> entries)
{
    return Labels(entries, [](const Ref<OptionEntry>& entry) {
        return entry.IsNull() ? Ref<System::String>() : Ref<System::String>(entry->name);
    });
}

Ref<OptionLabels::TextArray> OptionLabels::EntryOptionLabels(int32_t index, Ref<EntryList> entries)
{
    Ref<OptionEntry::TextList> options;
    if (!entries.IsNull())
    {
        // The index is checked only when there is a list; without one, any index gives just the
        // first label.
        if (index < 0 || index >= entries->Count())
            SR::ThrowIndexOutOfRange();
        Ref<OptionEntry> entry = (*entries)[index];
        if (!entry.IsNull())
            options = entry->options;
    }
    return Labels(options, [](const Ref<System::String>& option) { return option; });
}

Ref<System::String> AvailabilityLabel::LabelOf(Ref<System::Object> item)
{
    Ref<IAvailableItem> available = SR::RefCast<IAvailableItem>(item);
    // An item that does not implement IAvailableItem counts as available.
    if (!available.IsNull() && !available->IsAvailable())
        return Text(OnlineNames::kUnavailableItemLabel);
    Ref<IDisplayTextItem> shown = SR::RefCast<IDisplayTextItem>(item);
    // Reached for a null item too. An unavailable item has already returned, so it needs no
    // display text.
    if (shown.IsNull())
        SR::ThrowNullReference();
    return shown->GetDisplayText();
}

} // namespace Game::Online
