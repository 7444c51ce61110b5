#include "Game/Utilities/ByteCompressor.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <lzf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// liblzf is the independent judge of the format: what we write it must read, what it writes we
// must read.
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Bytes = std::vector<uint8_t>;
using Game::ByteCompressor;
using SR::Ref;

class ByteCompressorTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

Bytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// A pattern of the given period repeated to the size: its matches lie exactly that far back.
Bytes Periodic(size_t size, size_t period, uint32_t seed)
{
    const Bytes pattern = RandomBytes(period, seed);
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = pattern[i % period];
    return bytes;
}

// Words from a small vocabulary with random numbers between: short matches at all distances.
Bytes TextLike(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"bridge ", "joint ", "link ", "deck ", "cable ", "vehicle ", "wheel "};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
    {
        text += kWords[random() % 7];
        text += std::to_string(random() % 1000);
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

struct Input
{
    const char* name;
    Bytes bytes;
};

std::vector<Input> Inputs()
{
    Bytes mixed = RandomBytes(5000, 7);
    const Bytes run(3000, 0x41);
    mixed.insert(mixed.end(), run.begin(), run.end());
    const Bytes tail = RandomBytes(40, 8);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    return {
        {"empty", {}},
        {"one byte", {0x7F}},
        {"two bytes", {0x00, 0xFF}},
        {"three equal bytes", {9, 9, 9}},
        {"a run of 100000 zeros", Bytes(100000, 0)},
        {"a run of 265 bytes, one past the longest match", Bytes(265, 0xAA)},
        {"random, 32 bytes", RandomBytes(32, 1)},
        {"random, 33 bytes", RandomBytes(33, 2)},
        {"random, 100000 bytes", RandomBytes(100000, 3)},
        {"a period of 8192, the farthest reach", Periodic(40000, 8192, 4)},
        {"a period of 8193, one past it", Periodic(40000, 8193, 5)},
        {"a period of 3", Periodic(1000, 3, 6)},
        {"random, then a run, then random", mixed},
        {"text", TextLike(60000, 9)},
    };
}

Bytes Ours(const Bytes& input)
{
    Bytes output;
    ByteCompressor::CompressBytes(input.data(), input.size(), output);
    return output;
}

// liblzf's output for non-empty input (it writes nothing for none).
Bytes Theirs(const Bytes& input)
{
    Bytes output(input.size() + input.size() / 16 + 64);
    const unsigned written = lzf_compress(input.data(), unsigned(input.size()), output.data(), unsigned(output.size()));
    output.resize(written);
    return output;
}

TEST_F(ByteCompressorTest, OurBlocksDecodeWithTheLibraryAndTheLibrarysWithOurs)
{
    for (const Input& c : Inputs())
    {
        SCOPED_TRACE(c.name);
        const Bytes ours = Ours(c.bytes);
        if (c.bytes.empty())
            EXPECT_TRUE(ours.empty());
        else
        {
            // The exact size as the room: the library refuses data that stands for more. (It reads
            // a first control byte whatever the length, so it is not given empty data.)
            Bytes decoded(c.bytes.size());
            decoded.resize(
                lzf_decompress(ours.data(), unsigned(ours.size()), decoded.data(), unsigned(decoded.size())));
            EXPECT_EQ(decoded, c.bytes);
        }

        std::string error;
        Bytes back;
        ASSERT_TRUE(ByteCompressor::DecompressBytes(ours.data(), ours.size(), back, error)) << error;
        EXPECT_EQ(back, c.bytes);

        if (c.bytes.empty())
            continue;
        const Bytes theirs = Theirs(c.bytes);
        ASSERT_FALSE(theirs.empty());
        ASSERT_TRUE(ByteCompressor::DecompressBytes(theirs.data(), theirs.size(), back, error)) << error;
        EXPECT_EQ(back, c.bytes);
    }
}

// A compressor that only ever wrote literals would pass the round trips above.
TEST_F(ByteCompressorTest, RepeatsCompressToAFractionAndRandomBytesGrowOnlyByTheLiteralsControlBytes)
{
    for (const Input& c : Inputs())
    {
        SCOPED_TRACE(c.name);
        const Bytes ours = Ours(c.bytes);
        EXPECT_LE(ours.size(), c.bytes.size() + (c.bytes.size() + 31) / 32);
    }
    EXPECT_LT(Ours(Bytes(100000, 0)).size(), 1200u);
    // The stored format's hash slot leaves many repeats unfound (its shift throws away most bits of
    // many values), so the bounds are well above the window's size, yet far below literals' size.
    EXPECT_LT(Ours(Periodic(40000, 8192, 4)).size(), 40000u / 3);
    const Bytes text = TextLike(60000, 9);
    EXPECT_LT(Ours(text).size(), text.size() * 2 / 3);
}

// Every refusal leaves no output and says what was wrong and where.
TEST_F(ByteCompressorTest, DecompressRefusesCutOffDataAndReachesBeforeTheStart)
{
    struct Case
    {
        const char* name;
        Bytes data;
        const char* expected;
    };
    const Case cases[] = {
        {"a literal run of 6 with 1 byte", {0x05, 'a'}, "A run of 6 literal bytes is cut off after 1"},
        {"a literal run of 32 with none", {0x1F}, "A run of 32 literal bytes is cut off after 0"},
        {"a back-reference without its distance", {0x00, 'a', 0x20}, "cut off before its distance (at byte 2"},
        {"a long back-reference without its length", {0x00, 'a', 0xE0}, "cut off before its length"},
        {"a long back-reference without its distance", {0x00, 'a', 0xE0, 0x01}, "cut off before its distance"},
        {"a back-reference first", {0x20, 0x00}, "reaches 1 bytes back, before the start of the output (0 bytes"},
        {"a back-reference two back after one byte", {0x00, 'a', 0x20, 0x01}, "reaches 2 bytes back"},
        {"the farthest reach after 8191 bytes",
         [] {
             Bytes data;
             for (int i = 0; i < 8191; i += 32)
             {
                 const int run = std::min(32, 8191 - i);
                 data.push_back(uint8_t(run - 1));
                 data.insert(data.end(), size_t(run), 'x');
             }
             data.insert(data.end(), {0x3F, 0xFF});
             return data;
         }(),
         "reaches 8192 bytes back"},
    };
    for (const Case& c : cases)
    {
        Bytes output{1, 2, 3};
        std::string error;
        EXPECT_FALSE(ByteCompressor::DecompressBytes(c.data.data(), c.data.size(), output, error)) << c.name;
        EXPECT_TRUE(output.empty()) << c.name;
        EXPECT_TRUE(Contains(error, c.expected)) << c.name << ": " << error;
    }
}

// The limit holds for literals and back-references alike: exactly the limit decodes, one byte more
// does not.
TEST_F(ByteCompressorTest, DecompressStopsAtItsLimit)
{
    constexpr size_t kLimit = 1000;
    const Bytes atLimit = Ours(RandomBytes(kLimit, 11));
    const Bytes literalsOver = Ours(RandomBytes(kLimit + 1, 11));
    const Bytes runAtLimit = Ours(Bytes(kLimit, 0));
    const Bytes runOver = Ours(Bytes(kLimit + 1, 0));
    Bytes output;
    std::string error;
    EXPECT_TRUE(ByteCompressor::DecompressBytes(atLimit.data(), atLimit.size(), output, error, kLimit)) << error;
    EXPECT_TRUE(ByteCompressor::DecompressBytes(runAtLimit.data(), runAtLimit.size(), output, error, kLimit)) << error;
    EXPECT_EQ(output.size(), kLimit);
    for (const Bytes* over : {&literalsOver, &runOver})
    {
        EXPECT_FALSE(ByteCompressor::DecompressBytes(over->data(), over->size(), output, error, kLimit));
        EXPECT_TRUE(output.empty());
        EXPECT_TRUE(Contains(error, "more than the 1000 bytes that decompression accepts")) << error;
    }
}

// Through the managed entries: 64 MiB of back-references are refused with FormatException before
// anything past the limit is held; null arrays are argument errors.
TEST_F(ByteCompressorTest, ManagedEntriesRoundTripAndRaiseOnNullAndRefusedData)
{
    const Bytes text = TextLike(5000, 3);
    Ref<ByteCompressor::ByteArray> input = ByteCompressor::ByteArray::New(int32_t(text.size()));
    std::memcpy(input->Data(), text.data(), text.size());
    Ref<ByteCompressor::ByteArray> back = ByteCompressor::Decompress(ByteCompressor::Compress(input));
    EXPECT_EQ(Bytes(back->Data(), back->Data() + back->GetLength()), text);

    // One literal, then the longest back-references until they stand for one byte past 64 MiB.
    Bytes bomb{0x00, 'a'};
    for (size_t held = 1; held <= ByteCompressor::kMaxDecompressedSize; held += ByteCompressor::kMaxMatch)
        bomb.insert(bomb.end(), {0xE0, 0xFF, 0x00});
    Ref<ByteCompressor::ByteArray> managedBomb = ByteCompressor::ByteArray::New(int32_t(bomb.size()));
    std::memcpy(managedBomb->Data(), bomb.data(), bomb.size());
    std::string raised;
    try
    {
        ByteCompressor::Decompress(managedBomb);
    }
    catch (const SR::ManagedException& failure)
    {
        raised = SR::RuntimeApiClassGetName(failure.GetException()->GetRuntimeClass()) + std::string(": ") +
                 failure.GetException()->get_Message()->ToUTF8();
    }
    EXPECT_TRUE(Contains(raised, "FormatException: The data stands for more than the 64 MiB")) << raised;

    for (auto call : {+[] { ByteCompressor::Compress(nullptr); }, +[] { ByteCompressor::Decompress(nullptr); }})
    {
        std::string name;
        try
        {
            call();
        }
        catch (const SR::ManagedException& failure)
        {
            name = SR::RuntimeApiClassGetName(failure.GetException()->GetRuntimeClass());
        }
        EXPECT_EQ(name, "ArgumentNullException");
    }
}
} // namespace

namespace
{
Bytes Distinct(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

Ref<ByteCompressor::ByteArray> Managed(const Bytes& bytes)
{
    Ref<ByteCompressor::ByteArray> array = ByteCompressor::ByteArray::New(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

Bytes Unmanaged(const Ref<ByteCompressor::ByteArray>& array)
{
    return Bytes(array->Data(), array->Data() + array->GetLength());
}

// The slot formula's shift depends on the value itself; these were worked out apart from the code.
TEST_F(ByteCompressorTest, HashSlotShiftsByTheValueItself)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0},           {1, 1},         {7, 1},           {0x00616263, 1},
        {0x61626361, 12410}, {0x62636162, 3362}, {0x12345678, 5423}, {0xFFFFFFFF, 0},
    };
    for (const auto& [h, slot] : cases)
        EXPECT_EQ(ByteCompressor::HashSlot(h), slot) << std::hex << h;
}

// The stored format is these bytes exactly, and the library reads each of them back.
TEST_F(ByteCompressorTest, CompressWritesTheStoredBytesExactly)
{
    struct Case
    {
        const char* name;
        Bytes input;
        Bytes expected;
    };
    Bytes thirtyTwo{0x1F};
    const Bytes distinct32 = Distinct(32);
    thirtyTwo.insert(thirtyTwo.end(), distinct32.begin(), distinct32.end());
    const Bytes distinct33 = Distinct(33);
    Bytes thirtyThree{0x1F};
    thirtyThree.insert(thirtyThree.end(), distinct33.begin(), distinct33.end() - 1);
    thirtyThree.insert(thirtyThree.end(), {0x00, distinct33.back()});
    const Case cases[] = {
        {"two bytes", {0x41, 0x42}, {0x01, 0x41, 0x42}},
        {"100 zeros", Bytes(100, 0), {0x01, 0x00, 0x00, 0xE0, 0x57, 0x00, 0x01, 0x00, 0x00}},
        {"32 distinct bytes", distinct32, thirtyTwo},
        {"33 distinct bytes", distinct33, thirtyThree},
        // The first match is found at the fifth byte: the hash spans four bytes by then.
        {"abc four times", Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'},
         {0x03, 'a', 'b', 'c', 'a', 0x80, 0x02, 0x01, 'b', 'c'}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unmanaged(ByteCompressor::Compress(Managed(c.input))), c.expected);
        Bytes decoded(c.input.size());
        decoded.resize(lzf_decompress(c.expected.data(), unsigned(c.expected.size()), decoded.data(),
                                      unsigned(decoded.size())));
        EXPECT_EQ(decoded, c.input);
        EXPECT_EQ(Unmanaged(ByteCompressor::Decompress(Managed(c.expected))), c.input);
    }
}

// A long repeat is several references, none longer than 264 bytes nor reaching past 8192.
TEST_F(ByteCompressorTest, LongRepeatsSplitIntoReferencesOfAtMost264Bytes)
{
    const Bytes block = RandomBytes(600, 3);
    Bytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    // The repeated stretch over 264: a run of 2000 repeats 1999 bytes, the block 600.
    const std::pair<Bytes, size_t> cases[] = {{Bytes(2000, 0x5A), 1999 / 264 + 1}, {twice, 600 / 264 + 1}};
    for (const auto& [input, fewest] : cases)
    {
        const Bytes packed = Ours(input);
        size_t references = 0;
        for (size_t at = 0; at < packed.size();)
        {
            const uint32_t control = packed[at++];
            if (control < 32)
            {
                at += control + 1;
                continue;
            }
            size_t length = control >> 5;
            if (length == 7)
                length += packed[at++];
            const size_t distance = ((size_t(control & 0x1F) << 8) | packed[at++]) + 1;
            EXPECT_GE(length + 2, 3u);
            EXPECT_LE(length + 2, 264u);
            EXPECT_LE(distance, 8192u);
            ++references;
        }
        EXPECT_GE(references, fewest);
    }
}

// The block coders over a caller's buffer: the compressor never fills the last byte, the decoder
// takes an exact fit, and data no buffer can decode is corrupt, not short of room.
TEST_F(ByteCompressorTest, BlocksTellAShortBufferFromCorruptData)
{
    struct Case
    {
        const char* name;
        Bytes input;
        int32_t capacity;
        int32_t expected;
    };
    const Case compress[] = {
        {"two bytes, one to spare", {0x41, 0x42}, 4, 3},
        {"two bytes, no byte to spare", {0x41, 0x42}, 3, 0},
        {"100 zeros, one to spare", Bytes(100, 0), 10, 9},
        {"100 zeros, no byte to spare", Bytes(100, 0), 9, 0},
        {"33 distinct, one to spare", Distinct(33), 36, 35},
        {"33 distinct, no byte to spare", Distinct(33), 35, 0},
    };
    for (const Case& c : compress)
    {
        Ref<ByteCompressor::ByteArray> output = ByteCompressor::ByteArray::New(c.capacity);
        EXPECT_EQ(ByteCompressor::CompressBlock(Managed(c.input), output), c.expected) << c.name;
    }
    const Case decompress[] = {
        {"abc, exact fit", {0x02, 'a', 'b', 'c'}, 3, 3},
        {"abc, roomy", {0x02, 'a', 'b', 'c'}, 64, 3},
        {"abc, one short", {0x02, 'a', 'b', 'c'}, 2, 0},
        {"100 zeros in 99", {0x01, 0x00, 0x00, 0xE0, 0x57, 0x00, 0x01, 0x00, 0x00}, 99, 0},
        {"reference first, no room", {0x20, 0x00}, 0, ByteCompressor::kCorrupt},
        {"reference first, roomy", {0x20, 0x00}, 1000, ByteCompressor::kCorrupt},
        {"32 literals, one present", {0x1F, 0x61}, 1, ByteCompressor::kCorrupt},
        {"32 literals, one present, roomy", {0x1F, 0x61}, 1000, ByteCompressor::kCorrupt},
        {"long reference without its length", {0x00, 'a', 0xE0}, 1000, ByteCompressor::kCorrupt},
        {"reference without its distance", {0x00, 'a', 0x20}, 1000, ByteCompressor::kCorrupt},
        // A fault past the point where the room runs out shows once the buffer is larger.
        {"cut off past a short buffer's end", {0x00, 'a', 0x20, 0x00, 0x1F}, 2, 0},
        {"cut off past the output", {0x00, 'a', 0x20, 0x00, 0x1F}, 1000, ByteCompressor::kCorrupt},
    };
    for (const Case& c : decompress)
    {
        Ref<ByteCompressor::ByteArray> output = ByteCompressor::ByteArray::New(c.capacity);
        EXPECT_EQ(ByteCompressor::DecompressBlock(Managed(c.input), output), c.expected) << c.name;
    }
    Ref<ByteCompressor::ByteArray> abc = ByteCompressor::ByteArray::New(3);
    ASSERT_EQ(ByteCompressor::DecompressBlock(Managed({0x02, 'a', 'b', 'c'}), abc), 3);
    EXPECT_EQ(Unmanaged(abc), (Bytes{'a', 'b', 'c'}));
}
} // namespace
