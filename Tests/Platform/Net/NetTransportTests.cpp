#include "Platform/Net/BitStream.h"
#include "Platform/Net/Peer.h"
#include "Platform/Net/StringCompressor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Mirel::Net;

std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(NetBitStream, AddressesAreInvertedAndPortsBigEndian)
{
    SystemAddress address;
    ASSERT_TRUE(address.FromString("192.168.0.1:25000"));
    BitStream stream;
    stream.WriteAddress(address);
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0x3F, 0x57, 0xFF, 0xFE, 0x61, 0xA8}));
    SystemAddress read;
    ASSERT_TRUE(stream.ReadAddress(read));
    EXPECT_EQ(read, address);
    EXPECT_EQ(read.ToString(), "192.168.0.1:25000");
}

TEST(NetBitStream, FieldsFollowBitByBitAndShortReadsFailInPlace)
{
    BitStream stream;
    stream.Write(true);
    stream.WriteUInt16(0x1234);
    stream.WriteInt32(-2);
    // One flag then 0x1234 shifted by a bit.
    EXPECT_EQ(Bytes(stream)[0], 0x89);
    EXPECT_EQ(Bytes(stream)[1], 0x1A);
    bool flag = false;
    uint16_t word = 0;
    int32_t value = 0;
    ASSERT_TRUE(stream.Read(flag));
    ASSERT_TRUE(stream.ReadUInt16(word));
    ASSERT_TRUE(stream.ReadInt32(value));
    EXPECT_TRUE(flag);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(value, -2);
    uint64_t wide = 7;
    EXPECT_FALSE(stream.ReadUInt64(wide));
    EXPECT_EQ(wide, 7u);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

TEST(NetStringCompressor, RoundTripsCutsAndRejectsBrokenCodes)
{
    const StringCompressor& coder = StringCompressor::Instance();
    const std::string cases[] = {"", "hello world", std::string("\0\xFF\x80 binary", 10)};
    for (const std::string& text : cases)
    {
        BitStream stream;
        coder.EncodeString(text, StringCompressor::kDefaultLimit, stream);
        std::string read = "old";
        ASSERT_TRUE(coder.DecodeString(read, StringCompressor::kDefaultLimit, stream));
        EXPECT_EQ(read, text);
    }
    BitStream longText;
    coder.EncodeString(std::string(5000, 'e'), StringCompressor::kDefaultLimit, longText);
    std::string read;
    ASSERT_TRUE(coder.DecodeString(read, StringCompressor::kDefaultLimit, longText));
    EXPECT_EQ(read.size(), StringCompressor::kDefaultLimit);

    // A bit count beyond the stream, and a count that ends inside a symbol.
    BitStream tooLong;
    tooLong.WriteUInt32(1000000);
    tooLong.WriteUInt32(0);
    read = "kept";
    EXPECT_FALSE(coder.DecodeString(read, StringCompressor::kDefaultLimit, tooLong));
    EXPECT_EQ(read, "kept");
    EXPECT_EQ(tooLong.GetReadOffset(), 0u);
    BitStream cut;
    cut.WriteUInt32(1);
    cut.Write(true);
    EXPECT_FALSE(coder.DecodeString(read, StringCompressor::kDefaultLimit, cut));
    EXPECT_EQ(read, "kept");
}

// Services both peers until the predicate holds or five seconds pass.
template <class Predicate>
bool ServiceUntil(Peer& a, Peer& b, std::vector<Packet>& fromA, std::vector<Packet>& fromB, Predicate done)
{
    const uint64_t deadline = Peer::GetTimeMs() + 5000;
    for (int round = 0; round < 20000 && Peer::GetTimeMs() < deadline; ++round)
    {
        while (PacketPtr packet = a.Receive())
            fromA.push_back(std::move(*packet));
        while (PacketPtr packet = b.Receive())
            fromB.push_back(std::move(*packet));
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

bool HasID(const std::vector<Packet>& packets, uint8_t id)
{
    for (const Packet& packet : packets)
    {
        if (!packet.data.empty() && packet.data[0] == id)
            return true;
    }
    return false;
}

class NetPeerLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Startup(4, 0, "127.0.0.1"));
        ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
        server.SetMaximumIncomingConnections(4);
        server.SetIncomingPassword("pw");
        serverPort = server.GetBoundAddress().port;
        ASSERT_NE(serverPort, 0);
    }

    bool ConnectWith(const std::string& password, uint8_t expected)
    {
        if (!client.Connect("127.0.0.1", serverPort, password))
            return false;
        return ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atClient, expected); });
    }

    Peer server;
    Peer client;
    uint16_t serverPort = 0;
    std::vector<Packet> atServer;
    std::vector<Packet> atClient;
};

TEST_F(NetPeerLoopback, ConnectsAndBothSidesHearIt)
{
    ASSERT_TRUE(ConnectWith("pw", kIdConnectionAccepted));
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atServer, kIdNewIncomingConnection); }));
    EXPECT_EQ(atServer.front().guid, client.GetMyGuid());
    EXPECT_EQ(client.GetGuidFromSystemAddress(atClient.front().systemAddress), server.GetMyGuid());
    EXPECT_EQ(client.GetExternalAddress(atClient.front().systemAddress), client.GetBoundAddress());
    // A second attempt at the same server is refused as already connected.
    ASSERT_TRUE(ConnectWith("pw", kIdAlreadyConnected));
}

TEST_F(NetPeerLoopback, RefusalsArriveAsTheirEvents)
{
    ASSERT_TRUE(ConnectWith("wrong", kIdInvalidPassword));
    EXPECT_FALSE(HasID(atServer, kIdNewIncomingConnection));
    server.AddToBanList("127.0.0.1");
    ASSERT_TRUE(ConnectWith("pw", kIdConnectionBanned));
    server.RemoveFromBanList("127.0.0.1");
    server.SetMaximumIncomingConnections(0);
    ASSERT_TRUE(ConnectWith("pw", kIdNoFreeIncomingConnections));
}

TEST_F(NetPeerLoopback, NoticeGivesNineteenAndASilentPeerTwenty)
{
    ASSERT_TRUE(ConnectWith("pw", kIdConnectionAccepted));
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atServer, kIdNewIncomingConnection); }));
    client.CloseConnection(atClient.front().systemAddress, true);
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atServer, kIdDisconnectionNotification); }));

    Peer silent;
    ASSERT_TRUE(silent.Startup(1, 0, "127.0.0.1"));
    server.SetTimeoutTime(1000);
    ASSERT_TRUE(silent.Connect("127.0.0.1", serverPort, "pw"));
    std::vector<Packet> atSilent;
    ASSERT_TRUE(ServiceUntil(server, silent, atServer, atSilent, [&] { return HasID(atSilent, kIdConnectionAccepted); }));
    // Killed: the socket closes with no goodbye.
    silent.CloseConnection(atSilent.front().systemAddress, false);
    silent.Shutdown(0);
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atServer, kIdConnectionLost); }));
}

TEST_F(NetPeerLoopback, AThousandReliablePacketsArriveInOrderAndWhole)
{
    ASSERT_TRUE(ConnectWith("pw", kIdConnectionAccepted));
    const SystemAddress serverAddress = atClient.front().systemAddress;
    constexpr int kCount = 1000;
    for (int i = 0; i < kCount; ++i)
    {
        BitStream message;
        message.WriteUInt8(200);
        message.WriteInt32(i);
        message.WriteBytes(reinterpret_cast<const uint8_t*>("payload"), 7);
        ASSERT_TRUE(client.Send(message, Priority::kHigh, Reliability::kReliableOrdered, 0, serverAddress, false));
    }
    std::vector<int> order;
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient,
                             [&]
                             {
                                 for (Packet& packet : atServer)
                                 {
                                     BitStream in(packet.data.data(), packet.data.size());
                                     uint8_t id = 0;
                                     int32_t index = 0;
                                     uint8_t text[7];
                                     if (in.ReadUInt8(id) && id == 200 && in.ReadInt32(index) && in.ReadBytes(text, 7) &&
                                         std::string(reinterpret_cast<char*>(text), 7) == "payload")
                                         order.push_back(index);
                                 }
                                 atServer.clear();
                                 return order.size() >= kCount;
                             }));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(order[i], i);
}

TEST_F(NetPeerLoopback, UnconnectedPingsAndRawDatagramsBypassConnections)
{
    ASSERT_TRUE(client.Ping("127.0.0.1", serverPort));
    const uint8_t raw[3] = {9, 8, 7};
    ASSERT_TRUE(client.SendRaw("127.0.0.1", serverPort, raw, sizeof(raw)));
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atClient, kIdPong) && !atServer.empty(); }));
    EXPECT_EQ(atServer.front().data, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(atClient.front().data.size(), 9u);
}

TEST(NetPeer, AttemptsOnASilentPortEndInFailure)
{
    Peer listener;
    ASSERT_TRUE(listener.Startup(1, 0, "127.0.0.1"));
    const uint16_t port = listener.GetBoundAddress().port;
    // A bound socket that never answers.
    listener.Shutdown(0);
    Peer client;
    ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(client.Connect("127.0.0.1", port, ""));
    std::vector<Packet> none;
    std::vector<Packet> atClient;
    Peer idle;
    ASSERT_TRUE(idle.Startup(1, 0, "127.0.0.1"));
    const uint64_t start = Peer::GetTimeMs();
    // Twelve tries of half a second take six; the check waits for them in two rounds.
    bool failed = ServiceUntil(idle, client, none, atClient, [&] { return HasID(atClient, kIdConnectionAttemptFailed); });
    if (!failed)
        failed = ServiceUntil(idle, client, none, atClient, [&] { return HasID(atClient, kIdConnectionAttemptFailed); });
    ASSERT_TRUE(failed);
    EXPECT_GE(Peer::GetTimeMs() - start, 5000u);
}
} // namespace
