/*
 * Turns the level held by a context into label texts and visibility. The text bindings and the
 * theme view all go through LevelOf, whose null result stands for no level: the texts then show
 * the shared placeholder and the theme view passes on no decision. The menu shortcut works without
 * a context.
 */
#include "Game/Levels/Views/LevelLabels.h"

#include "Game/Levels/Startup/GameStartup.h"
#include "ScriptAPI/Scene/SceneManager.h"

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

Ref<System::String> Decimal(int32_t value)
{
    // The temporary string lives until the end of this full expression, so its characters stay
    // valid while Text copies them.
    return Text(std::to_string(value).c_str());
}

Ref<LevelRecord> LevelOf(const Ref<LevelItemContext>& context)
{
    // HasValue is asked before the value is read, so callers need only test for null.
    return context->get_HasValue() ? context->get_Value() : Ref<LevelRecord>();
}
} // namespace

Ref<System::String> BudgetText::GetText(Ref<LevelItemContext> context)
{
    Ref<LevelRecord> level = LevelOf(context);
    if (level.IsNull())
        return Text(kLevelLabelPlaceholder);
    // A budget of 1200 gives the prefix followed by 1200, without digit grouping.
    return System::String::Concat(Text(kPrefix), Decimal(level->get_Definition()->budget));
}

Ref<System::String> LevelNumberText::GetText(Ref<LevelItemContext> context)
{
    Ref<LevelRecord> level = LevelOf(context);
    if (level.IsNull())
        return Text(kLevelLabelPlaceholder);
    return Decimal(level->get_Number());
}

Ref<System::String> LevelTitleText::GetText(Ref<LevelItemContext> context, Ref<LocalizationService> localization)
{
    Ref<LevelRecord> level = LevelOf(context);
    if (level.IsNull())
        return Text(kLevelLabelPlaceholder);
    Ref<System::String> word = System::String::Concat(localization->GetText(Text(kLevelWordKey)), Text(kSpace));
    Ref<WorldRecord> world = level->get_World();
    // A level numbered 5 in world 2 reads as the word, 2, the separator and 5; with no world it is
    // the word and 5.
    Ref<System::String> title = world.IsNull() ? System::String::Concat(word, Decimal(level->get_Number()))
                                               : System::String::Concat(word, Decimal(world->get_Number()),
                                                                        Text(kSeparator), Decimal(level->get_Number()));
    // Upper-casing comes last, so it covers the translated word too, and by invariant rules rather
    // than the current culture's.
    return upperCase ? title->ToUpperInvariant() : title;
}

Ref<Tarnwell::DependencySet> ThemeLabelView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(UIView::DeclareDependencies(), Inject<LevelItemContext>(self, context));
}

void ThemeLabelView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    Ref<LevelRecord> level = LevelOf(context);
    if (level.IsNull())
    {
        // None differs from Of(false): with no level there is no theme to compare.
        SetVisible(Tarnwell::OptionalBool::None());
        return;
    }
    SetVisible(Tarnwell::OptionalBool::Of(System::String::Equals(level->get_ThemeKey(), themeKey)));
}

void MenuSceneShortcutView::OnEnableEx()
{
    UIView::OnEnableEx();
    // Runs after the base's enabling and sets the view to not visible each time it is enabled.
    SetVisible(Tarnwell::OptionalBool::Of(false));
}

void MenuSceneShortcutView::LoadMenuScene()
{
    ME::SceneManagement::SceneManager::SceneManagerLoadSceneByNameMode(Text(Levels::GameStartup::kMenuSceneName),
                                                                       ME::SceneManagement::LoadSceneMode::Single);
}

} // namespace Game
