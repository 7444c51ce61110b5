#include "Runtime/Files/File.h"

#include "Tests/Runtime/Files/TempFolder.h"

#include <gtest/gtest.h>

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

TEST(File, OpenFailsForMissingFilesAndUnservedModes)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.Write("data.bin", CountingBytes(4));

    File file;
    EXPECT_FALSE(file.Open(folder.PathOf("missing.bin").c_str()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(path.c_str(), 1, 0));
    EXPECT_FALSE(file.Open(path.c_str(), File::kReadMode, 1));
    EXPECT_FALSE(file.IsOpen());
    // Reopening replaces the open file.
    EXPECT_TRUE(file.Open(path.c_str()));
    EXPECT_TRUE(file.Open(path.c_str()));
    EXPECT_TRUE(file.IsOpen());
}
