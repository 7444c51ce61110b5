/*
 * Backs the dialogs that save, rename and delete a level's replays. Saving checks the name, level
 * and clip, serializes the clip, and only then adds an entry and writes its file. The save dialog
 * also listens to the recording controller and the saved-replay player while enabled, and
 * `playedEntry` decides where a saved score comes from. Renaming starts from the selected entry's
 * own name.
 */
#include "Game/Levels/SavedReplays/ReplayDialogs.h"

#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/UI/Dialogs/EntryDialogSteps.h"
#include "Game/Utilities/ExceptionText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Playback/ReplayPlayer.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

using EntryDialogSteps::Localized;
using EntryDialogSteps::LogError;
using EntryDialogSteps::Text;

// --- Save ---

Ref<System::String> SaveReplayDialog::get_Title()
{
    return Localized(localization, kTitleKey);
}

Ref<System::String> SaveReplayDialog::GetDefaultTextKey()
{
    // Answers the key itself as text, not its localized form, unlike get_Title.
    return Text(kDefaultNameKey);
}

Ref<Tarnwell::DependencySet> SaveReplayDialog::DeclareDialogDependencies()
{
    Ref<SaveReplayDialog> self(this);
    // The last two fall back to null, so each use of them below is guarded.
    return Combine7(Inject<LevelItemContext>(self, levelContext), Inject<ReplayFileStore>(self, store),
                    Inject<ScoreEvaluator>(self, evaluator), Inject<RecordingController>(self, recordingController),
                    Inject<ReplayPlayer>(self, player),
                    InjectWithFallback<SavedReplayPlayer>(self, savedReplayPlayer, nullptr, false),
                    InjectWithFallback<Online::AnalyticsEventReporter>(self, analytics, nullptr, false));
}

void SaveReplayDialog::OnDialogReady()
{
    // Bound once and kept in a field, so that OnDisableEx can take off the very handler that was
    // added here.
    if (onRecordingStarted.IsNull())
        onRecordingStarted = StartedHandler::Bind<&SaveReplayDialog::ClearPlayedEntry>(Ref<SaveReplayDialog>(this));
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(recordingController.Get())))
    {
        // Never twice, should the set-up run again after a disable.
        recordingController->remove_RecordingStarted(onRecordingStarted);
        recordingController->add_RecordingStarted(onRecordingStarted);
    }
    if (onReplayStarted.IsNull())
        onReplayStarted = ReplayStartedHandler::Bind<&SaveReplayDialog::SetPlayedEntry>(Ref<SaveReplayDialog>(this));
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(savedReplayPlayer.Get())))
    {
        savedReplayPlayer->remove_ReplayStarted(onReplayStarted);
        savedReplayPlayer->add_ReplayStarted(onReplayStarted);
    }
}

void SaveReplayDialog::OnDisableEx()
{
    // The handler is still null if the dialog is disabled before it was ever ready, and the
    // controller may already be destroyed; the removal is skipped in both cases.
    if (!onRecordingStarted.IsNull() && ME::EngineObjectIsAlive(Ref<ME::Object>(recordingController.Get())))
        recordingController->remove_RecordingStarted(onRecordingStarted);
    if (!onReplayStarted.IsNull() && ME::EngineObjectIsAlive(Ref<ME::Object>(savedReplayPlayer.Get())))
        savedReplayPlayer->remove_ReplayStarted(onReplayStarted);
    TextInputDialog::OnDisableEx();
}

// Each `return false` comes after a logged error and before the level's list or the store is
// touched.
bool SaveReplayDialog::Save(Ref<System::String> name)
{
    if (const char* refusal = ReplayEntry::NameRefusal(name); refusal != nullptr)
    {
        LogError(std::string(kRefusedPrefix) + refusal + ".", this);
        return false;
    }
    Ref<LevelRecord> level = levelContext.IsNull() ? Ref<LevelRecord>() : levelContext->get_Level();
    if (level.IsNull())
    {
        LogError(kNoLevel, this);
        return false;
    }
    Ref<ReplayClip> clip = player.IsNull() ? Ref<ReplayClip>() : player->get_CurrentClip();
    if (clip.IsNull())
    {
        LogError(kNoReplay, this);
        return false;
    }
    // Serialized before the entry is added, so that a replay that does not serialize leaves the
    // level's list as it was.
    Ref<ReplayFileStore::ByteArray> bytes;
    try
    {
        bytes = ReplayClipSerializer::Serialize(Ref<System::Object>(clip.Get()));
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(kNotSerializedPrefix + ExceptionMessageOf(failure), this);
        return false;
    }
    int32_t score = 0;
    int32_t stars = 0;
    // A played entry wins over the evaluator: with an entry of score 1200 and 2 stars, the new one
    // gets 1200 and 2, whatever the evaluator holds. With neither, both stay 0.
    if (!playedEntry.IsNull())
    {
        score = playedEntry->get_Score();
        stars = playedEntry->get_Stars();
    }
    else if (!evaluator.IsNull())
    {
        // The entry's stars are the run's result (1 failed, 2 won), not the stars it collected:
        // the replay list shows its two stars for a won run.
        score = evaluator->GetScore();
        stars = int32_t(evaluator->get_Result());
    }
    // A count out of range does not refuse the save: -1 is stored as 0 and anything above
    // kMaxStoredStars as that limit. The warning quotes the count as it was before the correction.
    if (stars < 0 || stars > kMaxStoredStars)
    {
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(
                                                  Text(kStarsCappedPrefix + std::to_string(stars) + ".")),
                                              Ref<ME::Object>(this));
        stars = stars < 0 ? 0 : kMaxStoredStars;
    }
    // The write needs the entry that the level returns, and the profile is saved after both, so it
    // is not saved ahead of the replay's file.
    Ref<ReplayEntry> entry = level->AddReplayEntry(name, score, stars);
    store->Write(entry, bytes);
    store->SaveProfile();
    if (!analytics.IsNull())
        analytics->ReportReplaySaved(level);
    return true;
}

// --- Rename ---

Ref<Tarnwell::DependencySet> RenameReplayDialog::DeclareDialogDependencies()
{
    Ref<RenameReplayDialog> self(this);
    return Combine2(Inject<EntrySelection>(self, selection), Inject<ReplayFileStore>(self, store));
}

void RenameReplayDialog::OnDependenciesChanged()
{
    // The base puts the default text in as the dialog is shown; the entry's own name is what the
    // player renames.
    const bool shown = IsDependencyReady(view) && DidChange(view) && view->get_IsShown();
    // Runs before the name is set, since the base's default text would otherwise overwrite it.
    TextInputDialog::OnDependenciesChanged();
    // Goes on only if the view has just been shown or the selection changed; a change of another
    // dependency must not replace what the player has typed.
    if (!IsDependencyReady(selection) || (!shown && !DidChange(selection)))
        return;
    // With no entry selected, the input keeps the text the base left in it.
    if (Ref<ReplayEntry> entry = selection->get_SelectedEntry(); !entry.IsNull())
        set_InputText(entry->get_Name());
}

// --- Delete ---

Ref<Tarnwell::DependencySet> DeleteReplayDialog::DeclareDependencies()
{
    Ref<DeleteReplayDialog> self(this);
    // These three are the whole declaration: this dialog overrides DeclareDependencies itself,
    // where the other two override DeclareDialogDependencies.
    return Combine3(Inject<EntrySelection>(self, selection), Inject<ReplayFileStore>(self, store),
                    Inject<LevelRegistry>(self, registry));
}

} // namespace Game
