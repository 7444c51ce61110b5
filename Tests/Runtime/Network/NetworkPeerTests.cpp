// Engine peers of the legacy networking in one process on 127.0.0.1: each frame services every
// manager, in loops bounded by frames and a ten-second deadline.
#include "Platform/Net/Peer.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/AnotherProcess.h"
#include "Tests/Runtime/Network/NetworkPeers.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Mirel::Net::BitStream;
using Mirel::Net::RpcParameters;
using Mirel::Net::SystemAddress;

// Message name and int argument, in order of arrival. The managers of a test share one process and
// this one list, so a count is the sum over the server and its clients. SetUp empties it, and a
// test that wants to count from a later moment clears it again.
std::vector<std::pair<std::string, int>> s_Heard;

// The lambda captures nothing, so the argument has to be a name it can reach without a capture,
// such as a message identifier at namespace scope. A payload without an int is recorded as -100,
// which sets it apart from the player numbers and codes the tests count.
#define MIREL_NETWORK_RECORDER(message)                                                                       \
    [](Object&, int32_t, MessagePayload& data)                                                                \
    { s_Heard.emplace_back(message.name, data.parameterClassId == kMessageParamInt ? data.value.intValue : -100); }

// The handlers sit on Transform, so a game object needs nothing but its transform to be heard in
// the list.
class PeerEnvironment : public EngineClassesEnvironment
{
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(Transform::kClassID, kOnPlayerConnected, MIREL_NETWORK_RECORDER(kOnPlayerConnected),
                                    kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnPlayerDisconnected,
                                    MIREL_NETWORK_RECORDER(kOnPlayerDisconnected), kMessageParamInt);
        // Carries no argument, so the recorder stores -100 and the tests count it with that value.
        RegisterClassMessageHandler(Transform::kClassID, kOnConnectedToServer,
                                    MIREL_NETWORK_RECORDER(kOnConnectedToServer), 0);
        RegisterClassMessageHandler(Transform::kClassID, kOnDisconnectedFromServer,
                                    MIREL_NETWORK_RECORDER(kOnDisconnectedFromServer), kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnFailedToConnect, MIREL_NETWORK_RECORDER(kOnFailedToConnect),
                                    kMessageParamInt);
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PeerEnvironment);

// Name and argument both have to match. With ("OnDisconnectedFromServer", 19) and
// ("OnDisconnectedFromServer", 20) in the list, asking for 19 gives 1. The name is compared by
// content, since the stored one is a std::string.
int CountHeard(const char* name, int argument)
{
    int count = 0;
    for (const auto& [heard, value] : s_Heard)
        count += heard == name && value == argument ? 1 : 0;
    return count;
}

// Holds the peers of one test and a single listening game object. With one listener each broadcast
// adds one entry, so a count equals the number of managers that sent the message. Objects made by
// MakeView have a transform too and would add entries of their own; the tests that count messages
// make none.
class NetworkPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Heard.clear();
        m_Listener = &CreateGameObject("listener", "Transform", nullptr);
    }
    void TearDown() override
    {
        // The managers go first, while the listener that hears their broadcasts still exists.
        peers.Clear();
        DestroyObjectHighLevel(m_Listener);
    }

    NetworkPeers peers;
    GameObject* m_Listener = nullptr;
};

TEST_F(NetworkPeerTest, AClientJoinsWithTwoBatchesAndLeavesOnANotice)
{
    NetworkManager& server = peers.AddServer();
    LogCapture log;
    server.SetDebugLevel(1);
    NetworkManager& client = peers.AddClient();
    // The two sides learn of the join in different frames, so the wait covers both before either
    // is examined.
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient() && server.GetPlayerCount() == 1; }));
    EXPECT_NE(log.Text().find("Sent initalization to player 1"), std::string::npos);
    EXPECT_EQ(client.GetPlayerID(), 1);
    EXPECT_EQ(client.GetPlayerCount(), 1);
    // The client's list holds just the server, which has player number 0.
    EXPECT_EQ(client.GetPlayers()[0].playerIndex, 0);
    EXPECT_EQ(client.GetViewIDAllocator().GetBatchSize(), 50u);
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1}));
    // A batch covers 50 ids, so id 60 falls in batch 60 / 50 = 1. Batches 0 and 1 both went to
    // player 1, which makes that player the owner of ids 0 to 99.
    EXPECT_EQ(server.GetViewIDAllocator().FindOwner(NetworkViewID{0, 60, NetworkViewID::kAllocated}), 1);
    EXPECT_EQ(CountHeard("OnPlayerConnected", 1), 1);
    EXPECT_EQ(CountHeard("OnConnectedToServer", -100), 1);

    // At level 0 the informational line stays out of the log.
    server.SetDebugLevel(0);
    log.Clear();
    NetworkManager& second = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return second.IsClient(); }));
    EXPECT_EQ(second.GetPlayerID(), 2);
    EXPECT_EQ(log.Text().find("Sent initalization"), std::string::npos);

    // Cleared so that the count below covers the disconnects alone.
    s_Heard.clear();
    server.Disconnect(200);
    ASSERT_TRUE(peers.RunUntil([&] { return !client.IsClient() && !second.IsClient(); }));
    // The server's own disconnect and each client's.
    EXPECT_EQ(CountHeard("OnDisconnectedFromServer", 19), 3);
    EXPECT_EQ(client.GetPeerType(), 0);
    EXPECT_EQ(client.GetPlayerCount(), 0);
    EXPECT_EQ(server.GetPlayerCount(), 0);
}

TEST_F(NetworkPeerTest, AKilledServerIsLostAndAWrongPasswordFails)
{
    NetworkManager& server = peers.AddServer("secret");
    NetworkManager& wrong = peers.AddClient("guess");
    // A refused password shows only as this message: the client made its connect attempt without
    // an error and hears of the refusal in a later frame.
    ASSERT_TRUE(peers.RunUntil([&] { return CountHeard("OnFailedToConnect", 23) == 1; }));
    EXPECT_FALSE(wrong.IsClient());

    // A connect the transport refuses (its peer does not run) answers -3.
    LogCapture log;
    wrong.GetPeer()->Shutdown(0);
    EXPECT_EQ(wrong.ClientConnect("127.0.0.1", peers.GetServerPort(), "secret"), -3);
    EXPECT_NE(log.Text().find("Failed to connect. This is caused by an incorrect parameters"), std::string::npos);

    NetworkManager& client = peers.AddClient("secret", 1000);
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient() && server.GetPlayerCount() == 1; }));
    // Gone without a word: the client hears nothing more from the server's address.
    server.GetPeer()->CloseConnection(server.GetPlayers()[0].address, false);
    ASSERT_TRUE(peers.RunUntil([&] { return !client.IsClient(); }));
    // The argument tells a lost connection from a notified one: 20 here, where the client had to
    // find out by itself, and 19 where the server announces its disconnect.
    EXPECT_EQ(CountHeard("OnDisconnectedFromServer", 20), 1);
    EXPECT_EQ(client.GetPeerType(), 0);
    EXPECT_EQ(client.GetPlayerCount(), 0);
}

TEST_F(NetworkPeerTest, ADisconnectNoticeOfAnUnknownAddressChangesNothing)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient() && server.GetPlayerCount() == 1; }));
    LogCapture log;
    // The connection is closed on the transport itself, with a notice, and not through the
    // client's manager. The server thus has just the notice to go by when it drops the player and
    // broadcasts that player 1 left.
    client.GetPeer()->CloseConnection(client.GetServerAddress(), true);
    ASSERT_TRUE(peers.RunUntil([&] { return server.GetPlayerCount() == 0; }));
    EXPECT_EQ(CountHeard("OnPlayerDisconnected", 1), 1);
    // The slot is free again for the next player.
    NetworkManager& next = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return next.IsClient(); }));
    EXPECT_EQ(server.GetPlayers()[0].slot, 0);
    // Slots are reused, player numbers are not: the newcomer takes slot 0, which player 1 left,
    // but becomes player 2.
    EXPECT_EQ(server.GetPlayers()[0].playerIndex, 2);
}

// Each client records the calls that reach its peer under one name.
struct CallLog
{
    // The tag byte of each call and whether it came with a timestamp, in order of arrival, so that
    // comparing the whole vector checks the order as well.
    std::vector<std::pair<uint8_t, bool>> calls;
};

void ListenForNotes(NetworkManager& manager, CallLog& log)
{
    // The handler keeps a reference to the log, so the log has to outlive every frame in which
    // this peer may still deliver a call.
    manager.GetPeer()->RegisterRPC("Note",
                                   [&log](RpcParameters& parameters)
                                   {
                                       // The length comes in bits and is rounded up to whole
                                       // bytes: 8 bits give (8 + 7) / 8 = 1 byte, 9 bits would
                                       // give 2.
                                       BitStream in(parameters.input, (parameters.numberOfBitsOfData + 7) / 8);
                                       uint8_t tag = 0;
                                       in.ReadUInt8(tag);
                                       log.calls.emplace_back(tag, parameters.hasTimestamp);
                                   });
}

// A call whose whole content is one byte. The relay test sets it to the mode it sends with, so a
// log entry tells which mode the call went out under.
BitStream Tag(uint8_t tag)
{
    BitStream stream;
    stream.WriteUInt8(tag);
    return stream;
}

TEST_F(NetworkPeerTest, TheServerRelaysAndBuffersByModeAndALateJoinerGetsTheBufferInOrder)
{
    NetworkManager& server = peers.AddServer();
    server.SetDebugLevel(1);
    CallLog logs[4];
    NetworkManager* clients[3];
    for (int i = 0; i < 3; ++i)
    {
        clients[i] = &peers.AddClient();
        ListenForNotes(*clients[i], logs[i]);
        NetworkManager& joined = *clients[i];
        // Each client is in before the next one is added, which fixes the numbering: clients[0] is
        // player 1, clients[1] player 2 and clients[2] player 3.
        ASSERT_TRUE(peers.RunUntil([&] { return joined.IsClient(); }));
    }
    ASSERT_EQ(clients[2]->GetPlayerID(), 3);
    const uint64_t time = server.GetTime();
    const NetworkViewID view{0, 5, NetworkViewID::kScene};
    BitStream data = Tag(4);
    // Four calls, each with a tag equal to its mode. The first three are relayed in the name of
    // player 1 and the last in the name of player 3; the address passed in decides who counts as
    // the sender and is left out of the delivery.
    server.RelayRPC("Note", 4, view, 0, time, server.GetPlayerAddress(1), data);
    data = Tag(1);
    server.RelayRPC("Note", 1, view, 0, time, server.GetPlayerAddress(1), data);
    data = Tag(0);
    server.RelayRPC("Note", 0, view, 0, time, server.GetPlayerAddress(1), data);
    data = Tag(6);
    server.RelayRPC("Note", 6, view, 0, time, server.GetPlayerAddress(3), data);
    // Mode 1 from player 1 reaches players 2 and 3, and mode 6 from player 3 reaches players 1 and
    // 2. Modes 4 and 0 reach no connected client. That makes one call for player 1, two for player
    // 2 and one for player 3.
    ASSERT_TRUE(peers.RunUntil([&] { return logs[0].calls.size() == 1 && logs[1].calls.size() == 2 && logs[2].calls.size() == 1; }));
    EXPECT_EQ(logs[0].calls, (std::vector<std::pair<uint8_t, bool>>{{6, true}}));
    EXPECT_EQ(logs[1].calls, (std::vector<std::pair<uint8_t, bool>>{{1, true}, {6, true}}));
    EXPECT_EQ(logs[2].calls, (std::vector<std::pair<uint8_t, bool>>{{1, true}}));
    // Modes 4 and 6 are the ones kept for later joiners. They stand in the order they were
    // relayed, so the call of player 3 is at the back.
    ASSERT_EQ(server.GetRPCBuffer().size(), 2u);
    EXPECT_EQ(server.GetRPCBuffer().back().sender, 3);

    NetworkManager& late = peers.AddClient();
    ListenForNotes(late, logs[3]);
    ASSERT_TRUE(peers.RunUntil([&] { return logs[3].calls.size() == 2; }));
    // The late client gets just the two kept calls, oldest first. Mode 1 ran before it joined and
    // was not kept.
    EXPECT_EQ(logs[3].calls, (std::vector<std::pair<uint8_t, bool>>{{4, true}, {6, true}}));

    // A client's request prunes its own calls only, whatever player it names.
    LogCapture log;
    // Player 1 asks for the calls of player 3 to be removed. The server goes by who sent the
    // request, so the call of player 1 disappears and that of player 3 stays.
    clients[0]->RemoveRPCs(3, NetworkViewID{}, ~0u);
    ASSERT_TRUE(peers.RunUntil([&] { return server.GetRPCBuffer().size() == 1; }));
    EXPECT_EQ(server.GetRPCBuffer().front().sender, 3);
    EXPECT_NE(log.Text().find("RPC Note with SceneID: 5 Level Prefix: 0, player ID 1 and group 0, removed from RPC buffer."),
              std::string::npos);
    log.Clear();
    // The last argument works as a mask of groups. With 0 no group matches and nothing is removed,
    // although -1 stands for every player; with all bits set the remaining call, in group 0, is
    // removed.
    server.RemoveRPCs(-1, NetworkViewID{}, 0);
    EXPECT_NE(log.Text().find("0 RPC function were removed with RemoveRPC"), std::string::npos);
    server.RemoveRPCs(-1, NetworkViewID{}, ~0u);
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    EXPECT_NE(log.Text().find("1 RPC function were removed with RemoveRPC"), std::string::npos);
}
} // namespace

namespace
{
// The time the managers read once TestClock is installed as their realtime source. It moves only
// when a test adds to it, so whether a send is due depends on these steps and not on how fast the
// frames run.
double s_Now = 10.0;
double TestClock()
{
    return s_Now;
}

// A game object with a view observing its transform, registered with the given manager.
NetworkView& MakeView(NetworkManager& manager, const char* name, const NetworkViewID& viewID)
{
    // A new view registers with the manager in the global slot, so the slot is filled just for the
    // creation. Several managers live in this process; emptying the slot afterwards keeps objects
    // created later out of the last manager's lists. It is set to null, not to what it held
    // before.
    SetGlobalManager(kManagerNetworkManager, &manager);
    GameObject& object = CreateGameObject(name, "Transform", "NetworkView", nullptr);
    SetGlobalManager(kManagerNetworkManager, nullptr);
    NetworkView& view = *object.QueryComponent<NetworkView>();
    view.SetObserved(object.QueryComponent<Transform>());
    view.SetViewID(viewID);
    // The view belongs to its game object, and the caller has to destroy that object when done.
    return view;
}

float X(NetworkView& view)
{
    return view.GetGameObject().QueryComponent<Transform>()->GetLocalPosition().x;
}

// Sets y and z to zero as well, so x alone tells two positions apart and X is enough to compare
// them.
void MoveTo(NetworkView& view, float x)
{
    view.GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found 3
// times in "aaaa". The tests pass whole log phrases, which cannot overlap themselves.
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(NetworkPeerTest, AnOwnedTransformReachesTheServerAtTheSendRateAndOnlyFromItsOwner)
{
    // Installed before the first manager is made and taken out again at the end of the test,
    // because the source is shared by all managers and would stop time for the tests that follow.
    NetworkManager::SetRealtimeSourceForTesting(&TestClock);
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    NetworkManager& intruder = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient() && intruder.IsClient(); }));
    ASSERT_EQ(client.GetPlayerID(), 1);
    // Id 60 lies in the second batch of player 1.
    const NetworkViewID id{0, 60, NetworkViewID::kAllocated};
    // Three views with one id are no clash, because each is registered with a different manager.
    // They stand for the same networked object as seen by its owner, by the server and by a client
    // that does not own it.
    NetworkView& owned = MakeView(client, "owned", id);
    NetworkView& onServer = MakeView(server, "onServer", id);
    NetworkView& forged = MakeView(intruder, "forged", id);
    EXPECT_EQ(owned.GetOwnerAddress(), client.GetOwnAddress());
    // Ownership follows from the id: 60 lies in a batch that went to player 1, so the server's
    // copy names that player's address though the object was made on the server.
    EXPECT_EQ(onServer.GetOwnerAddress(), server.GetPlayerAddress(1));
    client.SetDebugLevel(2);
    LogCapture log;

    MoveTo(owned, 5.0f);
    // One second is far more than the send interval of 1/15 s, so the next frame is due to send.
    s_Now += 1.0;
    ASSERT_TRUE(peers.RunUntil([&] { return X(onServer) == 5.0f; }));
    EXPECT_TRUE(onServer.HasReceivedInitialState());

    // A move within one interval of 1/15 s waits for the next tick, and then arrives.
    MoveTo(owned, 6.0f);
    s_Now += 0.03;
    // The condition is never true, so this simply runs 40 frames. Only 0.03 s of the 0.067 s
    // interval have passed on the test's clock, so none of them may send.
    peers.RunUntil([] { return false; }, 40);
    EXPECT_EQ(X(onServer), 5.0f);
    // 0.03 + 0.04 = 0.07 s since the last send, just over 1/15 s, so the move goes out now.
    s_Now += 0.04;
    ASSERT_TRUE(peers.RunUntil([&] { return X(onServer) == 6.0f; }));
    // The move to 5 travelled as the initial state and is not counted here; the move to 6 is the
    // one update.
    EXPECT_EQ(Count(log.Text(), "Sending generic state update"), 1);

    // Unchanged: no update goes out, however many ticks pass.
    log.Clear();
    for (int tick = 0; tick < 5; ++tick)
    {
        // Each step of 0.1 s is longer than the interval, so all five rounds reach a tick and the
        // silence comes from the unchanged state, not from the clock.
        s_Now += 0.1;
        peers.RunUntil([] { return false; }, 4);
    }
    EXPECT_EQ(Count(log.Text(), "Sending generic state update"), 0);

    // Another client's state for the view changes nothing on the server.
    MoveTo(forged, 99.0f);
    BitStream stream;
    // Packed and sent by hand through the intruder's peer, so the message reaches the server
    // whatever the intruder's own manager would decide about a view it does not own.
    ASSERT_TRUE(forged.PackState(stream, nullptr, nullptr, 0, 128));
    ASSERT_TRUE(intruder.GetPeer()->Send(stream, Mirel::Net::Priority::kHigh, Mirel::Net::Reliability::kReliableOrdered, 0,
                                         intruder.GetServerAddress(), false));
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("which does not own it") != std::string::npos; }));
    EXPECT_EQ(X(onServer), 6.0f);
    NetworkManager::SetRealtimeSourceForTesting(nullptr);
    DestroyObjectHighLevel(&owned.GetGameObject());
    DestroyObjectHighLevel(&onServer.GetGameObject());
    DestroyObjectHighLevel(&forged.GetGameObject());
}
} // namespace

namespace
{
// Sends one reserved call from a client to its server.
void CallServer(NetworkManager& client, const char* name, const BitStream& parameters)
{
    // A failed assertion in here leaves this helper only; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(client.GetPeer()->RPC(name, parameters, Mirel::Net::Priority::kHigh,
                                      Mirel::Net::Reliability::kReliableOrdered, 0, client.GetServerAddress(), false,
                                      nullptr));
}

// Looks at allocated ids alone, since a scene id may have the same number. The pointers are good
// until the next frame or destroy call that removes a view.
std::vector<NetworkView*> ViewsWithID(NetworkManager& manager, uint32_t id)
{
    std::vector<NetworkView*> found;
    for (NetworkView* view : manager.GetAllViews())
    {
        if (view->GetViewID().id == id && view->GetViewID().type == NetworkViewID::kAllocated)
            found.push_back(view);
    }
    return found;
}

TEST_F(NetworkPeerTest, InstantiatedPrefabsTakeTheSendersIdsAndOnlyOwnersDestroy)
{
    // A script's destroy runs in the frame's delayed calls.
    auto* delayed = static_cast<DelayedCallManager*>(
        ProduceObject(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The slot has to be filled before the first destroy arrives, and it stays filled until the
    // cleanup at the end of the test.
    SetGlobalManager(kManagerDelayedCallManager, delayed);
    NetworkManager& server = peers.AddServer();
    NetworkManager& first = peers.AddClient();
    NetworkManager& second = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return first.IsClient() && second.IsClient(); }));

    // A prefab of three views: the root and two children, in no manager's lists.
    GameObject& prefab = CreateGameObject("prefab", "Transform", "NetworkView", nullptr);
    for (const char* name : {"left", "right"})
    {
        GameObject& child = CreateGameObject(name, "Transform", "NetworkView", nullptr);
        child.QueryComponent<Transform>()->SetParent(prefab.QueryComponent<Transform>());
    }
    GUID guid;
    guid.data[0] = 1;
    guid.data[3] = 9;
    // All peers run in one process, so the same prefab instance can serve every manager. The words
    // at 0 and 3 have to agree with prefabGuid in the call below, or the lookup finds nothing.
    for (NetworkManager* manager : {&server, &first, &second})
        manager->GetAssetToPrefab()[guid] = PPtr<GameObject>(prefab.GetInstanceID());

    InstantiateRPCArguments call;
    call.prefabGuid[0] = 1;
    call.prefabGuid[3] = 9;
    call.position[0] = 4.0f;
    // Two ids for three views, on purpose. They are handed out from the root down: the root takes
    // 60, "left" takes 61 and "right" goes without. Both are in the batches of player 1, who sends
    // the call.
    call.viewIDs = {NetworkViewID{0, 60, NetworkViewID::kAllocated}, NetworkViewID{0, 61, NetworkViewID::kAllocated}};
    BitStream parameters;
    WriteInstantiateRPC(parameters, call);
    LogCapture log;
    CallServer(first, "__RPCNetworkInstantiate", parameters);
    // The second client is the last stop on the way from the first client through the server, so
    // once it has the view the server has it too.
    ASSERT_TRUE(peers.RunUntil([&] { return ViewsWithID(second, 61).size() == 1; }));
    // One line from the server and one from the second client. The sender is not sent its own call
    // back, so the first client makes nothing and logs nothing.
    EXPECT_EQ(Count(log.Text(), "Network.Instantiate received non-matching number of view id's as contained in prefab"), 2);
    ASSERT_EQ(ViewsWithID(server, 60).size(), 1u);
    NetworkView& root = *ViewsWithID(server, 60)[0];
    EXPECT_EQ(root.GetGameObject().QueryComponent<Transform>()->GetPosition().x, 4.0f);
    EXPECT_EQ(root.GetOwnerAddress(), server.GetPlayerAddress(1));
    EXPECT_EQ(ViewsWithID(server, 61)[0]->GetGameObject().GetName(), std::string("left"));
    EXPECT_EQ(server.GetRPCBuffer().size(), 1u);

    // Ids of another player's batch: refused, neither made nor relayed.
    log.Clear();
    // Two batches of 50 go to each joining player, so player 1 has ids 0 to 99 and player 2 has
    // 100 to 199. Id 160 is in batch 3, which belongs to player 2.
    call.viewIDs = {NetworkViewID{0, 160, NetworkViewID::kAllocated}};
    // The stream still holds the first call; without the reset the second would be appended behind
    // it.
    parameters.Reset();
    WriteInstantiateRPC(parameters, call);
    CallServer(first, "__RPCNetworkInstantiate", parameters);
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("which it does not own, was refused") != std::string::npos; }));
    EXPECT_TRUE(ViewsWithID(server, 160).empty());
    EXPECT_EQ(server.GetRPCBuffer().size(), 1u);

    // The second player may not destroy the first one's view; the first may.
    log.Clear();
    BitStream destroy;
    NetworkViewID::Write(NetworkViewID{0, 60, NetworkViewID::kAllocated}, destroy);
    CallServer(second, "__RPCNetworkDestroy", destroy);
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("Network.Destroy from player 2") != std::string::npos; }));
    EXPECT_EQ(ViewsWithID(server, 60).size(), 1u);
    EXPECT_EQ(ViewsWithID(second, 60).size(), 1u);
    CallServer(first, "__RPCNetworkDestroy", destroy);
    // RunUntil services the network managers alone, so the condition runs the delayed calls
    // itself. Without both passes the destroy would stay queued and the wait would run out.
    ASSERT_TRUE(peers.RunUntil(
        [&]
        {
            delayed->RunPass(DelayedCallMode::Frame);
            delayed->RunPass(DelayedCallMode::EndOfFrame);
            return ViewsWithID(server, 60).empty() && ViewsWithID(second, 60).empty();
        }));

    // Scene ids: a view's own one stands unless it is taken or zero; the next one follows the highest.
    NetworkView& three = MakeView(server, "three", NetworkViewID{0, 3, NetworkViewID::kScene});
    NetworkView& seven = MakeView(server, "seven", NetworkViewID{0, 7, NetworkViewID::kScene});
    EXPECT_EQ(server.GetNextSceneViewID(), (NetworkViewID{0, 8, NetworkViewID::kScene}));
    EXPECT_EQ(server.ValidateSceneViewID(three, NetworkViewID{0, 3, NetworkViewID::kScene}),
              (NetworkViewID{0, 3, NetworkViewID::kScene}));
    // "three" asks for 7, which "seven" holds, and gets 7 + 1 = 8 instead. Zero counts as no id
    // and leads to the same answer.
    EXPECT_EQ(server.ValidateSceneViewID(three, NetworkViewID{0, 7, NetworkViewID::kScene}).id, 8u);
    EXPECT_EQ(server.ValidateSceneViewID(three, NetworkViewID{0, 0, NetworkViewID::kScene}).id, 8u);
    for (NetworkManager* manager : {&server, &first, &second})
    {
        // The loop walks a copy, because destroying a view takes it out of the manager's own list.
        for (NetworkView* view : std::vector<NetworkView*>(manager->GetAllViews()))
        {
            if (view != &three && view != &seven)
                DestroyObjectHighLevel(&view->GetGameObject());
        }
    }
    DestroyObjectHighLevel(&three.GetGameObject());
    DestroyObjectHighLevel(&seven.GetGameObject());
    DestroyObjectHighLevel(&prefab);
    // The slot is emptied before the object goes, so no lookup can find a destroyed manager. The
    // views are already gone by then, and with them whatever could still queue a call.
    SetGlobalManager(kManagerDelayedCallManager, nullptr);
    DestroySingleObject(delayed);
}
} // namespace

namespace
{
TEST_F(NetworkPeerTest, QueuedPingsRunOneAtATimeOnTheWorker)
{
    NetworkManager& manager = peers.AddServer();
    // The test holds a reference of its own from the construction. It can therefore read the
    // results after the queue has finished with the pings, and gives the reference back with
    // Release at the end.
    PingTime* first = new PingTime("");
    PingTime* second = new PingTime("");
    manager.QueuePing(first);
    manager.QueuePing(second);
    EXPECT_EQ(manager.GetPendingPingCount(), 2u);
    // An empty address ends at once, done without a time.
    ASSERT_TRUE(peers.RunUntil([&] { return manager.GetPendingPingCount() == 0 && !manager.GetPingThread().IsRunning(); }));
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(second->GetTime(), -1);
    first->Release();
    second->Release();
}
} // namespace

namespace
{
// The client half of the two-process run: started by the test below with the server's port.
TEST_F(NetworkPeerTest, TwoProcessClient)
{
    // The parent test hands over its port in the environment. In an ordinary run the variable is
    // not set, and the test skips itself before it makes a peer.
    const char* port = std::getenv("MIREL_NETWORK_PEER_PORT");
    if (port == nullptr)
        GTEST_SKIP() << "runs as the client process of TwoProcessesJoinAndPart";
    NetworkManager& client = peers.AddClientTo(static_cast<uint16_t>(std::atoi(port)));
    // Joining and the server's goodbye may arrive in one frame.
    ASSERT_TRUE(peers.RunUntil([&] { return CountHeard("OnConnectedToServer", -100) == 1; }));
    // The parent compares these lines word for word and finds them by their "CLIENT " prefix, so
    // the text here and the expectation in TwoProcessesJoinAndPart have to change together.
    std::printf("CLIENT joined player=%d batches=%zu\n", client.GetPlayerID(),
                client.GetViewIDAllocator().GetReceivedBatches().size());
    // Flushed at once, so the line gets out even if the process ends abnormally during the wait
    // that follows.
    std::fflush(stdout);
    ASSERT_TRUE(peers.RunUntil([&] { return !client.IsClient(); }));
    std::printf("CLIENT left code19=%d players=%d type=%d\n", CountHeard("OnDisconnectedFromServer", 19),
                client.GetPlayerCount(), client.GetPeerType());
    std::fflush(stdout);
}

TEST_F(NetworkPeerTest, TwoProcessesJoinAndPart)
{
    NetworkManager& server = peers.AddServer();
    // Set by the reader thread and polled by the conditions on the test's thread, hence atomic.
    // The lines need no lock: they are written before the flag is set and read after the join.
    std::atomic<bool> finished{false};
    std::vector<std::string> lines;
    // Collecting the output lasts until the other process has ended, so it runs on a thread of its
    // own while the test's thread keeps servicing the server. On a single thread the client would
    // wait for a server that is not being serviced.
    std::thread reader(
        [&]
        {
            lines = LinesPrintedByAnotherProcess("MIREL_NETWORK_PEER_PORT=" + std::to_string(peers.GetServerPort()),
                                                 "NetworkPeerTest.TwoProcessClient");
            finished = true;
        });
    // Also ends when the other process is done, so a client that fails to start does not cost the
    // full deadline.
    const bool joined = peers.RunUntil([&] { return server.GetPlayerCount() == 1 || finished; });
    // The wait may have ended because the client process finished, so the player count is checked
    // again before disconnecting.
    if (joined && server.GetPlayerCount() == 1)
        server.Disconnect(200);
    // The frames go on until the client process has ended; they carry the goodbye it is waiting
    // for.
    peers.RunUntil([&] { return finished.load(); });
    // Joined before the first assertion that can leave the test: destroying a std::thread that is
    // still joinable would terminate the process.
    reader.join();
    std::string printed;
    for (const std::string& line : lines)
        printed += line + "\n";
    ASSERT_TRUE(joined) << printed;
    std::vector<std::string> client;
    for (const std::string& line : lines)
    {
        // The other process runs the test framework too and prints its progress, so only lines
        // that start with the prefix are kept. rfind with position 0 can match nowhere but at the
        // start.
        if (line.rfind("CLIENT ", 0) == 0)
            client.push_back(line);
    }
    EXPECT_EQ(client, (std::vector<std::string>{"CLIENT joined player=1 batches=2", "CLIENT left code19=1 players=0 type=0"}))
        << printed;
}
} // namespace

namespace
{
TEST_F(NetworkPeerTest, TheQuitHookClosesTheGameOnlyWhenTheApplicationQuits)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    auto* input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The quit hook finds the quit request through this slot, so the input manager has to be in
    // place before the first call.
    SetGlobalManager(kManagerInputManager, input);
    // No quit has been requested yet, so the hook has to leave the server running; the same call
    // below, with the request set, closes it.
    server.NetworkOnApplicationQuit();
    EXPECT_TRUE(server.IsServer());
    input->SetQuitRequested(true);
    server.NetworkOnApplicationQuit();
    EXPECT_EQ(server.GetPeerType(), 0);
    ASSERT_TRUE(peers.RunUntil([&] { return !client.IsClient(); }));
    // One from the server's own disconnect and one from the client's.
    EXPECT_EQ(CountHeard("OnDisconnectedFromServer", 19), 2);
    SetGlobalManager(kManagerInputManager, nullptr);
    DestroySingleObject(input);
}
} // namespace

namespace
{
TEST_F(NetworkPeerTest, AOnePlayerCallWithTheRelayBitIsPassedOnClearedAndNotRunOnTheServer)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& caller = peers.AddClient();
    // The caller is in before the target is added, so the caller is player 1 and the target player
    // 2.
    ASSERT_TRUE(peers.RunUntil([&] { return caller.IsClient(); }));
    NetworkManager& target = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return target.IsClient(); }));
    NetworkView::RegisterRPCName("Hop");
    ASSERT_TRUE(server.GetPeer()->IsRPCRegistered("Hop"));
    std::vector<ScriptRPCHeader> heard;
    std::vector<int32_t> arguments;
    // The target records the header and the argument of what reaches it, and keeps an entry only
    // if both could be read in full.
    target.GetPeer()->RegisterRPC("Hop",
                                  [&](RpcParameters& parameters)
                                  {
                                      BitStream in(parameters.input, (parameters.numberOfBitsOfData + 7) / 8,
                                                   parameters.numberOfBitsOfData);
                                      ScriptRPCHeader header;
                                      int32_t value = 0;
                                      if (ReadScriptRPCHeader(in, header) && in.ReadInt32(value))
                                      {
                                          heard.push_back(header);
                                          arguments.push_back(value);
                                      }
                                  });
    const NetworkViewID view{0, 3, NetworkViewID::kScene};
    // The server relays only a call for a view it has.
    NetworkView& onServer = MakeView(server, "onServer", view);
    BitStream call;
    // A call for player 2 alone, sent to the server with the relay bit set: the bit asks the
    // server to pass the call on to the player named in the header.
    WriteScriptRPCHeader(call, ScriptRPCHeader{view, 3, true, target.GetPlayerID()});
    call.WriteInt32(77);
    LogCapture log;
    ASSERT_TRUE(caller.GetPeer()->RPC("Hop", call, Mirel::Net::Priority::kHigh, Mirel::Net::Reliability::kReliableOrdered,
                                      0, caller.GetServerAddress(), false, nullptr));
    ASSERT_TRUE(peers.RunUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].viewID, view);
    EXPECT_EQ(heard[0].mode, 3);
    // The server clears the bit before passing the call on, so the target sees a call meant for
    // itself and not one to relay further. View, mode and argument arrive unchanged.
    EXPECT_FALSE(heard[0].relay);
    EXPECT_EQ(arguments[0], 77);

    // To a player that is not connected: logged, and sent nowhere.
    call.Reset();
    // Only players 1 and 2 have joined, so 9 names nobody.
    WriteScriptRPCHeader(call, ScriptRPCHeader{view, 3, true, 9});
    call.WriteInt32(78);
    ASSERT_TRUE(caller.GetPeer()->RPC("Hop", call, Mirel::Net::Priority::kHigh, Mirel::Net::Reliability::kReliableOrdered,
                                      0, caller.GetServerAddress(), false, nullptr));
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("because the player 9 is not connected") != std::string::npos; }));
    // Still the one entry from the first call. The log line shows that the server has dealt with
    // the second one.
    EXPECT_EQ(heard.size(), 1u);
    DestroyObjectHighLevel(&onServer.GetGameObject());
}

// Once a view has sent its first update, the next ones pack and send to every player without an
// allocation of ours (the transport's own packets aside), in either mode.
TEST_F(NetworkPeerTest, AViewsRepeatedStateSendsAllocateNothing)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& first = peers.AddClient();
    NetworkManager& second = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return first.IsClient() && second.IsClient() && server.GetPlayerCount() == 2; }));
    // Keeps the informational log lines, whose text would need memory, out of the measured sends.
    server.SetDebugLevel(0);
    for (const int mode : {NetworkView::kReliableDeltaCompressed, NetworkView::kUnreliable})
    {
        SCOPED_TRACE(mode);
        // The id depends on the mode, so the two rounds use different scene ids.
        NetworkView& view = MakeView(server, "sender", NetworkViewID{0, 20 + uint32_t(mode), NetworkViewID::kScene});
        view.SetStateSynchronization(mode);
        // The initial state, then a first update that gives the buffers their size.
        for (const float x : {1.0f, 2.0f})
        {
            MoveTo(view, x);
            view.SendToAllButOwner();
        }
        // The position has to change before each send: an unchanged state is not sent again, and
        // the count would then prove nothing.
        for (const float x : {3.0f, 4.0f})
        {
            MoveTo(view, x);
            // Read after the move and just before the send, so nothing but the send itself is
            // measured.
            const uint64_t before = GetThreadAllocationCount();
            view.SendToAllButOwner();
            EXPECT_EQ(GetThreadAllocationCount() - before, 0u) << "at " << x;
        }
        DestroyObjectHighLevel(&view.GetGameObject());
    }
}

TEST_F(NetworkPeerTest, ADeltaViewWaitsForItsInitialStateAndAnUnreliableOneDoesNot)
{
    NetworkManager& server = peers.AddServer();
    const NetworkViewID id{0, 12, NetworkViewID::kScene};
    NetworkView& source = MakeView(server, "source", id);
    NetworkView& delta = MakeView(server, "delta", NetworkViewID{0, 13, NetworkViewID::kScene});
    NetworkView& plain = MakeView(server, "plain", NetworkViewID{0, 14, NetworkViewID::kScene});
    plain.SetStateSynchronization(NetworkView::kUnreliable);
    MoveTo(source, 3.0f);
    // Packed as the sender packs for the receiver's mode: with change bits for a delta view.
    const auto deliver = [&](NetworkView& to, uint8_t messageID)
    {
        BitStream stream;
        std::vector<uint8_t> state;
        const bool withDelta = to.GetStateSynchronization() == NetworkView::kReliableDeltaCompressed;
        // Passing a state vector makes PackState write change bits and fill the vector; null gives
        // the plain form. The receiver reads by its own mode, so a mismatch would make it misread
        // the stream.
        source.PackState(stream, withDelta ? &state : nullptr, nullptr, 0, messageID);
        StateMessageHeader header;
        // Reading the header also moves the stream to the start of the state, where UnpackState
        // has to begin.
        ASSERT_TRUE(ReadStateMessageHeader(stream, header));
        to.UnpackState(stream, NetworkMessageInfo{}, header.id);
    };
    server.SetDebugLevel(0);
    LogCapture log;
    deliver(delta, 127);
    // Sent as 127 the state is an update, which says only what changed against something this view
    // has not got. It is dropped and x stays at 0. The plain view takes the same message and moves
    // to 3.
    EXPECT_EQ(X(delta), 0.0f);
    EXPECT_NE(log.Text().find("but no initial state has ever been sent. Ignoring message."), std::string::npos);
    deliver(plain, 127);
    EXPECT_EQ(X(plain), 3.0f);
    // Sent as 128 the same state counts as the initial one: the view takes it and accepts updates
    // from then on.
    deliver(delta, 128);
    EXPECT_EQ(X(delta), 3.0f);
    EXPECT_TRUE(delta.HasReceivedInitialState());
    // Reset with nothing observed, a view observes its game object's transform.
    plain.SetObserved(nullptr);
    plain.ResetToDefaults();
    EXPECT_EQ(plain.GetObserved(), plain.GetGameObject().QueryComponent<Transform>());
        // A slot past the sets is put in scope on its first check.
    EXPECT_TRUE(source.CheckScope(40));
    source.SetScope(40, false);
    EXPECT_FALSE(source.CheckScope(40));
    // The manager may go before its views: they only leave its lists.
    peers.Clear();
    // Clearing the peers resets the pointer in each view, so the views can be destroyed afterwards
    // without reaching for a manager that is gone.
    EXPECT_EQ(source.GetManager(), nullptr);
    for (NetworkView* view : {&source, &delta, &plain})
        DestroyObjectHighLevel(&view->GetGameObject());
}
} // namespace

namespace
{
TEST_F(NetworkPeerTest, ScriptsReadPlayersByIndex)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    // The index is a player number: 1 is the client as the server sees it, and 0 is the server as
    // the client sees it. Each value read from one side is compared with what the other side says
    // about itself.
    EXPECT_EQ(NetworkPlayer::GetIPAddress(server, 1), core::string("127.0.0.1"));
    EXPECT_EQ(NetworkPlayer::GetPort(server, 1), NetworkPlayer::GetLocalPort(client));
    EXPECT_EQ(NetworkPlayer::GetGUID(server, 1), NetworkPlayer::GetLocalGUID(client));
    EXPECT_EQ(NetworkPlayer::GetGUID(client, 0), NetworkPlayer::GetLocalGUID(server));
    EXPECT_EQ(NetworkPlayer::GetPort(client, 0), peers.GetServerPort());
    // Nothing translates addresses on the loopback, so the port and address seen from outside
    // equal the local ones.
    EXPECT_EQ(NetworkPlayer::GetExternalPort(client), NetworkPlayer::GetLocalPort(client));
    EXPECT_EQ(NetworkPlayer::GetExternalIP(client), core::string("127.0.0.1"));
    EXPECT_EQ(NetworkPlayer::GetPlayerIndex(client), 1);
    // No such player, and -2 on a server without the proxy.
    EXPECT_EQ(NetworkPlayer::GetIPAddress(server, 5), core::string());
    EXPECT_EQ(NetworkPlayer::GetPort(server, -2), 0);
    // An unknown player gives an empty address, port 0 and the text "0" as its GUID, so a caller
    // has to test for these values and gets no error.
    EXPECT_EQ(NetworkPlayer::GetGUID(server, 5), core::string("0"));
    server.Disconnect(0);
    EXPECT_EQ(NetworkPlayer::GetLocalPort(server), 0);
}
} // namespace

namespace
{
TEST_F(NetworkPeerTest, ANameRegisteredOffTheMainThreadReachesThePeersAtTheNextUpdate)
{
    NetworkManager& server = peers.AddServer();
    std::thread loader([] { NetworkView::RegisterRPCName("LoadedLater"); });
    // Joined first, so the name is certain to be registered by the time the checks below run.
    loader.join();
    // The delay applies to threads other than the main one. The check needs the test itself to run
    // on the main thread, so that the loader is surely a different one.
    if (CurrentThreadIsMainThread())
    {
        EXPECT_FALSE(server.GetPeer()->IsRPCRegistered("LoadedLater"));
    }
    // One frame is enough: the manager's update hands the waiting names to its peer and leaves
    // none pending.
    peers.Frame();
    EXPECT_TRUE(server.GetPeer()->IsRPCRegistered("LoadedLater"));
    EXPECT_FALSE(NetworkView::HasPendingRPCNames());
}
} // namespace

namespace
{
// A connected peer that is no player: it never asked to join.
bool ConnectStranger(NetworkPeers& peers, Mirel::Net::Peer& stranger)
{
    if (!stranger.Startup(1, 0, "127.0.0.1") || !stranger.Connect("127.0.0.1", peers.GetServerPort(), ""))
        return false;
    bool accepted = false;
    return peers.RunUntil(
        [&]
        {
            // The stranger is not among the peers that RunUntil services, so its packets are taken
            // here. All waiting packets are drained each frame, and once the acceptance has been
            // seen the flag stays set.
            while (Mirel::Net::PacketPtr packet = stranger.Receive())
                accepted = accepted || packet->data[0] == Mirel::Net::kIdConnectionAccepted;
            return accepted;
        });
}

TEST_F(NetworkPeerTest, APlayerWhoAsksGetsAnotherViewIDBatchAndOnlyTheServerHandsThemOut)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    // The request is sent by hand, so the count of open requests is set by hand too. The arrival
    // of the batch brings it back to 0.
    client.GetViewIDAllocator().SetBatchesRequested(1);
    CallServer(client, "__RPCRequestViewIDBatch", BitStream());
    ASSERT_TRUE(peers.RunUntil([&] { return client.GetViewIDAllocator().GetReceivedBatches().size() == 3; }));
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(client.GetViewIDAllocator().GetBatchesRequested(), 0u);
    // 110 / 50 = 2, the batch that was just handed out.
    EXPECT_EQ(server.GetOwner(NetworkViewID{0, 110, NetworkViewID::kAllocated}), 1);

    // A batch that does not come from this peer's server is refused.
    LogCapture log;
    BitStream batch;
    batch.WriteUInt32(9);
    // The receive call is sent the wrong way, from the client to the server. A server has no
    // server of its own to get batches from, so it refuses number 9 and its list stays empty.
    CallServer(client, "__RPCReceiveViewIDBatch", batch);
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("Failed receiving RPC batch index") != std::string::npos; }));
    EXPECT_TRUE(server.GetViewIDAllocator().GetReceivedBatches().empty());

    // A connected peer that is no player gets no batch.
    Mirel::Net::Peer stranger;
    ASSERT_TRUE(ConnectStranger(peers, stranger));
    ASSERT_TRUE(stranger.RPC("__RPCRequestViewIDBatch", BitStream(), Mirel::Net::Priority::kHigh,
                             Mirel::Net::Reliability::kReliableOrdered, 0,
                             SystemAddress{inet_addr("127.0.0.1"), peers.GetServerPort()}, false, nullptr));
    ASSERT_TRUE(peers.RunUntil(
        [&]
        {
            // Nobody else services the stranger, so it has to be polled here while the frames run.
            stranger.Receive();
            return log.Text().find("he is not in the player list") != std::string::npos;
        }));
    // Batches 0, 1 and 2 all belong to the client; the stranger's request added none.
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners().size(), 3u);
}

TEST_F(NetworkPeerTest, APlayerJoinsOnceAndAClientTakesItsInitOnlyFromItsServer)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));
    LogCapture log;
    BitStream again;
    // The request that made the client a player goes out a second time over the same connection.
    // Handled as new, it would bring a second player, two more batches and another broadcast, and
    // the checks below rule out each of these.
    WriteClientInitRequest(again);
    ASSERT_TRUE(client.GetPeer()->Send(again, Mirel::Net::Priority::kHigh, Mirel::Net::Reliability::kReliableOrdered, 0,
                                       client.GetServerAddress(), false));
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("which is already a player, ignored") != std::string::npos; }));
    EXPECT_EQ(server.GetPlayerCount(), 1);
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners().size(), 2u);
    EXPECT_EQ(CountHeard("OnPlayerConnected", 1), 1);
    EXPECT_EQ(CountHeard("OnPlayerConnected", 2), 0);
    EXPECT_EQ(client.GetPlayerID(), 1);

    // An init that anyone may send as a datagram does not renumber the client.
    ClientInitMessage init;
    // Player 7 and batch 40 differ from what the client holds, player 1 with batches 0 and 1, so
    // taking over any of it would show.
    init.newPlayer = 7;
    init.batchSize = 50;
    init.batches = {40};
    BitStream forged;
    WriteClientInit(forged, init);
    Mirel::Net::Peer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, "127.0.0.1"));
    // Sent as a bare datagram with no connection behind it. The bytes are a well-formed init, so
    // it is the way they arrive, not their content, that makes the client pass them over.
    ASSERT_TRUE(stranger.SendRaw("127.0.0.1", client.GetPeer()->GetBoundAddress().port, forged.GetData(),
                                 forged.GetNumberOfBytesUsed()));
    ASSERT_TRUE(peers.RunUntil([&] { return log.Text().find("Unhandled message 129") != std::string::npos; }));
    EXPECT_EQ(client.GetPlayerID(), 1);
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(client.GetPlayerCount(), 1);
    EXPECT_EQ(client.GetPlayers()[0].playerIndex, 0);
}

// The initial state of one view read by another, as a receiver reads it; then whether an unchanged
// state would be sent again.
bool DeliverInitialState(NetworkView& from, NetworkView& to)
{
    BitStream stream;
    std::vector<uint8_t> sent;
    // Besides the stream this fills the state vector, which serves below as the record of what the
    // receiver already has.
    from.PackState(stream, &sent, nullptr, 0, kNetworkMessageStateInitial);
    StateMessageHeader header;
    if (!ReadStateMessageHeader(stream, header))
        return false;
    to.UnpackState(stream, NetworkMessageInfo{}, header.id);
    std::vector<uint8_t> next;
    // Packs again against that record. With nothing moved in between, PackState finds no
    // difference and returns false, so callers expect false for a state that is in step.
    return from.PackState(stream, &next, sent.data(), sent.size(), kNetworkMessageStateUpdate);
}

NetworkView& ObservingView(NetworkManager& manager, const char* name, const char* observed, uint32_t sceneID)
{
    NetworkView& view = MakeView(manager, name, NetworkViewID{0, sceneID, NetworkViewID::kScene});
    // Replaces the transform that MakeView set, so what crosses is the state of the added
    // component and not the position of its object.
    view.SetObserved(AddComponentByName(view.GetGameObject(), observed));
    return view;
}

TEST_F(NetworkPeerTest, AViewKeepsAnObservedRigidBodyAndLegacyAnimationInStep)
{
    NetworkManager& server = peers.AddServer();
    auto* physicsManager = static_cast<PhysicsManager*>(
        ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, physicsManager);
    physicsManager->InitializeAfterLoad(0);
    PhysicsModule physics;
    // The module in place before the test is kept and put back at the end, since the slot is
    // shared by the whole process.
    IPhysics* published = GetPhysicsModule();
    SetPhysicsModule(&physics);

    NetworkView& sourceBody = ObservingView(server, "sourceBody", "Rigidbody", 20);
    NetworkView& targetBody = ObservingView(server, "targetBody", "Rigidbody", 21);
    auto& from = static_cast<Rigidbody&>(*sourceBody.GetObserved());
    auto& to = static_cast<Rigidbody&>(*targetBody.GetObserved());
    from.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    from.SetVelocity(Vector3f(4.0f, 0.0f, 0.0f));
    from.SetAngularVelocity(Vector3f(0.0f, 0.5f, 0.0f));
    // False means that the unchanged body would not be sent again. The checks after it show that
    // position, velocity and angular velocity came across exactly.
    EXPECT_FALSE(DeliverInitialState(sourceBody, targetBody));
    EXPECT_EQ(to.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(to.GetVelocity(), Vector3f(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(to.GetAngularVelocity(), Vector3f(0.0f, 0.5f, 0.0f));

    // Two clips on each side: each state's enabled flag, weight and time cross in list order.
    std::vector<AnimationClip*> clips;
    Animation::Clips references;
    for (const char* name : {"walk", "wave"})
    {
        auto* clip = static_cast<AnimationClip*>(
            ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->InitializeAfterLoad(0);
        clips.push_back(clip);
        references.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    }
    NetworkView& sourceAnimation = ObservingView(server, "sourceAnimation", "Animation", 22);
    NetworkView& targetAnimation = ObservingView(server, "targetAnimation", "Animation", 23);
    // Both sides get the same clips in the same order. The states are matched by their place in
    // the list, so a different order would put the values of "wave" into "walk".
    for (NetworkView* view : {&sourceAnimation, &targetAnimation})
        static_cast<Animation*>(view->GetObserved())->SetClips(references);
    auto& playing = static_cast<Animation&>(*sourceAnimation.GetObserved());
    auto& copy = static_cast<Animation&>(*targetAnimation.GetObserved());
    AnimationState& wave = *playing.GetState("wave");
    wave.SetEnabled(true);
    wave.SetWeight(0.5f);
    wave.SetTime(1.25f);
    EXPECT_FALSE(DeliverInitialState(sourceAnimation, targetAnimation));
    // "walk" comes first in the list and was left alone; finding it disabled shows that the values
    // of "wave" did not land in the wrong state.
    EXPECT_FALSE(copy.GetState("walk")->IsEnabled());
    EXPECT_TRUE(copy.GetState("wave")->IsEnabled());
    EXPECT_EQ(copy.GetState("wave")->GetWeight(), 0.5f);
    EXPECT_EQ(copy.GetState("wave")->GetTime(), 1.25);
    // A change past the threshold is sent again.
    wave.SetTime(2.0f);
    BitStream stream;
    std::vector<uint8_t> sent;
    // Takes a fresh record at time 2.0. The step to 2.5 is then measured against this record and
    // not against the 1.25 delivered before.
    sourceAnimation.PackState(stream, &sent, nullptr, 0, kNetworkMessageStateInitial);
    wave.SetTime(2.5f);
    std::vector<uint8_t> next;
    EXPECT_TRUE(sourceAnimation.PackState(stream, &next, sent.data(), sent.size(), kNetworkMessageStateUpdate));

    // The views go first, while the clips, the physics module and its manager that their
    // components use are still there. The earlier module is then put back and the slot emptied
    // before the manager itself is destroyed.
    for (NetworkView* view : {&sourceBody, &targetBody, &sourceAnimation, &targetAnimation})
        DestroyObjectHighLevel(&view->GetGameObject());
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
    SetPhysicsModule(published);
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(physicsManager);
}
} // namespace
