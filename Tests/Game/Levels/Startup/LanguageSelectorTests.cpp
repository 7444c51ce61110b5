// The language selection at scene start, its code map and its debug page, on language tables the
// suite writes and on the content's own tables.
#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Framework/Utilities/Data/LanguageTableLoader.h"
#include "Game/UI/Text/LanguageSelector.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace language_selector_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Levels::LanguageSelector;
using SR::Ref;
using Tarnwell::LanguageTableEntry;
using Tarnwell::LanguageTableLoader;

// A null pointer becomes a null reference, not an empty string. The case tables below rely on this
// to tell "no value" (nullptr) from an empty or blank text.
Ref<System::String> Text(const char* text)
{
    return text ? Ref<System::String>(System::String::New(text)) : Ref<System::String>();
}

// A null reference reads as "<null>", so an expectation on a text that was never set fails with a
// readable value instead of dereferencing null.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

// Binary mode keeps the content's bytes as they are, line endings included. A file that can't be
// opened yields an empty string without an error here, so it only shows later, as wrong label
// texts in the test that uses it.
std::string ContentFile(const char* name)
{
    std::string path = MIREL_CONTENT_DIR;
    path += '/';
    path += name;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A log line's text (through a stream: GCC 12 misreads a concatenation of constants here).
std::string Joined(const char* line, const char* text)
{
    std::ostringstream out;
    out << line << text;
    return out.str();
}

// The helpers share one pattern: build the object inactive, add the script, set its fields, then
// activate it. Loader comes first, because selectors and labels are attached as children of the
// loader's object. TakeLog, used by the tests, empties the log it returns, so each call covers
// only what was written since the one before.
class LanguageSelectorTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void TearDown() override
    {
        // The text assets are native objects made by Loader, not game objects, so the fixture
        // destroys them itself, before the base class tears down.
        for (InstanceID id : m_Assets)
        {
            // Looking up the id instead of keeping a pointer lets an asset that is already gone be
            // skipped.
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        }
        FrameworkTest::TearDown();
    }

    // A started loader of the tables (language key, table text), in order.
    Ref<LanguageTableLoader> Loader(const std::vector<std::pair<const char*, std::string>>& tables)
    {
        Ref<ME::GameObject> host = MakeGameObject("Languages");
        // The host stays inactive until the entries are filled, so the loader doesn't start on a
        // missing or partly filled table list.
        host->SetActive(false);
        Ref<LanguageTableLoader> loader = AddScript<LanguageTableLoader>(host);
        // No tables gives an array of length zero, not a null array; the fallback test uses that
        // for its loader without tables.
        loader->entries = LanguageTableLoader::EntryArray::New(static_cast<int32_t>(tables.size()));
        for (size_t i = 0; i < tables.size(); ++i)
        {
            auto* native = static_cast<::TextAsset*>(
                ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            native->SetName(tables[i].first);
            // The text is passed with its length, so it isn't cut at a zero byte.
            native->SetScriptText(core::string(tables[i].second.data(), tables[i].second.size()));
            m_Assets.push_back(native->GetInstanceID());
            Ref<LanguageTableEntry> entry = SR::New<LanguageTableEntry>();
            entry->key = Text(tables[i].first);
            entry->asset = Ref<ME::TextAsset>::FromObject(ObjectToScriptingObject(native));
            (*loader->entries)[static_cast<int32_t>(i)] = entry;
        }
        host->SetActive(true);
        Frame();
        return loader;
    }

    // A selector under the loader, its fields set by the caller before it starts on the next frame.
    Ref<LanguageSelector> Selector(const Ref<LanguageTableLoader>& loader, bool start = true)
    {
        // Being a child of the loader's object is the only link to the loader set up here; no
        // field of the selector is given one.
        Ref<ME::GameObject> host = MakeGameObject("Selector", loader->get_gameObject());
        host->SetActive(false);
        Ref<LanguageSelector> selector = AddScript<LanguageSelector>(host);
        // Off by default so that results don't depend on the language of the machine running the
        // tests. Tests that want the system language switch it back on.
        selector->useSystemLanguage = false;
        // With start false the host is left inactive: the caller sets the remaining fields and
        // then calls Start, so the choice made at start sees them.
        if (start)
            Start(selector);
        return selector;
    }

    void Start(const Ref<LanguageSelector>& selector)
    {
        // Activation alone isn't enough: the selector starts on the next frame, so one frame is
        // run before the caller looks at the result.
        selector->get_gameObject()->SetActive(true);
        Frame();
    }

    // Puts the text element and the localizing script on one object and returns the element, so
    // tests read what is actually displayed. The key is set before activation, so the script never
    // comes up without one.
    Ref<ME::UI::Text> Label(const Ref<LanguageTableLoader>& loader, const char* key)
    {
        Ref<ME::GameObject> holder = MakeGameObject(key, loader->get_gameObject());
        holder->SetActive(false);
        Ref<ME::UI::Text> element = AddScript<ME::UI::Text>(holder);
        AddScript<Game::LocalizedText>(holder)->key = Text(key);
        holder->SetActive(true);
        return element;
    }

    std::vector<InstanceID> m_Assets;
};

TEST_F(LanguageSelectorTest, LanguageSelectorMapsCodesToTableNames)
{
    struct Case
    {
        const char* code;
        // Passed on as the second argument; it decides how the region of a Chinese code is read.
        // With true, "ZH-Hant" gives "zh-hant" and "zh-tw" gives "zh-hans"; with false, "zh-TW"
        // gives "zh-hant" and "zh-hant" gives "zh-hans".
        bool saved;
        const char* name;
        bool logged;
    };
    // The first two letters pick the language, in any case and with either separator: "fr_CA"
    // gives "fr". An empty code stays empty and logs nothing, while "xx-YY" and the too short "e"
    // give the default language and log the code as it was passed in.
    const Case cases[] = {
        {"", true, "", false},
        {"EN", true, "en", false},
        {"de-AT", false, "de", false},
        {"fr_CA", true, "fr", false},
        // The region is what follows the third character: none for three characters.
        {"zh-", true, "zh-hans", false},
        {"zh-", false, "zh-hans", false},
        {"ZH-Hant", true, "zh-hant", false},
        {"zh-hant", false, "zh-hans", false},
        {"zh-TW", false, "zh-hant", false},
        {"zh-tw", true, "zh-hans", false},
        // Two codes of one language.
        {"nb", true, "no", false},
        {"no-NO", false, "no", false},
        {"ja", true, "ja", false},
        {"nl-BE", true, "nl", false},
        {"xx-YY", true, LanguageSelector::kDefaultLanguage, true},
        {"e", false, LanguageSelector::kDefaultLanguage, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf8(LanguageSelector::MapLanguageCode(Text(c.code), c.saved)), c.name) << c.code << c.saved;
        // The log is taken once per case, after the mapping, so a line from an earlier code can't
        // be counted for this one.
        EXPECT_EQ(CountOf(TakeLog(), Joined(LanguageSelector::kUnknownCodeLine, c.code)), c.logged ? 1u : 0u)
            << c.code;
    }
    // Null stays null, unlike the empty code above, which comes back as an empty string.
    EXPECT_TRUE(LanguageSelector::MapLanguageCode(nullptr, true).IsNull());
}

TEST_F(LanguageSelectorTest, LanguageSelectorBlankTextsAndSystemLanguageNames)
{
    // Only null, empty and all-whitespace texts are blank; " de " has letters between its spaces
    // and so counts as a value.
    const std::pair<const char*, bool> blanks[] = {
        {nullptr, true}, {"", true}, {"   ", true}, {" \t\r\n", true}, {" de ", false}, {"x", false}};
    for (const auto& [text, blank] : blanks)
        EXPECT_EQ(LanguageSelector::IsBlank(Text(text)), blank) << (text ? text : "null");
    // The last two values are numbers outside the named languages, one below and one above; both
    // must give "Unknown" rather than index past the names.
    const std::pair<ME::SystemLanguage, const char*> names[] = {
        {ME::SystemLanguage::Afrikaans, "Afrikaans"},
        {ME::SystemLanguage::English, "English"},
        {ME::SystemLanguage::German, "German"},
        {ME::SystemLanguage::ChineseTraditional, "ChineseTraditional"},
        {ME::SystemLanguage::Unknown, "Unknown"},
        {ME::SystemLanguage(-1), "Unknown"},
        {ME::SystemLanguage(43), "Unknown"},
    };
    for (const auto& [language, name] : names)
        EXPECT_EQ(Utf8(LanguageSelector::SystemLanguageName(static_cast<int32_t>(language))), name) << name;
}

// Forced, saved, system and default languages in that order, the first one held winning; a blank
// forced language and an unknown saved code are passed over.
TEST_F(LanguageSelectorTest, LanguageSelectorTakesTheFirstLanguageTheLocalizationHolds)
{
    // Worked out at run time, because the system language differs between machines. A table of
    // exactly this name is loaded below, so the system step finds one wherever the test runs.
    const std::string systemName =
        Utf8(LanguageSelector::SystemLanguageName(static_cast<int32_t>(ME::Application::get_systemLanguage())));
    Ref<LanguageTableLoader> loader = Loader({{"en", "Hi\tHello\r\n"},
                                              {"de", "Hi\tHallo\r\n"},
                                              {"no", "Hi\tHei\r\n"},
                                              {systemName.c_str(), "Hi\tSystem\r\n"},
                                              {"reset", "Hi\tReset\r\n"}});
    Ref<LanguageSelector> selector = Selector(loader);
    EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), "en") << "the default language at start";
    struct Case
    {
        const char* forced;
        const char* saved;
        bool useSaved;
        bool useSystem;
        const char* defaultLanguage;
        const char* chosen;
    };
    // Two rows trace the order. Forced "fr" has no table and the other sources are off, so the
    // default "de" is taken. Saved "xx" is mapped to "en", which is held, so it wins over both the
    // system language and the default "de". The last row has nothing but a blank default and still
    // ends at "en".
    const Case cases[] = {
        {"de", "nb", true, true, "en", "de"},
        {"   ", "nb", true, true, "en", "no"},
        {"fr", nullptr, false, false, "de", "de"},
        {nullptr, "de-CH", true, false, "en", "de"},
        {nullptr, "de-CH", false, false, "no", "no"},
        {nullptr, "xx", true, false, "de", "en"},
        {nullptr, "xx", true, true, "de", "en"},
        {nullptr, nullptr, true, true, "de", systemName.c_str()},
        {nullptr, nullptr, false, false, "  ", "en"},
    };
    for (const Case& c : cases)
    {
        // One started selector serves all cases: its fields are rewritten and the choice is called
        // directly, without a new scene start.
        selector->forcedLanguage = Text(c.forced);
        selector->useSavedLanguage = c.useSaved;
        selector->useSystemLanguage = c.useSystem;
        selector->defaultLanguage = Text(c.defaultLanguage);
        // A null saved code removes the preference, so the value of the previous case can't leak
        // into this one.
        if (c.saved)
            ME::PlayerPrefs::SetString(Text(LanguageSelector::kSavedLanguageKey), Text(c.saved));
        else
            ME::PlayerPrefs::DeleteKey(Text(LanguageSelector::kSavedLanguageKey));
        // Moves to a table that no case expects. Without it, two neighbouring cases that both
        // expect "de" would let the second pass even if the choice did nothing.
        ASSERT_TRUE(loader->Load(Text("reset")));
        EXPECT_TRUE(selector->ChooseInitialLanguage());
        EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), c.chosen)
            << (c.forced ? c.forced : "-") << " " << (c.saved ? c.saved : "-") << " " << c.useSystem;
        TakeLog();
    }
}

TEST_F(LanguageSelectorTest, LanguageSelectorLogsWhatItTriesAndRefuses)
{
    Ref<LanguageTableLoader> loader = Loader({{"en", "Hi\tHello\r\n"}});
    // Left unstarted, since the lines checked below are written during the start and depend on the
    // fields set first.
    Ref<LanguageSelector> selector = Selector(loader, false);
    selector->forcedLanguage = Text("fr");
    selector->useSavedLanguage = true;
    ME::PlayerPrefs::SetString(Text(LanguageSelector::kSavedLanguageKey), Text("xx"));
    Start(selector);
    const std::string log = TakeLog();
    // Each source leaves its own line: forced "fr" is refused for lack of a table, saved "xx" is
    // reported as unknown, and the "en" it is mapped to is then logged as the saved language
    // taken.
    EXPECT_EQ(CountOf(log, Joined(LanguageSelector::kNoTableWarning, "fr")), 1u) << log;
    EXPECT_EQ(CountOf(log, Joined(LanguageSelector::kUnknownCodeLine, "xx")), 1u) << log;
    EXPECT_EQ(CountOf(log, Joined(LanguageSelector::kSavedLanguageLine, "en")), 1u) << log;
    EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), "en");
}

// Every scene start runs a selector again: the saved language's line comes only when the language
// it takes is not the one shown already, the first start of the session and a change.
TEST_F(LanguageSelectorTest, LanguageSelectorLogsTheSavedLanguageOnlyWhenItChanges)
{
    Ref<LanguageTableLoader> loader = Loader({{"en", "Hi\tHello\r\n"}, {"de", "Hi\tHallo\r\n"}});
    // The loader lives through all starts and keeps its current language, so the order of the rows
    // matters: "de-AT" logs nothing because it maps to the "de" already shown.
    const struct
    {
        const char* saved;
        bool logged;
    } starts[] = {{"de", true}, {"de", false}, {"de-AT", false}, {"en", true}, {"en", false}};
    for (const auto& start : starts)
    {
        ME::PlayerPrefs::SetString(Text(LanguageSelector::kSavedLanguageKey), Text(start.saved));
        Ref<LanguageSelector> selector = Selector(loader, false);
        selector->useSavedLanguage = true;
        Start(selector);
        const std::string log = TakeLog();
        // The expected table name is the code's first two letters, "de" for "de-AT". That holds
        // for the codes listed here, but not for Chinese ones, whose tables have longer names.
        const std::string language = std::string(start.saved).substr(0, 2);
        // Counted without a language after it, so a saved-language line naming the wrong language
        // would be caught too.
        EXPECT_EQ(CountOf(log, LanguageSelector::kSavedLanguageLine), start.logged ? 1u : 0u) << start.saved << log;
        EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), language);
    }
}

// None of the languages asked for is held: the first table is taken, never none; without any
// table nothing is chosen and the texts show their keys.
TEST_F(LanguageSelectorTest, LanguageSelectorFallsBackToTheFirstTableAndWithoutTablesShowsKeys)
{
    Ref<LanguageTableLoader> loader = Loader({{"de", "Hi\tHallo\r\n"}, {"fr", "Hi\tSalut\r\n"}});
    // Made before the selector starts, so the language chosen has to reach a text that already
    // exists.
    Ref<ME::UI::Text> label = Label(loader, "Hi");
    Ref<LanguageSelector> selector = Selector(loader, false);
    // The system language is asked for by its full name, such as "German", which matches neither
    // "de" nor "fr". The default "xx" fails as well, which leaves the first entry, "de".
    selector->useSystemLanguage = true;
    selector->defaultLanguage = Text("xx");
    Start(selector);
    EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), "de");
    EXPECT_EQ(Utf8(label->get_text()), "Hallo");
    EXPECT_EQ(CountOf(TakeLog(), Joined(LanguageSelector::kFirstTableWarning, "de")), 1u);

    Ref<LanguageTableLoader> empty = Loader({});
    Ref<ME::UI::Text> keyLabel = Label(empty, "Hi");
    Ref<LanguageSelector> none = Selector(empty, false);
    none->useSystemLanguage = true;
    Start(none);
    // The start has already made this choice once; the direct call is there for its return value.
    EXPECT_FALSE(none->ChooseInitialLanguage());
    EXPECT_TRUE(empty->get_CurrentTable().IsNull());
    EXPECT_EQ(Utf8(keyLabel->get_text()), "Hi");
    int rows = 0;
    // The callback would report every row as pressed, yet with no tables it must not be called at
    // all, and the cursor must come back at the y it was given.
    const Game::LayoutCursor after = none->DrawChooser({0.0f, 5.0f, 100.0f}, [&](const ME::Rect&, auto) {
        ++rows;
        return true;
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(after.y, 5.0f);
}

// The debug page lists the tables in their order, one row each at the overlay's scale, and a
// pressed row switches the language: every visible label shows it in the same frame.
TEST_F(LanguageSelectorTest, LanguageSelectorChooserRowsSwitchEveryLabelAtOnce)
{
    Ref<LanguageTableLoader> loader =
        Loader({{"en", ContentFile("language-en.txt")}, {"de", ContentFile("language-de.txt")}});
    Ref<LanguageSelector> selector = Selector(loader);
    ASSERT_EQ(Utf8(loader->get_CurrentLanguage()), "en");
    // "Missing" is in neither content table, so its label shows the key in both languages. "Quote"
    // and "TwoLines" cover quotation marks and a line break inside a text.
    const char* keys[] = {"Play", "Hello", "Quote", "TwoLines", "Settings", "Missing"};
    Mirel::ScriptRuntime::TracedVector<Ref<ME::UI::Text>> labels;
    for (const char* key : keys)
        labels.push_back(Label(loader, key));
    Frame();
    auto shown = [&] {
        std::string all;
        for (const Ref<ME::UI::Text>& label : labels)
            all += Utf8(label->get_text()) + "|";
        return all;
    };
    EXPECT_EQ(shown(), "Play|Say hi|He said \"go\"|First line\nsecond line|Settings|Missing|");
    Ref<ME::GameObject> overlayHost = MakeGameObject("Overlay");
    // The overlay isn't handed to the selector, so it has to exist before the chooser is drawn for
    // its scale to take effect.
    AddScript<Game::DebugOverlay>(overlayHost)->scaleFactor = 2.0f;
    std::vector<std::string> rows;
    // The callback stands in for drawing a button: it gets the row's rectangle and the table's
    // name and returns whether the row was pressed. Here it records both rows and presses only
    // "de".
    const Game::LayoutCursor after =
        selector->DrawChooser({10.0f, 4.0f, 200.0f}, [&](const ME::Rect& row, Ref<System::String> name) {
            std::ostringstream out;
            out << Utf8(name) << "@" << row.RectGetX() << "," << row.RectGetY() << "," << row.RectGetWidth() << ","
                << row.RectGetHeight();
            rows.push_back(out.str());
            return Utf8(name) == "de";
        });
    // At scale 2 a row is 60 high, so from y 4 the second row starts at 64 and the cursor ends at
    // 124. The x and width are taken from the cursor unscaled.
    EXPECT_EQ(rows, (std::vector<std::string>{"en@10,4,200,60", "de@10,64,200,60"}));
    EXPECT_EQ(after.y, 124.0f);
    EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), "de");
    // No frame is run between the press and this check; adding one would hide a label that updates
    // late.
    EXPECT_EQ(shown(), "Spielen|Sag hallo|Er sagte \"los\"|Erste Zeile\nzweite Zeile|Einstellungen|Missing|")
        << "in the frame of the switch";
    // Taken only once, at the end, so that it holds the lookups in both languages; taking the log
    // earlier would lose the line of the English table.
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "has no text of key \"Missing\""), 2u) << "one per table: " << log;
}

} // namespace
} // namespace language_selector_tests
