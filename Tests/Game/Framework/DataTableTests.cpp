/*
 * Feeds CSV and tab-separated language texts to their readers and loaders, then checks the rows,
 * lookups and log messages that come out. Small helpers turn C++ strings into managed strings,
 * byte arrays and text assets, and the fixture destroys the native assets after each test. Loaders
 * are put on inactive objects, filled, and then activated so that start-up reads the finished
 * fields. Because TakeLog also empties the log, each call covers what was logged since the one
 * before. Later tests follow a key from the language table through the loader to a text on screen.
 */
#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Framework/Utilities/Data/LanguageTableLoader.h"
#include "Game/Levels/Records/LevelService.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Misc/TextAsset.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace data_table_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::CsvReader;
using Tarnwell::CsvTableLoader;
using Tarnwell::LanguageTableEntry;
using Tarnwell::LanguageTableLoader;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

std::string Utf8(const Ref<System::String>& text)
{
    // A null string shows as "<null>", so it cannot be mistaken for an empty one in an expected
    // text.
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

// Copies byte for byte, so a byte-order mark, line ends and UTF-8 sequences reach the reader
// unchanged.
Ref<CsvReader::ByteArray> Bytes(const std::string& text)
{
    Ref<CsvReader::ByteArray> bytes = CsvReader::ByteArray::New(static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>(text[i]);
    return bytes;
}

// Every record of the text as "field|field;" by the given header names, or the failure's message.
std::string ReadAll(const std::string& text, const std::vector<const char*>& names)
{
    // The collected text lives inside the try block, so an error in a later record discards the
    // earlier ones and the message alone is returned.
    try
    {
        Ref<CsvReader> reader = CsvReader::FromUtf8(Bytes(text));
        std::string out;
        // A text without even a header is told apart from a header without records, which would
        // give an empty result.
        if (!reader->ReadHeader())
            return "<empty>";
        while (reader->Read())
        {
            for (size_t i = 0; i < names.size(); ++i)
                out += (i ? "|" : "") + Utf8(reader->GetField(names[i]));
            out += ";";
        }
        return out;
    }
    catch (const SR::ManagedException& raised)
    {
        return "error: " + Utf8(raised.GetException()->get_Message());
    }
}

class DataTableTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void TearDown() override
    {
        // Assets are remembered by instance ID and looked up again, so one that is already gone is
        // skipped instead of destroyed twice. They go before the base class takes the environment
        // down.
        for (InstanceID id : m_Assets)
        {
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        }
        FrameworkTest::TearDown();
    }

    Ref<MirelEngine::TextAsset> Asset(const char* name, const std::string& text)
    {
        // Makes the native asset directly, names it and fills it; the name is what the loaders
        // quote in their errors. The ID is stored for TearDown, and the caller gets the scripting
        // object that wraps the native one.
        auto* native = static_cast<::TextAsset*>(
            ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        native->SetName(name);
        native->SetScriptText(core::string(text.data(), text.size()));
        m_Assets.push_back(native->GetInstanceID());
        return Ref<MirelEngine::TextAsset>::FromObject(ObjectToScriptingObject(native));
    }

    Ref<LanguageTableEntry> Entry(const char* key, Ref<MirelEngine::TextAsset> asset)
    {
        Ref<LanguageTableEntry> entry = SR::New<LanguageTableEntry>();
        // A null key or asset is passed on as null, so that tests can build incomplete entries.
        entry->key = key ? Text(key) : nullptr;
        entry->asset = asset;
        return entry;
    }

    // A loader on an inactive object, so that its entries are set before its start-up runs.
    Ref<LanguageTableLoader> Loader(Mirel::ScriptRuntime::TracedVector<Ref<LanguageTableEntry>> entries, bool start = true)
    {
        Ref<MirelEngine::GameObject> host = MakeGameObject("Languages");
        host->SetActive(false);
        Ref<LanguageTableLoader> loader = AddScript<LanguageTableLoader>(host);
        loader->entries = LanguageTableLoader::EntryArray::New(static_cast<int32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            (*loader->entries)[static_cast<int32_t>(i)] = entries[i];
        // Activating the host and running one frame lets the start-up load the tables. With start
        // false the loader stays untouched, for tests that call it before its start-up.
        if (start)
        {
            host->SetActive(true);
            Frame();
        }
        return loader;
    }

    static std::string Value(Ref<Game::LanguageTable> table, const char* key)
    {
        Ref<System::String> value;
        // The key is looked up in the table's entries as given, without trimming or lower-casing,
        // so tests pass the stored form. A missing table and a missing key both give "<missing>".
        if (table.IsNull() || !table->entries->TryGetValue(Text(key), value))
            return "<missing>";
        return Utf8(value);
    }

    std::vector<InstanceID> m_Assets;
};

TEST_F(DataTableTest, CsvReaderFollowsRfc4180)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string expected;
    };
    const std::vector<const char*> names = {"a", "b"};
    const Case cases[] = {
        {"CR LF records", "a,b\r\n1,2\r\n3,4\r\n", "1|2;3|4;"},
        {"LF records, no final line end", "a,b\n1,2\n3,4", "1|2;3|4;"},
        {"lone CR records", "a,b\r1,2\r3,4", "1|2;3|4;"},
        {"blank lines are no records", "a,b\r\n\r\n1,2\n\n\n3,4\n\n", "1|2;3|4;"},
        {"quoted comma, line end and doubled quotes", "a,b\n\"x,y\",\"say \"\"hi\"\"\r\nnow\"\n",
         "x,y|say \"hi\"\r\nnow;"},
        {"empty fields", "a,b\n,\n\"\",x\n", "|;|x;"},
        {"a short record lacks its last fields", "a,b\n1\n", "1|;"},
        {"columns by header name, not position", "b,a\n1,2\n", "2|1;"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "a,b\n\xC3\xA9t\xC3\xA9,\xE2\x82\xAC\n", "\xC3\xA9t\xC3\xA9|\xE2\x82\xAC;"},
        {"no records", "", "<empty>"},
        {"unclosed quote", "a,b\n1,\"2\n", "error: CSV quoted field is not closed on line 2"},
        {"text after a closing quote", "a,b\n\"1\"x,2\n", "error: CSV field has text after its closing quote on line 2"},
        {"quote in an unquoted field", "a,b\n1,2\"\n", "error: CSV field has a quote but is not quoted on line 2"},
        {"a header name twice", "a,a\n1,2\n", "error: CSV header names \"a\" twice on line 1"},
        {"a name the header lacks", "a,c\n1,2\n", "error: CSV header has no field \"b\" (line 2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.text, names), c.expected) << c.what;
}

TEST_F(DataTableTest, CsvNumbersAndBoolsAreInvariantAndChecked)
{
    struct Case
    {
        const char* field;
        std::string expected;
    };
    const Case cases[] = {
        {" 42 ", "42"}, {"-2147483648", "-2147483648"}, {"+7", "7"}, {"2147483648", "error"},
        {"1.5", "error"}, {"", "error"}, {"true", "bool 1"}, {"FALSE", "bool 0"}, {"1", "bool 1"}, {"yes", "error"},
    };
    for (const Case& c : cases)
    {
        // The field is quoted so that the blanks of " 42 " are part of it and the number reader
        // itself has to deal with them.
        Ref<CsvReader> reader = CsvReader::FromUtf8(Bytes(std::string("v\n\"") + c.field + "\"\n"));
        ASSERT_TRUE(reader->ReadHeader());
        ASSERT_TRUE(reader->Read());
        std::string got;
        try
        {
            // The expected text picks the reader: one that begins with "bool" calls GetBoolean and
            // the rest, the error cases included, call GetInt32. So "1" is tried as a bool and
            // "2147483648" as an integer that does not fit.
            got = c.expected.rfind("bool", 0) == 0 ? "bool " + std::to_string(reader->GetBoolean("v"))
                                                   : std::to_string(reader->GetInt32("v"));
        }
        catch (const SR::ManagedException& raised)
        {
            EXPECT_TRUE(Contains(Utf8(raised.GetException()->get_Message()), "\"v\" on line 2")) << c.field;
            got = "error";
        }
        EXPECT_EQ(got, c.expected) << c.field;
    }
}

TEST_F(DataTableTest, ABrokenCsvTableIsNamedAndTheOthersLoad)
{
    Ref<MirelEngine::GameObject> host = MakeGameObject("Tables");
    // Kept inactive until the tables are assigned, since activation starts the loading.
    host->SetActive(false);
    Ref<CsvTableLoader> loader = AddScript<CsvTableLoader>(host);
    loader->levelTableA = Asset("LevelsA", "Id,World,Index,Budget\r\nBay,1,2,3000\r\nHill,1,3,4500\r\n");
    // The quoted world name holds a comma, so splitting the line at commas would shift each field
    // after it.
    loader->levelTableB = Asset("LevelsB",
                                "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                "Stars,PresetBridge,StartsDriving,AlternateStart\r\nL1,\"Bay, the first\",level1,truck,"
                                "true,false,0,3000,1,2,3,60,1,FALSE,True\r\n");
    // The second record's price breaks the CSV form: the first stays, the table's error names it.
    loader->vehicleDamageTable = Asset("VehicleDamage", "Vehicle,Morph\r\ntruck,dent\r\n");
    loader->uiTextTable = Asset("UiTexts", "Style,Colour,Size,Font,Hint,Label,Screen,Key\r\n"
                                           "plain,white,large,Bold,\"Tap, then build\",Play,menu,play\r\n");
    loader->priceTable = Asset("Prices", "Product,Price\r\nbridge,199\r\nroad,\"9\"9\r\nrope,5\r\n");
    loader->gameFlowPriceTable = Asset("FlowPrices", "Item,Price\r\nhint,99\r\n");
    host->SetActive(true);
    Frame();

    EXPECT_EQ(CountOf(TakeLog(), "Failed to read the CSV table \"Prices\": CSV field has text after its closing quote on line 3"),
              1u);
    ASSERT_EQ(loader->levelRowsA->Count(), 2);
    EXPECT_EQ(Utf8((*loader->levelRowsA)[1]->id), "Hill");
    EXPECT_EQ((*loader->levelRowsA)[1]->budget, 4500);
    ASSERT_EQ(loader->levelRowsB->Count(), 1);
    Ref<Game::LevelRowB> level = (*loader->levelRowsB)[0];
    EXPECT_EQ(Utf8(level->worldId), "Bay, the first");
    // ScoreGoal 1, FrontFlips 2, BackFlips 3 and Stars 60 arrive as score goal, stuntGoalC,
    // stuntGoalA and star count.
    EXPECT_EQ(std::to_string(level->budget) + "|" + std::to_string(level->scoreGoal) + "|" +
                  std::to_string(level->stuntGoalC) + "|" + std::to_string(level->stuntGoalA) + "|" +
                  std::to_string(level->starCount),
              "3000|1|2|3|60");
    // The flags true, false, 0, 1, FALSE and True print as 100101, which mixes digits and words in
    // different cases on purpose of one record.
    EXPECT_EQ(std::to_string(level->basicEnabled) + std::to_string(level->reinforcedEnabled) +
                  std::to_string(level->cableEnabled) + std::to_string(level->presetBridge) +
                  std::to_string(level->startsDriving) + std::to_string(level->alternateStartMode),
              "100101");
    ASSERT_EQ(loader->vehicleDamageRows->Count(), 1);
    EXPECT_EQ(Utf8((*loader->vehicleDamageRows)[0]->morph), "dent");
    ASSERT_EQ(loader->uiTextRows->Count(), 1);
    Ref<Game::UiTextRow> ui = (*loader->uiTextRows)[0];
    // The values are joined in the reverse of the header's order, so a row filled by position
    // instead of by column name would not match.
    EXPECT_EQ(Utf8(ui->key) + "|" + Utf8(ui->screen) + "|" + Utf8(ui->label) + "|" + Utf8(ui->hint) + "|" +
                  Utf8(ui->font) + "|" + Utf8(ui->size) + "|" + Utf8(ui->colour) + "|" + Utf8(ui->style),
              "play|menu|Play|Tap, then build|Bold|large|white|plain");
    ASSERT_EQ(loader->priceRows->Count(), 1);
    EXPECT_EQ((*loader->priceRows)[0]->price, 199);
    ASSERT_EQ(loader->gameFlowPriceRows->Count(), 1);
    EXPECT_EQ(Utf8((*loader->gameFlowPriceRows)[0]->item), "hint");
}

TEST_F(DataTableTest, AMissingCsvAssetIsReportedWithoutANameAndTheNextLoads)
{
    Ref<MirelEngine::GameObject> host = MakeGameObject("Tables");
    host->SetActive(false);
    Ref<CsvTableLoader> loader = AddScript<CsvTableLoader>(host);
    // The one table that is set proves that the errors for the missing ones do not end the
    // loading. With no asset there is no name to quote, so the messages carry an empty one.
    loader->gameFlowPriceTable = Asset("FlowPrices", "Item,Price\nhint,99\n");
    host->SetActive(true);
    Frame();
    // Six tables, five of them missing.
    EXPECT_EQ(CountOf(TakeLog(), "Failed to read the CSV table \"\": The CSV table's text asset is missing."), 5u);
    EXPECT_EQ(loader->gameFlowPriceRows->Count(), 1);
}

TEST_F(DataTableTest, LanguageRowsEndAtCrLfAndCellsLoseTheirQuotes)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* key;
        std::string value;
        int32_t count;
    };
    // A row ends at CR LF alone. In the first case the LF belongs to the second cell, "Hi\nBye",
    // and the cell after the next tab is ignored, which leaves one entry. In the fourth case
    // "lonely" has no second cell and is skipped, while "B" with an empty second cell counts, so
    // two entries remain. Escapes stay as a backslash and a letter at this stage.
    const Case cases[] = {
        {"LF alone is text: one row", "Hello\tHi\nBye\tCiao\n", "hello", "Hi\nBye", 1},
        {"a quoted second cell", "Hello\t\"Say hi\"\r\n", "hello", "Say hi", 1},
        {"doubled quotes become one", "Q\t\"a \"\"b\"\"\"\r\nR\tc\"\"d\r\n", "q", "a \"b\"", 2},
        {"further cells are ignored, short rows skipped", "A\tone\ttwo\r\nlonely\r\n\r\nB\t\r\n", "a", "one", 2},
        {"an empty key is skipped", "\tnothing\r\nK\tv", "k", "v", 1},
        {"values keep their escapes", "E\tline\\nnext\r\n", "e", "line\\nnext", 1},
    };
    for (const Case& c : cases)
    {
        // The table is built without a service, since parsing and looking at its entries need
        // none.
        Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(nullptr, Text("en"));
        table->Load(Text(c.text));
        EXPECT_EQ(Value(table, c.key), c.value) << c.what;
        EXPECT_EQ(table->entries->Count(), c.count) << c.what;
    }
    // Skipped rows, empty keys and extra cells are dropped silently; none of the cases may log
    // anything.
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(DataTableTest, LanguageKeysAreTrimmedLowerCasedAndKeptFirst)
{
    Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(nullptr, Text("de"));
    // " Start " is stored as "start", so the second row is a duplicate and its value is dropped in
    // favour of "Los". The key of blanks becomes empty after trimming and is still stored, whereas
    // a key that is empty from the outset is skipped.
    table->Load(Text(" Start \tLos\r\nstart\tAnfang\r\n   \tleer\r\n"));
    EXPECT_EQ(Value(table, "start"), "Los");
    EXPECT_EQ(Value(table, ""), "leer");
    const std::string log = TakeLog();
    // The white-space warnings quote the key as written, blanks included, so the faulty cell can
    // be found in the table.
    EXPECT_EQ(CountOf(log, "Language table \"de\": white space around key \" Start \""), 1u);
    EXPECT_EQ(CountOf(log, "Language table \"de\": white space around key \"   \""), 1u);
    EXPECT_EQ(CountOf(log, "Language table \"de\": duplicate key \"start\""), 1u);
}

TEST_F(DataTableTest, ALoneQuoteCellOrAnEntryWithoutAssetIsSkippedAndTheRestLoads)
{
    // Row 1 has a lone quote as its value and row 3 has one as its key. Both are reported by row
    // and skipped, so only "b" is left in the English table.
    Ref<LanguageTableLoader> loader = Loader({
        Entry("EN", Asset("English", "A\t\"\r\nB\tbee\r\n\"\tcee\r\n")),
        Entry("fr", nullptr),
        Entry("de", Asset("German", "B\tBiene\r\n")),
    });
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "Language table \"EN\": a cell of one double quote on line 1"), 1u);
    EXPECT_EQ(CountOf(log, "Language table \"EN\": a cell of one double quote on line 3"), 1u);
    EXPECT_EQ(CountOf(log, "Language \"fr\" has no text asset"), 1u);
    EXPECT_TRUE(loader->get_Loaded());
    // Language names match without regard to case in either direction: the entry "EN" answers to
    // "en", and "de" answers to "DE".
    EXPECT_EQ(Value(loader->FindLanguage(Text("en")), "b"), "bee");
    EXPECT_EQ(loader->FindLanguage(Text("en"))->entries->Count(), 1);
    EXPECT_EQ(Value(loader->FindLanguage(Text("DE")), "b"), "Biene");
    EXPECT_TRUE(loader->FindLanguage(Text("fr")).IsNull());
}

TEST_F(DataTableTest, LanguageSelectionLoadsFirstAndRefusesUnknownOrSecondTables)
{
    // Both entries name the same language once case is ignored. The first keeps its place, so "hi"
    // gives "Hello" and not "Howdy", and the second is reported.
    Ref<LanguageTableLoader> loader = Loader({Entry("en", Asset("English", "Hi\tHello\r\n")),
                                              Entry("EN", Asset("English2", "Hi\tHowdy\r\n"))},
                                             false);
    EXPECT_FALSE(loader->get_Loaded());
    // Before its start-up: loading a language loads every table first.
    EXPECT_TRUE(loader->Load(Text("En")));
    EXPECT_TRUE(loader->get_Loaded());
    EXPECT_EQ(Value(loader->get_CurrentTable(), "hi"), "Hello");
    // An unknown language makes Load answer false and logs an error; it raises nothing.
    EXPECT_FALSE(loader->Load(Text("xx")));
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "A language table of \"en\" is loaded already"), 1u);
    EXPECT_EQ(CountOf(log, "No language table of \"xx\""), 1u);
    // The start-up finds everything loaded.
    loader->get_gameObject()->SetActive(true);
    // Loading the tables a second time would report the duplicate again, so the empty log shows
    // that the start-up did not repeat it.
    Frame();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(DataTableTest, NoLanguageEntriesIsAnErrorAndLoadsOnce)
{
    Ref<LanguageTableLoader> loader = Loader({});
    EXPECT_EQ(CountOf(TakeLog(), "No language tables to load"), 1u);
    // An empty entry list also counts as loaded: the error came with the start-up, and this second
    // call adds nothing.
    loader->LoadAll();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(loader->FindLanguage(Text("en")).IsNull());
}

// The level flow's check passes without a record of the checked kind and otherwise by its flag.
TEST_F(DataTableTest, TheLevelCheckPassesWithoutARecordOrByItsFlag)
{
    Ref<Game::LevelService> levels = AddScript<Game::LevelService>(MakeGameObject("Levels"));
    levels->checkRecords = Game::LevelService::CheckRecords::New();
    levels->checkRecords->Add(Text("L1"), false);
    levels->checkRecords->Add(Text("L2"), true);
    // L1 has a record that says false and is the one case that fails. L3 has no record and the
    // null entry stands for no current level; both pass.
    const std::pair<const char*, bool> cases[] = {{"L1", false}, {"L2", true}, {"L3", true}, {nullptr, true}};
    for (const auto& [level, passes] : cases)
    {
        levels->currentLevel = level ? Text(level) : nullptr;
        EXPECT_EQ(levels->CurrentLevelPassesCheck(), passes) << (level ? level : "none");
    }
}

// A localized text under the loader shows its key's translation, decoded and upper-cased when
// asked, and follows the language and its key.
TEST_F(DataTableTest, ALocalizedTextShowsTheTranslationOfTheCurrentLanguage)
{
    // The doubled backslash puts a backslash and an n into the asset, not a line feed. The table
    // keeps them and the localized text turns them into a real line break when it shows them.
    Ref<LanguageTableLoader> loader = Loader({Entry("en", Asset("English", "Hello\tSay hi\\nnow\r\nBye\tCiao\r\n")),
                                              Entry("de", Asset("German", "hello\tHallo\r\n"))});
    Ref<MirelEngine::GameObject> holder = MakeGameObject("Label", loader->get_gameObject());
    holder->SetActive(false);
    Ref<MirelEngine::UI::Text> label = AddScript<MirelEngine::UI::Text>(holder);
    Ref<Game::LocalizedText> text = AddScript<Game::LocalizedText>(holder);
    // Set while the holder is inactive, so the first refresh already has the key. " HELLO" finds
    // the entry "hello" because keys are trimmed and lower-cased before the lookup.
    text->key = Text(" HELLO");
    holder->SetActive(true);
    Frame();
    EXPECT_EQ(Utf8(label->get_text()), Game::LocalizationService::kNoLanguageText) << "no language yet";
    EXPECT_EQ(CountOf(TakeLog(), Game::LocalizationService::kNoLanguageError), 1u);

    EXPECT_TRUE(loader->Load(Text("en")));
    // A loaded language reaches the label after a frame, whereas SetKey below changes the text at
    // once.
    Frame();
    EXPECT_EQ(Utf8(label->get_text()), "Say hi\nnow");
    text->upperCase = true;
    text->SetKey(Text("bye"));
    EXPECT_EQ(Utf8(label->get_text()), "CIAO");
    text->SetKey(Text("missing"));
    // The missing key stands in for its own translation and is upper-cased like one.
    EXPECT_EQ(Utf8(label->get_text()), "MISSING");
    EXPECT_EQ(CountOf(TakeLog(), "Language table \"en\" has no text of key \"missing\""), 1u);
    text->upperCase = false;
    text->SetKey(Text("Hello"));
    EXPECT_TRUE(loader->Load(Text("DE")));
    Frame();
    EXPECT_EQ(Utf8(label->get_text()), "Hallo");
    // The current language keeps the spelling that was passed to Load, "DE", although the entry is
    // named "de".
    EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), "DE");
    EXPECT_EQ(TakeLog(), "");
}

// A key the current table lacks answers the key itself and warns once per key, however often it is
// asked (a text refreshed every frame); a newly loaded table warns of its own missing keys again.
TEST_F(DataTableTest, AMissingKeyAnswersItselfWithOneWarningPerKey)
{
    Ref<LanguageTableLoader> loader = Loader({Entry("en", Asset("English", "Hi\tHello\r\n")),
                                              Entry("de", Asset("German", "Hi\tHallo\r\n"))});
    ASSERT_TRUE(loader->Load(Text("en")));
    for (int frame = 0; frame < 3; ++frame)
    {
        // "Lost" and " lost" are one key after trimming and lower-casing, so they share one
        // warning, which quotes the spelling asked first. The answer is the text exactly as the
        // caller passed it.
        EXPECT_EQ(Utf8(loader->GetText(Text("Lost"))), "Lost");
        EXPECT_EQ(Utf8(loader->GetText(Text(" lost"))), " lost");
        EXPECT_EQ(Utf8(loader->GetText(Text("gone"))), "gone");
        EXPECT_EQ(Utf8(loader->GetText(Text("hi"))), "Hello");
        Frame();
    }
    std::string log = TakeLog();
    // Nine failed lookups, three in each of three rounds, leave two warnings.
    EXPECT_EQ(CountOf(log, "has no text of key"), 2u) << log;
    EXPECT_EQ(CountOf(log, "Language table \"en\" has no text of key \"Lost\""), 1u);
    EXPECT_EQ(CountOf(log, "Language table \"en\" has no text of key \"gone\""), 1u);

    // The German table has not warned about "gone" yet, so it does so once, though it is asked
    // twice.
    ASSERT_TRUE(loader->Load(Text("de")));
    EXPECT_EQ(Utf8(loader->GetText(Text("gone"))), "gone");
    EXPECT_EQ(Utf8(loader->GetText(Text("gone"))), "gone");
    EXPECT_EQ(CountOf(TakeLog(), "Language table \"de\" has no text of key \"gone\""), 1u);
}

// A failed load after a good one leaves no table (texts answer the no-language text), keeps the
// language last loaded and tells no listener.
TEST_F(DataTableTest, AFailedLoadClearsTheTableKeepsTheLanguageAndNotifiesNoOne)
{
    Ref<LanguageTableLoader> loader = Loader({Entry("en", Asset("English", "Hello\tHi there\r\n"))});
    Ref<MirelEngine::GameObject> holder = MakeGameObject("Label", loader->get_gameObject());
    Ref<MirelEngine::UI::Text> label = AddScript<MirelEngine::UI::Text>(holder);
    Ref<Game::LocalizedText> text = AddScript<Game::LocalizedText>(holder);
    text->key = Text("hello");
    // No language is loaded in this frame, so the label's first refresh logs the error that is
    // counted further down.
    Frame();
    ASSERT_TRUE(loader->Load(Text("EN")));
    Frame();
    EXPECT_EQ(Utf8(label->get_text()), "Hi there");
    EXPECT_EQ(CountOf(TakeLog(), Game::LocalizationService::kNoLanguageError), 1u) << "the refresh before the load";

    // The current table is cleared even though the English one is still in the loader, so a later
    // Load of "en" could find it again.
    EXPECT_FALSE(loader->Load(Text("fr")));
    Frame();
    EXPECT_TRUE(loader->get_CurrentTable().IsNull());
    EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), "EN");
    EXPECT_EQ(Utf8(label->get_text()), "Hi there") << "no listener was told";
    EXPECT_EQ(Utf8(loader->GetText(Text("hello"))), Game::LocalizationService::kNoLanguageText);
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "No language table of \"fr\""), 1u);
    // This one error comes from the direct GetText call. A label that had been told of the failed
    // load would have refreshed and logged a second.
    EXPECT_EQ(CountOf(log, Game::LocalizationService::kNoLanguageError), 1u);
}

// Before any language is loaded every lookup logs the fixed error and answers the fixed text, a
// null key too; the language selection's entry loads as Load does.
TEST_F(DataTableTest, TextsBeforeAnyLoadAreTheFixedTextAndTheLoaderEntryLoads)
{
    Ref<LanguageTableLoader> loader = Loader({Entry("en", Asset("English", "Hi\tHello\r\n"))});
    // The null key gets the same answer as "hi", and each lookup logs its own error, hence two;
    // here the error is not limited to one per key.
    for (Ref<System::String> key : {Text("hi"), Ref<System::String>()})
        EXPECT_EQ(Utf8(loader->GetText(key)), Game::LocalizationService::kNoLanguageText);
    EXPECT_EQ(CountOf(TakeLog(), Game::LocalizationService::kNoLanguageError), 2u);

    // A plain pointer to the loader's interface; the loader reference above keeps the object alive
    // while it is used.
    Game::ILanguageLoader* entry = static_cast<Game::ILanguageLoader*>(loader.Get());
    EXPECT_FALSE(entry->LoadLanguage(Text("xx")));
    EXPECT_TRUE(loader->get_CurrentTable().IsNull());
    EXPECT_TRUE(entry->LoadLanguage(Text("EN")));
    EXPECT_EQ(Utf8(loader->get_CurrentLanguage()), "EN");
    EXPECT_EQ(Utf8(loader->GetText(Text("hi"))), "Hello");
    EXPECT_EQ(CountOf(TakeLog(), "No language table of \"xx\""), 1u);
}

// A key is looked up as its desktop variant (off touch platforms only), then its touch variant,
// each without the key prefix, then as itself; every form trimmed and lower-cased.
TEST_F(DataTableTest, AKeyTriesItsDesktopThenTouchVariantThenItself)
{
    Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(nullptr, Text("en"));
    // The entries cover the order of the search. "#play" loses its prefix and becomes
    // "desktop.play", or "touch.play" on touch. "#quit" has no desktop entry, so even the desktop
    // takes "touch.quit" before "#quit" itself.
    table->Load(Text("desktop.play\tClick\r\ntouch.play\tTap\r\n#play\tPlay\r\ntouch.quit\tLeave\r\n"
                      "#quit\tQuit\r\nhelp\tHelp\r\n#desktop.only\tRaw\r\n"));
    const Ref<System::String> desktop = Text(Game::LocalizationService::kDesktopKeyPrefix);
    const Ref<System::String> touch = Text(Game::LocalizationService::kTouchKeyPrefix);
    const Ref<System::String> keyPrefix = Text(Game::LocalizationService::kKeyPrefix);
    struct Case
    {
        const char* key;
        const char* onDesktop;
        const char* onTouch;
    };
    // "play" finds the variants without carrying the prefix. "#help" gives null although "help"
    // exists, because the bare key without its prefix is not tried. "#desktop.only" has no variant
    // entry and is found as itself.
    const Case cases[] = {
        {"#play", "Click", "Tap"},     {" #PLAY ", "Click", "Tap"}, {"#quit", "Leave", "Leave"},
        {"play", "Click", "Tap"},      {"help", "Help", "Help"},    {"#help", "<null>", "<null>"},
        {"#desktop.only", "Raw", "Raw"}, {"#missing", "<null>", "<null>"},
    };
    for (const Case& c : cases)
    {
        // The last argument says whether the platform is a touch one; true leaves the desktop
        // variant out of the search.
        EXPECT_EQ(Utf8(table->LookupWithPrefixes(Text(c.key), desktop, touch, keyPrefix, false)), c.onDesktop) << c.key;
        EXPECT_EQ(Utf8(table->LookupWithPrefixes(Text(c.key), desktop, touch, keyPrefix, true)), c.onTouch) << c.key;
    }
}

// A key is a text that starts with the key prefix; there is no answer for no text.
TEST_F(DataTableTest, IsKeyTestsTheKeyPrefix)
{
    Ref<LanguageTableLoader> loader = Loader({Entry("en", Asset("English", "Hi\tHello\r\n"))});
    const std::string prefix = Game::LocalizationService::kKeyPrefix;
    EXPECT_TRUE(loader->IsKey(Text(prefix + "play")));
    // The prefix alone already counts as a key, while an empty text does not. Null raises a
    // managed exception instead of answering false.
    EXPECT_TRUE(loader->IsKey(Text(prefix)));
    EXPECT_FALSE(loader->IsKey(Text("play")));
    EXPECT_FALSE(loader->IsKey(Text("")));
    EXPECT_THROW(loader->IsKey(nullptr), SR::ManagedException);
}

} // namespace
} // namespace data_table_tests
