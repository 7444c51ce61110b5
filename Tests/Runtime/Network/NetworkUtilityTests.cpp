#include "Runtime/Network/Multiplayer/NetworkUtility.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
std::vector<NetworkInterfaceEntry> s_FakeInterfaces;

bool FakeInterfaces(std::vector<NetworkInterfaceEntry>& entries)
{
    entries = s_FakeInterfaces;
    return true;
}

NetworkInterfaceEntry Interface(const char* address, bool up = true, bool ipv4 = true)
{
    NetworkInterfaceEntry entry;
    entry.name = "if";
    entry.hasAddress = true;
    entry.up = up;
    entry.ipv4 = ipv4;
    inet_pton(AF_INET, address, &entry.address);
    return entry;
}

class NetworkUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override { SetNetworkInterfaceSourceForTesting(&FakeInterfaces); }
    void TearDown() override
    {
        SetNetworkInterfaceSourceForTesting(nullptr);
        SetRouteProbeAddress("8.8.8.8");
        s_FakeInterfaces.clear();
    }
};

TEST_F(NetworkUtilityTest, InterfaceAddressesSkipLoopbackDownAndOtherFamiliesUpToTen)
{
    s_FakeInterfaces = {Interface("127.0.0.1"), Interface("10.0.0.99", false), Interface("10.0.0.98", true, false)};
    for (int i = 1; i <= 12; ++i)
        s_FakeInterfaces.push_back(Interface(("10.0.0." + std::to_string(i)).c_str()));
    char buffer[kInterfaceAddressSlots * kInterfaceAddressSlotSize];
    ASSERT_EQ(GetInterfaceAddresses(buffer), 10);
    EXPECT_STREQ(buffer, "10.0.0.1");
    EXPECT_STREQ(buffer + 9 * kInterfaceAddressSlotSize, "10.0.0.10");
}

TEST_F(NetworkUtilityTest, LoopbackAloneAnswersNothing)
{
    s_FakeInterfaces = {Interface("127.0.0.1")};
    char buffer[kInterfaceAddressSlots * kInterfaceAddressSlotSize];
    EXPECT_EQ(GetInterfaceAddresses(buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    // The broadcast address cannot be connected to without permission: no route is found.
    SetRouteProbeAddress("255.255.255.255");
    EXPECT_EQ(GetLocalIPAddress(), "0.0.0.0");
    s_FakeInterfaces.push_back(Interface("10.1.2.3"));
    EXPECT_EQ(GetLocalIPAddress(), "10.1.2.3");
    SetRouteProbeAddress("127.0.0.1");
    EXPECT_EQ(GetLocalIPAddress(), "127.0.0.1");
}

TEST(NetworkHostAddress, ResolvesOnlyAnUnsetAddress)
{
    uint32_t address = 0;
    ResolveHostAddress(address, "127.0.0.1", "unused", "not resolved");
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    uint32_t kept = 0x01020304;
    ResolveHostAddress(kept, "127.0.0.1", "unused", "not resolved");
    EXPECT_EQ(kept, 0x01020304u);
    uint32_t unresolved = 0;
    ResolveHostAddress(unresolved, "", "127.0.0.1", "not resolved");
    EXPECT_EQ(unresolved, 0u);
}

TEST(NetworkChecksum, AnEchoRequestWithItsChecksumSumsToZero)
{
    uint8_t request[64] = {};
    request[0] = 8;
    std::memset(request + 8, 'X', 55);
    const uint16_t checksum = InternetChecksum(request, sizeof(request));
    std::memcpy(request + 2, &checksum, 2);
    EXPECT_EQ(InternetChecksum(request, sizeof(request)), 0);
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    EXPECT_EQ(InternetChecksum(odd, 3), static_cast<uint16_t>(~(0x0201 + 0x0003)));
}

bool WaitUntilIdle(const PingThread& thread)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (thread.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !thread.IsRunning();
}

bool DatagramIcmpAllowed()
{
    std::ifstream range("/proc/sys/net/ipv4/ping_group_range");
    long low = 1;
    long high = 0;
    range >> low >> high;
    const long group = static_cast<long>(getgid());
    return group >= low && group <= high;
}

// Whatever stops a ping, its poller hears that it ended, with no time.
TEST(NetworkPing, EveryFailureEndsDoneWithoutATime)
{
    std::vector<std::string> addresses = {"", "not an address at all"};
    // Where datagram ICMP sockets are refused (the default group range "1 0"), the socket fails.
    if (!DatagramIcmpAllowed())
        addresses.push_back("127.0.0.1");
    for (const std::string& address : addresses)
    {
        PingThread thread;
        PingTime* ping = new PingTime(address);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(thread.Start(ping));
        ASSERT_TRUE(WaitUntilIdle(thread));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << address;
        EXPECT_TRUE(ping->IsDone()) << address;
        EXPECT_EQ(ping->GetTime(), -1) << address;
        ping->Release();
    }
}

TEST(NetworkPing, TheThreadEndsWithItsOwner)
{
    PingTime* ping = new PingTime("not an address at all");
    {
        PingThread thread;
        ASSERT_TRUE(thread.Start(ping));
    }
    // The owner's end joined the thread: the record is ours alone again, and its ending told.
    EXPECT_TRUE(ping->IsDone());
    EXPECT_EQ(ping->GetTime(), -1);
    ping->Release();
}

TEST(NetworkPing, LoopbackEchoMeasuresARoundTrip)
{
    if (!DatagramIcmpAllowed())
        GTEST_SKIP() << "ping_group_range does not let this group open datagram ICMP sockets";
    PingThread thread;
    PingTime* ping = new PingTime("127.0.0.1");
    ASSERT_TRUE(thread.Start(ping));
    ASSERT_TRUE(WaitUntilIdle(thread));
    EXPECT_TRUE(ping->IsDone());
    EXPECT_GE(ping->GetTime(), 0);
    ping->Release();
}
} // namespace
