/*
 * Turns a change of the evaluator's score into a timed count on the text. The dependencies are
 * gathered by a routine that shows 0 after it has yielded them; from then on a change sets the
 * target, and either a counting routine starts or the shown number drops at once. The routine and
 * the component share the shown and target numbers, so only one count may run at a time.
 */
#include "Game/Levels/Views/ScoreCounterText.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Levels/Run/ScoreEvaluator.h"

#include <algorithm>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> CounterTextSetUp(Ref<ScoreCounterText> view, Ref<System::Object> dependencies)
{
    co_yield dependencies;
    view->ShowZero();
}

// The step is taken once, from the distance at the start; a later rise starts a new count.
Ref<System::Collections::IEnumerator> CountUp(Ref<ScoreCounterText> view)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(ScoreCounterText::kCountDelay));
    // From 0 to 57 the step is 5: eleven steps reach 55 and the twelfth is cut to 57. From 0 to 7
    // the division gives 0, and without the minimum of 1 the loop would never end.
    const int32_t step = std::max((view->target - view->shown) / ScoreCounterText::kStepsPerCount, 1);
    do
    {
        view->shown = std::min(view->shown + step, view->target);
        view->UpdateText();
        co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(ScoreCounterText::kStepInterval));
    } while (view->shown < view->target);
    view->counting = nullptr;
}
} // namespace

Ref<Tarnwell::DependencySet> ScoreCounterText::DeclareDependencies()
{
    Ref<ScoreCounterText> self(this);
    text = GetComponent<ME::UI::Text>();
    Set found = Combine3(Inject<CurrentLevelSource>(self, levelSource), Inject<CollectCounter>(self, counter),
                         Inject<ScoreEvaluator>(self, scoring));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&CounterTextSetUp>(self, found).GetObject());
}

void ScoreCounterText::ShowZero()
{
    shown = 0;
    target = 0;
    UpdateText();
}

bool ScoreCounterText::AreDependenciesAlive()
{
    return IsAlive(text.Get()) && !levelSource.IsNull() && IsAlive(counter.Get()) && IsAlive(scoring.Get());
}

void ScoreCounterText::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!AreDependenciesAlive())
        return;
    target = scoring->GetScore();
    if (shown < target)
    {
        // The running count took its step from an older distance, and two counts would both
        // advance the shown number.
        if (!counting.IsNull())
            counting->Stop();
        counting = StartOwnedRoutine(CountUp(Ref<ScoreCounterText>(this)));
    }
    else if (target < shown)
    {
        shown = target;
        UpdateText();
    }
}

void ScoreCounterText::SetImmediately(int32_t value)
{
    shown = value;
    target = value;
}

void ScoreCounterText::UpdateText()
{
    if (!IsAlive(text.Get()))
        return;
    const std::string digits = std::to_string(shown);
    text->set_text(System::String::New(digits.c_str(), digits.size()));
}

} // namespace Game
