/*
 * Composes the number and name labels of the selected level and supplies the screens' two fixed
 * text keys. For both labels, DeclareDependencies finds the text component and requests the
 * services, and each later refresh composes the whole string anew and passes it to Show, so no
 * partial text is kept between refreshes.
 */
#include "Game/Levels/Menu/SelectionProviders.h"

#include "ScriptAPI/Core/Debug.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Progress/LevelNameCatalogue.h"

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

// A null text leaves the label's current content untouched, and a label that is missing or already
// destroyed is skipped.
void Show(const Ref<ME::UI::Text>& label, const Ref<System::String>& text)
{
    if (!text.IsNull() && ME::EngineObjectIsAlive(Ref<ME::Object>(label.Get())))
        label->set_text(text);
}
} // namespace

// --- The level's number ---

Ref<Tarnwell::DependencySet> LevelNumberLabel::DeclareDependencies()
{
    // Fetched here because the refresh writes to this component.
    label = GetComponent<ME::UI::Text>();
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<LevelRegistry>(self, levelRegistry),
                    Inject<LocalizationService>(self, localization));
}

Ref<System::String> LevelNumberLabel::Compose()
{
    if (levelRegistry.IsNull() || localization.IsNull())
        return nullptr;
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    Ref<System::String> number =
        level.IsNull() ? Text(kNoLevelText) : Text(std::to_string(level->get_Number()).c_str());
    // With a localized label of "Level" and level number 7 this gives "Level 7"; with no selection
    // it gives "Level -".
    return System::String::Concat(localization->GetText(Text(kLabelKey)), Text(kSeparator), number);
}

void LevelNumberLabel::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    Show(label, Compose());
}

// --- The level's name ---

Ref<Tarnwell::DependencySet> LevelNameLabel::DeclareDependencies()
{
    label = GetComponent<ME::UI::Text>();
    Ref<InjectableBehaviour> self(this);
    return Combine4(Empty(), Inject<LevelRegistry>(self, levelRegistry),
                    Inject<LocalizationService>(self, localization), Inject<LevelNameCatalogue>(self, catalogue));
}

Ref<System::String> LevelNameLabel::Compose()
{
    if (levelRegistry.IsNull() || localization.IsNull() || catalogue.IsNull())
        return nullptr;
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    Ref<System::String> name;
    if (level.IsNull())
        name = Text(kNoLevelText);
    else if (Ref<System::String> nameKey = catalogue->FindNameKey(level->get_Id()); !nameKey.IsNull())
        name = localization->GetText(nameKey);
    else
    {
        // Runs on each refresh while an unlisted level is selected, so the warning can repeat.
        ME::Debug::DebugLogWarningMessage(
            Ref<System::Object>(System::String::Concat(Text(kNotCatalogued), level->get_Id()).Get()));
        name = level->get_Id();
    }
    return System::String::Concat(localization->GetText(Text(kLabelKey)), Text(kSeparator), name);
}

void LevelNameLabel::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    Show(label, Compose());
}

// --- Fixed texts ---

LevelScreenTexts::LevelScreenTexts() : InjectableBehaviour()
{
    // These are localization keys, not translated text, and they are set at construction, before
    // any dependency is declared.
    titleKey = Text(kTitleKey);
    startHintKey = Text(kStartHintKey);
}

} // namespace Game
