/*
 * Makes the types behind state-dependent display known to the script runtime, 48 classes on one
 * assembly image. The calls run in four blocks: 7 types that the views read from, 21 general views
 * and faders, 12 tied to a world or level, and 8 for the level flow. Nothing is evaluated or shown
 * while this runs, because each call passes just a type and the image. The blocks share no local
 * state, so their only link is the image and the order of the calls.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Flow/LevelFlowActions.h"
#include "Game/Levels/Menu/ItemStateViews.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/Levels/Views/LevelFlowViews.h"
#include "Game/Levels/Views/StateViews.h"
#include "Game/Online/GameServices/GameServicesManager.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Replay/Video/VideoRecorderProvider.h"
#include "Game/Replay/Video/VideoRecordingWrapper.h"
#include "Game/UI/MaterialContext.h"
#include "Game/UI/ValueContext.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"
#include "Game/Levels/Scene/SharedFlag.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Game/Progress/ItemContexts.h"

namespace Game
{
// Calls follow one another without a test on the image or on any result, so the image must be
// valid for the registration calls before entry. An exception from one call ends the function at
// that point and leaves the later types unregistered, for example all 8 level-flow types if the
// last world or level view fails.
void RegisterGameStateViewClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // What the state-bound views read: the online services manager, the recording service, the
    // options holder, the element contexts, and the replay selection.
    Mirel::ScriptRuntime::RegisterClass<Online::GameServicesManager>(image);
    // The nested qualifiers vary within this block because the namespaces do: Online:: and
    // Persistence:: have to be spelled out, while lookup for the unqualified names starts in Game,
    // the namespace of this function.
    Mirel::ScriptRuntime::RegisterClass<VideoRecordingWrapper>(image);
    Mirel::ScriptRuntime::RegisterClass<VideoRecorderProvider>(image);
    // The options holder is registered here although its header lies with the persistence code,
    // whose profile types are registered in RegisterGameStartupServicesClasses. Types are grouped
    // by who reads them, so a type's folder does not tell which function registers it.
    Mirel::ScriptRuntime::RegisterClass<Persistence::GameOptions>(image);
    Mirel::ScriptRuntime::RegisterClass<MaterialContext>(image);
    Mirel::ScriptRuntime::RegisterClass<ValueContext>(image);
    Mirel::ScriptRuntime::RegisterClass<EntrySelection>(image);
    // The state-bound views and faders.
    Mirel::ScriptRuntime::RegisterClass<IsGameServicesStateView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsLevelSelectedView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsOptionEnabledView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsNeverShownView>(image);
    // The three advertisement views have close names but are distinct types. Replacing one name
    // with another would still compile, and would register one view twice and the other not at
    // all.
    Mirel::ScriptRuntime::RegisterClass<IsAdsActiveView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsAdsEnabledView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsAdFreeView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsNotBusyView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsGameServicesAvailableView>(image);
    // Registered without a platform condition, so the type is handed to the runtime in builds for
    // other platforms too. Any dependence on the platform has to come from the view itself, not
    // from its presence in this list.
    Mirel::ScriptRuntime::RegisterClass<IsIosView>(image);
    // The fader and the view for the same state are two classes and need two lines. The same
    // pairing appears for IsCapturing and IsWorldUnlockableByAd, so dropping one line of a pair
    // leaves the other registered and the gap easy to miss.
    Mirel::ScriptRuntime::RegisterClass<IsRecordingReadyFader>(image);
    Mirel::ScriptRuntime::RegisterClass<IsRecordingReadyView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsMaterialSelectedView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsReplayTwoStarsView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsOfKindView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsValueEqualView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsRecordingAvailableView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsCapturingFader>(image);
    Mirel::ScriptRuntime::RegisterClass<IsCapturingView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsHiddenView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsAdRemovalOfferedView>(image);
    // The members bound to a list item's world or level.
    Mirel::ScriptRuntime::RegisterClass<IsWorldRequirementMetView>(image);
    // The locked, unlockable and unlocked views are each registered regardless of any world's
    // progress. No world or level exists as an argument here; that binding belongs to the objects
    // made from these types later.
    Mirel::ScriptRuntime::RegisterClass<IsWorldLockedView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsWorldUnlockableByAdFader>(image);
    Mirel::ScriptRuntime::RegisterClass<IsWorldUnlockableByAdView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsWorldUnlockableView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsWorldUnlockedView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsLevelCompletedView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsCurrentLevelView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsLevelUnlockedView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsMaterialEnabledView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsPreviousWorldCompleteView>(image);
    Mirel::ScriptRuntime::RegisterClass<IsAllStarsView>(image);
    // The level flow's actions and the views that follow it.
    Mirel::ScriptRuntime::RegisterClass<PendingLevelSelection>(image);
    // Applying a pending selection and holding one are separate types, and the call for
    // PendingLevelSelection comes first. Both need their own line, since a registration names just
    // one type.
    Mirel::ScriptRuntime::RegisterClass<PendingSelectionApplier>(image);
    Mirel::ScriptRuntime::RegisterClass<ContinueToNextLevel>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveButtonHold>(image);
    Mirel::ScriptRuntime::RegisterClass<OptionCondition>(image);
    // OptionCondition is registered right before this switch. The call names only the switch, so
    // it is no substitute for the line above it.
    Mirel::ScriptRuntime::RegisterClass<OptionConditionSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<NewBestScoreView>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingStateView>(image);
}
} // namespace Game
