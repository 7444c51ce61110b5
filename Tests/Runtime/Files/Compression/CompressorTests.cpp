/*
 * Exercises the objects that CreateCompressor and CreateDecompressor return for a type code,
 * mostly through LZ4. Sizes travel through in-out arguments: the caller passes the bytes available
 * and the room, and a successful call leaves the bytes consumed and written there. Because of
 * that, the tests set these variables again before each further call. The LZ4 library is also
 * called directly, to check the size bound and to make blocks that the engine's own compressor did
 * not write.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Tests/Runtime/Files/Compression/LzmaTestEncoder.h"

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

#include <memory>

namespace
{
// One deleter with two overloads serves both pointer aliases. The memory label has to be the one
// given to the factories, which is why each creation in these tests passes kMemFile. A unique_ptr
// holding null never calls its deleter, so a refused type code needs no special handling.
struct CompressorDeleter
{
    void operator()(ICompressor* compressor) const { MIREL_DELETE(compressor, kMemFile); }
    void operator()(IDecompressor* decompressor) const { MIREL_DELETE(decompressor, kMemFile); }
};
using CompressorPtr = std::unique_ptr<ICompressor, CompressorDeleter>;
using DecompressorPtr = std::unique_ptr<IDecompressor, CompressorDeleter>;

// Packs the input into a buffer of the worst-case size, then cuts the buffer to the size that
// Compress wrote back. An empty result stands for failure, so callers that need the data have to
// check for it first.
std::vector<uint8_t> CompressLz4(const std::vector<uint8_t>& input)
{
    CompressorPtr compressor(CreateCompressor(kCompressionLz4, kMemFile));
    std::vector<uint8_t> output(compressor->GetMaxCompressedSize(uint32_t(input.size())));
    uint64_t size = output.size();
    if (!compressor->Compress(input.data(), input.size(), output.data(), &size, 1))
        return {};
    output.resize(size);
    return output;
}
} // namespace

TEST(CompressorFactory, CreatesByTypeCode)
{
    struct Case
    {
        uint32_t type;
        bool compressor;
        bool decompressor;
        uint32_t decompressorType;
    };
    // The expected decompressor type has its own column because it can differ from the requested
    // code: asking for 3 gives a decompressor that reports 2. Codes 1 and 3 can be read but not
    // written, and 0, 4 and the largest 32-bit value give neither object.
    const Case cases[] = {
        {0, false, false, 0}, {1, false, true, 1}, {2, true, true, 2},
        {3, false, true, 2},  {4, false, false, 0}, {0xFFFFFFFFu, false, false, 0},
    };
    for (const Case& c : cases)
    {
        CompressorPtr compressor(CreateCompressor(c.type, kMemFile));
        DecompressorPtr decompressor(CreateDecompressor(c.type, kMemFile));
        EXPECT_EQ(compressor != nullptr, c.compressor) << c.type;
        ASSERT_EQ(decompressor != nullptr, c.decompressor) << c.type;
        if (compressor)
        {
            EXPECT_EQ(compressor->GetCompressionType(), c.type);
        }
        if (decompressor)
        {
            EXPECT_EQ(decompressor->GetCompressionType(), c.decompressorType) << c.type;
        }
    }
}

TEST(Lz4Compressor, MaxCompressedSizeIsTheLz4Bound)
{
    CompressorPtr compressor(CreateCompressor(kCompressionLz4, kMemFile));
    // The last size is the largest input LZ4 accepts. The division rounds down: 255 gives 255 + 1
    // + 16 = 272, and 0x20000 (131072) gives 131072 + 514 + 16 = 131602.
    const uint32_t sizes[] = {0, 1, 255, 0x20000, 0x7E000000u};
    for (uint32_t size : sizes)
    {
        EXPECT_EQ(compressor->GetMaxCompressedSize(size), size + size / 255 + 16) << size;
        EXPECT_EQ(compressor->GetMaxCompressedSize(size), uint32_t(LZ4_compressBound(int(size)))) << size;
    }
    // One byte past the limit the answer is 0, not a bound. For 0xFFFFFFFF the plain formula would
    // wrap around in 32 bits and give a small, believable size.
    EXPECT_EQ(compressor->GetMaxCompressedSize(0x7E000001u), 0u);
    EXPECT_EQ(compressor->GetMaxCompressedSize(0xFFFFFFFFu), 0u);
}

TEST(Lz4Compressor, RoundTripsThroughTheDecompressor)
{
    const std::vector<uint8_t> input = MakeCompressibleBytes(100000);
    const std::vector<uint8_t> packed = CompressLz4(input);
    ASSERT_FALSE(packed.empty());
    EXPECT_LT(packed.size(), input.size());

    DecompressorPtr decompressor(CreateDecompressor(kCompressionLz4, kMemFile));
    std::vector<uint8_t> output(input.size());
    // Both sizes go in as limits and come back as counts, so the checks below prove that the whole
    // block was read and the whole input restored.
    uint64_t sourceSize = packed.size();
    uint64_t destinationSize = output.size();
    ASSERT_TRUE(decompressor->Decompress(packed.data(), &sourceSize, output.data(), &destinationSize));
    EXPECT_EQ(sourceSize, packed.size());
    EXPECT_EQ(destinationSize, input.size());
    EXPECT_EQ(output, input);
}

TEST(Lz4Compressor, FailsWhenTheOutputDoesNotFitTheRoom)
{
    CompressorPtr compressor(CreateCompressor(kCompressionLz4, kMemFile));
    // Noise offers LZ4 practically no matches, so the block comes out larger than the input.
    // Stored as one run of 4096 literals it needs a token and 17 length bytes on top, 4114 bytes
    // in all, while the room is only 4096.
    const std::vector<uint8_t> noise = MakeNoiseBytes(4096);
    std::vector<uint8_t> output(noise.size());
    uint64_t size = output.size();
    EXPECT_FALSE(compressor->Compress(noise.data(), noise.size(), output.data(), &size, 1));
}

TEST(Lz4Compressor, RefusesSizesOfTwoGigabytesBeforeTheLibrary)
{
    // The buffers are small: a refused size must never reach the library.
    CompressorPtr compressor(CreateCompressor(kCompressionLz4, kMemFile));
    // LZ4 takes its sizes as int, and 0x7FFFFFFF is the largest int. Each of the four calls makes
    // just one size too large, so a check missing on either argument of either object would show.
    DecompressorPtr decompressor(CreateDecompressor(kCompressionLz4, kMemFile));
    uint8_t source[16] = {};
    uint8_t destination[64] = {};
    uint64_t room = 0x7FFFFFFF;
    EXPECT_FALSE(compressor->Compress(source, sizeof(source), destination, &room, 1));
    room = sizeof(destination);
    EXPECT_FALSE(compressor->Compress(source, 0x7FFFFFFF, destination, &room, 1));

    uint64_t sourceSize = 0x7FFFFFFF;
    uint64_t destinationSize = sizeof(destination);
    EXPECT_FALSE(decompressor->Decompress(source, &sourceSize, destination, &destinationSize));
    sourceSize = sizeof(source);
    destinationSize = 0x7FFFFFFF;
    EXPECT_FALSE(decompressor->Decompress(source, &sourceSize, destination, &destinationSize));
}

TEST(Lz4Decompressor, EmptyResultBadDataAndShortRoomFail)
{
    DecompressorPtr decompressor(CreateDecompressor(kCompressionLz4, kMemFile));
    uint8_t output[256] = {};

    // One zero token is a valid block that decodes to nothing.
    const uint8_t empty[] = {0x00};
    uint64_t sourceSize = sizeof(empty);
    uint64_t destinationSize = sizeof(output);
    // The library reports zero decoded bytes here, not an error. The decompressor still has to
    // return false, so success implies that some output was produced.
    EXPECT_FALSE(decompressor->Decompress(empty, &sourceSize, output, &destinationSize));

    // A match before the start of the output.
    const uint8_t hostile[] = {0x1F, 'a', 0xFF, 0xFF, 0x00};
    sourceSize = sizeof(hostile);
    destinationSize = sizeof(output);
    EXPECT_FALSE(decompressor->Decompress(hostile, &sourceSize, output, &destinationSize));

    const std::vector<uint8_t> input = MakeCompressibleBytes(1000);
    const std::vector<uint8_t> packed = CompressLz4(input);
    sourceSize = packed.size();
    // One byte less than the 1000 the block decodes to. A destination that is too small is a
    // failure here, not a request for a prefix.
    destinationSize = 999;
    std::vector<uint8_t> small(999);
    EXPECT_FALSE(decompressor->Decompress(packed.data(), &sourceSize, small.data(), &destinationSize));
}

TEST(Lz4Decompressor, ReadsLz4HCBlocks)
{
    const std::vector<uint8_t> input = MakeCompressibleBytes(50000);
    std::vector<uint8_t> packed(size_t(LZ4_compressBound(int(input.size()))));
    const int packedSize = LZ4_compress_HC(reinterpret_cast<const char*>(input.data()),
                                           reinterpret_cast<char*>(packed.data()), int(input.size()),
                                           int(packed.size()), 9);
    ASSERT_GT(packedSize, 0);

    DecompressorPtr decompressor(CreateDecompressor(kCompressionLz4HC, kMemFile));
    std::vector<uint8_t> output(input.size());
    uint64_t sourceSize = uint64_t(packedSize);
    uint64_t destinationSize = output.size();
    ASSERT_TRUE(decompressor->Decompress(packed.data(), &sourceSize, output.data(), &destinationSize));
    EXPECT_EQ(output, input);
}

TEST(Lz4Compressor, HasNoIncrementalForm)
{
    CompressorPtr compressor(CreateCompressor(kCompressionLz4, kMemFile));
    DecompressorPtr decompressor(CreateDecompressor(kCompressionLz4, kMemFile));
    // Starts as null so the check after both refused calls can tell that neither one stored
    // anything in it.
    void* state = nullptr;
    EXPECT_FALSE(compressor->CreateStreamState(&state, 1));
    EXPECT_FALSE(decompressor->CreateStreamState(&state));
    EXPECT_EQ(state, nullptr);
    uint8_t bytes[8] = {};
    uint64_t sourceSize = sizeof(bytes);
    uint64_t destinationSize = sizeof(bytes);
    EXPECT_FALSE(compressor->CompressStream(nullptr, bytes, &sourceSize, bytes, &destinationSize, true));
    EXPECT_FALSE(decompressor->DecompressStream(nullptr, bytes, &sourceSize, bytes, &destinationSize, true));
    // Destroying a null state has to be accepted, since that is all a caller holds after creation
    // was refused.
    compressor->DestroyStreamState(nullptr);
    decompressor->DestroyStreamState(nullptr);
}
