// Engine peers on 127.0.0.1 with clients and strangers that break the protocol on purpose: what
// they send must leave the server and the fair players as a fair peer's messages would.
#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GUID.h"
#include "Tests/Runtime/Network/NetworkPeers.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Mirel::Net::BitStream;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::SystemAddress;

std::vector<std::pair<std::string, int>> s_Heard;

#define MIREL_HOSTILE_RECORDER(message)                                                                       \
    [](Object&, int32_t, MessagePayload& data)                                                                \
    { s_Heard.emplace_back(message.name, data.parameterClassId == kMessageParamInt ? data.value.intValue : -100); }

class HostileEnvironment : public EngineClassesEnvironment
{
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(Transform::kClassID, kOnPlayerConnected, MIREL_HOSTILE_RECORDER(kOnPlayerConnected),
                                    kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnPlayerDisconnected,
                                    MIREL_HOSTILE_RECORDER(kOnPlayerDisconnected), kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnDisconnectedFromServer,
                                    MIREL_HOSTILE_RECORDER(kOnDisconnectedFromServer), kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnFailedToConnect,
                                    MIREL_HOSTILE_RECORDER(kOnFailedToConnect), kMessageParamInt);
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new HostileEnvironment);

int CountHeard(const char* name)
{
    int count = 0;
    for (const auto& heard : s_Heard)
        count += heard.first == name ? 1 : 0;
    return count;
}

double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

class NetworkHostileClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Heard.clear();
        m_Listener = &CreateGameObject("listener", "Transform", nullptr);
    }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        peers.Clear();
        DestroyObjectHighLevel(m_Listener);
        NetworkManager::SetRealtimeSourceForTesting(nullptr);
    }

    // A view observing its object's transform, registered with the manager.
    NetworkView& MakeView(NetworkManager& manager, const char* name, const NetworkViewID& viewID)
    {
        SetGlobalManager(kManagerNetworkManager, &manager);
        GameObject& object = CreateGameObject(name, "Transform", "NetworkView", nullptr);
        SetGlobalManager(kManagerNetworkManager, nullptr);
        m_Objects.push_back(&object);
        NetworkView& view = *object.QueryComponent<NetworkView>();
        view.SetObserved(object.QueryComponent<Transform>());
        view.SetViewID(viewID);
        return view;
    }

    // Raw bytes from a client to its server over their connection, as a message of its own.
    static void SendBytes(NetworkManager& client, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(client.GetPeer()->Send(bytes.data(), bytes.size(), Priority::kHigh, Reliability::kReliableOrdered, 0,
                                           client.GetServerAddress(), false));
    }

    // Clients that have joined the last server, one after the other.
    std::vector<NetworkManager*> AddPlayers(int count)
    {
        std::vector<NetworkManager*> clients;
        for (int i = 0; i < count; ++i)
        {
            clients.push_back(&peers.AddClient());
            if (!peers.RunUntil([&] { return clients.back()->IsClient(); }))
                ADD_FAILURE() << "client " << i << " did not join";
        }
        return clients;
    }

    static void CallServer(NetworkManager& client, const char* name, const BitStream& parameters)
    {
        ASSERT_TRUE(client.GetPeer()->RPC(name, parameters, Priority::kHigh, Reliability::kReliableOrdered, 0,
                                          client.GetServerAddress(), false, nullptr));
    }

    // Frames until the server has run a call of the test's own, sent after the others on the same
    // ordered channel: everything before it has been dispatched. (Not a logged refusal: those are
    // logged once an interval.)
    bool Flush(NetworkManager& client, LogCapture&)
    {
        NetworkManager* server = peers.GetServer();
        if (server == nullptr)
            return false;
        if (!server->GetPeer()->IsRPCRegistered("HostileFlush"))
            server->GetPeer()->RegisterRPC("HostileFlush", [this](Mirel::Net::RpcParameters&) { ++m_Flushes; });
        const int before = m_Flushes;
        CallServer(client, "HostileFlush", BitStream());
        return peers.RunUntil([&] { return m_Flushes > before; });
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    static float X(NetworkView& view)
    {
        return view.GetGameObject().QueryComponent<Transform>()->GetLocalPosition().x;
    }

    static void MoveTo(NetworkView& view, float x)
    {
        view.GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    }

    NetworkPeers peers;
    GameObject* m_Listener = nullptr;
    std::vector<GameObject*> m_Objects;
    int m_Flushes = 0;
};

TEST_F(NetworkHostileClientTest, AForgedAcceptFromAPlayerLeavesTheServerItsOwnAllocator)
{
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    NetworkManager& server = peers.AddServer();
    NetworkManager& a = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return a.IsClient(); }));
    NetworkManager& b = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return b.IsClient() && server.GetPlayerCount() == 2; }));
    ASSERT_EQ(b.GetPlayerID(), 2);
    // Id 160 lies in the second batch of player 2.
    const NetworkViewID id{0, 160, NetworkViewID::kAllocated};
    NetworkView& owned = MakeView(b, "owned", id);
    NetworkView& onServer = MakeView(server, "onServer", id);
    const SystemAddress serverAddressBefore = server.GetServerAddress();
    s_Heard.clear();
    LogCapture log;
    server.SetDebugLevel(1);

    // "Accepted" from a player, then a batch offered as if the server were its client.
    SendBytes(a, {Mirel::Net::kIdConnectionAccepted});
    BitStream batch;
    batch.WriteUInt32(9);
    CallServer(a, "__RPCReceiveViewIDBatch", batch);
    ASSERT_TRUE(Flush(a, log));
    EXPECT_EQ(server.GetServerAddress(), serverAddressBefore);
    EXPECT_TRUE(server.GetViewIDAllocator().GetReceivedBatches().empty());
    EXPECT_EQ(server.GetOwner(id), 2);
    MoveTo(owned, 5.0f);
    s_Now += 1.0;
    ASSERT_TRUE(peers.RunUntil([&] { return X(onServer) == 5.0f; }));
}

TEST_F(NetworkHostileClientTest, APlayersForgedEventsRaiseNothingAndItStaysOnePlayer)
{
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    NetworkManager& server = peers.AddServer();
    NetworkManager& a = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return a.IsClient(); }));
    NetworkManager& b = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return b.IsClient() && server.GetPlayerCount() == 2; }));
    const NetworkViewID id{0, 160, NetworkViewID::kAllocated};
    NetworkView& owned = MakeView(b, "owned", id);
    NetworkView& onServer = MakeView(server, "onServer", id);
    const size_t connectionsBefore = server.GetPeer()->GetConnectionCount();
    s_Heard.clear();
    LogCapture log;

    // Every other event id, bare and behind a timestamp, from a player's connection.
    const uint8_t events[] = {15, 16, 17, 18, 19, 20, 21, 22, 23, 28, 69, 71, 73, 74};
    for (const uint8_t event : events)
    {
        SCOPED_TRACE(static_cast<int>(event));
        SendBytes(a, {event, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        SendBytes(a, {kNetworkMessageTimestamp, 1, 0, 0, 0, 0, 0, 0, 0, event, 1});
        ASSERT_TRUE(Flush(a, log));
        EXPECT_EQ(server.GetPlayerCount(), 2);
        EXPECT_TRUE(server.IsServer());
        EXPECT_EQ(server.GetPeer()->GetConnectionCount(), connectionsBefore);
    }
    EXPECT_EQ(CountHeard("OnFailedToConnect"), 0);
    EXPECT_EQ(CountHeard("OnPlayerDisconnected"), 0);

    // Still a player after a forged goodbye: a second join request makes no second player.
    BitStream again;
    WriteClientInitRequest(again);
    ASSERT_TRUE(a.GetPeer()->Send(again, Priority::kHigh, Reliability::kReliableOrdered, 0, a.GetServerAddress(), false));
    ASSERT_TRUE(Flush(a, log));
    EXPECT_EQ(server.GetPlayerCount(), 2);
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners().size(), 4u);
    EXPECT_EQ(CountHeard("OnPlayerConnected"), 0);

    // B's state still moves its view on the server.
    MoveTo(owned, 7.0f);
    s_Now += 1.0;
    ASSERT_TRUE(peers.RunUntil([&] { return X(onServer) == 7.0f; }));
    EXPECT_EQ(server.GetOwner(id), 2);
}

TEST_F(NetworkHostileClientTest, AStrangersDatagramIsNoConnectionEventForAClient)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    const SystemAddress serverAddress = client.GetServerAddress();
    Mirel::Net::Peer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, "127.0.0.1"));
    const uint16_t port = client.GetPeer()->GetBoundAddress().port;
    s_Heard.clear();
    LogCapture log;

    // The raw-datagram header and one event id: 4F FF 4D 6E 03 and the id.
    for (const uint8_t event : {Mirel::Net::kIdDisconnectionNotification, Mirel::Net::kIdConnectionLost,
                                Mirel::Net::kIdConnectionAccepted, Mirel::Net::kIdInvalidPassword,
                                Mirel::Net::kIdConnectionAttemptFailed, Mirel::Net::kIdPong})
    {
        SCOPED_TRACE(static_cast<int>(event));
        ASSERT_TRUE(stranger.SendRaw("127.0.0.1", port, &event, 1));
        const std::string line = "Unhandled message " + std::to_string(event);
        ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find(line) != std::string::npos; }));
        EXPECT_TRUE(client.IsClient());
        EXPECT_EQ(client.GetPlayerCount(), 1);
        EXPECT_EQ(client.GetServerAddress(), serverAddress);
    }
    EXPECT_TRUE(s_Heard.empty());
    EXPECT_EQ(server.GetPlayerCount(), 1);

    // Nor does a datagram's join request make the stranger a player of the server.
    BitStream join;
    WriteClientInitRequest(join);
    ASSERT_TRUE(stranger.SendRaw("127.0.0.1", peers.GetServerPort(), join.GetData(), join.GetNumberOfBytesUsed()));
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("Unhandled message 131") != std::string::npos; }));
    EXPECT_EQ(server.GetPlayerCount(), 1);
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners().size(), 2u);
}

// A datagram socket of the test's own on 127.0.0.1, for bytes no peer of ours would send.
class RawSocket
{
public:
    RawSocket()
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = inet_addr("127.0.0.1");
        if (m_Socket >= 0)
            bind(m_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    }
    ~RawSocket()
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool SendTo(uint16_t port, const std::vector<uint8_t>& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        to.sin_port = htons(port);
        return sendto(m_Socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
               static_cast<ssize_t>(bytes.size());
    }

private:
    int m_Socket = -1;
};

// A refused message is logged once per sender and kind within an interval, the rest counted: a
// stranger's datagrams and a player's messages of ids nobody handles.
TEST_F(NetworkHostileClientTest, RefusedMessagesAreLoggedOncePerSenderAndKindAnInterval)
{
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    s_Now = 1.0;
    NetworkManager& server = peers.AddServer();
    NetworkManager& a = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return a.IsClient(); }));
    NetworkManager& b = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return b.IsClient() && server.GetPlayerCount() == 2; }));
    const std::string fromA = " from " + server.GetPlayerAddress(a.GetPlayerID()).ToString();
    const std::string fromB = " from " + server.GetPlayerAddress(b.GetPlayerID()).ToString();
    LogCapture log;

    RawSocket stranger;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(stranger.SendTo(peers.GetServerPort(), {0x4F, 0xFF, 'M', 'n', 3, 200}));
    for (int i = 0; i < 1000; ++i)
    {
        SendBytes(a, {200});
        SendBytes(a, {201});
    }
    SendBytes(b, {200});
    ASSERT_TRUE(Flush(a, log));
    ASSERT_TRUE(Flush(b, log));
    peers.RunUntil([] { return false; }, 50);
    EXPECT_EQ(Count(log.Text(), "Unhandled message 200" + fromA), 1);
    EXPECT_EQ(Count(log.Text(), "Unhandled message 201" + fromA), 1);
    EXPECT_EQ(Count(log.Text(), "Unhandled message 200" + fromB), 1);
    // The stranger's: one line, whatever its port.
    EXPECT_EQ(Count(log.Text(), "Unhandled message 200 from "), 3);

    // Once the interval has passed, the counts.
    s_Now += NetworkManager::kRefusalLogInterval + 1.0;
    ASSERT_TRUE(peers.RunUntil([&] { return Count(log.Text(), "more refused messages of kind 20") >= 3; }));
    EXPECT_EQ(Count(log.Text(), "999 more refused messages of kind 200" + fromA), 1);
    EXPECT_EQ(Count(log.Text(), "999 more refused messages of kind 201" + fromA), 1);
    EXPECT_EQ(Count(log.Text(), "more refused messages of kind 200" + fromB), 0);
    // And the next refusal is logged again.
    SendBytes(a, {200});
    ASSERT_TRUE(Flush(a, log));
    EXPECT_EQ(Count(log.Text(), "Unhandled message 200" + fromA), 2);
}

// Senders past the table's size (datagrams from as many addresses as a stranger cares to name) are
// counted together: the log stays bounded whatever the senders.
TEST_F(NetworkHostileClientTest, RefusalsOfSendersPastTheTableAreCountedTogether)
{
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    s_Now = 1.0;
    peers.AddServer();
    LogCapture log;
    constexpr size_t extra = 6;
    std::vector<std::unique_ptr<RawSocket>> strangers;
    for (size_t i = 0; i < NetworkManager::kRefusalLogSenders + extra; ++i)
    {
        strangers.push_back(std::make_unique<RawSocket>());
        ASSERT_TRUE(strangers.back()->SendTo(peers.GetServerPort(), {0x4F, 0xFF, 'M', 'n', 3, 200}));
        // One at a time: the first ones fill the table, the later ones find it full.
        if (i < NetworkManager::kRefusalLogSenders)
            ASSERT_TRUE(peers.RunUntil([&] { return Count(log.Text(), "Unhandled message 200") == static_cast<int>(i + 1); }));
        else
            peers.RunUntil([] { return false; }, 50);
    }
    EXPECT_EQ(Count(log.Text(), "Unhandled message 200"), static_cast<int>(NetworkManager::kRefusalLogSenders));
    s_Now += NetworkManager::kRefusalLogInterval + 1.0;
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("refused messages from further senders") != std::string::npos; }));
    static_assert(extra == 6);
    EXPECT_NE(log.Text().find("6 refused messages from further senders"), std::string::npos);
}

// An internal connect takes the first pong that answers its pings: one from an address it never
// pinged is nobody's answer, and the client neither connects there nor hands over its password.
TEST_F(NetworkHostileClientTest, AnInternalConnectTakesNoPongFromAnAddressItDidNotPing)
{
    // A peer that takes no connections answers no ping.
    Mirel::Net::Peer silent;
    ASSERT_TRUE(silent.Startup(1, 0, "127.0.0.1"));
    NetworkManager& client = peers.AddIdle();
    ASSERT_TRUE(client.ConnectInternally({"127.0.0.1"}, silent.GetBoundAddress().port, "secret"));
    const uint16_t port = client.GetPeer()->GetBoundAddress().port;
    LogCapture log;

    // The datagram header, the pong kind and the eight bytes of a ping's time, then a raw datagram.
    RawSocket stranger;
    ASSERT_TRUE(stranger.SendTo(port, {0x4F, 0xFF, 'M', 'n', 2, 0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(stranger.SendTo(port, {0x4F, 0xFF, 'M', 'n', 3, 200}));
    ASSERT_TRUE(peers.RunUntil([&] {
        silent.Receive();
        return log.Text().find("Unhandled message 200") != std::string::npos;
    }));
    EXPECT_EQ(log.Text().find("Received pong"), std::string::npos);
    EXPECT_TRUE(client.IsInternalConnectPending());
    EXPECT_EQ(client.GetPeer()->GetConnectionCount(), 0u);
}

// A plain peer connected to the server that never asked to join.
bool ConnectStranger(NetworkPeers& peers, Mirel::Net::Peer& stranger)
{
    if (!stranger.Startup(1, 0, "127.0.0.1") || !stranger.Connect("127.0.0.1", peers.GetServerPort(), ""))
        return false;
    bool accepted = false;
    return peers.RunUntil(
        [&]
        {
            while (Mirel::Net::PacketPtr packet = stranger.Receive())
                accepted = accepted || packet->data[0] == Mirel::Net::kIdConnectionAccepted;
            return accepted;
        });
}

TEST_F(NetworkHostileClientTest, AOnePlayerCallIsRelayedOnlyForAPlayerOfAnEnabledGroup)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& target = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return target.IsClient(); }));
    NetworkView::RegisterRPCName("Whisper");
    int heard = 0;
    target.GetPeer()->RegisterRPC("Whisper", [&](Mirel::Net::RpcParameters&) { ++heard; });
    const NetworkViewID viewID{0, 3, NetworkViewID::kScene};
    MakeView(server, "onServer", viewID);
    BitStream call;
    WriteScriptRPCHeader(call, ScriptRPCHeader{viewID, 3, true, target.GetPlayerID()});
    call.WriteInt32(5);
    Mirel::Net::Peer stranger;
    ASSERT_TRUE(ConnectStranger(peers, stranger));
    const SystemAddress server127{inet_addr("127.0.0.1"), peers.GetServerPort()};
    LogCapture log;
    ASSERT_TRUE(stranger.RPC("Whisper", call, Priority::kHigh, Reliability::kReliableOrdered, 0, server127, false, nullptr));
    const uint8_t flush[] = {200};
    ASSERT_TRUE(stranger.Send(flush, sizeof(flush), Priority::kHigh, Reliability::kReliableOrdered, 0, server127, false));
    ASSERT_TRUE(peers.RunUntil(
        [&]
        {
            stranger.Receive();
            return log.Text().find("Unhandled message 200") != std::string::npos;
        }));
    peers.RunUntil([] { return false; }, 20);
    EXPECT_EQ(heard, 0);

    // A player's call for a view in a group the server takes nothing of is not relayed either.
    NetworkManager& caller = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return caller.IsClient() && server.GetPlayerCount() == 2; }));
    server.FindPlayer(caller.GetPlayerID())->receivingGroups = ~1u;
    CallServer(caller, "Whisper", call);
    ASSERT_TRUE(Flush(caller, log));
    peers.RunUntil([] { return false; }, 20);
    EXPECT_EQ(heard, 0);
    // With the group enabled it passes.
    server.FindPlayer(caller.GetPlayerID())->receivingGroups = ~0u;
    CallServer(caller, "Whisper", call);
    ASSERT_TRUE(peers.RunUntil([&] { return heard == 1; }));
}

// A player that stops taking what it is sent for a while (a level load) is not cut for what other
// players have the server relay to it: each sender's relayed calls count against its allowance, one
// player's and everyone's alike, and copies past the share waiting for the receiver are dropped.
TEST_F(NetworkHostileClientTest, RelayedCallsAreHeldToTheSendersAllowanceAndNeverCutTheReceiver)
{
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    s_Now = 1.0;
    NetworkManager& server = peers.AddServer();
    NetworkManager& target = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return target.IsClient(); }));
    const std::vector<NetworkManager*> senders = AddPlayers(5);
    NetworkView::RegisterRPCName("Shout");
    int heard = 0;
    target.GetPeer()->RegisterRPC("Shout", [&](Mirel::Net::RpcParameters&) { ++heard; });
    const NetworkViewID viewID{0, 3, NetworkViewID::kScene};
    MakeView(server, "onServer", viewID);
    // 16 KB calls: to the target alone, and to every player.
    const auto call = [&](const ScriptRPCHeader& header)
    {
        BitStream stream;
        WriteScriptRPCHeader(stream, header);
        for (int i = 0; i < 4096; ++i)
            stream.WriteInt32(i);
        return stream;
    };
    const BitStream toTarget = call(ScriptRPCHeader{viewID, 3, true, target.GetPlayerID()});
    const BitStream toEveryone = call(ScriptRPCHeader{viewID, 2, false, 0});
    int flushed = 0;
    server.GetPeer()->RegisterRPC("HostileFlush", [&](Mirel::Net::RpcParameters&) { ++flushed; });
    LogCapture log;

    // The senders' calls, 2.4 MB each, while the target takes nothing.
    for (size_t i = 0; i < senders.size(); ++i)
    {
        for (int n = 0; n < 150; ++n)
            CallServer(*senders[i], "Shout", i % 2 == 0 ? toTarget : toEveryone);
        CallServer(*senders[i], "HostileFlush", BitStream());
    }
    const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 10000;
    while (flushed < static_cast<int>(senders.size()) && Mirel::Net::Peer::GetTimeMs() < deadline)
    {
        server.NetworkUpdate();
        for (NetworkManager* sender : senders)
            sender->NetworkUpdate();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(flushed, static_cast<int>(senders.size()));
    const SystemAddress targetAddress = server.GetPlayerAddress(target.GetPlayerID());
    EXPECT_EQ(server.GetPlayerCount(), 6);
    EXPECT_LE(server.GetPeer()->GetQueuedBytes(targetAddress), NetworkManager::kRelayQueueShare);
    EXPECT_GE(Count(log.Text(), "the excess is refused"), 1);
    EXPECT_GE(Count(log.Text(), "which has not yet taken"), 1);

    // The target takes what waits for it and stays; a fair call later reaches it.
    ASSERT_TRUE(peers.RunUntil([&] { return server.GetPeer()->GetQueuedBytes(targetAddress) == 0; }));
    EXPECT_TRUE(target.IsClient());
    EXPECT_EQ(server.GetPlayerCount(), 6);
    const int before = heard;
    s_Now += 10.0;
    CallServer(*senders[0], "Shout", toTarget);
    ASSERT_TRUE(peers.RunUntil([&] { return heard == before + 1; }));
}

// A call to every player whose copies together pass the byte burst, each within the transport's
// message limit, is relayed when its sender's allowance is full; what it takes beyond is owed, so a
// flood of such calls stays within the allowance's rate.
TEST_F(NetworkHostileClientTest, ALoneCallLargerThanTheBurstIsRelayedOnAFullAllowance)
{
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    s_Now = 1.0;
    NetworkManager& server = peers.AddServer();
    const std::vector<NetworkManager*> clients = AddPlayers(4);
    NetworkView::RegisterRPCName("Shout");
    std::vector<int> heard(clients.size(), 0);
    for (size_t i = 1; i < clients.size(); ++i)
        clients[i]->GetPeer()->RegisterRPC("Shout", [&heard, i](Mirel::Net::RpcParameters&) { ++heard[i]; });
    const NetworkViewID viewID{0, 3, NetworkViewID::kScene};
    MakeView(server, "onServer", viewID);
    BitStream call;
    WriteScriptRPCHeader(call, ScriptRPCHeader{viewID, 2, false, 0});
    while (call.GetNumberOfBytesUsed() < 800003)
        call.WriteUInt8(7);
    const auto everyoneHeard = [&](int times)
    { return std::all_of(heard.begin() + 1, heard.end(), [times](int count) { return count == times; }); };
    LogCapture log;

    s_Now += 1000.0;
    CallServer(*clients[0], "Shout", call);
    ASSERT_TRUE(peers.RunUntil([&] { return everyoneHeard(1); }));
    EXPECT_EQ(Count(log.Text(), "the excess is refused"), 0);
    // Owed, the same call at once is refused; once the allowance is full again it passes.
    CallServer(*clients[0], "Shout", call);
    ASSERT_TRUE(Flush(*clients[0], log));
    EXPECT_EQ(Count(log.Text(), "the excess is refused"), 1);
    s_Now += 4.0;
    CallServer(*clients[0], "Shout", call);
    ASSERT_TRUE(Flush(*clients[0], log));
    s_Now += 2.0;
    CallServer(*clients[0], "Shout", call);
    ASSERT_TRUE(peers.RunUntil([&] { return everyoneHeard(2); }));
    peers.RunUntil([] { return false; }, 50);
    EXPECT_TRUE(everyoneHeard(2));
}

// Six players flood a receiver that takes what it is sent only every 200 ms: a seventh player's calls
// to it are not held behind their backlog, as the waiting copies are taken one sender at a time.
TEST_F(NetworkHostileClientTest, OneSendersBacklogDoesNotHoldBackAnothersCallsToTheSameReceiver)
{
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    s_Now = 1.0;
    NetworkManager& server = peers.AddServer();
    NetworkManager& target = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return target.IsClient(); }));
    const std::vector<NetworkManager*> senders = AddPlayers(7);
    NetworkManager& fair = *senders.back();
    NetworkView::RegisterRPCName("Shout");
    NetworkView::RegisterRPCName("Fair");
    int fairHeard = 0;
    target.GetPeer()->RegisterRPC("Shout", [](Mirel::Net::RpcParameters&) {});
    target.GetPeer()->RegisterRPC("Fair", [&](Mirel::Net::RpcParameters&) { ++fairHeard; });
    const NetworkViewID viewID{0, 3, NetworkViewID::kScene};
    MakeView(server, "onServer", viewID);
    BitStream flood;
    WriteScriptRPCHeader(flood, ScriptRPCHeader{viewID, 3, true, target.GetPlayerID()});
    for (int i = 0; i < 4096; ++i)
        flood.WriteInt32(i);
    BitStream fairCall;
    WriteScriptRPCHeader(fairCall, ScriptRPCHeader{viewID, 3, true, target.GetPlayerID()});
    fairCall.WriteInt32(1);
    LogCapture log;

    // 3 s of flood, each flooder past its allowance; the fair player calls every 150 ms.
    const uint64_t start = Mirel::Net::Peer::GetTimeMs();
    uint64_t floodedAt = 0;
    uint64_t calledAt = 0;
    uint64_t servicedAt = 0;
    int fairSent = 0;
    for (uint64_t now = start; now < start + 3000; now = Mirel::Net::Peer::GetTimeMs())
    {
        s_Now = 1.0 + static_cast<double>(now - start) / 1000.0;
        if (now >= floodedAt + 50)
        {
            floodedAt = now;
            for (size_t i = 0; i + 1 < senders.size(); ++i)
            {
                CallServer(*senders[i], "Shout", flood);
                CallServer(*senders[i], "Shout", flood);
            }
        }
        if (now >= calledAt + 150)
        {
            calledAt = now;
            CallServer(fair, "Fair", fairCall);
            ++fairSent;
        }
        server.NetworkUpdate();
        for (NetworkManager* sender : senders)
            sender->NetworkUpdate();
        if (now >= servicedAt + 200)
        {
            servicedAt = now;
            target.NetworkUpdate();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Most arrived during the flood, and the rest well before the flooders' backlog has drained
    // (4 MiB, some 10 s at the target's pace); the target stayed.
    EXPECT_GE(fairHeard, fairSent / 2) << fairSent;
    EXPECT_GE(Count(log.Text(), "which has not yet taken"), 1);
    const uint64_t end = Mirel::Net::Peer::GetTimeMs() + 2000;
    for (uint64_t now = servicedAt; fairHeard < fairSent && now < end; now = Mirel::Net::Peer::GetTimeMs())
    {
        server.NetworkUpdate();
        if (now >= servicedAt + 200)
        {
            servicedAt = now;
            target.NetworkUpdate();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(fairHeard, fairSent);
    EXPECT_EQ(server.GetPlayerCount(), 8);
}

TEST_F(NetworkHostileClientTest, AScriptMethodCannotTakeTheNameOfAnEngineCall)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& owner = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return owner.IsClient(); }));
    NetworkManager& other = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return other.IsClient() && server.GetPlayerCount() == 2; }));
    LogCapture log;
    for (const char* name : {"__RPCNetworkDestroy", "__RPCNetworkInstantiate", "__RPCAnything"})
    {
        NetworkView::RegisterRPCName(name);
        EXPECT_NE(log.Text().find(std::string("The RPC name '") + name + "' is reserved"), std::string::npos);
        for (const core::string& known : NetworkView::GetRPCNames())
            EXPECT_NE(std::string(known.c_str()), name);
    }
    EXPECT_FALSE(server.GetPeer()->IsRPCRegistered("__RPCAnything"));

    // The engine's destroy still checks its owner: player 2 may not destroy player 1's view.
    const NetworkViewID id{0, 60, NetworkViewID::kAllocated};
    MakeView(server, "onServer", id);
    BitStream destroy;
    NetworkViewID::Write(id, destroy);
    CallServer(other, "__RPCNetworkDestroy", destroy);
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("Network.Destroy from player 2") != std::string::npos; }));
    EXPECT_NE(log.Text().find("which it does not own, was refused"), std::string::npos);
}

// A client destroys a view only when its own server says so: another connection of its peer (here
// the facilitator's) is no player of its game.
TEST_F(NetworkHostileClientTest, AClientTakesADestroyOnlyFromItsServer)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    Mirel::Net::Peer facilitator;
    ASSERT_TRUE(facilitator.Startup(1, 0, "127.0.0.1"));
    facilitator.SetMaximumIncomingConnections(1);
    const uint16_t facilitatorPort = facilitator.GetBoundAddress().port;
    client.SetFacilitatorAddress(SystemAddress{inet_addr("127.0.0.1"), facilitatorPort});
    ASSERT_TRUE(client.GetPeer()->Connect("127.0.0.1", facilitatorPort, ""));
    SystemAddress clientAddress;
    ASSERT_TRUE(peers.RunUntil([&] {
        while (Mirel::Net::PacketPtr packet = facilitator.Receive())
        {
            if (packet->data[0] == Mirel::Net::kIdNewIncomingConnection)
                clientAddress = packet->systemAddress;
        }
        return !clientAddress.IsUnassigned();
    }));
    const NetworkViewID id{0, 3, NetworkViewID::kScene};
    NetworkView& view = MakeView(client, "onClient", id);
    const auto listed = [&] {
        const std::vector<NetworkView*>& views = client.GetSynchronizedViews();
        return std::find(views.begin(), views.end(), &view) != views.end();
    };
    BitStream destroy;
    NetworkViewID::Write(id, destroy);
    LogCapture log;

    ASSERT_TRUE(facilitator.RPC("__RPCNetworkDestroy", destroy, Priority::kHigh, Reliability::kReliableOrdered, 0,
                                clientAddress, false, nullptr));
    const uint8_t flush[] = {200};
    ASSERT_TRUE(facilitator.Send(flush, sizeof(flush), Priority::kHigh, Reliability::kReliableOrdered, 0, clientAddress,
                                 false));
    ASSERT_TRUE(peers.RunUntil([&] {
        facilitator.Receive();
        return log.Text().find("Unhandled message 200") != std::string::npos;
    }));
    EXPECT_TRUE(listed());

    // The server's destroy still takes the view.
    ASSERT_TRUE(server.GetPeer()->RPC("__RPCNetworkDestroy", destroy, Priority::kHigh, Reliability::kReliableOrdered, 0,
                                      server.GetPlayerAddress(client.GetPlayerID()), false, nullptr));
    ASSERT_TRUE(peers.RunUntil([&] { return !listed(); }));
}

// A server hands a client a batch only as the answer to its request: one nobody asked for is
// neither kept nor counted, however many come.
TEST_F(NetworkHostileClientTest, AClientKeepsOnlyTheViewIDBatchesItAskedFor)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    const std::vector<uint32_t> first = client.GetViewIDAllocator().GetReceivedBatches();
    const SystemAddress clientAddress = server.GetPlayerAddress(client.GetPlayerID());
    const auto offer = [&](uint32_t index) {
        BitStream batch;
        batch.WriteUInt32(index);
        ASSERT_TRUE(server.GetPeer()->RPC("__RPCReceiveViewIDBatch", batch, Priority::kHigh,
                                          Reliability::kReliableOrdered, 0, clientAddress, false, nullptr));
    };
    LogCapture log;
    for (uint32_t index = 100; index < 110; ++index)
        offer(index);
    ASSERT_TRUE(peers.RunUntil([&] { return Count(log.Text(), "Failed receiving RPC batch index") == 10; }));
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches(), first);

    // Asked for one, it takes one.
    client.GetViewIDAllocator().SetBatchesRequested(1);
    offer(7);
    offer(8);
    ASSERT_TRUE(peers.RunUntil([&] { return Count(log.Text(), "Failed receiving RPC batch index") == 11; }));
    std::vector<uint32_t> expected = first;
    expected.push_back(7);
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches(), expected);
    EXPECT_EQ(client.GetViewIDAllocator().GetBatchesRequested(), 0u);
}

// A client's costly requests: instantiations (each kept for later joiners) and view-id batches.
class NetworkHostileRequestTest : public NetworkHostileClientTest
{
protected:
    void SetUp() override
    {
        NetworkHostileClientTest::SetUp();
        NetworkManager::SetRealtimeSourceForTesting(&TestClock);
        s_Now = 1.0;
        // A prefab with one view, in no manager's lists; the clones' views register with the server.
        m_Prefab = &CreateGameObject("prefab", "Transform", "NetworkView", nullptr);
        m_Guid.data[0] = 7;
    }
    void TearDown() override
    {
        for (NetworkManager* manager : m_Managers)
        {
            for (NetworkView* view : std::vector<NetworkView*>(manager->GetAllViews()))
                DestroyObjectHighLevel(&view->GetGameObject());
        }
        DestroyObjectHighLevel(m_Prefab);
        NetworkHostileClientTest::TearDown();
    }

    void Join()
    {
        m_Server = &peers.AddServer();
        m_Client = &peers.AddClient();
        m_Managers = {m_Server, m_Client};
        for (NetworkManager* manager : m_Managers)
            manager->GetAssetToPrefab()[m_Guid] = PPtr<GameObject>(m_Prefab->GetInstanceID());
        ASSERT_TRUE(peers.RunUntil([&] { return m_Client->IsClient(); }));
    }

    // An instantiation that hands out no view ids, and a request for one more batch.
    void Instantiate()
    {
        InstantiateRPCArguments call;
        call.prefabGuid[0] = 7;
        BitStream parameters;
        WriteInstantiateRPC(parameters, call);
        CallServer(*m_Client, "__RPCNetworkInstantiate", parameters);
    }
    void RequestBatch() { CallServer(*m_Client, "__RPCRequestViewIDBatch", BitStream()); }

    // Another client, with the prefab.
    NetworkManager& JoinAnother()
    {
        NetworkManager& client = peers.AddClient();
        m_Managers.push_back(&client);
        client.GetAssetToPrefab()[m_Guid] = PPtr<GameObject>(m_Prefab->GetInstanceID());
        EXPECT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
        return client;
    }

    // The client's n-th view id of its first batch, and an instantiation that hands it out.
    static NetworkViewID OwnID(NetworkManager& client, uint32_t n)
    {
        const NetworkViewIDAllocator& ids = client.GetViewIDAllocator();
        return NetworkViewID{0, ids.GetReceivedBatches().front() * ids.GetBatchSize() + n, NetworkViewID::kAllocated};
    }
    static void InstantiateAs(NetworkManager& client, const NetworkViewID& viewID)
    {
        InstantiateRPCArguments call;
        call.prefabGuid[0] = 7;
        call.viewIDs.push_back(viewID);
        BitStream parameters;
        WriteInstantiateRPC(parameters, call);
        CallServer(client, "__RPCNetworkInstantiate", parameters);
    }
    static void Destroy(NetworkManager& client, const NetworkViewID& viewID)
    {
        BitStream parameters;
        NetworkViewID::Write(viewID, parameters);
        CallServer(client, "__RPCNetworkDestroy", parameters);
    }

    // The views a manager holds that are not being destroyed (a script's destroy disables them at once).
    static int Live(const NetworkManager& manager)
    {
        const std::vector<NetworkView*>& views = manager.GetAllViews();
        return static_cast<int>(std::count_if(views.begin(), views.end(), [](const NetworkView* view) { return view->GetEnabled(); }));
    }
    static NetworkView* ViewOf(const NetworkManager& manager, const NetworkViewID& viewID)
    {
        for (NetworkView* view : manager.GetAllViews())
        {
            if (view->GetViewID() == viewID && view->GetEnabled())
                return view;
        }
        return nullptr;
    }

    // Frames of every manager but the stalled one (a player that takes nothing meanwhile).
    template <class Predicate>
    bool RunWithout(const NetworkManager& stalled, Predicate done)
    {
        const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 10000;
        while (Mirel::Net::Peer::GetTimeMs() < deadline)
        {
            for (NetworkManager* manager : m_Managers)
            {
                if (manager != &stalled)
                    manager->NetworkUpdate();
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    uint32_t Batches() const
    {
        uint32_t count = 0;
        for (const int32_t owner : m_Server->GetViewIDAllocator().GetBatchOwners())
            count += owner == 1 ? 1 : 0;
        return count;
    }

    GameObject* m_Prefab = nullptr;
    GUID m_Guid;
    NetworkManager* m_Server = nullptr;
    NetworkManager* m_Client = nullptr;
    std::vector<NetworkManager*> m_Managers;
};

TEST_F(NetworkHostileRequestTest, AFloodOfInstantiationsAndBatchRequestsIsHeldToTheRate)
{
    Join();
    LogCapture log;
    for (int i = 0; i < 10000; ++i)
    {
        Instantiate();
        RequestBatch();
    }
    ASSERT_TRUE(Flush(*m_Client, log));
    // One allowance of 100 at once for both, whatever came: the buffer, the batches and the objects
    // (one view each) stay within it.
    const size_t admitted = m_Server->GetRPCBuffer().size() + (Batches() - 2);
    EXPECT_LE(admitted, 100u);
    EXPECT_GE(admitted, 99u);
    EXPECT_LE(m_Server->GetAllViews().size(), 100u);
    EXPECT_EQ(Count(log.Text(), "the excess is refused"), 1);
}

TEST_F(NetworkHostileRequestTest, APlayersBufferBatchesAndObjectsStayWithinTheirLimits)
{
    Join();
    LogCapture log;
    // Rounds a second of realtime apart stay within the rate: 10 batches and 40 instantiations each.
    const auto round = [&](int instantiations, int batches)
    {
        s_Now += 2.0;
        for (int i = 0; i < batches; ++i)
            RequestBatch();
        for (int i = 0; i < instantiations; ++i)
            Instantiate();
        return Flush(*m_Client, log);
    };
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(round(40, 10));
    EXPECT_EQ(Batches(), NetworkManager::kMaxViewIDBatchesPerPlayer);
    EXPECT_EQ(m_Server->GetBufferUsage(1).calls, NetworkManager::kMaxBufferedCallsPerPlayer);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), NetworkManager::kMaxBufferedCallsPerPlayer);
    EXPECT_EQ(Count(log.Text(), "view ID batches, as many as a player may"), 1);
    EXPECT_EQ(Count(log.Text(), "as many calls in the RPC buffer as it may keep"), 1);
    EXPECT_EQ(Count(log.Text(), "the excess is refused"), 0);

    // Pruned of its calls, the player may make more, until its live objects reach their limit.
    m_Client->RemoveRPCs(-1, NetworkViewID{}, ~0u);
    for (int i = 0; i < 14; ++i)
    {
        ASSERT_TRUE(round(40, 0));
        m_Client->RemoveRPCs(-1, NetworkViewID{}, ~0u);
    }
    ASSERT_TRUE(Flush(*m_Client, log));
    EXPECT_EQ(m_Server->CountInstantiatedObjects(1), NetworkManager::kMaxInstantiatedObjectsPerPlayer);
    EXPECT_EQ(Count(log.Text(), "live objects by Network.Instantiate as it may"), 1);
    EXPECT_TRUE(m_Server->GetRPCBuffer().empty());
    EXPECT_EQ(m_Server->GetBufferedBytes(), 0u);
}

// What a player made goes with it when it leaves: one that joins, fills its share of calls, objects
// and view-id batches and leaves, ten times over, leaves a newcomer its own share and the player who
// stayed what it made.
TEST_F(NetworkHostileRequestTest, APlayerWhoLeavesTakesItsCallsObjectsAndBatchesWithIt)
{
    Join();
    NetworkView::RegisterRPCName("Note");
    const NetworkViewID shared{0, 3, NetworkViewID::kScene};
    MakeView(*m_Server, "shared", shared);
    // The fixture destroys every view of its managers itself.
    m_Objects.pop_back();
    const auto buffer = [&](NetworkManager& client)
    {
        BitStream call;
        WriteScriptRPCHeader(call, ScriptRPCHeader{shared, 4, false, 0});
        call.WriteInt32(1);
        CallServer(client, "Note", call);
    };
    LogCapture log;
    // A player who stays throughout, with a buffered call and an object of its own.
    NetworkManager& stays = *m_Client;
    const int staying = stays.GetPlayerID();
    Instantiate();
    buffer(stays);
    ASSERT_TRUE(Flush(stays, log));
    const size_t ownBatches = m_Server->GetViewIDAllocator().GetBatchesHandedOut();
    const uint32_t burst = static_cast<uint32_t>(NetworkManager::kRequestBurst);

    for (int join = 0; join < 10; ++join)
    {
        SCOPED_TRACE(join);
        m_Client = &peers.AddClient();
        m_Managers.push_back(m_Client);
        m_Client->GetAssetToPrefab()[m_Guid] = PPtr<GameObject>(m_Prefab->GetInstanceID());
        ASSERT_TRUE(peers.RunUntil([&] { return m_Client->IsClient(); }));
        const int index = m_Client->GetPlayerID();
        // Objects to its limit, in rounds of the whole allowance pruned of their calls.
        for (size_t made = 0; made < NetworkManager::kMaxInstantiatedObjectsPerPlayer; made += burst)
        {
            s_Now += 2.0;
            for (uint32_t i = 0; i < burst; ++i)
                Instantiate();
            ASSERT_TRUE(Flush(*m_Client, log));
            m_Client->RemoveRPCs(-1, NetworkViewID{}, ~0u);
        }
        // Then calls to its limit, and batches to theirs.
        for (uint32_t calls = 0; calls < NetworkManager::kMaxBufferedCallsPerPlayer; calls += burst)
        {
            s_Now += 2.0;
            for (uint32_t i = 0; i < burst; ++i)
                buffer(*m_Client);
            ASSERT_TRUE(Flush(*m_Client, log));
        }
        s_Now += 2.0;
        for (uint32_t i = 0; i < NetworkManager::kMaxViewIDBatchesPerPlayer; ++i)
            RequestBatch();
        ASSERT_TRUE(Flush(*m_Client, log));
        ASSERT_EQ(m_Server->CountInstantiatedObjects(index), NetworkManager::kMaxInstantiatedObjectsPerPlayer);
        ASSERT_EQ(m_Server->GetBufferUsage(index).calls, NetworkManager::kMaxBufferedCallsPerPlayer);
        m_Client->Disconnect(0);
        ASSERT_TRUE(peers.RunUntil([&] { return m_Server->GetPlayerCount() == 1; }));
        EXPECT_EQ(m_Server->CountInstantiatedObjects(index), 0u);
        EXPECT_EQ(m_Server->GetBufferUsage(index).calls, 0u);
        EXPECT_EQ(m_Server->GetViewIDAllocator().GetBatchesHandedOut(), ownBatches);
        // The player who stays is told of the first leaver's objects and their destruction; the
        // later ones' are not sent to it, to keep the test short.
        m_Server->FindPlayer(staying)->sendingGroups = 0;
    }
    m_Server->FindPlayer(staying)->sendingGroups = ~0u;

    // A newcomer buffers a call and instantiates; the player who stayed keeps what it made.
    m_Client = &peers.AddClient();
    m_Managers.push_back(m_Client);
    m_Client->GetAssetToPrefab()[m_Guid] = PPtr<GameObject>(m_Prefab->GetInstanceID());
    ASSERT_TRUE(peers.RunUntil([&] { return m_Client->IsClient(); }));
    s_Now += 2.0;
    buffer(*m_Client);
    Instantiate();
    ASSERT_TRUE(Flush(*m_Client, log));
    const int newcomer = m_Client->GetPlayerID();
    EXPECT_EQ(m_Server->GetBufferUsage(newcomer).calls, 2u);
    EXPECT_EQ(m_Server->CountInstantiatedObjects(newcomer), 1u);
    EXPECT_EQ(m_Server->GetBufferUsage(staying).calls, 2u);
    EXPECT_EQ(m_Server->CountInstantiatedObjects(staying), 1u);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 4u);
    EXPECT_LE(m_Server->GetViewIDAllocator().GetBatchOwners().size(), ownBatches + NetworkManager::kMaxViewIDBatchesPerPlayer);
    // The player who stayed was told of every object the others made, and of its destruction (a
    // script's destroy: disabled now, gone at the end of the frame).
    const auto standing = [&]
    {
        const std::vector<NetworkView*>& views = stays.GetAllViews();
        return std::count_if(views.begin(), views.end(), [](const NetworkView* view) { return view->GetEnabled(); });
    };
    EXPECT_TRUE(peers.RunUntil([&] { return standing() == 1; })) << standing();
}

// A player far behind on what the server relays it (a level load, its join's replay) still gets
// every object made or destroyed meanwhile, and one sender's call and destroy reach it in order.
TEST_F(NetworkHostileRequestTest, APlayerBehindOnRelayedCallsStillGetsEveryObjectMadeOrDestroyed)
{
    Join();
    NetworkManager& maker = *m_Client;
    NetworkManager& slow = JoinAnother();
    const int slowIndex = slow.GetPlayerID();
    NetworkView::RegisterRPCName("Note");
    NetworkView::RegisterRPCName("Mark");
    slow.GetPeer()->RegisterRPC("Note", [](Mirel::Net::RpcParameters&) {});
    // Whether the maker's object was there when each of its marks arrived.
    std::vector<bool> marks;
    slow.GetPeer()->RegisterRPC("Mark", [&](Mirel::Net::RpcParameters&) { marks.push_back(Live(slow) == 1); });
    BitStream note;
    for (int i = 0; i < 4096; ++i)
        note.WriteInt32(i);
    BitStream small;
    small.WriteInt32(1);
    // 320 calls of 16 KB for the slow player, and small ones to fill what room they leave; it takes
    // nothing until the next change is on the server.
    const auto fallBehind = [&]
    {
        for (int i = 0; i < 320; ++i)
            m_Server->RelayRPCToPlayer("Note", note, slowIndex);
        for (int i = 0; i < 2000; ++i)
            m_Server->RelayRPCToPlayer("Note", small, slowIndex);
    };
    LogCapture log;

    fallBehind();
    const NetworkViewID first = OwnID(maker, 0);
    InstantiateAs(maker, first);
    ASSERT_TRUE(RunWithout(slow, [&] { return Live(*m_Server) == 1; }));
    EXPECT_TRUE(peers.RunUntil([&] { return Live(slow) == 1; })) << Live(slow);

    fallBehind();
    BitStream mark;
    WriteScriptRPCHeader(mark, ScriptRPCHeader{first, 3, true, slowIndex});
    CallServer(maker, "Mark", mark);
    Destroy(maker, first);
    ASSERT_TRUE(RunWithout(slow, [&] { return Live(*m_Server) == 0; }));
    EXPECT_TRUE(peers.RunUntil([&] { return Live(slow) == 0; })) << Live(slow);
    EXPECT_EQ(marks, std::vector<bool>{true});

    // The objects of a player who leaves go from the slow player too.
    InstantiateAs(maker, OwnID(maker, 1));
    ASSERT_TRUE(peers.RunUntil([&] { return Live(slow) == 1; }));
    fallBehind();
    maker.Disconnect(0);
    ASSERT_TRUE(RunWithout(slow, [&] { return m_Server->GetPlayerCount() == 1 && Live(*m_Server) == 0; }));
    EXPECT_TRUE(peers.RunUntil([&] { return Live(slow) == 0; })) << Live(slow);
    EXPECT_TRUE(slow.IsClient());
}

// A destroy removes what every player holds: past its owner's relay allowance it still runs on the
// server and reaches the others (the allowance owes it).
TEST_F(NetworkHostileRequestTest, ADestroyPastItsOwnersRelayAllowanceStillRunsEverywhere)
{
    Join();
    NetworkManager& maker = *m_Client;
    NetworkManager& other = JoinAnother();
    NetworkView::RegisterRPCName("Note");
    const NetworkViewID shared{0, 3, NetworkViewID::kScene};
    MakeView(*m_Server, "shared", shared);
    // The fixture destroys every view of its managers itself.
    m_Objects.pop_back();
    const NetworkViewID made = OwnID(maker, 0);
    InstantiateAs(maker, made);
    ASSERT_TRUE(peers.RunUntil([&] { return Live(other) == 1; }));
    LogCapture log;
    BitStream call;
    WriteScriptRPCHeader(call, ScriptRPCHeader{shared, 1, false, 0});
    call.WriteInt32(1);
    for (int i = 0; i < 250; ++i)
        CallServer(maker, "Note", call);
    Destroy(maker, made);
    ASSERT_TRUE(Flush(maker, log));
    EXPECT_EQ(Count(log.Text(), "the excess is refused"), 1);
    EXPECT_EQ(ViewOf(*m_Server, made), nullptr);
    EXPECT_TRUE(peers.RunUntil([&] { return Live(other) == 0; }));
}

// A player who leaves takes the objects its instantiations made, but not one whose view it handed
// to another player, nor the objects above such a view.
TEST_F(NetworkHostileRequestTest, APlayerWhoLeavesTakesOnlyTheObjectsItStillOwns)
{
    Join();
    NetworkManager& maker = *m_Client;
    NetworkManager& stays = JoinAnother();
    const NetworkViewID kept = OwnID(maker, 0);
    const NetworkViewID handed = OwnID(maker, 1);
    InstantiateAs(maker, kept);
    InstantiateAs(maker, handed);
    ASSERT_TRUE(peers.RunUntil([&] { return Live(stays) == 2 && Live(*m_Server) == 2; }));
    // Every peer gives the second object's view an id of the player who stays.
    const NetworkViewID given = OwnID(stays, 0);
    for (NetworkManager* manager : {m_Server, &stays})
    {
        NetworkView* view = ViewOf(*manager, handed);
        ASSERT_NE(view, nullptr);
        view->SetViewID(given);
    }
    maker.Disconnect(0);
    ASSERT_TRUE(peers.RunUntil([&] { return m_Server->GetPlayerCount() == 1; }));
    peers.RunUntil([] { return false; }, 200);
    for (NetworkManager* manager : {m_Server, &stays})
    {
        EXPECT_EQ(Live(*manager), 1);
        EXPECT_EQ(ViewOf(*manager, kept), nullptr);
        EXPECT_NE(ViewOf(*manager, given), nullptr);
    }
}

// A state message as an owner sends it, its values written by the caller.
template <class Write>
BitStream StateMessage(const NetworkViewID& viewID, Write write)
{
    BitStream stream;
    StateMessageHeader header;
    header.id = kNetworkMessageStateInitial;
    header.viewID = viewID;
    WriteStateMessageHeader(stream, header, false);
    NetworkStatePacker packer(stream, false);
    write(packer);
    return stream;
}

bool IsFinite(const Vector3f& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

TEST_F(NetworkHostileClientTest, AnOwnersBrokenStateLeavesTheBodiesAndTransformsAsTheyWere)
{
    auto* physicsManager = static_cast<PhysicsManager*>(
        ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, physicsManager);
    physicsManager->InitializeAfterLoad(0);
    PhysicsModule physics;
    IPhysics* published = GetPhysicsModule();
    SetPhysicsModule(&physics);

    NetworkManager& server = peers.AddServer();
    NetworkManager& owner = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return owner.IsClient(); }));
    // A body the owner keeps in step, resting on another one that nobody sends.
    const NetworkViewID bodyID{0, 60, NetworkViewID::kAllocated};
    NetworkView& sent = MakeView(server, "sent", bodyID);
    sent.SetStateSynchronization(NetworkView::kUnreliable);
    AddComponentByName(sent.GetGameObject(), "BoxCollider");
    sent.SetObserved(AddComponentByName(sent.GetGameObject(), "Rigidbody"));
    GameObject& below = CreateGameObject("below", "Transform", "BoxCollider", "Rigidbody", nullptr);
    m_Objects.push_back(&below);
    below.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -0.9f, 0.0f));
    auto& body = static_cast<Rigidbody&>(*sent.GetObserved());
    auto& other = *below.QueryComponent<Rigidbody>();
    const NetworkViewID transformID{0, 61, NetworkViewID::kAllocated};
    NetworkView& moved = MakeView(server, "moved", transformID);
    moved.SetStateSynchronization(NetworkView::kUnreliable);
    Transform& transform = *moved.GetGameObject().QueryComponent<Transform>();
    transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    LogCapture log;

    const float nan = std::nanf("");
    const auto sendBody = [&](const Vector3f& position, const Quaternionf& rotation, const Vector3f& velocity)
    {
        return StateMessage(bodyID,
                            [&](NetworkStatePacker& packer)
                            {
                                Vector3f p = position, v = velocity, w(0.0f, 0.0f, 0.0f);
                                Quaternionf r = rotation;
                                packer.SerializeVector3(p, -1.0f);
                                packer.SerializeQuaternion(r, -1.0f);
                                packer.SerializeVector3(v, -1.0f);
                                packer.SerializeVector3(w, -1.0f);
                            });
    };
    const auto sendTransform = [&](const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        return StateMessage(transformID,
                            [&](NetworkStatePacker& packer)
                            {
                                Vector3f p = position, s = scale;
                                Quaternionf r = rotation;
                                packer.SerializeVector3(p, -1.0f);
                                packer.SerializeQuaternion(r, -1.0f);
                                packer.SerializeVector3(s, -1.0f);
                            });
    };
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    const Vector3f one(1.0f, 1.0f, 1.0f);
    const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
    const BitStream broken[] = {
        sendBody(zero, identity, Vector3f(nan, 0.0f, 0.0f)),
        sendBody(zero, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), zero),
        sendBody(Vector3f(0.0f, INFINITY, 0.0f), identity, zero),
        sendTransform(Vector3f(nan, 0.0f, 0.0f), identity, one),
        sendTransform(zero, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), one),
        sendTransform(zero, identity, Vector3f(1.0f, 0.0f, 1.0f)),
        sendTransform(zero, identity, Vector3f(1.0f, nan, 1.0f)),
    };
    for (const BitStream& message : broken)
    {
        ASSERT_TRUE(owner.GetPeer()->Send(message, Priority::kHigh, Reliability::kReliableOrdered, 0,
                                          owner.GetServerAddress(), false));
    }
    ASSERT_TRUE(Flush(owner, log));
    // One line for the owner's seven: refusals are logged once per sender and kind an interval.
    EXPECT_EQ(Count(log.Text(), "it was ignored"), 1);
    for (int step = 0; step < 10; ++step)
        physicsManager->FixedUpdate();
    for (Rigidbody* each : {&body, &other})
    {
        EXPECT_TRUE(IsFinite(each->GetPosition()));
        EXPECT_TRUE(IsFinite(each->GetVelocity()));
        EXPECT_TRUE(IsFinite(each->GetAngularVelocity()));
    }
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(transform.GetLocalScale(), one);

    // Fair values still move the transform.
    const BitStream fair = sendTransform(Vector3f(4.0f, 0.0f, 0.0f), identity, one);
    ASSERT_TRUE(owner.GetPeer()->Send(fair, Priority::kHigh, Reliability::kReliableOrdered, 0, owner.GetServerAddress(),
                                      false));
    ASSERT_TRUE(peers.RunUntil([&] { return transform.GetLocalPosition().x == 4.0f; }));

    for (GameObject* object : m_Objects)
        DestroyObjectHighLevel(object);
    m_Objects.clear();
    SetPhysicsModule(published);
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(physicsManager);
}

// Animation states as the provider hands them over, and the ones a read gave it.
class RecordingAnimationStates final : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Animation&) override { return 2; }
    void WriteStates(Animation&, AnimationStateNetworkRecord* records, int32_t count) override
    {
        for (int32_t i = 0; i < count; ++i)
            records[i] = AnimationStateNetworkRecord{true, 0.5f, 1.0f};
    }
    void ReadStates(Animation&, const AnimationStateNetworkRecord* records, int32_t count) override
    {
        read.assign(records, records + count);
        ++reads;
    }

    std::vector<AnimationStateNetworkRecord> read;
    int reads = 0;
};

TEST_F(NetworkHostileClientTest, AnOwnersAnimationStateThatIsNotFiniteIsIgnored)
{
    RecordingAnimationStates states;
    IAnimationStateNetworkProvider* published = GetAnimationStateNetworkProvider();
    SetAnimationStateNetworkProvider(&states);
    NetworkManager& server = peers.AddServer();
    NetworkManager& owner = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return owner.IsClient(); }));
    const NetworkViewID id{0, 60, NetworkViewID::kAllocated};
    NetworkView& view = MakeView(server, "animated", id);
    view.SetStateSynchronization(NetworkView::kUnreliable);
    view.SetObserved(AddComponentByName(view.GetGameObject(), "Animation"));
    ASSERT_NE(view.GetObserved(), nullptr);
    const auto send = [&](float weight, float time)
    {
        const BitStream message = StateMessage(id,
                                               [&](NetworkStatePacker& packer)
                                               {
                                                   for (int i = 0; i < 2; ++i)
                                                   {
                                                       bool enabled = true;
                                                       float w = i == 1 ? weight : 0.25f, t = i == 1 ? time : 2.0f;
                                                       packer.SerializeBool(enabled);
                                                       packer.SerializeFloat(w, -1.0f);
                                                       packer.SerializeFloat(t, -1.0f);
                                                   }
                                               });
        ASSERT_TRUE(owner.GetPeer()->Send(message, Priority::kHigh, Reliability::kReliableOrdered, 0,
                                          owner.GetServerAddress(), false));
    };
    LogCapture log;
    const float nan = std::nanf("");
    for (const auto& [weight, time] : {std::pair{nan, 1.0f}, {0.5f, INFINITY}, {-INFINITY, nan}})
        send(weight, time);
    ASSERT_TRUE(Flush(owner, log));
    EXPECT_EQ(states.reads, 0);
    EXPECT_NE(log.Text().find("Received animation state for 'animated'"), std::string::npos);

    // Fair values reach the states.
    send(0.75f, 3.0f);
    ASSERT_TRUE(peers.RunUntil([&] { return states.reads == 1; }));
    ASSERT_EQ(states.read.size(), 2u);
    EXPECT_EQ(states.read[1].weight, 0.75f);
    EXPECT_EQ(states.read[1].time, 3.0f);
    SetAnimationStateNetworkProvider(published);
}

TEST_F(NetworkHostileClientTest, AnInstantiationAtABrokenPlaceIsRefused)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    GameObject& prefab = CreateGameObject("prefab", "Transform", "NetworkView", nullptr);
    GUID guid;
    guid.data[0] = 3;
    server.GetAssetToPrefab()[guid] = PPtr<GameObject>(prefab.GetInstanceID());
    LogCapture log;
    for (const int broken : {0, 1, 2})
    {
        InstantiateRPCArguments call;
        call.prefabGuid[0] = 3;
        call.viewIDs = {NetworkViewID{0, 60, NetworkViewID::kAllocated}};
        if (broken == 0)
            call.position[1] = std::nanf("");
        else if (broken == 1)
            call.rotation[3] = 0.0f;
        else
            call.rotation[0] = INFINITY;
        BitStream parameters;
        WriteInstantiateRPC(parameters, call);
        CallServer(client, "__RPCNetworkInstantiate", parameters);
    }
    ASSERT_TRUE(Flush(client, log));
    EXPECT_EQ(Count(log.Text(), "was refused"), 1);
    EXPECT_TRUE(server.GetAllViews().empty());
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    DestroyObjectHighLevel(&prefab);
}
} // namespace
