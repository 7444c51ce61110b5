/*
 * Hands the saved-replay classes to the script runtime, one RegisterClass call for each type, all
 * against the assembly image that the caller supplies. The single function runs straight through
 * without a branch, keeps no state and returns nothing, so its effect is the sum of those calls.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Replay/AlwaysOnBehaviour.h"
#include "Game/Levels/Replay/RecordedObject.h"
#include "Game/Levels/SavedReplays/ReplayBinders.h"
#include "Game/Levels/SavedReplays/ReplayDialogs.h"
#include "Game/Levels/SavedReplays/ReplayFileStore.h"
#include "Game/Levels/SavedReplays/ReplayListItem.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Recording/ReplayRecorder.h"

namespace Game
{
// The image pointer is passed on untested, so the caller must supply one that RegisterClass
// accepts.
void RegisterGameSavedReplaysClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The saved replays: their file store, the three dialogs, the list item and the binders.
    Mirel::ScriptRuntime::RegisterClass<ReplayFileStore>(image);
    Mirel::ScriptRuntime::RegisterClass<SaveReplayDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<RenameReplayDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<DeleteReplayDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayListItem>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelReplaysBinder>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectedReplayScoreText>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayActionAvailability>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayBarGate>(image);
    Mirel::ScriptRuntime::RegisterClass<PassThroughBinder>(image);
    // The binder for the selected bridge entry is registered here, next to its replay counterpart,
    // while RegisterSavedBridgeClasses registers LevelBridgesBinder. A change to the bridge
    // binders therefore touches both functions.
    Mirel::ScriptRuntime::RegisterClass<SelectedBridgeEntryBinder>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectedReplayEntryBinder>(image);
    // The recorded object and the always-on behaviour beside the level flow.
    Mirel::ScriptRuntime::RegisterClass<RecordedObject>(image);
    Mirel::ScriptRuntime::RegisterClass<AlwaysOnBehaviour>(image);
}
} // namespace Game
