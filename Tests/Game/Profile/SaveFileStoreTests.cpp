// The save-file store's root (the persistent data path until set, slashes only) and the save
// files' digests logged one line a file.
#include "Game/Persistence/Cloud/SaveFileChecksums.h"
#include "Game/Persistence/Cloud/SaveFileStore.h"
#include "ScriptAPI/Core/Application.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace ME = MirelEngine;
using Game::Persistence::SaveFileChecksums;
using Game::Persistence::SaveFileStore;
using profile_test::Text;

class SaveFileStoreTest : public profile_test::SaveFolderTest
{
protected:
    void TearDown() override
    {
        SaveFileStore::rootPath = nullptr;
        SaveFolderTest::TearDown();
    }
    void WriteFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_Root + "/" + name, std::ios::binary) << bytes;
    }
};

TEST_F(SaveFileStoreTest, TheRootIsThePersistentDataPathUntilSetWithSlashesOnly)
{
    for (const char* empty : {static_cast<const char*>(nullptr), ""})
    {
        SaveFileStore::rootPath = empty == nullptr ? nullptr : Text(empty);
        EXPECT_EQ(SaveFileStore::GetRootPath()->ToUTF8(), ME::Application::get_persistentDataPath()->ToUTF8());
    }
    SaveFileStore::SetRootPath(Text("C:\\saves\\dev/one\\"));
    EXPECT_EQ(SaveFileStore::GetRootPath()->ToUTF8(), "C:/saves/dev/one/");
}

// Each regular file of the save folder, in name order, with the digest of its bytes; hidden files
// (a write's own and kept copies) and folders are passed over; without a store nothing is logged.
TEST_F(SaveFileStoreTest, TheChecksumsLogEachSaveFileWithItsDigest)
{
    WriteFile("profile.dat", "abc");
    WriteFile("bridge-1.dat", "");
    WriteFile(".profile.dat.kept", "old");
    std::filesystem::create_directory(m_Root + "/Replays");
    TakeLog();
    SaveFileChecksums::Log();
    EXPECT_EQ(TakeLog().find(SaveFileChecksums::kSeparator), std::string::npos);

    AddScript<SaveFileStore>(MakeGameObject("Saves"));
    SaveFileChecksums::Log();
    const std::string log = TakeLog();
    // md5sum of "" and of "abc".
    const std::string empty = std::string("bridge-1.dat") + SaveFileChecksums::kSeparator + "d41d8cd98f00b204e9800998ecf8427e";
    const std::string abc = std::string("profile.dat") + SaveFileChecksums::kSeparator + "900150983cd24fb0d6963f7d28e17f72";
    const size_t first = log.find(empty);
    const size_t second = log.find(abc);
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_EQ(log.find("kept"), std::string::npos) << log;
    EXPECT_EQ(log.find("Replays"), std::string::npos) << log;
}
} // namespace
