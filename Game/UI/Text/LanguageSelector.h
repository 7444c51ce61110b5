#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Utilities/DebugOverlay.h"
#include "ScriptAPI/Math/Rect.h"

#include <functional>

// Chooses the language of the localization once at scene start, after the localization is
// injected: the scene's forced language when it is not blank, else the language of the code saved
// in the player preferences (when useSavedLanguage), else the device's system language (when
// useSystemLanguage), else the default language, the first of them that the localization holds a
// table of. When it holds none of them it takes its first table; without any table no language
// is chosen and the texts show their keys. Language names are the names the localization
// registers its tables under (the content's tables are registered under their two-letter codes).
// The debug overlay's language page (DrawChooser) lets a tester switch by hand. Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

class LanguageSelector : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LanguageSelector, Tarnwell::InjectableBehaviour, "Game.Levels", "LanguageSelector")
    LanguageSelector();

    static constexpr const char* kDefaultLanguage = "en";
    // The player preference that holds a chosen language's code. Not "language": the shell
    // writes the device's language under that key at every launch (and removes it without one),
    // which would undo the player's choice.
    static constexpr const char* kSavedLanguageKey = "chosenLanguage";
    static constexpr const char* kSavedLanguageLine = "LanguageSelector: saved language ";
    static constexpr const char* kSystemLanguageLine = "LanguageSelector: system language ";
    static constexpr const char* kUnknownCodeLine = "LanguageSelector: no language of code ";
    static constexpr const char* kNoTableWarning = "LanguageSelector: no language table of ";
    static constexpr const char* kFirstTableWarning =
        "LanguageSelector: none of the languages asked for has a table; taking the first table, ";

    MIREL_FIELD(Ref<System::String>, defaultLanguage);
    MIREL_FIELD(Ref<System::String>, forcedLanguage);
    MIREL_FIELD(bool, useSavedLanguage) = false;
    MIREL_FIELD(bool, useSystemLanguage) = true;
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    // Sets the first language the localization accepts; false when none was set.
    bool ChooseInitialLanguage();
    // Selects the language when the localization holds a table of it; otherwise a warning naming
    // it and false.
    bool TrySetLanguage(Ref<System::String> name);
    // The language name of a code such as "de" or "zh-tw": its first two letters pick the
    // language, Chinese by its region (the region to compare depends on whether the code was
    // saved by the game, savedCode, or comes from elsewhere). An empty code answers itself; a
    // code of no language in the map logs and answers kDefaultLanguage.
    static Ref<System::String> MapLanguageCode(Ref<System::String> code, bool savedCode);
    // Null, empty or only white space.
    static bool IsBlank(Ref<System::String> text);
    // Whether the localization shows the language already: a scene that starts in it again does
    // not log the saved or system language it takes, so the log tells the language's changes.
    bool IsInUse(Ref<System::String> name);
    // The text form of the device's system language (its enumeration name).
    static Ref<System::String> SystemLanguageName(int32_t language);
    MIREL_METHOD(ChooseInitialLanguage)
    MIREL_METHOD(TrySetLanguage)
    MIREL_METHOD(MapLanguageCode)
    MIREL_METHOD(IsBlank)
    MIREL_METHOD(IsInUse)
    MIREL_METHOD(SystemLanguageName)

    // The overlay's immediate-mode button: draws the text in the rectangle and answers whether it
    // was pressed in this pass.
    using ChooserButton = std::function<bool(const MirelEngine::Rect&, Ref<System::String>)>;
    // The overlay's language page: one row per table of the localization, in the order it holds
    // them, each a button with the language name; a pressed one selects its language, and every
    // text shows it before the call returns. Answers the cursor below the last row. The scripting API has no immediate-mode button yet, so the
    // overlay passes its own.
    LayoutCursor DrawChooser(LayoutCursor cursor, const ChooserButton& button);

    // Two steps: the localization, then (once it is injected) ChooseInitialLanguage.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Levels
