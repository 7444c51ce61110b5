#pragma once

#include "Game/Framework/UI/SourceItem.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// A settings asset that names a set of image sources (textures or sprites) with a few packing
// settings, and override entries that add a further texture or sprite or drop one of the listed
// sources; the effective list is the listed sources less the dropped ones, then the added ones.
// Main thread only.
namespace Tarnwell
{

class SourceEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SourceEntry, System::Object, "Tarnwell", "SourceEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    SourceEntry() = default;

    static constexpr int32_t kAddAsset = 0;
    static constexpr int32_t kDropSource = 1;

    MIREL_FIELD(int32_t, kind) = kAddAsset;
    MIREL_FIELD(Ref<MirelEngine::Object>, asset);
    MIREL_FIELD(Ref<SourceItem>, item);
};

class SettingsAsset final : public MirelEngine::ScriptableObject
{
    MIREL_CLASS(SettingsAsset, MirelEngine::ScriptableObject, "Tarnwell", "SettingsAsset")

    using ItemList = System::Collections::Generic::List<Ref<SourceItem>>;
    using EntryList = System::Collections::Generic::List<Ref<SourceEntry>>;

    MIREL_FIELD(Ref<System::String>, label);
    MIREL_FIELD(int32_t, intSettingA) = 1;
    MIREL_FIELD(int32_t, intSettingB) = 4096;
    MIREL_FIELD(int32_t, intSettingC) = 0;
    MIREL_FIELD(int32_t, intSettingD) = 0;
    MIREL_FIELD(MirelEngine::Vector2, vectorSetting) = MirelEngine::Vector2{0.5f, 0.5f};
    MIREL_FIELD(Ref<ItemList>, sources) = Mirel::ScriptRuntime::New<ItemList>();
    MIREL_FIELD(Ref<EntryList>, overrides) = Mirel::ScriptRuntime::New<EntryList>();

    Ref<ItemList> get_Sources() { return sources; }
    Ref<EntryList> get_Overrides() { return overrides; }
    MIREL_METHOD(get_Sources)
    MIREL_METHOD(get_Overrides)

    // Whether the object is exactly a texture or a sprite (not a subclass).
    static bool IsSourceAsset(Ref<MirelEngine::Object> asset);
    // Stores a null object or a texture or sprite in the item; anything else leaves it.
    static void AssignSource(Ref<SourceItem> item, Ref<MirelEngine::Object> asset);
    MIREL_METHOD(IsSourceAsset)
    MIREL_METHOD(AssignSource)

    Ref<ItemList> CopySources();
    // Once per asset, textures and sprites only.
    void AddAssetEntry(Ref<MirelEngine::Object> asset);
    void AddAssetEntries(Ref<Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Object>>> assets);
    // Once per item, and only for an item of the listed sources.
    void AddDropEntry(Ref<SourceItem> item);
    void RemoveEntry(Ref<SourceEntry> entry);
    Ref<EntryList> GetAssetEntries() { return EntriesOfKind(SourceEntry::kAddAsset); }
    Ref<EntryList> GetDropEntries() { return EntriesOfKind(SourceEntry::kDropSource); }
    void ClearSources() { sources->Clear(); }
    void ClearOverrides() { overrides->Clear(); }
    // Duplicates are kept; null is not.
    void AddSource(Ref<SourceItem> item);
    // The listed sources in order less the first occurrence of each dropped one, then a new item
    // for each added asset.
    Ref<ItemList> GetEffectiveSources();
    MIREL_METHOD(CopySources)
    MIREL_METHOD(AddAssetEntry)
    MIREL_METHOD(AddAssetEntries)
    MIREL_METHOD(AddDropEntry)
    MIREL_METHOD(RemoveEntry)
    MIREL_METHOD(GetAssetEntries)
    MIREL_METHOD(GetDropEntries)
    MIREL_METHOD(ClearSources)
    MIREL_METHOD(ClearOverrides)
    MIREL_METHOD(AddSource)
    MIREL_METHOD(GetEffectiveSources)

private:
    Ref<EntryList> EntriesOfKind(int32_t kind);
};

} // namespace Tarnwell
