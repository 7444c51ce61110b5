// The game's content as the player starts it: the shell over the real engine on the build's data,
// with the engine's and the game's script assemblies registered as the player's compiled scripts
// are. The first scene's data tables load at start-up from their text assets.
#include "EngineShellFixture.h"
#include "Game/Framework/Utilities/CsvTableLoader.h"
#include "Game/Framework/Utilities/LanguageTableLoader.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

std::string Value(const Ref<Game::LanguageTable>& table, const char* key)
{
    Ref<System::String> value;
    if (table.IsNull() || !table->entries->TryGetValue(Ref<System::String>(System::String::New(key)), value))
        return "<missing>";
    return Utf8(value);
}

class GameContent : public EngineShell
{
protected:
    static void SetUpTestSuite()
    {
        MirelEngine::RegisterScriptAPIAssembly();
        Game::RegisterGameAssembly();
    }
};

TEST_F(GameContent, TheFirstSceneLoadsItsLanguageAndDataTablesAtStartUp)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    for (int i = 0; i < 3; ++i)
        controller.mirelDisplayLink()->Fire();

    Ref<Tarnwell::LanguageTableLoader> languages = MirelEngine::Object::FindObjectOfType<Tarnwell::LanguageTableLoader>();
    ASSERT_FALSE(languages.IsNull()) << log.Text();
    EXPECT_TRUE(languages->get_Loaded());
    Ref<Game::LanguageTable> english = languages->GetLanguage(Ref<System::String>(System::String::New("EN")));
    EXPECT_EQ(Value(english, "hello"), "Say hi");
    EXPECT_EQ(Value(english, "quote"), "He said \"go\"");
    EXPECT_EQ(Value(english, "twolines"), "First line\\nsecond line");
    EXPECT_EQ(Value(english, "settings"), "Settings");
    EXPECT_EQ(Value(languages->GetLanguage(Ref<System::String>(System::String::New("de"))), "play"), "Spielen");

    Ref<Tarnwell::CsvTableLoader> tables = MirelEngine::Object::FindObjectOfType<Tarnwell::CsvTableLoader>();
    ASSERT_FALSE(tables.IsNull());
    ASSERT_FALSE(tables->levelRowsA.IsNull());
    EXPECT_EQ(tables->levelRowsA->Count(), 3);
    ASSERT_EQ(tables->levelRowsB->Count(), 2);
    EXPECT_EQ(Utf8((*tables->levelRowsB)[0]->sceneName), "level1");
    EXPECT_TRUE((*tables->levelRowsB)[1]->reinforcedEnabled);
    EXPECT_EQ(tables->vehicleDamageRows->Count(), 2);
    ASSERT_EQ(tables->uiTextRows->Count(), 1);
    EXPECT_EQ(Utf8((*tables->uiTextRows)[0]->hint), "Tap to play, then build");
    ASSERT_EQ(tables->priceRows->Count(), 2);
    EXPECT_EQ((*tables->priceRows)[1]->price, 499);
    EXPECT_EQ(tables->gameFlowPriceRows->Count(), 2);

    // The one warning the content holds on purpose: the English table's key with spaces around.
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "Language table \"en\": white space around key \" Settings \""), 1u) << text;
    EXPECT_FALSE(Contains(text, "Failed to read the CSV table")) << text;
    EXPECT_FALSE(Contains(text, "Language table \"de\"")) << text;
}

} // namespace
