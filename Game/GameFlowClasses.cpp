#include "Game/GameClassAreas.h"

#include "Game/Audio/SceneSoundTrigger.h"
#include "Game/Bridge/EditorIconMarker.h"
#include "Game/Bridge/GridHintMarker.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Bridge/VerticalNegativeButtonHold.h"
#include "Game/Levels/Records/CurrentLevelSource.h"
#include "Game/Levels/Scene/FlagChildHider.h"
#include "Game/Levels/Ground/LevelGroundBuilder.h"
#include "Game/Levels/Records/IdentifierPredicates.h"
#include "Game/Levels/Startup/LeaderboardComponents.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Flow/LevelSceneStart.h"
#include "Game/Levels/Flow/MaterialSelection.h"
#include "Game/Levels/Scene/PeriodicHingeMotor.h"
#include "Game/Levels/Startup/RatingDialogTrigger.h"
#include "Game/Levels/Replay/ReplayStarter.h"
#include "Game/Levels/Results/ResultNamePublisher.h"
#include "Game/Levels/Scene/SavedSwitchToggle.h"
#include "Game/Levels/Scene/SceneMode.h"
#include "Game/Levels/Scene/SharedFlag.h"
#include "Game/Levels/Records/SmallRecords.h"
#include "Game/Levels/Scene/SpeedGauge.h"
#include "Game/Levels/Scene/StateNameSource.h"
#include "Game/Levels/Scene/StaticBatcher.h"
#include "Game/Levels/Run/StatisticsTracker.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Scene/ValueHolder.h"
#include "Game/Levels/Views/LevelFlagFader.h"
#include "Game/Levels/Views/NamedStateView.h"
#include "Game/Levels/Views/SceneModeView.h"
#include "Game/Online/PluginValue.h"
#include "Game/Online/StorePageLinks.h"
#include "Game/Presentation/BuildCameraController.h"
#include "Game/Presentation/BuildCameraMode.h"
#include "Game/Presentation/CameraAnchor.h"
#include "Game/Presentation/CameraMode.h"
#include "Game/Presentation/CameraNudge.h"
#include "Game/Presentation/CameraRegionMarker.h"
#include "Game/Presentation/DriveCameraMode.h"
#include "Game/Presentation/ConditionViews.h"
#include "Game/Presentation/CurveCameraMover.h"
#include "Game/Presentation/PinchRecognizer.h"
#include "Game/Presentation/PinchZoomInput.h"
#include "Game/Presentation/SceneSetters.h"
#include "Game/Presentation/TargetCameraMode.h"
#include "Game/Presentation/VectorUtility.h"
#include "Game/UI/DragInertia.h"
#include "Game/UI/CanvasGroupFader.h"
#include "Game/UI/DriveInputService.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameFlowClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Level loading and the level's own start: the loading screen's model, the load request and
    // the loader, what the level start calls on the building input, the level start and the
    // replay button.
    Mirel::ScriptRuntime::RegisterClass<LoadingScreenModel>(image);
    Mirel::ScriptRuntime::RegisterClass<LoadRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelLoader>(image);
    Mirel::ScriptRuntime::RegisterClass<IMaterialSelection>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelSceneStart>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayStarter>(image);

    // Small game-flow components: the fader base with the tutorial state and the level source its
    // level-flag fader reads, the result name, the saved switches, the shared flag, the named state
    // view, static batching, the scene sound trigger, the id predicate and the plugin value.
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::CanvasGroupFader>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialFlow>(image);
    Mirel::ScriptRuntime::RegisterClass<CurrentLevelSource>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelFlagFader>(image);
    Mirel::ScriptRuntime::RegisterClass<ResultNamePublisher>(image);
    Mirel::ScriptRuntime::RegisterClass<SavedSwitchToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<SavedSwitchDebugToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<SavedSwitchDebugTexts>(image);
    Mirel::ScriptRuntime::RegisterClass<SharedFlag>(image);
    Mirel::ScriptRuntime::RegisterClass<IStateNameSource>(image);
    Mirel::ScriptRuntime::RegisterClass<NamedStateView>(image);
    Mirel::ScriptRuntime::RegisterClass<StaticBatchingExclusion>(image);
    Mirel::ScriptRuntime::RegisterClass<StaticBatcher>(image);
    Mirel::ScriptRuntime::RegisterClass<SceneSoundTrigger>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<IdEquals>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PluginValue>(image);
    // The periodic hinge motor of level mechanisms and the setting beside it.
    Mirel::ScriptRuntime::RegisterClass<PeriodicHingeMotor>(image);
    Mirel::ScriptRuntime::RegisterClass<MechanismSetting>(image);
    // Level ground from designer paths: the points with their handles and records, the builder's
    // operations, its component and its cores.
    Mirel::ScriptRuntime::RegisterClass<ILevelGroundBuilder>(image);
    Mirel::ScriptRuntime::RegisterClass<CurveHandles>(image);
    Mirel::ScriptRuntime::RegisterClass<CurveHandleMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<GroundPointRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGroundPoint>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGroundBuilder>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGroundBuilderCore>(image);
    Mirel::ScriptRuntime::RegisterClass<GuardedLevelGroundBuilderCore>(image);

    // Small records and the idle drive input.
    Mirel::ScriptRuntime::RegisterClass<ParsedTuningRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<PercentDisplay>(image);
    Mirel::ScriptRuntime::RegisterClass<PercentEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<ValueRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<IntPair>(image);
    Mirel::ScriptRuntime::RegisterClass<IdleDriveInput>(image);
    // The speed gauge and the effect and advertisement-dependent spawners.
    Mirel::ScriptRuntime::RegisterClass<SpeedGauge>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelEffectSpawner>(image);
    Mirel::ScriptRuntime::RegisterClass<AdDependentChild>(image);
    Mirel::ScriptRuntime::RegisterClass<AdDependentSpawner>(image);
    // The best-score reporter, the leaderboards button and the sign-in at start.
    Mirel::ScriptRuntime::RegisterClass<BestScoreTotalReporter>(image);
    Mirel::ScriptRuntime::RegisterClass<LeaderboardsButton>(image);
    Mirel::ScriptRuntime::RegisterClass<AutoSignIn>(image);

    // Small scene components (the scene mode with its setter and view, the child hider, the value
    // holder), the statistics tracker, and the rating dialog with the store-page settings it reads.
    Mirel::ScriptRuntime::RegisterClass<SceneMode>(image);
    Mirel::ScriptRuntime::RegisterClass<SceneModeSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<SceneModeView>(image);
    Mirel::ScriptRuntime::RegisterClass<FlagChildHider>(image);
    Mirel::ScriptRuntime::RegisterClass<ValueHolder>(image);
    Mirel::ScriptRuntime::RegisterClass<StatisticsTracker>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::StorePageLinks>(image);
    Mirel::ScriptRuntime::RegisterClass<RatingDialogTrigger>(image);

    // The camera: the joint editor's busy flag it reads, the drag inertia, the mode contract and
    // base, the three modes with the driving camera's anchor, the region marker and the controller.
    Mirel::ScriptRuntime::RegisterClass<JointLinkRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<JointMoveSelection>(image);
    Mirel::ScriptRuntime::RegisterClass<JointEditing>(image);
    Mirel::ScriptRuntime::RegisterClass<DragInertia>(image);
    Mirel::ScriptRuntime::RegisterClass<ICameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildCameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<TargetCameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveCameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraAnchor>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraRegionMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildCameraController>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraNudge>(image);
    // The scene setters and the step snapping.
    Mirel::ScriptRuntime::RegisterClass<Presentation::VectorUtility>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::QualityLevelSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ScreenOrientationSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::RenderQueueEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::RenderQueueSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ParentCameraLensCopier>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ShaderPreloader>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::AnimatorStatePlayer>(image);
    // The screen-area calibration.
    Mirel::ScriptRuntime::RegisterClass<Presentation::CurveCameraMover>(image);
    // The pinch and its gesture.
    Mirel::ScriptRuntime::RegisterClass<Presentation::PinchGesture>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::PinchRecognizer>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::PinchZoomInput>(image);
    // The condition-bound interface elements and the bridge restart.
    Mirel::ScriptRuntime::RegisterClass<Online::ConditionSource>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ConditionFader>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ConditionView>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::QueryView>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::BridgeRestartAction>(image);

    // Small building components: the driving input's on-screen buttons with the holder of the
    // second, the grid hint marker and the editor icon with its kinds.
    Mirel::ScriptRuntime::RegisterClass<VirtualButton>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveInputService>(image);
    Mirel::ScriptRuntime::RegisterClass<VerticalNegativeButtonHold>(image);
    Mirel::ScriptRuntime::RegisterClass<GridHintMarker>(image);
    Mirel::ScriptRuntime::RegisterEnum<EditorIconKind>(image);
    Mirel::ScriptRuntime::RegisterClass<EditorIconMarker>(image);
}
} // namespace Game
