/*
 * Registers the types of the level's replay flow with the script runtime: the run and the replay
 * controls first, then saved replays played in the level, then small parts of the screens. The
 * function keeps no state of its own and hands the same image to each call, so a type takes part
 * here through its own line. An interface is listed just ahead of the class it is grouped with, as
 * ISavedReplayBytes is before SavedReplayPlayer.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Levels/Flow/RunFlow.h"
#include "Game/Levels/Replay/LevelReplayKeptTypes.h"
#include "Game/Levels/Replay/OperationStatus.h"
#include "Game/Levels/Replay/RecordingUiActivators.h"
#include "Game/Levels/Replay/ReplayFlowComponents.h"
#include "Game/Levels/Replay/ReplayMarker.h"
#include "Game/Levels/Replay/ReplayStepButton.h"
#include "Game/Levels/Replay/RunActivitySource.h"
#include "Game/Levels/Replay/SceneReloadKey.h"
#include "Game/Levels/Replay/ZoomScaler.h"
#include "Game/Levels/SavedReplays/DialogBinders.h"
#include "Game/Levels/SavedReplays/DialogButtons.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/UI/Input/DynamicFrameRate.h"

namespace Game
{
void RegisterGameReplayFlowClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // The run flow with its activity source, then the pause button and the parts that control or
    // show a replay's playback, down to the button fader.
    RegisterClass<IRunActivitySource>(image);
    RegisterClass<RunFlow>(image);
    RegisterClass<LevelReplayKeptTypes>(image);
    RegisterClass<PauseButton>(image);
    RegisterClass<ReplayPlaybackController>(image);
    RegisterClass<RecordingPauseSync>(image);
    RegisterClass<ReplayTimeline>(image);
    RegisterClass<ReplayTimeText>(image);
    RegisterClass<IsReplayPlayingView>(image);
    RegisterClass<IsReplayPausedView>(image);
    RegisterClass<ReplayButtonFader>(image);
    // Saved replays played in the level.
    RegisterClass<ISavedReplayBytes>(image);
    RegisterClass<SavedReplayPlayer>(image);
    RegisterClass<ReplayTargetStateSync>(image);
    // Small pieces of the flow's screens.
    RegisterClass<BuildFlags>(image);
    // The two activators are separate types, so each is named in a call of its own.
    RegisterClass<RecordingUiActivator>(image);
    RegisterClass<RecordingUiActivatorAlt>(image);
    RegisterClass<RecordingLayoutShifter>(image);
    RegisterClass<ICameraZoomRange>(image);
    RegisterClass<ZoomScaler>(image);
    // The dialog's submit and cancel buttons with its title and text binders.
    RegisterClass<DialogSubmitButton>(image);
    RegisterClass<DialogCancelButton>(image);
    RegisterClass<DialogTitleBinder>(image);
    RegisterClass<DialogTextBinder>(image);
    RegisterClass<SceneReloadKey>(image);
    RegisterClass<ReplayMarker>(image);
    RegisterClass<ReplayStepButton>(image);
    RegisterClass<RankedEntry>(image);
    RegisterClass<OperationStatus>(image);
}
} // namespace Game
