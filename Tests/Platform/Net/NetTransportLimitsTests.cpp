#include "Platform/Net/BitStream.h"
#include "Platform/Net/Handshake.h"
#include "Platform/Net/Peer.h"
#include "Tests/Platform/Net/PeerPairService.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// What a peer that does not play by the rules gets from ours: hosts of the bare transport that
// connect and never say hello, or that send more than any message may hold.

namespace
{
using namespace Mirel::Net;

// A bare transport host connecting to one address; it answers the transport's own traffic and
// sends only what the test tells it to.
struct BareHost
{
    explicit BareHost(uint16_t serverPort)
    {
        // Bound at once, so that its port is known before it sends.
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        host = enet_host_create(&local, 1, Peer::kChannelCount + 1, 0, 0);
        if (host == nullptr)
            return;
        ENetAddress address = local;
        address.port = serverPort;
        peer = enet_host_connect(host, &address, Peer::kChannelCount + 1, 0);
    }
    ~BareHost()
    {
        if (host != nullptr)
            enet_host_destroy(host);
    }
    BareHost(const BareHost&) = delete;
    BareHost& operator=(const BareHost&) = delete;

    void Service()
    {
        ENetEvent event;
        while (host != nullptr && enet_host_service(host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                disconnected = true;
                disconnectData = event.data;
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++received;
                enet_packet_destroy(event.packet);
            }
        }
    }

    void SendFrame(uint8_t frame, const std::vector<uint8_t>& bytes)
    {
        ENetPacket* packet = enet_packet_create(nullptr, bytes.size() + 1, ENET_PACKET_FLAG_RELIABLE);
        packet->data[0] = frame;
        std::memcpy(packet->data + 1, bytes.data(), bytes.size());
        ASSERT_EQ(enet_peer_send(peer, 0, packet), 0);
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool disconnected = false;
    uint32_t disconnectData = 0;
    size_t received = 0;
};

// Services the server and the bare hosts until the predicate holds or the time is up.
template <class Predicate>
bool ServiceHostsUntil(Peer& server, std::vector<std::unique_ptr<BareHost>>& hosts, std::vector<Packet>& atServer,
                       uint32_t milliseconds, Predicate done)
{
    const uint64_t deadline = Peer::GetTimeMs() + milliseconds;
    while (Peer::GetTimeMs() < deadline)
    {
        while (PacketPtr packet = server.Receive())
            atServer.push_back(std::move(*packet));
        for (auto& host : hosts)
            host->Service();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

class NetPeerHostileHosts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(enet_initialize(), 0);
        // Two players: the transport has six slots, two of them and four to spare.
        ASSERT_TRUE(server.Startup(2, 0, "127.0.0.1"));
        server.SetMaximumIncomingConnections(2);
        serverPort = server.GetBoundAddress().port;
        ASSERT_NE(serverPort, 0);
    }

    void AddSilentHosts(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            hosts.push_back(std::make_unique<BareHost>(serverPort));
            ASSERT_NE(hosts.back()->peer, nullptr);
        }
    }

    size_t CountDisconnected() const
    {
        size_t count = 0;
        for (const auto& host : hosts)
            count += host->disconnected ? 1 : 0;
        return count;
    }

    Peer server;
    uint16_t serverPort = 0;
    std::vector<std::unique_ptr<BareHost>> hosts;
    std::vector<Packet> atServer;
};

TEST_F(NetPeerHostileHosts, OneAddressKeepsOnlyAFewConnectionsWaitingForTheirHello)
{
    AddSilentHosts(6);
    const size_t refused = 6 - Peer::kUngreetedPerAddress;
    // Well inside the hello deadline: only those over the bound are gone, told the server is full.
    // Only a few may be in the transport's handshake at once: the others' transports try again.
    ServiceHostsUntil(server, hosts, atServer, 4000, [&] { return CountDisconnected() >= refused; });
    EXPECT_EQ(CountDisconnected(), refused);
    for (const auto& host : hosts)
    {
        EXPECT_TRUE(host->connected);
        if (host->disconnected)
        {
            EXPECT_EQ(host->disconnectData, kIdNoFreeIncomingConnections);
        }
    }
}

TEST_F(NetPeerHostileHosts, AnHonestClientGetsInOnceSilentConnectionsPassTheirDeadline)
{
    constexpr uint32_t kDeadlineMs = 500;
    server.SetHelloDeadline(kDeadlineMs);
    // Each host an address of its own, so that none waits out another's resets.
    server.SetAddressKeyForTesting([](const SystemAddress& address) { return uint32_t{address.port}; });
    AddSilentHosts(6);
    ASSERT_TRUE(ServiceHostsUntil(server, hosts, atServer, 3000, [&] { return CountDisconnected() == hosts.size(); }));
    EXPECT_TRUE(atServer.empty());

    Peer client;
    ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(client.Connect("127.0.0.1", serverPort, ""));
    std::vector<Packet> atClient;
    ASSERT_TRUE(ServiceUntil(
        server, client, atServer, atClient, [&] { return HasID(atClient, kIdConnectionAccepted); }, 3000));
    ASSERT_TRUE(ServiceUntil(
        server, client, atServer, atClient, [&] { return HasID(atServer, kIdNewIncomingConnection); }, 3000));
    // A connection that said hello is not cut when the deadline passes.
    ServiceUntil(
        server, client, atServer, atClient, [] { return false; }, 2 * kDeadlineMs);
    EXPECT_EQ(server.GetConnectionCount(), 1u);
    EXPECT_FALSE(HasID(atClient, kIdConnectionLost));
    EXPECT_FALSE(HasID(atClient, kIdDisconnectionNotification));
}

TEST_F(NetPeerHostileHosts, AMessageOverTheLimitNeverArrives)
{
    server.SetIncomingPassword("pw");
    hosts.push_back(std::make_unique<BareHost>(serverPort));
    BareHost& sender = *hosts.back();
    ASSERT_TRUE(ServiceHostsUntil(server, hosts, atServer, 3000, [&] { return sender.connected; }));
    BitStream hello;
    WriteHello(hello, Hello{"pw", 77});
    sender.SendFrame(1, std::vector<uint8_t>(hello.GetData(), hello.GetData() + hello.GetNumberOfBytesUsed()));
    ASSERT_TRUE(
        ServiceHostsUntil(server, hosts, atServer, 3000, [&] { return HasID(atServer, kIdNewIncomingConnection); }));
    atServer.clear();

    // The bare transport's own limit lets 30 MiB through; a sender whose packet is never taken
    // gives up soon with these time-outs.
    enet_peer_timeout(sender.peer, 0, 1000, 2000);
    std::vector<uint8_t> huge(30u << 20, 0x5A);
    huge[0] = 200;
    sender.SendFrame(0, huge);
    const auto arrived = [&]
    {
        for (const Packet& packet : atServer)
        {
            if (packet.data.size() == huge.size())
                return true;
        }
        return false;
    };
    ServiceHostsUntil(server, hosts, atServer, 10000, [&] { return arrived() || sender.disconnected; });
    EXPECT_FALSE(arrived());
    EXPECT_TRUE(sender.disconnected);
}

// Two greeted players; one takes what the server sends it, the other stops reading (its transport
// acknowledges nothing more) while the server goes on sending to both: what the server holds for
// the silent one is capped, and it loses that connection alone.
TEST_F(NetPeerHostileHosts, APlayerThatStopsReadingIsCutOnceTheServerHoldsTooMuchForIt)
{
    for (uint32_t id : {1u, 2u})
    {
        hosts.push_back(std::make_unique<BareHost>(serverPort));
        BareHost& host = *hosts.back();
        ASSERT_TRUE(ServiceHostsUntil(server, hosts, atServer, 3000, [&] { return host.connected; }));
        BitStream hello;
        WriteHello(hello, Hello{"", id});
        host.SendFrame(1, std::vector<uint8_t>(hello.GetData(), hello.GetData() + hello.GetNumberOfBytesUsed()));
    }
    std::vector<SystemAddress> players;
    ASSERT_TRUE(ServiceHostsUntil(server, hosts, atServer, 3000, [&] {
        players.clear();
        for (const Packet& packet : atServer)
            if (!packet.data.empty() && packet.data[0] == kIdNewIncomingConnection)
                players.push_back(packet.systemAddress);
        return players.size() == 2;
    }));
    atServer.clear();
    BareHost& reader = *hosts[0];
    std::vector<std::unique_ptr<BareHost>> readers;
    readers.push_back(std::move(hosts[0]));
    // Each said hello with its GUID: 1 reads, 2 stops.
    const auto addressOf = [&](Guid guid) {
        for (const SystemAddress& player : players)
            if (server.GetGuidFromSystemAddress(player) == guid)
                return player;
        return SystemAddress{};
    };
    const SystemAddress readerAddress = addressOf(1);
    const SystemAddress silentAddress = addressOf(2);
    ASSERT_NE(readerAddress.port, 0);
    ASSERT_NE(silentAddress.port, 0);

    std::vector<uint8_t> message(Peer::kMaximumMessageBytes / 2, 0x44);
    message[0] = 200;
    const size_t sends = 3 * Peer::kMaximumQueuedBytes / message.size() / 2;
    size_t refusedAt = 0;
    for (size_t i = 1; i <= sends; ++i)
    {
        EXPECT_TRUE(server.Send(message.data(), message.size(), Priority::kHigh, Reliability::kReliableOrdered, 0,
                                readerAddress, false))
            << i;
        const bool sent = server.Send(message.data(), message.size(), Priority::kHigh,
                                      Reliability::kReliableOrdered, 0, silentAddress, false);
        if (!sent && refusedAt == 0)
            refusedAt = i;
        ASSERT_TRUE(ServiceHostsUntil(server, readers, atServer, 5000, [&] { return reader.received >= i; })) << i;
    }
    EXPECT_NE(refusedAt, 0u) << "every send to the player that stopped reading was queued";
    EXPECT_LE(refusedAt * message.size(), Peer::kMaximumQueuedBytes + message.size());
    ServiceHostsUntil(server, readers, atServer, 200, [] { return false; });
    EXPECT_TRUE(std::any_of(atServer.begin(), atServer.end(), [&](const Packet& packet) {
        return !packet.data.empty() && packet.data[0] == kIdConnectionLost && packet.systemAddress == silentAddress;
    }));
    EXPECT_EQ(server.GetGuidFromSystemAddress(silentAddress), 0u);
    EXPECT_NE(server.GetGuidFromSystemAddress(readerAddress), 0u);
    EXPECT_EQ(server.GetConnectionCount(), 1u);
}

TEST(NetPeerLimits, OursSendsUpToTheLimitAndRefusesMore)
{
    Peer server;
    Peer client;
    ASSERT_TRUE(server.Startup(1, 0, "127.0.0.1"));
    server.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetBoundAddress().port, ""));
    std::vector<Packet> atServer;
    std::vector<Packet> atClient;
    ASSERT_TRUE(
        ServiceUntil(server, client, atServer, atClient, [&] { return HasID(atClient, kIdConnectionAccepted); }));
    const SystemAddress serverAddress = atClient.front().systemAddress;

    struct Case
    {
        size_t bytes;
        bool sent;
    };
    // The framing byte counts against the limit.
    const Case cases[] = {
        {Peer::kMaximumMessageBytes - 1, true},
        {Peer::kMaximumMessageBytes, false},
        {size_t{30} << 20, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> message(c.bytes, 0x33);
        message[0] = 200;
        EXPECT_EQ(client.Send(message.data(), message.size(), Priority::kHigh, Reliability::kReliableOrdered, 0,
                              serverAddress, false),
                  c.sent)
            << c.bytes;
    }
    ASSERT_TRUE(ServiceUntil(server, client, atServer, atClient, [&] {
        return !atServer.empty() && atServer.back().data.size() == Peer::kMaximumMessageBytes - 1;
    }));
}
} // namespace

namespace
{
// A pong is as large as its ping and goes wherever the ping claims to come from: a host answers
// only while it takes connections, and only a few times a second to one address.
TEST(NetPeerLimits, UnconnectedPingsAreAnsweredOnlyByAHostAndOnlyAFewASecond)
{
    struct Case
    {
        unsigned incoming;
        size_t pongs;
    };
    const Case cases[] = {
        {0, 0},
        {4, Peer::kPongsPerAddressPerSecond},
    };
    for (const Case& c : cases)
    {
        Peer host;
        Peer sender;
        ASSERT_TRUE(host.Startup(4, 0, "127.0.0.1"));
        host.SetMaximumIncomingConnections(c.incoming);
        ASSERT_TRUE(sender.Startup(1, 0, "127.0.0.1"));
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(sender.Ping("127.0.0.1", host.GetBoundAddress().port));
        size_t pongs = 0;
        const uint64_t deadline = Peer::GetTimeMs() + 300;
        while (Peer::GetTimeMs() < deadline)
        {
            while (host.Receive() != nullptr)
            {
            }
            while (PacketPtr packet = sender.Receive())
                pongs += packet->data[0] == kIdPong ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(pongs, c.pongs) << c.incoming;
    }
}
} // namespace

namespace
{
// A plain UDP socket on 127.0.0.1 that sends the transport's connect requests and never answers
// the verification: what it holds on the server is the connect ids the server verified.
struct RawConnector
{
    RawConnector()
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(local);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), size) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
            return;
        port = ntohs(local.sin_port);
    }
    ~RawConnector()
    {
        if (fd >= 0)
            close(fd);
    }
    RawConnector(const RawConnector&) = delete;
    RawConnector& operator=(const RawConnector&) = delete;

    void SendConnect(uint16_t serverPort, uint32_t connectID)
    {
        ENetProtocolHeader header{};
        header.peerID = ENET_HOST_TO_NET_16(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME});
        header.sentTime = ENET_HOST_TO_NET_16(static_cast<uint16_t>(Peer::GetTimeMs()));
        ENetProtocolConnect connect{};
        connect.header.command = int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE};
        connect.header.channelID = 0xFF;
        connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
        connect.incomingSessionID = 0xFF;
        connect.outgoingSessionID = 0xFF;
        connect.mtu = ENET_HOST_TO_NET_32(1392);
        connect.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
        connect.channelCount = ENET_HOST_TO_NET_32(Peer::kChannelCount + 1);
        connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
        connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
        connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_DECELERATION);
        connect.connectID = connectID;
        uint8_t datagram[sizeof(header) + sizeof(connect)];
        std::memcpy(datagram, &header, sizeof(header));
        std::memcpy(datagram + sizeof(header), &connect, sizeof(connect));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(serverPort);
        ASSERT_EQ(sendto(fd, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
                  static_cast<ssize_t>(sizeof(datagram)));
    }

    void Drain()
    {
        uint8_t datagram[4096];
        for (int i = 0; i < 1000; ++i)
        {
            const ssize_t length = recv(fd, datagram, sizeof(datagram), 0);
            if (length <= 0)
                return;
            uint16_t peerField = 0;
            std::memcpy(&peerField, datagram, sizeof(peerField));
            const size_t header = (ENET_NET_TO_HOST_16(peerField) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0
                                      ? sizeof(ENetProtocolHeader)
                                      : offsetof(ENetProtocolHeader, sentTime);
            ENetProtocolVerifyConnect verify{};
            if (static_cast<size_t>(length) < header + sizeof(verify))
                continue;
            std::memcpy(&verify, datagram + header, sizeof(verify));
            if ((verify.header.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_VERIFY_CONNECT)
                verified.insert(verify.connectID);
        }
    }

    int fd = -1;
    uint16_t port = 0;
    std::set<uint32_t> verified;
};

// A server of the game's size (four players, eight transport slots) and the hosts that call on
// it, all on 127.0.0.1: the server tells them apart as addresses by the keys given to their ports.
struct Arena
{
    Arena()
    {
        server.SetAddressKeyForTesting([this](const SystemAddress& address) {
            const auto it = keys.find(address.port);
            return it != keys.end() ? it->second : 0xFFFFFFFFu;
        });
        ok = server.Startup(4, 0, "127.0.0.1");
        server.SetMaximumIncomingConnections(4);
        serverPort = server.GetBoundAddress().port;
    }

    // A raw connector of its own address.
    RawConnector& AddRaw(uint32_t key)
    {
        raws.push_back(std::make_unique<RawConnector>());
        keys[raws.back()->port] = key;
        return *raws.back();
    }
    BareHost& AddBare(uint32_t key)
    {
        hosts.push_back(std::make_unique<BareHost>(serverPort));
        ENetAddress local{};
        enet_socket_get_address(hosts.back()->host->socket, &local);
        keys[local.port] = key;
        bareKeys.push_back(key);
        return *hosts.back();
    }
    void AddHonest(uint32_t key)
    {
        clients.push_back(std::make_unique<Peer>());
        atClients.emplace_back();
        ASSERT_TRUE(clients.back()->Startup(1, 0, "127.0.0.1"));
        keys[clients.back()->GetBoundAddress().port] = key;
        ASSERT_TRUE(clients.back()->Connect("127.0.0.1", serverPort, ""));
    }
    bool HonestAreIn() const
    {
        return std::all_of(atClients.begin(), atClients.end(),
                           [](const std::vector<Packet>& packets) { return HasID(packets, kIdConnectionAccepted); });
    }

    // Services everything until the predicate holds or the time is up; each runs every round.
    bool Run(uint32_t milliseconds, const std::function<bool()>& done, const std::function<void()>& each = {})
    {
        const uint64_t deadline = Peer::GetTimeMs() + milliseconds;
        while (Peer::GetTimeMs() < deadline)
        {
            while (PacketPtr packet = server.Receive())
                atServer.push_back(std::move(*packet));
            for (size_t i = 0; i < clients.size(); ++i)
            {
                while (PacketPtr packet = clients[i]->Receive())
                    atClients[i].push_back(std::move(*packet));
            }
            for (size_t i = 0; i < hosts.size(); ++i)
                hosts[i]->Service();
            for (auto& raw : raws)
                raw->Drain();
            if (each)
                each();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    Peer server;
    bool ok = false;
    uint16_t serverPort = 0;
    std::map<uint16_t, uint32_t> keys;
    std::vector<std::unique_ptr<RawConnector>> raws;
    std::vector<std::unique_ptr<BareHost>> hosts;
    std::vector<uint32_t> bareKeys;
    std::vector<std::unique_ptr<Peer>> clients;
    std::vector<std::vector<Packet>> atClients;
    std::vector<Packet> atServer;
};

constexpr uint32_t kHonestKey = 1000;

// Connect requests from a plain socket that never answers the verification, a volley each
// second: one address cannot hold more than its few handshakes, and claimed addresses that fill
// the table give way to a newcomer; honest clients get in, four behind one address among them.
TEST(NetPeerHalfMadeConnections, ConnectsThatNeverFinishTheHandshakeLeaveRoomForHonestClients)
{
    struct Case
    {
        const char* name;
        uint32_t addresses;
        uint32_t connectsPerAddress;
        uint32_t honest;
    };
    const Case cases[] = {
        {"one address, eight connects a volley", 1, 8, 1},
        {"sixteen claimed addresses, one each", 16, 1, 1},
        {"one address, and four players behind another", 1, 8, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arena arena;
        ASSERT_TRUE(arena.ok);
        for (uint32_t address = 0; address < c.addresses; ++address)
            arena.AddRaw(address + 1);
        uint32_t connectID = 1;
        const auto volley = [&] {
            for (auto& raw : arena.raws)
                for (uint32_t i = 0; i < c.connectsPerAddress; ++i)
                    raw->SendConnect(arena.serverPort, connectID++);
        };
        volley();
        arena.Run(200, [] { return false; });
        for (const auto& raw : arena.raws)
            EXPECT_LE(raw->verified.size(), Peer::kConnectingPerAddress);

        for (uint32_t i = 0; i < c.honest; ++i)
            arena.AddHonest(kHonestKey);
        uint64_t nextVolley = Peer::GetTimeMs() + 1000;
        EXPECT_TRUE(arena.Run(
            4000, [&] { return arena.HonestAreIn(); },
            [&] {
                if (Peer::GetTimeMs() >= nextVolley)
                {
                    volley();
                    nextVolley += 1000;
                }
            }));
        EXPECT_TRUE(arena.Run(1000, [&] { return arena.server.GetConnectionCount() == c.honest; }));
    }
}

// A handshake the sender never finishes gives its slot back at the deadline, not at the
// transport's own time-out: the same addresses' next connects are answered.
TEST(NetPeerHalfMadeConnections, AnUnfinishedHandshakeGivesBackItsSlotAtItsDeadline)
{
    Arena arena;
    ASSERT_TRUE(arena.ok);
    // Four addresses, two handshakes each: the whole table.
    for (uint32_t address = 0; address < 4; ++address)
        arena.AddRaw(address + 1);
    uint32_t connectID = 1;
    const auto volley = [&] {
        for (auto& raw : arena.raws)
            for (size_t i = 0; i < Peer::kConnectingPerAddress; ++i)
                raw->SendConnect(arena.serverPort, connectID++);
    };
    volley();
    arena.Run(200, [] { return false; });
    for (const auto& raw : arena.raws)
        EXPECT_EQ(raw->verified.size(), Peer::kConnectingPerAddress);
    arena.Run(Peer::kConnectingDeadlineMs + 200, [] { return false; });
    volley();
    arena.Run(300, [] { return false; });
    for (const auto& raw : arena.raws)
        EXPECT_EQ(raw->verified.size(), 2 * Peer::kConnectingPerAddress);
}

// Hosts that finish the transport's handshake, never say hello, and open a new connection as
// soon as one is reset: the addresses reset for silence keep fewer connections waiting, and
// an honest client that connects after the first resets gets in. With the default deadline it
// gets in before any reset: a connection silent for half its deadline gives up its slot to it.
TEST(NetPeerHalfMadeConnections, SilentConnectionsRemadeAsTheyAreResetLeaveRoomForAnHonestClient)
{
    struct Case
    {
        uint32_t addresses;
        uint32_t perAddress;
        uint32_t deadlineMs;
        uint32_t honestAfterMs;
    };
    const Case cases[] = {
        {2, 4, 400, 600},
        {16, 2, 400, 600},
        {8, 1, Peer::kDefaultHelloDeadlineMs, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.addresses) + " addresses, deadline " + std::to_string(c.deadlineMs));
        Arena arena;
        ASSERT_TRUE(arena.ok);
        arena.server.SetHelloDeadline(c.deadlineMs);
        for (uint32_t address = 0; address < c.addresses; ++address)
            for (uint32_t i = 0; i < c.perAddress; ++i)
                arena.AddBare(address + 1);
        size_t resets = 0;
        // Each reset one is replaced at once, from the same address, up to a bound.
        const auto remake = [&] {
            for (size_t i = 0; i < arena.hosts.size() && arena.hosts.size() < 400; ++i)
            {
                BareHost& host = *arena.hosts[i];
                if (host.disconnected && host.peer != nullptr)
                {
                    host.peer = nullptr;
                    ++resets;
                    arena.AddBare(arena.bareKeys[i]);
                }
            }
        };
        const uint64_t start = Peer::GetTimeMs();
        arena.Run(c.honestAfterMs, [] { return false; }, remake);
        arena.AddHonest(kHonestKey);
        EXPECT_TRUE(arena.Run(4000, [&] { return arena.HonestAreIn(); }, remake));
        // Five deadlines of attack in all.
        constexpr uint32_t kAttackMs = 2000;
        const uint64_t elapsed = Peer::GetTimeMs() - start;
        if (elapsed < kAttackMs)
            arena.Run(static_cast<uint32_t>(kAttackMs - elapsed), [] { return false; }, remake);
        // Without the back-off every slot is reset and re-made each deadline; with it, an address
        // keeps only a few waiting for their hello after its first resets.
        const size_t laterDeadlines = kAttackMs / c.deadlineMs > 0 ? kAttackMs / c.deadlineMs - 1 : 0;
        EXPECT_LE(resets, c.addresses * (c.perAddress + Peer::kUngreetedWhileBackingOff * laterDeadlines));
        EXPECT_EQ(arena.server.GetConnectionCount(), 1u);
    }
}
} // namespace

namespace
{
constexpr uint32_t kSilentKey = 1;
constexpr uint32_t kSilentDeadlineMs = 400;

// Each reset host of the address is replaced at once, up to a bound.
std::function<void()> Remaker(Arena& arena, bool& remaking)
{
    return [&arena, &remaking] {
        for (size_t i = 0; remaking && i < arena.hosts.size() && arena.hosts.size() < 200; ++i)
        {
            BareHost& host = *arena.hosts[i];
            if (host.disconnected && host.peer != nullptr)
            {
                host.peer = nullptr;
                arena.AddBare(arena.bareKeys[i]);
            }
        }
    };
}

// A host of the silent address connects and is reset for want of its hello.
void BackOffTheSilentAddress(Arena& arena)
{
    ASSERT_TRUE(arena.ok);
    arena.server.SetHelloDeadline(kSilentDeadlineMs);
    arena.AddBare(kSilentKey);
    ASSERT_TRUE(arena.Run(3 * kSilentDeadlineMs, [&] { return arena.hosts.front()->disconnected; }));
}

// One connection reset for want of its hello backs its address off; fair clients behind that
// address (a router, a campus, a mobile operator's shared address) still get in at once, while
// the silent source is held to fewer connections waiting for their hello than before.
TEST(NetPeerSharedAddress, FairClientsBehindASilentConnectionsAddressGetInAtOnce)
{
    struct Case
    {
        const char* name;
        uint32_t fairKey;
        uint32_t fair;
        bool remade;
    };
    const Case cases[] = {
        {"the silent one reset and gone", kSilentKey, 1, false},
        {"the silent one re-made as it is reset", kSilentKey, 1, true},
        {"three fair clients behind it", kSilentKey, 3, true},
        {"a fair client of another address", kHonestKey, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arena arena;
        ASSERT_NO_FATAL_FAILURE(BackOffTheSilentAddress(arena));
        bool remaking = c.remade;
        const auto remake = Remaker(arena, remaking);
        remake();
        for (uint32_t i = 0; i < c.fair; ++i)
            arena.AddHonest(c.fairKey);
        EXPECT_TRUE(arena.Run(1000, [&] { return arena.HonestAreIn(); }, remake));
        EXPECT_TRUE(arena.Run(500, [&] { return arena.server.GetConnectionCount() == c.fair; }, remake));
    }

    // While backed off, new silent connections of the address wait only a few at a time.
    Arena arena;
    ASSERT_NO_FATAL_FAILURE(BackOffTheSilentAddress(arena));
    for (size_t i = 0; i < Peer::kUngreetedPerAddress; ++i)
        arena.AddBare(kSilentKey);
    arena.Run(kSilentDeadlineMs / 4, [] { return false; });
    const size_t connected = static_cast<size_t>(
        std::count_if(arena.hosts.begin() + 1, arena.hosts.end(), [](const auto& host) { return host->connected; }));
    EXPECT_EQ(connected, Peer::kUngreetedWhileBackingOff);
}

// Four silent connections of one address re-made whenever reset, while a fair client of the same
// address connects, leaves and connects again: every try gets in within a second (a silent one
// gives way to it), and once the silent ones stop nothing of their back-off holds it up.
TEST(NetPeerSharedAddress, AFairClientKeepsGettingInWhileItsAddressRemakesSilentConnections)
{
    Arena arena;
    ASSERT_TRUE(arena.ok);
    arena.server.SetHelloDeadline(kSilentDeadlineMs);
    for (size_t i = 0; i < 4; ++i)
        arena.AddBare(kSilentKey);
    bool remaking = true;
    const auto remake = Remaker(arena, remaking);
    arena.Run(kSilentDeadlineMs + 200, [] { return false; }, remake);

    arena.AddHonest(kSilentKey);
    Peer& fair = *arena.clients.back();
    std::vector<Packet>& atFair = arena.atClients.back();
    size_t tries = 1;
    size_t in = 0;
    size_t failed = 0;
    uint64_t tryStart = Peer::GetTimeMs();
    uint64_t nextTry = 0;
    uint64_t slowest = 0;
    const auto keepTrying = [&] {
        remake();
        const uint64_t now = Peer::GetTimeMs();
        if (nextTry == 0)
        {
            const bool accepted = HasID(atFair, kIdConnectionAccepted);
            if (!accepted && !HasID(atFair, kIdConnectionAttemptFailed) && !HasID(atFair, kIdNoFreeIncomingConnections))
                return;
            if (accepted)
            {
                ++in;
                slowest = std::max(slowest, now - tryStart);
                fair.CloseConnection(atFair.front().systemAddress, true);
            }
            else
                ++failed;
            atFair.clear();
            nextTry = now + 100;
        }
        else if (now >= nextTry)
        {
            nextTry = 0;
            tryStart = now;
            ++tries;
            ASSERT_TRUE(fair.Connect("127.0.0.1", arena.serverPort, ""));
        }
    };
    arena.Run(6000, [] { return false; }, keepTrying);
    EXPECT_EQ(failed, 0u) << in << " of " << tries << " tries got in";
    EXPECT_GE(in, 10u);
    EXPECT_LE(slowest, 1000u);

    // The silent ones stop; once what they left has passed its deadline, the fair client's next
    // try is answered at once, though the address is still backed off.
    remaking = false;
    arena.hosts.clear();
    arena.bareKeys.clear();
    arena.Run(kSilentDeadlineMs + 100, [] { return false; }, keepTrying);
    ASSERT_TRUE(arena.Run(3000, [&] { return nextTry != 0; }, keepTrying));
    const size_t before = in;
    nextTry = Peer::GetTimeMs();
    EXPECT_TRUE(arena.Run(250, [&] { return in > before; }, keepTrying));
}
} // namespace

namespace
{
// Silent connections an address made before its first reset stay past the few it may keep while
// backed off: a fair client behind the address still gets in at once, the longest silent of them
// giving way to it, rather than waiting until all of them have reached their deadlines.
TEST(NetPeerSharedAddress, AFairClientGetsInPastSilentConnectionsMadeBeforeTheBackOff)
{
    constexpr uint32_t kDeadlineMs = 1500;
    for (const size_t later : {size_t{2}, size_t{3}})
    {
        SCOPED_TRACE(later);
        Arena arena;
        ASSERT_TRUE(arena.ok);
        arena.server.SetHelloDeadline(kDeadlineMs);
        arena.AddBare(kSilentKey);
        arena.Run(kDeadlineMs / 2, [] { return false; });
        for (size_t i = 0; i < later; ++i)
            arena.AddBare(kSilentKey);
        ASSERT_TRUE(arena.Run(kDeadlineMs, [&] { return arena.hosts.front()->disconnected; }));
        ASSERT_TRUE(std::all_of(arena.hosts.begin() + 1, arena.hosts.end(), [](const auto& host) { return host->connected; }));

        arena.AddHonest(kSilentKey);
        EXPECT_TRUE(arena.Run(500, [&] { return arena.HonestAreIn(); }));
    }
}
} // namespace
