#pragma once

#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Levels/Run/ScoreEvaluator.h"

// The evaluator's score as plain decimal text on the sibling Text, rewritten on every change of the
// evaluator. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using ScoreTextBase = Tarnwell::UITextBinding<ScoreEvaluator>;

class ScoreText : public ScoreTextBase
{
    MIREL_CLASS(ScoreText, ScoreTextBase, "Game", "ScoreText")

    Ref<System::String> GetText(Ref<ScoreEvaluator> scoring) override;
    MIREL_METHOD(GetText)
};

} // namespace Game
