#include "Runtime/Utilities/PlayerPrefs.h"

#include "Platform/Host/Device/DefaultsStore.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using Mirel::Host::DefaultsStore;

namespace
{
// Points the preferences at a store of their own in a scratch folder.
class PlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mirel-prefs-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Root = made;
        m_Path = m_Root + "/PlayerPrefs.dat";
        Restart();
    }
    void TearDown() override
    {
        PlayerPrefs::SetStoreForTesting(nullptr);
        std::filesystem::remove_all(m_Root);
    }

    // As if the player started again: a new store over the same file.
    void Restart()
    {
        m_Store = std::make_unique<DefaultsStore>(m_Path);
        PlayerPrefs::SetStoreForTesting(m_Store.get());
    }

    std::string m_Root;
    std::string m_Path;
    std::unique_ptr<DefaultsStore> m_Store;
};
} // namespace

TEST_F(PlayerPrefsTest, EveryAtSignInAKeyIsStoredAsAnUnderscore)
{
    EXPECT_EQ(PlayerPrefs::PlayerPrefsKey("a@b@@c"), "a_b__c");
    EXPECT_TRUE(PlayerPrefs::SetInt("level@best", 7));
    EXPECT_EQ(PlayerPrefs::GetInt("level_best", -1), 7);
    EXPECT_TRUE(PlayerPrefs::SetInt("x_y_z", 3));
    EXPECT_EQ(PlayerPrefs::GetInt("x@y@z", -1), 3);
    // Case matters.
    EXPECT_FALSE(PlayerPrefs::HasKey("LEVEL_BEST"));
}

TEST_F(PlayerPrefsTest, AValueIsReadOnlyAsTheKindItWasWrittenAs)
{
    PlayerPrefs::SetInt("int", 42);
    PlayerPrefs::SetFloat("float", 1.5f);
    PlayerPrefs::SetString("digits", "123");

    EXPECT_EQ(PlayerPrefs::GetInt("int", -1), 42);
    EXPECT_EQ(PlayerPrefs::GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("int", "dflt"), "dflt");

    EXPECT_EQ(PlayerPrefs::GetFloat("float", -1.0f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("float", -1), -1);

    EXPECT_EQ(PlayerPrefs::GetString("digits", ""), "123");
    EXPECT_EQ(PlayerPrefs::GetInt("digits", -1), -1);

    EXPECT_EQ(PlayerPrefs::GetString("missing", ""), "");
    EXPECT_EQ(PlayerPrefs::GetString("missing", "fallback"), "fallback");
}

TEST_F(PlayerPrefsTest, KeysAreDeletedOneByOneOrAllTogether)
{
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 2.0f);
    PlayerPrefs::SetString("c", "three");
    for (const char* key : {"a", "b", "c"})
        EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
    PlayerPrefs::DeleteKey("b");
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));
    PlayerPrefs::DeleteAll();
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
}

TEST_F(PlayerPrefsTest, ValuesSurviveARestartOnlyAfterSync)
{
    PlayerPrefs::SetInt("coins", 250);
    PlayerPrefs::SetString("player@name", "Ada");
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::SetInt("unsaved", 1);

    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("coins", 0), 250);
    EXPECT_EQ(PlayerPrefs::GetString("player_name", ""), "Ada");
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
}

TEST_F(PlayerPrefsTest, AFailedSyncIsReportedAndTheStoredFileStaysWhole)
{
    PlayerPrefs::SetInt("coins", 1);
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::SetInt("coins", 2);
    // A folder where the save's lock file must go makes the write fail, even for root.
    std::filesystem::remove(m_Path + ".lock");
    std::filesystem::create_directory(m_Path + ".lock");
    {
        LogCapture capture;
        EXPECT_FALSE(PlayerPrefs::Sync());
        EXPECT_NE(capture.Text().find("Cannot write the preferences file"), std::string::npos) << capture.Text();
    }
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("coins", 0), 1);
}

TEST_F(PlayerPrefsTest, ADamagedFileIsReportedOnceAndGivesEmptyPreferences)
{
    std::ofstream(m_Path, std::ios::binary) << "MirelPrf but torn";
    Restart();
    LogCapture capture;
    EXPECT_FALSE(PlayerPrefs::HasKey("anything"));
    EXPECT_EQ(PlayerPrefs::GetInt("anything", 5), 5);
    EXPECT_NE(capture.Text().find("is damaged; starting with empty preferences"), std::string::npos)
        << capture.Text();
    const std::string once = capture.Text();
    PlayerPrefs::GetInt("again", 0);
    EXPECT_EQ(capture.Text(), once);
}
