// The network manager's state-send tick on a server with 100 views observing moving transforms and
// 32 connected clients on 127.0.0.1, plain (unreliable) and delta compressed (reliable), against raw
// ENet sending the same packets (each view's state message, packed as the tick packs it) to 32
// peers of its own from a loop of its own: service the host, then one packet per view and peer.
// A further reference is the packing of the views alone. Only the servers' sides are timed; the
// clients take what arrived between the iterations.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kViews = 100;
constexpr int kPlayers = 32;

// A raw ENet host with kPlayers client hosts connected to it on 127.0.0.1.
struct RawFleet
{
    ENetHost* server = nullptr;
    std::vector<ENetHost*> clients;
    std::vector<ENetPeer*> peers;

    ~RawFleet()
    {
        for (ENetHost* client : clients)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }

    bool Connect()
    {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        server = enet_host_create(&address, kPlayers, 2, 0, 0);
        if (server == nullptr)
            return false;
        ENetAddress bound{};
        enet_socket_get_address(server->socket, &bound);
        enet_address_set_host_ip(&bound, "127.0.0.1");
        for (int i = 0; i < kPlayers; ++i)
        {
            ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
            if (client == nullptr || enet_host_connect(client, &bound, 2, 0) == nullptr)
                return false;
            clients.push_back(client);
        }
        const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 10000;
        while (peers.size() < size_t(kPlayers) && Mirel::Net::Peer::GetTimeMs() < deadline)
        {
            ENetEvent event;
            while (enet_host_service(server, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    peers.push_back(event.peer);
            }
            Drain();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return peers.size() == size_t(kPlayers);
    }

    // The clients take what arrived.
    void Drain()
    {
        ENetEvent event;
        for (ENetHost* client : clients)
        {
            while (enet_host_service(client, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
        }
    }

    // What the tick does on the wire: service the host (which sends what the last round queued),
    // then queue every packet for every peer.
    void Round(const std::vector<std::vector<uint8_t>>& packets, uint32_t flags)
    {
        ENetEvent event;
        while (enet_host_service(server, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        for (const std::vector<uint8_t>& bytes : packets)
        {
            for (ENetPeer* peer : peers)
                enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), flags));
        }
    }
};

double s_Now = 10.0;
double Clock()
{
    return s_Now;
}

NetworkManager* MakeManager()
{
    auto* manager = static_cast<NetworkManager*>(
        ProduceObject(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->ResetToDefaults();
    return manager;
}

std::vector<NetworkView*> MakeViews(NetworkManager& manager, int mode)
{
    SetGlobalManager(kManagerNetworkManager, &manager);
    std::vector<NetworkView*> views;
    for (int i = 0; i < kViews; ++i)
    {
        GameObject& object = CreateGameObject("moving", "Transform", "NetworkView", nullptr);
        NetworkView& view = *object.QueryComponent<NetworkView>();
        view.SetObserved(object.QueryComponent<Transform>());
        view.SetStateSynchronization(mode);
        view.SetViewID(NetworkViewID{0, static_cast<uint32_t>(i + 1), NetworkViewID::kScene});
        views.push_back(&view);
    }
    SetGlobalManager(kManagerNetworkManager, nullptr);
    return views;
}

void SendTick(benchmark::State& state, int mode)
{
    StartEngineClasses();
    NetworkManager::SetRealtimeSourceForTesting(&Clock);
    NetworkManager* server = MakeManager();
    server->InitializeServer(kPlayers, 0, "127.0.0.1");
    const uint16_t port = server->GetPeer()->GetBoundAddress().port;
    std::vector<NetworkManager*> clients;
    for (int i = 0; i < kPlayers; ++i)
        clients.push_back(MakeManager());
    const auto serviceClients = [&clients]
    {
        for (NetworkManager* client : clients)
            client->NetworkUpdate();
    };
    // Each from an address of its own and one at a time: the server's peer takes only a few
    // connections, and fewer ungreeted ones, from one address.
    const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 10000;
    for (int i = 0; i < kPlayers; ++i)
    {
        clients[size_t(i)]->Connect("127.0.0.1", port, std::string(), "127.0.1." + std::to_string(i + 1));
        while (server->GetPlayerCount() <= i && Mirel::Net::Peer::GetTimeMs() < deadline)
        {
            server->NetworkUpdate();
            serviceClients();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    if (server->GetPlayerCount() < kPlayers)
    {
        state.SkipWithError("the clients did not join in ten seconds");
        return;
    }
    RawFleet raw;
    if (!raw.Connect())
    {
        state.SkipWithError("the raw ENet clients did not connect in ten seconds");
        return;
    }
    std::vector<NetworkView*> views = MakeViews(*server, mode);
    std::vector<std::vector<NetworkView*>> clientViews;
    for (NetworkManager* client : clients)
        clientViews.push_back(MakeViews(*client, mode));

    BenchmarkComparison comparison(state, {.ours = "tick", .reference = "enet", .unitsPerRound = 1,
                                           .unit = BenchmarkUnit::kMicroseconds});
    // Where the tick's time goes: the packing alone, once per view, as the tick packs.
    const int packOnly = comparison.AddReference("pack");
    const bool delta = mode == NetworkView::kReliableDeltaCompressed;
    // The raw side's packets: each view's state message as the tick packs it (against the state
    // the last one collected, when delta compressed), behind the peer's one-byte frame.
    std::vector<std::vector<uint8_t>> lastStates(views.size());
    std::vector<std::vector<uint8_t>> packets;
    const auto packForRaw = [&]
    {
        packets.clear();
        Mirel::Net::BitStream stream;
        for (size_t i = 0; i < views.size(); ++i)
        {
            std::vector<uint8_t> next;
            if (!views[i]->PackState(stream, delta ? &next : nullptr, delta ? lastStates[i].data() : nullptr,
                                     delta ? lastStates[i].size() : 0, kNetworkMessageStateUpdate))
                continue;
            std::vector<uint8_t>& bytes = packets.emplace_back(1, uint8_t{0});
            bytes.insert(bytes.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
            if (delta)
                lastStates[i] = std::move(next);
        }
    };
    const uint32_t rawFlags = delta ? ENET_PACKET_FLAG_RELIABLE : 0;
    Mirel::Net::BitStream packed;
    std::vector<uint8_t> deltaOut;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        for (NetworkView* view : views)
            view->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        s_Now += 0.1;
        packForRaw();
        comparison.TimeOurs([&] { server->NetworkUpdate(); });
        comparison.TimeReference([&] { raw.Round(packets, rawFlags); });
        comparison.TimeReference(
            [&]
            {
                for (NetworkView* view : views)
                {
                    deltaOut.clear();
                    benchmark::DoNotOptimize(view->PackState(packed, delta ? &deltaOut : nullptr, nullptr, 0, 127));
                }
            },
            packOnly);
        serviceClients();
        raw.Drain();
    }
    comparison.Report();

    for (NetworkView* view : views)
        DestroyObjectHighLevel(&view->GetGameObject());
    for (const std::vector<NetworkView*>& list : clientViews)
    {
        for (NetworkView* view : list)
            DestroyObjectHighLevel(&view->GetGameObject());
    }
    for (NetworkManager* client : clients)
        DestroySingleObject(client);
    DestroySingleObject(server);
    NetworkManager::SetRealtimeSourceForTesting(nullptr);
}

void SendTickPlain(benchmark::State& state)
{
    SendTick(state, NetworkView::kUnreliable);
}

void SendTickDelta(benchmark::State& state)
{
    SendTick(state, NetworkView::kReliableDeltaCompressed);
}
} // namespace

BENCHMARK(SendTickPlain)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(SendTickDelta)->Unit(benchmark::kMicrosecond)->Iterations(200);
