#include "Game/Levels/Views/GoalTexts.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Framework/Values/TokenReplace.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LocalizationService.h"

#include <string>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The two joined by the separator when both have text, else whichever has.
Ref<System::String> Joined(const Ref<System::String>& first, const Ref<System::String>& second)
{
    if (System::String::IsNullOrEmpty(first))
        return second;
    if (System::String::IsNullOrEmpty(second))
        return first;
    return System::String::Concat(first, Text(GoalText::kSeparator), second);
}
} // namespace

Ref<Tarnwell::DependencySet> GoalText::DeclareDependencies()
{
    label = GetComponent<ME::UI::Text>();
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<LocalizationService>(self, localization), Inject<LevelItemContext>(self, context));
}

void GoalText::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!IsDependencyReady(Ref<InjectableBehaviour>(localization.Get())) || !context->get_HasValue())
        return;
    Ref<LevelRecord> level = context->get_Value();
    Ref<System::String> text = Compose(level->get_Definition());
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(label.Get())))
        label->set_text(text);
}

Ref<System::String> GoalText::Translate(const char* key, const int32_t* value)
{
    Ref<System::String> text = Tarnwell::StringHelpers::Unescape(localization->GetText(Text(key)));
    if (value == nullptr)
        return text;
    return Tarnwell::TokenReplace::Replace(text, Text(kPlaceholder), Text(std::to_string(*value).c_str()),
                                           Ref<ME::Object>(this));
}

Ref<System::String> GoalText::CountText(int32_t count, const char* oneKey, const char* severalKey)
{
    if (count == 1)
        return Translate(oneKey, nullptr);
    if (count > 1)
        return Translate(severalKey, &count);
    return Text("");
}

Ref<System::String> GoalText::BackFlipText(Ref<LevelDefinition> level)
{
    return CountText(level->stuntGoalA, kOneBackFlipKey, kBackFlipsKey);
}

Ref<System::String> GoalText::FrontFlipText(Ref<LevelDefinition> level)
{
    return CountText(level->stuntGoalC, kOneFrontFlipKey, kFrontFlipsKey);
}

Ref<System::String> GoalText::ScoreText(Ref<LevelDefinition> level)
{
    const int32_t score = level->scoreGoal;
    return score > 0 ? Translate(kScoreKey, &score) : Text("");
}

Ref<System::String> GoalText::StarText(Ref<LevelDefinition> level)
{
    return CountText(level->starCount, kOneStarKey, kStarsKey);
}

Ref<System::String> GoalsText::Compose(Ref<LevelDefinition> level)
{
    // Crossing is every level's first goal, as the result lists it; then the level's own, the
    // stars a vehicle must touch, and that a win needs them all. Only between goals: a level
    // without back flips ends on its last goal, not on a separator.
    Ref<System::String> goals =
        Joined(Joined(Joined(Translate(kNoGoalsKey, nullptr),
                             Joined(Joined(FrontFlipText(level), ScoreText(level)), BackFlipText(level))),
                      StarText(level)),
               Translate(kAllNeededKey, nullptr));
    // The text generator lets a last line that does not fit count as fitting, so best fit could
    // keep a size that drops it; ending on a line feed makes every goal's line count.
    return System::String::Concat(goals, Text(kSeparator));
}

} // namespace Game
