#include "Platform/Host/DefaultsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using Mirel::Host::DefaultsStore;

namespace
{
class DefaultsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mirel-defaults-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Root = made;
        m_Path = m_Root + "/Preferences/PlayerPrefs.dat";
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string ReadFile(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A store on disk with one value of each kind.
    std::string WriteSample() const
    {
        DefaultsStore store(m_Path);
        store.SetInteger("lives", -3);
        store.SetFloat("volume", 0.25f);
        store.SetText("name", std::string("b\0ridge", 7));
        EXPECT_TRUE(store.Sync());
        return ReadFile(m_Path);
    }

    std::string m_Root;
    std::string m_Path;
};
} // namespace

TEST_F(DefaultsStoreTest, ValuesSurviveARestartWithTheirKinds)
{
    WriteSample();
    EXPECT_EQ(std::filesystem::status(m_Root + "/Preferences").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists(m_Path + ".tmp"));

    DefaultsStore store(m_Path);
    ASSERT_EQ(store.Load(), DefaultsStore::LoadResult::Loaded);
    DefaultsStore::Value value;
    ASSERT_TRUE(store.Get("lives", &value));
    EXPECT_EQ(value.kind, DefaultsStore::Kind::Integer);
    EXPECT_EQ(value.integer, -3);
    ASSERT_TRUE(store.Get("volume", &value));
    EXPECT_EQ(value.kind, DefaultsStore::Kind::Float);
    EXPECT_EQ(value.real, 0.25f);
    ASSERT_TRUE(store.Get("name", &value));
    EXPECT_EQ(value.kind, DefaultsStore::Kind::Text);
    EXPECT_EQ(value.text, std::string("b\0ridge", 7));
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"lives", "name", "volume"}));

    store.Remove("lives");
    ASSERT_TRUE(store.Sync());
    DefaultsStore again(m_Path);
    ASSERT_EQ(again.Load(), DefaultsStore::LoadResult::Loaded);
    EXPECT_FALSE(again.Has("lives"));
    EXPECT_TRUE(again.Has("name"));
}

TEST_F(DefaultsStoreTest, AMissingFileIsAnEmptyStore)
{
    DefaultsStore store(m_Path);
    EXPECT_EQ(store.Load(), DefaultsStore::LoadResult::Missing);
    EXPECT_TRUE(store.Keys().empty());
    // Nothing changed, so nothing is written.
    EXPECT_TRUE(store.Sync());
    EXPECT_FALSE(std::filesystem::exists(m_Path));
}

TEST_F(DefaultsStoreTest, AFailedWriteKeepsThePreviousFileAndThePendingChanges)
{
    const std::string before = WriteSample();
    DefaultsStore store(m_Path);
    ASSERT_EQ(store.Load(), DefaultsStore::LoadResult::Loaded);
    store.SetInteger("lives", 9);

    // A folder where the temporary file must go makes the write fail, even for root.
    std::filesystem::create_directory(m_Path + ".tmp");
    std::string error;
    EXPECT_FALSE(store.Sync(&error));
    EXPECT_NE(error.find("Cannot write the preferences file '" + m_Path + "'"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(m_Path), before);

    std::filesystem::remove(m_Path + ".tmp");
    ASSERT_TRUE(store.Sync());
    DefaultsStore reread(m_Path);
    ASSERT_EQ(reread.Load(), DefaultsStore::LoadResult::Loaded);
    DefaultsStore::Value value;
    ASSERT_TRUE(reread.Get("lives", &value));
    EXPECT_EQ(value.integer, 9);
}

TEST_F(DefaultsStoreTest, AMemoryOnlyStoreReportsThatItCannotBeWritten)
{
    DefaultsStore store("");
    store.SetInteger("a", 1);
    std::string error;
    EXPECT_FALSE(store.Sync(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(store.Has("a"));
}

TEST_F(DefaultsStoreTest, DamagedFilesAreSetAsideAndTheStoreStartsEmpty)
{
    const std::string good = WriteSample();
    // Header: magic 8, version 4, count 4, payload size 8, digest 8.
    std::string badVersion = good;
    badVersion[8] = 2;
    std::string hugeCount = good;
    hugeCount[12] = hugeCount[13] = hugeCount[14] = hugeCount[15] = char(0xFF);
    std::string flipped = good;
    flipped.back() ^= 0x01;
    std::string badKind = good;
    badKind[32] = 7;
    std::string longer = good + "x";
    const std::string cases[] = {
        "", "MirelPr", "NotPrefsAtAll" + good.substr(13), badVersion, hugeCount, flipped, badKind, longer,
        good.substr(0, good.size() - 1), good.substr(0, 32), good.substr(0, 40),
    };
    for (const std::string& bytes : cases)
    {
        WriteFile(m_Path, bytes);
        DefaultsStore store(m_Path);
        std::string error;
        EXPECT_EQ(store.Load(&error), DefaultsStore::LoadResult::Corrupt) << bytes.size();
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(m_Path));
        EXPECT_EQ(ReadFile(m_Path + ".corrupt"), bytes);

        // The next write starts afresh and reads back.
        store.SetInteger("fresh", 1);
        ASSERT_TRUE(store.Sync());
        DefaultsStore reread(m_Path);
        EXPECT_EQ(reread.Load(), DefaultsStore::LoadResult::Loaded);
        EXPECT_EQ(reread.Keys(), std::vector<std::string>{"fresh"});
    }
}

TEST_F(DefaultsStoreTest, AnUnreadableStoreIsLeftAlone)
{
    std::filesystem::create_directories(m_Path);
    DefaultsStore store(m_Path);
    std::string error;
    EXPECT_EQ(store.Load(&error), DefaultsStore::LoadResult::Failed);
    EXPECT_NE(error.find("Cannot read the preferences file"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(m_Path));
}
