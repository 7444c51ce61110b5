#include "Game/GameAssembly.h"

#include "Game/Bridge/BridgeInteractionMass.h"
#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BridgeLinkOverlapCheck.h"
#include "Game/Bridge/ImpactMass.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/PartRecordComparer.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/MaterialCountTable.h"
// The building input.
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Vehicles/InputSettingsHolder.h"
#include "Game/Presentation/CameraView.h"
#include "Game/UI/InputHelpers.h"
#include "Game/UI/DpiInputHelper.h"
#include "Game/Bridge/UndoAction.h"
#include "Game/Framework/FrameworkClasses.h"
#include "Game/Online/VariantPrefabSpawner.h"
#include "Game/Utilities/InequalityPredicates.h"
#include "Game/Utilities/RecordCollections.h"
#include "Game/Utilities/FloatRecords.h"
#include "Game/Utilities/GameBases.h"
#include "Game/Levels/LevelGoals.h"
#include "Game/Utilities/PlaceholderClasses.h"
#include "Game/Levels/PlaybackToggle.h"
#include "Game/Replay/RendererUtility.h"
#include "Game/Online/RewardService.h"
#include "Game/Levels/GameStartup.h"
// Game start-up: the advertisement set-up and registry with its providers, the game-services
// binding, the push-notification settings, the store's purchase event, the background set-up, the
// side scene's views and the release configuration's marker.
#include "Game/Levels/AdProviderSetup.h"
#include "Game/Levels/GameServicesBinding.h"
#include "Game/Online/AdProviderRegistry.h"
#include "Game/Online/Ludovane.h"
#include "Game/Online/PushNotificationSettings.h"
#include "Game/Presentation/BackgroundSetup.h"
#include "Game/Store/InAppStore.h"
#include "Game/UI/SideScene.h"
#include "Game/Utilities/ReleaseConfiguration.h"
#include "Game/Levels/PlayerStatistics.h"
#include "Game/Online/AdReward.h"
#include "Game/Online/AdScheduler.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Online/Json.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/PreferenceClasses.h"
#include "Game/Persistence/SaveModelClasses.h"
#include "Game/Utilities/MapperRecord.h"
#include "Kits/KitClasses.h"
#include "Game/Utilities/GameUtility.h"
#include "Game/Utilities/LogConsole.h"
#include "Game/Audio/Playlist.h"
#include "Game/Online/AnalyticsEventHelper.h"
#include "Game/Levels/GameFlowGate.h"
#include "Game/Levels/LevelService.h"
#include "Game/Levels/LevelStateMachine.h"
#include "Game/Levels/LevelSetupRoutine.h"
#include "Game/Vehicles/VehicleBridgeMass.h"
// Levels and game flow: the level and world records and the level registry.
#include "Game/Levels/LevelRegistry.h"
#include "Game/Levels/WorldRecord.h"
// Vehicles: body, drive, air control and axles.
#include "Game/Presentation/DestructionTrigger.h"
#include "Game/Vehicles/IDriveInput.h"
#include "Game/Vehicles/VehicleAirControl.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleMassExclusion.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWireClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Vehicles/GroundSnapper.h"
#include "Game/Vehicles/SpeedAnimatorParameter.h"
#include "Game/Vehicles/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleSmallParts.h"
// The vehicle registry's spawning.
#include "Game/Vehicles/SelectedLevel.h"
// The vehicle damage.
#include "Game/Vehicles/VehicleDamage.h"
// The run's destruction score and stunt ledger.
#include "Game/Bridge/DestructionScore.h"
#include "Game/Bridge/VehiclesSpawnedSource.h"
#include "Game/Levels/StuntLedger.h"
#include "Game/Levels/Stunts.h"
// The bridge: wheel contact on deck links.
#include "Game/Bridge/DeckWheelContact.h"
// Vehicle sound and trigger zones.
#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Levels/TutorialFlagSource.h"
#include "Game/Levels/VehicleTriggerZone.h"
#include "Game/Vehicles/VehicleSound.h"
// The run evaluation.
#include "Game/Levels/CollectCounter.h"
#include "Game/Levels/ScoreEvaluator.h"
#include "Game/Persistence/ProfileAutoSaver.h"
#include "Game/Utilities/DebugOverlay.h"
// The vehicle-step base and air time and flips.
#include "Game/Levels/AirTimeTracker.h"
#include "Game/Levels/VehicleStepBehaviour.h"
// Level loading and the level's own start.
#include "Game/Levels/LevelLoader.h"
#include "Game/Levels/LevelSceneStart.h"
#include "Game/Levels/MaterialSelection.h"
#include "Game/Levels/ReplayStarter.h"
// Small game-flow components: the shared flag, the named state view, the saved switches, static
// batching and the small pieces.
#include "Game/Audio/SceneSoundTrigger.h"
#include "Game/Levels/CurrentLevelSource.h"
#include "Game/Levels/IdentifierPredicates.h"
#include "Game/Levels/ResultNamePublisher.h"
#include "Game/Levels/SavedSwitchToggle.h"
#include "Game/Levels/SharedFlag.h"
#include "Game/Levels/StateNameSource.h"
#include "Game/Levels/StaticBatcher.h"
#include "Game/Levels/TutorialFlow.h"
#include "Game/Levels/Views/LevelFlagFader.h"
#include "Game/Levels/Views/NamedStateView.h"
#include "Game/Online/PluginValue.h"
#include "Game/UI/CanvasGroupFader.h"

namespace Game
{
namespace
{
void RegisterGameClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
    // The script kits, over the framework.
    Kits::RegisterKitClasses(image);

    // The save model and the wire it is written with.
    Mirel::ProtoWire::RegisterProtoWireClasses(image);
    Persistence::RegisterSaveModelClasses(image);

    // The typed preference values and the platform mapping.
    Persistence::RegisterPreferenceClasses(image);
    // Local save files and the player profile.
    Mirel::ScriptRuntime::RegisterClass<Persistence::LocalFileStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::TextLoader>(image);
    // Game start-up: what the start-up component's fields and routines name, then the advertisement
    // set-up and registry with its providers, the game-services binding, the store's purchase event
    // and the release configuration's marker.
    Mirel::ScriptRuntime::RegisterClass<Presentation::BackgroundSetup>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PushNotificationSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<ReleaseConfiguration>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::NetworkAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::MediationAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AlternateMediationAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::VideoAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PromotionAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdProviderSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdProviderRegistry>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::AdProviderSetup>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::JournalGameServicesBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::Ludovane>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::GameServicesBinding>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::InAppStore>(image);
    Mirel::ScriptRuntime::RegisterClass<UI::SideSceneView>(image);
    Mirel::ScriptRuntime::RegisterClass<UI::SideSceneDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<UI::SideScenePanel>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::GameStartup>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::PlayerStatistics>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdReward>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::IAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdScheduler>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AnalyticsEventReporter>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::ProfileSerializer>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::ProfileStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::PlayerProfile>(image);
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::RewardService>(image);

    // Utilities: the base of the mappers' records.
    Mirel::ScriptRuntime::RegisterClass<MapperRecord>(image);

    // Utilities: the game's own small helpers.
    Mirel::ScriptRuntime::RegisterClass<GameUtility>(image);
    // The debug console's defaults and log processing, the audio toolkit's playlist record and
    // the analytics adapter's switch.
    Mirel::ScriptRuntime::RegisterClass<LogConsoleFile>(image);
    Mirel::ScriptRuntime::RegisterClass<LogConsoleProcessor>(image);
    Mirel::ScriptRuntime::RegisterClass<LogConsole>(image);
    Mirel::ScriptRuntime::RegisterClass<Playlist>(image);
    Mirel::ScriptRuntime::RegisterClass<AnalyticsEventHelper>(image);
    // Levels and game flow: the gate and the level service (the framework registers the localized
    // text).
    Mirel::ScriptRuntime::RegisterClass<GameFlowGate>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelService>(image);
    // Levels and game flow: the level state machine and what it reads of the loader and registry.
    Mirel::ScriptRuntime::RegisterEnum<LevelState>(image);
    Mirel::ScriptRuntime::RegisterClass<IPendingRequestSource>(image);
    Mirel::ScriptRuntime::RegisterClass<ILevelsBySceneName>(image);
    Mirel::ScriptRuntime::RegisterClass<StateTransitionListener>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelStateMachine>(image);
    // Levels and game flow: the saved bridge and replay entries with what the registry reads of
    // their file stores, the world record and the level registry (the level record and its goals
    // are registered with the goal views below).
    Mirel::ScriptRuntime::RegisterClass<BridgeEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<IBridgeEntryFiles>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<IReplayEntryFiles>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelRegistry>(image);

    // The bridge hub: the grid, the part kinds, the material table, the parts' base with the joint
    // and the link, the controller, the undo button's action and the
    // renderer helper of the parts' highlight.
    Mirel::ScriptRuntime::RegisterClass<GridMath>(image);
    Mirel::ScriptRuntime::RegisterEnum<PartMaterial>(image);
    Mirel::ScriptRuntime::RegisterEnum<LinkRole>(image);
    Mirel::ScriptRuntime::RegisterClass<PartMaterialSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<RendererUtility>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeElement>(image);
    Mirel::ScriptRuntime::RegisterClass<JointConnection>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeJoint>(image);
    // What a link reads of the run evaluation and the vehicle registry, and its stress display.
    Mirel::ScriptRuntime::RegisterClass<ICanAffordMore>(image);
    Mirel::ScriptRuntime::RegisterClass<IBridgeContactDamping>(image);
    Mirel::ScriptRuntime::RegisterClass<StressDisplay>(image);
    // What a link reads of a vehicle that hits it, and the impact mass of other bodies.
    Mirel::ScriptRuntime::RegisterClass<IBridgeInteractionMass>(image);
    Mirel::ScriptRuntime::RegisterClass<ImpactMass>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeLink>(image);
    Mirel::ScriptRuntime::RegisterClass<MaterialCountTable>(image);
    // Removal's undo history and the part records' comparer.
    Mirel::ScriptRuntime::RegisterClass<BuildUndoAction>(image);
    Mirel::ScriptRuntime::RegisterClass<UndoEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildUndoHistory>(image);
    Mirel::ScriptRuntime::RegisterClass<PartRecordComparer>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingController>(image);
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::UndoAction>(image);
    // Placement: the deck test's thresholds, its segments and rules, and the overlap check.
    Mirel::ScriptRuntime::RegisterClass<DeckRules>(image);
    Mirel::ScriptRuntime::RegisterClass<DeckSegment>(image);
    Mirel::ScriptRuntime::RegisterClass<DeckLinkRules>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeLinkOverlapCheck>(image);
    // The bridge's simulation: the stress colour cache's entries, the frame-rate governor the
    // controller steps and the input answers it reads.
    Mirel::ScriptRuntime::RegisterClass<StressColourBuffer>(image);
    Mirel::ScriptRuntime::RegisterClass<DpiInputHelper>(image);
    Mirel::ScriptRuntime::RegisterClass<DynamicFrameRate>(image);
    // The controller's scene services and the level set-up: the quality levels and the record
    // search's predicate.
    Mirel::ScriptRuntime::RegisterEnum<QualityLevel>(image);
    Mirel::ScriptRuntime::RegisterClass<CapturedRecordMatch>(image);
    // The test car's root marker (the least of the vehicle damage's bridge mass).
    Mirel::ScriptRuntime::RegisterClass<VehicleBridgeMass>(image);
    // The building input: what it reads of the run evaluation, the input answers, the camera
    // view, the input itself, and the input settings with the driving input they hand out.
    Mirel::ScriptRuntime::RegisterClass<ILinkLimit>(image);
    Mirel::ScriptRuntime::RegisterClass<InputHelpers>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraView>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingInput>(image);
    Mirel::ScriptRuntime::RegisterClass<IDriveInput>(image);
    Mirel::ScriptRuntime::RegisterClass<InputSettingsHolder>(image);

    // The game's small classes placed with the framework: its bases over the framework's and the
    // engine's, two float records, the list and dictionary of records, the inequality predicates,
    // the two classes without behaviour, the level goals' screen pieces, the playback button and
    // the reward flow's variant spawner.
    Mirel::ScriptRuntime::RegisterClass<GameBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<MenuBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<GameView>(image);
    Mirel::ScriptRuntime::RegisterClass<GameButton>(image);
    Mirel::ScriptRuntime::RegisterClass<InputConfigurationState>(image);
    Mirel::ScriptRuntime::RegisterClass<InputConfiguration>(image);
    Mirel::ScriptRuntime::RegisterClass<GameComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<MenuComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<EffectComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<FloatRange>(image);
    Mirel::ScriptRuntime::RegisterClass<FloatSize>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<RecordList>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<RecordTable>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<DiffersFromValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<DiffersByEquality>(image);
    Mirel::ScriptRuntime::RegisterClass<SceneAnchor>(image);
    Mirel::ScriptRuntime::RegisterClass<EmptyRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<BackFlipGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<FrontFlipGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<ScoreGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<FinishGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalsView>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalItem>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalList>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalTemplates>(image);
    Mirel::ScriptRuntime::RegisterClass<IPlaybackFlow>(image);
    Mirel::ScriptRuntime::RegisterClass<PlaybackToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<VariantChildValue>(image);
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::VariantPrefabSpawner>(image);
    // Vehicles (the driving input is registered with the building input above): the destruction
    // trigger, the mass-exclusion marker, air control, the vehicle body, and the axle with the part
    // it flings.
    Mirel::ScriptRuntime::RegisterClass<DestructionTrigger>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleMassExclusion>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleAirControl>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleBody>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleAxle>(image);
    Mirel::ScriptRuntime::RegisterClass<ImpactExplosion>(image);
    // The online services' JSON reader.
    Mirel::ScriptRuntime::RegisterClass<Online::JsonParser>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::Json>(image);

    // Vehicles: the wheels' contact and traction with the traction settings they read, the driving
    // input's relay and the small vehicle parts.
    Mirel::ScriptRuntime::RegisterClass<IVehiclesSpawnedSource>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleRegistry>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleWheel>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleInputRelay>(image);
    Mirel::ScriptRuntime::RegisterClass<GroundSnapper>(image);
    Mirel::ScriptRuntime::RegisterClass<SpeedAnimatorParameter>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleTuningValue>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleButton>(image);
    // Vehicles: the registry's vehicle sets and what it reads of the selected level.
    Mirel::ScriptRuntime::RegisterClass<VehicleSpawnEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<ISelectedLevel>(image);
    // Vehicles: the damage colour and the damage morpher.
    Mirel::ScriptRuntime::RegisterClass<VehicleDamageColor>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleDamageMorpher>(image);
    // The run's destruction score and stunt ledger: what they read of the vehicle registry, the
    // stunt records, the two components.
    Mirel::ScriptRuntime::RegisterClass<DestructionScore>(image);
    Mirel::ScriptRuntime::RegisterClass<Stunt>(image);
    Mirel::ScriptRuntime::RegisterClass<AirTimeStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<FlipStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<FrontFlipStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<BackFlipStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<TriggerStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<StuntLedger>(image);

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
    Mirel::ScriptRuntime::RegisterClass<ClearBridgeAction>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialFlagSource>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialFlagView>(image);

    // The run evaluation: its result, the run's star counter, the profile's saver, the debug overlay,
    // the evaluator.
    Mirel::ScriptRuntime::RegisterEnum<RunResult>(image);
    Mirel::ScriptRuntime::RegisterClass<CollectCounter>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::ProfileAutoSaver>(image);
    Mirel::ScriptRuntime::RegisterClass<DebugOverlay>(image);
    Mirel::ScriptRuntime::RegisterClass<ScoreEvaluator>(image);

    // The vehicle-step base and air time and flips.
    Mirel::ScriptRuntime::RegisterGenericClass<VehicleStepBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<AirTimeTracker>(image);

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
}
} // namespace

void RegisterGameAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly(kGameAssemblyName, &RegisterGameClasses);
}
} // namespace Game
