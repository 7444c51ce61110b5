/*
 * Formats the evaluator's current score as decimal text when the base binding asks for it.
 */
#include "Game/Levels/Views/ScoreText.h"

#include <string>

namespace Game
{

Ref<System::String> ScoreText::GetText(Ref<ScoreEvaluator> scoring)
{
    const std::string digits = std::to_string(scoring->GetScore());
    return Ref<System::String>(System::String::New(digits.c_str(), digits.size()));
}

} // namespace Game
