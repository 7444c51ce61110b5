#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/UI/Graphic.h"

// The player's own choice of language: a button that selects one language and stores its code
// under the preference the language selection reads at every later start, and the menu's gate
// that opens the choice only while no code is stored. Main thread only.

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{
class LocalizationService;
} // namespace Game

namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

// A language button: a click selects `language` in the localization and, once it was accepted,
// stores it as the saved language. A language the localization lacks is refused with a warning
// and nothing is stored, so the choice is asked again.
class LanguageChoice : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LanguageChoice, Tarnwell::CachedComponentBehaviour, "Game.Levels", "LanguageChoice")
    LanguageChoice();
    static constexpr const char* kUnknownLanguage = "LanguageChoice: no language table of ";

    MIREL_FIELD(Ref<System::String>, language);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    // True when the language was selected and stored.
    bool Choose();
    void OnClick() override { Choose(); }
    MIREL_METHOD(Choose)
    MIREL_METHOD(OnClick)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// Marks the language button of the language in use: the button's graphic takes chosenColour while
// the localization's current language is the sibling choice's, otherColour otherwise, and again
// whenever the language changes, so that the player sees which language is on.
class ChosenLanguageMark : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ChosenLanguageMark, Tarnwell::InjectableBehaviour, "Game.Levels", "ChosenLanguageMark")
    ChosenLanguageMark() : InjectableBehaviour() {}

    MIREL_FIELD(MirelEngine::Color, chosenColour) = MirelEngine::Color{0.2f, 0.62f, 0.3f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, otherColour) = MirelEngine::Color{0.22f, 0.45f, 0.78f, 1.0f};
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LanguageChoice>, choice, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::Graphic>, graphic, Mirel::ScriptRuntime::kFieldPrivate);

    bool IsChosen();
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(IsChosen)
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Sets `key` to `value` in the screen's keyed values once they are injected, only while no
// language is saved: the first start opens on the language choice, every later one on the
// keyed values' own initial screen.
class FirstStartScreen : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FirstStartScreen, Tarnwell::InjectableBehaviour, "Game.Levels", "FirstStartScreen")
    FirstStartScreen();

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, value);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, screenValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, applied, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // Once per scene: a later change of the keyed values is the player's and stays.
    void OnDependenciesChanged() override;
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Levels
