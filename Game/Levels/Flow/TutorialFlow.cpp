/*
 * Plays the scripted tutorial of the active scene. Once its collaborators have settled, StartUp
 * has SetUp turn the table rows into groups of steps and subscribe to the game, then
 * StartForActiveScene hands the scene's group to the RunSteps coroutine. Steps and game meet in
 * expectedEvents: a step adds the names it waits for, FireEvent takes out a name that has
 * happened, and the step polls until its name is gone. An event fired while no step expects it is
 * therefore lost. A condition's jump label travels through jumpLabel to NextIndex, which picks the
 * following step.
 */
#include "Game/Levels/Flow/TutorialFlow.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Flow/TutorialBridgeEvents.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/Progress/LevelRegistry.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Scene/SceneManager.h"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Behaviour = Tarnwell::InjectableBehaviour;
using String = System::String;

namespace
{
constexpr const char* kOptionsName = "TutorialOption";
// The check list answers after this many seconds of scaled time.
constexpr float kCheckListDelay = 0.2f;
// How long a step waits for its hint target to register, in real time.
constexpr float kTargetWaitSeconds = 1.0f;

Ref<String> Text(const char* text)
{
    return Ref<String>(String::New(text));
}

Ref<String> Text(const std::string& text)
{
    return Text(text.c_str());
}

std::string Utf8(const Ref<String>& text)
{
    // Null and empty text become the same here, so callers that must tell them apart have to test
    // the reference first.
    return text.IsNull() ? std::string() : text->ToUTF8();
}

bool IsEmpty(const Ref<String>& text)
{
    return String::IsNullOrEmpty(text);
}

bool Same(const Ref<String>& text, const char* word)
{
    return !text.IsNull() && Utf8(text) == word;
}

// The casts matter: UTF-8 bytes above 127 can be negative as plain char, and std::isspace is
// undefined for such values.
std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Each character of separators splits on its own, and empty parts are kept: "a, b" split at ", "
// gives "a", "" and "b". Empty text gives one empty part, so callers have to skip or rule out
// empty parts themselves.
std::vector<std::string> SplitAt(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text)
    {
        if (std::string(separators).find(c) != std::string::npos)
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += c;
    }
    parts.push_back(part);
    return parts;
}

// The text before the first ":", trimmed.
std::string ActionKey(const Ref<String>& action)
{
    const std::string text = Utf8(action);
    // Without a colon find returns npos and substr takes the whole text; "abc : def" gives "abc".
    return Trimmed(text.substr(0, text.find(':')));
}

bool Alive(const Ref<Behaviour>& behaviour)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(behaviour.Get()));
}

// A collaborator that is gone counts as absent; one that is there must have finished its set-up.
bool Settled(const Ref<Behaviour>& behaviour)
{
    return !Alive(behaviour) ||
           behaviour->GetInjectionState() == static_cast<int32_t>(Tarnwell::OperationState::Completed);
}

// The collaborators are kept as plain behaviours and get their type back here. The cast is
// unchecked, so T has to be the type that DeclareThenFind looked up for that field. A collaborator
// that is absent or gone gives null, which the callers take as a feature to leave out.
template <class T>
Ref<T> As(const Ref<Behaviour>& behaviour)
{
    return Alive(behaviour) ? Ref<T>(static_cast<T*>(behaviour.Get())) : Ref<T>();
}

template <class T>
Ref<Behaviour> Find(const Ref<Behaviour>& self, const char* name = nullptr)
{
    Ref<T> found = Behaviour::FindService<T>(Ref<ME::Component>(self.Get()), name ? Text(name) : nullptr, false);
    return Ref<Behaviour>(found.Get());
}

void Log(const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text("Tutorial: " + line).Get()));
}

void Warn(const std::string& line)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text("Tutorial: " + line).Get()));
}

void Error(const std::string& line)
{
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text("Tutorial: " + line).Get()));
}

std::string Quoted(const Ref<String>& text)
{
    return Utf8(Tarnwell::StringHelpers::Quote(text.IsNull() ? Ref<String>(String::Empty()) : text));
}

Ref<System::Collections::IEnumerator> DeclareThenFind(Ref<TutorialFlow> flow)
{
    Ref<Behaviour> self(flow.Get());
    // Found, not awaited: the start-up routine waits for what it needs, so this component is
    // ready at once for the building tools that read its switches.
    flow->keyedValues = Behaviour::FindService<Tarnwell::KeyedValues>(Ref<ME::Component>(self.Get()), nullptr, false);
    flow->levelFlow = Find<LevelStateMachine>(self);
    flow->jointEditor = Find<JointEditing>(self);
    flow->building = Find<BuildingController>(self);
    flow->buildingCore = Find<BuildingInput>(self);
    flow->levelLoader =
        Behaviour::FindService<IPendingRequestSource>(Ref<ME::Component>(self.Get()), nullptr, false);
    flow->options = Find<Persistence::GameOptions>(self, kOptionsName);
    flow->levels = Find<LevelRegistry>(self);
    flow->scoring = Find<ScoreEvaluator>(self);
    flow->profile = Find<Persistence::PlayerProfile>(self);
    flow->camera = Find<BuildCameraController>(self);
    flow->restrictions = Behaviour::FindService<TutorialRestrictions>(Ref<ME::Component>(self.Get()), nullptr, false);
    flow->hint = Behaviour::FindService<TutorialHint>(Ref<ME::Component>(self.Get()), nullptr, false);
    flow->config = Find<Tarnwell::CsvTableLoader>(self);
    flow->targets = Behaviour::FindService<TutorialRegistry>(Ref<ME::Component>(self.Get()), nullptr, false);
    // One empty step completes the declaration without adding anything to wait for.
    co_yield Behaviour::AsRoutineStep(Behaviour::Empty());
}

// An absent collaborator does not hold up the start, since Settled accepts it; one that exists but
// is still setting up does. The building tools, the score evaluator, the camera and the level
// loader are not in the list, so the start does not wait for them. A collaborator whose set-up
// must be over before SetUp uses it belongs in this list.
bool CollaboratorsSettled(const Ref<TutorialFlow>& flow)
{
    const Ref<Behaviour> awaited[] = {
        Ref<Behaviour>(flow->keyedValues.Get()), flow->levelFlow, Ref<Behaviour>(flow->restrictions.Get()),
        Ref<Behaviour>(flow->hint.Get()),        flow->config,    flow->profile,
        flow->levels,                            flow->options,   Ref<Behaviour>(flow->targets.Get()),
    };
    for (const Ref<Behaviour>& behaviour : awaited)
        if (!Settled(behaviour))
            return false;
    // The profile's flags are the player's only once it has read them.
    Ref<Persistence::PlayerProfile> profile = As<Persistence::PlayerProfile>(flow->profile);
    return profile.IsNull() || profile->get_IsLoaded();
}

Ref<System::Collections::IEnumerator> StartUp(Ref<TutorialFlow> flow)
{
    // Asked again each frame. SetUp has to come before the start, which looks the scene up in the
    // groups that SetUp builds.
    while (!CollaboratorsSettled(flow))
        co_yield nullptr;
    flow->SetUp();
    flow->StartForActiveScene();
}

// Fires the true outcome when each listed name is in checkItems, otherwise the false one. With "a,
// b" and checkItems holding just "a", the result is false; an empty list gives true. The delay
// also puts the answer after RunSteps has entered the outcomes in expectedEvents, which happens
// after the command that starts this routine; an answer fired before that would be dropped.
Ref<System::Collections::IEnumerator> CheckListAfter(Ref<TutorialFlow> flow, Ref<String> items)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(kCheckListDelay));
    bool all = true;
    for (const std::string& part : SplitAt(Utf8(items), ", "))
    {
        // The comma and the blank both separate, so "a, b" leaves an empty part between the names,
        // which must not count as a missing item.
        if (part.empty())
            continue;
        bool found = false;
        if (!flow->checkItems.IsNull())
            for (const Ref<String>& item : *flow->checkItems)
                found = found || Utf8(item) == part;
        all = all && found;
    }
    flow->FireEvent(Text(all ? TutorialFlow::kCheckTrue : TutorialFlow::kCheckFalse));
}

// Each turn of the loop is one step: wait for its start event, wait for its target, run the
// command and show the hint, wait for an end condition, choose the next step and clear up. A step
// without conditions that is neither a message nor a pointer ends in the frame it began.
Ref<System::Collections::IEnumerator> RunSteps(Ref<TutorialFlow> flow)
{
    while (flow->IsPopupLayerOpen())
        co_yield nullptr;
    flow->stepIndex = 0;
    for (;;)
    {
        // An empty group and a step past the last one both end here. Finished is what lifts the
        // building restrictions, through OnFinished.
        if (flow->stepIndex >= flow->steps->Count())
        {
            if (flow->logEvents)
                Log("the group of " + Utf8(ME::SceneManagement::SceneManager::GetActiveScene().SceneGetName()) +
                    " is finished");
            flow->RaiseFinished();
            co_return;
        }
        Ref<TutorialStep> step = (*flow->steps)[flow->stepIndex];
        // A step without a text key keeps the one of an earlier step.
        if (!IsEmpty(step->textKey))
            flow->textKey = step->textKey;
        if (!IsEmpty(step->waitEvent))
        {
            // The name goes into the list when the step comes up, so the same event fired during
            // an earlier step does not count. Until it is fired, the step's command and hint are
            // held back.
            flow->expectedEvents->Add(step->waitEvent);
            while (flow->IsExpected(step->waitEvent))
                co_yield nullptr;
        }
        // A target registers once its own set-up is done, which may be a little after the step
        // comes; one that is still missing then is not on screen, and a panel aimed at it would
        // leave the player looking for what is not there: the step is left out.
        for (float waited = 0.0f; flow->IsTargetMissing(step) && waited < kTargetWaitSeconds;
             waited += ME::Time::get_unscaledDeltaTime())
            co_yield nullptr;
        // Asked once more, because the wait above ends either with the target found or with the
        // time used up. A skipped step sets no jump label, so the row after it comes next.
        if (flow->IsTargetMissing(step))
            Warn("no target " + Quoted(step->hintTarget) + " is on screen; the step is skipped");
        else
        {
            flow->ExecuteCommand(step->action, step->argument);
            if (!IsEmpty(step->hintTarget))
                flow->ShowHint(step->hintTarget, Same(step->action, TutorialFlow::kPointer));
            // Comes after the text key, the command and the hint, so that whoever reacts finds the
            // whole step in place.
            flow->NotifyChanged();

            const std::string key = ActionKey(step->action);
            Ref<TutorialStep::ConditionList> conditions = step->conditions;
            // The timer counts as such when it is the sole condition. It is counted down here and
            // not entered in expectedEvents, so no fired event can cut it short.
            if (conditions->Count() == 1 && Same((*conditions)[0]->eventName, TutorialFlow::kTimer))
            {
                float remaining = (*conditions)[0]->seconds;
                while (remaining > 0.0f)
                {
                    co_yield nullptr;
                    // Real time while the game runs slowed or paused.
                    remaining -= ME::Time::get_timeScale() < 1.0f ? ME::Time::get_unscaledDeltaTime()
                                                                   : ME::Time::get_deltaTime();
                }
            }
            else if (conditions->Count() > 0)
            {
                flow->jumpLabel = Ref<String>(String::Empty());
                // The conditions are alternatives: all of them are expected, and the first to be
                // fired ends the step.
                for (const Ref<TutorialCondition>& condition : *conditions)
                    flow->expectedEvents->Add(condition->eventName);
                for (bool ended = false; !ended;)
                {
                    // The list is searched in script order, so if two events were fired since the
                    // last frame, the condition written first decides the jump.
                    for (const Ref<TutorialCondition>& condition : *conditions)
                        if (!flow->IsExpected(condition->eventName))
                        {
                            flow->jumpLabel = condition->jumpLabel;
                            ended = true;
                            break;
                        }
                    if (!ended)
                        co_yield nullptr;
                }
            }
            else if (key == TutorialFlow::kMessage || key == TutorialFlow::kPointer)
            {
                // Reached by a message or pointer without a jump label; with one, AddStep has made
                // a continue condition and the branch above handles it.
                Ref<String> next = Text(TutorialFlow::kContinue);
                flow->expectedEvents->Add(next);
                while (flow->IsExpected(next))
                    co_yield nullptr;
            }
        }

        const int32_t current = flow->stepIndex;
        // This uses up jumpLabel, so the choice is made once and kept in stepIndex; the code below
        // looks at that step before this one is cleared away.
        flow->stepIndex = flow->NextIndex(current);
        Ref<TutorialStep> next =
            flow->stepIndex < flow->steps->Count() ? (*flow->steps)[flow->stepIndex] : Ref<TutorialStep>();
        // A next step that waits for an event would leave this step's panel and hint standing
        // during that wait, so it does not count as following at once.
        const bool nextAtOnce = !next.IsNull() && IsEmpty(next->waitEvent);
        // The same panel again keeps the panel open.
        if (!(nextAtOnce && String::Equals(next->action, step->action)))
            flow->ExecuteCommand(Text(TutorialFlow::kResetAction), Ref<String>(String::Empty()));
        // A next step with a hint of its own replaces this one through ShowHint, so the hint stays
        // up in between.
        if (!(nextAtOnce && !IsEmpty(next->hintTarget)))
            flow->HideHint();
        // Alternatives that were not fired have to go. If "x" stayed and a later step expected "x"
        // as well, the list would hold it twice; one FireEvent removes one entry, and that step
        // would go on waiting.
        flow->expectedEvents->Clear();
    }
}
} // namespace

// The lists and strings start empty and not null, because events can be fired at this component
// before SetUp has run.
TutorialFlow::TutorialFlow()
    : InjectableBehaviour()
    , checkItems(EventNameList::New())
    , groups(GroupMap::New())
    , steps(StepList::New())
    , expectedEvents(EventNameList::New())
    , jumpLabel(String::Empty())
    , highlightName(String::Empty())
    , textKey(String::Empty())
{
}

Ref<Tarnwell::DependencySet> TutorialFlow::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareThenFind>(Ref<TutorialFlow>(this)).GetObject());
}

void TutorialFlow::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // SetUp subscribes to the game's events, so a second enable must not run it again: the
    // handlers would be added twice. The tutorial is not restarted by it either.
    if (started)
        return;
    started = true;
    StartOwnedRoutine(StartUp(Ref<TutorialFlow>(this)));
}

void TutorialFlow::SetUp()
{
    if (!IsAlive(bridgeDefinitions.Get()))
        bridgeDefinitions = ME::Object::FindObjectOfType<BuiltInBridges>();
    Ref<Tarnwell::CsvTableLoader> tables = As<Tarnwell::CsvTableLoader>(config);
    // Without a table there are no groups, and StartForActiveScene then finishes at once.
    BuildGroups(tables.IsNull() ? Ref<ScriptRowList>() : tables->tutorialRows);
    HideHint();

    Ref<TutorialFlow> self(this);
    if (Ref<BuildingController> controller = As<BuildingController>(building); !controller.IsNull())
    {
        controller->add_BridgeChanged(BridgeEventHandler::Bind<&TutorialFlow::OnBuildingChanged>(self));
        controller->add_PartDeleted(BridgeEventHandler::Bind<&TutorialFlow::OnPartsChanged>(self));
    }
    if (Ref<BuildingInput> input = As<BuildingInput>(buildingCore); !input.IsNull())
        input->add_LinkBuilt(BuildInputHandler::Bind<&TutorialFlow::OnBuildAction>(self));
    if (Ref<JointEditing> editor = As<JointEditing>(jointEditor); !editor.IsNull())
    {
        // Which joint was taken does not matter to the script, just that a drag began or ended.
        editor->add_JointSelected(JointSelectionHandler::FromLambda(
            [self](Ref<JointMoveSelection>) { self->FireEvent(Text(kJointDragStarted)); }));
        editor->add_JointReleased(JointSelectionHandler::FromLambda(
            [self](Ref<JointMoveSelection>) { self->FireEvent(Text(kJointDragEnded)); }));
    }
    if (Ref<ScoreEvaluator> evaluator = As<ScoreEvaluator>(scoring); !evaluator.IsNull())
        evaluator->add_Won(RunEndedHandler::Bind<&TutorialFlow::OnLevelCompleted>(self));
    // One handler serves both sources; OnDependenciesChanged reads the current state of each
    // afresh and need not know which one changed.
    Ref<Tarnwell::SourceChangedHandler> changed =
        Tarnwell::SourceChangedHandler::FromLambda([self](Ref<Tarnwell::IObservableSource>) {
            self->OnDependenciesChanged();
        });
    if (Alive(levelFlow))
        levelFlow->AddChangeListener(changed);
    if (IsAlive(restrictions.Get()))
        restrictions->AddChangeListener(changed);
    // Must be in place before StartForActiveScene, which raises Finished at once when there is
    // nothing to play. OnFinished then lifts the restrictions for a scene without a tutorial too.
    add_Finished(TutorialFinishedHandler::Bind<&TutorialFlow::OnFinished>(self));
    // Takes the switches as they are now, since a change made before the listener was added is not
    // reported to it.
    FollowRestrictions();
}

void TutorialFlow::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    FollowRestrictions();
    Ref<LevelStateMachine> machine = As<LevelStateMachine>(levelFlow);
    if (machine.IsNull())
        return;
    // The event tells the present state, not a change of it: a notification from the restrictions
    // during state 4 fires the state 4 event again. A step that starts waiting within a state can
    // thus be ended by the next notification of either source.
    switch (machine->GetState())
    {
    case 4: FireEvent(Text(kLevelState4)); break;
    case 5:
    case 7: FireEvent(Text(kLevelState5Or7)); break;
    case 6: FireEvent(Text(kLevelState6)); break;
    default: break;
    }
}

void TutorialFlow::FollowRestrictions()
{
    // Without restrictions the switches keep the values they have.
    if (!IsAlive(restrictions.Get()))
        return;
    set_DragBuildingAllowed(restrictions->GetSwitch(kDragBuildingSwitch));
    set_TapRemovalAllowed(restrictions->GetSwitch(kTapRemovalSwitch));
    set_JointMovingAllowed(restrictions->GetSwitch(kJointMovingSwitch));
}

void TutorialFlow::OnFinished()
{
    finishedOnce = true;
    if (IsAlive(restrictions.Get()))
    {
        restrictions->Apply(Text(kAllowAll));
        // At once, not on the next frame: a group that finishes lets the player act in that frame.
        FollowRestrictions();
    }
}

void TutorialFlow::OnBuildingChanged()
{
    // Removing the last link fires both events in one call, before RunSteps looks again. If a step
    // has both as conditions, the one written first in its row wins.
    FireEvent(Text(kBuildingChanged));
    Ref<BuildingController> controller = As<BuildingController>(building);
    if (!controller.IsNull() && controller->GetBuiltLinkCount() == 0)
        FireEvent(Text(kBridgeEmpty));
}

void TutorialFlow::OnBuildAction()
{
    FireEvent(Text(kBuildAction));
}

void TutorialFlow::OnPartsChanged()
{
    FireEvent(Text(kPartsChanged));
}

// Winning the level marks the tutorial as done, whether or not its steps were played to the end.
// The flag bears the scene's name, which is also the group's name, and StartForActiveScene reads
// it to skip a finished tutorial. Scenes without a group get no flag here.
void TutorialFlow::OnLevelCompleted()
{
    Ref<Persistence::PlayerProfile> player = As<Persistence::PlayerProfile>(profile);
    Ref<String> scene = ME::SceneManagement::SceneManager::GetActiveScene().SceneGetName();
    if (player.IsNull() || scene.IsNull() || !groups->ContainsKey(scene) || player->GetFlag(scene))
        return;
    player->SetFlag(scene, true);
    Log("the tutorial of " + Utf8(scene) + " is done");
}

// Takes out the first entry of that name and stops, so one call satisfies one wait. With "a", "b",
// "a" in the list, firing "a" leaves "b", "a". A name that is not in the list has no effect beyond
// the log.
void TutorialFlow::FireEvent(Ref<String> name)
{
    if (logEvents)
        ME::Debug::DebugLogMessage(Ref<System::Object>(name.Get()));
    for (int32_t i = 0; !expectedEvents.IsNull() && i < expectedEvents->Count(); ++i)
        if (String::Equals((*expectedEvents)[i], name))
        {
            expectedEvents->RemoveAt(i);
            return;
        }
}

// RunSteps reads false as the event having happened, so whatever empties the list, such as
// NextStep, ends the wait as well.
bool TutorialFlow::IsExpected(Ref<String> name)
{
    for (const Ref<String>& expected : *expectedEvents)
        if (String::Equals(expected, name))
            return true;
    return false;
}

void TutorialFlow::RegisterTarget(Ref<String> name, Ref<TutorialTarget> target)
{
    // Without a live registry the target is dropped, and IsTargetMissing reports it as missing.
    if (IsAlive(targets.Get()))
        targets->Register(name, target);
}

void TutorialFlow::UnregisterTarget(Ref<String> name, Ref<TutorialTarget> target)
{
    if (IsAlive(targets.Get()))
        targets->Unregister(name, target);
}

// --- The script ---

bool TutorialFlow::IsKnownEvent(Ref<String> name, Ref<EventNameList> bridgeEvents)
{
    // Names a step may wait for in any level. A new event passed to FireEvent has to be entered
    // here too, or AddStep leaves out the rows of the active scene that wait for it. The timer is
    // included although RunSteps counts it down itself, because AddStep stores it as a condition
    // name.
    static constexpr const char* kFired[] = {
        kContinue,       kTimer,       kCheckTrue,     kCheckFalse,      kLevelState4,
        kLevelState5Or7, kLevelState6, kBuildNotice,   kJointDragStarted, kJointDragEnded,
        kBuildingChanged, kBuildAction, kPartsChanged, kBridgeEmpty,
    };
    const std::string text = Utf8(name);
    for (const char* fired : kFired)
        if (text == fired)
            return true;
    // The debug event counts because FireDebugEvent can raise it. An unset one is ruled out first,
    // so that it cannot make an empty name pass as known.
    if (!IsEmpty(debugEvent) && String::Equals(name, debugEvent))
        return true;
    for (const Ref<String>& fired : *bridgeEvents)
        if (String::Equals(fired, name))
            return true;
    return false;
}

// Reads the conditions in one of three ways. For a message or pointer the whole text is the jump
// label that continuing leads to; a text with a timer gives one timer condition; anything else is
// a comma-separated list of events, each with an optional label after a colon. A row with an
// unreadable timer or, in the active scene's group, an unknown event is not added.
void TutorialFlow::AddStep(Ref<TutorialStepGroup> group, Ref<TutorialScriptRow> row, Ref<EventNameList> bridgeEvents)
{
    auto orEmpty = [](const Ref<String>& text) { return text.IsNull() ? Ref<String>(String::Empty()) : text; };
    const std::string action = Utf8(row->Action);
    const std::string key = Trimmed(action.substr(0, action.find(':')));
    const std::string conditions = Utf8(row->Conditions);
    const std::string description = Quoted(row->Description);
    const bool hasTimer = conditions.find(kTimer) != std::string::npos;

    // The script check: warnings only, the row is used as written.
    if (key == kInstruction && conditions.empty())
        Warn("an instruction without conditions ends at once: " + description);
    if ((key == kMessage || key == kPointer) && conditions.find(':') != std::string::npos && !hasTimer)
        Warn("a message or pointer takes a jump label, not conditions: " + description);
    if (key == kWait && !hasTimer)
        Warn("a wait step has no timer");
    if (key == kCheckList &&
        (conditions.find("true:") == std::string::npos || conditions.find("false:") == std::string::npos))
        Warn("a check list step needs both outcomes, true: and false:");

    Ref<TutorialStep> step = SR::New<TutorialStep>();
    // No text of the step is left null, so the code that runs the steps can compare and search
    // these fields directly.
    step->label = orEmpty(row->Label);
    step->action = orEmpty(row->Action);
    step->argument = orEmpty(row->Argument);
    step->textKey = orEmpty(row->TextKey);
    step->waitEvent = orEmpty(row->WaitEvent);
    step->hintTarget = orEmpty(row->HintTarget);
    // The text is kept as written, blanks included, and has to equal the label of the step to jump
    // to.
    if ((key == kMessage || key == kPointer) && !conditions.empty())
        step->conditions->Add(SR::New<TutorialCondition>(Text(kContinue), Text(conditions), 0.0f));
    else if (hasTimer)
    {
        // The number is the part after the first colon: a timer followed by ": 2.5" gives 2.5. It
        // is trimmed because from_chars does not skip leading blanks, and the end is checked
        // because from_chars stops quietly at the first character that does not fit: "2.5s" and
        // "2,5" would otherwise pass as 2.5 and 2.
        const std::vector<std::string> parts = SplitAt(conditions, ":");
        const std::string number = parts.size() > 1 ? Trimmed(parts[1]) : std::string();
        float seconds = 0.0f;
        const auto [end, result] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        if (number.empty() || result != std::errc() || end != number.data() + number.size())
        {
            Error("the timer " + Quoted(row->Conditions) + " is no number, the row is left out: " + description);
            return;
        }
        step->conditions->Add(SR::New<TutorialCondition>(Text(kTimer), Ref<String>(String::Empty()), seconds));
    }
    else
    {
        // Blanks are removed everywhere, also inside names: "won: next, lost: retry" becomes
        // "won:next,lost:retry" and gives the event won with the label next and the event lost
        // with the label retry.
        std::string compact;
        for (char c : conditions)
            if (!std::isspace(static_cast<unsigned char>(c)))
                compact += c;
        // SplitAt returns one empty part for empty text, which would become a condition with an
        // empty name.
        if (!compact.empty())
            for (const std::string& part : SplitAt(compact, ","))
            {
                const size_t colon = part.find(':');
                const std::string label = colon == std::string::npos ? std::string() : part.substr(colon + 1);
                // Without a colon the whole part is the event name and the label is empty, so the
                // step goes on to the next row. Text after a second colon is ignored: "a:b:c"
                // gives the event a and the label b.
                step->conditions->Add(SR::New<TutorialCondition>(Text(part.substr(0, colon)),
                                                                 Text(label.substr(0, label.find(':'))), 0.0f));
            }
    }

    // A name that nothing fires would be waited for forever. Another level's group is not checked:
    // its bridge events are its own scene's, which this one cannot know, and it never runs here.
    if (bridgeEvents.IsNull())
    {
        group->steps->Add(step);
        return;
    }
    // One unknown name is enough to leave the row out, even if its other conditions could be met.
    // A jump to the label of such a row finds nothing, and NextIndex then takes the following
    // step.
    Ref<EventNameList> named = EventNameList::New();
    if (!IsEmpty(step->waitEvent))
        named->Add(step->waitEvent);
    for (const Ref<TutorialCondition>& condition : *step->conditions)
        named->Add(condition->eventName);
    for (const Ref<String>& name : *named)
        if (!IsKnownEvent(name, bridgeEvents))
        {
            Error("nothing fires the event " + Quoted(name) + ", the row is left out: " + description);
            return;
        }
    group->steps->Add(step);
}

// The label of a group's first row names the group and the scene it belongs to, and the end label
// closes it. Both rows are steps as well: a header, one plain row and an end row make a group of
// three steps.
void TutorialFlow::BuildGroups(Ref<ScriptRowList> rows)
{
    groups = GroupMap::New();
    if (rows.IsNull())
        return;
    // The events of the scene's own bridge rows are gathered for all levels listed there, not just
    // the selected one.
    Ref<EventNameList> bridgeEvents = EventNameList::New();
    if (Ref<TutorialBridgeEvents> checker = ME::Object::FindObjectOfType<TutorialBridgeEvents>();
        IsAlive(checker.Get()) && !checker->bridgeEvents.IsNull())
        for (const Ref<TutorialBridgeEvent>& row : *checker->bridgeEvents)
            if (!row.IsNull() && !IsEmpty(row->eventName))
                bridgeEvents->Add(row->eventName);
    Ref<Persistence::PlayerProfile> player = As<Persistence::PlayerProfile>(profile);
    const Ref<String> activeScene = ME::SceneManagement::SceneManager::GetActiveScene().SceneGetName();
    // The events the rows of the group being read are checked against; none for another level's.
    Ref<EventNameList> groupEvents;

    bool headerExpected = true;
    // The rows of a second group of one name are passed over up to its end.
    Ref<TutorialStepGroup> group;
    for (const Ref<TutorialScriptRow>& row : *rows)
    {
        if (row.IsNull())
            continue;
        const bool end = Same(row->Label, kEndLabel);
        if (headerExpected)
        {
            // Between groups, unlabelled rows and stray end rows are passed over.
            if (IsEmpty(row->Label) || end)
                continue;
            headerExpected = false;
            if (groups->ContainsKey(row->Label))
            {
                Error("a second group " + Quoted(row->Label) + " is left out");
                group = nullptr;
                continue;
            }
            // Gives each new group a flag that reads as not done; a flag already there is left
            // alone, so a finished tutorial stays finished.
            if (!player.IsNull() && !player->HasFlag(row->Label))
                player->SetFlag(row->Label, false);
            group = SR::New<TutorialStepGroup>();
            // Entered before its steps are read, so a group whose rows are all left out still
            // exists, and running it finishes at once.
            groups->Add(row->Label, group);
            groupEvents = !activeScene.IsNull() && String::Equals(row->Label, activeScene) ? bridgeEvents
                                                                                            : Ref<EventNameList>();
            AddStep(group, row, groupEvents);
            continue;
        }
        if (!group.IsNull())
            AddStep(group, row, groupEvents);
        // Also closes a passed-over second group, after which the next labelled row is a header
        // again.
        if (end)
            headerExpected = true;
    }
}

// --- Running ---

void TutorialFlow::StartForActiveScene()
{
    // Ends a run still going, so that two RunSteps do not share stepIndex and expectedEvents.
    Stop();
    // Each early way out of this method raises Finished, so whoever waits for the tutorial's end
    // carries on even if none was played.
    if (!tutorialEnabled || levelLoader.IsNull() || levelLoader->HasPendingRequest())
    {
        if (logEvents)
            Log("not started: disabled, no level loader or a replay is pending");
        RaiseFinished();
        return;
    }
    Ref<String> scene = ME::SceneManagement::SceneManager::GetActiveScene().SceneGetName();
    if (logEvents)
        Log("scene " + Utf8(scene));
    Ref<Persistence::GameOptions> option = As<Persistence::GameOptions>(options);
    if (!option.IsNull() && !option->get_OptionEnabled())
    {
        if (logEvents)
            Log("the tutorial option is off");
        RaiseFinished();
        return;
    }
    Ref<Persistence::PlayerProfile> player = As<Persistence::PlayerProfile>(profile);
    Ref<TutorialStepGroup> group;
    // The map fills group first, so it is null when the scene has no tutorial and set when the
    // tutorial was done already; the log below relies on this. Without a profile the tutorial is
    // played each time.
    if (scene.IsNull() || !groups->TryGetValue(scene, group) || (!player.IsNull() && player->GetFlag(scene)))
    {
        if (logEvents && !group.IsNull())
            Log("already done: " + Utf8(scene));
        RaiseFinished();
        return;
    }
    if (logEvents)
        Log("starting " + Utf8(scene));

    if (Ref<LevelRegistry> registry = As<LevelRegistry>(levels); !registry.IsNull())
    {
        Ref<LevelRecord> level;
        // The first level whose definition uses the scene counts; later ones are passed over.
        for (const Ref<LevelRecord>& record : *registry->get_Levels())
            if (level.IsNull() && !record->get_Definition().IsNull() &&
                String::Equals(record->get_Definition()->sceneName, scene))
                level = record;
        if (!level.IsNull() && level->get_Definition()->presetBridge)
        {
            Ref<BuiltInBridge> entry =
                IsAlive(bridgeDefinitions.Get()) ? bridgeDefinitions->Find(Text(BuiltInBridges::kDefaultName)) : nullptr;
            Ref<Persistence::BridgeRecord> bridge;
            Ref<BuildingController> controller = As<BuildingController>(building);
            // The order of the tests matters: the entry is checked before its bytes are read, and
            // bridge is used only after FromBytes has reported success. Any change event the
            // loading causes finds no step waiting, since RunSteps starts below.
            if (!entry.IsNull() && ModelBytesHelper::FromBytes(entry->bytes, bridge) && !controller.IsNull())
                controller->LoadBridgeModel(bridge);
            set_BridgePreloaded(true);
        }
    }
    // The run gets a list of its own, so the group's list stays as read; the step objects
    // themselves are shared.
    steps = StepList::New();
    for (const Ref<TutorialStep>& step : *group->steps)
        steps->Add(step);
    stepRoutine = StartOwnedRoutine(RunSteps(Ref<TutorialFlow>(this)));
}

// Ends the run without raising Finished or resetting the restrictions; callers see to that. The
// check list routine has to stop too, or its late answer could be taken by a step of the next run.
void TutorialFlow::Stop()
{
    if (!stepRoutine.IsNull())
        stepRoutine->Stop();
    if (!checkListRoutine.IsNull())
        checkListRoutine->Stop();
    stepRoutine = nullptr;
    checkListRoutine = nullptr;
    HideHint();
    expectedEvents->Clear();
    highlightShown = false;
    highlightName = Ref<String>(String::Empty());
}

void TutorialFlow::RaiseFinished()
{
    Finished.Raise();
}

bool TutorialFlow::IsPopupLayerOpen()
{
    // The layer counts as open while its entry holds a non-empty value.
    Ref<Tarnwell::KeyedValueEntry> entry;
    // A screen without the layer has no popup to wait for.
    if (!IsAlive(keyedValues.Get()) || keyedValues->lookup.IsNull() ||
        !keyedValues->lookup->TryGetValue(Text(TutorialRestrictions::kPopupLayer), entry))
        return false;
    return !IsEmpty(entry->value);
}

// The word for no target stands for a hint that points at nothing, so it is not missing. Without a
// live registry any other target is.
bool TutorialFlow::IsTargetMissing(Ref<TutorialStep> step)
{
    if (IsEmpty(step->hintTarget) || Same(step->hintTarget, kNoTarget))
        return false;
    return !IsAlive(targets.Get()) || targets->Find(step->hintTarget).IsNull();
}

// Gives the first step with the jump label, otherwise the following one. From step 2, a label
// found at 5 gives 5 and one found at 0 goes back to 0; an unknown label gives 3, and so does the
// label of step 2 itself, so a step does not repeat through its own label. The label is cleared
// afterwards, or it would steer the next step as well.
int32_t TutorialFlow::NextIndex(int32_t current)
{
    int32_t next = current + 1;
    if (!IsEmpty(jumpLabel))
        for (int32_t i = 0; i < steps->Count(); ++i)
            if (String::Equals((*steps)[i]->label, jumpLabel))
            {
                if (i != current)
                    next = i;
                break;
            }
    jumpLabel = Ref<String>(String::Empty());
    return next;
}

void TutorialFlow::ShowHint(Ref<String> targetName, bool sizedBlocker)
{
    ME::Vector2 position{0.0f, 0.0f};
    ME::Vector2 size{0.0f, 0.0f};
    ME::Vector2 outer{0.0f, 0.0f};
    int32_t arrow = 0;
    bool pixels = false;
    const bool hasTarget = !Same(targetName, kNoTarget);
    if (hasTarget)
    {
        Ref<TutorialTarget> target = IsAlive(targets.Get()) ? targets->Find(targetName) : nullptr;
        if (target.IsNull())
        {
            Warn("no target " + Quoted(targetName));
            // Leaves before anything is changed, so an earlier hint and the camera's panning stay
            // as they were.
            return;
        }
        target->GetScreenArea(position, size, outer);
        arrow = target->GetArrowKind();
        pixels = target->sizeInPixels;
    }
    if (IsAlive(hint.Get()))
        hint->Show(position, size, outer, sizedBlocker, hasTarget, arrow, pixels);
    // Panning by drag is off while a hint is up, and HideHint turns it on again; a path that ends
    // a hint has to go through HideHint, or the camera stays held.
    if (Ref<BuildCameraController> controller = As<BuildCameraController>(camera); !controller.IsNull())
        controller->dragPanEnabled = false;
}

// May be called with no hint showing, as SetUp and Stop do.
void TutorialFlow::HideHint()
{
    if (IsAlive(hint.Get()))
        hint->Hide();
    if (Ref<BuildCameraController> controller = As<BuildCameraController>(camera); !controller.IsNull())
        controller->dragPanEnabled = true;
}

// Highlights, the children of an object, waits and check lists are dealt with here; any other
// action goes to the restrictions in full, including what follows its colon. The fixed commands
// are compared as whole text, the wait by its key, so a wait may carry more text after a colon.
void TutorialFlow::ExecuteCommand(Ref<String> action, Ref<String> argument)
{
    if (logEvents)
        ME::Debug::DebugLogMessage(Ref<System::Object>(action.Get()));
    const std::string text = Utf8(action);
    if (text == kHideHighlight || text == kShowHighlight)
    {
        highlightShown = text == kShowHighlight;
        // Hiding clears the name whatever the argument says, so a stale name is not reported with
        // it.
        highlightName = highlightShown && !argument.IsNull() ? argument : Ref<String>(String::Empty());
        HighlightChanged.Raise(highlightShown, highlightName);
    }
    else if (text == kShowChildren || text == kHideChildren)
    {
        Ref<ME::GameObject> parent = ME::GameObject::Find(argument);
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(parent.Get())))
        {
            Log("no object " + Quoted(argument));
            return;
        }
        Ref<ME::Transform> root = parent->get_transform();
        // Switches the direct children and leaves the parent's own state alone.
        for (int32_t i = 0, count = root->get_childCount(); i < count; ++i)
            root->GetChild(i)->get_gameObject()->SetActive(text == kShowChildren);
    }
    else if (ActionKey(action) == kWait)
    {
        // The step's timer does the waiting; the restrictions have nothing to change.
    }
    else if (text == kCheckList)
    {
        // A check still pending is dropped, so that its answer is not taken for that of the new
        // one.
        if (!checkListRoutine.IsNull())
            checkListRoutine->Stop();
        checkListRoutine = StartOwnedRoutine(CheckListAfter(Ref<TutorialFlow>(this), argument));
    }
    else if (IsAlive(restrictions.Get()))
        restrictions->Apply(action);
}

// --- Debug commands ---

void TutorialFlow::NextStep()
{
    // The waits take an empty list as their event having been fired. A message goes on, a step
    // with several conditions follows the label of the first one, and a running timer is not
    // affected.
    expectedEvents->Clear();
}

void TutorialFlow::SkipTutorial()
{
    Stop();
    // Stop leaves the panel and restrictions of the interrupted step in place; the reset action is
    // passed on to clear them, as at the end of a normal step.
    ExecuteCommand(Text(kResetAction), Ref<String>(String::Empty()));
}

void TutorialFlow::FireDebugEvent()
{
    FireEvent(debugEvent);
}

} // namespace Game
