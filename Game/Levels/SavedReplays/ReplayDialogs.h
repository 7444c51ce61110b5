#pragma once

#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/SavedReplays/ReplayFileStore.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/UI/Dialogs/TextInputDialog.h"
#include "Game/UI/Dialogs/SavedEntryDialogs.h"

// The dialogs of the replay screens: save the watched run as a named replay of its level, rename
// the selected replay, delete it (the saved entries' dialogs). Each ends with the profile saved, so
// the profile on disk lists exactly the entries whose files were written. A name that could not be
// a file name (see ReplayEntry::NameRefusal) is refused with an error line: nothing is saved or
// renamed, and the dialog stays open with the text as typed. Main thread.

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
class LevelItemContext;
class LevelRegistry;
class ReplayPlayer;
class ScoreEvaluator;
} // namespace Game

namespace Game
{

class SaveReplayDialog : public TextInputDialog
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SaveReplayDialog, TextInputDialog, "Game", "SaveReplayDialog")
    using StartedHandler = RecordingController::StartedHandler;
    using ReplayStartedHandler = SavedReplayPlayer::StartedHandler;
    SaveReplayDialog() : TextInputDialog() {}

    static constexpr const char* kTitleKey = "SaveReplayTitle";
    static constexpr const char* kDefaultNameKey = "SaveReplayDefaultName";
    static constexpr const char* kRefusedPrefix = "The replay is not saved: its name is refused, ";
    static constexpr const char* kNoLevel = "The replay is not saved: the screen shows no level.";
    static constexpr const char* kNoReplay = "The replay is not saved: there is no replay to save.";
    static constexpr const char* kNotSerializedPrefix = "The replay is not saved: ";
    static constexpr const char* kStarsCappedPrefix = "The replay's entry can hold at most 2 stars; it keeps 2 of ";
    // The most stars the profile's entry message can hold: a larger number would make every later
    // save of the profile fail.
    static constexpr int32_t kMaxStoredStars = 2;

    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayFileStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ScoreEvaluator>, evaluator, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RecordingController>, recordingController, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    // Optional: a level without saved-replay playback or analytics still saves.
    MIREL_FIELD_F(Ref<SavedReplayPlayer>, savedReplayPlayer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Online::AnalyticsEventReporter>, analytics, Mirel::ScriptRuntime::kFieldPrivate);
    // The saved replay being watched, from its start until a new recording starts.
    MIREL_FIELD_F(Ref<ReplayEntry>, playedEntry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StartedHandler>, onRecordingStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayStartedHandler>, onReplayStarted, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> get_Title() override;
    Ref<System::String> GetDefaultTextKey() override;
    bool OnSubmit(Ref<System::String> text) override { return Save(text); }
    MIREL_METHOD(get_Title)
    MIREL_METHOD(GetDefaultTextKey)
    MIREL_METHOD(OnSubmit)

    // The player's replay serialized, a new entry of the screen's level under the name with the
    // watched replay's score and stars (without one, the run evaluation's score and its run result
    // as the stars: 0 undecided, 1 failed, 2 won), its file written (which
    // stamps its time), the profile saved and the save reported. A replay that does not serialize
    // adds no entry. False when nothing was saved.
    bool Save(Ref<System::String> name);
    // What the saved-replay player tells when it starts one, and a new recording.
    void SetPlayedEntry(Ref<ReplayEntry> entry) { playedEntry = entry; }
    void ClearPlayedEntry() { playedEntry = nullptr; }
    Ref<ReplayEntry> get_PlayedEntry() { return playedEntry; }
    MIREL_METHOD(Save)
    MIREL_METHOD(SetPlayedEntry)
    MIREL_METHOD(ClearPlayedEntry)
    MIREL_METHOD(get_PlayedEntry)

    Ref<Tarnwell::DependencySet> DeclareDialogDependencies() override;
    // Listens for new recordings and for saved replays being started.
    void OnDialogReady() override;
    // Stops listening, to each source that is still there.
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDialogDependencies)
    MIREL_METHOD(OnDialogReady)
    MIREL_METHOD(OnDisableEx)
};

class RenameReplayDialog;
using RenameReplayDialogBase = RenameEntryDialog<RenameReplayDialog, ReplayEntry, ReplayFileStore>;

class RenameReplayDialog : public RenameReplayDialogBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RenameReplayDialog, RenameReplayDialogBase, "Game", "RenameReplayDialog")
    RenameReplayDialog() : RenameReplayDialogBase() {}

    static constexpr const char* kTitleKey = "RenameReplayTitle";
    static constexpr const char* kDefaultNameKey = "RenameReplayDefaultName";
    static constexpr const char* kRefusedPrefix = "The replay is not renamed: its new name is refused, ";
    static constexpr const char* kNoEntry = "The replay is not renamed: no saved replay is selected.";

    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<ReplayEntry> SelectedEntry()
    {
        return selection.IsNull() ? Ref<ReplayEntry>() : selection->get_SelectedEntry();
    }

    Ref<Tarnwell::DependencySet> DeclareDialogDependencies() override;
    // After the base: the input shows the selected entry's name, as the dialog is shown and when
    // the selection changes, while one is selected.
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDialogDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class DeleteReplayDialog;
using DeleteReplayDialogBase = DeleteEntryDialog<DeleteReplayDialog, ReplayEntry, ReplayFileStore>;

class DeleteReplayDialog : public DeleteReplayDialogBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeleteReplayDialog, DeleteReplayDialogBase, "Game", "DeleteReplayDialog")
    DeleteReplayDialog() : DeleteReplayDialogBase() {}

    static constexpr const char* kDeleteFailedPrefix = "The saved replay's file could not be deleted: ";

    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, registry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<ReplayEntry> SelectedEntry()
    {
        return selection.IsNull() ? Ref<ReplayEntry>() : selection->get_SelectedEntry();
    }
    static void RemoveFromLevel(const Ref<LevelRecord>& level, const Ref<ReplayEntry>& entry)
    {
        level->RemoveReplayEntry(entry);
    }
    void ClearSelection() { registry->set_SelectedReplayEntry(nullptr); }

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
