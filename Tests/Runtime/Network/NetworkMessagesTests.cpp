/*
 * Pins the bit layout of the multiplayer messages and how their readers treat damaged input.
 * Writers are checked by exact bit counts or bytes and then by reading the result back, while
 * hand-built streams supply cut-off data and counts larger than what follows. Reading advances a
 * position inside the stream, so a test can write and read one BitStream, and consecutive reads
 * must follow the order of the writes. Several tests also check what a refused read leaves in the
 * output.
 */
#include "Platform/Net/BitStream.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Mirel::Net::BitStream;
using Mirel::Net::SystemAddress;

// Bits are numbered from the high end of each byte: bit 88 is mask 0x80 of byte 11 and bit 89 is
// mask 0x40 of the same byte.
bool BitAt(const BitStream& stream, size_t bit)
{
    return (stream.GetData()[bit / 8] & (0x80 >> (bit % 8))) != 0;
}

TEST(NetworkMessages, ProxyRequestNeverCarriesThePassword)
{
    ProxyClientInitRequest request;
    ASSERT_TRUE(request.server.FromString("192.168.0.1:25000"));
    request.password = "secret-pass";
    request.natEnabled = true;
    BitStream stream;
    WriteProxyClientInitRequest(stream, request);
    // id, version, address: then the clear password flag and the NAT flag next to it.
    const size_t passwordFlag = 8 + 32 + 48;
    EXPECT_FALSE(BitAt(stream, passwordFlag));
    EXPECT_TRUE(BitAt(stream, passwordFlag + 1));
    // The two flags are followed by just 32 more bits, 122 in total, which leaves no room for a
    // password or its length.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), passwordFlag + 2 + 32);
    const std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    ProxyClientInitRequest read;
    ASSERT_TRUE(ReadProxyClientInitRequest(stream, read));
    EXPECT_EQ(read.server, request.server);
    EXPECT_TRUE(read.natEnabled);
    EXPECT_TRUE(read.password.empty());
}

TEST(NetworkMessages, ProxyRequestWithAPasswordIsSkippedWithinItsBounds)
{
    struct Case
    {
        uint64_t statedLength;
        size_t bytesPresent;
        bool ok;
    };
    // The password's length is stated in bytes. With 1000 stated and 3 present the read must fail.
    // The largest value also guards against wraparound: the text starts at bit 153, and adding the
    // length in bits modulo 2^64 gives 145, which would look as if it were inside the stream.
    const Case cases[] = {{3, 3, true}, {1000, 3, false}, {~0ull, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statedLength);
        BitStream stream;
        stream.WriteUInt8(kNetworkMessageProxyClientInitRequest);
        stream.WriteUInt32(1);
        stream.WriteAddress(SystemAddress{0x0100007F, 7});
        stream.Write(true);
        stream.WriteUInt64(c.statedLength);
        for (size_t i = 0; i < c.bytesPresent; ++i)
            stream.WriteUInt8('p');
        stream.Write(true);
        stream.WriteUInt32(1);
        ProxyClientInitRequest read;
        EXPECT_EQ(ReadProxyClientInitRequest(stream, read), c.ok);
        // The NAT flag comes after the password, so it can be reached only when the skip lands
        // exactly behind the text.
        EXPECT_EQ(read.natEnabled, c.ok);
        EXPECT_TRUE(read.password.empty());
    }
}

TEST(NetworkMessages, ClientInitRoundTripsAndBoundsItsBatchCount)
{
    ClientInitMessage message{0, 3, 50, {4, 9}};
    BitStream stream;
    WriteClientInit(stream, message);
    // The id byte, then five 32-bit values of which the last is the batch count, then the two
    // batches.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 8u + 5 * 32 + 2 * 32);
    ClientInitMessage read;
    ASSERT_TRUE(ReadClientInit(stream, read));
    EXPECT_EQ(read.newPlayer, 3);
    EXPECT_EQ(read.batches, (std::vector<uint32_t>{4, 9}));

    // A count of four billion batches with two present: refused before anything is sized.
    BitStream forged;
    forged.WriteUInt8(kNetworkMessageClientInit);
    for (uint32_t value : {1u, 0u, 3u, 50u, 0xFFFFFFFFu, 4u, 9u})
        forged.WriteUInt32(value);
    // Filled with recognizable values beforehand, so the check below can tell that a refused read
    // left the old batch list in place.
    ClientInitMessage kept{7, 7, 7, {1}};
    EXPECT_FALSE(ReadClientInit(forged, kept));
    EXPECT_EQ(kept.batches, std::vector<uint32_t>{1});
}

TEST(NetworkMessages, SmallLayoutsBitForBit)
{
    BitStream request;
    WriteClientInitRequest(request);
    EXPECT_EQ(std::vector<uint8_t>(request.GetData(), request.GetData() + 5),
              (std::vector<uint8_t>{131, 0, 0, 0, 1}));

    BitStream portTest;
    WritePortTestRequest(portTest, 0x1234);
    // Integers go out high byte first, and the 16-bit port travels in a 32-bit field, hence the
    // two zero bytes ahead of 0x12.
    EXPECT_EQ(std::vector<uint8_t>(portTest.GetData(), portTest.GetData() + 5),
              (std::vector<uint8_t>{253, 0, 0, 0x12, 0x34}));

    BitStream remove;
    WriteRemoveRPCs(remove, RemoveRPCsMessage{-1, NetworkViewID{}, 0x5});
    RemoveRPCsMessage removeRead;
    ASSERT_TRUE(ReadRemoveRPCs(remove, removeRead));
    EXPECT_EQ(removeRead.player, -1);
    EXPECT_EQ(removeRead.groupMask, 5u);

    // The port is the last two bytes, high byte first: 0x2A0A is 10762.
    const uint8_t answer[] = {136, 0, 0, 0, 2, 0x2A, 0x0A};
    BitStream proxyAnswer(answer, sizeof(answer));
    uint32_t version = 0;
    uint16_t port = 0;
    ASSERT_TRUE(ReadProxyInitAnswer(proxyAnswer, version, port));
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(port, 10762);

    const uint8_t natType[] = {108, 3};
    const uint8_t done[] = {254};
    uint8_t id = 0;
    // Starts at a value the stream does not contain, so finding 3 afterwards proves the read
    // stored it.
    uint8_t type = 9;
    BitStream natStream(natType, sizeof(natType));
    ASSERT_TRUE(ReadConnectionTesterAnswer(natStream, id, type));
    EXPECT_EQ(type, 3);
    // Id 254 is complete on its own, whereas 108 needs a type byte after it; that is why the
    // one-byte stream further down is refused.
    BitStream doneStream(done, sizeof(done));
    ASSERT_TRUE(ReadConnectionTesterAnswer(doneStream, id, type));
    EXPECT_EQ(id, 254);
    BitStream cutNat(natType, 1);
    EXPECT_FALSE(ReadConnectionTesterAnswer(cutNat, id, type));

    BitStream relay;
    WriteRelayHeader(relay, kNetworkMessageProxyRelayHeader, SystemAddress{0x0100007F, 99});
    WriteClientInitRequest(relay);
    uint8_t relayID = 0;
    SystemAddress client;
    // The header is one id byte plus a 48-bit address, and reading it leaves the stream positioned
    // at the wrapped message.
    ASSERT_TRUE(ReadRelayHeader(relay, relayID, client));
    EXPECT_EQ(client.port, 99);
    // The inner message starts at byte offset 7.
    EXPECT_EQ(relay.GetReadOffset(), 56u);
}

TEST(NetworkMessages, NatResultsCarryWhatTheirIdSays)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool ok;
        uint64_t guid;
        bool initiated;
    };
    // Id 69 carries an eight-byte GUID, high byte first, so seven bytes after 71 are too few. Ids
    // 73 and 74 carry the initiated flag instead. The value 2 after 74 has its top bit clear and
    // still counts as true, so testing the leading bit alone would not do. Id 70 is refused even
    // with data behind it.
    const Case cases[] = {
        {{69, 0, 0, 0, 0, 0, 0, 0x12, 0x34}, true, 0x1234, false},
        {{71, 0, 0, 0, 0, 0, 0, 0}, false, 0, false},
        {{73, 0x80}, true, 0, true},
        {{74, 0}, true, 0, false},
        {{74, 2}, true, 0, true},
        {{74}, false, 0, false},
        {{70, 1}, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.bytes[0]));
        BitStream stream(c.bytes.data(), c.bytes.size());
        NatResultMessage read;
        ASSERT_EQ(ReadNatResult(stream, read), c.ok);
        EXPECT_EQ(read.targetGuid, c.guid);
        EXPECT_EQ(read.initiatedHere, c.initiated);
    }
}

TEST(NetworkMessages, InstantiateArgumentsRoundTripAndBoundTheirViewIDCount)
{
    InstantiateRPCArguments arguments;
    arguments.group = 3;
    arguments.prefabGuid[0] = 0xAABBCCDD;
    arguments.componentIndex = 2;
    arguments.position[1] = 4.5f;
    arguments.viewIDs = {NetworkViewID{0, 5, NetworkViewID::kAllocated}, NetworkViewID{0, 70000, NetworkViewID::kAllocated}};
    BitStream stream;
    WriteInstantiateRPC(stream, arguments);
    // The last three terms are the view ID count and the two IDs: 5 fits in 16 bits, while 70000
    // needs the 32-bit form.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 32u + 128 + 8 + 96 + 128 + 32 + 16 + 32);
    InstantiateRPCArguments read;
    ASSERT_TRUE(ReadInstantiateRPC(stream, read));
    EXPECT_EQ(read.prefabGuid[0], 0xAABBCCDDu);
    EXPECT_EQ(read.position[1], 4.5f);
    EXPECT_EQ(read.viewIDs, arguments.viewIDs);

    // A count far beyond the bits that follow is refused before anything is sized.
    BitStream forged;
    InstantiateRPCArguments none;
    none.viewIDs.clear();
    WriteInstantiateRPC(forged, none);
    // With no view IDs the message is 424 bits, or 53 bytes, and ends in its count. Dropping four
    // bytes removes that count so a huge one can take its place, with only 16 bits following it.
    BitStream cut(forged.GetData(), forged.GetNumberOfBytesUsed() - 4);
    cut.WriteUInt32(0x7FFFFFFF);
    cut.WriteUInt16(0);
    InstantiateRPCArguments kept;
    kept.group = 9;
    EXPECT_FALSE(ReadInstantiateRPC(cut, kept));
    // The group is the first field in the stream, so a reader that filled the output as it went
    // would already have overwritten the 9.
    EXPECT_EQ(kept.group, 9u);
}

TEST(NetworkMessages, ScriptRPCHeadersAndTheRelayOfAOnePlayerCall)
{
    const NetworkViewID view{0, 12, NetworkViewID::kAllocated};
    struct Case
    {
        uint8_t mode;
        bool relay;
        size_t bits;
    };
    // The relay flag only with mode 3 (its low bits), the target only when set.
    const Case cases[] = {{0, false, 19}, {6, false, 19}, {3, false, 20}, {7, true, 52}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        BitStream stream;
        WriteScriptRPCHeader(stream, ScriptRPCHeader{view, c.mode, c.relay, 4});
        // Mode 6 has low bits 2 and gets no flag, while 7 has low bits 3 and does. The flag takes
        // 19 bits to 20, and a set flag adds the 32-bit target for 52.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        ScriptRPCHeader read;
        ASSERT_TRUE(ReadScriptRPCHeader(stream, read));
        EXPECT_EQ(read.mode, c.mode);
        EXPECT_EQ(read.relay, c.relay);
        EXPECT_EQ(read.target, c.relay ? 4 : -1);
    }

    BitStream call;
    WriteScriptRPCHeader(call, ScriptRPCHeader{view, 3, true, 4});
    call.WriteInt32(77);
    ScriptRPCHeader header;
    // Must come before the relay call: it leaves the stream at bit 52, where the argument begins.
    // That is the middle of a byte, so the argument has to be copied by bits.
    ASSERT_TRUE(ReadScriptRPCHeader(call, header));
    BitStream relayed;
    WriteRelayedOnePlayerRPC(relayed, header, call);
    ScriptRPCHeader relayedHeader;
    int32_t argument = 0;
    ASSERT_TRUE(ReadScriptRPCHeader(relayed, relayedHeader));
    EXPECT_FALSE(relayedHeader.relay);
    ASSERT_TRUE(relayed.ReadInt32(argument));
    EXPECT_EQ(argument, 77);
    // Nothing may remain after the argument, so padding from the byte-wise storage must not be
    // carried into the relayed call.
    EXPECT_EQ(relayed.GetNumberOfUnreadBits(), 0u);
}

TEST(NetworkMessages, StateHeadersWithAndWithoutTimestamp)
{
    StateMessageHeader header{kNetworkMessageStateInitial, 123456789, NetworkViewID{0, 77, NetworkViewID::kAllocated}};
    BitStream stream;
    WriteStateMessageHeader(stream, header, true);
    // Passing true put a proxy id byte in front. The header reader does not expect it, so it has
    // to be taken off first.
    uint8_t proxyPrefix = 0;
    ASSERT_TRUE(stream.ReadUInt8(proxyPrefix));
    EXPECT_EQ(proxyPrefix, kNetworkMessageProxyClientMessage);
    StateMessageHeader read;
    ASSERT_TRUE(ReadStateMessageHeader(stream, read));
    EXPECT_EQ(read.id, kNetworkMessageStateInitial);
    EXPECT_EQ(read.timestamp, 123456789);
    EXPECT_EQ(read.viewID, header.viewID);

    BitStream bare;
    bare.WriteUInt8(kNetworkMessageStateUpdate);
    NetworkViewID::Write(header.viewID, bare);
    ASSERT_TRUE(ReadStateMessageHeader(bare, read));
    // The same output object still held 123456789 from the first read, so the reader must write -1
    // itself when the message has no timestamp.
    EXPECT_EQ(read.timestamp, -1);
    EXPECT_EQ(read.id, kNetworkMessageStateUpdate);
}
} // namespace
