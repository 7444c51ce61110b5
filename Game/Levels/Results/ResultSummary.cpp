/*
 * Turns a change to the Result state into a timed sequence that writes the run's figures, and
 * shows the panel that displays them. OnDependenciesChanged decides whether the change is a fresh
 * entry and starts the owned routine, which sets resultShown, zeroes the figures and yields a
 * nested count-up for each positive one. Each counting step notifies the listeners, and
 * ResultPanelView combines resultShown with the state to set its visibility.
 */
#include "Game/Levels/Results/ResultSummary.h"

#include "Game/Audio/SceneSoundTrigger.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Game/GameNames.h"
#include "Game/Levels/Results/CountUpRoutine.h"
#include "Game/Levels/Flow/UnscaledWait.h"
#include "Game/Levels/Views/StateBoundComponents.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

Ref<System::Object> Wait(float seconds)
{
    return Ref<System::Object>(SR::New<UnscaledWait>(seconds));
}

using Setter = void (ResultSummary::*)(int32_t);

// The counting sound over the count-up of one figure, then the figure-done sound.
Ref<System::Object> CountFigure(Ref<ResultSummary> summary, int32_t value, Ref<FigureSetter> setter)
{
    // This only builds the count-up; the counting happens when the caller yields it, and EndFigure
    // must follow to stop the sound started here.
    AudioController::Play(Text(GameNames::kResultCountingSound));
    return Ref<System::Object>(SR::New<CountUpRoutine>(value, ResultSummary::kCountUpSteps, setter,
                                                       ResultSummary::kStepDelay,
                                                       Ref<Tarnwell::InjectableBehaviour>(summary)));
}

void EndFigure()
{
    AudioController::Stop(Text(GameNames::kResultCountingSound));
    AudioController::Play(Text(GameNames::kResultFigureDoneSound));
}

Ref<System::Collections::IEnumerator> CountUpSequence(Ref<ResultSummary> summary)
{
    // The wreck or the fall plays on before the panel covers the scene.
    if (summary->evaluator->get_Result() == RunResult::Failed)
        co_yield Wait(ResultSummary::kFailedRunHold);
    // Told to the listeners with the zeros below.
    summary->resultShown = true;
    summary->score = 0;
    summary->frontFlipPoints = 0;
    summary->backFlipPoints = 0;
    summary->destructionPoints = 0;
    summary->airTimePoints = 0;
    // The screen shows the zeros at once, not the last run's figures until the first step.
    summary->NotifyChanged();

    // Read once, after any hold, and paired by index with the setters below: entry i of one array
    // belongs to entry i of the other.
    const int32_t figures[] = {summary->stuntLedger->GetPointsA(), summary->stuntLedger->GetPointsB(),
                               summary->stuntLedger->GetPointsC(), summary->destructionScore->GetUnitPoints()};
    Ref<FigureSetter> setters[] = {FigureSetter::Bind<&ResultSummary::set_BackFlipPoints>(summary),
                                   FigureSetter::Bind<&ResultSummary::set_AirTimePoints>(summary),
                                   FigureSetter::Bind<&ResultSummary::set_FrontFlipPoints>(summary),
                                   FigureSetter::Bind<&ResultSummary::set_DestructionPoints>(summary)};
    for (int i = 0; i < 4; ++i)
    {
        // A figure without points keeps its zero and costs no sound or pause.
        if (figures[i] <= 0)
            continue;
        // With ten steps a figure of 57 rises by 5 to 55 and ends with a step of 2, twelve waits
        // in all; 7 divides to 0 and appears in one step.
        co_yield CountFigure(summary, figures[i], setters[i]);
        EndFigure();
        co_yield Wait(ResultSummary::kFigurePause);
    }

    // Comes from the evaluator and is not summed from the figures above; a score of 0 or less
    // skips the new-best sound too.
    const int32_t score = summary->evaluator->GetScore();
    if (score > 0)
    {
        co_yield CountFigure(summary, score, FigureSetter::Bind<&ResultSummary::set_Score>(summary));
        EndFigure();
        if (summary->evaluator->get_IsNewBestScore())
            AudioController::Play(Text(GameNames::kResultNewBestSound));
    }
    co_yield Wait(ResultSummary::kFinalPause);

    // Both are optional and may have gone during the waits, so they are tested just before use.
    if (IsAlive(summary->recording.Get()))
        summary->recording->StopRecording();
    if (IsAlive(summary->videoRecording.Get()))
        summary->videoRecording->Stop();
}
} // namespace

Ref<Tarnwell::DependencySet> ResultSummary::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    Set run = Combine4(Inject<LevelStateMachine>(self, stateMachine), Inject<ScoreEvaluator>(self, evaluator),
                       Inject<StuntLedger>(self, stuntLedger), Inject<DestructionScore>(self, destructionScore));
    // Stopped at the end when the level has them; replays and video capture are not in every level.
    Set capture = Combine2(Inject<RecordingController>(self, recording, nullptr, false, false),
                           Inject<VideoRecordingFlow>(self, videoRecording, nullptr, false, false));
    return Combine2(run, capture);
}

void ResultSummary::ShowFinalFigures()
{
    Ref<System::String> counting = Text(GameNames::kResultCountingSound);
    if (!AudioController::get_InstanceIfExists().IsNull() && SceneSoundTrigger::IsPlaying(counting))
        AudioController::Stop(counting);
    // Uses the same getter for each figure as CountUpSequence does; a change to one pairing must
    // be made in both.
    airTimePoints = stuntLedger->GetPointsB();
    backFlipPoints = stuntLedger->GetPointsA();
    destructionPoints = destructionScore->GetUnitPoints();
    frontFlipPoints = stuntLedger->GetPointsC();
    score = evaluator->GetScore();
    NotifyChanged();
}

void ResultSummary::StartCountUp()
{
    // Two count-ups at once would hand their steps to the same figures.
    if (IsCountingUp())
        countUp->Stop();
    countUp = StartOwnedRoutine(CountUpSequence(Ref<ResultSummary>(this)));
}

bool ResultSummary::IsCountingUp() const
{
    // A finished count-up keeps its runner, so the state tells it from a running one; null means
    // none was started.
    return !countUp.IsNull() && countUp->get_State() == Tarnwell::OperationState::Running;
}

void ResultSummary::OnDependenciesChanged()
{
    if (!DidChange(stateMachine))
        return;

    const int32_t state = stateMachine->GetState();
    // Back from a pause the figures stand as they were; a change that leaves the state at Result
    // (another of the machine's sources changed) is no new entry either.
    const bool fromRun = lastState != static_cast<int32_t>(LevelState::Paused) &&
                         lastState != static_cast<int32_t>(LevelState::ResultPaused) &&
                         lastState != static_cast<int32_t>(LevelState::Result);
    if (state == static_cast<int32_t>(LevelState::Result) && fromRun)
    {
        score = evaluator->GetScore();
        // Cleared before the start, because the sequence sets it and a later clear could undo
        // that. During a failed run's hold it keeps the panel hidden.
        resultShown = false;
        StartCountUp();
    }
    else if (state != static_cast<int32_t>(LevelState::Result) &&
             state != static_cast<int32_t>(LevelState::ResultPaused))
    {
        resultShown = false;
    }
    // Written last, since fromRun needs the previous state: going from Result to ResultPaused and
    // back finds ResultPaused here, so no new count starts.
    lastState = state;
}

// --- ResultPanelView ---

Ref<Tarnwell::DependencySet> ResultPanelView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<LevelStateMachine>(self, stateMachine),
                    Inject<ResultSummary>(self, summary));
}

void ResultPanelView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // The state is already Result when a failed run's hold ends, so it is the summary's
    // notification that brings the panel up.
    if (!DidChange(stateMachine, summary))
        return;
    SetVisible(
        Tarnwell::OptionalBool::Of(IsStateListed(states, stateMachine->GetState()) && summary->get_IsResultShown()));
}

} // namespace Game
