// Connecting across networks against our own loopback services on 127.0.0.1: NAT punch-through
// through a facilitator, the connection tester, the relay proxy and the master server. Every loop
// is bounded by frames and a ten-second deadline; time-outs run on an injected wall clock.
#include "Platform/Net/LightweightDatabase.h"
#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Network/Multiplayer/ConnectionTester.h"
#include "Runtime/Network/Multiplayer/MasterServerInterface.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Network/LoopbackServices.h"
#include "Tests/Runtime/Network/NetworkPeers.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace
{
using Mirel::Net::BitStream;
using Mirel::Net::SystemAddress;

// Script messages in the order they arrived, each as its name and integer argument. The list is
// shared by the whole process, so SetUp empties it, and a test that listens more than once clears
// it in between.
std::vector<std::pair<std::string, int>> s_Heard;

// The lambda captures nothing, so the message passed in must have static storage. An argument that
// is not an integer is recorded as -100, a value that no check asks for, so a wrongly typed
// message shows up as a missing one.
#define MIREL_SERVICES_RECORDER(message)                                                                      \
    [](Object&, int32_t, MessagePayload& data)                                                                \
    { s_Heard.emplace_back(message.name, data.parameterClassId == kMessageParamInt ? data.value.intValue : -100); }

// Ties the four messages to the Transform class. The listener object of each test carries a
// Transform, and that is how a message sent by a manager ends up in s_Heard.
class ServicesEnvironment : public EngineClassesEnvironment
{
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(Transform::kClassID, kOnServerInitialized,
                                    MIREL_SERVICES_RECORDER(kOnServerInitialized), kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnFailedToConnect, MIREL_SERVICES_RECORDER(kOnFailedToConnect),
                                    kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnMasterServerEvent,
                                    MIREL_SERVICES_RECORDER(kOnMasterServerEvent), kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnFailedToConnectToMasterServer,
                                    MIREL_SERVICES_RECORDER(kOnFailedToConnectToMasterServer), kMessageParamInt);
    }
};

// The environment is registered while globals are initialised, so it is in place before the tests
// run. Google Test takes ownership of the object, and the variable exists only to make the call
// happen.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ServicesEnvironment);

// Counts exact matches of both name and argument. The same message with another argument is not
// counted, so a check for one occurrence does not rule out others with different values.
int CountHeard(const char* name, int argument)
{
    int count = 0;
    for (const auto& [heard, value] : s_Heard)
        count += heard == name && value == argument ? 1 : 0;
    return count;
}

// Seconds on the clock handed to the network code. Tests move it by hand, so a one-minute time-out
// costs no real time. It stands still between those steps, however long the frames take.
double s_Now = 1000.0;
double Now()
{
    return s_Now;
}

bool OneInterface(std::vector<NetworkInterfaceEntry>& entries)
{
    NetworkInterfaceEntry entry;
    entry.name = "eth0";
    entry.hasAddress = entry.up = entry.ipv4 = true;
    entry.address = inet_addr("10.1.2.3");
    entries = {entry};
    return true;
}

class NetworkServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Heard.clear();
        s_Now = 1000.0;
        // The clock and the interface list are replaced before a test makes its first manager, so
        // no manager sees the real ones.
        SetNetworkWallClockForTesting(&Now);
        SetNetworkInterfaceSourceForTesting(&OneInterface);
        // The recorders are registered for Transform, so an object with that component has to
        // exist for messages to be heard.
        m_Listener = &CreateGameObject("listener", "Transform", nullptr);
    }
    void TearDown() override
    {
        // Both global slots are emptied before the managers are destroyed, so the table never
        // points at a destroyed object.
        SetGlobalManager(kManagerMasterServerInterface, nullptr);
        SetGlobalManager(kManagerNetworkManager, nullptr);
        for (MasterServerInterface* masterServer : m_MasterServers)
            DestroySingleObject(masterServer);
        peers.Clear();
        DestroyObjectHighLevel(m_Listener);
        // The hooks are withdrawn last, once the objects that could still call them are gone.
        SetNetworkInterfaceSourceForTesting(nullptr);
        SetNetworkWallClockForTesting(nullptr);
    }

    // The server reaches the proxy and gets its relay port; the client joins the server through
    // the proxy as its one player.
    void JoinThroughProxy(LoopbackServices::Proxy& proxy, NetworkManager& server, NetworkManager& client)
    {
        // A failed ASSERT only leaves this function, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a client
        // that never joined.
        server.SetProxy(true, proxy.GetAddress());
        ASSERT_TRUE(server.ConnectToProxy());
        ASSERT_TRUE(Run([&] { return server.GetRelayPort() == 4242; }));
        client.SetProxy(true, proxy.GetAddress());
        // The client names the server's own address and port. The proxy set just before makes the
        // connection go to the proxy, which then shows as the client's server address.
        ASSERT_TRUE(client.Connect("127.0.0.1", peers.GetServerPort()));
        ASSERT_TRUE(Run([&] { return client.IsClient() && server.GetPlayerCount() == 1; }));
    }

    // The fixture owns the new object and destroys it in TearDown, so the reference is good for
    // the whole test. It is not put in the global slot; UseHost does that for the one that
    // registers a host.
    MasterServerInterface& AddMasterServerClient()
    {
        auto* manager = static_cast<MasterServerInterface*>(
            ProduceObject(MasterServerInterface::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->SetQueryBindAddress("127.0.0.1");
        m_MasterServers.push_back(manager);
        return *manager;
    }

    // Frames of every manager and service until done, bounded by frames and ten seconds.
    bool Run(const std::function<bool()>& done, int frames = 20000)
    {
        // The deadline is taken from the peer's millisecond clock and not from s_Now, so a test
        // that jumps a minute ahead does not use up its ten seconds.
        const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 10000;
        for (int frame = 0; frame < frames && Mirel::Net::Peer::GetTimeMs() < deadline; ++frame)
        {
            // Services go first, then the network managers, then the master server clients.
            // Everything runs on this one thread, so a service left out of the list never answers.
            for (LoopbackServices::Service* service : services)
                service->Frame();
            peers.Frame();
            for (MasterServerInterface* masterServer : m_MasterServers)
                masterServer->NetworkUpdate();
            // The condition is tested after the frame, so at least one frame runs even when it
            // already holds.
            if (done())
                return true;
            // With 500 microseconds of sleep a frame, the default 20000 frames take at least ten
            // seconds, so the frame limit and the deadline end a hopeless wait at about the same
            // time.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
    // The condition never holds, so the full number of frames passes unless the deadline comes
    // first. It is meant for showing that something does not happen, and the result of Run is
    // dropped on purpose.
    void RunFrames(int frames)
    {
        Run([] { return false; }, frames);
    }

    NetworkPeers peers;
    // Plain pointers, usually to locals of the test body. A service must be taken out before it
    // goes out of scope if Run is called again afterwards; TearDown runs no frames, so leftovers
    // at the end of a test are not touched.
    std::vector<LoopbackServices::Service*> services;
    // Owned by the fixture and destroyed in TearDown, before the network managers in peers.
    std::vector<MasterServerInterface*> m_MasterServers;
    GameObject* m_Listener = nullptr;
};

// Connection tester.

TEST_F(NetworkServicesTest, TheTesterMapsEachNATTypeAndEveryPortTestOutcome)
{
    // One round of the test. The NAT type matters only when natTypeTest is set and connectBack
    // only when it is not; expected is the final status, where -1 would mean still running.
    struct Case
    {
        bool natTypeTest;
        uint8_t natType;
        bool connectBack;
        int expected;
    };
    // NAT types 0 to 4 map to the statuses 2, 7, 8, 5 and 6, which do not follow the order of the
    // types. Type 5 is out of range and gives -2. The port test gives 2 when the tester connects
    // back and 3 when it does not.
    const Case cases[] = {{true, 0, false, 2},  {true, 1, false, 7},  {true, 2, false, 8}, {true, 3, false, 5},
                          {true, 4, false, 6},  {true, 5, false, -2}, {false, 0, true, 2}, {false, 0, false, 3}};
    for (const Case& test : cases)
    {
        // The type is widened to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "NAT test " << test.natTypeTest << " type " << int{test.natType});
        LoopbackServices::ConnectionTester tester;
        tester.natType = test.natType;
        tester.connectBack = test.connectBack;
        services = {&tester};
        NetworkManager& manager = peers.AddServer();
        manager.SetConnectionTesterAddress(tester.GetAddress());
        // The capture has to be open before the test starts, since the error for a bad type is
        // logged while the frames run.
        LogCapture log;
        manager.StartConnectionTest(test.natTypeTest);
        ASSERT_TRUE(Run([&] { return manager.GetConnectionTesterStatus() != -1; }));
        EXPECT_EQ(manager.GetConnectionTesterStatus(), test.expected);
        // A finished test keeps no socket.
        EXPECT_FALSE(manager.GetConnectionTester()->IsPeerActive());
        // Both sides are truth values, so this checks two things at once: the error is logged for
        // type 5, and it is not logged for the other seven rows.
        EXPECT_EQ(log.Text().find("Connection Tester returned invalid NAT type.") != std::string::npos,
                  test.expected == -2);
        // The manager goes and the service list is emptied before the tester leaves scope at the
        // end of the round. Otherwise the next round would begin with a pointer to a dead tester.
        peers.Clear();
        services.clear();
    }
}

TEST_F(NetworkServicesTest, ATestRunningForMoreThanAMinuteGivesUpAndClosesItsSocket)
{
    LoopbackServices::ConnectionTester tester;
    // The tester never answers, so only the clock can end the test.
    tester.silent = true;
    services = {&tester};
    NetworkManager& manager = peers.AddServer();
    manager.SetConnectionTesterAddress(tester.GetAddress());
    manager.StartConnectionTest(true);
    RunFrames(50);
    EXPECT_EQ(manager.GetConnectionTesterStatus(), -1);
    EXPECT_TRUE(manager.GetConnectionTester()->IsPeerActive());
    // Exactly sixty seconds is still within the limit: at 1060.0 the status stays -1, and half a
    // second later it becomes -2. A comparison that included the limit itself would fail here.
    s_Now += 60.0;
    RunFrames(1);
    EXPECT_EQ(manager.GetConnectionTesterStatus(), -1);
    LogCapture log;
    s_Now += 0.5;
    // One frame is enough, because the time-out is noticed in the manager's own update and needs
    // no packet.
    RunFrames(1);
    EXPECT_EQ(manager.GetConnectionTesterStatus(), -2);
    EXPECT_NE(log.Text().find("Timeout during connection test"), std::string::npos);
    EXPECT_FALSE(manager.GetConnectionTester()->IsPeerActive());
}

// A tester that notes the address of the test's peer when it connects in.
class WatchedTester : public LoopbackServices::ConnectionTester
{
public:
    // Its port stays zero until the test's peer has connected, and the test waits for that to
    // change.
    SystemAddress testPeer;

protected:
    void Handle(Mirel::Net::Packet& packet) override
    {
        if (packet.data[0] == Mirel::Net::kIdNewIncomingConnection)
            testPeer = packet.systemAddress;
        // The packet still goes to the base class, so the tester behaves as it would without the
        // watching.
        LoopbackServices::ConnectionTester::Handle(packet);
    }
};

TEST_F(NetworkServicesTest, TheTesterTakesItsAnswerOnlyFromItsConnection)
{
    WatchedTester tester;
    // With the tester silent, the status can change only through the two messages this test sends
    // itself.
    tester.silent = true;
    services = {&tester};
    NetworkManager& manager = peers.AddServer();
    manager.SetDebugLevel(1);
    manager.SetConnectionTesterAddress(tester.GetAddress());
    manager.StartConnectionTest(true);
    ASSERT_TRUE(Run([&] { return tester.testPeer.port != 0; }));
    // A datagram reaches the test's socket from anyone: its NAT type ends nothing.
    LogCapture log;
    // A separate peer that never connects; it only sends a raw datagram to the port of the test's
    // socket.
    Mirel::Net::Peer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, "127.0.0.1"));
    // NAT type 0 would end the test with status 2 if it were accepted. The genuine answer below
    // uses type 3, which gives 5, so the final status tells which of the two was believed.
    const uint8_t forged[] = {kNetworkMessageTesterNatType, 0};
    ASSERT_TRUE(stranger.SendRaw("127.0.0.1", tester.testPeer.port, forged, sizeof(forged)));
    // Waiting for the log line proves that the datagram arrived and was turned down. Without it
    // the status check that follows would also pass if the datagram were still on its way.
    ASSERT_TRUE(Run([&] { return log.Text().find("Received invalid message type 108") != std::string::npos; }));
    EXPECT_EQ(manager.GetConnectionTesterStatus(), -1);
    ASSERT_TRUE(tester.Send(tester.testPeer, std::vector<uint8_t>{kNetworkMessageTesterNatType, 3}));
    ASSERT_TRUE(Run([&] { return manager.GetConnectionTesterStatus() != -1; }));
    EXPECT_EQ(manager.GetConnectionTesterStatus(), 5);
}

// Relay proxy.

TEST_F(NetworkServicesTest, AProxyWithoutAPortRefusesTheRelayAndOneWithAPortGrantsIt)
{
    for (uint16_t port : {uint16_t{0}, uint16_t{4242}})
    {
        SCOPED_TRACE(port);
        // Both rounds share one fixture, so the first round's message would otherwise satisfy the
        // wait of the second at once.
        s_Heard.clear();
        LoopbackServices::Proxy proxy;
        proxy.relayPort = port;
        services = {&proxy};
        NetworkManager& server = peers.AddServer();
        server.SetProxy(true, proxy.GetAddress());
        ASSERT_TRUE(server.ConnectToProxy());
        ASSERT_TRUE(Run([&] { return !s_Heard.empty(); }));
        // The answer reaches scripts as the argument of the message: -1 when the proxy offers port
        // 0, -2 when it grants a relay port.
        EXPECT_EQ(CountHeard("OnServerInitialized", port == 0 ? -1 : -2), 1);
        EXPECT_EQ(server.GetRelayPort(), port);
        peers.Clear();
        services.clear();
    }
}

TEST_F(NetworkServicesTest, AClientJoinsThroughTheProxyAndOnlyTheProxySpeaksForIt)
{
    LoopbackServices::Proxy proxy;
    services = {&proxy};
    NetworkManager& server = peers.AddServer();
    server.SetDebugLevel(2);
    NetworkManager& client = peers.AddIdle();
    ASSERT_NO_FATAL_FAILURE(JoinThroughProxy(proxy, server, client));
    // A copy and not a reference, because the player's address is still needed after the server's
    // list has changed.
    const NetworkManager::PlayerRecord player = server.GetPlayers()[0];
    EXPECT_TRUE(player.relayed);
    EXPECT_EQ(client.GetServerAddress(), proxy.GetAddress());
    // The server as scripts see it through the proxy: the proxy's address and the relay port.
    EXPECT_EQ(NetworkPlayer::GetPort(server, -2), 4242);

    // A peer that is not the proxy relays nothing: the player stays, the proxy stays.
    SystemAddress serverAddress;
    serverAddress.FromString("127.0.0.1");
    serverAddress.port = peers.GetServerPort();
    LoopbackServices::Proxy stranger;
    services = {&proxy, &stranger};
    ASSERT_TRUE(stranger.GetPeer().Connect("127.0.0.1", peers.GetServerPort(), ""));
    ASSERT_TRUE(Run([&] { return stranger.GetPeer().GetConnectionCount() == 1; }));
    LogCapture log;
    // The relayed message is a goodbye in the player's name. If the server took it, the player
    // count would drop to 0.
    ASSERT_TRUE(stranger.Relay(serverAddress, player.address, {Mirel::Net::kIdDisconnectionNotification}));
    ASSERT_TRUE(Run([&] { return log.Text().find("Unhandled message 135") != std::string::npos; }));
    EXPECT_EQ(server.GetPlayerCount(), 1);
    EXPECT_EQ(server.GetProxyAddress(), proxy.GetAddress());

    // From the proxy, a timestamped inner message takes its id from byte 16: here a disconnect.
    std::vector<uint8_t> inner = {kNetworkMessageTimestamp, 0, 0, 0, 0, 0, 0, 0, 9, Mirel::Net::kIdDisconnectionNotification};
    // The inner message has the timestamp id at 0, eight bytes of time at 1 to 8 and the real id
    // at 9. Seven bytes of relay header come before it, which puts that id at byte 16. Reading the
    // first inner byte as the id would miss the disconnect.
    ASSERT_TRUE(proxy.Relay(serverAddress, player.address, inner));
    ASSERT_TRUE(Run([&] { return server.GetPlayerCount() == 0; }));
    EXPECT_NE(log.Text().find("A proxied client has disconnected from this server. Player ID 1"), std::string::npos);
}

// Copies the written bytes out, so the same stream can be reset and used for the next message.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST_F(NetworkServicesTest, RelayMessagesCountOnlyFromTheProxyInUseAndWhole)
{
    LoopbackServices::Proxy proxy;
    LoopbackServices::Proxy stranger;
    services = {&proxy, &stranger};
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddIdle();
    ASSERT_NO_FATAL_FAILURE(JoinThroughProxy(proxy, server, client));
    const SystemAddress player = server.GetPlayers()[0].address;
    SystemAddress serverAddress{inet_addr("127.0.0.1"), peers.GetServerPort()};
    ASSERT_TRUE(stranger.GetPeer().Connect("127.0.0.1", peers.GetServerPort(), ""));
    ASSERT_TRUE(Run([&] { return stranger.GetPeer().GetConnectionCount() == 1; }));

    BitStream stream;
    stream.WriteUInt8(kNetworkMessageProxyInit);
    stream.WriteUInt32(LoopbackServices::Proxy::kVersion);
    stream.WriteUInt16(999);
    // Seven bytes: the id, four of version and two of port. The same bytes are refused in the
    // first two cases and accepted at the end, so only the sender and the proxy setting make the
    // difference.
    const std::vector<uint8_t> newPort = Bytes(stream);
    stream.Reset();
    WriteRelayHeader(stream, kNetworkMessageProxyRelayedMessage, player);
    stream.WriteUInt8(Mirel::Net::kIdDisconnectionNotification);
    const std::vector<uint8_t> playerLeft = Bytes(stream);
    struct Case
    {
        const char* what;
        // Passed to SetProxy together with the real proxy's address, so a case with the proxy off
        // differs from normal use in this flag alone.
        bool proxyInUse;
        LoopbackServices::Proxy* from;
        std::vector<uint8_t> bytes;
        // The text that shows the message was received and refused. Each case waits for it before
        // it looks at the state.
        const char* logged;
    };
    // The header-only relay is the goodbye without its last byte, so no inner id is left. The cut
    // answer has six bytes where seven are needed, which leaves one byte for a two-byte port.
    const Case cases[] = {
        {"a stranger's relay port", true, &stranger, newPort, "Unhandled message 136"},
        {"the relay port with the proxy off", false, &proxy, newPort, "Unhandled message 136"},
        {"a relayed goodbye with the proxy off", false, &proxy, playerLeft, "Unhandled message 135"},
        {"a relay shorter than its header", true, &proxy, {kNetworkMessageProxyRelayedMessage, 1, 2, 3},
         "Received a relayed message too short for its header"},
        {"a relay that is only its header", true, &proxy, std::vector<uint8_t>(playerLeft.begin(), playerLeft.end() - 1),
         "Received a relayed message too short for its header"},
        {"a cut relay port", true, &proxy, {kNetworkMessageProxyInit, 0, 0, 0, 7, 3}, "Failed to read the proxy init answer"},
    };
    // None of these messages may change anything, so all the cases run against the one joined
    // server, and a case that did change it would show in the checks.
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        s_Heard.clear();
        server.SetProxy(test.proxyInUse, proxy.GetAddress());
        LogCapture log;
        ASSERT_TRUE(test.from->Send(serverAddress, test.bytes));
        ASSERT_TRUE(Run([&] { return log.Text().find(test.logged) != std::string::npos; }));
        EXPECT_EQ(server.GetRelayPort(), 4242);
        EXPECT_EQ(server.GetProxyAddress(), proxy.GetAddress());
        EXPECT_EQ(server.GetPlayerCount(), 1);
        EXPECT_TRUE(s_Heard.empty());
    }
    // The same answer from the proxy in use moves the relay port.
    server.SetProxy(true, proxy.GetAddress());
    // The proxy was switched on again just before, because some of the cases turn it off. Now the
    // port moves from 4242 to 999, and scripts hear of it once.
    ASSERT_TRUE(proxy.Send(serverAddress, newPort));
    ASSERT_TRUE(Run([&] { return server.GetRelayPort() == 999; }));
    EXPECT_EQ(CountHeard("OnServerInitialized", -2), 1);
}


// NAT punch-through.

TEST_F(NetworkServicesTest, AClientPunchesThroughToAServerKnownByItsGUID)
{
    LoopbackServices::Facilitator facilitator;
    services = {&facilitator};
    NetworkManager& server = peers.AddServer();
    server.SetFacilitatorAddress(facilitator.GetAddress());
    ASSERT_TRUE(server.ConnectToFacilitator());
    // The server must be known to the facilitator before the client asks for it by GUID; otherwise
    // the request would fail as in the next test.
    ASSERT_TRUE(Run([&] { return facilitator.connected.size() == 1; }));

    NetworkManager& client = peers.AddIdle();
    client.SetDebugLevel(1);
    client.SetFacilitatorAddress(facilitator.GetAddress());
    LogCapture log;
    ASSERT_TRUE(client.ConnectByGUID(server.GetPeer()->GetMyGuid()));
    ASSERT_TRUE(Run([&] { return client.IsClient() && server.GetPlayerCount() == 1; }));
    EXPECT_NE(log.Text().find("Successfully performed NAT punchthrough to 127.0.0.1:" +
                              std::to_string(peers.GetServerPort())),
              std::string::npos);
    EXPECT_TRUE(s_Heard.empty());
}

TEST_F(NetworkServicesTest, PunchThroughFailuresReachScriptsOnlyOnTheSideThatAsked)
{
    LoopbackServices::Facilitator facilitator;
    services = {&facilitator};
    NetworkManager& client = peers.AddIdle();
    client.SetFacilitatorAddress(facilitator.GetAddress());
    // No server with this GUID has connected to the facilitator, so the request fails and scripts
    // on the asking side get 69.
    ASSERT_TRUE(client.ConnectByGUID(12345));
    ASSERT_TRUE(Run([&] { return !s_Heard.empty(); }));
    EXPECT_EQ(CountHeard("OnFailedToConnect", 69), 1);

    // 73 is the NAT client's own outcome: from the facilitator's connection it is refused.
    s_Heard.clear();
    // The client is the facilitator's only connection, so the first entry is the client's address.
    const SystemAddress to = facilitator.connected.begin()->second;
    LogCapture log;
    ASSERT_TRUE(facilitator.Send(to, std::vector<uint8_t>{Mirel::Net::kIdNatPunchthroughFailed, 0x80}));
    // The 200 is sent second as a marker: once it is logged as unhandled, the 73 before it has had
    // its turn, and an empty s_Heard means that it was refused.
    ASSERT_TRUE(facilitator.Send(to, std::vector<uint8_t>{200}));
    ASSERT_TRUE(Run([&] { return log.Text().find("Unhandled message 200") != std::string::npos; }));
    EXPECT_TRUE(s_Heard.empty());
    // Handed out by the plugin, without its flag bit or with it clear: a failed incoming attempt,
    // nothing for scripts.
    log.Clear();
    const uint8_t failed[] = {Mirel::Net::kIdNatPunchthroughFailed};
    const uint8_t failedThere[] = {Mirel::Net::kIdNatPunchthroughFailed, 0x00};
    const uint8_t failedHere[] = {Mirel::Net::kIdNatPunchthroughFailed, 0x80};
    // PushPacket puts the bytes straight into the client's own peer, as a plugin would, so they do
    // not count as sent by the facilitator's connection even though they carry its address.
    client.GetPeer()->PushPacket(failed, sizeof(failed), facilitator.GetAddress(), 1);
    client.GetPeer()->PushPacket(failedThere, sizeof(failedThere), facilitator.GetAddress(), 1);
    // Two packets, two log lines. Waiting for both makes sure that neither is still queued when
    // s_Heard is checked.
    ASSERT_TRUE(Run([&] { return log.Prints().size() >= 2; }));
    EXPECT_NE(log.Text().find("Receiving NAT punchthrough attempt from target"), std::string::npos);
    EXPECT_TRUE(s_Heard.empty());
    // With the flag bit 0x80 set, the failure belongs to an attempt this side started, so this
    // time scripts are told.
    client.GetPeer()->PushPacket(failedHere, sizeof(failedHere), facilitator.GetAddress(), 1);
    ASSERT_TRUE(Run([&] { return !s_Heard.empty(); }));
    EXPECT_EQ(CountHeard("OnFailedToConnect", 73), 1);
    // A datagram that claims to be a punch-through success is anyone's: nothing connects.
    log.Clear();
    Mirel::Net::Peer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, "127.0.0.1"));
    const uint8_t forged[] = {Mirel::Net::kIdNatPunchthroughSucceeded, 1};
    ASSERT_TRUE(stranger.SendRaw("127.0.0.1", client.GetPeer()->GetBoundAddress().port, forged, sizeof(forged)));
    // The refusal has to be logged first; only then does the missing success line show that the
    // forged packet led to nothing.
    ASSERT_TRUE(Run([&] { return log.Text().find("Unhandled message 74") != std::string::npos; }));
    EXPECT_EQ(log.Text().find("Successfully performed NAT punchthrough"), std::string::npos);
}

TEST_F(NetworkServicesTest, AnInternalConnectTakesTheFirstPongOrGivesUpAfterSixSeconds)
{
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddIdle();
    ASSERT_TRUE(client.ConnectInternally({"127.0.0.1"}, peers.GetServerPort()));
    ASSERT_TRUE(Run([&] { return client.IsClient() && server.GetPlayerCount() == 1; }));
    EXPECT_FALSE(client.IsInternalConnectPending());

    // Nobody answers on a port of a peer that has stopped.
    Mirel::Net::Peer silent;
    // Starting on port 0 lets the system pick a port, and stopping the peer leaves that port with
    // nobody behind it.
    ASSERT_TRUE(silent.Startup(1, 0, "127.0.0.1"));
    const uint16_t port = silent.GetBoundAddress().port;
    silent.Shutdown(0);
    NetworkManager& lonely = peers.AddIdle();
    ASSERT_TRUE(lonely.ConnectInternally({"127.0.0.1"}, port));
    // The attempt begins at 1000.0. At 1005.5 it is still pending, and at 1006.0 it gives up, so
    // here the limit itself already counts as too late. Both steps are exact in binary, so no
    // rounding blurs the edge.
    s_Now += 5.5;
    RunFrames(5);
    EXPECT_TRUE(lonely.IsInternalConnectPending());
    s_Now += 0.5;
    ASSERT_TRUE(Run([&] { return CountHeard("OnFailedToConnect", -5) == 1; }));
    EXPECT_FALSE(lonely.IsInternalConnectPending());
}
// Master server.

class MasterServerTest : public NetworkServicesTest
{
protected:
    // A running host in the network manager's slot and the master-server client in its own.
    void StartHost() { UseHost(peers.AddServer()); }
    // The host goes into its global slot before the master server client is made and put into its
    // own. The call also replaces the service list with the one master server, so a test that
    // needs more services sets the list afterwards.
    void UseHost(NetworkManager& host)
    {
        m_Host = &host;
        m_Host->SetDebugLevel(1);
        SetGlobalManager(kManagerNetworkManager, m_Host);
        m_Interface = &AddMasterServerClient();
        m_Interface->SetMasterServerAddress(master.GetAddress());
        SetGlobalManager(kManagerMasterServerInterface, m_Interface);
        services = {&master};
    }

    // A member and not a local, so it outlives TearDown and is still there while the managers
    // connected to it are destroyed.
    LoopbackServices::MasterServer master;
    // Borrowed: the host belongs to peers, and m_Interface below belongs to m_MasterServers. Both
    // stay null in tests that do not call StartHost or UseHost.
    NetworkManager* m_Host = nullptr;
    MasterServerInterface* m_Interface = nullptr;
};

TEST_F(MasterServerTest, RegistrationsAreSpacedAndUpdatesGoOnlyWhenTheRowChanged)
{
    StartHost();
    m_Interface->RegisterHost("bridges", "My game", "hello");
    m_Interface->RegisterHost("bridges", "My game", "hello");
    ASSERT_TRUE(Run([&] { return m_Interface->GetRowIdentifier() != -1; }));
    // The two calls above came at the same moment of the clock, and only one update arrived. It
    // has no row identifier, since the master server had not yet given one.
    EXPECT_EQ(master.updates, 1);
    EXPECT_FALSE(master.lastUpdate.hasRowId);
    EXPECT_EQ(CountHeard("OnMasterServerEvent", 3), 1);
    // Within two seconds of the registration a second one sends nothing.
    s_Now += 1.5;
    m_Interface->RegisterHost("bridges", "Other name", "");
    RunFrames(30);
    EXPECT_EQ(master.updates, 1);
    // The refused call also leaves the stored name alone; otherwise a later update would carry a
    // name that was never registered.
    EXPECT_EQ(m_Interface->GetGameName(), "My game");

    // Past the update rate with nothing changed: nothing goes.
    s_Now += 11.0;
    // The row is compared as well as the time. Eleven seconds are enough for an update, as the
    // next step shows, but an unchanged row sends none.
    RunFrames(30);
    EXPECT_EQ(master.updates, 1);
    // A changed player count goes with the identifier the master server gave.
    m_Interface->SetDedicatedServer(true);
    s_Now += 11.0;
    ASSERT_TRUE(Run([&] { return master.updates == 2; }));
    EXPECT_TRUE(master.lastUpdate.hasRowId);
    EXPECT_EQ(static_cast<int>(master.lastUpdate.rowId), m_Interface->GetRowIdentifier());
    // The count is asserted first because the lines below index into the cells.
    ASSERT_EQ(master.lastUpdate.cells.size(), 8u);
    EXPECT_EQ(master.lastUpdate.cells[2].columnName, "Connected players");
    // A dedicated server does not count itself, so with no clients the number falls from 1 to 0.
    // That is the change that sets off the update.
    EXPECT_EQ(master.lastUpdate.cells[2].cell.number, 0.0);
    const std::string& ip = master.lastUpdate.cells[5].cell.bytes;
    // Each address fills a field of 16 bytes. The text is shorter and ends in a null, so comparing
    // it as a C string ignores the padding.
    ASSERT_EQ(ip.size(), 16u);
    EXPECT_STREQ(ip.c_str(), "10.1.2.3");
}

TEST_F(MasterServerTest, AConnectCallThatFailsLeavesNoRegistrationPending)
{
    // A host without a free connection slot: every slot holds an attempt at a port nobody answers.
    NetworkManager& host = peers.AddIdle();
    ASSERT_TRUE(host.InitializeServer(0, 0, "127.0.0.1"));
    UseHost(host);
    // Ports whose connection attempts hold a slot; they are kept so that the slots can be given
    // back later.
    std::vector<uint16_t> taken;
    for (int i = 0; i < 32; ++i)
    {
        // A peer is started and stopped just to learn a port where nobody answers. An attempt
        // there stays open and keeps its slot while the rest are filled.
        Mirel::Net::Peer gone;
        ASSERT_TRUE(gone.Startup(1, 0, "127.0.0.1"));
        const uint16_t port = gone.GetBoundAddress().port;
        gone.Shutdown(0);
        // A refused call means that no slot is left. Its port is not recorded, because there is no
        // attempt to close.
        if (!host.GetPeer()->Connect("127.0.0.1", port, ""))
            break;
        taken.push_back(port);
    }
    // Fewer than 32 entries proves that the loop ended with a refusal and not by running out of
    // rounds, so the host really is full.
    ASSERT_LT(taken.size(), 32u);
    LogCapture log;
    m_Interface->RegisterHost("bridges", "My game", "");
    EXPECT_EQ(CountHeard("OnFailedToConnectToMasterServer", -5), 1);
    EXPECT_NE(log.Text().find("Internal error while attempting to connect to master server"), std::string::npos);
    EXPECT_NE(log.Text().find("Attempting to connect to master server at"), std::string::npos);
    EXPECT_FALSE(m_Interface->IsRegistrationPending());

    // With a slot free again, the next registration connects and goes out.
    for (uint16_t port : taken)
        host.GetPeer()->CloseConnection(SystemAddress{inet_addr("127.0.0.1"), port}, false);
    // The clock has not moved since the failed call. This registration still goes out, so a call
    // that failed to connect does not start the two-second spacing.
    m_Interface->RegisterHost("bridges", "My game", "");
    EXPECT_TRUE(m_Interface->IsRegistrationPending());
    ASSERT_TRUE(Run([&] { return master.updates == 1 && m_Interface->GetRowIdentifier() != -1; }));
    EXPECT_TRUE(m_Interface->IsRegistered());
}

TEST_F(MasterServerTest, AOneCharacterNameRegistersButIsNeverUpdated)
{
    StartHost();
    m_Interface->RegisterHost("bridges", "A", "");
    ASSERT_TRUE(Run([&] { return master.updates == 1 && m_Interface->GetRowIdentifier() != -1; }));
    EXPECT_TRUE(m_Interface->IsRegistered());
    m_Interface->SetDedicatedServer(true);
    // The same change and more than enough time would send an update for a longer name, as in the
    // test of spaced updates. Here the count stays at 1.
    s_Now += 30.0;
    RunFrames(50);
    EXPECT_EQ(master.updates, 1);
}

TEST_F(MasterServerTest, AClientReadsTheHostListAndClosesAnIdleQueryConnection)
{
    StartHost();
    m_Interface->RegisterHost("bridges", "My game", "come in");
    ASSERT_TRUE(Run([&] { return m_Interface->GetRowIdentifier() != -1; }));

    // A second interface outside the global slot, which plays a game client looking for hosts
    // while m_Interface keeps the registration.
    MasterServerInterface& client = AddMasterServerClient();
    client.SetMasterServerAddress(master.GetAddress());
    client.QueryHostList("bridges");
    ASSERT_TRUE(Run([&] { return CountHeard("OnMasterServerEvent", 4) == 1; }));
    ASSERT_EQ(client.GetHostList().size(), 1u);
    const HostData& host = client.GetHostList()[0];
    EXPECT_EQ(host.gameType, "bridges");
    EXPECT_EQ(host.gameName, "My game");
    EXPECT_EQ(host.comment, "come in");
    // The host is not dedicated, so it counts as a player itself: one connected, and a limit of 9
    // from the 8 connections AddServer allows plus the host.
    EXPECT_EQ(host.connectedPlayers, 1);
    EXPECT_EQ(host.playerLimit, 9);
    EXPECT_EQ(host.IP, (std::vector<std::string>{"10.1.2.3"}));
    EXPECT_EQ(host.port, peers.GetServerPort());
    EXPECT_EQ(host.guid, std::to_string(m_Host->GetPeer()->GetMyGuid()));
    EXPECT_FALSE(host.passwordProtected);

    // Twenty seconds without a query: the connection closes, and the next query opens it again.
    s_Now += 19.0;
    RunFrames(5);
    EXPECT_TRUE(client.GetPeer()->IsActive());
    s_Now += 1.5;
    RunFrames(1);
    EXPECT_FALSE(client.GetPeer()->IsActive());
    client.QueryHostList("bridges");
    // The peer is active as soon as the call returns, before any frame has run.
    EXPECT_TRUE(client.GetPeer()->IsActive());
    ASSERT_TRUE(Run([&] { return CountHeard("OnMasterServerEvent", 4) == 2; }));
    EXPECT_EQ(master.queries, 2);
    EXPECT_EQ(client.GetHostList().size(), 1u);
    // A failed query connection leaves no pending mark behind: the next query connects again.
    Mirel::Net::Packet failed;
    // The failure is built by hand and given to the handler directly, so the test does not depend
    // on how long a real attempt takes to fail.
    failed.data = {Mirel::Net::kIdConnectionAttemptFailed};
    // The open connection is closed first so that the next query has to start a new attempt, which
    // is what makes it pending.
    client.CloseQueryConnection();
    client.QueryHostList("bridges");
    EXPECT_TRUE(client.IsQueryPending());
    client.HandleMasterServerPacket(failed);
    EXPECT_FALSE(client.IsQueryPending());
    EXPECT_EQ(CountHeard("OnFailedToConnectToMasterServer", 15), 1);
    client.CloseQueryConnection();
    client.QueryHostList("bridges");
    ASSERT_TRUE(Run([&] { return master.queries == 3; }));
}

// A reply row: the database's four columns, then the host's cells and the GUID.
Mirel::Net::DatabaseRow ReplyRow(const std::string& ip, bool withGuid)
{
    // Cells that are not set here stay empty. Without a GUID, cell 12 is one of them, and that is
    // what makes the row malformed.
    Mirel::Net::DatabaseRow row;
    row.cells.resize(13);
    row.cells[5].SetString("Game");
    // A fraction on purpose: the host list must show 2 players, so the number is cut off and not
    // rounded to 3.
    row.cells[6].SetNumber(2.9);
    row.cells[7].SetNumber(8.0);
    row.cells[9].SetBinary(ip.data(), ip.size());
    row.cells[10].SetNumber(25000.0);
    if (withGuid)
        row.cells[12].SetString("77");
    return row;
}

TEST_F(MasterServerTest, MalformedRowsAreSkippedWithTheirErrorAndTheListIsStillAnnounced)
{
    MasterServerInterface& client = AddMasterServerClient();
    client.QueryHostList("bridges");
    Mirel::Net::DatabaseTable table;
    for (int i = 0; i < 13; ++i)
        table.columns.push_back({"c" + std::to_string(i), Mirel::Net::CellType::kNumeric});
    // The cell types have to agree with what ReplyRow writes; columns not named here stay numeric.
    table.columns[5].type = table.columns[11].type = table.columns[12].type = Mirel::Net::CellType::kString;
    table.columns[9].type = Mirel::Net::CellType::kBinary;
    // Two address fields of 16 bytes, filled with zeros, so each eight-character address is
    // followed by its terminator.
    std::string two(32, '\0');
    std::memcpy(&two[0], "10.0.0.1", 8);
    std::memcpy(&two[16], "10.0.0.2", 8);
    // The first row's 40 bytes of addresses are not a whole number of 16-byte fields, so the host
    // is kept with no address. The second row is good. The third has no GUID and is dropped, which
    // leaves two hosts out of three rows.
    table.rows = {ReplyRow(std::string(40, 'x'), true), ReplyRow(two, true), ReplyRow(two, false)};
    BitStream reply;
    reply.WriteUInt8(Mirel::Net::kIdDatabaseQueryReply);
    Mirel::Net::WriteDatabaseTable(reply, table);

    Mirel::Net::Packet packet;
    packet.data.assign(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed());
    LogCapture log;
    client.HandleMasterServerPacket(packet);
    EXPECT_NE(log.Text().find("Malformed data inside IP information packet. Size was 40"), std::string::npos);
    EXPECT_NE(log.Text().find("Received malformed data in the host list from the master server"), std::string::npos);
    ASSERT_EQ(client.GetHostList().size(), 2u);
    EXPECT_TRUE(client.GetHostList()[0].IP.empty());
    EXPECT_EQ(client.GetHostList()[0].connectedPlayers, 2);
    EXPECT_EQ(client.GetHostList()[1].IP, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(CountHeard("OnMasterServerEvent", 4), 1);

    // A table cut short leaves an empty list, announced all the same.
    packet.data.resize(packet.data.size() / 2);
    // Half the packet ends inside the table. The two hosts from before must be gone, so a failed
    // read does not leave the old list standing.
    client.HandleMasterServerPacket(packet);
    EXPECT_TRUE(client.GetHostList().empty());
    EXPECT_EQ(CountHeard("OnMasterServerEvent", 4), 2);
}

TEST_F(MasterServerTest, TextMessagesAreLoggedOnlyWithinWhatArrived)
{
    MasterServerInterface& client = AddMasterServerClient();
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool logged;
    };
    // After the id 202 come four bytes of length, highest first, and then the text. Length 0 logs
    // nothing, 2 with two characters logs them, and 0x03E8 announces 1000 bytes when only two
    // arrived, so nothing may be logged.
    const Case cases[] = {{{202, 0, 0, 0, 0}, false},
                          {{202, 0, 0, 0, 2, 'h', 'i'}, true},
                          {{202, 0, 0, 0x03, 0xE8, 'h', 'i'}, false}};
    for (const Case& test : cases)
    {
        Mirel::Net::Packet packet;
        packet.data = test.bytes;
        LogCapture log;
        client.HandleMasterServerPacket(packet);
        EXPECT_EQ(log.Text().find("Message from master server: hi") != std::string::npos, test.logged);
        // Looks for the prefix alone, which also catches a line logged with some other text than
        // the expected one.
        EXPECT_EQ(log.Text().find("Message from master server") != std::string::npos, test.logged);
    }
}

TEST_F(MasterServerTest, ARedirectedClientQueriesTheNewMasterServer)
{
    LoopbackServices::MasterServer second;
    services = {&master, &second};
    MasterServerInterface& client = AddMasterServerClient();
    client.SetMasterServerAddress(master.GetAddress());
    LogCapture log;
    client.QueryHostList("bridges");
    // The first query is finished before the redirect is sent, so the count of 1 is settled and
    // any query after that comes from the redirect. The text is matched as it is logged, spelling
    // included.
    ASSERT_TRUE(Run([&] { return log.Text().find("Unkown game type") != std::string::npos; }));
    EXPECT_EQ(master.queries, 1);

    BitStream redirect;
    // A redirect is the id 201, the address of the new master server and then that of the new
    // facilitator, in that order.
    redirect.WriteUInt8(201);
    redirect.WriteAddress(second.GetAddress());
    redirect.WriteAddress(SystemAddress{inet_addr("127.0.0.1"), 50005});
    ASSERT_TRUE(master.Send(SystemAddress{inet_addr("127.0.0.1"), client.GetPeer()->GetBoundAddress().port}, redirect));
    // The test does not call QueryHostList again; the client repeats its query at the new address
    // by itself.
    ASSERT_TRUE(Run([&] { return second.queries == 1; }));
    EXPECT_EQ(client.GetMasterServerAddress(), second.GetAddress());
    EXPECT_EQ(master.queries, 1);
}
TEST_F(MasterServerTest, ARedirectedHostMovesItsRowAndItsFacilitator)
{
    LoopbackServices::MasterServer second;
    StartHost();
    // This has to follow StartHost, which sets the list to the first master server alone. Without
    // the second one in the list, nobody would answer the moved host.
    services = {&master, &second};
    m_Interface->RegisterHost("bridges", "My game", "");
    ASSERT_TRUE(Run([&] { return m_Interface->GetRowIdentifier() != -1; }));

    // Nothing needs to listen here, since the test only checks that the address was taken over.
    const SystemAddress facilitator{inet_addr("127.0.0.1"), 50005};
    BitStream redirect;
    redirect.WriteUInt8(201);
    redirect.WriteAddress(second.GetAddress());
    redirect.WriteAddress(facilitator);
    // A host registers over its own server peer, so the redirect goes to the server port. The
    // querying client of the previous test has a peer and port of its own.
    ASSERT_TRUE(master.Send(SystemAddress{inet_addr("127.0.0.1"), peers.GetServerPort()}, redirect));
    ASSERT_TRUE(Run([&] { return second.updates == 1; }));
    EXPECT_EQ(m_Interface->GetMasterServerAddress(), second.GetAddress());
    EXPECT_EQ(m_Host->GetFacilitatorAddress(), facilitator);
    // The old master server's connection is closed.
    EXPECT_EQ(m_Host->GetPeer()->GetGuidFromSystemAddress(master.GetAddress()), 0u);
}

// Stand-ins in a process of their own: this program once more, running only a stand-in's test,
// which prints its port and serves until told to stop. Nothing then depends on sharing the
// process (its clock, its packet pools, its globals) with the engine side.

constexpr const char* kStandInStopVariable = "MIREL_NET_STANDIN_STOP";
// The child's test output comes through the same pipe, so the parent needs a mark to pick out the
// one line that carries the port.
constexpr const char* kStandInPortPrefix = "STANDIN-PORT ";

class StandInProcess
{
public:
    explicit StandInProcess(const char* test)
    {
        static int s_Count = 0;
        m_StopFile = testing::TempDir() + "net-standin-stop-" + std::to_string(getpid()) + "-" +
                     std::to_string(++s_Count);
        // A file left over from an earlier run with the same process id would tell the child to
        // stop at once.
        std::remove(m_StopFile.c_str());
        // The shell sets the variable for the child only. The path uses this process's number
        // because /proc/self would mean the process that opens it. The filter limits the child to
        // the one test.
        const std::string command = std::string(kStandInStopVariable) + "=" + m_StopFile + " /proc/" +
                                    std::to_string(getpid()) + "/exe --gtest_filter=" + test + " 2>/dev/null";
        m_Pipe = popen(command.c_str(), "r");
        if (m_Pipe == nullptr)
            return;
        char line[256];
        const size_t prefixLength = std::strlen(kStandInPortPrefix);
        // Waits until the port line comes or the child closes its output. If it ends without
        // printing a port, m_Port stays 0, and callers check for that before they go on.
        while (m_Port == 0 && std::fgets(line, sizeof(line), m_Pipe) != nullptr)
        {
            // For a line such as "STANDIN-PORT 40123" the number is read from just after the
            // prefix, and atoi stops at the line end.
            if (std::strncmp(line, kStandInPortPrefix, prefixLength) == 0)
                m_Port = static_cast<uint16_t>(std::atoi(line + prefixLength));
        }
    }
    // Covers tests that leave early on a failed ASSERT. After an explicit Stop it does nothing,
    // because the pipe is already null.
    ~StandInProcess() { Stop(); }
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    SystemAddress GetAddress() const { return SystemAddress{inet_addr("127.0.0.1"), m_Port}; }

    // Tells the stand-in to stop and waits for it; true when it ended cleanly.
    bool Stop()
    {
        if (m_Pipe == nullptr)
            return false;
        // Only the existence of the file matters, so it is closed again empty.
        std::FILE* stop = std::fopen(m_StopFile.c_str(), "w");
        if (stop != nullptr)
            std::fclose(stop);
        char line[256];
        // Reads the rest of the child's output until it exits. Closing the pipe earlier could
        // break the child's last writes and turn a good run into a failed one.
        while (std::fgets(line, sizeof(line), m_Pipe) != nullptr)
        {
        }
        const int status = pclose(m_Pipe);
        m_Pipe = nullptr;
        // Removed only after the child has ended, because the child keeps looking for the file.
        std::remove(m_StopFile.c_str());
        return status == 0;
    }

private:
    std::FILE* m_Pipe = nullptr;
    std::string m_StopFile;
    uint16_t m_Port = 0;
};

// The stand-in's side: serves until the stop file appears, or for at most thirty seconds.
template <class Service>
void ServeAsStandIn()
{
    // The variable is set only by StandInProcess. In an ordinary run of all tests it is missing,
    // and the test is skipped instead of serving for thirty seconds.
    const char* stop = std::getenv(kStandInStopVariable);
    if (stop == nullptr)
        GTEST_SKIP() << "runs only as another test's stand-in, in a process of its own";
    Service service;
    std::printf("%s%u\n", kStandInPortPrefix, static_cast<unsigned>(service.GetAddress().port));
    // Output to a pipe is buffered in blocks, so without the flush the parent would wait for the
    // port while the child waits to be used.
    std::fflush(stdout);
    const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 30000;
    // Serves as long as the file does not exist. The deadline ends a child whose parent died
    // without leaving a stop file.
    while (access(stop, F_OK) != 0 && Mirel::Net::Peer::GetTimeMs() < deadline)
    {
        service.Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The suite and test name together are the filter that StandInProcess is given, so renaming one
// means changing the string where it is started.
TEST(NetworkStandIn, Facilitator)
{
    ServeAsStandIn<LoopbackServices::Facilitator>();
}

TEST(NetworkStandIn, MasterServer)
{
    ServeAsStandIn<LoopbackServices::MasterServer>();
}

TEST_F(NetworkServicesTest, AClientPunchesThroughWithTheFacilitatorInAnotherProcess)
{
    StandInProcess facilitator("NetworkStandIn.Facilitator");
    ASSERT_NE(facilitator.GetAddress().port, 0);
    NetworkManager& server = peers.AddServer();
    server.SetFacilitatorAddress(facilitator.GetAddress());
    ASSERT_TRUE(server.ConnectToFacilitator());
    // The facilitator's own list is in the other process, so the test looks from this side: a GUID
    // other than 0 for its address means that the server is connected.
    ASSERT_TRUE(Run([&] { return server.GetPeer()->GetGuidFromSystemAddress(facilitator.GetAddress()) != 0; }));

    NetworkManager& client = peers.AddIdle();
    client.SetFacilitatorAddress(facilitator.GetAddress());
    ASSERT_TRUE(client.ConnectByGUID(server.GetPeer()->GetMyGuid()));
    ASSERT_TRUE(Run([&] { return client.IsClient() && server.GetPlayerCount() == 1; }));
    EXPECT_TRUE(s_Heard.empty());
    // Stopped explicitly to check how the child ended, which the destructor could not report.
    EXPECT_TRUE(facilitator.Stop());
}

TEST_F(MasterServerTest, AClientReadsTheHostListFromAMasterServerInAnotherProcess)
{
    StandInProcess remote("NetworkStandIn.MasterServer");
    ASSERT_NE(remote.GetAddress().port, 0);
    StartHost();
    // StartHost has listed the local master server. It is taken out, and the address is changed
    // before the registration, so only the remote one can answer.
    services = {};
    m_Interface->SetMasterServerAddress(remote.GetAddress());
    m_Interface->RegisterHost("bridges", "Far game", "elsewhere");
    ASSERT_TRUE(Run([&] { return m_Interface->GetRowIdentifier() != -1; }));

    MasterServerInterface& client = AddMasterServerClient();
    client.SetMasterServerAddress(remote.GetAddress());
    client.QueryHostList("bridges");
    ASSERT_TRUE(Run([&] { return CountHeard("OnMasterServerEvent", 4) == 1; }));
    ASSERT_EQ(client.GetHostList().size(), 1u);
    const HostData& host = client.GetHostList()[0];
    EXPECT_EQ(host.gameName, "Far game");
    EXPECT_EQ(host.comment, "elsewhere");
    EXPECT_EQ(host.port, peers.GetServerPort());
    EXPECT_EQ(host.guid, std::to_string(m_Host->GetPeer()->GetMyGuid()));
    EXPECT_EQ(master.queries, 0);
    EXPECT_TRUE(remote.Stop());
}
} // namespace
