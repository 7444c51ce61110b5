/*
 * Runs ArchiveStorageConverter over whole archives fed in pieces and checks the file it writes.
 * AddData takes the source bytes; once the header is known the converter calls the listener, which
 * has to start the conversion from that call, and it calls it again when the directory has been
 * read. Finish then tells whether the output is complete and can return a checksum. A direct
 * converter answers AddData with 1 while it needs more and -1 on failure. A threaded one returns 0
 * for data it has taken and reports a failure on a later call.
 */
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Tests/Runtime/Files/Archive/ArchiveWriterTestSupport.h"
#include "Tests/Runtime/Files/Compression/LzmaTestEncoder.h"

#include "Runtime/Utilities/Hash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Starts the conversion from OnHeaderRead with what the test asks for, and counts the calls.
class TestListener : public IArchiveStorageConverterListener
{
public:
    // With start false, OnHeaderRead still returns true but never calls StartConversion, which
    // imitates a listener that forgot to do so.
    TestListener(std::string output, uint32_t type, uint32_t chunkSize, bool start = true)
        : m_Output(std::move(output)), m_Type(type), m_ChunkSize(chunkSize), m_Start(start)
    {
    }
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headerCalls;
        return !m_Start || converter.StartConversion(core::string(m_Output.c_str()), m_Type, m_ChunkSize);
    }
    // Counts before it answers, so a refused directory still shows up as one call.
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override
    {
        ++directoryCalls;
        return !refuseDirectory;
    }

    bool refuseDirectory = false;

    // Plain counters without a lock; with a threaded converter, read them after Finish.
    int headerCalls = 0;
    int directoryCalls = 0;

private:
    std::string m_Output;
    uint32_t m_Type;
    uint32_t m_ChunkSize;
    bool m_Start;
};

class ArchiveStorageConverterTest : public ArchiveWriterTestBase
{
protected:
    // Writes m_Files to source.bin, replacing the one from an earlier call, and returns its bytes.
    // The chunk size of 0x8000 splits the 140000 bytes of test data into several blocks. The check
    // is EXPECT_TRUE because the ASSERT macros need a function that returns void.
    std::vector<uint8_t> WriteSource(uint32_t type, bool blockInfoAfterHeader = true)
    {
        ArchiveWriterSettings settings;
        settings.compressionType = type;
        settings.chunkSize = 0x8000;
        settings.blockInfoAfterHeader = blockInfoAfterHeader;
        const std::string path = PathOf("source.bin");
        EXPECT_TRUE(WriteArchive(core::string(path.c_str()), m_Files, settings));
        return ReadWholeFile(path);
    }

    // Feeds the bytes in pieces whose sizes cycle through the list; the last result.
    static int Feed(ArchiveStorageConverter& converter, const std::vector<uint8_t>& bytes,
                    const std::vector<size_t>& pieces)
    {
        int result = 0;
        size_t at = 0;
        for (size_t i = 0; at < bytes.size(); ++i)
        {
            // The last piece is cut to what is left. The list must not be empty and must hold a
            // size above zero, or the loop could not advance.
            const size_t n = std::min(pieces[i % pieces.size()], bytes.size() - at);
            result = converter.AddData(bytes.data() + at, n);
            if (result < 0)
                return result;
            at += n;
        }
        return result;
    }

    // The files joined in list order, which is how the archive lays out its data; the second file
    // therefore starts at 100000.
    std::vector<uint8_t> AllData() const
    {
        std::vector<uint8_t> all;
        for (const ArchiveWriterFile& file : m_Files)
            all.insert(all.end(), file.data.begin(), file.data.end());
        return all;
    }

    // One file that compresses well, one that hardly does, and one with no bytes, which adds
    // nothing to the data but must still appear in the directory. The number at the end of each
    // entry is the node's flags.
    std::vector<ArchiveWriterFile> m_Files = {
        {"CAB-1/CAB-1", MakeCompressibleBytes(100000), 4},
        {"CAB-1/CAB-1.resS", MakeNoiseBytes(40000), 0},
        {"CAB-1/empty", {}, 0},
    };
};
} // namespace

// Thirteen is the longest signature, MirelArchive with 12 letters, plus its terminator. With 12
// bytes the converter has no reader yet and asks for more; the thirteenth lets it read the name
// and refuse it before the listener is called.
TEST_F(ArchiveStorageConverterTest, WaitsForThirteenBytesBeforeReadingTheSignature)
{
    // The intermediate layout is refused as soon as its signature can be read.
    std::vector<uint8_t> bytes = {'M', 'i', 'r', 'e', 'l', 'A', 'r', 'c', 'h', 'i', 'v', 'e', 0, 0, 0, 0};
    TestListener listener(PathOf("out.bin"), kCompressionLz4, 0x20000);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.AddData(bytes.data(), 12), 1);
    EXPECT_EQ(converter.GetReader(), nullptr);
    EXPECT_EQ(converter.GetArchiveSize(), 0u);
    EXPECT_EQ(converter.GetProgress(), 0.0f);
    EXPECT_EQ(converter.AddData(bytes.data() + 12, 1), -1);
    EXPECT_EQ(listener.headerCalls, 0);
}

// The signature is refused before any callback is due, so this converter can do without a
// listener.
TEST_F(ArchiveStorageConverterTest, UnknownSignatureFails)
{
    const std::vector<uint8_t> bytes(64, 'x');
    ArchiveStorageConverter converter(nullptr, false);
    EXPECT_EQ(converter.AddData(bytes.data(), bytes.size()), -1);
}

// The listener's true means go on, but no output was started. The whole source arrives in one
// call, so the header is read and the next step fails within that same AddData.
TEST_F(ArchiveStorageConverterTest, ListenerThatStartsNothingFailsTheNextStep)
{
    const std::vector<uint8_t> source = WriteSource(kCompressionLz4);
    TestListener listener(PathOf("out.bin"), kCompressionLz4, 0x20000, false);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.AddData(source.data(), source.size()), -1);
    EXPECT_EQ(listener.headerCalls, 1);
}

// A refusal stands however the data arrived: Finish does not ask the listener again and go on.
TEST_F(ArchiveStorageConverterTest, DirectoryRefusedByTheListenerNeverFinishes)
{
    const std::vector<uint8_t> source = WriteSource(kCompressionLz4);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        TestListener listener(PathOf("out.bin"), kCompressionLz4, 0x20000);
        listener.refuseDirectory = true;
        ArchiveStorageConverter converter(&listener, threaded);
        // The result is left unchecked because it depends on the mode: a threaded converter may
        // return before its worker has reached the directory. Finish gives the same answer in
        // both.
        converter.AddData(source.data(), source.size());
        EXPECT_FALSE(converter.Finish(nullptr));
        EXPECT_EQ(listener.directoryCalls, 1);
    }
}

// When the source blocks already suit the request, the output is the source byte for byte, header
// and block table included.
TEST_F(ArchiveStorageConverterTest, SuitableArchiveIsCopiedUnchanged)
{
    // LZ4 requests take stored and LZ4 blocks as they are.
    const uint32_t sourceTypes[] = {kCompressionLz4, kCompressionNone};
    for (uint32_t sourceType : sourceTypes)
    {
        const std::vector<uint8_t> source = WriteSource(sourceType);
        const std::string output = PathOf("copy.bin");
        TestListener listener(output, kCompressionLz4, 0x20000);
        ArchiveStorageConverter converter(&listener, false);
        // The first piece is a single byte, so the signature and the fields after it arrive split
        // over several calls.
        EXPECT_GE(Feed(converter, source, {1, 700, 13, 40000}), 0);
        EXPECT_EQ(converter.GetArchiveSize(), source.size());
        EXPECT_EQ(converter.GetProgress(), 1.0f);
        ASSERT_NE(converter.GetDirectory(), nullptr);
        EXPECT_EQ(converter.GetDirectory()->size(), 3u);
        // Starts at 1 so that the 0 checked below must have been written by Finish. A plain copy
        // yields 0 in place of a checksum of the data.
        uint32_t crc = 1;
        ASSERT_TRUE(converter.Finish(&crc));
        EXPECT_EQ(crc, 0u);
        EXPECT_EQ(ReadWholeFile(output), source) << sourceType;
        EXPECT_EQ(listener.headerCalls, 1);
        EXPECT_EQ(listener.directoryCalls, 1);
    }
}

// Asking for stored data makes the converter unpack the LZ4 blocks and write a new archive around
// the result, with one stored block and the block info at the end.
TEST_F(ArchiveStorageConverterTest, RecompressesToStoredData)
{
    const std::vector<uint8_t> source = WriteSource(kCompressionLz4);
    const std::string output = PathOf("stored.bin");
    TestListener listener(output, kCompressionNone, 0x20000);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_GE(Feed(converter, source, {4096}), 0);
    uint32_t crc = 0;
    ASSERT_TRUE(converter.Finish(&crc));

    const std::vector<uint8_t> all = AllData();
    // The checksum covers the uncompressed file data alone, not the header or the block table, so
    // it can be computed from m_Files.
    EXPECT_EQ(crc, CRC32Finish(CRC32Update(CRC32Init(), all.data(), all.size())));
    const std::vector<uint8_t> bytes = ReadWholeFile(output);
    const ParsedArchive archive = ParseArchive(bytes);
    ASSERT_TRUE(archive.ok);
    EXPECT_EQ(archive.flags, 0xC0u);
    ASSERT_EQ(archive.blocks.size(), 1u);
    EXPECT_EQ(archive.blocks[0].flags, 0x40u);
    EXPECT_EQ(StoredData(bytes, archive), all);
    ASSERT_EQ(archive.nodes.size(), 3u);
    EXPECT_EQ(archive.nodes[1].path, "CAB-1/CAB-1.resS");
    EXPECT_EQ(archive.nodes[1].offset, 100000u);
    EXPECT_EQ(archive.nodes[0].flags, 4u);
    // Counted with the source's block table: the stored form of the same blocks.
    const size_t sourceBlocks = converter.GetReader()->GetBlocks().size();
    // 140000 bytes in chunks of 32768 make four full blocks and one of 8928. The output has a
    // single block, so at 10 bytes per table entry the size counted from the source's table is 40
    // bytes larger than the file written.
    EXPECT_EQ(sourceBlocks, 5u);
    EXPECT_EQ(converter.GetUncompressedArchiveSize(), bytes.size() + 10 * (sourceBlocks - 1));
}

// Holds back the last 100 bytes. The call is no failure, it returns 1 for more data, but progress
// stays below 1 and Finish refuses to call the output complete.
TEST_F(ArchiveStorageConverterTest, IncompleteArchiveDoesNotFinish)
{
    const std::vector<uint8_t> source = WriteSource(kCompressionNone);
    TestListener listener(PathOf("partial.bin"), kCompressionLz4, 0x20000);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.AddData(source.data(), source.size() - 100), 1);
    EXPECT_LT(converter.GetProgress(), 1.0f);
    EXPECT_FALSE(converter.Finish(nullptr));
}

// The source keeps its block info at the end, so the table arrives after the data it describes.
TEST_F(ArchiveStorageConverterTest, ThreadedConversionMatchesTheDirectOne)
{
    const std::vector<uint8_t> source = WriteSource(kCompressionLz4, false);
    const uint32_t requested[] = {kCompressionNone, kCompressionLz4};
    for (uint32_t type : requested)
    {
        const std::string output = PathOf("threaded.bin");
        TestListener listener(output, type, 0x20000);
        ArchiveStorageConverter converter(&listener, true);
        // Exactly 0, unlike the direct tests: a threaded AddData hands the bytes over and does not
        // say whether more are needed.
        EXPECT_EQ(Feed(converter, source, {3, 9000, 77, 20000}), 0);
        ASSERT_TRUE(converter.Finish(nullptr));
        const std::vector<uint8_t> bytes = ReadWholeFile(output);
        // An LZ4 request copies the source, so whole files can be compared. The stored form has
        // another layout, so there just the unpacked data is compared.
        if (type == kCompressionLz4)
        {
            EXPECT_EQ(bytes, source);
        }
        else
        {
            const ParsedArchive archive = ParseArchive(bytes);
            ASSERT_TRUE(archive.ok);
            EXPECT_EQ(StoredData(bytes, archive), AllData());
        }
    }
}

// Builds a version 3 MirelWeb archive by hand: header, then one LZMA stream. LZMA does not suit an
// LZ4 request, so the result must be a new MirelFS archive and not a copy.
TEST_F(ArchiveStorageConverterTest, OldLzmaWebArchiveIsAlwaysRecompressed)
{
    // An old streamed archive: its one LZMA block holds the directory, then the files.
    const std::vector<uint8_t> first = MakeCompressibleBytes(3000);
    const std::vector<uint8_t> second = MakeNoiseBytes(500);
    std::vector<uint8_t> data;
    // Most significant byte first, the byte order of the header and directory numbers.
    auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto text = [](std::vector<uint8_t>& out, const char* s) {
        out.insert(out.end(), s, s + std::strlen(s) + 1);
    };
    // The entry count, then for each file its name with terminator and two words: 4 + 14 + 19 =
    // 37. Offsets count from the start of the unpacked block, directory included, so the first
    // file is at 37 and the second at 37 + 3000 = 3037.
    const uint32_t directorySize = 4 + (6 + 8) + (11 + 8);
    u32(data, 2);
    text(data, "CAB-1");
    u32(data, directorySize);
    u32(data, uint32_t(first.size()));
    text(data, "CAB-1.resS");
    u32(data, uint32_t(directorySize + first.size()));
    u32(data, uint32_t(second.size()));
    data.insert(data.end(), first.begin(), first.end());
    data.insert(data.end(), second.begin(), second.end());

    std::vector<uint8_t> packed = EncodeLzmaForTest(data);
    ASSERT_FALSE(packed.empty());
    // The old form keeps the uncompressed length after the property bytes.
    std::vector<uint8_t> length(8, 0);
    // Least significant byte first, unlike the header fields: 3537 is stored as D1 0D and six zero
    // bytes. It goes in at 5 because the property bytes take up the first five.
    for (int i = 0; i < 8; ++i)
        length[size_t(i)] = uint8_t(uint64_t(data.size()) >> (8 * i));
    packed.insert(packed.begin() + 5, length.begin(), length.end());

    std::vector<uint8_t> header;
    text(header, "MirelWeb");
    u32(header, 3);
    text(header, "5.x.x");
    text(header, "5.3.7f1");
    // Taken before the words are appended; the 4 skips the reserved word. The strings and the
    // version fill 27 bytes, so the data offset field is at 31.
    const size_t dataOffsetAt = header.size() + 4;
    u32(header, 0);                        // reserved
    u32(header, 0);                        // data offset, patched below
    u32(header, 1);                        // segment limit
    u32(header, 1);                        // segment count
    u32(header, uint32_t(packed.size()));  // compressed end
    u32(header, uint32_t(data.size()));    // uncompressed end
    const size_t totalAt = header.size();
    u32(header, 0); // total size, patched below
    u32(header, 0); // reserved
    // Known once the last header word is in place: 27 bytes, six words and then two more make 59.
    // The loop below writes it and the total over the zeros, high byte first like u32.
    const uint32_t dataOffset = uint32_t(header.size());
    const uint32_t total = uint32_t(header.size() + packed.size());
    for (int i = 0; i < 4; ++i)
    {
        header[dataOffsetAt + size_t(i)] = uint8_t(dataOffset >> (24 - 8 * i));
        header[totalAt + size_t(i)] = uint8_t(total >> (24 - 8 * i));
    }
    std::vector<uint8_t> source = header;
    source.insert(source.end(), packed.begin(), packed.end());

    const std::string output = PathOf("web.bin");
    TestListener listener(output, kCompressionLz4, 0x20000);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_GE(Feed(converter, source, {100, 1, 2000}), 0);
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(listener.directoryCalls, 1);

    const std::vector<uint8_t> bytes = ReadWholeFile(output);
    const ParsedArchive archive = ParseArchive(bytes);
    ASSERT_TRUE(archive.ok);
    EXPECT_EQ(archive.signature, "MirelFS");
    ASSERT_EQ(archive.nodes.size(), 2u);
    EXPECT_EQ(archive.nodes[1].path, "CAB-1.resS");
    uint64_t uncompressed = 0;
    for (const ParsedBlock& block : archive.blocks)
    {
        // LZ4 output is cut into separate blocks, so 0x40, the flag carried by the one block of a
        // stored archive, must be clear.
        EXPECT_EQ(block.flags & 0x40, 0);
        uncompressed += block.uncompressedSize;
    }
    // 3537 counts the 37 directory bytes as well as the 3500 file bytes, so the old directory
    // stays inside the converted data.
    EXPECT_EQ(uncompressed, data.size());
}

// The first AddData returns 0 although the signature is bad, because the worker has yet to look at
// it. The failure then sticks: later data gets -1 and Finish returns false.
TEST_F(ArchiveStorageConverterTest, ThreadedFailureRefusesLaterData)
{
    const std::vector<uint8_t> bytes(64, 'x');
    ArchiveStorageConverter converter(nullptr, true);
    EXPECT_EQ(converter.AddData(bytes.data(), bytes.size()), 0);
    // The worker finds the bad signature on its own time; from then on data is refused.
    int result = 0;
    // Polls because the moment of failure depends on the worker. The limit of 2000 attempts makes
    // a worker that never reports fail the check below instead of hanging the test.
    for (int attempt = 0; attempt < 2000 && result == 0; ++attempt)
    {
        Thread::Sleep(0.001);
        result = converter.AddData(bytes.data(), 1);
    }
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(converter.Finish(nullptr));
}
