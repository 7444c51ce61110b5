#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Run/CollectCounter.h"
#include "Game/Progress/CurrentLevelSource.h"
#include "ScriptAPI/UI/Text.h"

// The result screen's score on the sibling Text, counted up to the evaluator's score: half a second
// after a rise it climbs in about ten steps of 0.05 s (never less than 1 a step), landing exactly on
// the score; a fall shows at once. The text is always the shown value in decimal. Main thread.

namespace Game
{
class ScoreEvaluator;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ScoreCounterText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScoreCounterText, Tarnwell::InjectableBehaviour, "Game", "ScoreCounterText")
    ScoreCounterText() : InjectableBehaviour() {}

    static constexpr float kCountDelay = 0.5f;
    static constexpr float kStepInterval = 0.05f;
    static constexpr int32_t kStepsPerCount = 10;

    MIREL_FIELD(int32_t, shown) = 0;
    MIREL_FIELD(int32_t, target) = 0;
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, text, Mirel::ScriptRuntime::kFieldPrivate);
    // Waited for, not read: the score is only worth showing once the level and its counter stand.
    MIREL_FIELD(Ref<CurrentLevelSource>, levelSource);
    MIREL_FIELD(Ref<CollectCounter>, counter);
    MIREL_FIELD(Ref<ScoreEvaluator>, scoring);
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, counting, Mirel::ScriptRuntime::kFieldPrivate);

    // The text, the level source, the counter and the evaluator; then 0 shown.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    void ShowZero();
    MIREL_METHOD(ShowZero)
    // shown = target = value; the text stays as it is.
    void SetImmediately(int32_t value);
    MIREL_METHOD(SetImmediately)
    void UpdateText();
    MIREL_METHOD(UpdateText)

private:
    bool AreDependenciesAlive();
};

} // namespace Game
