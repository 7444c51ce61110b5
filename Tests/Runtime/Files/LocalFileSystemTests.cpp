#include "Runtime/Files/CurrentDirectory.h"
#include "Runtime/Files/LocalFileSystem.h"

#include "Tests/Runtime/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

TEST(LocalFileSystem, OpensReadsAndClosesWithStatuses)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::vector<unsigned char> bytes = CountingBytes(64);
    const std::string path = folder.Write("data.bin", bytes);
    LocalFileSystemiPhone local;

    FileEntry entry(path.c_str());
    ASSERT_TRUE(local.Open(entry, kFileModeRead, 0));
    EXPECT_EQ(entry.handler, &local);
    EXPECT_EQ(entry.status, kFileStatusOk);
    EXPECT_EQ(local.Size(entry), 64u);

    std::vector<unsigned char> out(64);
    uint64_t count = 0;
    EXPECT_TRUE(local.ReadAt(entry, 60, 10, out.data(), &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(out[0], bytes[60]);
    EXPECT_TRUE(local.Seek(entry, 2, kFileOriginBegin));
    EXPECT_TRUE(local.Read(entry, 3, out.data(), &count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(out[0], bytes[2]);
    EXPECT_EQ(local.Position(entry), 5u);
    // The end of the file: nothing read, no error.
    EXPECT_TRUE(local.Seek(entry, 0, kFileOriginEnd));
    EXPECT_FALSE(local.Read(entry, 1, out.data(), &count));
    EXPECT_EQ(entry.status, kFileStatusOk);
    EXPECT_TRUE(local.Close(entry));
    EXPECT_EQ(entry.file, nullptr);
    // Without a stream: reads fail, close succeeds.
    EXPECT_FALSE(local.ReadAt(entry, 0, 1, out.data(), &count));
    EXPECT_TRUE(local.Close(entry));

    FileEntry missing(folder.PathOf("missing").c_str());
    EXPECT_FALSE(local.Open(missing, kFileModeRead, 0));
    EXPECT_EQ(missing.status, kFileStatusNotFound);
    EXPECT_FALSE(local.Open(entry, FileMode(7), 0));
}

TEST(LocalFileSystem, WriteModesCreateTruncateAndAppend)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    LocalFileSystemPosix local;
    FileEntry entry(folder.PathOf("made.bin").c_str());
    const unsigned char data[4] = {1, 2, 3, 4};
    uint64_t count = 0;

    ASSERT_TRUE(local.Open(entry, kFileModeReadWrite, 0));
    EXPECT_TRUE(local.Write(entry, 4, data, &count));
    EXPECT_TRUE(local.Close(entry));
    EXPECT_EQ(local.Size(entry), 4u);

    ASSERT_TRUE(local.Open(entry, kFileModeAppend, 0));
    EXPECT_TRUE(local.Write(entry, 2, data, &count));
    EXPECT_TRUE(local.Close(entry));
    EXPECT_EQ(local.Size(entry), 6u);

    ASSERT_TRUE(local.Open(entry, kFileModeWrite, 0));
    EXPECT_TRUE(local.Close(entry));
    EXPECT_EQ(local.Size(entry), 0u);
}

TEST(LocalFileSystem, PathQueries)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string file = folder.Write("f", CountingBytes(1));
    std::filesystem::create_symlink(file, folder.PathOf("link"));
    LocalFileSystemiPhone local;

    FileEntry fileEntry(file.c_str());
    FileEntry folderEntry(folder.PathOf("").c_str());
    FileEntry linkEntry(folder.PathOf("link").c_str());
    FileEntry missing(folder.PathOf("missing").c_str());
    EXPECT_TRUE(local.Exists(fileEntry));
    EXPECT_FALSE(local.Exists(missing));
    EXPECT_TRUE(local.IsDirectory(folderEntry));
    EXPECT_FALSE(local.IsDirectory(fileEntry));
    EXPECT_TRUE(local.IsSymbolicLink(linkEntry));
    EXPECT_FALSE(local.IsSymbolicLink(fileEntry));
    EXPECT_EQ(local.Size(missing), 0u);

    FileEntry made(folder.PathOf("sub").c_str());
    EXPECT_TRUE(local.CreateDirectory(made));
    EXPECT_FALSE(local.CreateDirectory(made));
    EXPECT_TRUE(local.IsDirectory(made));

    EXPECT_STREQ(local.GetName(), "Local");
    EXPECT_TRUE(local.IsHandled("anything:at/all"));
    EXPECT_TRUE(local.IsAbsolutePath("/a"));
    EXPECT_FALSE(local.IsAbsolutePath("a"));
    EXPECT_STREQ(local.GetFileName("/a/b.txt"), "b.txt");
    EXPECT_STREQ(local.GetFileName("a\\b"), "b");
    EXPECT_STREQ(local.GetFileName("plain"), "plain");
}

TEST(LocalFileSystem, ToAbsolutePathUsesHomeAndCurrentDirectory)
{
    LocalFileSystemPosix local;
    const char* home = std::getenv("HOME");
    const std::string homeText = home != nullptr ? home : "";
    const core::string saved = SetCurrentDirectory("/data/folder");

    EXPECT_TRUE(local.ToAbsolutePath("/x/y") == "/x/y");
    EXPECT_TRUE(local.ToAbsolutePath("x") == "/data/folder/x");
    if (!homeText.empty())
    {
        EXPECT_EQ(std::string(local.ToAbsolutePath("~").c_str()), homeText);
        EXPECT_EQ(std::string(local.ToAbsolutePath("~/x").c_str()), homeText + "/x");
    }
    SetCurrentDirectory(saved.c_str());
}
