/*
 * Adding or dropping a source never edits the listed sources; it records an override entry, and
 * GetEffectiveSources applies those entries to a fresh copy on each call. Items and entries are
 * matched by reference, added assets by engine equality. The add methods ignore unsuitable or
 * repeated input silently, so a caller gets no sign that nothing was recorded.
 */
#include "Game/Framework/Components/Sprites/SettingsAsset.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
template <class T>
int32_t IndexOf(const Ref<System::Collections::Generic::List<Ref<T>>>& list, const Ref<T>& value)
{
    // Compares references, so two separate items that hold the same texture count as different.
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].Get() == value.Get())
            return i;
    return -1;
}
} // namespace

bool SettingsAsset::IsSourceAsset(Ref<ME::Object> asset)
{
    if (!ME::IsAlive(asset))
        return false;
    SR::RuntimeClass* klass = asset->GetRuntimeClass();
    return klass == ME::Texture2D::StaticClass() || klass == ME::Sprite::StaticClass();
}

void SettingsAsset::AssignSource(Ref<SourceItem> item, Ref<ME::Object> asset)
{
    // A null or destroyed object passes the first test and is stored, which is how an item's
    // source is cleared.
    if (!ME::IsAlive(asset) || IsSourceAsset(asset))
        item->source = asset;
}

Ref<SettingsAsset::ItemList> SettingsAsset::CopySources()
{
    Ref<ItemList> copy = SR::New<ItemList>();
    for (int32_t i = 0; i < sources->Count(); ++i)
        copy->Add((*sources)[i]);
    return copy;
}

void SettingsAsset::AddAssetEntry(Ref<ME::Object> asset)
{
    if (!IsSourceAsset(asset))
        return;
    for (int32_t i = 0; i < overrides->Count(); ++i)
    {
        Ref<SourceEntry> entry = (*overrides)[i];
        if (entry->kind == SourceEntry::kAddAsset && ME::EngineObjectEquals(entry->asset, asset))
            return;
    }
    Ref<SourceEntry> entry = SR::New<SourceEntry>();
    entry->kind = SourceEntry::kAddAsset;
    entry->asset = asset;
    overrides->Add(entry);
}

void SettingsAsset::AddAssetEntries(Ref<SR::ManagedArray<Ref<ME::Object>>> assets)
{
    for (Ref<ME::Object>& asset : *assets)
        AddAssetEntry(asset);
}

void SettingsAsset::AddDropEntry(Ref<SourceItem> item)
{
    // The item must be listed now, but the entry outlives a later ClearSources;
    // GetEffectiveSources then finds no match for it and skips it.
    if (item.IsNull() || IndexOf(sources, item) < 0)
        return;
    for (int32_t i = 0; i < overrides->Count(); ++i)
    {
        Ref<SourceEntry> entry = (*overrides)[i];
        if (entry->kind == SourceEntry::kDropSource && entry->item.Get() == item.Get())
            return;
    }
    Ref<SourceEntry> entry = SR::New<SourceEntry>();
    entry->kind = SourceEntry::kDropSource;
    entry->item = item;
    overrides->Add(entry);
}

void SettingsAsset::RemoveEntry(Ref<SourceEntry> entry)
{
    const int32_t index = IndexOf(overrides, entry);
    if (index >= 0)
        overrides->RemoveAt(index);
}

void SettingsAsset::AddSource(Ref<SourceItem> item)
{
    if (!item.IsNull())
        sources->Add(item);
}

Ref<SettingsAsset::EntryList> SettingsAsset::EntriesOfKind(int32_t kind)
{
    Ref<EntryList> found = SR::New<EntryList>();
    for (int32_t i = 0; i < overrides->Count(); ++i)
        if ((*overrides)[i]->kind == kind)
            found->Add((*overrides)[i]);
    return found;
}

Ref<SettingsAsset::ItemList> SettingsAsset::GetEffectiveSources()
{
    // Works on a copy of the list, so the removals below leave the asset's own list intact; the
    // items themselves are shared with it.
    Ref<ItemList> effective = CopySources();
    for (int32_t i = 0; i < overrides->Count(); ++i)
    {
        Ref<SourceEntry> entry = (*overrides)[i];
        if (entry->kind != SourceEntry::kDropSource)
            continue;
        // Removes one occurrence per entry: sources A, B, A with entries "add T" and "drop A"
        // become B, A here, and the second pass appends a new item for T.
        const int32_t index = IndexOf(effective, entry->item);
        if (index >= 0)
            effective->RemoveAt(index);
    }
    // Additions need their own pass after all drops, so they land at the end whatever the order of
    // the entries. Their items are created anew on each call, so a reference to one from an
    // earlier result is not found in a later one.
    for (int32_t i = 0; i < overrides->Count(); ++i)
    {
        Ref<SourceEntry> entry = (*overrides)[i];
        if (entry->kind == SourceEntry::kAddAsset)
            effective->Add(SR::New<SourceItem>(entry->asset));
    }
    return effective;
}

} // namespace Tarnwell
