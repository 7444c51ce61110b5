/*
 * Drives the archive reader over byte images built in memory and written to real files, covering
 * the MirelFS, MirelWeb, MirelRaw and MirelArchive signatures. Helpers produce headers that a test
 * completes or damages, and the reader then parses them through ReadHeader, Initialize or the
 * fixture's Open. Where the log is captured, a result of -1 comes with one message and a result of
 * 1 with none. Accepted archives are checked through their blocks, their nodes and the bytes
 * ReadAll returns, and their readers are closed before they are released. Several layouts are read
 * again from offset 1000, which exposes positions counted from the wrong origin.
 */
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Runtime/Files/Archive/ArchiveLzmaFixtures.h"
#include "Tests/Runtime/Files/Archive/ArchiveTestBytes.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
// Str appends a terminating zero, so the header takes 8 + 4 + 6 + 8 + 8 + 4 + 4 + 4 = 46 bytes and
// whatever a caller appends starts at 46. The low six bits of flags select the compression type,
// 0x40 announces a directory in the block info and 0x80 places the block info at the end. The
// sizes are not compared with the bytes that follow, so callers can describe impossible archives.
std::vector<uint8_t> FSHeaderBytes(uint32_t version, uint32_t compressed, uint32_t uncompressed, uint32_t flags,
                                   uint64_t total = 0)
{
    return ArchiveBytes().Str("MirelFS").U32(version).Str("5.x.x").Str("5.3.7f1").U64(total).U32(compressed).U32(uncompressed).U32(flags).Bytes();
}

// Yields 104 bytes and stops exactly where the directory begins, so a caller appends the data
// offset and the node count next. Signature and position take 13 + 8 = 21 bytes before the padding
// to 40, and the header fields take 46 more, up to 86, before the padding to 104.
std::vector<uint8_t> IntermediateBytes(uint32_t version)
{
    // Signature, header position, then the header at 40 and its directory 64 bytes later.
    ArchiveBytes bytes;
    bytes.Str("MirelArchive").U64(40);
    bytes.Zeros(40 - bytes.Size());
    bytes.U32(version).Str("5.x.x").Str("5.3.7f1").Zeros(16).U32(0).U32(0).U32(64);
    // The padding is a difference of unsigned sizes, so the header fields must stay within these
    // 64 bytes or the count would wrap to a huge value.
    bytes.Zeros(40 + 64 - bytes.Size());
    return bytes.Bytes();
}

// Binary mode keeps the bytes exact on platforms that translate line ends, and the stream buffer
// iterators do not skip whitespace. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

class ArchiveStorageReaderTest : public testing::Test
{
protected:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // file system that each test runs with.
    ArchiveFixtureFiles files;
};
}

// Formats the reader recognises as unsupported must give -1 and exactly one message naming the
// file, unlike damaged input, which gives 1 and no message.
TEST_F(ArchiveStorageReaderTest, BadFormatsAnswerMinusOneWithTheHeaderMessage)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The two compression cases differ only in the low six bits of the flags: 0x44 & 0x3F is 4 and
    // 0x7F & 0x3F is 63, while 0x40 stays set in both. The intermediate versions 4 and 6 lie on
    // either side of 5, the version the other tests use.
    const Case cases[] = {
        {"unknown signature", ArchiveBytes().Str("NotAnArchive").U32(6).Zeros(40).Bytes()},
        {"current layout version 7", FSHeaderBytes(7, 0, 0, 0)},
        {"block info larger stored than read", FSHeaderBytes(6, 30, 20, 0x40)},
        {"intermediate layout version 4", IntermediateBytes(4)},
        {"intermediate layout version 6", IntermediateBytes(6)},
        {"no decompressor for type 4", ArchiveBytes().Raw(FSHeaderBytes(6, 8, 20, 0x44)).Zeros(8).Bytes()},
        {"no decompressor for type 63", ArchiveBytes().Raw(FSHeaderBytes(6, 8, 20, 0x7F)).Zeros(8).Bytes()},
    };
    for (const Case& c : cases)
    {
        const std::string path = files.Write(c.bytes);
        LogCapture log;
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        EXPECT_EQ(reader->ReadHeader(files.EntryFor(path), 0), -1) << c.what;
        // Released before the first ASSERT, because a failing ASSERT leaves the test at once and
        // would skip the release.
        reader->Release();
        const std::vector<LogCapture::Print> prints = log.Prints();
        // Has to be an ASSERT, since the next check indexes the first print.
        ASSERT_EQ(prints.size(), 1u) << c.what << ": " << log.Text();
        EXPECT_NE(prints[0].text.find("Unable to read header from archive file: " + path), std::string::npos)
            << c.what << ": " << prints[0].text;
    }
}

// Input that ends too early or contradicts itself gives 1, no reader and an empty log.
TEST_F(ArchiveStorageReaderTest, ShortAndUnreadableInputAnswersOneSilently)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> valid = MakeFSArchive({{{1, 2, 3}, 3, 0}}, {{0, 3, 0, "a"}});
    // Each entry breaks one promise of its header. The cut compressed blob, for example, announces
    // 500 stored bytes with only 10 present, and the block count case fills its 20 bytes with 16
    // zeros and the count, leaving no room for a single block record.
    const Case cases[] = {
        {"cut header", std::vector<uint8_t>(valid.begin(), valid.begin() + 20)},
        {"cut block info", std::vector<uint8_t>(valid.begin(), valid.begin() + 60)},
        // The block info lies at the end of an archive whose size is unknown.
        {"block info at the end of size 0", ArchiveBytes().Raw(FSHeaderBytes(6, 30, 30, 0xC0, 0)).Zeros(30).Bytes()},
        {"compressed block info cut", ArchiveBytes().Raw(FSHeaderBytes(6, 500, 900, 0x42)).Zeros(10).Bytes()},
        {"block info that does not decompress", ArchiveBytes().Raw(FSHeaderBytes(6, 8, 20, 0x42)).U32(0xFFFFFFFF).U32(0xFFFFFFFF).Bytes()},
        // A blob claiming 4 GiB is refused before its buffer exists.
        {"block info claiming 4 GiB", ArchiveBytes().Raw(FSHeaderBytes(6, 8, 0xFFFFFFFF, 0x42)).Zeros(8).Bytes()},
        {"block count beyond the blob", ArchiveBytes().Raw(FSHeaderBytes(6, 20, 20, 0x40)).Zeros(16).U32(0x7FFFFFFF).Bytes()},
        {"segment limit above the count",
         ArchiveBytes().Str("MirelRaw").U32(3).Str("5.x.x").Str("r").U32(0).U32(60).U32(2).U32(1).U32(1).U32(1).U32(0).U32(0).Bytes()},
        {"intermediate node count beyond the file", ArchiveBytes().Raw(IntermediateBytes(5)).U32(0).U32(0xFFFFFF).Bytes()},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Starts at 0 so that the expected 1 can only have been set by Open.
        int result = 0;
        ArchiveStorageReader* reader = files.Open(c.bytes, result);
        EXPECT_EQ(reader, nullptr);
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(log.Text(), "") << c.what;
    }
}

// A file that cannot be opened also gives -1, but its message differs from the one for a bad
// header.
TEST_F(ArchiveStorageReaderTest, MissingFileCannotBeOpened)
{
    LogCapture log;
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    EXPECT_EQ(reader->ReadHeader(files.EntryFor("/nonexistent/archive.bin"), 0), -1);
    reader->Release();
    const std::vector<LogCapture::Print> prints = log.Prints();
    ASSERT_EQ(prints.size(), 1u) << log.Text();
    EXPECT_NE(prints[0].text.find("Unable to open archive file: /nonexistent/archive.bin"), std::string::npos);
}

// Every layout the writer produces reads back node for node, at the start of a file and inside a
// larger one.
TEST_F(ArchiveStorageReaderTest, WrittenArchivesReadBackInEveryLayout)
{
    // The sizes add up to 300000 + 5 + 0 = 300005 bytes, which the final offset check relies on.
    // The empty entry covers a node that owns no data.
    std::vector<ArchiveWriterFile> content(3);
    content[0] = {"CAB-1/CAB-1", PatternBytes(300000, 1), 4};
    content[1] = {"CAB-1/CAB-1.resS", PatternBytes(5, 2), 0};
    content[2] = {"CAB-1/empty", {}, 0};
    struct Case
    {
        bool blockInfoAfterHeader;
        bool web;
        uint32_t type;
        bool streamed;
    };
    // Both streamed cases are uncompressed, because the writer has no streamed form of LZ4.
    const Case cases[] = {
        {true, false, kCompressionNone, false}, {false, false, kCompressionNone, false},
        {true, false, kCompressionLz4, false},  {false, true, kCompressionLz4, false},
        {true, true, kCompressionNone, true},   {false, false, kCompressionNone, true},
    };
    for (const Case& c : cases)
    {
        ArchiveWriterSettings settings;
        settings.blockInfoAfterHeader = c.blockInfoAfterHeader;
        settings.webSignature = c.web;
        settings.compressionType = c.type;
        settings.streamed = c.streamed;
        // Writing an empty file first is just a way to obtain a path; WriteArchive then fills it.
        const std::string path = files.Write({}, "written.bin");
        ASSERT_TRUE(WriteArchive(path.c_str(), content, settings));
        const std::vector<uint8_t> archive = ReadFile(path);
        // The filler is not zero, so a reader that ignored the start offset would meet 0xEE bytes
        // instead of a signature.
        std::vector<uint8_t> embedded(1000, 0xEE);
        embedded.insert(embedded.end(), archive.begin(), archive.end());

        for (uint64_t start : {uint64_t(0), uint64_t(1000)})
        {
            SCOPED_TRACE(testing::Message() << "after header " << c.blockInfoAfterHeader << " web " << c.web << " type "
                                            << c.type << " streamed " << c.streamed << " start " << start);
            int result = 0;
            ArchiveStorageReader* reader = files.Open(start == 0 ? archive : embedded, result, start);
            ASSERT_NE(reader, nullptr) << result;
            EXPECT_TRUE(reader->IsDirectoryKnown());
            EXPECT_EQ(reader->GetHeader().formatVersion, 6u);
            EXPECT_EQ((reader->GetHeader().flags & kArchiveWebSignature) != 0, c.web);
            // Stays false for the streamed cases too, since their blocks are not compressed.
            EXPECT_FALSE(reader->HasStreamedCompressedBlocks());
            EXPECT_EQ(reader->GetDataStart(), start + GetDataOffset(reader->GetHeader()));
            ASSERT_EQ(reader->GetNodes().size(), content.size());
            for (size_t i = 0; i < content.size(); ++i)
            {
                const ArchiveNode& node = reader->GetNodes()[i];
                EXPECT_TRUE(node.path == content[i].path.c_str());
                EXPECT_EQ(node.flags, content[i].flags);
                ASSERT_EQ(node.size, content[i].data.size());
                if (node.size != 0)
                {
                    EXPECT_EQ(ReadAll(*reader, node.offset, node.size), content[i].data) << node.path.c_str();
                }
            }
            // The offsets table has one entry more than there are blocks, and that last entry is
            // the total uncompressed size.
            EXPECT_EQ(reader->GetUncompressedOffsets()[reader->GetBlocks().size()], 300005u);
            reader->CloseFile();
            reader->Release();
        }
    }
}

// Initialize takes a path and resolves it itself, where ReadHeader needs a file entry from the
// caller. Success is 0.
TEST_F(ArchiveStorageReaderTest, InitializeFindsTheFileThroughTheFileSystem)
{
    const std::string path = files.Write(MakeFSArchive({{{9, 8, 7}, 3, 0}}, {{0, 3, 0, "a"}}));
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    ASSERT_EQ(reader->Initialize(path.c_str(), 0), 0);
    EXPECT_EQ(ReadAll(*reader, 0, 3), (std::vector<uint8_t>{9, 8, 7}));
    reader->CloseFile();
    reader->Release();
}

// With no directory flag there is nothing left to look for, so the directory counts as known
// although the node list is empty.
TEST_F(ArchiveStorageReaderTest, ArchiveWithoutDirectoryFlagHasBlocksButNoNodes)
{
    int result = 0;
    ArchiveStorageReader* reader = files.Open(MakeFSArchive({{{1, 2}, 2, 0}, {{3}, 1, 0}}, {}, 0), result);
    ASSERT_NE(reader, nullptr) << result;
    EXPECT_TRUE(reader->IsDirectoryKnown());
    EXPECT_TRUE(reader->GetNodes().empty());
    EXPECT_EQ(reader->GetBlocks().size(), 2u);
    // Starts in the last byte of the first block and ends in the second, so the read has to join
    // both.
    EXPECT_EQ(ReadAll(*reader, 1, 2), (std::vector<uint8_t>{2, 3}));
    reader->CloseFile();
    reader->Release();
}

// The raw form keeps its directory in the data, yet the reader must know it as soon as the file is
// open, without a read by the caller.
TEST_F(ArchiveStorageReaderTest, RawArchiveKnowsItsDirectoryAfterTheHeader)
{
    const std::vector<uint8_t> content = {'h', 'e', 'l', 'l', 'o'};
    // Directory at the start of the data: one entry at offset 4 + 7 + 8 = 19.
    ArchiveBytes data;
    data.U32(1).Str("level0").U32(19).U32(uint32_t(content.size())).Raw(content);
    for (uint64_t start : {uint64_t(0), uint64_t(1000)})
    {
        ArchiveBytes file;
        file.Zeros(size_t(start));
        file.Str("MirelRaw").U32(3).Str("5.x.x").Str("5.3.7f1");
        // Skips the first of the two zero fields written next. The second is the data offset,
        // which is known only once the whole header has been written.
        const size_t dataOffsetAt = file.Size() + 4;
        file.U32(0).U32(0).U32(1).U32(1).U32(uint32_t(data.Size())).U32(uint32_t(data.Size())).U32(0).U32(0);
        // Counted from the start of the archive, so it is the same for both start values; the
        // reader adds start to it.
        const uint32_t dataOffset = uint32_t(file.Size() - start);
        file.PatchU32(dataOffsetAt, dataOffset);
        file.Raw(data.Bytes());

        int result = 0;
        ArchiveStorageReader* reader = files.Open(file.Bytes(), result, start);
        ASSERT_NE(reader, nullptr) << result;
        EXPECT_TRUE(reader->IsDirectoryKnown());
        ASSERT_EQ(reader->GetNodes().size(), 1u);
        EXPECT_TRUE(reader->GetNodes()[0].path == "level0");
        // The directory entry holds just a name, an offset and a size, so this flag is supplied by
        // the reader.
        EXPECT_EQ(reader->GetNodes()[0].flags, uint32_t(kArchiveNodeSerializedFile));
        EXPECT_EQ(reader->GetDataStart(), start + dataOffset);
        EXPECT_EQ(ReadAll(*reader, 19, 5), content);
        reader->CloseFile();
        reader->Release();
    }
}

// Blocks are stored here as running offsets, not as sizes, and the reader has to turn neighbouring
// offsets into sizes.
TEST_F(ArchiveStorageReaderTest, IntermediateLayoutReadsNodesAndBlocks)
{
    const std::vector<uint8_t> first = PatternBytes(1000, 3);
    const std::vector<uint8_t> second = PatternBytes(700, 4);
    const std::vector<uint8_t> packed = Lz4Compress(second);
    ASSERT_FALSE(packed.empty());
    for (uint64_t start : {uint64_t(0), uint64_t(1000)})
    {
        ArchiveBytes file;
        file.Zeros(size_t(start));
        // Its positions count from the start of the file, not from the archive.
        file.Str("MirelArchive").U64(start + 40);
        file.Zeros(size_t(start + 40) - file.Size());
        // The directory position 64 counts from the header, so unlike the header position it does
        // not change with start.
        file.U32(5).Str("5.x.x").Str("5.3.7f1").Zeros(16).U32(0).U32(0).U32(64);
        file.Zeros(size_t(start + 40 + 64) - file.Size());
        const size_t dataOffsetAt = file.Size();
        // The first field is the data offset, patched below once the directory is complete, and
        // the second is the node count.
        file.U32(0).U32(2);
        file.U64(0).U64(1000).U32(4).Str("CAB-2/CAB-2");
        file.U64(1000).U64(700).U32(0).Str("CAB-2/CAB-2.resS");
        // Two blocks need three uncompressed offsets: 1000 - 0 = 1000 bytes for the first and 1700
        // - 1000 = 700 for the second.
        file.U32(2).U64(0).U64(1000).U64(1700);
        // Three stored offsets follow, each with two more fields, the first of which is the
        // block's flags. The third entry only closes the second block, giving (1000 + packed size)
        // - 1000 stored bytes, and its two 9s must not show up in any block.
        file.U64(0).U32(0).U32(0).U64(1000).U32(2).U32(0).U64(1000 + packed.size()).U32(9).U32(9);
        file.PatchU32(dataOffsetAt, uint32_t(file.Size() - start));
        const uint64_t dataOffset = file.Size() - start;
        file.Raw(first).Raw(packed);

        int result = 0;
        ArchiveStorageReader* reader = files.Open(file.Bytes(), result, start);
        ASSERT_NE(reader, nullptr) << result;
        // This layout has no separate block info size, so the reader reports everything in front
        // of the data as that size.
        EXPECT_EQ(reader->GetHeader().compressedBlockInfoSize, dataOffset);
        EXPECT_EQ(reader->GetHeader().flags, uint32_t(kArchiveDirectoryInBlockInfo));
        ASSERT_EQ(reader->GetBlocks().size(), 2u);
        EXPECT_EQ(reader->GetBlocks()[1].flags, 2);
        EXPECT_EQ(reader->GetBlocks()[1].compressedSize, packed.size());
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        std::vector<uint8_t> all = first;
        all.insert(all.end(), second.begin(), second.end());
        EXPECT_EQ(ReadAll(*reader, 0, 1700), all);
        reader->CloseFile();
        reader->Release();
    }
}

// Sizes come from subtracting neighbouring offsets, so a falling pair must be refused before it
// wraps to a huge unsigned size.
TEST_F(ArchiveStorageReaderTest, IntermediateOffsetsRunningBackwardsAreRefused)
{
    ArchiveBytes file;
    file.Raw(IntermediateBytes(5)).U32(0).U32(0);
    // The uncompressed offsets fall from 500 to 100, while the stored offsets rise from 0 to 10
    // and are valid.
    file.U32(1).U64(500).U64(100).U64(0).U32(0).U32(0).U64(10).U32(0).U32(0);
    int result = 0;
    EXPECT_EQ(files.Open(file.Bytes(), result), nullptr);
    EXPECT_EQ(result, 1);
}

// In this form the directory lies inside compressed data, so it becomes known only through reads
// that begin at 0 and continue without a gap.
TEST_F(ArchiveStorageReaderTest, OldWebArchiveSkipsTheStoredLengthAndReadsItsDirectoryFromTheData)
{
    ArchiveBytes file;
    file.Str("MirelWeb").U32(3).Str("5.x.x").Str("5.3.7f1");
    const size_t dataOffsetAt = file.Size() + 4;
    file.U32(0).U32(0).U32(1).U32(1).U32(uint32_t(kWebArchiveData.size())).U32(kWebDataSize).U32(0).U32(0);
    file.PatchU32(dataOffsetAt, uint32_t(file.Size()));
    file.Raw(kWebArchiveData);

    int result = 0;
    ArchiveStorageReader* reader = files.Open(file.Bytes(), result);
    ASSERT_NE(reader, nullptr) << result;
    EXPECT_FALSE(reader->IsDirectoryKnown());
    EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
    ASSERT_EQ(reader->GetBlocks().size(), 1u);
    // Eight of the stored bytes hold a length and are not part of the compressed stream.
    EXPECT_EQ(reader->GetBlocks()[0].compressedSize, kWebArchiveData.size() - 8);
    // On a block, 0x40 marks it as streamed, unlike the same bit in the archive flags; the low
    // bits give compression type 1.
    EXPECT_EQ(reader->GetBlocks()[0].flags, 0x41);

    // Reading from 100 first collects nothing, nor does a read that leaves a gap; reading from 0
    // in small pieces finds the directory once the pieces hold it.
    bool ok = true;
    EXPECT_TRUE(ReadAll(*reader, 1000, 4, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadAll(*reader, 100, 4).size(), 4u);
    EXPECT_EQ(ReadAll(*reader, 20, 8).size(), 8u);
    EXPECT_FALSE(reader->IsDirectoryKnown());
    uint64_t offset = 0;
    // The limit of 100 ends the loop if the directory is never found.
    while (!reader->IsDirectoryKnown() && offset < 100)
    {
        EXPECT_EQ(ReadAll(*reader, offset, 7).size(), 7u);
        offset += 7;
    }
    EXPECT_TRUE(reader->IsDirectoryKnown());
    // Seven reads of 7 bytes were needed, so the directory ends somewhere in bytes 42 to 48.
    EXPECT_EQ(offset, 49u);
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_TRUE(reader->GetNodes()[0].path == "CAB-1/CAB-1");
    EXPECT_EQ(reader->GetNodes()[0].flags, 4u);
    EXPECT_EQ(reader->GetNodes()[1].flags, 0u);

    const ArchiveNode& node = reader->GetNodes()[0];
    const std::vector<uint8_t> bytes = ReadAll(*reader, node.offset, node.size);
    ASSERT_EQ(bytes.size(), 300u);
    // The expected pattern wraps at 256: for i = 7, 7 * 37 + 11 = 270 becomes 14.
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], uint8_t(i * 37 + 11)) << i;
    reader->CloseFile();
    reader->Release();
}

// A single read of all the data must find the directory as well as many small ones do.
TEST_F(ArchiveStorageReaderTest, OldWebArchiveDirectoryFromOneRead)
{
    ArchiveBytes file;
    file.Str("MirelWeb").U32(2).Str("5.x.x").Str("5.3.7f1");
    const size_t dataOffsetAt = file.Size() + 4;
    // Version 2 has one field after the block sizes where version 3 has two and version 1 none.
    file.U32(0).U32(0).U32(1).U32(1).U32(uint32_t(kWebArchiveData.size())).U32(kWebDataSize).U32(0);
    file.PatchU32(dataOffsetAt, uint32_t(file.Size()));
    file.Raw(kWebArchiveData);
    int result = 0;
    ArchiveStorageReader* reader = files.Open(file.Bytes(), result);
    ASSERT_NE(reader, nullptr) << result;
    EXPECT_EQ(ReadAll(*reader, 0, kWebDataSize).size(), kWebDataSize);
    EXPECT_TRUE(reader->IsDirectoryKnown());
    EXPECT_EQ(reader->GetNodes().size(), 2u);
    reader->CloseFile();
    reader->Release();
}

// Covers the limit for removing the stored length: a block of 8 bytes keeps its size, while 9
// bytes become 9 - 8 = 1.
TEST_F(ArchiveStorageReaderTest, OldWebBlockOfEightBytesKeepsItsSize)
{
    for (uint32_t size : {8u, 9u})
    {
        ArchiveBytes file;
        file.Str("MirelWeb").U32(1).Str("5.x.x").Str("5.3.7f1");
        file.U32(0).U32(0).U32(1).U32(1).U32(size).U32(100);
        file.Zeros(size);
        int result = 0;
        ArchiveStorageReader* reader = files.Open(file.Bytes(), result);
        ASSERT_NE(reader, nullptr) << result;
        EXPECT_EQ(reader->GetBlocks()[0].compressedSize, size == 8 ? 8u : 1u);
        reader->CloseFile();
        reader->Release();
    }
}

// A segment count of 0 still leaves one block of size 0, so code that looks at the first block
// finds one, and any read fails.
TEST_F(ArchiveStorageReaderTest, OldHeaderWithoutSegmentsHasOneEmptyBlock)
{
    ArchiveBytes file;
    file.Str("MirelWeb").U32(1).Str("5.x.x").Str("5.3.7f1").U32(0).U32(0).U32(0).U32(0);
    int result = 0;
    ArchiveStorageReader* reader = files.Open(file.Bytes(), result);
    ASSERT_NE(reader, nullptr) << result;
    ASSERT_EQ(reader->GetBlocks().size(), 1u);
    EXPECT_EQ(reader->GetBlocks()[0].uncompressedSize, 0u);
    EXPECT_EQ(reader->GetBlocks()[0].compressedSize, 0u);
    bool ok = true;
    ReadAll(*reader, 0, 1, &ok);
    EXPECT_FALSE(ok);
    reader->CloseFile();
    reader->Release();
}

// Version 6 selects the current layout even under the web signature, and the reader then reports
// the signature as MirelFS.
TEST_F(ArchiveStorageReaderTest, WebSignatureVersionSixUsesTheCurrentLayout)
{
    ArchiveBytes blob;
    // After 16 zero bytes come the block count, one block of two sizes and 16-bit flags, the node
    // count, and one node with offset, size, flags and name.
    blob.Zeros(16).U32(1).U32(4).U32(4).U16(0).U32(1).U64(0).U64(4).U32(0).Str("n");
    ArchiveBytes file;
    file.Str("MirelWeb").U32(6).Str("5.x.x").Str("5.3.7f1").U64(0).U32(uint32_t(blob.Size())).U32(uint32_t(blob.Size()));
    file.U32(kArchiveDirectoryInBlockInfo | kArchiveWebSignature).U8(0);
    // 5 and 7 are the lengths of the version strings without their terminators. The 36 is
    // signature 9, version 4, two terminators, total size 8, three fields of 4 and the extra zero
    // byte.
    EXPECT_EQ(file.Size(), 5u + 7 + 36);
    file.Raw(blob.Bytes()).Raw({4, 3, 2, 1});
    int result = 0;
    ArchiveStorageReader* reader = files.Open(file.Bytes(), result);
    ASSERT_NE(reader, nullptr) << result;
    EXPECT_TRUE(reader->GetHeader().signature == "MirelFS");
    // Still 48 although the signature now reads MirelFS, so the size cannot be worked out from the
    // signature alone.
    EXPECT_EQ(GetHeaderSize(reader->GetHeader()), 48u);
    EXPECT_EQ(ReadAll(*reader, 0, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    reader->CloseFile();
    reader->Release();
}
