#pragma once

#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/UI/Dialogs/TextInputDialog.h"
#include "Game/UI/Dialogs/SavedEntryDialogs.h"

// The dialogs of the saved-bridge screen: save the building area's bridge under a new name, rename
// the selected saved bridge, delete it (the saved entries' dialogs). Each ends with the profile
// saved, so the profile on disk lists exactly the entries whose files were written. A name that
// could not be a file name (see BridgeEntry::NameRefusal) is refused with an error line: nothing is
// saved or renamed, and the dialog stays open with the text as typed. Main thread.

namespace Game
{
class BuildingController;
class LevelItemContext;
class LevelRegistry;
} // namespace Game

namespace Game
{

class SaveBridgeDialog : public TextInputDialog
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SaveBridgeDialog, TextInputDialog, "Game", "SaveBridgeDialog")
    SaveBridgeDialog() : TextInputDialog() {}

    static constexpr const char* kTitleKey = "SaveBridgeTitle";
    static constexpr const char* kDefaultNameKey = "SaveBridgeDefaultName";
    static constexpr const char* kDialogName = "SaveBridge";
    static constexpr const char* kRefusedPrefix = "The bridge is not saved: its name is refused, ";
    static constexpr const char* kNoLevel = "The bridge is not saved: the screen shows no level.";

    MIREL_FIELD_F(Ref<BuildingController>, controller, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BridgeEntryStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);

    // The dialog's fixed name, for the screens that open it.
    static Ref<System::String> get_DialogName();
    Ref<System::String> get_Title() override;
    Ref<System::String> GetDefaultTextKey() override;
    bool OnSubmit(Ref<System::String> text) override { return Save(text); }
    MIREL_METHOD(get_DialogName)
    MIREL_METHOD(get_Title)
    MIREL_METHOD(GetDefaultTextKey)
    MIREL_METHOD(OnSubmit)

    // The controller's bridge serialised, a new entry of the screen's level under the name, its
    // file written (which stamps its time), the profile saved. A bridge that does not serialise
    // adds no entry. False when nothing was saved.
    bool Save(Ref<System::String> name);
    MIREL_METHOD(Save)

    Ref<Tarnwell::DependencySet> DeclareDialogDependencies() override;
    MIREL_METHOD(DeclareDialogDependencies)
};

class RenameBridgeDialog;
using RenameBridgeDialogBase = RenameEntryDialog<RenameBridgeDialog, BridgeEntry, BridgeEntryStore>;

class RenameBridgeDialog : public RenameBridgeDialogBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RenameBridgeDialog, RenameBridgeDialogBase, "Game", "RenameBridgeDialog")
    RenameBridgeDialog() : RenameBridgeDialogBase() {}

    static constexpr const char* kTitleKey = "RenameBridgeTitle";
    static constexpr const char* kDefaultNameKey = "RenameBridgeDefaultName";
    static constexpr const char* kRefusedPrefix = "The bridge is not renamed: its new name is refused, ";
    static constexpr const char* kNoEntry = "The bridge is not renamed: no saved bridge is selected.";

    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<BridgeEntry> SelectedEntry() { return selection->get_SelectedBridgeEntry(); }

    Ref<Tarnwell::DependencySet> DeclareDialogDependencies() override;
    // After the base: the input shows the selected entry's name while one is selected.
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDialogDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class DeleteBridgeDialog;
using DeleteBridgeDialogBase = DeleteEntryDialog<DeleteBridgeDialog, BridgeEntry, BridgeEntryStore>;

class DeleteBridgeDialog : public DeleteBridgeDialogBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeleteBridgeDialog, DeleteBridgeDialogBase, "Game", "DeleteBridgeDialog")
    DeleteBridgeDialog() : DeleteBridgeDialogBase() {}

    static constexpr const char* kDeleteFailedPrefix = "The saved bridge's file could not be deleted: ";

    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, registry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<BridgeEntry> SelectedEntry() { return selection->get_SelectedBridgeEntry(); }
    static void RemoveFromLevel(const Ref<LevelRecord>& level, const Ref<BridgeEntry>& entry)
    {
        level->RemoveBridgeEntry(entry);
    }
    void ClearSelection() { registry->set_SelectedBridgeEntry(nullptr); }

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
