#pragma once

// The rename and delete dialogs of a kind of a level's saved entries (bridges, replays), over the
// entries' store; each ends with the profile saved (EntryDialogSteps). The concrete dialog TSelf
// names its texts (rename: kTitleKey, kDefaultNameKey, kRefusedPrefix, kNoEntry; delete:
// kDeleteFailedPrefix), declares its dependencies with the store, and gives the selected entry
// (SelectedEntry); a delete dialog also takes the entry out of its level (RemoveFromLevel) and
// clears the selection (ClearSelection). Main thread.
#include "Game/UI/Dialogs/ConfirmationDialog.h"
#include "Game/UI/Dialogs/EntryDialogSteps.h"
#include "Game/UI/Dialogs/TextInputDialog.h"
#include "Platform/ScriptRuntime/GenericClasses.h"

namespace Game
{

template <class TSelf, class TEntry, class TStore>
class RenameEntryDialog : public TextInputDialog
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(RenameEntryDialog, TextInputDialog, "Game", "RenameEntryDialog", TSelf,
                                            TEntry, TStore)
    RenameEntryDialog() : TextInputDialog() {}

    MIREL_FIELD_F(Ref<TStore>, store, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> get_Title() override { return EntryDialogSteps::Localized(localization, TSelf::kTitleKey); }
    Ref<System::String> GetDefaultTextKey() override { return EntryDialogSteps::Text(TSelf::kDefaultNameKey); }
    bool OnSubmit(Ref<System::String> text) override { return Confirm(text); }
    MIREL_METHOD(get_Title)
    MIREL_METHOD(GetDefaultTextKey)
    MIREL_METHOD(OnSubmit)

    // The selected entry's name set to the text, then the profile saved; the file keeps its name,
    // which is the entry's id. False when nothing was renamed.
    bool Confirm(Ref<System::String> text)
    {
        return EntryDialogSteps::Rename(this, static_cast<TSelf*>(this)->SelectedEntry(), text, store,
                                        TSelf::kRefusedPrefix, TSelf::kNoEntry);
    }
    MIREL_METHOD(Confirm)
};

template <class TSelf, class TEntry, class TStore>
class DeleteEntryDialog : public ConfirmationDialog
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(DeleteEntryDialog, ConfirmationDialog, "Game", "DeleteEntryDialog", TSelf,
                                            TEntry, TStore)
    DeleteEntryDialog() : ConfirmationDialog() {}

    MIREL_FIELD_F(Ref<TStore>, store, Mirel::ScriptRuntime::kFieldPrivate);

    // With a selected entry of a level: the entry taken out of its level, its file deleted (a
    // failure of the file system is logged and the rest goes on; the file is then only left over),
    // the profile saved, and the selection cleared. Nothing without one.
    void Confirm() override
    {
        TSelf& self = static_cast<TSelf&>(*this);
        const auto remove = [&self](const auto& level, const Ref<TEntry>& entry) {
            self.RemoveFromLevel(level, entry);
        };
        if (EntryDialogSteps::Delete(this, self.SelectedEntry(), store, remove, TSelf::kDeleteFailedPrefix))
            self.ClearSelection();
    }
    MIREL_METHOD(Confirm)
};

} // namespace Game
