#pragma once

#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"

// The figures of the finished run that the result screen shows, counted up one after the other
// with sounds when the level enters Result from a run (back flips, air time, front flips,
// destruction, then the score); a return to Result from a pause shows them as they stand. At the
// end of the count-up the run's replay recording and video capture stop. The figures' setters tell
// the listeners nothing: the count-up does, step by step. Main thread.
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

} // namespace Game
