#pragma once

#include "Runtime/Core/Containers/String.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Small services of the legacy networking: this device's IPv4 addresses, the Internet checksum of
// echo requests, the round-trip time to an address measured with an ICMP echo on a thread of its
// own, and network events broadcast to every active game object. The interface list comes through
// a seam so tests can stand in for the system's.

struct MessageDescriptor;

// One entry of the system's interface list, as the address walk reads it.
struct NetworkInterfaceEntry
{
    std::string name;
    bool hasAddress = false;
    bool up = false;
    bool ipv4 = false;
    // Network byte order.
    uint32_t address = 0;
};
// Answers false when the system's list cannot be read.
using NetworkInterfaceSource = bool (*)(std::vector<NetworkInterfaceEntry>& entries);
// Null restores the system's list.
void SetNetworkInterfaceSourceForTesting(NetworkInterfaceSource source);

constexpr size_t kInterfaceAddressSlots = 10;
constexpr size_t kInterfaceAddressSlotSize = 16;

// Fills up to ten 16-character slots of the 160-byte buffer with the active IPv4 addresses other
// than 127.0.0.1 and answers how many.
int GetInterfaceAddresses(char buffer[kInterfaceAddressSlots * kInterfaceAddressSlotSize]);
// The address of the interface that routes towards the route-probe address; the first interface
// address when the route cannot be found; "0.0.0.0" when there is none.
core::string GetLocalIPAddress();
// The address whose route tells the local address; nothing is sent to it.
void SetRouteProbeAddress(const std::string& address);

// When the address (network byte order) is 0, resolves the default host name and stores its first
// IPv4 address; a name that does not resolve logs the message as an error and leaves 0, so the
// next use tries again. The alternative name is accepted and not used. A non-zero address stays.
void ResolveHostAddress(uint32_t& address, const char* defaultHostName, const char* alternativeHostName,
                        const char* errorMessage);

uint16_t InternetChecksum(const uint8_t* bytes, size_t length);

// Values from a peer that the simulation can take: every one finite, and a rotation (four values)
// of some length besides, since a zero quaternion rotates nothing into NaN.
bool AllFinite(const float* values, size_t count);
bool IsUsableRotation(const float* values);

// Sends the message, with an integer argument or none, to every game object active in its
// hierarchy. A receiver may destroy or deactivate others: each is looked up again before its turn.
// Main thread.
void SendToEveryone(const MessageDescriptor& message, int argument);
void SendToEveryone(const MessageDescriptor& message);

// One ping request, shared by the thread that measures it and the code that polls it.
class PingTime
{
public:
    explicit PingTime(const std::string& address) : m_Address(address) {}

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_acq_rel); }
    // Frees the record with its last reference.
    void Release();
    std::string GetAddress() const;
    int GetTime() const;
    bool IsDone() const;

    // The measurement; every ending sets done, with the time -1 unless a reply came, and
    // releases the thread's reference.
    static void Run(PingTime* ping);

private:
    ~PingTime() = default;
    void SetTime(int time);
    void SetDone(bool done);

    mutable std::mutex m_Mutex;
    std::string m_Address;
    int m_Time = -1;
    bool m_Done = false;
    std::atomic<int> m_ReferenceCount{1};
};

// The thread that measures one ping at a time. Its owner keeps it for as long as pings may run:
// destroying it waits for the running ping (bounded by the one-second receive time-out).
class PingThread
{
public:
    PingThread() = default;
    ~PingThread() { Join(); }
    PingThread(const PingThread&) = delete;
    PingThread& operator=(const PingThread&) = delete;

    // False while a ping still runs; otherwise takes a reference of its own to the record.
    bool Start(PingTime* ping);
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    void Join();

private:
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
};
