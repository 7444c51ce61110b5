// The network manager's state-send tick on a server with 100 views observing moving transforms and
// 32 connected clients on 127.0.0.1, plain (unreliable) and delta compressed (reliable), against a
// memcpy of the same floats (ten per view and player), and the packing of the views alone. Only the server's tick is timed; the clients
// take what arrived between the iterations.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr int kViews = 100;
constexpr int kPlayers = 32;
constexpr int kFloatsPerState = 10;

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
    {
        clients.push_back(MakeManager());
        clients.back()->Connect("127.0.0.1", port);
    }
    const auto serviceClients = [&clients]
    {
        for (NetworkManager* client : clients)
            client->NetworkUpdate();
    };
    const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 10000;
    while (server->GetPlayerCount() < kPlayers && Mirel::Net::Peer::GetTimeMs() < deadline)
    {
        server->NetworkUpdate();
        serviceClients();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (server->GetPlayerCount() < kPlayers)
    {
        state.SkipWithError("the clients did not join in ten seconds");
        return;
    }
    std::vector<NetworkView*> views = MakeViews(*server, mode);
    std::vector<std::vector<NetworkView*>> clientViews;
    for (NetworkManager* client : clients)
        clientViews.push_back(MakeViews(*client, mode));

    std::vector<float> source(static_cast<size_t>(kViews * kFloatsPerState), 1.0f);
    std::vector<float> copies(static_cast<size_t>(kViews * kPlayers * kFloatsPerState));
    BenchmarkComparison comparison(state, {.ours = "tick", .reference = "memcpy", .unitsPerRound = 1,
                                           .unit = BenchmarkUnit::kMicroseconds});
    // Where the tick's time goes: the packing alone, once per view, as the tick packs.
    const int packOnly = comparison.AddReference("pack");
    Mirel::Net::BitStream packed;
    std::vector<uint8_t> delta;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        for (NetworkView* view : views)
            view->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        s_Now += 0.1;
        comparison.TimeOurs([&] { server->NetworkUpdate(); });
        comparison.TimeReference(
            [&]
            {
                for (int player = 0; player < kPlayers; ++player)
                    std::memcpy(copies.data() + static_cast<size_t>(player * kViews * kFloatsPerState), source.data(),
                                source.size() * sizeof(float));
                benchmark::DoNotOptimize(copies.data());
            });
        comparison.TimeReference(
            [&]
            {
                for (NetworkView* view : views)
                {
                    delta.clear();
                    benchmark::DoNotOptimize(view->PackState(packed, mode == NetworkView::kReliableDeltaCompressed ? &delta : nullptr,
                                                             nullptr, 0, 127));
                }
            },
            packOnly);
        serviceClients();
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
