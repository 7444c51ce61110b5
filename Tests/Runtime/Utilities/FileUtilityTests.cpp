/*
 * Tests folder creation, uniquely named temporary folders and the splitting of a file time,
 * against the real file system. The tests that touch the disk work inside a scratch folder whose
 * destructor deletes it, so they leave nothing behind and do not see each other's files. To make a
 * name collision happen on demand, one test replaces the GUID source with a fixed one and puts it
 * back afterwards.
 */
#include "Runtime/Utilities/FileUtility.h"

#include "Runtime/Utilities/GUID.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/mirel-utilities-XXXXXX";
        m_Path = mkdtemp(pattern);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_Path); }

    core::string Path(const char* relative = "") const
    {
        core::string path(m_Path.c_str());
        // Without a relative part the folder's own path is returned with no trailing slash.
        if (*relative != 0)
        {
            path.append("/");
            path.append(relative);
        }
        return path;
    }

private:
    std::string m_Path;
};

GUIDBytes FixedGUID()
{
    GUIDBytes guid{};
    for (int i = 0; i < 16; ++i)
        guid.bytes[i] = uint8_t(i);
    return guid;
}

// A fatal gtest assertion returns from the function it stands in, so this helper must return void,
// and a failure here does not stop the calling test.
void WriteFile(const core::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}
}

TEST(FileUtility, CreateFolderRecursive)
{
    ScratchFolder scratch;
    // An empty path and a folder that already exists both count as success.
    EXPECT_TRUE(CreateFolderRecursive(""));
    EXPECT_TRUE(CreateFolderRecursive(scratch.Path()));

    EXPECT_TRUE(CreateFolderRecursive(scratch.Path("a/b/c")));
    EXPECT_TRUE(IsDirectoryCreated(scratch.Path("a/b/c")));
    EXPECT_TRUE(CreateFolderRecursive(scratch.Path("a/b/c/")));

    WriteFile(scratch.Path("file"));
    // A plain file in the way makes the call fail, whether it is the last part of the path or a
    // parent of it.
    EXPECT_FALSE(CreateFolderRecursive(scratch.Path("file")));
    EXPECT_FALSE(CreateFolderRecursive(scratch.Path("file/below")));
}

TEST(FileUtility, CreateFolderRecursiveMakesARelativeNameInTheCurrentFolder)
{
    ScratchFolder scratch;
    char previous[4096];
    // The working directory belongs to the whole process, so it is saved here and restored before
    // the scratch folder is deleted. The checks in between are EXPECTs, so a failure still reaches
    // the restoring call.
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(scratch.Path().c_str()), 0);
    EXPECT_TRUE(CreateFolderRecursive("single"));
    EXPECT_TRUE(IsDirectoryCreated("single"));
    EXPECT_TRUE(CreateFolderRecursive("two/levels"));
    EXPECT_TRUE(IsDirectoryCreated("two/levels"));
    ASSERT_EQ(chdir(previous), 0);
}

TEST(FileUtility, CreateUniqueTempFolder)
{
    ScratchFolder scratch;
    const core::string base = scratch.Path("cache-");
    const core::string created = CreateUniqueTempFolder(base, 3);
    ASSERT_FALSE(created.empty());
    EXPECT_TRUE(IsDirectoryCreated(created));
    // The suffix is a GUID's 16 bytes written as 32 hex digits, added directly to the base without
    // a separator.
    EXPECT_EQ(created.size(), base.size() + 32);
    EXPECT_EQ(std::string(created.c_str(), base.size()), std::string(base.c_str()));
    EXPECT_NE(CreateUniqueTempFolder(base, 1), created);
}

TEST(FileUtility, CreateUniqueTempFolderLogsEachFailedTry)
{
    ScratchFolder scratch;
    SetGUIDSourceForTesting(&FixedGUID);
    const core::string base = scratch.Path("t");
    core::string taken(base);
    taken.append(GUIDToHexWords(FixedGUID()));
    // With the GUID fixed, the name of the next try is known, so creating that folder first forces
    // a collision.
    ASSERT_TRUE(CreateFolderRecursive(taken));
    {
        LogCapture log;
        EXPECT_TRUE(CreateUniqueTempFolder(base, 1).empty());
        ASSERT_EQ(log.Prints().size(), 1u);
        EXPECT_NE(log.Text().find("Temporary cache directory '" + std::string(taken.c_str()) + "' exists"),
                  std::string::npos)
            << log.Text();
    }
    {
        LogCapture log;
        // The parent folder does not exist and is not created on the way, so both tries fail and
        // each logs one message.
        EXPECT_TRUE(CreateUniqueTempFolder(scratch.Path("missing/t"), 2).empty());
        ASSERT_EQ(log.Prints().size(), 2u);
        EXPECT_NE(log.Text().find("Failed to create temporary cache directory '"), std::string::npos) << log.Text();
    }
    SetGUIDSourceForTesting(nullptr);
    // With no tries allowed the result is empty, whatever the GUID source.
    EXPECT_TRUE(CreateUniqueTempFolder(base, 0).empty());
}

TEST(FileUtility, FileTimeStampSplitsTheSeconds)
{
    // The upper 32 bits, 0x00001234, and the lower 32 bits, 0x87654321, go to separate fields.
    const FileTimeStamp stamp = GetFileTimeStamp(0x0000123487654321ll);
    EXPECT_EQ(stamp.secondsHigh, 0x1234u);
    EXPECT_EQ(stamp.reserved, 0u);
    EXPECT_EQ(stamp.secondsLow, 0x87654321u);
    const FileTimeStamp zero = GetFileTimeStamp(0);
    EXPECT_EQ(zero.secondsHigh | zero.secondsLow, 0u);
}
