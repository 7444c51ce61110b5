/*
 * Two flows run over one set of injected collaborators. A zone arrival leads to CheckGoalReached,
 * which starts the Evaluate coroutine; that ends in FinishEvaluation, which calls Win or Fail. A
 * bridge change leads to a recount of the two remaining-budget figures, which CanAffordMore,
 * GetSpentBudget and the debug label work from. The result and isEvaluating fields gate the first
 * flow, and ResetRun clears both when a run starts. The collaborators are unset until injection,
 * so the set-up coroutine yields the dependencies first and subscribes when it is resumed.
 */
#include "Game/Levels/Run/ScoreEvaluator.h"

#include "Game/Online/GameServices/LeaderboardScore.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Game/Progress/ProgressFigures.h"

#include "Game/Utilities/DebugOverlay.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "Game/Bridge/MaterialCountTable.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Levels/Run/CollectCounter.h"
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/LevelResultProcessor.h"

#include <algorithm>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
using Behaviour = Tarnwell::InjectableBehaviour;

// Dereferences the state machine unchecked, so a caller that may run before injection has to test
// it first, as IsDebugWinButtonShown does.
bool IsDriving(const Ref<LevelStateMachine>& stateMachine)
{
    return stateMachine->GetState() == static_cast<int32_t>(LevelState::Driving);
}

Ref<System::Collections::IEnumerator> EvaluatorSetUp(Ref<ScoreEvaluator> evaluator, Ref<System::Object> dependencies)
{
    // Handing out the dependencies has to come first: SubscribeToRun dereferences the building
    // controller, which is filled in by the injection.
    co_yield dependencies;
    evaluator->SubscribeToRun();
}

// Counts only driving time: a state other than Driving ends the wait at once, and the decision
// then checks the state again.
Ref<System::Collections::IEnumerator> Evaluate(Ref<ScoreEvaluator> evaluator, float delay)
{
    evaluator->isEvaluating = true;
    while (delay > 0.0f && IsDriving(evaluator->stateMachine))
    {
        // Unscaled time keeps the wait the same length under slow motion. With the default delay
        // of 0.8 s and frames of 0.02 s the loop takes about 40 frames; a delay of zero or less
        // skips it and decides at once, without yielding.
        delay -= ME::Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    evaluator->FinishEvaluation();
}
} // namespace

// The two count tables are separate so that pricing the bridge with its preview does not overwrite
// the bill of the built parts. The three handlers are bound here once, and the same objects are
// later passed to both the add and the remove calls.
ScoreEvaluator::ScoreEvaluator()
    : InjectableBehaviour(), builtCostCounts(SR::New<MaterialCountTable>()),
      previewCostCounts(SR::New<MaterialCountTable>()), subscribedZones(ZoneList::New())
{
    Ref<ScoreEvaluator> self(this);
    resetRunCallback = StateTransitionCallback::Bind<&ScoreEvaluator::ResetRun>(self);
    onBridgeChanged = BridgeEventHandler::Bind<&ScoreEvaluator::OnBridgeChanged>(self);
    onVehicleEntered = VehicleEnteredHandler::Bind<&ScoreEvaluator::OnVehicleEntered>(self);
}

// --- Score and goals ---

int32_t ScoreEvaluator::GetScore()
{
    return stuntLedger->GetPointsA() + stuntLedger->GetPointsB() + stuntLedger->GetPointsC() +
           destructionScore->GetUnitPoints() + destructionScore->GetBonusPoints() + starCounter->get_Value();
}

// The checks run in order and the first unmet one loses the run. Limits are inclusive: a cost
// equal to the budget, a score equal to the goal and a flip count equal to its goal all pass.
bool ScoreEvaluator::IsWon(int32_t score)
{
    Ref<LevelDefinition> level = levelRegistry->get_SelectedLevel()->get_Definition();
    if (buildingController->ComputeBuiltCost(builtCostCounts) > level->budget)
        return false;
    if (level->scoreGoal > score)
        return false;
    if (stuntLedger->GetCountC() < level->stuntGoalC)
        return false;
    return stuntLedger->GetCountA() >= level->stuntGoalA;
}

// This is the stricter of the two zone tests and it decides the win: one zone of kind 0 or 2 that
// lacks a vehicle is enough to lose. Destroyed entries and a null array are skipped, so they never
// block a win.
bool ScoreEvaluator::AllGoalZonesHoldAllVehicles()
{
    Ref<VehicleTriggerZoneList::ZoneArray> zones = goalZones->get_Zones();
    for (int32_t i = 0; !zones.IsNull() && i < zones->GetLength(); ++i)
    {
        Ref<VehicleTriggerZone> zone = (*zones)[i];
        if (IsAlive(zone.Get()) && zone->IsKind0Or2() && !VehicleTriggerZone::AllVehiclesPassed(zone, vehicleRegistry))
            return false;
    }
    return true;
}

// This is the looser test, used to start an evaluation: one full goal zone is enough. A run with
// two such zones can therefore start evaluating on the first and still fail in
// AllGoalZonesHoldAllVehicles. Without a live goal zone the answer is false, so no evaluation
// starts.
bool ScoreEvaluator::AnyGoalZoneHoldsAllVehicles()
{
    Ref<VehicleTriggerZoneList::ZoneArray> zones = goalZones->get_Zones();
    for (int32_t i = 0; !zones.IsNull() && i < zones->GetLength(); ++i)
    {
        Ref<VehicleTriggerZone> zone = (*zones)[i];
        if (IsAlive(zone.Get()) && zone->IsGoal() && VehicleTriggerZone::AllVehiclesPassed(zone, vehicleRegistry))
            return true;
    }
    return false;
}

// --- The run ---

void ScoreEvaluator::OnVehicleEntered(Ref<VehicleBody>)
{
    CheckGoalReached();
}

void ScoreEvaluator::CheckGoalReached()
{
    // A decided run ignores later arrivals until ResetRun puts the result back to None.
    if (result != RunResult::None)
        return;
    // The answer is stored even when an evaluation is already under way, so the field follows the
    // latest arrival.
    allVehiclesInZone = AnyGoalZoneHoldsAllVehicles();
    if (!allVehiclesInZone || isEvaluating)
        return;
    // Set before the routine's first step as well: a second report in the same frame starts
    // nothing.
    isEvaluating = true;
    StartOwnedRoutine(Evaluate(Ref<ScoreEvaluator>(this), resultDelay));
}

void ScoreEvaluator::FinishEvaluation()
{
    // The score check only runs when the zones hold every vehicle.
    const bool won = AllGoalZonesHoldAllVehicles() && IsWon(GetScore());
    // A run paused, restarted or left during the delay is not decided here.
    if (!IsDriving(stateMachine) || !isEvaluating)
        return;
    // The score is computed again here, from the counters as they stand at the decision, and not
    // taken from the time the vehicles arrived.
    if (won)
        Win(GetScore(), GetRunStars());
    else
        Fail();
}

int32_t ScoreEvaluator::GetRunStars()
{
    const int32_t collected = starCounter->get_Count();
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    // With 4 stars collected in a level that holds 3, the run earns 3. Without a selected level
    // there is no cap to apply and the raw count is returned.
    return level.IsNull() ? collected : std::min(collected, level->get_StarCount());
}

// The order matters. The record is updated before SaveNow so that the saved profile can include
// this win, and before the star total is summed for the leaderboard. The result is set before the
// state changes and Won is raised, so listeners to either already read a decided run.
void ScoreEvaluator::Win(int32_t score, int32_t stars)
{
    result = RunResult::Won;
    RecordResult(score, stars);
    ReportResultRecords(score);
    profileSaver->SaveNow();
    stateMachine->SetState(LevelState::Result);
    Won.Raise();
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    analytics->ReportLevelCompleted(level->get_Id(), levelRegistry->get_TotalEarnedStars(),
                                    levelRegistry->get_TotalBestScore());
    // The stars of every level, encoded as the leaderboard takes them.
    Online::Ludovane::ReportScore(Ref<System::String>(System::String::New(kStarsLeaderboardId)),
                                  Online::LeaderboardScore::EncodeScore(
                                      LevelProgress::SumStars(levelRegistry->get_Levels())));
    NotifyChanged();
}

void ScoreEvaluator::ReportResultRecords(int32_t score)
{
    using Levels::ResultRecord;
    Ref<Levels::LevelResultProcessor> results = MirelEngine::Object::FindObjectOfType<Levels::LevelResultProcessor>();
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(results.Get())))
        return;
    // The value is set before the records are built, because each of them is constructed from it.
    results->currentValue = score;
    namespace SR = Mirel::ScriptRuntime;
    results->AddRecord(SR::New<ResultRecord>(ResultRecord::kValueKind, results->currentValue));
    // One record is added per counted stunt, all carrying the run's whole score. With count C at 2
    // and count A at 1, the processor gets four records: one value record, two of kind A and one
    // of kind B.
    for (int32_t i = 0, flips = stuntLedger->GetCountC(); i < flips; ++i)
        results->AddRecord(SR::New<ResultRecord>(ResultRecord::kCountedKindA, results->currentValue));
    for (int32_t i = 0, flips = stuntLedger->GetCountA(); i < flips; ++i)
        results->AddRecord(SR::New<ResultRecord>(ResultRecord::kCountedKindB, results->currentValue));
    results->ProcessRecords();
}

// Leaves the level record, the profile and the analytics untouched; otherwise it keeps the same
// order as Win: result, state, event, then the refresh of bound displays.
void ScoreEvaluator::Fail()
{
    result = RunResult::Failed;
    stateMachine->SetState(LevelState::Result);
    Failed.Raise();
    NotifyChanged();
}

void ScoreEvaluator::RecordResult(int32_t score, int32_t stars)
{
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    if (level->get_Completed())
    {
        // The comparison is strict, so repeating the best score is not a new best. Score and stars
        // improve independently: a record of 900 points and 3 stars followed by a run of 950
        // points and 2 stars becomes 950 points and 3 stars.
        isNewBestScore = level->get_BestScore() < score;
        if (isNewBestScore)
            level->set_BestScore(score);
        if (level->get_Stars() < stars)
            level->set_Stars(stars);
        return;
    }
    // A first completion stores the run as it is, even below figures set otherwise.
    isNewBestScore = true;
    level->set_BestScore(score);
    level->set_Stars(stars);
    // The next level is reported on a first completion only, since the branch above returns early
    // for a completed level. The last level has no next one and reports nothing.
    if (!level->get_NextLevel().IsNull())
        analytics->ReportLevelProgress(level->get_NextLevel());
    level->set_Completed(true);
}

// Clearing both result and isEvaluating is what lets CheckGoalReached start again; either one left
// set would make it return early. isNewBestScore is not touched and keeps the answer of the last
// win.
void ScoreEvaluator::ResetRun()
{
    result = RunResult::None;
    isEvaluating = false;
    allVehiclesInZone = false;
    NotifyChanged();
}

// --- Budget ---

int32_t ScoreEvaluator::GetBudget()
{
    return levelRegistry->get_SelectedLevel()->get_Definition()->budget;
}

// The figure goes negative when the bridge costs more than the budget; it is not clamped.
void ScoreEvaluator::UpdateRemainingBudget()
{
    remainingBudget = GetBudget() - buildingController->ComputeBuiltCost(builtCostCounts);
}

void ScoreEvaluator::UpdateRemainingBudgetWithPreview()
{
    remainingBudgetWithPreview = GetBudget() - buildingController->ComputeCostWithPreview(previewCostCounts);
}

void ScoreEvaluator::OnBridgeChanged()
{
    UpdateRemainingBudget();
    UpdateRemainingBudgetWithPreview();
    NotifyChanged();
}

// Turns a remaining figure back into a cost. With a budget of 5000, built parts worth 3200 and a
// preview worth 300, the figures are 1800 and 1500, so this gives 3500 while building and 3200 in
// other states.
int32_t ScoreEvaluator::GetSpentBudget()
{
    const bool building = stateMachine->GetState() == static_cast<int32_t>(LevelState::Building);
    return GetBudget() - (building ? remainingBudgetWithPreview : remainingBudget);
}

bool ScoreEvaluator::IsLinkLimitReached()
{
    // Preview links count as if they were built: 48 built and 2 in preview reach a limit of 50.
    return buildingController->GetBuiltLinkCount() + buildingController->GetPreviewLinkCount() >=
           buildingController->maxLinkCount;
}

bool ScoreEvaluator::CanAffordMore()
{
    // Recomputed here so that the answer does not depend on a bridge change having been reported
    // for the current preview. Displays are not notified from this path.
    UpdateRemainingBudgetWithPreview();
    if (IsLinkLimitReached())
        return false;
    // The preview is already paid for in this figure, so exactly zero left still counts as
    // affordable.
    return remainingBudgetWithPreview >= 0;
}

// --- Debug hook ---

Ref<System::String> ScoreEvaluator::GetDebugLabelText()
{
    if (!DebugOverlay::IsOptionOn() || remainingBudget == remainingBudgetWithPreview)
        return nullptr;
    // The difference of the two figures is the cost of the preview alone: 1800 less 1500 reads
    // "Preview cost: 300". Equal figures mean there is nothing to show, hence the null above.
    const std::string text =
        std::string(kDebugLabelText) + std::to_string(remainingBudget - remainingBudgetWithPreview);
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

bool ScoreEvaluator::IsDebugWinButtonShown()
{
    return DebugOverlay::IsOptionOn() && IsAlive(stateMachine.Get()) && IsDriving(stateMachine);
}

void ScoreEvaluator::PressDebugWinButton()
{
    // Checked again at the press, so a call while the button is hidden does nothing. The win skips
    // the goal checks but goes through the same storing, saving and reporting as a real one.
    if (IsDebugWinButtonShown())
        Win(kDebugWinScore, kDebugWinStars);
}

// --- Set-up ---

Ref<Tarnwell::DependencySet> ScoreEvaluator::DeclareDependencies()
{
    Ref<ScoreEvaluator> self(this);
    Set scores = Combine3(Inject<DestructionScore>(self, destructionScore), Inject<StuntLedger>(self, stuntLedger),
                          Inject<VehicleTriggerZoneList>(self, goalZones));
    Set level =
        Combine4(Inject<VehicleRegistry>(self, vehicleRegistry), Inject<LevelRegistry>(self, levelRegistry),
                 Inject<BuildingController>(self, buildingController), Inject<CollectCounter>(self, starCounter));
    Set flow = Combine3(Inject<LevelStateMachine>(self, stateMachine),
                        Inject<Persistence::ProfileAutoSaver>(self, profileSaver),
                        Inject<Online::AnalyticsEventReporter>(self, analytics));
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&EvaluatorSetUp>(self, Combine3(scores, level, flow)).GetObject());
}

void ScoreEvaluator::SubscribeToRun()
{
    // Added here and not in ListenToRun, because that runs again on each later enable and would
    // add the handler a second time. The budget figures therefore keep following the bridge while
    // the component is disabled.
    buildingController->add_BridgeChanged(onBridgeChanged);
    ListenToRun();
    listensToRun = true;
    // Both figures are computed once up front, since they would otherwise stay at 0 until the
    // first bridge change.
    UpdateRemainingBudget();
    UpdateRemainingBudgetWithPreview();
    NotifyChanged();
    isEvaluating = false;
    allVehiclesInZone = false;
}

void ScoreEvaluator::ListenToRun()
{
    if (IsAlive(stateMachine.Get()))
        stateMachine->AddRunStartListener(resetRunCallback);
    if (!IsAlive(goalZones.Get()))
        return;
    Ref<VehicleTriggerZoneList::ZoneArray> zones = goalZones->get_Zones();
    for (int32_t i = 0; !zones.IsNull() && i < zones->GetLength(); ++i)
    {
        Ref<VehicleTriggerZone> zone = (*zones)[i];
        if (!IsAlive(zone.Get()))
            continue;
        zone->add_VehicleEntered(onVehicleEntered);
        // Remembers exactly the zones that got the handler, so a disable unsubscribes from those
        // even if the zone list has changed since.
        subscribedZones->Add(zone);
    }
}

void ScoreEvaluator::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (DidChange(destructionScore) || DidChange(stuntLedger))
        NotifyChanged();
}

// The set-up runs once, after the injection; a disable removed what it registered for the run.
void ScoreEvaluator::OnEnableEx()
{
    // An enable before the set-up has finished does nothing, as the set-up subscribes by itself;
    // without the flag the handlers could be added twice.
    if (listensToRun)
        ListenToRun();
}

void ScoreEvaluator::OnDisableEx()
{
    if (IsAlive(stateMachine.Get()))
        stateMachine->RemoveTransitionListener(resetRunCallback);
    for (const Ref<VehicleTriggerZone>& zone : *subscribedZones)
        if (IsAlive(zone.Get()))
            zone->remove_VehicleEntered(onVehicleEntered);
    // Emptied so that the next ListenToRun fills the list from scratch and no zone is listed
    // twice.
    subscribedZones->Clear();
}

} // namespace Game
