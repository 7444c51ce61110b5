#include "Runtime/Utilities/StandardFolders.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/Device/DeviceInfoTesting.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Points the per-user folders at a scratch folder for the life of the fixture.
class StandardFoldersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mirel-folders-XXXXXX";
        m_Root = mkdtemp(pattern);
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        setenv("XDG_DATA_HOME", m_Root.c_str(), 1);
        Mirel::Host::ResetDeviceInfoCachesForTesting();
    }
    void TearDown() override
    {
        if (m_HadPrevious)
            setenv("XDG_DATA_HOME", m_Previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        Mirel::Host::ResetDeviceInfoCachesForTesting();
        std::filesystem::remove_all(m_Root);
    }

    std::string m_Root;
    std::string m_Previous;
    bool m_HadPrevious = false;
};
}

TEST_F(StandardFoldersTest, DataPathIsTheBundleDataFolder)
{
    const std::string expected = std::string(Mirel::Host::GetBundlePath()) + "/Data";
    EXPECT_EQ(std::string(GetApplicationDataPath().c_str()), expected);
    EXPECT_STREQ(GetSharedCacheFolderName(), "Shared");
}

TEST_F(StandardFoldersTest, PersistentDataPathIsTheDocumentsFolderAndIsRecreated)
{
    const core::string path = GetPersistentDataPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::string(path.c_str()), std::string(Mirel::Host::GetDocumentsPath()));
    EXPECT_EQ(std::string(path.c_str()).rfind(m_Root, 0), 0u) << path.c_str();
    EXPECT_TRUE(IsDirectoryCreated(path));

    // Removed behind the player's back: the next ask creates it again, parents included.
    std::filesystem::remove_all(m_Root + "/Mirel");
    EXPECT_EQ(GetPersistentDataPath(), path);
    EXPECT_TRUE(IsDirectoryCreated(path));
}

// No save path means no save: the folder that could not be made is named in one error, however
// often the path is asked for, and again once it has been made in between.
TEST_F(StandardFoldersTest, PersistentDataPathIsEmptyWhenAFileBlocksItAndTheFolderIsNamedOnce)
{
    const core::string path = GetPersistentDataPath();
    ASSERT_FALSE(path.empty());
    const auto block = [&] {
        std::filesystem::remove_all(m_Root + "/Mirel");
        FILE* blocker = std::fopen((m_Root + "/Mirel").c_str(), "w");
        ASSERT_NE(blocker, nullptr);
        std::fclose(blocker);
    };
    const std::string error = "The save folder '" + std::string(path.c_str()) + "' could not be made";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        block();
        LogCapture capture;
        EXPECT_TRUE(GetPersistentDataPath().empty());
        EXPECT_TRUE(GetPersistentDataPath().empty());
        const std::string log = capture.Text();
        const size_t at = log.find(error);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("could not be made", at + error.size()), std::string::npos) << log;
        std::filesystem::remove(m_Root + "/Mirel");
        EXPECT_EQ(GetPersistentDataPath(), path);
    }
}
