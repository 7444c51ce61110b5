#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"

#include "Tests/Runtime/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

TEST(File, ConstructedClosedAndReadsNothing)
{
    File file;
    EXPECT_FALSE(file.IsOpen());
    unsigned char byte = 0;
    EXPECT_EQ(file.Read(&byte, 0, 1), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(File, ReadsByPositionAndStopsAtTheEnd)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::vector<unsigned char> bytes = CountingBytes(100);
    const std::string path = folder.Write("data.bin", bytes);

    File file;
    ASSERT_TRUE(file.Open(path.c_str()));
    EXPECT_TRUE(file.IsOpen());

    struct Case
    {
        uint64_t position;
        uint64_t size;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, 100, 100}, {10, 5, 5}, {95, 10, 5}, {100, 1, 0}, {1000, 4, 0}, {UINT64_MAX - 3, 2, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> out(c.size + 1, 0xEE);
        EXPECT_EQ(file.Read(out.data(), c.position, c.size), c.expected) << c.position << "+" << c.size;
        for (uint64_t i = 0; i < c.expected; ++i)
            ASSERT_EQ(out[i], bytes[c.position + i]);
        // Nothing beyond the bytes read is touched.
        EXPECT_EQ(out[c.expected], 0xEE);
    }
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(File, OpenFailsForMissingFilesAndUnknownModes)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.Write("data.bin", CountingBytes(4));

    File file;
    EXPECT_FALSE(file.Open(folder.PathOf("missing.bin").c_str()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(path.c_str(), FileMode(7), 0));
    EXPECT_FALSE(file.IsOpen());
    // Reopening replaces the open file.
    EXPECT_TRUE(file.Open(path.c_str()));
    EXPECT_TRUE(file.Open(path.c_str(), File::kReadMode, 0));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetFileLength(), 4u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetFileLength(), 0u);
}

TEST(File, SequentialReadsAndWritesMoveThePosition)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.PathOf("out.bin");
    const std::vector<unsigned char> bytes = CountingBytes(10);

    File file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileModeWrite));
    EXPECT_TRUE(file.Write(bytes.data(), 6));
    EXPECT_TRUE(file.Write(bytes.data() + 6, 4));
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path.c_str()));
    std::vector<unsigned char> out(10, 0);
    EXPECT_EQ(file.ReadAt(4, out.data(), 3), 3u);
    EXPECT_EQ(file.GetPosition(), 7u);
    EXPECT_EQ(out[0], bytes[4]);
    // Read continues where ReadAt stopped and ends at the end of the file.
    EXPECT_EQ(file.Read(out.data(), 10), 3u);
    EXPECT_EQ(out[0], bytes[7]);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.Read(out.data(), 1), 0u);
    // A file opened for reading takes no writes.
    EXPECT_FALSE(file.Write(bytes.data(), 1));
}

TEST(File, RetriedOpenGivesUpAfterFiveAttempts)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    File file;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(folder.PathOf("never.bin").c_str(), kFileModeRead, File::kRetryOpen));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Four pauses of 0.2 s between five attempts.
    EXPECT_GE(waited, 0.75);
    EXPECT_FALSE(file.IsOpen());
}

TEST(File, LockFilesExcludeEachOtherWithinTheProcess)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.PathOf("lock");

    File holder;
    File other;
    ASSERT_TRUE(holder.Open(path.c_str(), kFileModeReadWrite));
    ASSERT_TRUE(other.Open(path.c_str(), kFileModeRead));
    EXPECT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_FALSE(other.Lock(kFileLockShared));
    EXPECT_TRUE(IsFileOrDirectoryInUse(path.c_str()));
    EXPECT_TRUE(holder.Lock(kFileLockRelease));
    EXPECT_FALSE(IsFileOrDirectoryInUse(path.c_str()));
    EXPECT_TRUE(holder.Close());
}
