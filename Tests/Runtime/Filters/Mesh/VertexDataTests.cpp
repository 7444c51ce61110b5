/*
 * Checks how VertexData lays out, resizes, converts and stores per-vertex channels. The layout
 * tests work from byte sizes and offsets, while the resize and conversion tests write known values
 * and look for them where the channel pointers lead. For the stored form, one test writes a record
 * with Transfer and reads it back, and others build records by hand so that single fields can be
 * made invalid. Both routes read through the same helper, and rejected records are judged by the
 * logged text and the state left behind.
 */
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kPNC = kShaderChannelVertexMask | kShaderChannelNormalMask | kShaderChannelColorMask;

// Steps by the channel's stride, not by its own size, because channels of one stream are
// interleaved. The cast holds only for channels stored as floats. Fetch the pointer again after a
// Resize, which can move or drop the data.
float* Floats(VertexData& data, int channel, uint32_t vertex)
{
    return reinterpret_cast<float*>(data.GetChannelPointer(channel) + size_t(vertex) * data.GetChannelStride(channel));
}

// Stored bytes of a vertex data record: the mask, the count, the channel entries, the data.
std::vector<uint8_t> StoredRecord(uint32_t mask, uint32_t count, const std::vector<ChannelInfo>& channels,
                                  const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes;
    // Lowest byte first, whatever the host's byte order: 0x81 becomes 81 00 00 00.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    put32(mask);
    put32(count);
    put32(uint32_t(channels.size()));
    for (const ChannelInfo& c : channels)
        bytes.insert(bytes.end(), {c.stream, c.offset, c.format, c.dimension});
    // The size counts the data alone; the padding to a multiple of four that follows is not
    // included in it.
    put32(uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

void ReadRecord(VertexData& data, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> input = ToArray(bytes);
    MemoryCacheReader source(input);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, input.size());
    data.Transfer(read);
}
} // namespace

TEST(VertexData, SkinningSplitLaysOutTwoStreams)
{
    VertexData data;
    // Position and normal take 12 bytes each, so stream 0 has a stride of 24 and fills 10 * 24 =
    // 240 bytes. The 4-byte colors start there and end at 240 + 40 = 280.
    data.Resize(10, kPNC, 0, kSkinningStreamSplit, kDefaultChannelFormats);
    EXPECT_EQ(data.GetStream(0).channelMask, kShaderChannelVertexMask | kShaderChannelNormalMask);
    EXPECT_EQ(data.GetStream(0).stride, 24);
    EXPECT_EQ(data.GetStream(0).offset, 0u);
    EXPECT_EQ(data.GetStream(1).channelMask, uint32_t(kShaderChannelColorMask));
    EXPECT_EQ(data.GetStream(1).stride, 4);
    EXPECT_EQ(data.GetStream(1).offset, 240u);
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).offset, 12);
    EXPECT_EQ(data.GetDataSize(), 280u);
    EXPECT_TRUE(IsAligned(data.GetDataPtr(), 32));
}

TEST(VertexData, ResizeKeepsValuesAndZeroesNewVertices)
{
    VertexData data;
    data.Resize(2, kPNC, 0, kSkinningStreamSplit, kDefaultChannelFormats);
    Floats(data, kShaderChannelVertex, 1)[2] = 7.0f;
    // With a stride of 4, byte 4 is the first color byte of vertex 1.
    data.GetChannelPointer(kShaderChannelColor)[4] = 200;
    // Growing moves stream 1 to its new offset with its values.
    data.Resize(5, 0, 0, kSkinningStreamSplit, kDefaultChannelFormats);
    // The mask of 0 passed to Resize left the existing channels in place. Vertex 4 is new, so its
    // position and its color, from byte 16, must read as zero.
    EXPECT_EQ(Floats(data, kShaderChannelVertex, 1)[2], 7.0f);
    EXPECT_EQ(data.GetChannelPointer(kShaderChannelColor)[4], 200);
    EXPECT_EQ(Floats(data, kShaderChannelVertex, 4)[0], 0.0f);
    EXPECT_EQ(data.GetChannelPointer(kShaderChannelColor)[16], 0);

    data.Resize(0, 0, 0, kSkinningStreamSplit, kDefaultChannelFormats);
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    // The channels outlive the empty state but the values do not: the 7 written earlier must not
    // come back.
    data.Resize(3, 0, 0, kSkinningStreamSplit, kDefaultChannelFormats);
    EXPECT_EQ(Floats(data, kShaderChannelVertex, 1)[2], 0.0f);
}

TEST(VertexData, ConvertsFloatsIntoCompactFormats)
{
    float source[2] = {0.25f, 0.5f};
    struct Case
    {
        int channel;
        int format;
        uint8_t expected[4];
    };
    // Colors scale by 255: 0.25 gives 63.75, stored as 64. Signed bytes scale by 127: 0.25 gives
    // 31.75, stored as 32. The source has two components, so the last two are filled in: zeros for
    // the color, but 0 and 127 (one) for the position.
    const Case cases[] = {
        {kShaderChannelColor, kChannelFormatColor, {64, 128, 0, 0}},
        {kShaderChannelVertex, kChannelFormatByte, {32, 64, 0, 127}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        VertexData wrapped = VertexData::WrapArray(source, 1, c.channel, {kChannelFormatFloat, 2});
        ChannelFormats formats = {};
        formats[c.channel] = {uint8_t(c.format), 4};
        VertexData target;
        target.Resize(1, 1u << c.channel, 0, kDefaultStreamSplit, formats);
        VertexData::CopyChannelsTo(1, 1u << c.channel, wrapped, target);
        // The wrapped memory is this test's local array, so the wrapper lets go of it before going
        // out of scope. The target is compared afterwards, from its own storage.
        wrapped.ReleaseWrapped();
        EXPECT_EQ(std::memcmp(target.GetChannelPointer(c.channel), c.expected, 4), 0);
    }
}

TEST(VertexData, DefaultLayoutPacksInChannelOrder)
{
    ChannelInfoArray layout = {};
    EXPECT_EQ(BuildDefaultChannelLayout(kShaderChannelVertexMask | kShaderChannelTexCoord0Mask, kDefaultChannelFormats,
                                        layout),
              20u);
    // Three position floats take bytes 0 to 11 and two texture coordinate floats follow, giving
    // the returned stride of 12 + 8 = 20.
    EXPECT_EQ(layout[kShaderChannelVertex].offset, 0);
    EXPECT_EQ(layout[kShaderChannelTexCoord0].offset, 12);
    EXPECT_EQ(BuildDefaultChannelLayout(0, kDefaultChannelFormats, layout), 0u);
}

TEST(VertexData, RoundTripsThroughItsStoredForm)
{
    VertexData data;
    data.Resize(3, kPNC, 0, kSkinningStreamSplit, kDefaultChannelFormats);
    FillPattern(data.GetDataPtr(), data.GetDataSize(), 5);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(kNoTransferOptions);
    write.Begin(sink);
    data.Transfer(write);
    ASSERT_TRUE(write.Finish());

    VertexData back;
    ReadRecord(back, Contents(bytes));
    ASSERT_EQ(back.GetDataSize(), data.GetDataSize());
    EXPECT_EQ(std::memcmp(back.GetChannels(), data.GetChannels(), sizeof(ChannelInfoArray)), 0);
    // The record holds channel entries but no stream table, so equal streams show that reading
    // derives them again from the channels.
    EXPECT_EQ(std::memcmp(back.GetStreams(), data.GetStreams(), sizeof(StreamInfoArray)), 0);
    EXPECT_TRUE(HasPattern(back.GetDataPtr(), back.GetDataSize(), 5));
}

TEST(VertexData, ReadsOldAndDamagedLayouts)
{
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    // A dimension of zero marks a channel as absent.
    const ChannelInfo none{};
    const ChannelInfo tangent{0, 12, kChannelFormatFloat, 4};
    struct Case
    {
        const char* name;
        std::vector<ChannelInfo> channels;
        uint32_t dataBytes;
        uint32_t expectedMask;
        const char* expectedError;
    };
    // Byte counts are for two vertices. Position plus tangent is 12 + 16 = 28 bytes each, hence
    // 56; the dimension of 9 gets its full 2 * 36 = 72, so a short buffer cannot be what rejects
    // it. The last case has 20 bytes where positions need 24.
    const Case cases[] = {
        {"six entries: the tangent moves to channel 7", {position, none, none, none, none, tangent}, 56,
         kShaderChannelVertexMask | kShaderChannelTangentMask, nullptr},
        {"seven entries", {position, none, none, none, none, none, none}, 24, 0, "Unknown shader channel count"},
        {"a stream past the fourth", {{5, 0, kChannelFormatFloat, 3}, none, none, none, none, none, none, none}, 24, 0,
         "Corrupt vertex data"},
        {"a dimension past four", {{0, 0, kChannelFormatFloat, 9}, none, none, none, none, none, none, none}, 72, 0,
         "Corrupt vertex data"},
        {"fewer bytes than the layout", {position, none, none, none, none, none, none, none}, 20, 0,
         "Corrupt vertex data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        VertexData data;
        ReadRecord(data, StoredRecord(0x81, 2, c.channels, std::vector<uint8_t>(c.dataBytes, 0)));
        EXPECT_EQ(data.GetChannelMask(), c.expectedMask);
        if (c.expectedError != nullptr)
        {
            // Exactly one message is expected, and no channel may remain reachable after a
            // refusal.
            EXPECT_EQ(CountOf(log.Text(), c.expectedError), 1u) << log.Text();
            EXPECT_EQ(data.GetChannelPointer(kShaderChannelVertex), nullptr);
        }
        else
        {
            EXPECT_EQ(log.Text(), "");
            EXPECT_EQ(data.GetChannel(kShaderChannelTangent).offset, 12);
        }
    }
}

TEST(VertexData, HugeStoredVertexCountIsRefused)
{
    // 3 floats per vertex times 2^31 vertices needs 24 GiB: laid out in 32 bits it would wrap.
    LogCapture log;
    VertexData data;
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    // 12 * 2^31 is a multiple of 2^32, so a 32-bit size would come out as 0 and the 16 bytes
    // supplied would seem enough.
    ReadRecord(data, StoredRecord(1, 0x80000000u, {position, {}, {}, {}, {}, {}, {}, {}}, std::vector<uint8_t>(16)));
    EXPECT_EQ(data.GetVertexCount(), 0u);
    EXPECT_EQ(CountOf(log.Text(), "Corrupt vertex data"), 1u);
}
