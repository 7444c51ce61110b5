// 10,000 reliable 64-byte messages from one loopback peer to another through the transport's
// facade (its framing byte and event translation per packet) against two raw ENet hosts sending
// the same payloads, each round until every message has arrived.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/Net/Peer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using namespace Mirel::Net;

constexpr int kMessages = 10000;
constexpr size_t kPayload = 64;
// Rounds that fail to deliver within this many service passes stop the run.
constexpr int kMaximumPasses = 10000000;

// Connect must succeed before the first Round, because it stores the server address that Round
// sends to. Both ends are polled in turn on the calling thread, so a loop here must not wait on
// one end while the other is left unpolled.
struct FacadePair
{
    Peer server;
    Peer client;
    SystemAddress serverAddress;

    bool Connect()
    {
        if (!server.Startup(1, 0, "127.0.0.1") || !client.Startup(1, 0, "127.0.0.1"))
            return false;
        // The server opens its one connection slot before the client asks for it.
        server.SetMaximumIncomingConnections(1);
        if (!client.Connect("127.0.0.1", server.GetBoundAddress().port, ""))
            return false;
        bool accepted = false;
        bool incoming = false;
        // The client learns of the acceptance and the server of the newcomer through separate
        // packets, possibly on different passes, so the loop runs until both flags are set or the
        // passes run out.
        for (int pass = 0; pass < kMaximumPasses && !(accepted && incoming); ++pass)
        {
            while (PacketPtr packet = client.Receive())
            {
                if (packet->data[0] == kIdConnectionAccepted)
                {
                    accepted = true;
                    serverAddress = packet->systemAddress;
                }
            }
            while (PacketPtr packet = server.Receive())
                incoming = incoming || packet->data[0] == kIdNewIncomingConnection;
        }
        return accepted && incoming;
    }

    // Sends the whole burst before polling either end, then returns true only if exactly kMessages
    // payloads of 64 bytes were counted at the server.
    bool Round(const std::vector<uint8_t>& payload)
    {
        for (int i = 0; i < kMessages; ++i)
            client.Send(payload.data(), payload.size(), Priority::kHigh, Reliability::kReliableOrdered, 0, serverAddress,
                        false);
        int received = 0;
        for (int pass = 0; pass < kMaximumPasses && received < kMessages; ++pass)
        {
            while (PacketPtr packet = client.Receive())
            {
            }
            // The length test keeps other packets out of the count. A payload arriving with
            // another length would leave the count short, and the round would end at the pass
            // limit as a failure.
            while (PacketPtr packet = server.Receive())
                received += packet->data.size() == kPayload ? 1 : 0;
        }
        return received == kMessages;
    }
};

struct RawPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;

    // Either host can still be null when Connect stopped early. toServer is not freed here, since
    // it belongs to the client host and goes with it.
    ~RawPair()
    {
        if (client != nullptr)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }

    bool Connect()
    {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        // Port 0 lets the system choose a free port for each host, so the server's real port has
        // to be read back from its socket before the client can connect.
        address.port = 0;
        server = enet_host_create(&address, 1, 1, 0, 0);
        client = enet_host_create(&address, 1, 1, 0, 0);
        if (server == nullptr || client == nullptr)
            return false;
        ENetAddress bound{};
        enet_socket_get_address(server->socket, &bound);
        enet_address_set_host_ip(&bound, "127.0.0.1");
        toServer = enet_host_connect(client, &bound, 1, 0);
        bool clientUp = false;
        bool serverUp = false;
        ENetEvent event;
        for (int pass = 0; pass < kMaximumPasses && !(clientUp && serverUp); ++pass)
        {
            // A timeout of 0 returns at once. Both 0 (no event) and a negative result (failure)
            // end the inner loop, so the other host gets its turn and the handshake can go on.
            while (enet_host_service(client, &event, 0) > 0)
                clientUp = clientUp || event.type == ENET_EVENT_TYPE_CONNECT;
            while (enet_host_service(server, &event, 0) > 0)
                serverUp = serverUp || event.type == ENET_EVENT_TYPE_CONNECT;
        }
        return clientUp && serverUp;
    }

    bool Round(const std::vector<uint8_t>& payload)
    {
        // enet_packet_create copies the payload, so one buffer serves every message.
        // enet_peer_send only queues the packet; the traffic moves when the hosts are serviced
        // below.
        for (int i = 0; i < kMessages; ++i)
            enet_peer_send(toServer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
        int received = 0;
        ENetEvent event;
        for (int pass = 0; pass < kMaximumPasses && received < kMessages; ++pass)
        {
            // Servicing the client puts its queued packets on the wire and takes in the server's
            // acknowledgements. Without it the round would stall, although no payload is expected
            // on this side.
            while (enet_host_service(client, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
            while (enet_host_service(server, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    received += event.packet->dataLength == kPayload ? 1 : 0;
                    // A received packet belongs to the receiver, so it is destroyed here, after
                    // its length has been read.
                    enet_packet_destroy(event.packet);
                }
            }
        }
        return received == kMessages;
    }
};

void ReliableLoopbackMessages(benchmark::State& state)
{
    FacadePair facade;
    RawPair raw;
    if (!facade.Connect() || !raw.Connect())
    {
        state.SkipWithError("loopback peers did not connect");
        return;
    }
    // The facade's payload begins with a message id, as every message of ours does.
    std::vector<uint8_t> payload(kPayload, 0x5A);
    // Overwriting the first byte keeps the length at 64, which both Rounds test when they count
    // arrivals.
    payload[0] = 200;
    // Stays false after one failed round. Round stands on the left of && below so that it still
    // runs after a failure; the other way round, later rounds would be skipped and timed as almost
    // nothing.
    bool delivered = true;
    CompareWithReference(
        state, {.ours = "facade", .reference = "enet", .unitsPerRound = kMessages, .unit = BenchmarkUnit::kNanoseconds},
        [&] { delivered = facade.Round(payload) && delivered; }, [&] { delivered = raw.Round(payload) && delivered; });
    if (!delivered)
        state.SkipWithError("a round lost messages");
}
BENCHMARK(ReliableLoopbackMessages)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
