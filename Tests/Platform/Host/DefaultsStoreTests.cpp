/*
 * Checks how DefaultsStore keeps typed values in one preferences file and what it does when that
 * file is missing, damaged, unreadable or shared. Each test works in a temporary folder of its
 * own, and most start from the same three saved values. A second store object on the same path
 * plays the part of a restarted player. Load tells the outcomes apart, and Sync acts on them: a
 * missing or damaged file may be written anew, while one that could not be read must stay. The
 * last test runs two real processes against one file.
 */
#include "Platform/Host/Device/DefaultsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Mirel::Host::DefaultsStore;

namespace
{
// Gives each test a fresh root folder and the path of a store inside it, and removes the whole
// root afterwards.
class DefaultsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/mirel-defaults-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Root = made;
        // The Preferences folder is not created here. A store's first save has to make it, and a
        // test that needs it earlier must create it itself.
        m_Path = m_Root + "/Preferences/PlayerPrefs.dat";
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // A file that cannot be opened reads as an empty string.
    std::string ReadFile(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file on
        // return. The parent folder must already exist.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A store on disk with one value of each kind.
    std::string WriteSample() const
    {
        DefaultsStore store(m_Path);
        store.SetInteger("lives", -3);
        store.SetFloat("volume", 0.25f);
        // The length 7 is given because the text holds a zero byte; without it the string would
        // end after the "b".
        store.SetText("name", std::string("b\0ridge", 7));
        // Not an ASSERT, since those return without a value and only compile in a void function.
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
    // The mask drops the set-id and sticky bits, leaving the nine access bits: full access for the
    // owner and none for anyone else.
    EXPECT_EQ(std::filesystem::status(m_Root + "/Preferences").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Only the store and the save's lock file: no temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/Preferences"))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PlayerPrefs.dat", "PlayerPrefs.dat.lock"}));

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
    // The keys come back sorted, not in the order they were set, which was lives, volume, name.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"lives", "name", "volume"}));

    store.Remove("lives");
    ASSERT_TRUE(store.Sync());
    // Read back by yet another store, because the removal has to reach the file and not only the
    // memory of the store that made it.
    DefaultsStore again(m_Path);
    ASSERT_EQ(again.Load(), DefaultsStore::LoadResult::Loaded);
    EXPECT_FALSE(again.Has("lives"));
    EXPECT_TRUE(again.Has("name"));
}

// The file's bytes are fixed: stores written by earlier versions stay readable, and new ones
// compare equal to them.
TEST_F(DefaultsStoreTest, TheFileBytesAreStable)
{
    const std::string bytes = WriteSample();
    std::string hex;
    // The type must be unsigned: a byte of 0x80 or more in a signed char would be negative and so
    // would the index c >> 4. A byte 0x4d gives digits 4 and 13, written "4d".
    for (unsigned char c : bytes)
    {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    EXPECT_EQ(hex, "4d6972656c507266010000000300000031000000000000008e90c07f441c2a5801050000006c69766573fdffffff"
                   "03040000006e616d6507000000620072696467650206000000766f6c756d650000803e");
}

TEST_F(DefaultsStoreTest, AMissingFileIsAnEmptyStore)
{
    DefaultsStore store(m_Path);
    EXPECT_EQ(store.Load(), DefaultsStore::LoadResult::Missing);
    EXPECT_TRUE(store.Keys().empty());
    // Nothing changed, so nothing is written.
    EXPECT_TRUE(store.Sync());
    // Sync succeeds on an unchanged store without creating a file.
    EXPECT_FALSE(std::filesystem::exists(m_Path));
}

TEST_F(DefaultsStoreTest, AFailedWriteKeepsThePreviousFileAndThePendingChanges)
{
    const std::string before = WriteSample();
    DefaultsStore store(m_Path);
    ASSERT_EQ(store.Load(), DefaultsStore::LoadResult::Loaded);
    store.SetInteger("lives", 9);

    // A folder where the save's lock file must go makes the write fail, even for root.
    std::filesystem::remove(m_Path + ".lock");
    // A folder cannot be opened for writing as a file, whatever rights the process has.
    std::filesystem::create_directory(m_Path + ".lock");
    std::string error;
    EXPECT_FALSE(store.Sync(&error));
    EXPECT_NE(error.find("Cannot write the preferences file '" + m_Path + "'"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(m_Path), before);

    std::filesystem::remove(m_Path + ".lock");
    // The value is not set again: the failed save must have kept it pending, or this Sync would
    // have nothing to write and the reread would find -3.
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
    // The failed save reports an error but leaves the value readable in memory.
    EXPECT_TRUE(store.Has("a"));
}

TEST_F(DefaultsStoreTest, DamagedFilesAreSetAsideAndTheStoreStartsEmpty)
{
    const std::string good = WriteSample();
    // Header: magic 8, version 4, count 4, payload size 8, digest 8.
    std::string badVersion = good;
    // The header's fields add up to 32 bytes: the version starts at 8, the count at 12 and the
    // payload at 32. The edits below rely on these offsets.
    badVersion[8] = 2;
    std::string hugeCount = good;
    // All four count bytes become 0xFF, a count of 4294967295 entries that the file cannot hold.
    hugeCount[12] = hugeCount[13] = hugeCount[14] = hugeCount[15] = char(0xFF);
    std::string flipped = good;
    // Changes one bit of the payload and leaves the header as it was, so the stored digest no
    // longer fits.
    flipped.back() ^= 0x01;
    std::string badKind = good;
    badKind[32] = 7;
    std::string longer = good + "x";
    // "NotPrefsAtAll" is 13 characters and replaces as many bytes, so that file keeps its length
    // but loses its magic. The cuts at the end drop the last byte, keep the header alone, and stop
    // 8 bytes into the payload.
    const std::string cases[] = {
        "", "MirelPr", "NotPrefsAtAll" + good.substr(13), badVersion, hugeCount, flipped, badKind, longer,
        good.substr(0, good.size() - 1), good.substr(0, 32), good.substr(0, 40),
    };
    int copy = 0;
    for (const std::string& bytes : cases)
    {
        // Overwrites the store that the previous round saved.
        WriteFile(m_Path, bytes);
        DefaultsStore store(m_Path);
        std::string error;
        EXPECT_EQ(store.Load(&error), DefaultsStore::LoadResult::Corrupt) << bytes.size();
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(m_Path));
        // Each damaged file is kept under a name of its own; no earlier copy is replaced.
        const std::string aside = m_Path + ".corrupt" + (copy == 0 ? "" : "." + std::to_string(copy));
        // Copies pile up over the rounds because the folder is not emptied between them: the first
        // is ".corrupt", the second ".corrupt.1" and the eleventh ".corrupt.10".
        ++copy;
        EXPECT_NE(error.find("(the damaged file was kept as '" + aside + "')"), std::string::npos) << error;
        EXPECT_EQ(ReadFile(aside), bytes);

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
    // Makes a folder at the store's own path, so the read fails without there being any damaged
    // content. Such a path is reported as Failed, not Corrupt, and is not renamed.
    std::filesystem::create_directories(m_Path);
    DefaultsStore store(m_Path);
    std::string error;
    EXPECT_EQ(store.Load(&error), DefaultsStore::LoadResult::Failed);
    EXPECT_NE(error.find("Cannot read the preferences file"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(m_Path));
}

TEST_F(DefaultsStoreTest, AStoreThatCouldNotBeReadIsNeverReplacedByTheSessionsFewValues)
{
    const std::string before = WriteSample();
    // A FIFO in the store's place cannot be read, even by root, yet a rename would replace it.
    std::filesystem::rename(m_Path, m_Path + ".kept");
    ASSERT_EQ(mkfifo(m_Path.c_str(), 0600), 0);
    DefaultsStore store(m_Path);
    ASSERT_EQ(store.Load(), DefaultsStore::LoadResult::Failed);
    EXPECT_TRUE(store.IsUnreadFileKept());
    store.SetInteger("new", 1);
    std::string error;
    EXPECT_FALSE(store.Sync(&error));
    EXPECT_NE(error.find("could not be read; it is not replaced"), std::string::npos) << error;
    // The FIFO is still there, so the refused save did not rename a new file over it.
    EXPECT_EQ(std::filesystem::status(m_Path).type(), std::filesystem::file_type::fifo);

    // Once a load reads the file again, saving works as before.
    std::filesystem::remove(m_Path);
    std::filesystem::rename(m_Path + ".kept", m_Path);
    // The same store object loads again; a successful load is what lifts the ban on saving.
    ASSERT_EQ(store.Load(), DefaultsStore::LoadResult::Loaded);
    EXPECT_FALSE(store.IsUnreadFileKept());
    store.SetInteger("new", 1);
    EXPECT_TRUE(store.Sync());
    EXPECT_NE(ReadFile(m_Path), before);
}

TEST_F(DefaultsStoreTest, NonFilesInTheStoresPlaceAreRefusedAtOnce)
{
    // No store has saved yet, so the folder for the FIFO has to be made by hand.
    std::filesystem::create_directories(m_Root + "/Preferences");
    ASSERT_EQ(mkfifo(m_Path.c_str(), 0600), 0);
    DefaultsStore store(m_Path);
    std::string error;
    // Without a writer on the FIFO, a blocking open would never return.
    EXPECT_EQ(store.Load(&error), DefaultsStore::LoadResult::Failed);
    EXPECT_NE(error.find("Cannot read the preferences file"), std::string::npos) << error;
    EXPECT_TRUE(store.Keys().empty());
}

TEST_F(DefaultsStoreTest, ValuesSetBeforeTheFirstUseSurviveTheLazyLoad)
{
    WriteSample();
    DefaultsStore store(m_Path);
    // Set before anything was read. The load then has to merge: the early value stays, and the
    // file supplies the others, such as "lives".
    store.SetText("language", "de");
    std::string error;
    EXPECT_EQ(store.EnsureLoaded(&error), DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(error, "");
    DefaultsStore::Value value;
    ASSERT_TRUE(store.Get("language", &value));
    EXPECT_EQ(value.text, "de");
    EXPECT_TRUE(store.Has("lives"));
    // Loaded once: a later first use changes nothing.
    store.SetInteger("lives", 4);
    EXPECT_EQ(store.EnsureLoaded(), DefaultsStore::LoadResult::Loaded);
    ASSERT_TRUE(store.Get("lives", &value));
    EXPECT_EQ(value.integer, 4);
}

TEST_F(DefaultsStoreTest, TwoProcessesSavingOneStoreNeverTearIt)
{
    constexpr int kRounds = 2000;
    WriteSample();
    // Loads, changes and saves in each round, and returns the child's exit code. Each process
    // writes keys of its own, and the text length runs from 0 to 96 so that the file's size keeps
    // changing.
    const auto saveRounds = [this](int process) {
        for (int round = 0; round < kRounds; ++round)
        {
            DefaultsStore store(m_Path);
            if (store.Load() != DefaultsStore::LoadResult::Loaded)
                return 2;
            store.SetInteger("round" + std::to_string(process), round);
            store.SetText("text" + std::to_string(process), std::string(size_t(round % 97), 'x'));
            if (!store.Sync())
                return 3;
        }
        return 0;
    };
    pid_t children[2];
    for (int process = 0; process < 2; ++process)
    {
        children[process] = fork();
        ASSERT_GE(children[process], 0);
        // _exit leaves the child at once, so it never reaches TearDown, which would delete the
        // folder the other process is using.
        if (children[process] == 0)
            _exit(saveRounds(process));
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // 2: a round found the store torn; 3: a save failed.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    DefaultsStore store(m_Path);
    ASSERT_EQ(store.Load(), DefaultsStore::LoadResult::Loaded);
    DefaultsStore::Value value;
    // Loading and saving are separate steps, so one process may save over the other's latest keys.
    // Only the keys of whichever saved last are sure to be there.
    ASSERT_TRUE(store.Get("round0", &value) || store.Get("round1", &value));
    // A load that met a torn file would have set it aside under this name.
    EXPECT_FALSE(std::filesystem::exists(m_Path + ".corrupt"));
}
