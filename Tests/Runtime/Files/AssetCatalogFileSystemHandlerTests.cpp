/*
 * Exercises a read-only handler that serves the files of a catalog folder under the "res:" prefix.
 * The fixture builds a folder tree with symbolic links on disk before each test and puts the
 * handler on top of it. A FileEntry carries the open state: Open sets its file, handler and
 * accessor, Close clears the file, and reads and seeks work only in between. Exists and Size also
 * answer for a closed entry, by its path.
 */
#include "Runtime/Files/AssetCatalogFileSystemHandler.h"

#include "Tests/Runtime/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// A catalog folder with the 120-byte asset "a/b", an empty asset, a folder, links that stay inside
// and links that lead out, next to a file outside the catalog that no name may reach.
class AssetCatalogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        namespace fs = std::filesystem;
        fs::create_directories(m_Folder.PathOf("catalog/a"));
        fs::create_directories(m_Folder.PathOf("catalog/folder"));
        // The read and seek cases further down are worked out from this length of 120 bytes.
        m_Bytes = CountingBytes(120, 3);
        m_Folder.Write("catalog/a/b", m_Bytes);
        m_Folder.Write("catalog/empty", {});
        m_Folder.Write("secret", CountingBytes(7));
        fs::create_symlink(m_Folder.PathOf("catalog/a/b"), m_Folder.PathOf("catalog/inside-link"));
        fs::create_symlink(m_Folder.PathOf("secret"), m_Folder.PathOf("catalog/outside-link"));
        // Points at the temporary folder itself, so "up/secret" leaves the catalog through a
        // linked folder with no ".." in the name. A check of the text alone would let it pass.
        fs::create_symlink(m_Folder.PathOf(""), m_Folder.PathOf("catalog/up"));
        m_Handler = std::make_unique<AssetCatalogFileSystemHandler>("res:", m_Folder.PathOf("catalog").c_str());
    }

    // Reads the whole open entry through ReadAt.
    std::vector<unsigned char> ReadAll(FileEntry& entry)
    {
        // The buffer is sized from the entry and then cut to the count that was read, so a short
        // read shows up as a difference when the caller compares.
        std::vector<unsigned char> out(size_t(m_Handler->Size(entry)));
        uint64_t count = 0;
        EXPECT_TRUE(m_Handler->ReadAt(entry, 0, out.size(), out.data(), &count));
        out.resize(size_t(count));
        return out;
    }

    TempFolder m_Folder;
    std::vector<unsigned char> m_Bytes;
    std::unique_ptr<AssetCatalogFileSystemHandler> m_Handler;
};
}

TEST_F(AssetCatalogTest, AllSpellingsOfTheNameOpenTheSameData)
{
    // The link is in the list because it leads to a/b inside the catalog: being a link is no
    // reason for refusal, only leading out is.
    for (const char* path : {"res:/a/b", "res:a/b", "res://a/b", "res:inside-link"})
    {
        FileEntry entry(path);
        ASSERT_TRUE(m_Handler->Open(entry, kFileModeRead, 0)) << path;
        EXPECT_EQ(entry.handler, m_Handler.get());
        EXPECT_EQ(entry.accessor, m_Handler.get());
        EXPECT_EQ(m_Handler->Size(entry), 120u);
        EXPECT_EQ(ReadAll(entry), m_Bytes) << path;
        EXPECT_TRUE(m_Handler->Close(entry));
        EXPECT_EQ(entry.file, nullptr);
        EXPECT_TRUE(m_Handler->Exists(entry)) << path;
    }
    FileEntry empty("res:empty");
    EXPECT_TRUE(m_Handler->Open(empty, kFileModeRead, 0));
    EXPECT_EQ(m_Handler->Size(empty), 0u);
    EXPECT_TRUE(m_Handler->Close(empty));
}

TEST_F(AssetCatalogTest, RefusesNamesThatLeaveTheCatalogOrNameNoFile)
{
    const std::string absoluteSecret = m_Folder.PathOf("secret");
    // The names take different ways to fail: ".." parts, even in "a/.." which would end inside the
    // catalog, links that lead out, folders, empty names, a path without the prefix or with
    // another one, and a slash after a file name.
    const char* refused[] = {
        "res:../secret", "res:/../secret", "res:a/../../secret", "res:a/..", "res:..", "res:outside-link",
        "res:up/secret", "res:folder", "res:a", "res:", "res:/", "res:missing", absoluteSecret.c_str(),
        "/etc/passwd", "other:a/b", "res:a/b/",
    };
    for (const char* path : refused)
    {
        FileEntry entry(path);
        EXPECT_FALSE(m_Handler->Open(entry, kFileModeRead, 0)) << path;
        // A refused Open must leave no file in the entry, and the queries by path have to agree
        // with it.
        EXPECT_EQ(entry.file, nullptr) << path;
        EXPECT_FALSE(m_Handler->Exists(entry)) << path;
        EXPECT_EQ(m_Handler->Size(entry), 0u) << path;
    }
    // A backslash that reaches the handler unconverted is refused as well.
    FileEntry raw;
    // Written straight into the path buffer, so that no path function of FileEntry can change the
    // backslash first.
    std::snprintf(raw.path, sizeof(raw.path), "%s", "res:a\\b");
    EXPECT_FALSE(m_Handler->Open(raw, kFileModeRead, 0));
    std::snprintf(raw.path, sizeof(raw.path), "%s", "res:..\\secret");
    EXPECT_FALSE(m_Handler->Open(raw, kFileModeRead, 0));
}

TEST_F(AssetCatalogTest, ReadsAreCutAtTheEndAndMovePosition)
{
    FileEntry entry("res:a/b");
    ASSERT_TRUE(m_Handler->Open(entry, kFileModeRead, 0));

    struct Case
    {
        uint64_t offset;
        uint64_t size;
        uint64_t expectedCount;
        uint64_t expectedPosition;
    };
    // A read at 90 finds 120 - 90 = 30 bytes left and stops at 120. Starting past the end is a
    // success with zero bytes, and the position still moves to the offset asked for. In the last
    // case offset plus size would wrap round to 4, so the cut has to be made without trusting that
    // sum.
    const Case cases[] = {
        {90, 100, 30, 120}, {130, 10, 0, 130}, {0, 0, 0, 0}, {119, 1, 1, 120}, {UINT64_MAX, 5, 0, UINT64_MAX}};
    for (const Case& c : cases)
    {
        // One byte more than expected, filled with 0xEE, shows a write past the count. It also
        // keeps the buffer pointer valid when the count is zero.
        std::vector<unsigned char> out(size_t(c.expectedCount) + 1, 0xEE);
        // Starts at a value no case expects, so a count that was never written is noticed.
        uint64_t count = 77;
        EXPECT_TRUE(m_Handler->ReadAt(entry, c.offset, c.size, out.data(), &count)) << c.offset;
        EXPECT_EQ(count, c.expectedCount) << c.offset;
        EXPECT_EQ(m_Handler->Position(entry), c.expectedPosition) << c.offset;
        for (uint64_t i = 0; i < c.expectedCount; ++i)
            ASSERT_EQ(out[i], m_Bytes[c.offset + i]);
        EXPECT_EQ(out[c.expectedCount], 0xEE);
    }

    // Read continues from the position.
    ASSERT_TRUE(m_Handler->Seek(entry, 10, kFileOriginBegin));
    unsigned char two[2] = {};
    uint64_t count = 0;
    EXPECT_TRUE(m_Handler->Read(entry, 2, two, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(two[0], m_Bytes[10]);
    EXPECT_EQ(two[1], m_Bytes[11]);
    EXPECT_EQ(m_Handler->Position(entry), 12u);
    // Without a buffer nothing is read.
    EXPECT_FALSE(m_Handler->ReadAt(entry, 0, 4, nullptr, &count));
    EXPECT_TRUE(m_Handler->Close(entry));
}

TEST_F(AssetCatalogTest, SeeksWithinTheLengthOnly)
{
    FileEntry entry("res:a/b");
    ASSERT_TRUE(m_Handler->Open(entry, kFileModeRead, 0));
    struct Case
    {
        uint64_t start;
        int64_t offset;
        int32_t origin;
        bool expected;
        uint64_t position;
    };
    // From the end the offset counts backwards: 20 gives 120 - 20 = 100, and 121 would fall before
    // the start. Position 120, just after the last byte, is allowed. A refused seek leaves the
    // position where it was. The origin 9 is none of the three named ones: the call succeeds and
    // the position becomes 0, whatever the offset.
    const Case cases[] = {
        {0, 20, kFileOriginEnd, true, 100},      {0, 120, kFileOriginBegin, true, 120},
        {0, 121, kFileOriginBegin, false, 0},    {100, 30, kFileOriginCurrent, false, 100},
        {100, -40, kFileOriginCurrent, true, 60}, {10, -11, kFileOriginCurrent, false, 10},
        {0, 121, kFileOriginEnd, false, 0},      {0, -1, kFileOriginBegin, false, 0},
        {50, 7, 9, true, 0},
    };
    for (const Case& c : cases)
    {
        // Sets the starting position for each case, so that the one before has no influence.
        ASSERT_TRUE(m_Handler->Seek(entry, int64_t(c.start), kFileOriginBegin));
        EXPECT_EQ(m_Handler->Seek(entry, c.offset, FileOrigin(c.origin)), c.expected) << c.offset << "/" << c.origin;
        EXPECT_EQ(m_Handler->Position(entry), c.position) << c.offset << "/" << c.origin;
    }
    EXPECT_TRUE(m_Handler->Close(entry));
}

TEST_F(AssetCatalogTest, IsReadOnlyAndClosedEntriesRefuseFileOperations)
{
    FileEntry entry("res:a/b");
    // These refusals must leave the entry closed, because the checks that follow rely on it.
    for (FileMode mode : {kFileModeWrite, kFileModeReadWrite, kFileModeAppend})
        EXPECT_FALSE(m_Handler->Open(entry, mode, 0));
    // Closed: the size is the named asset's; everything else fails.
    EXPECT_EQ(m_Handler->Size(entry), 120u);
    unsigned char byte = 0;
    // Not zero, so that the check below proves that a failed read clears the count.
    uint64_t count = 5;
    EXPECT_FALSE(m_Handler->ReadAt(entry, 0, 1, &byte, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(m_Handler->Read(entry, 1, &byte, &count));
    EXPECT_FALSE(m_Handler->Seek(entry, 0, kFileOriginBegin));
    EXPECT_EQ(m_Handler->Position(entry), 0u);
    EXPECT_FALSE(m_Handler->Close(entry));

    ASSERT_TRUE(m_Handler->Open(entry, kFileModeRead, 0));
    EXPECT_FALSE(m_Handler->WriteAt(entry, 0, 1, &byte, &count));
    EXPECT_FALSE(m_Handler->Write(entry, 1, &byte, &count));
    EXPECT_FALSE(m_Handler->SetLength(entry, 0));
    EXPECT_FALSE(m_Handler->IsDirectory(entry));
    EXPECT_FALSE(m_Handler->CreateDirectory(entry));
    EXPECT_FALSE(m_Handler->Delete(entry, true));
    // Lock reports success, unlike the calls around it that would change or list something.
    EXPECT_TRUE(m_Handler->Lock(entry, 2));
    dynamic_array<EnumeratedEntry> listed(kMemFile);
    EXPECT_FALSE(m_Handler->Enumerate(entry, listed, false, nullptr, 0));
    EXPECT_TRUE(m_Handler->Close(entry));
    EXPECT_FALSE(m_Handler->Close(entry));
}

TEST_F(AssetCatalogTest, PathQueriesUseThePrefix)
{
    EXPECT_STREQ(m_Handler->GetName(), "AssetCatalog");
    EXPECT_TRUE(m_Handler->IsHandled("res:x"));
    // The prefix counts only at the very start of the path.
    EXPECT_FALSE(m_Handler->IsHandled("/res:x"));
    EXPECT_TRUE(m_Handler->IsAbsolutePath("res:/x"));
    EXPECT_FALSE(m_Handler->IsAbsolutePath("x"));
    EXPECT_TRUE(m_Handler->ToAbsolutePath("a/b") == "res:/a/b");
    // The prefix is added without a look at what is already there, so a path converted twice gets
    // it twice.
    EXPECT_TRUE(m_Handler->ToAbsolutePath("res:a") == "res:/res:a");

    struct Case
    {
        const char* path;
        const char* name;
    };
    // Every slash after the prefix is dropped, and the prefix alone gives an empty name rather
    // than null.
    const Case names[] = {{"res:/a/b", "a/b"}, {"res:a/b", "a/b"}, {"res://a/b", "a/b"}, {"res:", ""}};
    for (const Case& c : names)
        EXPECT_STREQ(AssetCatalogFileSystemHandler::AssetCatalogPathToAssetName(c.path, "res:"), c.name);
}

TEST(AssetCatalogFileSystemHandler, MissingCatalogFolderHasNoAssets)
{
    // A handler can be made on a folder that does not exist; its lookups then simply fail.
    AssetCatalogFileSystemHandler handler("res:", "/nonexistent-catalog-folder");
    FileEntry entry("res:a");
    EXPECT_FALSE(handler.Open(entry, kFileModeRead, 0));
    EXPECT_FALSE(handler.Exists(entry));
}
