/*
 * Lets a click select and store a language, colours the button of the language in use, and sends a
 * first start to the language choice. The button and the first-start screen share just one thing,
 * the preference under kSavedLanguageKey: the button writes it, and the screen tests only whether
 * it exists. The services arrive through DeclareDependencies, and the mark and the screen act in
 * OnDependenciesChanged, which may run more than once.
 */
#include "Game/Levels/Startup/LanguageChoice.h"

#include "Game/UI/Text/LanguageSelector.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"

#include <cctype>
#include <string>

namespace Game::Levels
{
namespace SR = Mirel::ScriptRuntime;
using Text = Ref<System::String>;

namespace
{
Text Literal(const char* text)
{
    return Text(System::String::New(text));
}
} // namespace

LanguageChoice::LanguageChoice()
{
    language = Literal(LanguageSelector::kDefaultLanguage);
}

Ref<Tarnwell::DependencySet> LanguageChoice::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<LocalizationService>(Ref<InjectableBehaviour>(this), localization));
}

bool LanguageChoice::Choose()
{
    if (!get_enabled())
        return false;
    if (localization.IsNull())
        SR::ThrowNullReference();
    if (LanguageSelector::IsBlank(language) || localization->FindLanguage(language).IsNull())
    {
        MirelEngine::Debug::DebugLogWarningWithContext(System::String::Concat(Literal(kUnknownLanguage),
                                                                              language.IsNull() ? Literal("")
                                                                                                : language),
                                                       Ref<LanguageChoice>(this));
        return false;
    }
    // Nothing is stored until the load has succeeded, so a failed one leaves the earlier saved
    // language in place.
    if (!localization->Load(language))
        return false;
    // Stored as the code the selection maps back onto this table's name at the next start.
    MirelEngine::PlayerPrefs::SetString(Literal(LanguageSelector::kSavedLanguageKey), language);
    // Writes the preferences out now, so the choice does not depend on an orderly quit.
    MirelEngine::PlayerPrefs::Save();
    return true;
}

bool ChosenLanguageMark::IsChosen()
{
    if (localization.IsNull() || choice.IsNull() || choice->language.IsNull())
        return false;
    Ref<System::String> current = localization->get_CurrentLanguage();
    if (current.IsNull())
        return false;
    // Compared as lower-case copies, so "EN" matches "en" and neither original changes. The cast
    // to unsigned char is needed because tolower is undefined for negative values, which UTF-8
    // bytes can be.
    std::string a = current->ToUTF8();
    std::string b = choice->language->ToUTF8();
    for (std::string* text : {&a, &b})
        for (char& c : *text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a == b;
}

Ref<Tarnwell::DependencySet> ChosenLanguageMark::DeclareDependencies()
{
    // The siblings are fetched before the injection is declared, so both are in place when
    // OnDependenciesChanged first colours the button.
    choice = GetComponent<LanguageChoice>();
    graphic = GetComponent<MirelEngine::UI::Graphic>();
    return Combine2(Empty(), Inject<LocalizationService>(Ref<InjectableBehaviour>(this), localization));
}

void ChosenLanguageMark::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(graphic.Get())))
        graphic->set_color(IsChosen() ? chosenColour : otherColour);
}

FirstStartScreen::FirstStartScreen()
{
    key = Literal("");
    value = Literal("");
}

Ref<Tarnwell::DependencySet> FirstStartScreen::DeclareDependencies()
{
    return Combine2(Empty(), Inject<Tarnwell::KeyedValues>(Ref<InjectableBehaviour>(this), screenValues));
}

void FirstStartScreen::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (applied || !IsDependencyReady(screenValues))
        return;
    // Set before the preference is tested, so a start with a saved language also uses up its one
    // turn and later changes are ignored.
    applied = true;
    if (MirelEngine::PlayerPrefs::HasKey(Literal(LanguageSelector::kSavedLanguageKey)))
        return;
    screenValues->SetValue(key, value);
}

} // namespace Game::Levels
