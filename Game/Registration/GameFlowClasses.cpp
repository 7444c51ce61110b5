#include "Game/Registration/GameClassAreas.h"

#include "Game/Audio/SceneSoundTrigger.h"
#include "Game/Bridge/Input/MaterialSelection.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Flow/LevelSceneStart.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Flow/TutorialViews.h"
#include "Game/Levels/Ground/LevelGroundBuilder.h"
#include "Game/Levels/Ground/LevelGroundPoint.h"
#include "Game/Levels/Results/ResultNamePublisher.h"
#include "Game/Levels/SavedReplays/ReplayStarter.h"
#include "Game/Levels/Scene/PeriodicHingeMotor.h"
#include "Game/Levels/Scene/SavedSwitchToggle.h"
#include "Game/Levels/Scene/SharedFlag.h"
#include "Game/Levels/Scene/StateNameSource.h"
#include "Game/Levels/Scene/StaticBatcher.h"
#include "Game/Levels/Views/LevelFlagFader.h"
#include "Game/Levels/Views/NamedStateView.h"
#include "Game/Online/PluginValue.h"
#include "Game/Progress/CurrentLevelSource.h"
#include "Game/Progress/IdentifierPredicates.h"
#include "Game/UI/Fading/CanvasGroupFader.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Progress/LevelRegistry.h"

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
    // The tutorial: its script's steps, its restrictions with the bound switch, its hint with the
    // view, the tutorial itself, and its highlight, step text and continue button.
    Mirel::ScriptRuntime::RegisterClass<TutorialCondition>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialStep>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialStepGroup>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialRestrictions>(image);
    Mirel::ScriptRuntime::RegisterClass<RestrictionBoundSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialHint>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialHintView>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialFlow>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialHighlightSwitcher>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialStepText>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialContinueButton>(image);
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
}
} // namespace Game
