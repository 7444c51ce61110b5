/*
 * Carries out the save, rename and delete dialogs for bridge entries. Saving and renaming first
 * put the typed name through BridgeEntry::NameRefusal, then look up the level or entry they act
 * on, and report failure as false before anything has changed. Each completed action ends by
 * asking the store to save the profile, because the entry changes themselves do not do that.
 */
#include "Game/Bridge/BridgeDialogs.h"

#include "Game/Bridge/ModelBytesHelper.h"
#include "Game/Utilities/ExceptionText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

void LogError(const std::string& text, ME::Object* context)
{
    ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(text)), Ref<ME::Object>(context));
}

// The localized text of the key; null before the localizer is there.
Ref<System::String> Localized(const Ref<LocalizationService>& localization, const char* key)
{
    return localization.IsNull() ? Ref<System::String>() : localization->GetText(Text(key));
}
} // namespace

// --- Save ---

Ref<System::String> SaveBridgeDialog::get_DialogName()
{
    return Text(kDialogName);
}

Ref<System::String> SaveBridgeDialog::get_Title()
{
    return Localized(localization, kTitleKey);
}

Ref<System::String> SaveBridgeDialog::GetDefaultTextKey()
{
    return Text(kDefaultNameKey);
}

Ref<Tarnwell::DependencySet> SaveBridgeDialog::DeclareDialogDependencies()
{
    Ref<SaveBridgeDialog> self(this);
    return Combine3(Inject<BuildingController>(self, controller), Inject<BridgeEntryStore>(self, store),
                    Inject<LevelItemContext>(self, levelContext));
}

bool SaveBridgeDialog::Save(Ref<System::String> name)
{
    // NameRefusal returns null for an acceptable name, otherwise the reason, which goes into the
    // log line.
    if (const char* refusal = BridgeEntry::NameRefusal(name); refusal != nullptr)
    {
        LogError(std::string(kRefusedPrefix) + refusal + ".", this);
        return false;
    }
    Ref<LevelRecord> level = levelContext->get_Level();
    if (level.IsNull())
    {
        LogError(kNoLevel, this);
        return false;
    }
    Ref<ModelBytesHelper::ByteArray> bytes;
    // The model is converted before the entry is added, so a failed conversion leaves the level's
    // entries untouched.
    if (!ModelBytesHelper::ToBytes(controller->GetBridgeModel(), bytes))
        return false;
    // The entry must exist before Write, since the file is named by the entry's id and Write
    // stamps the entry; the profile is saved last so that it follows both changes.
    Ref<BridgeEntry> entry = level->AddBridgeEntry(name);
    store->Write(entry, bytes);
    store->SaveProfile();
    return true;
}

// --- Rename ---

Ref<System::String> RenameBridgeDialog::get_Title()
{
    return Localized(localization, kTitleKey);
}

Ref<System::String> RenameBridgeDialog::GetDefaultTextKey()
{
    return Text(kDefaultNameKey);
}

Ref<Tarnwell::DependencySet> RenameBridgeDialog::DeclareDialogDependencies()
{
    Ref<RenameBridgeDialog> self(this);
    return Combine2(Inject<EntrySelection>(self, selection), Inject<BridgeEntryStore>(self, store));
}

void RenameBridgeDialog::OnDependenciesChanged()
{
    TextInputDialog::OnDependenciesChanged();
    // The selection can be used only once it has been injected, and this callback may come before
    // that.
    if (!IsDependencyReady(selection))
        return;
    // Replaces the input with the selected entry's current name, so the player edits it rather
    // than starting over; without a selection the input stays as the base class left it.
    if (Ref<BridgeEntry> entry = selection->get_SelectedBridgeEntry(); !entry.IsNull())
        set_InputText(entry->get_Name());
}

bool RenameBridgeDialog::Confirm(Ref<System::String> text)
{
    if (const char* refusal = BridgeEntry::NameRefusal(text); refusal != nullptr)
    {
        LogError(std::string(kRefusedPrefix) + refusal + ".", this);
        return false;
    }
    // The selection is read again on confirming, so the rename applies to whatever is selected at
    // that moment.
    Ref<BridgeEntry> entry = selection->get_SelectedBridgeEntry();
    if (entry.IsNull())
    {
        LogError(kNoEntry, this);
        return false;
    }
    // Only the profile needs saving: the bridge file is named by the entry's id, not its name, so
    // it stays where it is.
    entry->set_Name(text);
    store->SaveProfile();
    return true;
}

// --- Delete ---

Ref<Tarnwell::DependencySet> DeleteBridgeDialog::DeclareDependencies()
{
    Ref<DeleteBridgeDialog> self(this);
    return Combine3(Inject<EntrySelection>(self, selection), Inject<BridgeEntryStore>(self, store),
                    Inject<LevelRegistry>(self, registry));
}

void DeleteBridgeDialog::Confirm()
{
    Ref<BridgeEntry> entry = selection->get_SelectedBridgeEntry();
    // Both are dereferenced below; with no entry, or an entry without a level, nothing is deleted
    // or saved.
    if (entry.IsNull() || entry->get_Level().IsNull())
        return;
    entry->get_Level()->RemoveBridgeEntry(entry);
    // A managed exception from deleting the file is logged and goes no further, so the removal
    // from the level is still saved and the selection still cleared.
    try
    {
        store->Delete(entry);
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(kDeleteFailedPrefix + ExceptionMessageOf(failure), this);
    }
    store->SaveProfile();
    // The selection is read through EntrySelection but cleared through the registry.
    registry->set_SelectedBridgeEntry(nullptr);
}

} // namespace Game
