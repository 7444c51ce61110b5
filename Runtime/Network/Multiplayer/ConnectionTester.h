#pragma once

#include "Platform/Net/BitStream.h"
#include "Platform/Net/NatPunchthrough.h"
#include "Platform/Net/Peer.h"

#include <cstdint>
#include <string>

// A test of how this device is reached from outside, against a connection tester: its own peer
// connects to the tester, then either asks it what kind of NAT this device sits behind (the NAT-type
// test) or asks it to connect in to the game's port (the port test). The result, polled once per
// frame by the network manager, is -1 while the test runs, -2 on any failure, 2 when no NAT is in
// the way or the tester connected in, 3 when it could not, and 5-8 for the NAT kinds: 5 port
// restricted, 6 symmetric, 7 full cone, 8 address restricted. A test still running after 60 seconds
// gives up. Whenever a result is set the tester's peer is shut down. Main thread.

class NetworkManager;

// Wall-clock seconds, as the network's time-outs count them; null restores the system clock.
double NetworkWallClock();
void SetNetworkWallClockForTesting(double (*clock)());

class ConnectionTester
{
public:
    enum TestState
    {
        kFinished = 0,
        kNATTypeTest = 1,
        kPortTest = 2,
    };
    static constexpr double kTimeoutSeconds = 60.0;

    // Starts the own peer on the bind address (the system picks the port) and connects it to the
    // tester. The port test asks about localPort. A peer that cannot start ends the test with -2.
    ConnectionTester(NetworkManager& manager, const Mirel::Net::SystemAddress& tester, int testState,
                     uint16_t localPort, const std::string& bindAddress);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Handles what the tester sent and answers the result.
    int Update();
    // Sent on acceptance (14) or when already connected (16).
    void StartTest();
    // Ends the test with the result and shuts the own peer down.
    void Finish(int result);
    void Destroy();

    int GetResult() const { return m_Result; }
    int GetTestState() const { return m_TestState; }
    bool IsPeerActive() const { return m_Peer.IsActive(); }
    const Mirel::Net::SystemAddress& GetTesterAddress() const { return m_Address; }

private:
    void Handle(Mirel::Net::Packet& packet);

    NetworkManager& m_Manager;
    Mirel::Net::Peer m_Peer;
    Mirel::Net::NatPunchthroughClient m_NatClient;
    Mirel::Net::NatTypeDetectionClient m_NatTypeDetection;
    Mirel::Net::SystemAddress m_Address;
    double m_StartTime = 0.0;
    int m_TestState = kFinished;
    int m_Result = -1;
    uint16_t m_LocalPort = 0;
};
