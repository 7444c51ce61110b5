/*
 * Save, rename and delete dialogs for saved bridges, the last two built on shared entry-dialog
 * templates. Save checks the name and the level, encodes the controller's bridge, and only then
 * adds an entry, writes its file and saves the profile. The rename dialog fills its input from the
 * selection.
 */
#include "Game/Levels/SavedBridges/BridgeDialogs.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/UI/Dialogs/EntryDialogSteps.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Progress/ItemContexts.h"

#include <string>

namespace Game
{

using EntryDialogSteps::Localized;
using EntryDialogSteps::LogError;
using EntryDialogSteps::Text;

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
    if (!ModelBytesHelper::ToBytes(controller->GetBridgeModel(), bytes))
        return false;
    // Past this point nothing returns false: the entry joins the level only once its bytes exist,
    // so a refused save leaves the level's list unchanged.
    Ref<BridgeEntry> entry = level->AddBridgeEntry(name);
    store->Write(entry, bytes);
    store->SaveProfile();
    return true;
}

// --- Rename ---

Ref<Tarnwell::DependencySet> RenameBridgeDialog::DeclareDialogDependencies()
{
    Ref<RenameBridgeDialog> self(this);
    return Combine2(Inject<EntrySelection>(self, selection), Inject<BridgeEntryStore>(self, store));
}

void RenameBridgeDialog::OnDependenciesChanged()
{
    // The base runs first so that the selected entry's name is the last text set; with nothing
    // selected, the input stays as the base left it.
    TextInputDialog::OnDependenciesChanged();
    if (!IsDependencyReady(selection))
        return;
    if (Ref<BridgeEntry> entry = selection->get_SelectedBridgeEntry(); !entry.IsNull())
        set_InputText(entry->get_Name());
}

// --- Delete ---

Ref<Tarnwell::DependencySet> DeleteBridgeDialog::DeclareDependencies()
{
    Ref<DeleteBridgeDialog> self(this);
    // The selected entry is read through EntrySelection but cleared through the registry, hence
    // both.
    return Combine3(Inject<EntrySelection>(self, selection), Inject<BridgeEntryStore>(self, store),
                    Inject<LevelRegistry>(self, registry));
}

} // namespace Game
