// Feeds (sender, bytes) pairs to a server's network manager as its players' connections or as
// datagrams sent it, and checks after each one what no peer's message may change: the server stays
// a server with no server address of its own, it has no more players than connections, its two
// players keep their indices and addresses, the owners of their views and of the scene's stay
// theirs, and its buffer of calls, its batches and the objects its players made stay within their
// limits.
//
// The input is a run of records: a sender byte (low two bits: 0 the first player's connection, 1
// the second's, 2 a datagram from an address that never connected, 3 a datagram from the first
// player's address), a length byte, then that many bytes (fewer when the input ends).
//
// The peers are real ones on 127.0.0.1, joined once at start-up; the bytes reach the server's
// queue through the peer's own checks for a connection's message (`DeliverForTesting`) or its
// datagram hook, without the wire, so each input runs at once and the same way every time.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GUID.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using Mirel::Net::SystemAddress;

constexpr size_t kMaxRecords = 64;

NetworkManager* s_Server = nullptr;
NetworkManager* s_Players[2] = {nullptr, nullptr};
SystemAddress s_PlayerAddresses[2];
double s_Now = 1.0;

// One view the server keeps per owner: the scene's (owner 0) and one in each player's batches.
struct FixedView
{
    NetworkViewID id;
    int owner = 0;
    InstanceID object = 0;
};
FixedView s_Views[3] = {
    {NetworkViewID{0, 3, NetworkViewID::kScene}, 0, 0},
    {NetworkViewID{0, 60, NetworkViewID::kAllocated}, 1, 0},
    {NetworkViewID{0, 160, NetworkViewID::kAllocated}, 2, 0},
};

double Clock()
{
    return s_Now;
}

NetworkManager& MakeManager()
{
    auto* manager =
        static_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->ResetToDefaults();
    return *manager;
}

void Frame()
{
    s_Server->NetworkUpdate();
    for (NetworkManager* player : s_Players)
    {
        if (player != nullptr)
            player->NetworkUpdate();
    }
}

// The fixed views that a fair destroy of their owner took are made again, so that each input
// starts from the same game.
void RestoreViews()
{
    for (FixedView& fixed : s_Views)
    {
        if (fixed.object != 0 && FindObjectInInstanceIDMap(fixed.object) != nullptr)
            continue;
        SetGlobalManager(kManagerNetworkManager, s_Server);
        GameObject& object = CreateGameObject("fixed", "Transform", "NetworkView", nullptr);
        SetGlobalManager(kManagerNetworkManager, nullptr);
        NetworkView& view = *object.QueryComponent<NetworkView>();
        view.SetObserved(object.QueryComponent<Transform>());
        view.SetViewID(fixed.id);
        fixed.object = object.GetInstanceID();
    }
}

// What the input left behind that the next one must not meet: its buffered calls and the objects
// it instantiated.
void Clear()
{
    s_Server->RemoveRPCs(-1, NetworkViewID{}, ~0u);
    for (NetworkView* view : std::vector<NetworkView*>(s_Server->GetAllViews()))
    {
        bool fixed = false;
        for (const FixedView& each : s_Views)
            fixed = fixed || view->GetGameObject().GetInstanceID() == each.object;
        if (!fixed)
            DestroyObjectHighLevel(&view->GetGameObject());
    }
    // What the relay made on the players' side.
    for (NetworkManager* player : s_Players)
    {
        for (NetworkView* view : std::vector<NetworkView*>(player->GetAllViews()))
            DestroyObjectHighLevel(&view->GetGameObject());
    }
    RestoreViews();
}

void RequireInvariants()
{
    NetworkManager& server = *s_Server;
    fuzz::Require(server.IsServer());
    fuzz::Require(server.GetServerAddress().IsUnassigned());
    fuzz::Require(static_cast<size_t>(server.GetPlayerCount()) <= server.GetPeer()->GetConnectionCount());
    fuzz::Require(server.GetPlayerCount() == 2);
    for (int i = 0; i < 2; ++i)
    {
        const NetworkManager::PlayerRecord* player = server.FindPlayer(i + 1);
        fuzz::Require(player != nullptr && player->address == s_PlayerAddresses[i]);
        fuzz::Require(player->viewIDBatches <= NetworkManager::kMaxViewIDBatchesPerPlayer);
        const NetworkManager::BufferUsage usage = server.GetBufferUsage(i + 1);
        fuzz::Require(usage.calls <= NetworkManager::kMaxBufferedCallsPerPlayer);
        fuzz::Require(usage.bytes <= NetworkManager::kMaxBufferedBytesPerPlayer);
    }
    for (const FixedView& fixed : s_Views)
        fuzz::Require(server.GetOwner(fixed.id) == fixed.owner);
    fuzz::Require(server.GetViewIDAllocator().GetReceivedBatches().empty());
    fuzz::Require(server.GetRPCBuffer().size() <= NetworkManager::kMaxBufferedCalls);
    fuzz::Require(server.GetBufferedBytes() <= NetworkManager::kMaxBufferedBytes);
    fuzz::Require(server.CountInstantiatedObjects() <= NetworkManager::kMaxInstantiatedObjects);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    NetworkManager::SetRealtimeSourceForTesting(&Clock);
    s_Server = &MakeManager();
    if (!s_Server->InitializeServer(4, 0, "127.0.0.1"))
        std::abort();
    const uint16_t port = s_Server->GetPeer()->GetBoundAddress().port;
    // The players join one after the other, so that the first is player 1.
    for (NetworkManager*& player : s_Players)
    {
        player = &MakeManager();
        if (!player->Connect("127.0.0.1", port))
            std::abort();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!player->IsClient())
        {
            if (std::chrono::steady_clock::now() > deadline)
                std::abort();
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    for (int i = 0; i < 2; ++i)
        s_PlayerAddresses[i] = s_Server->GetPlayerAddress(i + 1);
    // A prefab that instantiations may name, with one view.
    GameObject& prefab = CreateGameObject("prefab", "Transform", "NetworkView", nullptr);
    GUID guid;
    guid.data[0] = 1;
    s_Server->GetAssetToPrefab()[guid] = PPtr<GameObject>(prefab.GetInstanceID());
    NetworkView::RegisterRPCName("Fuzzed");
    RestoreViews();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input has the rate's whole allowance, as after a pause.
    s_Now += 10.0;
    static const uint8_t kDatagramHeader[] = {0x4F, 0xFF, 'M', 'n', 3};
    const SystemAddress stranger{inet_addr("127.0.0.1"), 9};
    for (size_t records = 0; records < kMaxRecords && size >= 2; ++records)
    {
        const uint8_t sender = data[0] & 3;
        const size_t length = data[1] < size - 2 ? data[1] : size - 2;
        const uint8_t* bytes = data + 2;
        data += 2 + length;
        size -= 2 + length;
        if (sender < 2)
        {
            s_Server->GetPeer()->DeliverForTesting(s_PlayerAddresses[sender], bytes, length);
        }
        else
        {
            std::vector<uint8_t> datagram(kDatagramHeader, kDatagramHeader + sizeof(kDatagramHeader));
            datagram.insert(datagram.end(), bytes, bytes + length);
            s_Server->GetPeer()->InterceptDatagram(datagram.data(), datagram.size(),
                                                   sender == 2 ? stranger : s_PlayerAddresses[0]);
        }
        Frame();
        RequireInvariants();
    }
    Clear();
    return 0;
}
