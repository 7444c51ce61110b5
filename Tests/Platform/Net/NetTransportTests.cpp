#include "Platform/Net/BitStream.h"
#include "Platform/Net/LightweightDatabase.h"
#include "Platform/Net/NatPunchthrough.h"
#include "Platform/Net/Peer.h"
#include "Platform/Net/RpcMessage.h"
#include "Platform/Net/StringCompressor.h"
#include "Tests/Platform/Net/PeerPairService.h"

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

// A table whose cells are all empty costs a byte a cell on the wire and a whole cell in memory:
// the reader caps columns and rows times columns, not only by the bytes that came.
TEST(NetDatabaseTable, ReadsUpToTheCapsAndRefusesMore)
{
    struct Case
    {
        uint32_t columns;
        uint32_t rows;
        bool read;
    };
    const Case cases[] = {
        {13, 4000, true},
        {kMaximumDatabaseColumns, 1, true},
        {kMaximumDatabaseColumns + 1, 1, false},
        {16, static_cast<uint32_t>(kMaximumDatabaseCells / 16), true},
        {16, static_cast<uint32_t>(kMaximumDatabaseCells / 16) + 1, false},
        {0, static_cast<uint32_t>(kMaximumDatabaseCells) + 1, false},
        {1, 200000, false},
    };
    for (const Case& c : cases)
    {
        DatabaseTable table;
        table.columns.resize(c.columns, DatabaseColumn{"c", CellType::kNumeric});
        table.rows.resize(c.rows);
        for (DatabaseRow& row : table.rows)
            row.cells.resize(c.columns);
        BitStream stream;
        WriteDatabaseTable(stream, table);
        DatabaseTable read;
        read.columns.resize(1);
        EXPECT_EQ(ReadDatabaseTable(stream, read), c.read) << c.columns << " x " << c.rows;
        EXPECT_EQ(read.rows.size(), c.read ? c.rows : 0u);
        EXPECT_EQ(read.columns.size(), c.read ? c.columns : 1u);
    }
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

TEST_F(NetPeerLoopback, AShutdownWithTimeDeliversWhatWasSentBeforeIt)
{
    ASSERT_TRUE(ConnectWith("pw", kIdConnectionAccepted));
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atServer, kIdNewIncomingConnection); }));
    const SystemAddress clientAddress = atServer.back().systemAddress;
    BitStream last;
    last.WriteUInt8(201);
    ASSERT_TRUE(server.Send(last, Priority::kHigh, Reliability::kReliableOrdered, 0, clientAddress, false));
    atClient.clear();
    // The client is serviced while the server waits for its goodbye to be heard.
    std::thread service(
        [&]
        {
            const uint64_t deadline = Peer::GetTimeMs() + 5000;
            while (!HasID(atClient, kIdDisconnectionNotification) && Peer::GetTimeMs() < deadline)
            {
                while (PacketPtr packet = client.Receive())
                    atClient.push_back(std::move(*packet));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    server.Shutdown(1000);
    service.join();
    ASSERT_GE(atClient.size(), 2u);
    EXPECT_EQ(atClient[0].data, (std::vector<uint8_t>{201}));
    EXPECT_EQ(atClient[1].data[0], kIdDisconnectionNotification);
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

TEST(NetRemoteCall, ReadersRefuseBrokenMessages)
{
    BitStream parameters;
    parameters.WriteUInt8(0xAB);
    parameters.Write(true);
    BitStream message;
    EXPECT_FALSE(WriteRemoteCall(message, "", nullptr, parameters));
    EXPECT_FALSE(WriteRemoteCall(message, std::string(256, 'n'), nullptr, parameters));
    EXPECT_EQ(message.GetNumberOfBitsUsed(), 0u);
    const uint64_t time = 0x0102030405060708;
    ASSERT_TRUE(WriteRemoteCall(message, "Go", &time, parameters));
    const std::vector<uint8_t> bytes = Bytes(message);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{11, 2, 'G', 'o', 1, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 9, 0xAB, 0x80}));
    RemoteCallView call;
    ASSERT_TRUE(ReadRemoteCall(bytes.data(), bytes.size(), call));
    EXPECT_EQ(call.name, "Go");
    EXPECT_TRUE(call.hasTimestamp);
    EXPECT_EQ(call.timestamp, time);
    EXPECT_EQ(call.parameterBits, 9u);
    EXPECT_EQ(call.parameters, bytes.data() + 17);

    // Each cut of the message, a wrong id, an empty name, unknown flags, bits beyond or short of
    // the bytes that follow.
    std::vector<std::vector<uint8_t>> broken;
    for (size_t length = 0; length < bytes.size(); ++length)
        broken.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    std::vector<uint8_t> edited = bytes;
    edited[0] = 12;
    broken.push_back(edited);
    broken.push_back({11, 0, 0, 0, 0, 0, 0});
    edited = bytes;
    edited[4] = 3;
    broken.push_back(edited);
    edited = bytes;
    edited[16] = 17;
    broken.push_back(edited);
    edited = bytes;
    edited[16] = 8;
    broken.push_back(edited);
    for (const std::vector<uint8_t>& input : broken)
    {
        RemoteCallView kept;
        kept.name = "kept";
        EXPECT_FALSE(ReadRemoteCall(input.data(), input.size(), kept)) << input.size();
        EXPECT_EQ(kept.name, "kept");
    }
}

TEST_F(NetPeerLoopback, RemoteCallsRunByNameWithTheirBitsAndTimestamps)
{
    ASSERT_TRUE(ConnectWith("pw", kIdConnectionAccepted));
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atServer, kIdNewIncomingConnection); }));
    const SystemAddress serverAddress = atClient.front().systemAddress;
    const SystemAddress clientAddress = atServer.front().systemAddress;

    struct Call
    {
        std::string name;
        std::vector<uint8_t> bits;
        size_t bitCount = 0;
        bool hasTimestamp = false;
        uint64_t timestamp = 0;
        SystemAddress sender;
        Guid guid = 0;
    };
    std::vector<Call> calls;
    const auto record = [&calls](RpcParameters& parameters)
    {
        EXPECT_NE(parameters.recipient, nullptr);
        calls.push_back(Call{parameters.functionName,
                             std::vector<uint8_t>(parameters.input, parameters.input + (parameters.numberOfBitsOfData + 7) / 8),
                             parameters.numberOfBitsOfData, parameters.hasTimestamp, parameters.remoteTimestamp,
                             parameters.sender, parameters.senderGuid});
    };
    server.RegisterRPC("Sum", record);
    server.RegisterRPC("Other", record);
    EXPECT_TRUE(server.IsRPCRegistered("Sum"));

    BitStream thirteenBits;
    thirteenBits.Write(true);
    thirteenBits.WriteUInt8(0x5A);
    thirteenBits.WriteBits(reinterpret_cast<const uint8_t*>("\x0B"), 4);
    const uint64_t stamp = Peer::GetTimeMs();
    ASSERT_TRUE(client.RPC("Sum", thirteenBits, Priority::kHigh, Reliability::kReliableOrdered, 0, serverAddress, false, &stamp));
    // Nobody registered it: automatic handling drops it, and the calls after it still run.
    ASSERT_TRUE(client.RPC("Nope", thirteenBits, Priority::kHigh, Reliability::kReliableOrdered, 0, serverAddress, false, nullptr));
    ASSERT_TRUE(client.RPC("Other", BitStream(), Priority::kHigh, Reliability::kReliableOrdered, 0, serverAddress, false, nullptr));
    atServer.clear();
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return calls.size() >= 2; }));
    EXPECT_TRUE(atServer.empty()) << "handled calls are not handed out";
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "Sum");
    EXPECT_EQ(calls[0].bitCount, 13u);
    EXPECT_EQ(calls[0].bits, Bytes(thirteenBits));
    EXPECT_TRUE(calls[0].hasTimestamp);
    EXPECT_EQ(calls[0].timestamp, stamp);
    EXPECT_EQ(calls[0].sender, clientAddress);
    EXPECT_EQ(calls[0].guid, client.GetMyGuid());
    EXPECT_EQ(calls[1].name, "Other");
    EXPECT_EQ(calls[1].bitCount, 0u);
    EXPECT_FALSE(calls[1].hasTimestamp);

    // Left to the owner: the call comes out as id 11 and runs when the owner hands it back.
    calls.clear();
    ASSERT_TRUE(client.RPC("Sum", thirteenBits, Priority::kHigh, Reliability::kReliableOrdered, 0, serverAddress, false, nullptr));
    ASSERT_TRUE(client.RPC("Nope", thirteenBits, Priority::kHigh, Reliability::kReliableOrdered, 0, serverAddress, false, nullptr));
    std::vector<Packet> handedOut;
    const uint64_t deadline = Peer::GetTimeMs() + 5000;
    for (int round = 0; round < 20000 && handedOut.size() < 2 && Peer::GetTimeMs() < deadline; ++round)
    {
        while (PacketPtr packet = server.ReceiveIgnoreRPC())
            handedOut.push_back(std::move(*packet));
        while (PacketPtr packet = client.Receive())
            atClient.push_back(std::move(*packet));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(handedOut.size(), 2u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(handedOut[0].data[0], kIdRemoteProcedureCall);
    EXPECT_EQ(server.HandleRPCPacket(handedOut[0].data.data(), handedOut[0].data.size(), handedOut[0].systemAddress), "");
    EXPECT_EQ(calls.size(), 1u);
    const std::string unknown = server.HandleRPCPacket(handedOut[1].data.data(), handedOut[1].data.size(), handedOut[1].systemAddress);
    EXPECT_NE(unknown.find("'Nope'"), std::string::npos) << unknown;
    EXPECT_FALSE(server.HandleRPCPacket(handedOut[0].data.data(), 5, handedOut[0].systemAddress).empty());
    // A call from an address with no connection (a raw datagram's sender) does not run.
    SystemAddress stranger = clientAddress;
    ++stranger.port;
    EXPECT_NE(server.HandleRPCPacket(handedOut[0].data.data(), handedOut[0].data.size(), stranger).find("not connected"),
              std::string::npos);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(NetPeerLoopback, ARemoteCallCanCarryAHeaderInFrontAndGoToEveryone)
{
    ASSERT_TRUE(ConnectWith("pw", kIdConnectionAccepted));
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atServer, kIdNewIncomingConnection); }));
    int ran = 0;
    client.RegisterRPC("Hop", [&ran](RpcParameters& parameters) { ran += static_cast<int>(parameters.numberOfBitsOfData); });
    BitStream header;
    for (uint8_t byte : {uint8_t{134}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}, uint8_t{5}, uint8_t{6}})
        header.WriteUInt8(byte);
    BitStream oneByte;
    oneByte.WriteUInt8(7);
    atServer.clear();
    atClient.clear();
    ASSERT_TRUE(server.RPC("Hop", oneByte, Priority::kHigh, Reliability::kReliableOrdered, 0, SystemAddress{}, true, nullptr,
                           &header));
    // Broadcast to all but the unassigned address: the one client hears it as the header's message.
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] { return !atClient.empty(); }));
    ASSERT_GE(atClient.front().data.size(), 7u);
    EXPECT_EQ(atClient.front().data[0], 134);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(client.HandleRPCPacket(atClient.front().data.data() + 7, atClient.front().data.size() - 7,
                                     atClient.front().systemAddress),
              "");
    EXPECT_EQ(ran, 8);
    client.UnregisterRPC("Hop");
    EXPECT_FALSE(client.IsRPCRegistered("Hop"));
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

// The punch-through client believes route offers only from its facilitator's connection, and a
// punch only when it comes as a datagram from the offered address with the offered GUID and session.
TEST(NetNatPunchthrough, OffersCountOnlyFromTheFacilitatorAndPunchesOnlyFromTheOfferedPeer)
{
    Peer self;
    ASSERT_TRUE(self.Startup(1, 0, "127.0.0.1"));
    NatPunchthroughClient nat;
    self.AttachPlugin(&nat);
    SystemAddress facilitator;
    ASSERT_TRUE(facilitator.FromString("127.0.0.1:50005"));
    SystemAddress other;
    ASSERT_TRUE(other.FromString("127.0.0.1:50007"));
    SystemAddress stranger;
    ASSERT_TRUE(stranger.FromString("127.0.0.1:50009"));
    nat.SetFacilitator(facilitator);
    const auto packet = [](const BitStream& stream, const SystemAddress& from, bool datagram)
    {
        Packet made;
        made.data = Bytes(stream);
        made.systemAddress = from;
        made.datagram = datagram;
        return made;
    };

    BitStream offer;
    WriteNatRouteOffer(offer, {77, other, true, 5});
    struct OfferCase
    {
        const char* what;
        SystemAddress from;
        bool datagram;
        size_t length;
    };
    const OfferCase offers[] = {{"a datagram from the facilitator's address", facilitator, true, 0},
                                {"another connection", stranger, false, 0},
                                {"a cut offer from the facilitator", facilitator, false, 10}};
    for (const OfferCase& test : offers)
    {
        SCOPED_TRACE(test.what);
        Packet received = packet(offer, test.from, test.datagram);
        if (test.length != 0)
            received.data.resize(test.length);
        EXPECT_TRUE(nat.OnReceive(self, received));
        EXPECT_FALSE(nat.IsPunching());
    }
    Packet fromFacilitator = packet(offer, facilitator, false);
    EXPECT_TRUE(nat.OnReceive(self, fromFacilitator));
    ASSERT_TRUE(nat.IsPunching());

    struct PunchCase
    {
        const char* what;
        Guid guid;
        uint32_t session;
        SystemAddress from;
        bool datagram;
        bool connects;
    };
    const PunchCase punches[] = {{"over a connection", 77, 5, other, false, false},
                                 {"from another address", 77, 5, stranger, true, false},
                                 {"with another GUID", 78, 5, other, true, false},
                                 {"of another session", 77, 6, other, true, false},
                                 {"from the offered peer", 77, 5, other, true, true}};
    for (const PunchCase& test : punches)
    {
        SCOPED_TRACE(test.what);
        BitStream punch;
        punch.WriteUInt8(kIdNatPunchReply);
        punch.WriteUInt64(test.guid);
        punch.WriteUInt32(test.session);
        Packet received = packet(punch, test.from, test.datagram);
        EXPECT_TRUE(nat.OnReceive(self, received));
        EXPECT_EQ(nat.IsPunching(), !test.connects);
    }
    // The success reaches the owner with the offered peer, on the side that asked.
    PacketPtr outcome = self.Receive();
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->data, (std::vector<uint8_t>{kIdNatPunchthroughSucceeded, 1}));
    EXPECT_EQ(outcome->systemAddress, other);
    EXPECT_EQ(outcome->guid, 77u);
    self.DetachPlugin(&nat);
}
} // namespace
