/*
 * Checks the archive format's readers, writers and offset helpers against bytes built by hand. The
 * tests wrap those bytes in a ByteStream and run the functions on its memory file, and most of
 * their data sits in tables of cases. The readers go on from the file's current position, so a
 * whole archive is read in the order signature, header, block table, directory. Among the header,
 * table and directory readers 0 means success, 1 that the bytes ran short and -1 that the content
 * was refused; the signature reader answers -1 even for an empty file.
 */
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Tests/Runtime/Files/Archive/ArchiveTestBytes.h"

#include <gtest/gtest.h>

namespace
{
// A read-write memory file; starts with the given bytes.
class ByteStream
{
public:
    // Copies the bytes in before the file is made, and the tests then read from position 0 without
    // a seek. Release gives up this constructor's own reference; the file keeps using the data
    // afterwards, as Bytes() shows.
    explicit ByteStream(const std::vector<uint8_t>& bytes = {})
    {
        MemoryFileData* data = MIREL_NEW(SingleBlockMemoryFileData, kMemFile, kMemFile, uint64_t(0));
        data->Write(0, bytes.size(), bytes.data());
        m_File = new MemoryFile(data, kFileModeReadWrite, kMemFile);
        data->Release();
    }
    ~ByteStream() { delete m_File; }
    MemoryFile& File() { return *m_File; }
    // Returns the whole content whatever the file position is: it reads from the underlying data
    // at offset 0, so it needs no seek after a write.
    std::vector<uint8_t> Bytes()
    {
        std::vector<uint8_t> out(size_t(m_File->Size()));
        m_File->GetData()->Read(0, out.size(), out.data());
        return out;
    }

private:
    // Owned and deleted by the destructor, so hand a ByteStream on by reference and don't copy it.
    MemoryFile* m_File;
};
}

// The flags start as 0x1FF so that cleared bits show. A current signature leaves them alone, while
// the older layouts clear the low seven bits, leaving 0x180, and MirelRaw and MirelArchive then
// set 0x40 again. A failed read leaves the flags as they were.
TEST(ArchiveFormat, SignatureSelectsTheLayout)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int result;
        const char* signature;
        uint32_t flagsAfter;
        // Signature length plus its terminator: 7 + 1 = 8 for MirelFS, 12 + 1 = 13 for
        // MirelArchive. For MirelWeb it stays at 9 even though the version that follows decides
        // the layout, so the version must be handed back after the look ahead.
        uint64_t positionAfter;
    };
    const Case cases[] = {
        {ArchiveBytes().Str("MirelFS").U32(6).Bytes(), 0, "MirelFS", 0x1FF, 8},
        // Version 6 of the web signature is the current layout; the version is left to be read.
        {ArchiveBytes().Str("MirelWeb").U32(6).Bytes(), 0, "MirelFS", 0x180 | kArchiveWebSignature, 9},
        {ArchiveBytes().Str("MirelWeb").U32(3).Bytes(), 0, "MirelWeb", 0x180, 9},
        {ArchiveBytes().Str("MirelRaw").U32(3).Bytes(), 0, "MirelRaw", 0x180 | 0x40, 9},
        {ArchiveBytes().Str("MirelArchive").U64(0).Bytes(), 0, "MirelArchive", 0x180 | 0x40, 13},
        {ArchiveBytes().Str("MirelFs").Bytes(), -1, "MirelFs", 0x1FF, 8},
        {ArchiveBytes().Str("Mirel").Bytes(), -1, "Mirel", 0x1FF, 6},
        {{}, -1, "", 0x1FF, 0},
        // Cut before the terminator: what was read still names the layout, and the header read
        // that follows runs short.
        {{'M', 'i', 'r', 'e', 'l', 'F', 'S'}, 0, "MirelFS", 0x1FF, 7},
    };
    for (const Case& c : cases)
    {
        ByteStream stream(c.bytes);
        ArchiveHeader header;
        header.flags = 0x1FF;
        EXPECT_EQ(ReadArchiveSignature(stream.File(), header), c.result) << c.signature;
        EXPECT_TRUE(header.signature == c.signature) << header.signature.c_str();
        EXPECT_EQ(header.flags, c.flagsAfter) << c.signature;
        EXPECT_EQ(stream.File().Position(), c.positionAfter) << c.signature;
    }
}

// No version follows these signatures, so the answer has to come from the name alone. The match is
// on the full name: MirelArchiv, one letter short, is refused, but a missing terminator at the end
// of the file is accepted.
TEST(ArchiveFormat, IsArchiveFileKnowsTheFourSignatures)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool expected;
    };
    const Case cases[] = {
        {ArchiveBytes().Str("MirelFS").Bytes(), true},      {ArchiveBytes().Str("MirelWeb").Bytes(), true},
        {ArchiveBytes().Str("MirelRaw").Bytes(), true},     {ArchiveBytes().Str("MirelArchive").Bytes(), true},
        {ArchiveBytes().Str("MirelArchiv").Bytes(), false}, {{'M', 'i', 'r', 'e', 'l', 'F', 'S'}, true},
        {{}, false},
    };
    for (const Case& c : cases)
    {
        ByteStream stream(c.bytes);
        EXPECT_EQ(IsArchiveFile(stream.File()), c.expected);
    }
}

// Version 6 is the highest accepted and 7 is refused. Equal sizes pass, since stored block info is
// as long as its source, but 21 compressed bytes for 20 uncompressed ones are refused. The bytes
// begin at the version because ReadArchiveSignature has already consumed the signature when this
// reader runs.
TEST(ArchiveFormat, FSHeaderRefusesNewerVersionsAndInvertedSizes)
{
    struct Case
    {
        uint32_t version;
        uint32_t compressed;
        uint32_t uncompressed;
        int result;
    };
    const Case cases[] = {{6, 10, 10, 0}, {3, 10, 20, 0}, {7, 10, 10, -1}, {6, 21, 20, -1}};
    for (const Case& c : cases)
    {
        ByteStream stream(
            ArchiveBytes().U32(c.version).Str("5.x.x").Str("5.3.7f1").U64(99).U32(c.compressed).U32(c.uncompressed).U32(0x43).Bytes());
        ArchiveHeader header;
        EXPECT_EQ(ReadFSHeader(stream.File(), header), c.result) << c.version;
    }
    // Every field is needed.
    ByteStream cut(ArchiveBytes().U32(6).Str("5.x.x").Str("5.3.7f1").U64(99).U32(1).Bytes());
    ArchiveHeader header;
    // The bytes stop after the first of the three closing words. That gives 1, not -1: nothing
    // read so far is wrong, there is just too little of it.
    EXPECT_EQ(ReadFSHeader(cut.File(), header), 1);
}

// Ties three things together: what the writers emit, what the size functions predict and what the
// readers take back. A field added to one of them has to be added to all three, or the positions
// checked after each write drift apart.
TEST(ArchiveFormat, WrittenFieldsReadBackWithTheirSizes)
{
    ArchiveHeader header;
    // Needs more than 32 bits, so a total size cut to a 32-bit word would not survive the round
    // trip.
    header.totalSize = 0x123456789A;
    header.compressedBlockInfoSize = 40;
    header.uncompressedBlockInfoSize = 90;
    header.flags = kArchiveDirectoryInBlockInfo | kArchiveBlockInfoAtEnd | 2;
    ArchiveBlockTable blocks;
    blocks.reserved[3] = 7;
    blocks.blocks.push_back({0x20000, 0x1000, 2});
    blocks.blocks.push_back({5, 5, 0x40});
    // The nodes cover the blocks exactly: the second ends at 10 + 0x20000 - 5 = 0x20005, which is
    // the sum of the uncompressed block sizes, 0x20000 + 5.
    ArchiveNodes nodes(2);
    nodes[0] = {0, 10, 4, "CAB-a/CAB-a"};
    nodes[1] = {10, 0x20000 - 5, 0, "CAB-a/CAB-a.resS"};

    ByteStream stream;
    ASSERT_TRUE(WriteFSHeader(stream.File(), header));
    EXPECT_EQ(stream.File().Position(), GetHeaderSize(header));
    ASSERT_TRUE(WriteBlockTable(stream.File(), blocks));
    EXPECT_EQ(stream.File().Position(), GetHeaderSize(header) + GetBlockTableSize(blocks));
    ASSERT_TRUE(WriteDirectory(stream.File(), nodes));
    EXPECT_EQ(stream.File().Position(), GetHeaderSize(header) + GetBlockTableSize(blocks) + GetDirectorySize(nodes));

    ASSERT_TRUE(stream.File().Seek(0, kFileOriginBegin));
    ArchiveHeader read;
    ASSERT_EQ(ReadArchiveSignature(stream.File(), read), 0);
    ASSERT_EQ(ReadFSHeader(stream.File(), read), 0);
    EXPECT_EQ(read.totalSize, header.totalSize);
    EXPECT_EQ(read.compressedBlockInfoSize, 40u);
    EXPECT_EQ(read.uncompressedBlockInfoSize, 90u);
    EXPECT_EQ(read.flags, header.flags);
    ArchiveBlockTable readBlocks;
    ASSERT_EQ(ReadBlockTable(stream.File(), readBlocks), 0);
    EXPECT_EQ(readBlocks.reserved[3], 7);
    ASSERT_EQ(readBlocks.blocks.size(), 2u);
    EXPECT_EQ(readBlocks.blocks[0].uncompressedSize, 0x20000u);
    EXPECT_EQ(readBlocks.blocks[0].compressedSize, 0x1000u);
    EXPECT_EQ(readBlocks.blocks[1].flags, 0x40);
    ArchiveNodes readNodes;
    ASSERT_EQ(ReadDirectory(stream.File(), readNodes), 0);
    ASSERT_EQ(readNodes.size(), 2u);
    EXPECT_TRUE(readNodes[1].path == "CAB-a/CAB-a.resS");
    EXPECT_EQ(readNodes[1].offset, 10u);
    EXPECT_EQ(readNodes[0].flags, 4u);
}

// The 27 is three string terminators plus 24 bytes of fixed fields: version 4, total size 8 and
// three words of 4. The strings themselves add 7, 5 and 7, which makes 46. With the web flag the
// reported size is 48, while the fields written take 8 + 5 + 7 + 27 = 47.
TEST(ArchiveFormat, WebSignatureHeaderIsOneByteLongerThanItsFields)
{
    ArchiveHeader header;
    EXPECT_EQ(GetHeaderSize(header), 7u + 5 + 7 + 27);
    header.flags = kArchiveWebSignature;
    EXPECT_EQ(GetHeaderSize(header), 5u + 7 + 36);

    ByteStream stream;
    ASSERT_TRUE(WriteFSHeader(stream.File(), header));
    const std::vector<uint8_t> bytes = stream.Bytes();
    EXPECT_EQ(bytes.size() + 1, GetHeaderSize(header));
    // Building the string from a plain pointer stops at the first zero byte, so this compares the
    // signature alone. It also shows that the flag, not header.signature, selects the name that is
    // written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "MirelWeb");
}

// In the current layout the block info follows the header, or with 0x80 sits at the end: 1000 - 50
// = 950, and the data then starts right after the header. If the total size is still 0 that end
// can't be located, so the offset is unknown and the required byte count is 0. In the three older
// layouts the compressed size field itself gives the data offset.
TEST(ArchiveFormat, OffsetsFollowTheLayout)
{
    struct Case
    {
        const char* signature;
        uint32_t flags;
        uint64_t totalSize;
        uint32_t compressed;
        uint64_t blockInfo;
        uint64_t data;
        uint64_t required;
    };
    // Header size with the 7 letters of MirelFS. MirelRaw and MirelWeb have one letter more, hence
    // h + 1, and MirelArchive has five more, hence h + 5.
    const uint64_t h = 7 + 5 + 7 + 27;
    const Case cases[] = {
        {"MirelFS", 0x40, 1000, 50, h, h + 50, h + 50},
        {"MirelFS", 0xC0, 1000, 50, 950, h, 1000},
        {"MirelFS", 0xC0, 0, 50, kArchiveUnknownOffset, h, 0},
        {"MirelRaw", 0, 1000, 70, h + 1, 70, 70},
        {"MirelWeb", 0, 0, 90, h + 1, 90, 90},
        {"MirelArchive", 0x40, 0, 120, h + 5, 120, h + 5 + 120},
    };
    for (const Case& c : cases)
    {
        ArchiveHeader header;
        header.signature = c.signature;
        header.flags = c.flags;
        header.totalSize = c.totalSize;
        header.compressedBlockInfoSize = c.compressed;
        header.uncompressedBlockInfoSize = c.compressed;
        EXPECT_EQ(GetBlockInfoOffset(header), c.blockInfo) << c.signature << " " << c.flags;
        EXPECT_EQ(GetDataOffset(header), c.data) << c.signature << " " << c.flags;
        EXPECT_EQ(GetRequiredHeaderBytes(header), c.required) << c.signature << " " << c.flags;
    }
}

// The old directory stores no flags, so the reader derives them from the path. A name without an
// extension, or with .assets or .sharedAssets, gets 4. Just the last extension of the file name
// counts, and case matters: the dot in a.b/c belongs to the folder, b.assets.resource ends in
// .resource, and .Assets does not match.
TEST(ArchiveFormat, OldDirectoryFlagsSerializedFilesByName)
{
    struct Case
    {
        const char* path;
        uint32_t flags;
    };
    const Case cases[] = {
        {"CAB-1/CAB-1", 4},        {"level0", 4},           {"sharedassets0.assets", 4},
        {"a/b.sharedAssets", 4},   {"a.b/c", 4},            {"a/b.resS", 0},
        {"a/b.assets.resource", 0}, {"a/b.Assets", 0},
    };
    // Old directory form: a count, then for each entry the path, a 32-bit offset and a 32-bit
    // size.
    ArchiveBytes bytes;
    bytes.U32(uint32_t(std::size(cases)));
    for (const Case& c : cases)
        bytes.Str(c.path).U32(1).U32(2);
    ByteStream stream(bytes.Bytes());
    ArchiveNodes nodes;
    ASSERT_EQ(ReadOldDirectory(stream.File(), nodes), 0);
    ASSERT_EQ(nodes.size(), std::size(cases));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(nodes[i].flags, cases[i].flags) << cases[i].path;
        EXPECT_EQ(nodes[i].offset, 1u);
        EXPECT_EQ(nodes[i].size, 2u);
    }
}

// Counts come from the file: each is held to what the remaining bytes can hold before anything
// is allocated for it.
TEST(ArchiveFormat, CountsBeyondTheRemainingBytesAreShortReads)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // Lambdas without captures convert to this plain pointer, so readers with different output
        // types can share one table.
        int (*read)(IFile&);
    };
    // A block entry takes 10 bytes, so three of them need 30 and the 29 given are one short. The
    // segment limit case has all its fields, yet it lists one segment where the limit asks for
    // two, and that counts as too little data as well.
    const Case cases[] = {
        {"blocks", ArchiveBytes().Zeros(16).U32(0xFFFFFFFF).Zeros(100).Bytes(),
         [](IFile& s) { ArchiveBlockTable t; return ReadBlockTable(s, t); }},
        {"blocks one short", ArchiveBytes().Zeros(16).U32(3).Zeros(29).Bytes(),
         [](IFile& s) { ArchiveBlockTable t; return ReadBlockTable(s, t); }},
        {"nodes", ArchiveBytes().U32(0x7FFFFFFF).Zeros(64).Bytes(),
         [](IFile& s) { ArchiveNodes n; return ReadDirectory(s, n); }},
        {"old entries", ArchiveBytes().U32(0x10000000).Zeros(64).Bytes(),
         [](IFile& s) { ArchiveNodes n; return ReadOldDirectory(s, n); }},
        {"segments", ArchiveBytes().U32(3).Str("5.x.x").Str("r").Zeros(4).U32(100).U32(1).U32(0xFFFFFFF0).Zeros(32).Bytes(),
         [](IFile& s) { ArchiveHeader h; ArchiveBlockTable t; return ReadOldWebHeader(s, h, t); }},
        {"segment limit", ArchiveBytes().U32(3).Str("5.x.x").Str("r").Zeros(4).U32(100).U32(2).U32(1).U32(5).U32(9).U32(0).U32(0).Bytes(),
         [](IFile& s) { ArchiveHeader h; ArchiveBlockTable t; return ReadOldWebHeader(s, h, t); }},
    };
    for (const Case& c : cases)
    {
        ByteStream stream(c.bytes);
        EXPECT_EQ(c.read(stream.File()), 1) << c.what;
    }
}

// Segments are pairs of running end positions, compressed then uncompressed, so the last pair
// gives the size of the whole stream: {10, 20, 30, 60} becomes one block of 30 and 60, not 40 and
// 80. Without segments there is still one block, of size 0. The data offset, 64 here, lands in
// both block info sizes.
TEST(ArchiveFormat, OldHeaderDescribesOneStreamedBlock)
{
    struct Case
    {
        const char* signature;
        uint32_t version;
        std::vector<uint32_t> segments;
        uint32_t compressed;
        uint32_t uncompressed;
        uint16_t flags;
        uint64_t totalSize;
    };
    const Case cases[] = {
        {"MirelWeb", 3, {10, 20, 30, 60}, 30, 60, 0x41, 777},
        {"MirelRaw", 1, {40, 40}, 40, 40, 0x40, 0},
        {"MirelWeb", 4, {}, 0, 0, 0x41, 777},
    };
    for (const Case& c : cases)
    {
        ArchiveBytes bytes;
        bytes.U32(c.version).Str("5.x.x").Str("5.3.7f1");
        // Fields depend on the version: 20 more bytes from version 4, the total size from version
        // 2 and one more word from version 3. Version 1 has no total size, so 0 is expected for
        // it.
        if (c.version >= 4)
            bytes.Zeros(20);
        bytes.U32(0).U32(64).U32(0).U32(uint32_t(c.segments.size() / 2));
        for (uint32_t v : c.segments)
            bytes.U32(v);
        if (c.version >= 2)
            bytes.U32(777);
        if (c.version >= 3)
            bytes.U32(0);
        ByteStream stream(bytes.Bytes());
        ArchiveHeader header;
        header.signature = c.signature;
        ArchiveBlockTable blocks;
        ASSERT_EQ(ReadOldWebHeader(stream.File(), header, blocks), 0) << c.signature << c.version;
        // Ending exactly at the last byte proves that the fields of this version, and no others,
        // were consumed.
        EXPECT_EQ(stream.File().Position(), bytes.Size());
        EXPECT_EQ(header.compressedBlockInfoSize, 64u);
        EXPECT_EQ(header.uncompressedBlockInfoSize, 64u);
        EXPECT_EQ(header.flags, 0u);
        EXPECT_EQ(header.totalSize, c.totalSize);
        ASSERT_EQ(blocks.blocks.size(), 1u);
        EXPECT_EQ(blocks.blocks[0].compressedSize, c.compressed);
        EXPECT_EQ(blocks.blocks[0].uncompressedSize, c.uncompressed);
        EXPECT_EQ(blocks.blocks[0].flags, c.flags);
    }
}
