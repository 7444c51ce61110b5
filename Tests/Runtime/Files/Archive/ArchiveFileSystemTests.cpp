/*
 * Exercises a read-only file system handler that serves the nodes of archive files as if they were
 * files below a mount point. Tests write real archives into a temporary folder, either through the
 * archive writer or byte by byte from fixture blocks and nodes, then mount them by path or add a
 * reader they own. A path is bound to an entry, and that entry is what lookups, opens, reads and
 * listings work on. The fixture creates the global file system before a test body and destroys it
 * afterwards, which the player data test depends on. Readers are reference counted, so tests that
 * open one themselves also release it.
 */
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/Archive/ArchiveReadFile.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Runtime/Files/Archive/ArchiveLzmaFixtures.h"
#include "Tests/Runtime/Files/Archive/ArchiveTestBytes.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<uint8_t> Text(const std::string& text)
{
    // The iterator range carries no terminating zero, so Text("first") is exactly 5 bytes. Size
    // checks further down rely on that.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Everything from the entry's current position, in pieces of the given size.
std::vector<uint8_t> ReadInPieces(FileSystemHandler& handler, FileEntry& entry, uint64_t piece)
{
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    for (;;)
    {
        // The count starts at zero on each pass, so a value left from the previous piece cannot be
        // mistaken for new data.
        uint64_t count = 0;
        // A failed read and the end of the file both end the loop without a report. Callers
        // therefore compare the collected bytes with the full expected content, where an early
        // stop shows up as missing data.
        if (!handler.Read(entry, piece, buffer.data(), &count) || count == 0)
            break;
        // Only the reported bytes are taken, since the last piece is usually short. A 70000 byte
        // file read in pieces of 4093 gives 17 full pieces and one of 419 bytes.
        all.insert(all.end(), buffer.begin(), buffer.begin() + ptrdiff_t(count));
    }
    return all;
}

// Keeps the order in which the entries arrived, so comparing the result with an expected list
// checks the listing order as well as its content.
std::vector<std::string> ListedPaths(const dynamic_array<EnumeratedEntry>& entries)
{
    std::vector<std::string> paths;
    for (const EnumeratedEntry& listed : entries)
        paths.push_back(listed.entry.path);
    return paths;
}

class ArchiveFileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // archives without a usable folder.
        ASSERT_TRUE(m_Folder.IsValid());
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        // The mounter is installed through a free function and is not owned by the fixture, so it
        // has to be cleared here. The player data test begins by expecting that none is installed.
        SetPlayerDataArchiveMounter(nullptr);
    }

    std::string Path(const std::string& name) const { return m_Folder.PathOf(name); }
    std::string WriteBytes(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        // Writes the bytes as they are, without the archive writer. This is how tests get files
        // that are not archives and archives with hand-made node ranges.
        return m_Folder.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    std::string Write(const std::vector<ArchiveWriterFile>& files, const std::string& name,
                      const ArchiveWriterSettings& settings = ArchiveWriterSettings())
    {
        const std::string path = Path(name);
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a string. A failed write therefore still hands back the path.
        EXPECT_TRUE(WriteArchive(core::string(path.c_str()), files, settings));
        return path;
    }
    // An entry bound straight to the handler, as the file system binds entries it claims.
    static FileEntry EntryFor(ArchiveFileSystem& archive, const std::string& path)
    {
        FileEntry entry;
        entry.SetPath(path.c_str());
        // Binding does not require the path to exist in the archive. Tests bind missing paths on
        // purpose and then check that Exists or Open refuses them.
        archive.BindEntry(entry);
        return entry;
    }
    // A reader the test owns, for AddStorage.
    ArchiveStorageReader* OpenReader(const std::string& path, const char* prefix = "")
    {
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        // Initialize reports success as 0, not as true.
        EXPECT_EQ(reader->Initialize(path.c_str(), 0), 0);
        // The prefix is set before the reader reaches AddStorage, so the node paths are registered
        // with it. A node "shared" with prefix "CAB-1/" is then found as "CAB-1/shared".
        reader->SetNodePrefix(prefix);
        // Closing the file here means that later reads have to work on a reader whose file was
        // closed after its node list was loaded.
        reader->CloseFile();
        return reader;
    }

    // The test framework builds a new fixture object for each test, so the folder is not shared
    // between tests and archive names only need to be unique within one.
    TempFolder m_Folder;
};
}

TEST_F(ArchiveFileSystemTest, ServesTheNodesOfEveryLayoutTheWriterMakes)
{
    // The sizes cover an empty file, small files and one of 70000 bytes, which needs at least 18
    // chunks of 4096 but fits in a single chunk of 0x20000 (131072).
    const std::vector<ArchiveWriterFile> files = {
        {"level0", PatternBytes(70000, 1), 4},
        {"sharedassets0.assets.resS", PatternBytes(1234, 2), 0},
        {"empty", {}, 0},
        {"Data/mirel default resources", PatternBytes(300, 3), 4},
    };
    struct Case
    {
        bool blockInfoAfterHeader;
        bool webSignature;
        uint32_t compressionType;
        bool streamed;
        uint32_t chunkSize;
    };
    std::vector<Case> cases;
    // Two header placements, two signatures and five data settings give 20 layouts. The streamed
    // setting is combined only with uncompressed data.
    for (bool after : {true, false})
        for (bool web : {false, true})
        {
            cases.push_back({after, web, kCompressionNone, false, 0x20000});
            cases.push_back({after, web, kCompressionNone, false, 4096});
            cases.push_back({after, web, kCompressionLz4, false, 4096});
            cases.push_back({after, web, kCompressionLz4, false, 0x20000});
            cases.push_back({after, web, kCompressionNone, true, 0x20000});
        }
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "after header " << c.blockInfoAfterHeader << " web " << c.webSignature
                                        << " compression " << c.compressionType << " streamed " << c.streamed
                                        << " chunk " << c.chunkSize);
        ArchiveWriterSettings settings;
        settings.blockInfoAfterHeader = c.blockInfoAfterHeader;
        settings.webSignature = c.webSignature;
        settings.compressionType = c.compressionType;
        settings.streamed = c.streamed;
        settings.chunkSize = c.chunkSize;
        // The running index gives each layout its own file, so one case does not overwrite the
        // archive of another.
        const std::string archivePath = Write(files, "layout" + std::to_string(index++) + ".bin", settings);

        // A new handler for each layout keeps the cases apart. All of them hold the same node
        // paths, so in a shared handler one archive could answer for another.
        ArchiveFileSystem archive("/player/Data/");
        ASSERT_TRUE(archive.MountArchive(archivePath.c_str(), nullptr));
        EXPECT_TRUE(archive.HasStorages());
        for (const ArchiveWriterFile& file : files)
        {
            FileEntry entry = EntryFor(archive, std::string("/player/Data/") + file.path.c_str());
            EXPECT_TRUE(archive.Exists(entry));
            EXPECT_EQ(archive.Size(entry), file.data.size());
            ASSERT_TRUE(archive.Open(entry, kFileModeRead, 0)) << file.path.c_str();
            // A piece of 4093 bytes does not line up with chunks of 4096: the second piece covers
            // bytes 4093 to 8185 of the file. For the empty file the first read brings nothing,
            // which matches its empty data.
            EXPECT_EQ(ReadInPieces(archive, entry, 4093), file.data) << file.path.c_str();
            EXPECT_TRUE(archive.Close(entry));
        }
    }
}

TEST_F(ArchiveFileSystemTest, ReadsAcrossStoredLz4AndLzmaBlocksInOrder)
{
    const std::vector<uint8_t> stored = PatternBytes(1000, 7);
    const std::vector<uint8_t> packed = PatternBytes(5000, 8);
    const std::vector<uint8_t> lz4 = Lz4Compress(packed);
    // An empty result would mean the compression failed, and the mixed archive below would then be
    // built around a block without data.
    ASSERT_FALSE(lz4.empty());
    std::vector<uint8_t> expected = stored;
    expected.insert(expected.end(), packed.begin(), packed.end());
    for (uint32_t i = 0; i < kStreamedDataSize; ++i)
        expected.push_back(StreamedByte(i));
    // Taken before the last stored block is appended to the expected bytes, so this is the offset
    // where that block begins: 1000 + 5000 + kStreamedDataSize.
    const uint64_t total = expected.size();

    const std::vector<FixtureBlock> blocks = {
        {stored, 1000, kCompressionNone},
        {lz4, 5000, kCompressionLz4},
        {kStreamedBlockData, kStreamedDataSize, kCompressionLzma},
        {stored, 1000, kCompressionNone},
    };
    expected.insert(expected.end(), stored.begin(), stored.end());
    // Node ranges are chosen to straddle block borders. "stored-lz4" covers 900 to 1100 around the
    // border at 1000, "lz4-lzma-stored" starts 100 bytes before the border at 6000, and
    // "lzma-stored" has 10 bytes on each side of total. The size of "all" is read after the last
    // insert, so it includes the fourth block.
    const std::vector<FixtureNode> nodes = {
        {0, expected.size(), 0, "all"},
        {900, 200, 0, "stored-lz4"},
        {5900, 300000 + 200, 0, "lz4-lzma-stored"},
        {total - 10, 20, 0, "lzma-stored"},
    };
    const std::string archivePath = WriteBytes(MakeFSArchive(blocks, nodes), "mixed.bin");
    ArchiveFileSystem archive("mnt");
    ASSERT_TRUE(archive.MountArchive(archivePath.c_str(), nullptr));
    for (const FixtureNode& node : nodes)
    {
        SCOPED_TRACE(node.path);
        const std::vector<uint8_t> want(expected.begin() + ptrdiff_t(node.offset),
                                        expected.begin() + ptrdiff_t(node.offset + node.size));
        // The smallest piece takes many reads per large node, while 1 << 20 (1048576) is larger
        // than the 300200 byte node and asks for all of it at once.
        for (uint64_t piece : {uint64_t(777), uint64_t(65536), uint64_t(1) << 20})
        {
            FileEntry entry = EntryFor(archive, "mnt/" + node.path);
            ASSERT_TRUE(archive.Open(entry, kFileModeRead, 0));
            EXPECT_TRUE(ReadInPieces(archive, entry, piece) == want) << piece;
            // Positions count from the start of the node, not of the archive, so after a complete
            // read the position equals the node size.
            EXPECT_EQ(archive.Position(entry), node.size);
            archive.Close(entry);
        }
    }
}

TEST_F(ArchiveFileSystemTest, MountingTheSamePathTwiceKeepsTheFirst)
{
    const std::string first = Write({{"a", Text("first"), 0}}, "one.bin");
    ArchiveFileSystem archive("");
    ASSERT_TRUE(archive.MountArchive(first.c_str(), nullptr));
    // Replaces the file on disk while its archive is mounted. The new content differs in size and
    // adds "b", so the checks below can tell which version the handler is using.
    Write({{"a", Text("second"), 0}, {"b", Text("b"), 0}}, "one.bin");
    // The archive's path alone decides that it is already mounted; asking for a different prefix
    // does not make it a new mount.
    EXPECT_FALSE(archive.MountArchive(first.c_str(), "other/"));

    FileEntry a = EntryFor(archive, "a");
    // "first" has 5 bytes and "second" has 6, so 5 shows that the node list from the first mount
    // is still in use.
    EXPECT_EQ(archive.Size(a), 5u);
    FileEntry b = EntryFor(archive, "b");
    EXPECT_FALSE(archive.Exists(b));
    FileEntry prefixed = EntryFor(archive, "other/a");
    EXPECT_FALSE(archive.Exists(prefixed));
}

TEST_F(ArchiveFileSystemTest, ArchivesThatCannotBeReadAreNotMounted)
{
    LogCapture capture;
    ArchiveFileSystem archive("mnt");
    // The three refused mounts cover a file that does not exist, one with a wrong signature and
    // one with no bytes at all.
    EXPECT_FALSE(archive.MountArchive(Path("missing.bin").c_str(), nullptr));
    EXPECT_FALSE(archive.MountArchive(WriteBytes(Text("NotAnArchive and more bytes"), "bad.bin").c_str(), nullptr));
    EXPECT_FALSE(archive.MountArchive(WriteBytes({}, "empty.bin").c_str(), nullptr));
    // A refused mount must leave no reader behind, since otherwise HasStorages would report an
    // archive that can serve nothing.
    EXPECT_FALSE(archive.HasStorages());
    // A file that failed can be mounted once it is an archive.
    const std::string fixed = Write({{"x", Text("x"), 0}}, "bad.bin");
    EXPECT_TRUE(archive.MountArchive(fixed.c_str(), nullptr));
}

TEST_F(ArchiveFileSystemTest, TheArchiveAddedLastServesASharedPathAndRemovingItErasesThePath)
{
    ArchiveStorageReader* older = OpenReader(Write({{"CAB-1/shared", Text("older"), 0}, {"CAB-1/own", Text("o"), 0}}, "older.bin"), "");
    // With the prefix, this reader's "shared" gets the same full path as the older reader's
    // "CAB-1/shared", which sets up the collision.
    ArchiveStorageReader* newer = OpenReader(Write({{"shared", Text("newer!"), 0}}, "newer.bin"), "CAB-1/");
    ArchiveFileSystem archive("archive:/");
    EXPECT_FALSE(archive.HasStorages());
    EXPECT_TRUE(archive.AddStorage(older));
    EXPECT_TRUE(archive.AddStorage(newer));
    EXPECT_TRUE(archive.HasStorages());

    FileEntry shared = EntryFor(archive, "archive:/CAB-1/shared");
    ArchiveFileSystem::NodeLocation location;
    ASSERT_TRUE(archive.FindNode(shared, location));
    EXPECT_EQ(location.reader, newer);
    EXPECT_EQ(archive.Size(shared), 6u);

    // A reader that was never added changes nothing.
    ArchiveStorageReader* stranger = OpenReader(Write({{"CAB-1/own", Text("s"), 0}}, "stranger.bin"), "");
    // Removing an unknown reader still returns true. It holds a node with the same path as one of
    // the older reader's, so removal has to check which reader a path belongs to and not just the
    // path.
    EXPECT_TRUE(archive.RemoveStorage(stranger));
    FileEntry own = EntryFor(archive, "archive:/CAB-1/own");
    EXPECT_TRUE(archive.Exists(own));

    EXPECT_TRUE(archive.RemoveStorage(newer));
    // The older reader is still added and has a node of this name, but its path was replaced when
    // the newer one was added, and removal does not bring it back.
    EXPECT_FALSE(archive.Exists(shared));
    EXPECT_TRUE(archive.Exists(own));
    EXPECT_TRUE(archive.HasStorages());
    EXPECT_TRUE(archive.RemoveStorage(older));
    EXPECT_FALSE(archive.HasStorages());
    EXPECT_FALSE(archive.Exists(own));

    // The caller still owns its readers.
    EXPECT_EQ(older->GetRefCount(), 1);
    older->Release();
    newer->Release();
    stranger->Release();
}

TEST_F(ArchiveFileSystemTest, OpenFilesKeepWorkingAfterTheirArchiveIsRemoved)
{
    ArchiveStorageReader* reader = OpenReader(Write({{"bundle/file", PatternBytes(3000, 4), 0}}, "bundle.bin"), "");
    ArchiveFileSystem archive("archive:");
    archive.AddStorage(reader);
    FileEntry entry = EntryFor(archive, "archive:/bundle/file");
    ASSERT_TRUE(archive.Open(entry, kFileModeRead, 0));
    archive.RemoveStorage(reader);
    // The test gives up its own reference while the entry is open. The reads below work only if
    // the open file keeps the reader alive by itself.
    reader->Release();
    EXPECT_FALSE(archive.Exists(entry));
    // Exists looks the path up and no longer finds it, while Size is answered by the open file. An
    // entry can therefore report a size for a path that does not exist any more.
    EXPECT_EQ(archive.Size(entry), 3000u);
    EXPECT_TRUE(ReadInPieces(archive, entry, 1000) == PatternBytes(3000, 4));
    EXPECT_TRUE(archive.Close(entry));
    EXPECT_EQ(entry.file, nullptr);
}

TEST_F(ArchiveFileSystemTest, EnumerateListsChildrenByKeyPrefix)
{
    const std::string path = Write(
        {{"a", {}, kArchiveNodeDirectory}, {"a/b", {}, kArchiveNodeDirectory}, {"a/b/c", Text("c"), 0},
         {"a2", Text("a2"), 0}, {"a/.hidden", Text("h"), 0}, {"a/b.tmp", Text("t"), 0}},
        "tree.bin");
    ArchiveFileSystem archive("/root/Data");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));

    struct Case
    {
        // The text is matched as a key prefix, not as a folder name, so "a" also lists "a2". A
        // trailing slash makes no difference: "a/" gives the same list as "a".
        const char* path;
        // Without recursion, entries below a listed directory are left out: "a" lists "a/b" but
        // not "a/b/c".
        bool recursive;
        uint32_t filter;
        // False means that nothing matches the path, as with "b". A path that names a file, such
        // as "a/b/c", succeeds with an empty list.
        bool ok;
        // Results keep the form of the request: asking for "/root/Data/a" gives full paths, asking
        // for "a" gives relative ones. The order follows from byte values: '.' is 0x2E, '/' is
        // 0x2F and '2' is 0x32, so "a2" comes after everything below "a/".
        std::vector<std::string> listed;
    };
    // Listings follow the keys' byte order: "a/b.tmp" comes before "a/b/c".
    const Case cases[] = {
        {"a", false, 0, true, {"a/.hidden", "a/b", "a/b.tmp", "a2"}},
        {"a/", false, 0, true, {"a/.hidden", "a/b", "a/b.tmp", "a2"}},
        {"a", true, 0, true, {"a/.hidden", "a/b", "a/b.tmp", "a/b/c", "a2"}},
        {"/root/Data/a", false, kEnumerateExcludeDirectories | kEnumerateExcludeTemporaryFiles, true,
         {"/root/Data/a/.hidden", "/root/Data/a2"}},
        {"a", false, kEnumerateExcludeHiddenFiles, true, {"a/b", "a/b.tmp", "a2"}},
        {"a", true, kEnumerateExcludeFiles, true, {"a/.hidden", "a/b"}},
        {"", false, 0, true, {"a", "a2"}},
        {"/root/Data", true, kEnumerateExcludeVersionControlAndBackups, true,
         {"/root/Data/a", "/root/Data/a/b", "/root/Data/a/b.tmp", "/root/Data/a/b/c", "/root/Data/a2"}},
        {"a/b/c", false, 0, true, {}},
        {"b", false, 0, false, {}},
        {"a/x", true, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        FileEntry entry = EntryFor(archive, c.path);
        dynamic_array<EnumeratedEntry> entries;
        EXPECT_EQ(archive.Enumerate(entry, entries, c.recursive, nullptr, c.filter), c.ok);
        EXPECT_EQ(ListedPaths(entries), c.listed);
    }

    FileEntry root = EntryFor(archive, "a");
    dynamic_array<EnumeratedEntry> entries;
    ASSERT_TRUE(archive.Enumerate(root, entries, false, nullptr, 0));
    for (const EnumeratedEntry& listed : entries)
    {
        EXPECT_EQ(listed.isDirectory, std::string(listed.entry.path) == "a/b") << listed.entry.path;
        // The archive supplies no modification time for its nodes, so the field stays empty.
        EXPECT_TRUE(listed.modificationTime.IsEmpty());
        EXPECT_FALSE(listed.isSymbolicLink);
        // The flag is false even for "a/.hidden", although the filter for hidden files drops that
        // same entry.
        EXPECT_FALSE(listed.isHidden);
    }
}

TEST_F(ArchiveFileSystemTest, ArchiveReadFileSeeksOnlyInsideTheNode)
{
    ArchiveStorageReader* reader = OpenReader(Write({{"n", PatternBytes(100, 5), 0}}, "seek.bin"));
    // Points into the reader's own node list, so the reader is released only after the last use of
    // the files built on it.
    const ArchiveNode* node = &reader->GetNodes()[0];
    struct Case
    {
        // Unsigned, so a step back is written as a wrapped value. From position 10, uint64_t(-10)
        // wraps around to 0 and is accepted, while uint64_t(-11) lands on the largest 64-bit value
        // and is refused.
        uint64_t offset;
        // From the end, the offset counts backwards: 1 gives 100 - 1 = 99, and 0 would give 100,
        // which is outside the accepted range of 0 to 99. An origin of 0 behaves like
        // kFileOriginBegin.
        int32_t origin;
        bool ok;
        uint64_t position;
    };
    const Case cases[] = {
        {100, kFileOriginBegin, false, 10},
        {99, kFileOriginBegin, true, 99},
        {0, kFileOriginBegin, true, 0},
        {1, kFileOriginEnd, true, 99},
        {0, kFileOriginEnd, false, 10},
        {101, kFileOriginEnd, false, 10},
        {5, kFileOriginCurrent, true, 15},
        {uint64_t(-10), kFileOriginCurrent, true, 0},
        {uint64_t(-11), kFileOriginCurrent, false, 10},
        {90, kFileOriginCurrent, false, 10},
        {7, 0, true, 7},
    };
    for (const Case& c : cases)
    {
        ArchiveReadFile file(reader, node);
        // Each case starts at position 10, so a refused seek can be recognised by the position
        // still being 10.
        ASSERT_TRUE(file.Seek(10, kFileOriginBegin));
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok) << c.offset << " " << c.origin;
        EXPECT_EQ(file.Position(), c.position) << c.offset << " " << c.origin;
    }
    ArchiveReadFile file(reader, node);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsUsable());
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_FALSE(file.Write(1, "x", nullptr));
    EXPECT_FALSE(file.WriteAt(0, 1, "x", nullptr));
    EXPECT_FALSE(file.SetLength(0));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close());
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, ReadAtStopsAtTheNodeEnd)
{
    const std::vector<uint8_t> data = PatternBytes(64, 6);
    // The first two nodes share one 64 byte block, so reading past "first" would expose bytes of
    // "last". For the other two, adding offset and size overflows: 2^64 - 16 plus 32 wraps to 16,
    // and 10 plus 2^64 - 1 wraps to 9.
    const std::vector<FixtureNode> nodes = {
        {0, 40, 0, "first"},
        {40, 24, 0, "last"},
        // Outside input: a range that wraps around the offsets must not read other bytes.
        {~uint64_t(0) - 15, 32, 0, "wraps"},
        {10, ~uint64_t(0), 0, "huge"},
    };
    const std::string path = WriteBytes(MakeFSArchive({{data, 64, kCompressionNone}}, nodes), "ends.bin");
    ArchiveStorageReader* reader = OpenReader(path);
    ASSERT_EQ(reader->GetNodes().size(), nodes.size());
    uint8_t buffer[64] = {};
    // Starts at a value no read here can return, so a later 0 proves that the call wrote the
    // count.
    uint64_t count = 99;

    ArchiveReadFile first(reader, &reader->GetNodes()[0]);
    // 64 bytes are requested at offset 30 of a 40 byte node, so the read is cut to 10 and still
    // counts as a success.
    EXPECT_TRUE(first.ReadAt(30, 64, buffer, &count));
    EXPECT_EQ(count, 10u);
    EXPECT_TRUE(std::equal(buffer, buffer + 10, data.begin() + 30));
    EXPECT_EQ(first.Position(), 40u);
    // Reading exactly at the node's end succeeds with 0 bytes, while one byte further fails.
    EXPECT_TRUE(first.ReadAt(40, 8, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(first.ReadAt(41, 8, buffer, &count));
    EXPECT_EQ(count, 0u);
    // The count pointer may be null. The read still moves the position, to 5 + 3 = 8.
    EXPECT_TRUE(first.ReadAt(5, 3, buffer, nullptr));
    EXPECT_EQ(first.Position(), 8u);

    ArchiveReadFile last(reader, &reader->GetNodes()[1]);
    count = 99;
    // Unlike "first", this node ends where the archive's data ends (40 + 24 = 64), and here a read
    // at the end fails instead of succeeding with 0 bytes. The position moves to 24 all the same.
    EXPECT_FALSE(last.ReadAt(24, 8, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(last.Position(), 24u);
    EXPECT_FALSE(last.Read(100, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(last.ReadAt(20, 100, buffer, &count));
    EXPECT_EQ(count, 4u);

    for (size_t i : {size_t(2), size_t(3)})
    {
        ArchiveReadFile bad(reader, &reader->GetNodes()[i]);
        count = 99;
        EXPECT_FALSE(bad.ReadAt(0, 16, buffer, &count)) << i;
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(bad.Position(), 0u);
    }
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, PathFormsFindTheSameNodeAndNothingOutsideIt)
{
    const std::string path = Write({{"level0", Text("level"), 0}, {"dir", {}, kArchiveNodeDirectory},
                                    {"dir/file", Text("file"), 0}}, "paths.bin");
    ArchiveFileSystem archive("/game/Data/");
    // The trailing slash given to the constructor is dropped, so both spellings of a mount point
    // act alike.
    EXPECT_STREQ(archive.GetMountPoint().c_str(), "/game/Data");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));
    struct Case
    {
        // The mount point is removed as plain text and then at most one leading slash, which is
        // why "/game/Datalevel0" is found but "/game/Data//level0" is not. Dot segments are not
        // resolved, a trailing slash is not removed, and letter case matters.
        const char* path;
        bool found;
    };
    const Case cases[] = {
        {"/game/Data/level0", true}, {"level0", true}, {"/level0", true}, {"/game/Datalevel0", true},
        {"/game/Data//level0", false}, {"/game/Data/dir/../level0", false}, {"../level0", false},
        {"/game/Data/dir/", false}, {"LEVEL0", false}, {"/game/Data/dir/file", true}, {"", false},
    };
    for (const Case& c : cases)
    {
        FileEntry entry = EntryFor(archive, c.path);
        EXPECT_EQ(archive.Exists(entry), c.found) << c.path;
        EXPECT_EQ(archive.Open(entry, kFileModeRead, 0), c.found) << c.path;
        // Also runs for paths that were not found; closing an entry without an open file just
        // returns false.
        archive.Close(entry);
    }
    EXPECT_STREQ(archive.ToNodePath("/game/Data/dir/file").c_str(), "dir/file");
    // Only one of the two slashes goes, so the result "/x" cannot match a node named "x".
    EXPECT_STREQ(archive.ToNodePath("//x").c_str(), "/x");
}

TEST_F(ArchiveFileSystemTest, HandlerSlotsAnswerAsAReadOnlyHandler)
{
    const std::string path = Write({{"dir", {}, kArchiveNodeDirectory}, {"dir/file", Text("file"), 0}}, "slots.bin");
    ArchiveFileSystem archive("/game/Data");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));

    EXPECT_STREQ(archive.GetName(), "Archive");
    EXPECT_TRUE(archive.IsHandled("/game/Data/dir"));
    EXPECT_TRUE(archive.IsHandled("file:///game/Data/x"));
    EXPECT_FALSE(archive.IsHandled("/game/Dat"));
    // An empty mount point is a prefix of every path, so such a handler claims them all.
    EXPECT_TRUE(ArchiveFileSystem("").IsHandled("anything"));
    EXPECT_TRUE(archive.IsAbsolutePath("/game/Data/dir"));
    EXPECT_FALSE(archive.IsAbsolutePath("dir"));
    EXPECT_STREQ(archive.ToAbsolutePath("dir/file").c_str(), "/game/Data/dir/file");
    EXPECT_STREQ(archive.GetFileName("/game/Data/dir/file"), "/game/Data/dir/file");
    core::string parent;
    EXPECT_TRUE(archive.GetParentDirectory("/game/Data/dir/file", parent));
    EXPECT_STREQ(parent.c_str(), "/game/Data/dir");
    // On failure the output is emptied, so the parent found by the previous call does not remain
    // in it.
    EXPECT_FALSE(archive.GetParentDirectory("dir", parent));
    EXPECT_STREQ(parent.c_str(), "");

    FileEntry dir = EntryFor(archive, "dir");
    FileEntry file = EntryFor(archive, "dir/file");
    FileEntry missing = EntryFor(archive, "dir/missing");
    EXPECT_TRUE(archive.IsDirectory(dir));
    EXPECT_FALSE(archive.IsDirectory(file));
    EXPECT_FALSE(archive.IsDirectory(missing));
    EXPECT_EQ(archive.Size(missing), 0u);
    EXPECT_TRUE(archive.GetModificationTime(file).IsEmpty());

    // Writing, creating, deleting, copying: refused, with a status only for a move.
    for (FileMode mode : {kFileModeWrite, kFileModeReadWrite, kFileModeAppend})
    {
        EXPECT_FALSE(archive.Open(file, mode, 0));
        // A refused open leaves the status untouched. Only Move, further down, records a reason,
        // and it does so on the source entry.
        EXPECT_EQ(file.status, kFileStatusOk);
        EXPECT_EQ(file.file, nullptr);
    }
    EXPECT_FALSE(archive.CreateAsFile(missing));
    EXPECT_FALSE(archive.CreateDirectory(missing));
    EXPECT_FALSE(archive.Delete(file, false));
    EXPECT_FALSE(archive.DeleteRecursive(dir));
    EXPECT_FALSE(archive.Copy(file, missing));
    EXPECT_FALSE(archive.Lock(file, kFileLockShared));
    EXPECT_FALSE(archive.SetFileFlags(file, 1, 1));
    EXPECT_FALSE(archive.IsLocked(file));
    EXPECT_FALSE(archive.IsSymbolicLink(file));
    EXPECT_FALSE(archive.CheckAccess(file, 0));
    const ReservedEntryPair pair = archive.ReservedEntryPairQuery(file);
    EXPECT_EQ(pair.first, 0u);
    EXPECT_EQ(pair.second, 0u);
    EXPECT_EQ(file.status, kFileStatusOk);
    EXPECT_FALSE(archive.Move(file, missing));
    EXPECT_EQ(file.status, kFileStatusNotSupported);

    // Without an open file the open-file slots answer false or 0.
    uint8_t buffer[8];
    uint64_t count = 0;
    EXPECT_FALSE(archive.Read(file, 4, buffer, &count));
    EXPECT_FALSE(archive.ReadAt(file, 0, 4, buffer, &count));
    EXPECT_FALSE(archive.Seek(file, 0, kFileOriginBegin));
    EXPECT_EQ(archive.Position(file), 0u);
    EXPECT_FALSE(archive.Close(file));

    FileEntry opened;
    opened.SetPath("dir/file");
    // The entry is not bound and carries an old error on purpose: Open has to bind it to this
    // handler by itself, and the status must be clean again by the end of the test.
    opened.status = kFileStatusError;
    ASSERT_TRUE(archive.Open(opened, kFileModeRead, 0));
    EXPECT_EQ(opened.handler, &archive);
    EXPECT_EQ(opened.accessor, &archive);
    EXPECT_EQ(archive.Size(opened), 4u);
    EXPECT_FALSE(archive.Write(opened, 1, "x", &count));
    EXPECT_FALSE(archive.WriteAt(opened, 0, 1, "x", &count));
    EXPECT_FALSE(archive.SetLength(opened, 0));
    EXPECT_TRUE(archive.Seek(opened, 2, kFileOriginBegin));
    // From position 2 of the 4 byte "file" only "le" is left, so a request for 8 bytes succeeds
    // with a count of 2.
    EXPECT_TRUE(archive.Read(opened, 8, buffer, &count));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(count)), "le");
    // The negative step is passed as an unsigned offset and wraps, which brings the position from
    // 4 back to 2.
    EXPECT_TRUE(archive.Seek(opened, -2, kFileOriginCurrent));
    EXPECT_EQ(archive.Position(opened), 2u);
    // Opening an open entry again starts a fresh file.
    ASSERT_TRUE(archive.Open(opened, kFileModeRead, 0));
    EXPECT_EQ(archive.Position(opened), 0u);
    EXPECT_TRUE(archive.Close(opened));
    EXPECT_EQ(opened.file, nullptr);
    EXPECT_EQ(opened.status, kFileStatusOk);
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveServesReadsAndTheLocalDiskTakesWrites)
{
    FileSystem& fileSystem = GetFileSystem();
    const std::string data = Path("Data");
    std::filesystem::create_directory(data);
    const std::string archivePath = data + "/data.mirel3d";
    {
        // Without a mounter installed nothing can be mounted.
        LogCapture capture;
        // The file exists before the first attempt, so the failure comes from the absent mounter
        // and not from an absent file.
        WriteBytes(Text("placeholder"), "Data/data.mirel3d");
        fileSystem.MountPlayerData(data.c_str(), archivePath.c_str());
        EXPECT_EQ(capture.Text(), "Failed to install Player data archive: " + archivePath + "!");
    }
    InstallPlayerDataArchiveMounter();
    {
        // Not an archive: the mounter refuses and the root stays the local disk.
        LogCapture capture;
        fileSystem.MountPlayerData(data.c_str(), archivePath.c_str());
        EXPECT_EQ(fileSystem.GetDefaultHandler(), static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler()));
        // The message is searched for rather than compared as a whole, because an installed
        // mounter may log lines of its own.
        EXPECT_NE(capture.Text().find("Failed to install Player data archive: " + archivePath + "!"), std::string::npos);
        EXPECT_EQ(MountPlayerDataArchive(data.c_str(), archivePath.c_str()), nullptr);
    }

    ArchiveWriterSettings settings;
    settings.compressionType = kCompressionLz4;
    settings.chunkSize = 1024;
    Write({{"level0", PatternBytes(5000, 9), 4}, {"globalgamemanagers", Text("managers"), 4}}, "Data/data.mirel3d",
          settings);
    // Gives the disk a file with the same name but other content, so the read below shows which
    // source wins. The temporary stream is destroyed at the end of the statement, which writes the
    // text out before mounting.
    std::ofstream(data + "/globalgamemanagers", std::ios::binary) << "local copy";
    fileSystem.MountPlayerData(data.c_str(), archivePath.c_str());
    ASSERT_NE(fileSystem.GetPlayerData(), nullptr);
    EXPECT_STREQ(fileSystem.GetPlayerData()->GetName(), "Archive");
    EXPECT_STREQ(fileSystem.GetDefaultHandler()->GetName(), "Chain");
    {
        LogCapture capture;
        // A second mount is refused with a message alone, and the reads below still come from the
        // first one.
        fileSystem.MountPlayerData(data.c_str(), archivePath.c_str());
        EXPECT_EQ(capture.Text(), "Player data archive is already mounted!");
    }

    // The archive is asked first; what it does not hold, and every write, goes to the disk.
    const std::vector<uint8_t> level = PatternBytes(5000, 9);
    std::vector<uint8_t> read(level.size());
    EXPECT_TRUE(ReadFromFile((data + "/level0").c_str(), read.data(), 0, read.size()));
    EXPECT_TRUE(read == level);
    EXPECT_EQ(GetFileLength((data + "/level0").c_str()), 5000u);
    core::string text;
    ASSERT_TRUE(ReadStringFromFile(text, (data + "/globalgamemanagers").c_str()));
    EXPECT_STREQ(text.c_str(), "managers");
    ASSERT_TRUE(WriteBytesToFile("saved", 5, (data + "/save.bin").c_str()));
    EXPECT_TRUE(std::filesystem::exists(data + "/save.bin"));
    ASSERT_TRUE(ReadStringFromFile(text, (data + "/save.bin").c_str()));
    EXPECT_STREQ(text.c_str(), "saved");
    // Writing a path the archive holds goes to the disk too; reads keep coming from the archive.
    ASSERT_TRUE(WriteBytesToFile("x", 1, (data + "/level0").c_str()));
    EXPECT_EQ(std::filesystem::file_size(data + "/level0"), 1u);
    // The disk file now has 1 byte, yet the length is still 5000 because lookups ask the archive
    // first.
    EXPECT_EQ(GetFileLength((data + "/level0").c_str()), 5000u);
}

TEST_F(ArchiveFileSystemTest, ReadersOnSeveralThreadsShareTheBlockCache)
{
    ArchiveWriterSettings settings;
    settings.compressionType = kCompressionLz4;
    // Each 20000 byte file needs at least 10 chunks of 2048, so the threads keep asking for
    // different blocks of one archive.
    settings.chunkSize = 2048;
    std::vector<ArchiveWriterFile> files;
    for (int i = 0; i < 4; ++i)
        files.push_back({core::string(("file" + std::to_string(i)).c_str()), PatternBytes(20000, uint32_t(i)), 0});
    const std::string path = Write(files, "threads.bin", settings);
    ArchiveStorageReader* extra = OpenReader(Write({{"extra", Text("extra"), 0}}, "extra.bin"));
    ArchiveFileSystem archive("mnt");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));

    // Threads only set this flag and the main thread checks it after joining them, so the result
    // is reported from one place.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is copied because the loop changes it while threads run. Everything
        // else is captured by reference and stays valid until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
            {
                // Threads start on different files and move on by one each round: thread 1 reads
                // files 1, 2, 3, 0 and so on. Over 10 rounds each thread reads every file at least
                // twice.
                const int i = (t + round) % 4;
                FileEntry entry = EntryFor(archive, "mnt/file" + std::to_string(i));
                if (!archive.Open(entry, kFileModeRead, 0) ||
                    ReadInPieces(archive, entry, 999) != PatternBytes(20000, uint32_t(i)))
                    failed = true;
                archive.Close(entry);
            }
        });
    }
    // Changes the set of readers while the others look up and read. The listing's result is not
    // checked; the point is that adding, listing and removing do not disturb the running reads.
    threads.emplace_back([&] {
        for (int round = 0; round < 50; ++round)
        {
            archive.AddStorage(extra);
            FileEntry entry = EntryFor(archive, "extra");
            dynamic_array<EnumeratedEntry> entries;
            archive.Enumerate(entry, entries, true, nullptr, 0);
            archive.RemoveStorage(extra);
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed);
    // Released only after all threads have ended, since the last one keeps adding this reader
    // again.
    extra->Release();
}
