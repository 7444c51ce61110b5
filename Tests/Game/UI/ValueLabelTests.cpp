// The scaled-value record selector over the configuration tables, the labels that show its record,
// and the labels of the profile's coins, on a loaded fresh profile and a localization whose table
// the suite gives.
#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/UI/Text/ValueLabels.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Misc/TextAsset.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using profile_test::Raised;
using profile_test::Text;
using SR::Ref;

// A null string becomes a visible word, so a label that was never written fails its comparison
// with a readable message.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

// One English table from the suite's text.
class LabelLocalization final : public Game::LocalizationService
{
    MIREL_CLASS(LabelLocalization, Game::LocalizationService, "ValueLabelTests", "LabelLocalization")

    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override
    {
        // The table is built and added on the first request only; later requests for the same
        // language get the one already added.
        if (FindLanguage(language).IsNull())
        {
            Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(Ref<Game::LocalizationService>(this), language);
            // One entry a line, key and text parted by a tab. These two keys are the captions the
            // labels in this suite ask for.
            table->Load(Text("Coins\tCoins\r\nRecord\tRecord\r\n"));
            AddLanguage(table);
        }
        return FindLanguage(language);
    }
    MIREL_METHOD(LoadTable)
};

void RegisterSuiteClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<LabelLocalization>(image);
}

class ValueLabelTest : public profile_test::SaveFolderTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ValueLabelTests", &RegisterSuiteClasses); }

    // Builds the game object while it is inactive, so that the scripts start together once all of
    // them, and the value table, are in place. The language and the profile are loaded after
    // activation, since both need running scripts.
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        m_Game = MakeGameObject("Game");
        m_Game->SetActive(false);
        AddScript<Game::Levels::GameStartup>(m_Game);
        AddScript<Game::Persistence::ProfileStore>(m_Game);
        AddScript<Game::Persistence::ProfileSerializer>(m_Game);
        m_Profile = AddScript<Game::Persistence::PlayerProfile>(m_Game);
        Ref<LabelLocalization> localization = AddScript<LabelLocalization>(m_Game);
        Ref<Tarnwell::CsvTableLoader> tables = AddScript<Tarnwell::CsvTableLoader>(m_Game);
        // The columns are read apart: the Number column is what the number label shows, and the
        // Value column is shown divided by 100, so 250 reads as 2.5 and -5 as -0.05.
        tables->scaledValueTable = Asset("ScaledValues", "Name,Value,Number\r\nboost,250,7\r\nslow,-5,-2\r\n");
        m_Game->SetActive(true);
        ASSERT_TRUE(localization->Load(Text("en")));
        // Loading takes a number of frames that is not fixed. The wait ends as soon as the profile
        // is loaded and gives up after 10 frames, when the assertion below fails.
        for (int i = 0; i < 10 && !m_Profile->get_IsLoaded(); ++i)
            Frame();
        ASSERT_TRUE(m_Profile->get_IsLoaded());
        // Discards what start-up logged, so that an empty log at the end of a test speaks for that
        // test alone.
        TakeLog();
    }
    void TearDown() override
    {
        // The assets were made by hand and belong to no game object. They are looked up by id
        // because one may already be gone, and then there is nothing to destroy.
        for (InstanceID id : m_Assets)
        {
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        }
        SaveFolderTest::TearDown();
    }

    // Makes a native text asset holding the given text and returns its script-side object. The id
    // is noted for TearDown, so callers don't destroy it themselves.
    Ref<ME::TextAsset> Asset(const char* name, const std::string& text)
    {
        auto* native =
            static_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        native->SetName(name);
        native->SetScriptText(core::string(text.data(), text.size()));
        m_Assets.push_back(native->GetInstanceID());
        return Ref<ME::TextAsset>::FromObject(ObjectToScriptingObject(native));
    }

    // A text element with the label T beside it, below the parent.
    template <class T>
    Ref<T> Label(const Ref<ME::GameObject>& parent, Ref<ME::UI::Text>& element)
    {
        // The text element is added before the label on the same object, so the label finds it
        // there when it starts. The element goes back through the reference parameter because the
        // tests read the text from it.
        Ref<ME::GameObject> holder = MakeGameObject("Label", parent);
        element = AddScript<ME::UI::Text>(holder);
        return AddScript<T>(holder);
    }

    Ref<ME::GameObject> m_Game;
    Ref<Game::Persistence::PlayerProfile> m_Profile;
    std::vector<InstanceID> m_Assets;
};

// The first record for number 1, the second once the number is 2 (read at the call), the labels
// following at the selector's refresh; numbers outside the list raise the list's error.
TEST_F(ValueLabelTest, TheSelectorReadsItsRecordByNumberAndTheRecordLabelsShowIt)
{
    Ref<ME::GameObject> holder = MakeGameObject("Selector", m_Game);
    // Kept inactive until both labels and the caption key are set; a label that started earlier
    // would run without its key.
    holder->SetActive(false);
    Ref<Game::ScaledValueRecordSelector> selector = AddScript<Game::ScaledValueRecordSelector>(holder);
    Ref<ME::UI::Text> number;
    Ref<ME::UI::Text> value;
    Ref<Game::RecordNumberLabel> numberLabel = Label<Game::RecordNumberLabel>(holder, number);
    numberLabel->key = Text("Record");
    Label<Game::RecordValueLabel>(holder, value);
    holder->SetActive(true);
    Frames(2);
    // The record number has not been set yet, so this shows the selector's default, the first row.
    // "Record" is the caption found under the key, and 7 is that row's Number.
    EXPECT_EQ(Utf8(number->get_text()) + "|" + Utf8(value->get_text()), "Record 7|Value: 2.5");

    selector->recordNumber = 2;
    EXPECT_EQ(Utf8(selector->GetRecord()->name), "slow");
    // Changing the number alone does not tell the labels; the refresh does, and the frame after it
    // lets them write their texts.
    selector->Refresh();
    Frame();
    EXPECT_EQ(Utf8(number->get_text()) + "|" + Utf8(value->get_text()), "Record -2|Value: -0.05");
    EXPECT_EQ(TakeLog(), "");

    // Numbers count from 1 and the table has two rows, so 0 and 3 lie just outside either end.
    for (int32_t outside : {0, 3, -1})
    {
        selector->recordNumber = outside;
        EXPECT_EQ(Raised([&] { selector->GetRecord(); }), "ArgumentOutOfRangeException") << outside;
    }
    // Without its tables (never injected) the selector has nothing to read.
    Ref<ME::GameObject> lone = MakeGameObject("Lone");
    // An object that never becomes active has its scripts added but not started, which leaves the
    // selector without its tables.
    lone->SetActive(false);
    Ref<Game::ScaledValueRecordSelector> unbound = AddScript<Game::ScaledValueRecordSelector>(lone);
    EXPECT_EQ(Raised([&] { unbound->GetRecord(); }), "NullReferenceException");
}

// The coins as a number and behind their translated caption, following a change of the profile.
TEST_F(ValueLabelTest, TheProfileLabelsShowTheCoinsAndFollowThem)
{
    Ref<ME::UI::Text> plain;
    Ref<ME::UI::Text> captioned;
    Label<Game::ProfileValueLabel>(m_Game, plain);
    Ref<Game::ProfileValueCaptionLabel> caption = Label<Game::ProfileValueCaptionLabel>(m_Game, captioned);
    Frames(2);
    // Taken from the loaded profile instead of written as a number, so the test does not depend on
    // what a fresh profile starts with.
    const std::string coins = std::to_string(m_Profile->get_Currency());
    EXPECT_EQ(Utf8(plain->get_text()) + "|" + Utf8(captioned->get_text()), coins + "|Coins: " + coins);

    m_Profile->set_Currency(250);
    // Nothing is refreshed by hand here: the labels have to pick up the new amount by themselves
    // within two frames.
    Frames(2);
    EXPECT_EQ(Utf8(plain->get_text()) + "|" + Utf8(captioned->get_text()), "250|Coins: 250");
    EXPECT_EQ(Raised([&] { caption->Describe(nullptr); }), "NullReferenceException");
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
