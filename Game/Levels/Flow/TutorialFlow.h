#pragma once

#include "Game/Bridge/SavedBridges/BuiltInBridges.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Tables/TutorialScriptRow.h"
#include "Game/LevelState/PendingRequestSource.h"
#include "Game/Levels/Flow/TutorialHint.h"
#include "Game/Levels/Flow/TutorialRestrictions.h"
#include "Game/Levels/Flow/TutorialSteps.h"
#include "Game/Levels/Flow/TutorialTarget.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The guided tutorial of a level scene, and the tutorial's state as the rest of the level reads
// it. The tutorial is data: the game's script table holds one group of rows per scene, and the
// group named like the active scene runs once per player, step by step: a step may wait for a
// named event first, then runs its command (the highlight and child switches and the check list
// are the tutorial's own; anything else goes to the restrictions), points the hint at a target,
// and ends when its conditions are met, going on at the next step or at a labelled one. Game code
// fires named events at it; a step that waits for a name takes one firing of it. A script row that
// names an event nothing fires, a timer that is no number, or a second group of one name is
// reported and left out, and a step whose target has not registered within a second of real time
// is reported and skipped, so a bad script never leaves the player waiting.
//
// Beside it, the switches the tutorial sets while it runs: the one that lets the level-flag fader
// show the level's flag, the one that says the tutorial has put its own bridge into the building
// area (so no saved bridge replaces it), and the three that allow the building gestures (drag
// building, tap removal, joint moving), each allowed until the tutorial restricts it (they follow
// restriction switches 19, 20 and 22 while the scene has restrictions), and the deck toggle, off
// until the tutorial turns it on. A different value tells the change listeners. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using TutorialFinishedHandler = Mirel::ScriptRuntime::Delegate<void()>;
using TutorialHighlightHandler = Mirel::ScriptRuntime::Delegate<void(bool, Ref<System::String>)>;
using TutorialHighlightEvent = Mirel::ScriptRuntime::Event<void(bool, Ref<System::String>)>;

class TutorialFlow : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialFlow, Tarnwell::InjectableBehaviour, "Game", "TutorialFlow")
    using EventNameList = System::Collections::Generic::List<Ref<System::String>>;
    using GroupMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<TutorialStepGroup>>;
    using StepList = TutorialStepGroup::StepList;
    using ScriptRowList = System::Collections::Generic::List<Ref<TutorialScriptRow>>;
    using Behaviour = Tarnwell::InjectableBehaviour;

    TutorialFlow();

    // --- The script's words ---
    static constexpr const char* kEndLabel = "End";
    static constexpr const char* kNoTarget = "None";
    static constexpr const char* kTimer = "Timer";
    static constexpr const char* kContinue = "Continue";
    static constexpr const char* kResetAction = "Reset";
    static constexpr const char* kAllowAll = "All:true";
    static constexpr const char* kMessage = "Message";
    static constexpr const char* kPointer = "Pointer";
    static constexpr const char* kInstruction = "Instruction";
    static constexpr const char* kWait = "Wait";
    static constexpr const char* kCheckList = "CheckList";
    static constexpr const char* kShowHighlight = "ShowHighlight";
    static constexpr const char* kHideHighlight = "HideHighlight";
    static constexpr const char* kShowChildren = "ShowChildren";
    static constexpr const char* kHideChildren = "HideChildren";
    static constexpr const char* kCheckTrue = "true";
    static constexpr const char* kCheckFalse = "false";
    // The events the tutorial fires itself.
    static constexpr const char* kLevelState4 = "LevelState4";
    static constexpr const char* kLevelState5Or7 = "LevelState5Or7";
    static constexpr const char* kLevelState6 = "LevelState6";
    static constexpr const char* kBuildNotice = "BuildNotice";
    static constexpr const char* kJointDragStarted = "JointDragStarted";
    static constexpr const char* kJointDragEnded = "JointDragEnded";
    static constexpr const char* kBuildingChanged = "BuildingChanged";
    static constexpr const char* kBuildAction = "BuildAction";
    static constexpr const char* kPartsChanged = "PartsChanged";
    static constexpr const char* kBridgeEmpty = "BridgeEmpty";
    // The restriction switches the building gestures follow.
    static constexpr int32_t kDragBuildingSwitch = 19;
    static constexpr int32_t kTapRemovalSwitch = 20;
    static constexpr int32_t kJointMovingSwitch = 22;

    // --- Settings ---
    // The tutorial may run in this scene.
    MIREL_FIELD(bool, tutorialEnabled) = true;
    // Fired by the debug command "Fire Debug Event".
    MIREL_FIELD(Ref<System::String>, debugEvent);
    // The names the check-list command accepts.
    MIREL_FIELD(Ref<EventNameList>, checkItems);

    MIREL_FIELD(bool, levelFlagFadeEnabled) = false;

    bool get_LevelFlagFadeEnabled() const { return levelFlagFadeEnabled; }
    void set_LevelFlagFadeEnabled(bool value) { SetSwitch(levelFlagFadeEnabled, value); }
    MIREL_METHOD(get_LevelFlagFadeEnabled)
    MIREL_METHOD(set_LevelFlagFadeEnabled)

    // False until the tutorial sets it.
    MIREL_FIELD(bool, bridgePreloaded) = false;
    bool get_BridgePreloaded() const { return bridgePreloaded; }
    void set_BridgePreloaded(bool value) { SetSwitch(bridgePreloaded, value); }
    MIREL_METHOD(get_BridgePreloaded)
    MIREL_METHOD(set_BridgePreloaded)

    // The replay and capture buttons; usable until the tutorial restricts them.
    MIREL_FIELD(bool, replayButtonsEnabled) = true;
    bool get_ReplayButtonsEnabled() const { return replayButtonsEnabled; }
    void set_ReplayButtonsEnabled(bool value) { SetSwitch(replayButtonsEnabled, value); }
    MIREL_METHOD(get_ReplayButtonsEnabled)
    MIREL_METHOD(set_ReplayButtonsEnabled)
    // The building gestures the tutorial may restrict; true until it does.
    MIREL_FIELD(bool, dragBuildingAllowed) = true;
    MIREL_FIELD(bool, tapRemovalAllowed) = true;
    MIREL_FIELD(bool, jointMovingAllowed) = true;
    bool get_DragBuildingAllowed() const { return dragBuildingAllowed; }
    void set_DragBuildingAllowed(bool value) { SetSwitch(dragBuildingAllowed, value); }
    bool get_TapRemovalAllowed() const { return tapRemovalAllowed; }
    void set_TapRemovalAllowed(bool value) { SetSwitch(tapRemovalAllowed, value); }
    bool get_JointMovingAllowed() const { return jointMovingAllowed; }
    void set_JointMovingAllowed(bool value) { SetSwitch(jointMovingAllowed, value); }
    MIREL_METHOD(get_DragBuildingAllowed)
    MIREL_METHOD(set_DragBuildingAllowed)
    MIREL_METHOD(get_TapRemovalAllowed)
    MIREL_METHOD(set_TapRemovalAllowed)
    MIREL_METHOD(get_JointMovingAllowed)
    MIREL_METHOD(set_JointMovingAllowed)
    // The deck toggle tool is a tutorial's tool: nothing lets the player use it but the tutorial.
    MIREL_FIELD(bool, deckToggleAllowed) = false;
    bool get_DeckToggleAllowed() const { return deckToggleAllowed; }
    void set_DeckToggleAllowed(bool value) { SetSwitch(deckToggleAllowed, value); }
    MIREL_METHOD(get_DeckToggleAllowed)
    MIREL_METHOD(set_DeckToggleAllowed)

    // --- Collaborators, all optional: a scene without one runs the tutorial without what it gives.
    // The building side is found, not awaited, since its components wait for this one. ---
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, jointEditor, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, building, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, buildingCore, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IPendingRequestSource>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, options, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, levels, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, scoring, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuiltInBridges>, bridgeDefinitions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, camera, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TutorialRestrictions>, restrictions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TutorialHint>, hint, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Behaviour>, config, Mirel::ScriptRuntime::kFieldPrivate);
    // The registered hint targets.
    MIREL_FIELD_F(Ref<TutorialRegistry>, targets, Mirel::ScriptRuntime::kFieldPrivate);

    // --- Run-time state, never stored ---
    MIREL_FIELD_F(Ref<GroupMap>, groups, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StepList>, steps, Mirel::ScriptRuntime::kFieldPrivate);
    // The events the running step waits for; one name may be awaited more than once.
    MIREL_FIELD_F(Ref<EventNameList>, expectedEvents, Mirel::ScriptRuntime::kFieldPrivate);
    // The label the last ended condition chose; empty: the next step.
    MIREL_FIELD_F(Ref<System::String>, jumpLabel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, stepIndex, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, stepRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, checkListRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, started, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Every fired event and every executed action is logged.
    MIREL_FIELD(bool, logEvents) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Finished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(TutorialHighlightEvent, HighlightChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, highlightShown, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<System::String>, highlightName, Mirel::ScriptRuntime::kFieldPrivate);
    // The text key of the last step that had one.
    MIREL_FIELD_F(Ref<System::String>, textKey, Mirel::ScriptRuntime::kFieldPrivate);
    // Set once Finished was raised after the start.
    MIREL_FIELD_F(bool, finishedOnce, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The tutorial's own end, beside the end of the behaviour's injection that the base tells.
    using InjectableBehaviour::add_Finished;
    using InjectableBehaviour::remove_Finished;
    void add_Finished(Ref<TutorialFinishedHandler> handler) { Finished += handler.Get(); }
    void remove_Finished(Ref<TutorialFinishedHandler> handler) { Finished -= handler.Get(); }
    void add_HighlightChanged(Ref<TutorialHighlightHandler> handler) { HighlightChanged += handler.Get(); }
    void remove_HighlightChanged(Ref<TutorialHighlightHandler> handler) { HighlightChanged -= handler.Get(); }
    bool get_HighlightShown() { return highlightShown; }
    Ref<System::String> get_HighlightName() { return highlightName; }
    Ref<System::String> get_TextKey() { return textKey; }
    bool get_FinishedOnce() { return finishedOnce; }
    int32_t get_StepIndex() { return stepIndex; }
    Ref<GroupMap> get_Groups() { return groups; }
    MIREL_METHOD_SIG(add_Finished, void (TutorialFlow::*)(Ref<TutorialFinishedHandler>))
    MIREL_METHOD_SIG(remove_Finished, void (TutorialFlow::*)(Ref<TutorialFinishedHandler>))
    MIREL_METHOD(add_HighlightChanged)
    MIREL_METHOD(remove_HighlightChanged)
    MIREL_METHOD(get_HighlightShown)
    MIREL_METHOD(get_HighlightName)
    MIREL_METHOD(get_TextKey)
    MIREL_METHOD(get_FinishedOnce)
    MIREL_METHOD(get_StepIndex)
    MIREL_METHOD(get_Groups)

    // The first awaited occurrence of the name is taken (ordinal); a name nobody waits for changes
    // nothing.
    void FireEvent(Ref<System::String> name);
    MIREL_METHOD(FireEvent)
    // The first target of a name keeps it.
    void RegisterTarget(Ref<System::String> name, Ref<TutorialTarget> target);
    void UnregisterTarget(Ref<System::String> name, Ref<TutorialTarget> target);
    MIREL_METHOD(RegisterTarget)
    MIREL_METHOD(UnregisterTarget)

    // Runs the active scene's group when the player has not done it yet; else raises Finished.
    void StartForActiveScene();
    // Ends the running group where it is: the routines stop, the hint hides, nothing is awaited,
    // the highlight is off.
    void Stop();
    void ExecuteCommand(Ref<System::String> action, Ref<System::String> argument);
    MIREL_METHOD(StartForActiveScene)
    MIREL_METHOD(Stop)
    MIREL_METHOD(ExecuteCommand)

    // The groups of the script rows, by scene name; see the header comment for the rows left out.
    void BuildGroups(Ref<ScriptRowList> rows);
    MIREL_METHOD(BuildGroups)

    // Debug commands.
    void NextStep();
    void SkipTutorial();
    void FireDebugEvent();
    MIREL_METHOD_ATTRIBUTES(NextStep, Tarnwell::ContextMenuCommand<"Next Tutorial Step">)
    MIREL_METHOD_ATTRIBUTES(SkipTutorial, Tarnwell::ContextMenuCommand<"Skip Tutorial">)
    MIREL_METHOD_ATTRIBUTES(FireDebugEvent, Tarnwell::ContextMenuCommand<"Fire Debug Event">)

    // Two steps: the collaborators, then the set-up (groups, hint hidden, subscriptions). The
    // group starts with the first enable.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDependenciesChanged)

    // The set-up's second step and the game events' handlers.
    void SetUp();
    void OnFinished();
    void OnBuildingChanged();
    void OnBuildAction();
    void OnPartsChanged();
    void OnLevelCompleted();
    MIREL_METHOD(SetUp)
    MIREL_METHOD(OnFinished)
    MIREL_METHOD(OnBuildingChanged)
    MIREL_METHOD(OnBuildAction)
    MIREL_METHOD(OnPartsChanged)
    MIREL_METHOD(OnLevelCompleted)

    // Parts of the step routine (TutorialFlow.cpp).
    bool IsPopupLayerOpen();
    bool IsExpected(Ref<System::String> name);
    bool IsTargetMissing(Ref<TutorialStep> step);
    void ShowHint(Ref<System::String> targetName, bool sizedBlocker);
    void HideHint();
    int32_t NextIndex(int32_t current);
    void RaiseFinished();

private:
    void SetSwitch(bool& field, bool value)
    {
        if (field == value)
            return;
        field = value;
        NotifyChanged();
    }
    void FollowRestrictions();
    bool IsKnownEvent(Ref<System::String> name, Ref<EventNameList> bridgeEvents);
    void AddStep(Ref<TutorialStepGroup> group, Ref<TutorialScriptRow> row, Ref<EventNameList> bridgeEvents);
};

} // namespace Game
