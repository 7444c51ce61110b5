#include "Platform/Net/BitStream.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using Mirel::Net::BitStream;

// One delta exchange of one int: the bits sent, the changed flag, the new state.
struct Exchange
{
    size_t bits = 0;
    bool changed = false;
};

TEST(NetworkStatePacker, DeltaIntCostsItsValueOnceThenOneBit)
{
    std::vector<uint8_t> previous;
    std::vector<Exchange> exchanges;
    for (int round = 0; round < 2; ++round)
    {
        BitStream stream;
        std::vector<uint8_t> next;
        NetworkStatePacker packer(stream, &next, previous.data(), previous.size(), false);
        int32_t value = 7;
        packer.SerializeInt(value);
        exchanges.push_back({stream.GetNumberOfBitsUsed(), packer.HasChanged()});
        previous = next;
    }
    EXPECT_EQ(exchanges[0].bits, 33u);
    EXPECT_TRUE(exchanges[0].changed);
    EXPECT_EQ(exchanges[1].bits, 1u);
    EXPECT_FALSE(exchanges[1].changed);
}

TEST(NetworkStatePacker, FloatDriftIsMeasuredFromTheLastValueSent)
{
    std::vector<uint8_t> writerState;
    std::vector<uint8_t> readerState;
    std::vector<float> received;
    float seen = 0.0f;
    for (int round = 0; round <= 4; ++round)
    {
        float value = 0.01f * static_cast<float>(round);
        BitStream stream;
        std::vector<uint8_t> nextWriter;
        NetworkStatePacker writer(stream, &nextWriter, writerState.data(), writerState.size(), false);
        writer.SerializeFloat(value, 0.015f);
        writerState = nextWriter;
        if (writer.HasChanged())
            received.push_back(value);

        std::vector<uint8_t> nextReader;
        NetworkStatePacker reader(stream, &nextReader, readerState.data(), readerState.size(), true);
        reader.SerializeFloat(seen, -1.0f);
        readerState = nextReader;
        EXPECT_TRUE(reader.IsReadOk());
    }
    // The first exchange (0) equals the empty previous state's 0 and sends nothing.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FLOAT_EQ(received[0], 0.02f);
    EXPECT_FLOAT_EQ(received[1], 0.04f);
    EXPECT_FLOAT_EQ(seen, 0.04f);
}

TEST(NetworkStatePacker, BoolsSendTheirBitAndChangeOnlyWhenTheyDo)
{
    std::vector<uint8_t> previous = {1};
    BitStream stream;
    std::vector<uint8_t> next;
    NetworkStatePacker packer(stream, &next, previous.data(), previous.size(), false);
    bool value = true;
    packer.SerializeBool(value);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
    EXPECT_FALSE(packer.HasChanged());
    EXPECT_EQ(next, std::vector<uint8_t>{1});
}

TEST(NetworkStatePacker, ExhaustedStreamsKeepValuesAndClearReadOk)
{
    // Delta: the previous state's value, and the new state still grows by the int.
    const int32_t previousValue = 42;
    std::vector<uint8_t> previous(4);
    std::memcpy(previous.data(), &previousValue, 4);
    BitStream empty;
    std::vector<uint8_t> next;
    NetworkStatePacker delta(empty, &next, previous.data(), previous.size(), true);
    int32_t value = 5;
    delta.SerializeInt(value);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(delta.IsReadOk());
    EXPECT_EQ(next.size(), 4u);

    // A change bit with a cut value: the previous value again, and later values keep their place.
    BitStream cut;
    cut.Write(true);
    cut.WriteUInt16(1);
    NetworkStatePacker cutDelta(cut, &next, previous.data(), previous.size(), true);
    int32_t cutValue = 5;
    cutDelta.SerializeInt(cutValue);
    EXPECT_EQ(cutValue, 42);
    EXPECT_FALSE(cutDelta.IsReadOk());

    // Plain: every kind keeps the caller's value; a string reads as empty.
    BitStream nothing;
    NetworkStatePacker plain(nothing, true);
    int16_t shortValue = 3;
    float floatValue = 1.5f;
    NetworkViewID viewID{1, 2, NetworkViewID::kScene};
    core::string text = "old";
    plain.SerializeShort(shortValue);
    plain.SerializeFloat(floatValue, -1.0f);
    plain.SerializeNetworkViewID(viewID);
    plain.SerializeString(text);
    EXPECT_FALSE(plain.IsReadOk());
    EXPECT_EQ(shortValue, 3);
    EXPECT_EQ(floatValue, 1.5f);
    EXPECT_EQ(viewID, (NetworkViewID{1, 2, NetworkViewID::kScene}));
    EXPECT_EQ(text, "");
}

TEST(NetworkStatePacker, PlainValuesRoundTrip)
{
    BitStream stream;
    NetworkStatePacker writer(stream, false);
    bool flag = true;
    char letter = 'q';
    int16_t shortValue = -300;
    int32_t intValue = -70000;
    Vector3f position(1.0f, -2.0f, 3.5f);
    NetworkViewID viewID{3, 900, NetworkViewID::kScene};
    core::string text = "a state string";
    uint8_t block[3] = {1, 2, 3};
    writer.SerializeBool(flag);
    writer.SerializeChar(letter);
    writer.SerializeShort(shortValue);
    writer.SerializeInt(intValue);
    writer.SerializeVector3(position, 0.0f);
    writer.SerializeNetworkViewID(viewID);
    writer.SerializeString(text);
    writer.SerializeBytes(block, 3);
    EXPECT_TRUE(writer.HasChanged());

    NetworkStatePacker reader(stream, true);
    bool flagRead = false;
    char letterRead = 0;
    int16_t shortRead = 0;
    int32_t intRead = 0;
    Vector3f positionRead(0.0f, 0.0f, 0.0f);
    NetworkViewID viewIDRead;
    core::string textRead;
    uint8_t blockRead[3] = {};
    reader.SerializeBool(flagRead);
    reader.SerializeChar(letterRead);
    reader.SerializeShort(shortRead);
    reader.SerializeInt(intRead);
    reader.SerializeVector3(positionRead, -1.0f);
    reader.SerializeNetworkViewID(viewIDRead);
    reader.SerializeString(textRead);
    reader.SerializeBytes(blockRead, 3);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_TRUE(reader.IsReading());
    EXPECT_EQ(flagRead, true);
    EXPECT_EQ(letterRead, 'q');
    EXPECT_EQ(shortRead, -300);
    EXPECT_EQ(intRead, -70000);
    EXPECT_EQ(positionRead.y, -2.0f);
    EXPECT_EQ(viewIDRead, viewID);
    EXPECT_EQ(textRead, text);
    EXPECT_EQ(blockRead[2], 3);
}

TEST(NetworkStatePacker, UnrepresentableViewIDWritesNothingButChanges)
{
    BitStream stream;
    NetworkStatePacker packer(stream, false);
    NetworkViewID huge{0, 1u << 30, NetworkViewID::kAllocated};
    packer.SerializeNetworkViewID(huge);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    EXPECT_TRUE(packer.HasChanged());
}
} // namespace
