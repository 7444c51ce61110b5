#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Progress/ItemContexts.h"
#include "ScriptAPI/UI/Text.h"

// The goal texts of a level: its back flips, front flips and score goal, and all of them in one
// text. Each translates its key through the localization service (escapes decoded, the number put
// in place of the placeholder) and writes it to the label on its own game object whenever the
// level or the language changes; a goal the level does not have gives the empty text. Main thread.

namespace Game
{
class LocalizationService;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GoalText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GoalText, Tarnwell::InjectableBehaviour, "Game", "GoalText")
    GoalText() : InjectableBehaviour() {}

    // What the number replaces in the several-goals texts.
    static constexpr const char* kPlaceholder = "{0}";
    static constexpr const char* kOneBackFlipKey = "GoalOneBackFlip";
    static constexpr const char* kBackFlipsKey = "GoalBackFlips";
    static constexpr const char* kOneFrontFlipKey = "GoalOneFrontFlip";
    static constexpr const char* kFrontFlipsKey = "GoalFrontFlips";
    static constexpr const char* kScoreKey = "GoalScore";
    static constexpr const char* kNoGoalsKey = "GoalNone";
    static constexpr const char* kOneStarKey = "GoalOneStar";
    static constexpr const char* kStarsKey = "GoalStars";
    // That a win needs every goal but the stars.
    static constexpr const char* kAllNeededKey = "GoalsAllNeeded";
    // Between the goals of the combined text.
    static constexpr const char* kSeparator = "\n";

    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, context, Mirel::ScriptRuntime::kFieldPrivate);

    // The text of the level's goal; supplied by each goal text.
    virtual Ref<System::String> Compose(Ref<LevelDefinition> level) = 0;
    MIREL_METHOD(Compose)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)

    // The key's translation, escapes decoded, with value in place of the placeholder when given.
    Ref<System::String> Translate(const char* key, const int32_t* value);
    // The one-goal text for 1, the several-goals text with the number above 1, else empty.
    Ref<System::String> CountText(int32_t count, const char* oneKey, const char* severalKey);
    Ref<System::String> BackFlipText(Ref<LevelDefinition> level);
    Ref<System::String> FrontFlipText(Ref<LevelDefinition> level);
    Ref<System::String> ScoreText(Ref<LevelDefinition> level);
    // The stars a vehicle must touch for the level's stars.
    Ref<System::String> StarText(Ref<LevelDefinition> level);
};

class BackFlipGoalText : public GoalText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BackFlipGoalText, GoalText, "Game", "BackFlipGoalText")
    BackFlipGoalText() : GoalText() {}
    Ref<System::String> Compose(Ref<LevelDefinition> level) override { return BackFlipText(level); }
    MIREL_METHOD(Compose)
};

class FrontFlipGoalText : public GoalText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FrontFlipGoalText, GoalText, "Game", "FrontFlipGoalText")
    FrontFlipGoalText() : GoalText() {}
    Ref<System::String> Compose(Ref<LevelDefinition> level) override { return FrontFlipText(level); }
    MIREL_METHOD(Compose)
};

class ScoreGoalText : public GoalText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScoreGoalText, GoalText, "Game", "ScoreGoalText")
    ScoreGoalText() : GoalText() {}
    Ref<System::String> Compose(Ref<LevelDefinition> level) override { return ScoreText(level); }
    MIREL_METHOD(Compose)
};

class StarGoalText : public GoalText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StarGoalText, GoalText, "Game", "StarGoalText")
    StarGoalText() : GoalText() {}
    Ref<System::String> Compose(Ref<LevelDefinition> level) override { return StarText(level); }
    MIREL_METHOD(Compose)
};

// The crossing, then the front-flip, score and back-flip texts that are not empty, in this order,
// with the separator between them; then the stars' text and the line that every goal is needed,
// closed by a line feed.
class GoalsText : public GoalText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GoalsText, GoalText, "Game", "GoalsText")
    GoalsText() : GoalText() {}
    Ref<System::String> Compose(Ref<LevelDefinition> level) override;
    MIREL_METHOD(Compose)
};

} // namespace Game
