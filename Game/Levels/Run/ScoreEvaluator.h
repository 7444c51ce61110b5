#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/CanAffordMore.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/VehicleTriggerZone.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"

#include <cstdint>

// Decides how a run ends. While the level is driving, the goal zones report arrivals; once every
// vehicle is in a goal zone the evaluator waits a short delay of driving time, then scores the run
// (stunts, destruction, collected stars) against the selected level's goals and budget and either
// wins it (the level's best score, stars and completion stored, the profile saved) or fails it
// (nothing stored); both move the level to Result and raise Won or Failed. It also keeps the two
// remaining-budget figures the building editor and the bridge display read. Main thread.

namespace Game::Persistence
{
class ProfileAutoSaver;
} // namespace Game::Persistence

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
class CollectCounter;
class DestructionScore;
class LevelRegistry;
class MaterialCountTable;
class StuntLedger;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Stored and compared as int32.
enum class RunResult : int32_t
{
    None = 0,
    Failed = 1,
    Won = 2,
};
MIREL_ENUM(RunResult, "Game", "RunResult")
MIREL_ENUM_VALUES(RunResult, {"None", RunResult::None}, {"Failed", RunResult::Failed}, {"Won", RunResult::Won})

using RunEndedHandler = Mirel::ScriptRuntime::Delegate<void()>;
using RunEndedEvent = Mirel::ScriptRuntime::Event<void()>;

class ScoreEvaluator : public Tarnwell::InjectableBehaviour, public ICanAffordMore, public ILinkLimit
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScoreEvaluator, Tarnwell::InjectableBehaviour, "Game", "ScoreEvaluator")
    MIREL_IMPLEMENTS(ICanAffordMore)
    MIREL_IMPLEMENTS(ILinkLimit)
    ScoreEvaluator();
    // The leaderboard a won run reports the stars total of every level to.
    static constexpr const char* kStarsLeaderboardId = "stars_total";

    using ZoneList = System::Collections::Generic::List<Ref<VehicleTriggerZone>>;

    // The debug win button's score and stars.
    static constexpr int32_t kDebugWinScore = 1000;
    static constexpr int32_t kDebugWinStars = 10;
    static constexpr const char* kDebugLabelText = "Preview cost: ";
    static constexpr const char* kDebugWinCaption = "Win";

    // Read by the air-time tracker.
    MIREL_FIELD(float, airTimeCooldown) = 0.25f;
    MIREL_FIELD(int32_t, airTimePointsPerSecond) = 1000;
    MIREL_FIELD_F(float, resultDelay, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Delay in seconds before score screen pops up upon finishing the level.">) =
        0.8f;
    // Scratch bills the building controller fills when it prices the bridge.
    MIREL_FIELD(Ref<MaterialCountTable>, builtCostCounts);
    MIREL_FIELD(Ref<MaterialCountTable>, previewCostCounts);
    MIREL_FIELD(Ref<DestructionScore>, destructionScore);
    MIREL_FIELD(Ref<StuntLedger>, stuntLedger);
    MIREL_FIELD(Ref<VehicleTriggerZoneList>, goalZones);
    MIREL_FIELD(Ref<VehicleRegistry>, vehicleRegistry);
    MIREL_FIELD(Ref<LevelRegistry>, levelRegistry);
    MIREL_FIELD(Ref<BuildingController>, buildingController);
    // The run's collected stars.
    MIREL_FIELD(Ref<CollectCounter>, starCounter);
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);
    MIREL_FIELD(Ref<Persistence::ProfileAutoSaver>, profileSaver);
    MIREL_FIELD(Ref<Online::AnalyticsEventReporter>, analytics);
    // Budget minus the cost of the built parts, and of the built and the preview parts.
    MIREL_FIELD(int32_t, remainingBudget) = 0;
    MIREL_FIELD(int32_t, remainingBudgetWithPreview) = 0;
    MIREL_FIELD_F(RunEndedEvent, Won, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RunEndedEvent, Failed, Mirel::ScriptRuntime::kFieldPrivate);
    // An evaluation routine has been started for this run; stays set after the decision.
    MIREL_FIELD(bool, isEvaluating) = false;
    MIREL_FIELD(RunResult, result) = RunResult::None;
    // The last win improved the level's best score, or was its first completion.
    MIREL_FIELD(bool, isNewBestScore) = false;
    // The last goal check's answer.
    MIREL_FIELD(bool, allVehiclesInZone) = false;
    // The handlers this evaluator hands out, made once, and the zones it is subscribed to.
    MIREL_FIELD_F(Ref<StateTransitionCallback>, resetRunCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BridgeEventHandler>, onBridgeChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VehicleEnteredHandler>, onVehicleEntered, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ZoneList>, subscribedZones, Mirel::ScriptRuntime::kFieldPrivate);
    // The set-up has subscribed; an enable after a disable listens to the run again.
    MIREL_FIELD_F(bool, listensToRun, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void add_Won(Ref<RunEndedHandler> handler) { Won += handler.Get(); }
    void remove_Won(Ref<RunEndedHandler> handler) { Won -= handler.Get(); }
    void add_Failed(Ref<RunEndedHandler> handler) { Failed += handler.Get(); }
    void remove_Failed(Ref<RunEndedHandler> handler) { Failed -= handler.Get(); }
    MIREL_METHOD(add_Won)
    MIREL_METHOD(remove_Won)
    MIREL_METHOD(add_Failed)
    MIREL_METHOD(remove_Failed)

    bool get_IsEvaluating() const { return isEvaluating; }
    void set_IsEvaluating(bool value) { isEvaluating = value; }
    RunResult get_Result() const { return result; }
    void set_Result(RunResult value) { result = value; }
    bool get_IsNewBestScore() const { return isNewBestScore; }
    void set_IsNewBestScore(bool value) { isNewBestScore = value; }
    bool get_AllVehiclesInZone() const { return allVehiclesInZone; }
    void set_AllVehiclesInZone(bool value) { allVehiclesInZone = value; }
    bool HasResult() const { return result != RunResult::None; }
    int32_t get_RemainingBudget() const { return remainingBudget; }
    int32_t get_RemainingBudgetWithPreview() const { return remainingBudgetWithPreview; }
    MIREL_METHOD(get_IsEvaluating)
    MIREL_METHOD(set_IsEvaluating)
    MIREL_METHOD(get_Result)
    MIREL_METHOD(set_Result)
    MIREL_METHOD(get_IsNewBestScore)
    MIREL_METHOD(set_IsNewBestScore)
    MIREL_METHOD(get_AllVehiclesInZone)
    MIREL_METHOD(set_AllVehiclesInZone)
    MIREL_METHOD(HasResult)
    MIREL_METHOD(get_RemainingBudget)
    MIREL_METHOD(get_RemainingBudgetWithPreview)

    // Stunts of kinds A, B and C, destruction units and bonus, and the collected stars' points.
    int32_t GetScore();
    int32_t get_Score() { return GetScore(); }
    // Within budget (the built cost), at or above the score goal, and enough front and back flips.
    bool IsWon(int32_t score);
    // Every zone of kind 0 or 2 holds all vehicles (true without such a zone).
    bool AllGoalZonesHoldAllVehicles();
    // Some goal zone holds all vehicles.
    bool AnyGoalZoneHoldsAllVehicles();
    // The stars this run collected, at most the stars the selected level holds: every vehicle
    // that passes a star counts it, so two cars over one star would otherwise earn two.
    int32_t GetRunStars();
    MIREL_METHOD(GetScore)
    MIREL_METHOD(get_Score)
    MIREL_METHOD(GetRunStars)
    MIREL_METHOD(IsWon)
    MIREL_METHOD(AllGoalZonesHoldAllVehicles)
    MIREL_METHOD(AnyGoalZoneHoldsAllVehicles)

    // A zone reported a vehicle: once all are in a goal zone, the evaluation starts (one per run).
    void CheckGoalReached();
    void OnVehicleEntered(Ref<VehicleBody> vehicle);
    MIREL_METHOD(CheckGoalReached)
    MIREL_METHOD(OnVehicleEntered)
    // Decides the run if it is still driving and still being evaluated after the delay.
    void FinishEvaluation();
    MIREL_METHOD(FinishEvaluation)
    void Win(int32_t score, int32_t stars);
    void Fail();
    // Stores score and stars in the selected level's record and completes it.
    void RecordResult(int32_t score, int32_t stars);
    // A won run's result records, processed by the level's result processor (nothing without one):
    // the run's score as the value, and one counted record per front flip and per back flip the run
    // landed.
    void ReportResultRecords(int32_t score);
    // Every way into Driving starts a new run undecided.
    void ResetRun();
    MIREL_METHOD(Win)
    MIREL_METHOD(Fail)
    MIREL_METHOD(RecordResult)
    MIREL_METHOD(ReportResultRecords)
    MIREL_METHOD(ResetRun)

    // The selected level's budget.
    int32_t GetBudget();
    void UpdateRemainingBudget();
    void UpdateRemainingBudgetWithPreview();
    void OnBridgeChanged();
    // What the bridge display shows as spent: with the preview while building.
    int32_t GetSpentBudget();
    bool IsLinkLimitReached() override;
    bool CanAffordMore() override;
    MIREL_METHOD(GetBudget)
    MIREL_METHOD(UpdateRemainingBudget)
    MIREL_METHOD(UpdateRemainingBudgetWithPreview)
    MIREL_METHOD(OnBridgeChanged)
    MIREL_METHOD(GetSpentBudget)
    MIREL_METHOD(IsLinkLimitReached)
    MIREL_METHOD(CanAffordMore)

    // The debug hook's parts (the engine draws no immediate-mode GUI for scripts yet): the label's
    // text, null while it is hidden; whether the win button shows; the button's press.
    Ref<System::String> GetDebugLabelText();
    bool IsDebugWinButtonShown();
    void PressDebugWinButton();
    MIREL_METHOD(GetDebugLabelText)
    MIREL_METHOD(IsDebugWinButtonShown)
    MIREL_METHOD(PressDebugWinButton)

    // The ten collaborators; then the bridge, state and goal-zone subscriptions and both budget
    // figures.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SubscribeToRun();
    MIREL_METHOD(SubscribeToRun)
    // Score displays bound to the evaluator refresh when stunts or destruction change.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
    void OnEnableEx() override;
    void OnDisableEx() override;

private:
    // The run-start reset and the goal zones' arrivals: what a disable removes.
    void ListenToRun();
};

} // namespace Game
