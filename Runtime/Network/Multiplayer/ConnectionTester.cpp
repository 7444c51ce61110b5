/*
 * Runs one connection test over a peer of its own. The constructor connects to the tester, the
 * tester's acceptance makes Handle call StartTest, and the tester's answer makes Handle call
 * Finish. Update drives this: it checks the time limit first, then hands waiting packets to Handle
 * until one of them ends the test. Finish sets the final result, marks the test finished and shuts
 * the peer down, so later Update calls just repeat the same answer.
 */
#include "Runtime/Network/Multiplayer/ConnectionTester.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"

#include <chrono>

using Mirel::Net::BitStream;
using Mirel::Net::Packet;
using Mirel::Net::PacketPtr;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::SystemAddress;

namespace
{
// One override for every caller of NetworkWallClock, so a test that sets it also moves the master
// server's registration spacing and idle times.
double (*s_WallClock)() = nullptr;

// The tester's NAT numbering to results: none, full cone, address restricted, port restricted,
// symmetric.
constexpr int kNATTypeResults[] = {2, 7, 8, 5, 6};
} // namespace

double NetworkWallClock()
{
    if (s_WallClock != nullptr)
        return s_WallClock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SetNetworkWallClockForTesting(double (*clock)())
{
    s_WallClock = clock;
}

// A state of 0 or less becomes the NAT-type test. Taking 0 as it stands would mean starting in
// kFinished, where Update neither times out nor reads packets and would answer -1 for ever.
ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& tester, int testState,
                                   uint16_t localPort, const std::string& bindAddress)
    : m_Manager(manager), m_Address(tester), m_StartTime(NetworkWallClock()),
      m_TestState(testState > 0 ? testState : kNATTypeTest), m_LocalPort(localPort)
{
    m_Peer.AttachPlugin(&m_NatClient);
    m_Peer.AttachPlugin(&m_NatTypeDetection);
    if (!m_Peer.Startup(1, 0, bindAddress) || !m_Peer.Connect(tester.ToString(false), tester.port, ""))
    {
        m_Manager.LogError("Failed to connect to connection tester at %s", tester.ToString().c_str());
        Finish(-2);
    }
}

ConnectionTester::~ConnectionTester()
{
    Destroy();
}

void ConnectionTester::Destroy()
{
    // The peer stops before its plugins are detached, and both happen while the plugin members
    // still exist. The destructor runs this again after an explicit call.
    m_Peer.Shutdown(0);
    m_Peer.DetachPlugin(&m_NatClient);
    m_Peer.DetachPlugin(&m_NatTypeDetection);
}

void ConnectionTester::Finish(int result)
{
    m_Result = result;
    m_TestState = kFinished;
    m_Peer.Shutdown(200);
}

void ConnectionTester::StartTest()
{
    if (m_TestState == kNATTypeTest)
    {
        m_Manager.LogInfo("Starting NAT connection test.");
        m_NatTypeDetection.DetectNATType(m_Address);
        return;
    }
    BitStream request;
    WritePortTestRequest(request, m_LocalPort);
    m_Peer.Send(request, Priority::kHigh, Reliability::kReliable, 0, m_Address, false);
    m_Manager.LogInfo("Connection Tester requesting test on external IP and port %d", static_cast<int>(m_LocalPort));
}

int ConnectionTester::Update()
{
    // The time limit comes before the packets, so an answer still waiting when more than 60
    // seconds have passed is not read and the result is -2. A finished test skips the check and
    // keeps its result.
    if (m_TestState != kFinished && NetworkWallClock() - m_StartTime > kTimeoutSeconds)
    {
        LogFormatted(kLogLog, __FILE__, __LINE__, "Timeout during connection test");
        // The socket goes with the test: nothing reads it any more.
        Finish(-2);
    }
    // Both conditions are tested again after each packet because Handle may have ended the test;
    // what the peer still held is then left unread.
    while (m_Peer.IsActive() && m_TestState != kFinished)
    {
        PacketPtr packet = m_Peer.Receive();
        if (packet == nullptr)
            break;
        Handle(*packet);
    }
    return m_Result;
}

void ConnectionTester::Handle(Packet& packet)
{
    const std::string sender = packet.systemAddress.ToString();
    const uint8_t id = packet.data[0];
    // Only the tester's connection speaks for it; a datagram may come from anyone.
    if (packet.datagram || packet.systemAddress != m_Address)
    {
        m_Manager.LogInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str());
        return;
    }
    switch (id)
    {
        case Mirel::Net::kIdConnectionAttemptFailed:
            m_Manager.LogInfo("Failed to connect to connection tester at %s", sender.c_str());
            Finish(-2);
            break;
        case Mirel::Net::kIdAlreadyConnected:
            m_Manager.LogInfo("Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case Mirel::Net::kIdConnectionAccepted: StartTest(); break;
        case Mirel::Net::kIdNoFreeIncomingConnections:
            m_Manager.LogError("The connection tester is not accepting new connections, test finished.");
            Finish(-2);
            break;
        case Mirel::Net::kIdDisconnectionNotification:
            m_Manager.LogInfo("Disconnected from connection tester.");
            Finish(-2);
            break;
        case Mirel::Net::kIdConnectionLost:
            m_Manager.LogError("Lost connection to connection tester.");
            Finish(-2);
            break;
        case Mirel::Net::kIdConnectionBanned:
            m_Manager.LogInfo("The connection tester has banned this connection.");
            Finish(-2);
            break;
        case kNetworkMessageTesterNatType:
        {
            // A message without its type byte reads as 0xFF, which fails the range check below and
            // ends in -2 like any unknown type. A type of 3 (port restricted) gives
            // kNATTypeResults[3], that is 5.
            const uint8_t type = packet.data.size() >= 2 ? packet.data[1] : 0xFF;
            if (type < sizeof(kNATTypeResults) / sizeof(kNATTypeResults[0]))
            {
                Finish(kNATTypeResults[type]);
            }
            else
            {
                m_Manager.LogError("Connection Tester returned invalid NAT type.");
                Finish(-2);
            }
            break;
        }
        case kNetworkMessageTesterDone: Finish(3); break;
        default:
            m_Manager.LogInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str());
            break;
    }
}
