#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Progress/ItemContexts.h"

// The small labels and views of a level: its budget, its number and its title from the nearest
// level context, a view shown for one vehicle theme, and the view of the menu shortcut. A label
// whose context holds no level shows its placeholder. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using LevelLabelBase = Tarnwell::UITextBinding<LevelItemContext>;

// The placeholder of the level labels without a level.
inline constexpr const char* kLevelLabelPlaceholder = "-";

// The budget prefix and the level's budget; the placeholder without a level.
class BudgetText : public LevelLabelBase
{
    MIREL_CLASS(BudgetText, LevelLabelBase, "Game", "BudgetText")
    static constexpr const char* kPrefix = "$";
    Ref<System::String> GetText(Ref<LevelItemContext> context) override;
    MIREL_METHOD(GetText)
};

class LevelNumberText : public LevelLabelBase
{
    MIREL_CLASS(LevelNumberText, LevelLabelBase, "Game", "LevelNumberText")
    Ref<System::String> GetText(Ref<LevelItemContext> context) override;
    MIREL_METHOD(GetText)
};

// "<level word> <world number>-<level number>", upper-cased when asked. The level held outside the
// worlds has no world number: its title is the level word and its number.
using LevelTitleTextBase = Tarnwell::UITextBinding2<LevelItemContext, LocalizationService>;
class LevelTitleText : public LevelTitleTextBase
{
    MIREL_CLASS(LevelTitleText, LevelTitleTextBase, "Game", "LevelTitleText")
    static constexpr const char* kLevelWordKey = "Level";
    static constexpr const char* kSpace = " ";
    static constexpr const char* kSeparator = "-";
    MIREL_FIELD(bool, upperCase) = false;
    Ref<System::String> GetText(Ref<LevelItemContext> context, Ref<LocalizationService> localization) override;
    MIREL_METHOD(GetText)
};

// Visible exactly while the context's level has themeKey as its vehicle theme; without a level the
// visibility is undecided (hidden).
class ThemeLabelView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ThemeLabelView, Tarnwell::UIView, "Game", "ThemeLabelView")
    ThemeLabelView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelItemContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, themeKey);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Hides itself whenever it is enabled; its static operation loads the menu scene on its own.
class MenuSceneShortcutView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MenuSceneShortcutView, Tarnwell::UIView, "Game", "MenuSceneShortcutView")
    MenuSceneShortcutView() : UIView() {}

    void OnEnableEx() override;
    static void LoadMenuScene();
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(LoadMenuScene)
};

} // namespace Game
