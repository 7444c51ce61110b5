#include "Runtime/Files/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
bool WriteFile(MemoryFileSystem& memory, const char* path, const std::string& text)
{
    FileEntry entry(path);
    uint64_t count = 0;
    return memory.Open(entry, kFileModeWrite, 0) && memory.Write(entry, text.size(), text.data(), &count) &&
           memory.Close(entry);
}

std::string ReadFile(MemoryFileSystem& memory, const char* path)
{
    FileEntry entry(path);
    if (!memory.Open(entry, kFileModeRead, 0))
        return "<closed>";
    std::string text(size_t(memory.Size(entry)), 0);
    uint64_t count = 0;
    memory.ReadAt(entry, 0, text.size(), text.data(), &count);
    memory.Close(entry);
    text.resize(size_t(count));
    return text;
}
}

TEST(MemoryFileSystem, KeysIgnoreRootCaseAndSurroundingSlashes)
{
    MemoryFileSystem memory("mem:/");
    EXPECT_TRUE(memory.GetRoot() == "mem:");
    struct Case
    {
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"mem:/Bundle/Data/", "bundle/data"}, {"mem://bundle/data", "bundle/data"}, {"bundle/data", "bundle/data"},
        {"x/mem:/a", "a"}, {"mem:", ""}, {"mem:/", ""},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(memory.MakeKey(c.path) == c.key) << c.path;
    EXPECT_TRUE(memory.IsHandled("x/mem:/a"));
    EXPECT_FALSE(memory.IsHandled("/data/a"));
    EXPECT_TRUE(memory.IsAbsolutePath("mem:/a"));
    EXPECT_TRUE(memory.ToAbsolutePath("a") == "mem:/a");
    EXPECT_STREQ(memory.GetName(), "Memory");
}

TEST(MemoryFileSystem, HoldsFilesThatAreWrittenAppendedAndRead)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(WriteFile(memory, "mem:/a/one", "hello"));
    ASSERT_TRUE(WriteFile(memory, "mem:/A/Two", "xy"));
    EXPECT_EQ(ReadFile(memory, "mem:/a/one"), "hello");
    EXPECT_EQ(ReadFile(memory, "mem:/a/two"), "xy");

    FileEntry append("mem:/a/one");
    uint64_t count = 0;
    ASSERT_TRUE(memory.Open(append, kFileModeAppend, 0));
    EXPECT_TRUE(memory.Write(append, 3, "!!!", &count));
    EXPECT_TRUE(memory.Close(append));
    EXPECT_EQ(ReadFile(memory, "mem:/a/one"), "hello!!!");
    EXPECT_EQ(memory.Size(append), 8u);

    // Writing truncates; a missing file does not open for reading.
    ASSERT_TRUE(WriteFile(memory, "mem:/a/one", "z"));
    EXPECT_EQ(ReadFile(memory, "mem:/a/one"), "z");
    EXPECT_EQ(ReadFile(memory, "mem:/missing"), "<closed>");
}

TEST(MemoryFileSystem, OneWriterExcludesOthersAndReadsStopAtTheEnd)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(WriteFile(memory, "mem:/f", "0123456789"));

    FileEntry reader("mem:/f");
    ASSERT_TRUE(memory.Open(reader, kFileModeRead, 0));
    char buffer[16] = {};
    uint64_t count = 0;
    EXPECT_TRUE(memory.ReadAt(reader, 8, 10, buffer, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::memcmp(buffer, "89", 2), 0);
    EXPECT_TRUE(memory.ReadAt(reader, 50, 1, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(memory.Write(reader, 1, "x", &count));
    EXPECT_FALSE(memory.Seek(reader, 11, kFileOriginBegin));
    EXPECT_TRUE(memory.Seek(reader, 3, kFileOriginEnd));
    EXPECT_EQ(memory.Position(reader), 7u);

    // A writer may join readers; while it writes, nobody else opens the file.
    FileEntry writer("mem:/f");
    ASSERT_TRUE(memory.Open(writer, kFileModeReadWrite, 0));
    FileEntry second("mem:/f");
    EXPECT_FALSE(memory.Open(second, kFileModeRead, 0));
    EXPECT_FALSE(memory.Open(second, kFileModeWrite, 0));
    EXPECT_TRUE(memory.Close(writer));
    EXPECT_TRUE(memory.Close(reader));
    EXPECT_FALSE(memory.Close(reader));
    EXPECT_TRUE(memory.Open(second, kFileModeRead, 0));
    EXPECT_TRUE(memory.Close(second));
}

TEST(MemoryFileSystem, DirectoriesAndDeletion)
{
    MemoryFileSystem memory("mem:/");
    FileEntry root("mem:/");
    FileEntry folder("mem:/d");
    EXPECT_TRUE(memory.IsDirectory(root));
    EXPECT_TRUE(memory.CreateDirectory(folder));
    EXPECT_FALSE(memory.CreateDirectory(folder));
    ASSERT_TRUE(WriteFile(memory, "mem:/d/a", "1"));
    ASSERT_TRUE(WriteFile(memory, "mem:/d-sibling", "2"));
    FileEntry inside("mem:/d/a");
    EXPECT_TRUE(memory.Exists(inside));
    EXPECT_FALSE(memory.IsDirectory(inside));
    FileEntry asFile("mem:/d/b");
    EXPECT_TRUE(memory.CreateAsFile(asFile));
    EXPECT_FALSE(memory.CreateAsFile(asFile));
    EXPECT_FALSE(memory.Open(folder, kFileModeWrite, 0));

    EXPECT_FALSE(memory.Delete(root, true));
    EXPECT_FALSE(memory.Delete(folder, false));
    EXPECT_TRUE(memory.Exists(inside));

    // An open file keeps its bytes after its entry is deleted.
    FileEntry reader("mem:/d/a");
    ASSERT_TRUE(memory.Open(reader, kFileModeRead, 0));
    EXPECT_TRUE(memory.Delete(folder, true));
    EXPECT_FALSE(memory.Exists(folder));
    EXPECT_FALSE(memory.Exists(inside));
    EXPECT_EQ(ReadFile(memory, "mem:/d-sibling"), "2");
    char byte = 0;
    uint64_t count = 0;
    EXPECT_TRUE(memory.ReadAt(reader, 0, 1, &byte, &count));
    EXPECT_EQ(byte, '1');
    EXPECT_TRUE(memory.Close(reader));
}
