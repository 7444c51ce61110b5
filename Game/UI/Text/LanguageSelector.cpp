/*
 * Chooses the language that the localization loads at start-up and draws a chooser for changing it
 * later. The dependency routine injects the localization service first and then tries the forced
 * language, the saved one, the system's, the default and at last the first table held. The first
 * candidate that loads ends the search, and one that has no table or fails to load hands over to
 * the next. The saved and system steps can each be switched off by a field.
 */
#include "Game/UI/Text/LanguageSelector.h"

#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <array>
#include <iterator>
#include <string_view>

namespace Game::Levels
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void LogInfo(const char* line, Ref<System::String> text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::Concat(Literal(line), text).Get()));
}

void LogWarning(const char* line, Ref<System::String> text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::Concat(Literal(line), text).Get()));
}

// The language of each code in the map, by its index. Chinese (index 3) has two tables, told
// apart by the code's region; two codes of Norwegian share one table.
struct CodeEntry
{
    // Lower case, as it is compared with the first two units of a lowered code.
    std::u16string_view code;
    // The position in kLanguageNames, so the order of that table must not change on its own.
    int32_t index;
};
constexpr CodeEntry kLanguageCodes[] = {
    {u"en", 0}, {u"de", 1}, {u"fr", 2}, {u"zh", 3}, {u"es", 4}, {u"it", 5},  {u"nb", 6},
    {u"no", 7}, {u"ja", 8}, {u"ko", 9}, {u"ru", 10}, {u"pt", 11}, {u"nl", 12},
};
// The slot at this index in kLanguageNames is null; MapLanguageCode returns a Chinese name before
// it would read it.
constexpr int32_t kChineseIndex = 3;
constexpr const char* kLanguageNames[] = {
    LanguageSelector::kDefaultLanguage, "de", "fr", nullptr, "es", "it", "no", "no", "ja", "ko", "ru", "pt", "nl",
};
static_assert(std::size(kLanguageCodes) == 13 && std::size(kLanguageNames) == 13);
constexpr const char* kTraditionalChinese = "zh-hant";
constexpr const char* kSimplifiedChinese = "zh-hans";
// The region of Traditional Chinese: the game saves script subtags, the system reports regions.
constexpr std::u16string_view kSavedTraditionalRegion = u"hant";
constexpr std::u16string_view kTraditionalRegion = u"tw";

// The system language's names by their value.
constexpr const char* kSystemLanguageNames[] = {
    "Afrikaans", "Arabic",    "Basque",     "Belarusian", "Bulgarian",     "Catalan",   "Chinese",
    "Czech",     "Danish",    "Dutch",      "English",    "Estonian",      "Faroese",   "Finnish",
    "French",    "German",    "Greek",      "Hebrew",     "Hungarian",     "Icelandic", "Indonesian",
    "Italian",   "Japanese",  "Korean",     "Latvian",    "Lithuanian",    "Norwegian", "Polish",
    "Portuguese", "Romanian", "Russian",    "SerboCroatian", "Slovak",     "Slovenian", "Spanish",
    "Swedish",   "Thai",      "Turkish",    "Ukrainian",  "Vietnamese",    "ChineseSimplified",
    "ChineseTraditional", "Unknown",
};
// Unknown must be the last value: the 43 names fit only if it is 42, so a name added or dropped on
// one side stops the build.
static_assert(std::size(kSystemLanguageNames) == static_cast<size_t>(ME::SystemLanguage::Unknown) + 1);

// The view points into the string's own characters: the string must outlive it, and the caller
// must keep the range within its length.
std::u16string_view Units(const Ref<System::String>& text, int32_t start, int32_t length)
{
    return std::u16string_view(&text->m_FirstChar + start, static_cast<size_t>(length));
}

Ref<System::Collections::IEnumerator> LanguageSelectorStart(Ref<LanguageSelector> selector)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    // The choice has to wait for this step, because TrySetLanguage throws while localization is
    // null.
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Inject<LocalizationService>(Ref<Behaviour>(selector.Get()), selector->localization));
    selector->ChooseInitialLanguage();
}
} // namespace

LanguageSelector::LanguageSelector()
    : InjectableBehaviour()
{
    defaultLanguage = Literal(kDefaultLanguage);
}

bool LanguageSelector::IsBlank(Ref<System::String> text)
{
    // Trimming makes a text of nothing but spaces count as blank too.
    return text.IsNull() || text->Trim()->m_Length == 0;
}

Ref<System::String> LanguageSelector::SystemLanguageName(int32_t language)
{
    // A value outside the table, such as -1 or 43, takes the name at index 42, Unknown, instead of
    // reading past the ends.
    if (language < 0 || language >= static_cast<int32_t>(std::size(kSystemLanguageNames)))
        language = static_cast<int32_t>(ME::SystemLanguage::Unknown);
    return Literal(kSystemLanguageNames[language]);
}

// Turns a language code into a table name: "pt-BR" is lowered, splits into pt and br, matches
// index 11 and gives "pt". A null or empty code comes back as it is, which ChooseInitialLanguage
// takes as no saved language. An unknown code such as "sv" gives the default language, so after a
// saved code of that kind the default is tried before the system language.
Ref<System::String> LanguageSelector::MapLanguageCode(Ref<System::String> code, bool savedCode)
{
    if (System::String::IsNullOrEmpty(code))
        return code;
    Ref<System::String> lower = code->ToLowerInvariant();
    const int32_t length = lower->m_Length;
    // The code has at least one unit here; a single letter is kept as it is and matches no entry.
    const std::u16string_view language = Units(lower, 0, length < 2 ? length : 2);
    // Skips two letters and one separator, whichever character that is: "zh-hant" leaves "hant"
    // and "zh_tw" leaves "tw". Three units or fewer leave no region.
    const std::u16string_view region = length > 3 ? Units(lower, 3, length - 3) : std::u16string_view();
    for (const CodeEntry& entry : kLanguageCodes)
    {
        if (entry.code != language)
            continue;
        if (entry.index == kChineseIndex)
        {
            // The whole rest of the code is compared: a saved "zh-Hant" gives zh-hant, and any
            // other rest, or none, gives zh-hans.
            const bool traditional = region == (savedCode ? kSavedTraditionalRegion : kTraditionalRegion);
            return Literal(traditional ? kTraditionalChinese : kSimplifiedChinese);
        }
        return Literal(kLanguageNames[entry.index]);
    }
    LogInfo(kUnknownCodeLine, code);
    return Literal(kDefaultLanguage);
}

bool LanguageSelector::TrySetLanguage(Ref<System::String> name)
{
    if (localization.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    // Looked up before loading, so that a missing table is warned about by name.
    if (localization->FindLanguage(name).IsNull())
    {
        LogWarning(kNoTableWarning, name);
        return false;
    }
    return localization->Load(name);
}

bool LanguageSelector::IsInUse(Ref<System::String> name)
{
    // An equal name is not enough: without a current table no language counts as in use.
    return !localization.IsNull() && !localization->get_CurrentTable().IsNull() &&
           System::String::Equals(localization->get_CurrentLanguage(), name);
}

bool LanguageSelector::ChooseInitialLanguage()
{
    if (!IsBlank(forcedLanguage) && TrySetLanguage(forcedLanguage))
        return true;
    if (useSavedLanguage)
    {
        Ref<System::String> code = ME::PlayerPrefs::GetString(Literal(kSavedLanguageKey), Literal(""));
        Ref<System::String> name = MapLanguageCode(code, true);
        if (!System::String::IsNullOrEmpty(name))
        {
            // Only the log line depends on this test; TrySetLanguage runs either way.
            if (!IsInUse(name))
                LogInfo(kSavedLanguageLine, name);
            if (TrySetLanguage(name))
                return true;
        }
    }
    if (useSystemLanguage)
    {
        Ref<System::String> name = SystemLanguageName(static_cast<int32_t>(ME::Application::get_systemLanguage()));
        if (!IsInUse(name))
            LogInfo(kSystemLanguageLine, name);
        if (TrySetLanguage(name))
            return true;
    }
    // A blank default is replaced by the built-in one, so the lookup always gets a name.
    if (TrySetLanguage(IsBlank(defaultLanguage) ? Literal(kDefaultLanguage) : defaultLanguage))
        return true;
    // Better any language than keys on every screen: the first table the localization holds. With
    // no table at all nothing is chosen, and the texts show their keys.
    Ref<LocalizationService::TableList> tables = localization->get_Languages();
    if (tables->get_Count() == 0)
        return false;
    Ref<System::String> first = tables->get_Item(0)->name;
    LogWarning(kFirstTableWarning, first);
    // Goes straight to Load, as a name taken from the list of tables needs no lookup.
    return localization->Load(first);
}

LayoutCursor LanguageSelector::DrawChooser(LayoutCursor cursor, const ChooserButton& button)
{
    if (localization.IsNull())
        return cursor;
    Ref<LocalizationService::TableList> tables = localization->get_Languages();
    for (int32_t i = 0; i < tables->get_Count(); ++i)
    {
        Ref<System::String> name = tables->get_Item(i)->name;
        const ME::Rect row = DebugOverlay::NextRow(cursor);
        // The order matters: Load runs only for a row whose button returns true, and the refresh
        // only after a load that succeeded. Without a button function the rows are still taken,
        // but no language changes.
        if (button && button(row, name) && localization->Load(name))
        {
            // The overlay draws after the frame's updates have drained the texts' refreshes: the
            // texts refresh now, so that the frame that shows the press shows the new language.
            Tarnwell::DeferredCallQueue::Drain();
        }
    }
    return cursor;
}

Ref<Tarnwell::DependencySet> LanguageSelector::DeclareDependencies()
{
    // The set is the routine itself: stepping through it carries out the injection and then the
    // choice of language.
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&LanguageSelectorStart>(Ref<LanguageSelector>(this)).GetObject());
}

} // namespace Game::Levels
