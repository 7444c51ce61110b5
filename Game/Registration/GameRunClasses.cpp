#include "Game/Registration/GameClassAreas.h"

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Bridge/Parts/DeckWheelContact.h"
#include "Game/Levels/Results/AdOnPress.h"
#include "Game/Levels/Results/UnlockSelectedPack.h"
#include "Game/Levels/Run/DriveStartSignal.h"
#include "Game/Levels/Run/AirTimeTracker.h"
#include "Game/Levels/Run/CollectCounter.h"
#include "Game/Levels/Results/CountUpRoutine.h"
#include "Game/Levels/Run/FailZone.h"
#include "Game/Levels/Scene/LevelMusic.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/Results/ResultSummary.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Scene/TutorialFlagSource.h"
#include "Game/Levels/Flow/UnscaledWait.h"
#include "Game/Levels/Run/VehicleCollectTracker.h"
#include "Game/Levels/Run/VehicleStepBehaviour.h"
#include "Game/Levels/Run/VehicleTriggerZone.h"
#include "Game/Levels/Replay/RecordingPauser.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Levels/Replay/VideoShareButton.h"
#include "Game/Replay/Video/IVideoRecorder.h"
#include "Game/Replay/Video/PopupRecorder.h"
#include "Game/Replay/Video/TestRecorder.h"
#include "Game/Replay/Video/VideoRecorderProvider.h"
#include "Game/Replay/Video/VideoSharingLayer.h"
#include "Game/Levels/Views/ScoreCounterText.h"
#include "Game/Online/GameServices/AchievementReporter.h"
#include "Game/Levels/Run/TriggerResultSource.h"
#include "Game/Levels/Views/ScoreText.h"
#include "Game/Levels/Views/SelfShowingView.h"
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"
#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"
#include "Game/Levels/SavedReplays/PendingRecordStarter.h"
#include "Game/Persistence/PrefsToggle.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "Game/UI/MusicPlaylist.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Game/Levels/DebugTools/CheatPanel.h"
#include "Game/Levels/DebugTools/LevelStateSwitch.h"
#include "Game/Persistence/PrefsSwitch.h"
#include "Game/Utilities/DebugTools/ConsoleCommands.h"
#include "Game/Utilities/DebugTools/DebugBehaviours.h"
#include "Game/Utilities/DebugTools/DebugConsole.h"
#include "Game/Vehicles/VehicleSound.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Bridge/MaterialCountTable.h"
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Bridge/SavedBridges/BuiltInBridges.h"
#include "Game/LevelState/SceneMode.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Recording/ReplayRecorder.h"

namespace Game
{
void RegisterGameRunClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The bridge: wheel contact on deck links.
    Mirel::ScriptRuntime::RegisterClass<DeckWheelContact>(image);
    // Vehicle sound and trigger zones: the level's sound triggers, the vehicle sound, the zones
    // with their views, list and clear-bridge action, and the tutorial flag the last view shows.
    Mirel::ScriptRuntime::RegisterClass<GameSoundTrigger>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleSound>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleTriggerZone>(image);
    Mirel::ScriptRuntime::RegisterClass<ZoneReachedView>(image);
    Mirel::ScriptRuntime::RegisterClass<ZoneCompleteView>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleTriggerZoneList>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AchievementReporter>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::ShowAchievementsButton>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::TriggerResultSource>(image);
    Mirel::ScriptRuntime::RegisterClass<ClearBridgeAction>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialFlagSource>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialFlagView>(image);

    // The run evaluation: its result, the run's star counter, the profile's saver, the bridge's
    // loader and saver, the debug overlay, the evaluator.
    Mirel::ScriptRuntime::RegisterEnum<RunResult>(image);
    Mirel::ScriptRuntime::RegisterClass<CollectCounter>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::ProfileAutoSaver>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::BridgeAutoLoader>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::BridgeAutoSaver>(image);
    // The start of a saved replay left pending for the scene, and the saved preference's toggle.
    Mirel::ScriptRuntime::RegisterClass<Persistence::PendingRecordStarter>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::PrefsToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<DebugOverlay>(image);
    Mirel::ScriptRuntime::RegisterClass<GuiScale>(image);
    // The console's member attributes, its parser and the registry's records.
    Mirel::ScriptRuntime::RegisterClass<ConsoleCommandAttribute>(image);
    Mirel::ScriptRuntime::RegisterClass<ConsoleWatchAttribute>(image);
    Mirel::ScriptRuntime::RegisterClass<ConsoleDrawerAttribute>(image);
    Mirel::ScriptRuntime::RegisterClass<ArgumentParser>(image);
    Mirel::ScriptRuntime::RegisterClass<FieldWatch>(image);
    Mirel::ScriptRuntime::RegisterClass<PropertyWatch>(image);
    Mirel::ScriptRuntime::RegisterClass<CommandParameter>(image);
    Mirel::ScriptRuntime::RegisterClass<CommandEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<CustomDrawer>(image);
    Mirel::ScriptRuntime::RegisterClass<ComponentCommands>(image);
    Mirel::ScriptRuntime::RegisterClass<CommandSource>(image);
    Mirel::ScriptRuntime::RegisterClass<RegistryEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<CommandRegistry>(image);
    Mirel::ScriptRuntime::RegisterClass<ConsoleMessage>(image);
    Mirel::ScriptRuntime::RegisterClass<DebugConsole>(image);
    // The small developers' behaviours.
    Mirel::ScriptRuntime::RegisterClass<CrossMarkerGizmo>(image);
    Mirel::ScriptRuntime::RegisterClass<DebugOnlyToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<ErrorLogTest>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefabSpawnPanel>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::PrefsSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgePresetList>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgePresetList::BridgePreset>(image);
    Mirel::ScriptRuntime::RegisterClass<CheatPanel>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelSwitchService>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelStateSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<ScoreEvaluator>(image);

    // The vehicle-step base and air time and flips.
    Mirel::ScriptRuntime::RegisterGenericClass<VehicleStepBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<AirTimeTracker>(image);

    // The run and result components: the vehicle's collect tracker, the result screen's score
    // texts, the self-showing view and the advertisement button.
    Mirel::ScriptRuntime::RegisterClass<VehicleCollectTracker>(image);
    Mirel::ScriptRuntime::RegisterClass<ScoreCounterText>(image);
    Mirel::ScriptRuntime::RegisterClass<ScoreText>(image);
    Mirel::ScriptRuntime::RegisterClass<SelfShowingView>(image);
    Mirel::ScriptRuntime::RegisterClass<AdOnPress>(image);
    // The drive's start as the player makes it, and the selected world's unlock.
    Mirel::ScriptRuntime::RegisterClass<DriveStartSignal>(image);
    Mirel::ScriptRuntime::RegisterClass<UnlockSelectedPack>(image);

    // The level's end: its music with the playlist, the fail zone, and the result summary with
    // its count-up steps and the two recordings its count-up stops.
    Mirel::ScriptRuntime::RegisterClass<MusicPlaylist>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelMusic>(image);
    Mirel::ScriptRuntime::RegisterClass<FailZone>(image);
    Mirel::ScriptRuntime::RegisterClass<UnscaledWait>(image);
    Mirel::ScriptRuntime::RegisterClass<CountUpRoutine>(image);
    Mirel::ScriptRuntime::RegisterClass<RecordingController>(image);
    // The video recording flow with the recorder interface it drives, the two recorders that
    // record nothing (one opens the video popup) and the recording's pause with the game's.
    Mirel::ScriptRuntime::RegisterClass<IVideoRecorder>(image);
    Mirel::ScriptRuntime::RegisterClass<VideoRecorderBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<TestRecorder>(image);
    Mirel::ScriptRuntime::RegisterClass<PopupRecorder>(image);
    Mirel::ScriptRuntime::RegisterClass<VideoSharingLayer>(image);
    Mirel::ScriptRuntime::RegisterClass<VideoRecordingFlow>(image);
    Mirel::ScriptRuntime::RegisterClass<VideoShareButton>(image);
    Mirel::ScriptRuntime::RegisterClass<RecordingPauser>(image);
    Mirel::ScriptRuntime::RegisterClass<ResultSummary>(image);
    Mirel::ScriptRuntime::RegisterClass<ResultPanelView>(image);
}
} // namespace Game
