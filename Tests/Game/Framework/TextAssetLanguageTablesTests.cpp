// The language tables loaded from the scene's text assets: once, on the declaration's second step
// or on the first switch or lookup before it, through the language table's own parser; a repeated
// language refused, and a missing asset ending the load with the tables before it kept.

#include "Game/Framework/Utilities/Data/TextAssetLanguageTables.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::LanguageTableAsset;
using Tarnwell::TextAssetLanguageTables;

// A null C string gives a null reference and not an empty string, so tests can tell the two apart.
Ref<System::String> Text(const char* text)
{
    return text ? Ref<System::String>(System::String::New(text)) : Ref<System::String>();
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The part must not be empty,
// because the search resumes part.size() further on and would otherwise stay in place forever.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class TextAssetLanguageTablesTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void TearDown() override
    {
        // Looks the assets up by ID and does not keep pointers, so one that is already gone is
        // skipped and not destroyed twice.
        for (InstanceID id : m_Assets)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        FrameworkTest::TearDown();
    }

    // An entry of the language with a text asset of the text; a null text gives no asset.
    Ref<LanguageTableAsset> Entry(const char* language, const char* text)
    {
        Ref<LanguageTableAsset> entry = SR::New<LanguageTableAsset>();
        entry->languageName = Text(language);
        if (text != nullptr)
        {
            // The native asset is made directly, with no file behind it, given its text, and only
            // then wrapped for the scripting side. Its ID is noted so that TearDown can destroy
            // it.
            auto* native = static_cast<::TextAsset*>(
                ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            native->SetScriptText(core::string(text));
            m_Assets.push_back(native->GetInstanceID());
            entry->asset = Ref<ME::TextAsset>::FromObject(ObjectToScriptingObject(native));
        }
        return entry;
    }

    // A service on an inactive object, so that nothing loads until the test says.
    Ref<TextAssetLanguageTables> Tables(Mirel::ScriptRuntime::TracedVector<Ref<LanguageTableAsset>> entries)
    {
        // Each call replaces m_Host, so a test that builds several services can activate only the
        // latest through it.
        m_Host = MakeGameObject("Languages");
        m_Host->SetActive(false);
        Ref<TextAssetLanguageTables> tables = AddScript<TextAssetLanguageTables>(m_Host);
        tables->tableAssets = TextAssetLanguageTables::AssetList::New();
        // Null entries are added as they are; the missing-entry case depends on that.
        for (const Ref<LanguageTableAsset>& entry : entries)
            tables->tableAssets->Add(entry);
        return tables;
    }

    // Keeps three outcomes apart in one string: no table for the language, a table without the
    // key, and the text found.
    static std::string Lookup(const Ref<Game::LanguageTable>& table, const char* key)
    {
        if (table.IsNull())
            return "<no table>";
        Ref<System::String> text = table->Lookup(Text(key));
        return text.IsNull() ? "<null>" : text->ToUTF8();
    }

    std::vector<InstanceID> m_Assets;
    Ref<ME::GameObject> m_Host;
};

// Languages match without regard to case, so "ENGLISH" repeats "English". Of three entries two are
// kept, and "greeting" still gives "Hello" and not "Howdy".
TEST_F(TextAssetLanguageTablesTest, TheDeclarationLoadsEveryTableOnceAndTheFirstOfARepeatedLanguageStays)
{
    Ref<TextAssetLanguageTables> tables = Tables({
        Entry("English", "greeting\tHello\r\nfarewell\tBye\r\n"),
        Entry("german", "greeting\tHallo\r\n"),
        Entry("ENGLISH", "greeting\tHowdy\r\n"),
    });
    EXPECT_FALSE(tables->IsLoaded());
    // Drops what was logged so far, so that the count below covers this load alone.
    TakeLog();
    m_Host->SetActive(true);
    // Activation only starts the declaration; the load is due on its second step, which this frame
    // has to reach.
    Frame();
    EXPECT_TRUE(tables->IsLoaded());
    EXPECT_EQ(CountOf(TakeLog(), "is loaded already"), 1u) << "the repeated language is refused with an error";
    EXPECT_EQ(tables->get_Languages()->get_Count(), 2);
    EXPECT_EQ(Lookup(tables->FindTable(Text("english")), "greeting"), "Hello");
    EXPECT_EQ(Lookup(tables->FindTable(Text("German")), "greeting"), "Hallo");
    EXPECT_EQ(Lookup(tables->FindTable(Text("french")), "greeting"), "<no table>");

    // A switch to a listed language makes its table current; a second load adds nothing.
    EXPECT_TRUE(tables->SetLanguage(Text("German")));
    EXPECT_EQ(tables->GetText(Text("greeting"))->ToUTF8(), "Hallo");
    // Run again over the same three entries, it must not report or add the repeated ones; the
    // count stays 2.
    tables->Load();
    EXPECT_EQ(tables->get_Languages()->get_Count(), 2);
}

TEST_F(TextAssetLanguageTablesTest, AFirstLookupLoadsBeforeTheDeclarationWhichThenLoadsNothing)
{
    Ref<TextAssetLanguageTables> tables = Tables({Entry("English", "greeting\tHello\r\n")});
    // The host is still inactive, so the lookup itself must have caused the load.
    EXPECT_EQ(Lookup(tables->FindTable(Text("English")), "greeting"), "Hello");
    EXPECT_TRUE(tables->IsLoaded());
    // Listed later, never read: the load happened once.
    tables->tableAssets->Add(Entry("German", "greeting\tHallo\r\n"));
    m_Host->SetActive(true);
    // Gives the declaration its chance to load. A second read of the list would find German and
    // make the count 2.
    Frame();
    EXPECT_EQ(tables->get_Languages()->get_Count(), 1);
}

// The second of three entries is broken in one of two ways: its asset is missing, or the entry
// itself is null. Both end the load with an exception, so English is kept and French, though
// valid, is never reached.
TEST_F(TextAssetLanguageTablesTest, AMissingAssetEndsTheLoadThereAndNoEntriesIsAnError)
{
    for (bool missingEntry : {false, true})
    {
        SCOPED_TRACE(missingEntry);
        Ref<TextAssetLanguageTables> tables = Tables({Entry("English", "greeting\tHello\r\n"),
                                                      missingEntry ? Ref<LanguageTableAsset>() : Entry("German", nullptr),
                                                      Entry("French", "greeting\tSalut\r\n")});
        EXPECT_THROW(tables->Load(), SR::ManagedException);
        // The loaded mark is set even though the load failed. That is why the next call to Load
        // returns quietly and does not throw at the same entry again.
        EXPECT_TRUE(tables->IsLoaded());
        EXPECT_EQ(tables->get_Languages()->get_Count(), 1);
        EXPECT_NO_THROW(tables->Load()) << "a failed load is not retried";
    }

    Ref<TextAssetLanguageTables> empty = Tables({});
    TakeLog();
    // An empty list is reported in the log and not thrown, unlike a broken entry.
    empty->Load();
    EXPECT_EQ(CountOf(TakeLog(), TextAssetLanguageTables::kNoTables), 1u);
    // The lookup still answers with null after a load that found nothing.
    EXPECT_TRUE(empty->FindTable(Text("English")).IsNull());
}

} // namespace
