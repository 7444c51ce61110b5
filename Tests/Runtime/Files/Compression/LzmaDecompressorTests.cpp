#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/Compression/LzmaDecompressor.h"
#include "Tests/Runtime/Files/Compression/LzmaTestEncoder.h"

#include <gtest/gtest.h>

namespace
{
class LzmaDecompressorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Decompressor = CreateDecompressor(kCompressionLzma, kMemFile);
        ASSERT_NE(m_Decompressor, nullptr);
        m_Input = MakeCompressibleBytes(70000);
        m_Packed = EncodeLzmaForTest(m_Input);
        ASSERT_GT(m_Packed.size(), 5u);
    }
    void TearDown() override
    {
        m_Decompressor->DestroyStreamState(m_State);
        MIREL_DELETE(m_Decompressor, kMemFile);
    }

    // Feeds the stream in pieces of the given size into a destination of the original's size.
    bool DecodeInPieces(size_t piece, std::vector<uint8_t>& output)
    {
        output.assign(m_Input.size(), 0);
        if (!m_Decompressor->CreateStreamState(&m_State))
            return false;
        size_t consumed = 0;
        size_t produced = 0;
        while (produced < output.size())
        {
            // Offer what is still unconsumed of the pieces given so far, like a download would;
            // the first step needs the property bytes whole.
            const size_t given =
                std::min(m_Packed.size(), std::max(LzmaDecompressor::kPropertySize, (consumed / piece + 1) * piece));
            uint64_t sourceSize = given - consumed;
            uint64_t destinationSize = output.size() - produced;
            const bool final = given == m_Packed.size();
            if (!m_Decompressor->DecompressStream(m_State, m_Packed.data() + consumed, &sourceSize,
                                                  output.data() + produced, &destinationSize, final))
                return false;
            consumed += size_t(sourceSize);
            produced += size_t(destinationSize);
            if (sourceSize == 0 && destinationSize == 0 && final)
                return false;
        }
        return true;
    }

    IDecompressor* m_Decompressor = nullptr;
    void* m_State = nullptr;
    std::vector<uint8_t> m_Input;
    std::vector<uint8_t> m_Packed;
};
} // namespace

TEST_F(LzmaDecompressorTest, OneCallCountsThePropertyBytesAsConsumed)
{
    std::vector<uint8_t> output(m_Input.size());
    uint64_t sourceSize = m_Packed.size();
    uint64_t destinationSize = output.size();
    ASSERT_TRUE(m_Decompressor->Decompress(m_Packed.data(), &sourceSize, output.data(), &destinationSize));
    EXPECT_EQ(destinationSize, m_Input.size());
    EXPECT_EQ(output, m_Input);
    // The end mark may stay unread once the output is full; never more than was given.
    EXPECT_GT(sourceSize, LzmaDecompressor::kPropertySize);
    EXPECT_LE(sourceSize, m_Packed.size());

    // A destination smaller than the data decodes just that much.
    std::vector<uint8_t> prefix(1000);
    sourceSize = m_Packed.size();
    destinationSize = prefix.size();
    ASSERT_TRUE(m_Decompressor->Decompress(m_Packed.data(), &sourceSize, prefix.data(), &destinationSize));
    EXPECT_EQ(destinationSize, prefix.size());
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), m_Input.begin()));
}

TEST_F(LzmaDecompressorTest, OneCallRefusesInputShorterThanThePropertyBytes)
{
    // Each of these would otherwise hand the decoder an input length of size - 5, wrapped.
    uint8_t output[64] = {};
    for (uint64_t size = 0; size < LzmaDecompressor::kPropertySize; ++size)
    {
        uint64_t sourceSize = size;
        uint64_t destinationSize = sizeof(output);
        EXPECT_FALSE(m_Decompressor->Decompress(m_Packed.data(), &sourceSize, output, &destinationSize)) << size;
    }
}

TEST_F(LzmaDecompressorTest, OneCallFailsOnBadPropertiesAndTruncatedStreams)
{
    std::vector<uint8_t> output(m_Input.size());
    std::vector<uint8_t> badProperties = m_Packed;
    badProperties[0] = 0xFF; // lc/lp/pb beyond 9 * 5 * 5
    uint64_t sourceSize = badProperties.size();
    uint64_t destinationSize = output.size();
    EXPECT_FALSE(m_Decompressor->Decompress(badProperties.data(), &sourceSize, output.data(), &destinationSize));

    sourceSize = m_Packed.size() / 2;
    destinationSize = output.size();
    EXPECT_FALSE(m_Decompressor->Decompress(m_Packed.data(), &sourceSize, output.data(), &destinationSize));
}

TEST_F(LzmaDecompressorTest, StreamInSinglePiecesDecodesLikeOneCall)
{
    const size_t pieces[] = {1, 7, 4096, 1 << 20};
    for (size_t piece : pieces)
    {
        std::vector<uint8_t> output;
        ASSERT_TRUE(DecodeInPieces(piece, output)) << piece;
        EXPECT_EQ(output, m_Input) << piece;
    }
}

TEST_F(LzmaDecompressorTest, FirstStreamPieceNeedsThePropertyBytes)
{
    ASSERT_TRUE(m_Decompressor->CreateStreamState(&m_State));
    uint8_t output[64];
    uint64_t sourceSize = 4;
    uint64_t destinationSize = sizeof(output);
    EXPECT_FALSE(m_Decompressor->DecompressStream(m_State, m_Packed.data(), &sourceSize, output, &destinationSize, false));

    // Exactly the property bytes: consumed, nothing produced yet.
    sourceSize = 5;
    destinationSize = sizeof(output);
    ASSERT_TRUE(m_Decompressor->DecompressStream(m_State, m_Packed.data(), &sourceSize, output, &destinationSize, false));
    EXPECT_EQ(sourceSize, 5u);
    EXPECT_EQ(destinationSize, 0u);

    // A null source with nothing offered is a valid step.
    sourceSize = 0;
    destinationSize = sizeof(output);
    EXPECT_TRUE(m_Decompressor->DecompressStream(m_State, nullptr, &sourceSize, output, &destinationSize, false));
    EXPECT_EQ(destinationSize, 0u);
}

TEST_F(LzmaDecompressorTest, CreatingAgainResetsTheStream)
{
    std::vector<uint8_t> first;
    ASSERT_TRUE(DecodeInPieces(1000, first));
    // The same state, reset, reads the property bytes of a new stream again.
    std::vector<uint8_t> second;
    ASSERT_TRUE(DecodeInPieces(333, second));
    EXPECT_EQ(second, m_Input);
}

TEST_F(LzmaDecompressorTest, NullStateAndDestroyingNothing)
{
    uint8_t output[16];
    uint64_t sourceSize = m_Packed.size();
    uint64_t destinationSize = sizeof(output);
    EXPECT_FALSE(m_Decompressor->DecompressStream(nullptr, m_Packed.data(), &sourceSize, output, &destinationSize, false));
    m_Decompressor->DestroyStreamState(nullptr);

    // A state that was never set up is destroyed without touching a decoder.
    void* fresh = nullptr;
    ASSERT_TRUE(m_Decompressor->CreateStreamState(&fresh));
    m_Decompressor->DestroyStreamState(fresh);
}

TEST_F(LzmaDecompressorTest, StreamRefusesDictionariesBeyondTheLimit)
{
    // The one-call decoder uses the destination as its dictionary, so it still reads such data;
    // the incremental one would have to allocate the whole claim first.
    std::vector<uint8_t> claimed = m_Packed;
    const uint32_t dictionary = LzmaDecompressor::kMaxStreamDictionarySize + 1;
    for (int i = 0; i < 4; ++i)
        claimed[size_t(1 + i)] = uint8_t(dictionary >> (8 * i));

    std::vector<uint8_t> output(m_Input.size());
    uint64_t sourceSize = claimed.size();
    uint64_t destinationSize = output.size();
    ASSERT_TRUE(m_Decompressor->Decompress(claimed.data(), &sourceSize, output.data(), &destinationSize));
    EXPECT_EQ(output, m_Input);

    ASSERT_TRUE(m_Decompressor->CreateStreamState(&m_State));
    sourceSize = claimed.size();
    destinationSize = output.size();
    EXPECT_FALSE(m_Decompressor->DecompressStream(m_State, claimed.data(), &sourceSize, output.data(),
                                                  &destinationSize, true));
}
