#pragma once

#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"

// The figures of the finished run that the result screen shows, counted up one after the other
// with sounds when the level enters Result from a run (back flips, air time, front flips,
// destruction, then the score); a return to Result from a pause shows them as they stand. At the
// end of the count-up the run's replay recording and video capture stop. The figures' setters tell
// the listeners nothing: the count-up does, step by step. A failed run's end (the wreck, the fall)
// plays on for a moment first: the result is shown, and counted, only after kFailedRunHold; a won
// run's at once. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ResultSummary : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ResultSummary, Tarnwell::InjectableBehaviour, "Game", "ResultSummary")
    ResultSummary() = default;

    // The count-up's pace: steps per figure, seconds between steps, between figures and at the end.
    static constexpr int32_t kCountUpSteps = 10;
    static constexpr float kStepDelay = 0.05f;
    static constexpr float kFigurePause = 0.25f;
    static constexpr float kFinalPause = 1.0f;
    // Seconds of unscaled time between a failed run's end and its result.
    static constexpr float kFailedRunHold = 1.5f;

    MIREL_FIELD(int32_t, score) = 0;
    MIREL_FIELD(int32_t, frontFlipPoints) = 0;
    MIREL_FIELD(int32_t, backFlipPoints) = 0;
    MIREL_FIELD(int32_t, destructionPoints) = 0;
    MIREL_FIELD(int32_t, airTimePoints) = 0;
    MIREL_FIELD(int32_t, lastState) = 0;
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);
    MIREL_FIELD(Ref<ScoreEvaluator>, evaluator);
    MIREL_FIELD(Ref<StuntLedger>, stuntLedger);
    MIREL_FIELD(Ref<DestructionScore>, destructionScore);
    MIREL_FIELD(Ref<RecordingController>, recording);
    MIREL_FIELD(Ref<VideoRecordingFlow>, videoRecording);
    // Set once the result of the run that ended last is to be shown; clear outside the result.
    MIREL_FIELD_F(bool, resultShown, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The last count-up started, else null.
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, countUp, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Score() const { return score; }
    void set_Score(int32_t value) { score = value; }
    int32_t get_FrontFlipPoints() const { return frontFlipPoints; }
    void set_FrontFlipPoints(int32_t value) { frontFlipPoints = value; }
    int32_t get_BackFlipPoints() const { return backFlipPoints; }
    void set_BackFlipPoints(int32_t value) { backFlipPoints = value; }
    int32_t get_DestructionPoints() const { return destructionPoints; }
    void set_DestructionPoints(int32_t value) { destructionPoints = value; }
    int32_t get_AirTimePoints() const { return airTimePoints; }
    void set_AirTimePoints(int32_t value) { airTimePoints = value; }
    MIREL_METHOD(get_Score)
    MIREL_METHOD(set_Score)
    MIREL_METHOD(get_FrontFlipPoints)
    MIREL_METHOD(set_FrontFlipPoints)
    MIREL_METHOD(get_BackFlipPoints)
    MIREL_METHOD(set_BackFlipPoints)
    MIREL_METHOD(get_DestructionPoints)
    MIREL_METHOD(set_DestructionPoints)
    MIREL_METHOD(get_AirTimePoints)
    MIREL_METHOD(set_AirTimePoints)

    bool get_IsResultShown() const { return resultShown; }
    MIREL_METHOD(get_IsResultShown)

    // Every figure at its final value at once, without counting (the counting sound stopped).
    virtual void ShowFinalFigures();
    MIREL_METHOD(ShowFinalFigures)
    // Starts the count-up, ending one still running.
    void StartCountUp();
    MIREL_METHOD(StartCountUp)
    bool IsCountingUp() const;
    MIREL_METHOD(IsCountingUp)

    // The state machine, the evaluator, the ledger and the destruction score; the recording
    // controller and the video flow when the level has them.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
};

// The result screen's view: visible exactly while the level's state is one of states and the result
// summary shows the run's result, so a failed run's panel waits for the summary's hold.
class ResultPanelView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ResultPanelView, Tarnwell::UIView, "Game", "ResultPanelView")
    ResultPanelView() : UIView() {}

    using StateList = System::Collections::Generic::List<int32_t>;

    MIREL_FIELD_F(Ref<LevelStateMachine>, stateMachine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ResultSummary>, summary, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<StateList>, states);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
