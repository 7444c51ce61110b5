#include "Runtime/Network/Multiplayer/NetworkUtility.h"

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace
{
NetworkInterfaceSource s_InterfaceSource = nullptr;
std::mutex s_ProbeMutex;
std::string s_RouteProbeAddress = "8.8.8.8";

bool ReadSystemInterfaces(std::vector<NetworkInterfaceEntry>& entries)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        NetworkInterfaceEntry& out = entries.emplace_back();
        out.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        out.hasAddress = entry->ifa_addr != nullptr;
        out.up = (entry->ifa_flags & IFF_UP) != 0;
        out.ipv4 = out.hasAddress && entry->ifa_addr->sa_family == AF_INET;
        if (out.ipv4)
            out.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    }
    freeifaddrs(list);
    return true;
}

void PrintSystemError(const char* text)
{
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(errno));
}

void SendToEveryGameObject(const MessageDescriptor& message, MessagePayload& data)
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::kClassID, objects, false);
    std::vector<InstanceID> ids;
    ids.reserve(objects.size());
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    for (InstanceID id : ids)
    {
        GameObject* gameObject = static_cast<GameObject*>(FindObjectInInstanceIDMap(id));
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            gameObject->SendMessage(message, data);
    }
}

core::string FirstInterfaceOrNone()
{
    char buffer[kInterfaceAddressSlots * kInterfaceAddressSlotSize];
    if (GetInterfaceAddresses(buffer) > 0)
        return buffer;
    return "0.0.0.0";
}
} // namespace

void SetNetworkInterfaceSourceForTesting(NetworkInterfaceSource source)
{
    s_InterfaceSource = source;
}

void SetRouteProbeAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(s_ProbeMutex);
    s_RouteProbeAddress = address;
}

void ResolveHostAddress(uint32_t& address, const char* defaultHostName, const char*, const char* errorMessage)
{
    if (address != 0)
        return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* resolved = nullptr;
    if (defaultHostName == nullptr || getaddrinfo(defaultHostName, nullptr, &hints, &resolved) != 0 || resolved == nullptr)
    {
        MIREL_LOG_ERROR("%s", errorMessage);
        return;
    }
    for (const addrinfo* entry = resolved; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET)
        {
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(resolved);
}

int GetInterfaceAddresses(char buffer[kInterfaceAddressSlots * kInterfaceAddressSlotSize])
{
    std::memset(buffer, 0, kInterfaceAddressSlots * kInterfaceAddressSlotSize);
    std::vector<NetworkInterfaceEntry> entries;
    if (!(s_InterfaceSource != nullptr ? s_InterfaceSource : &ReadSystemInterfaces)(entries))
    {
        PrintSystemError("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (const NetworkInterfaceEntry& entry : entries)
    {
        if (!entry.hasAddress || !entry.up || !entry.ipv4)
            continue;
        char* slot = buffer + count * kInterfaceAddressSlotSize;
        in_addr address{};
        address.s_addr = entry.address;
        if (inet_ntop(AF_INET, &address, slot, kInterfaceAddressSlotSize) == nullptr)
        {
            LogPrintf("%s: inet_ntop failed!\n", entry.name.c_str());
            continue;
        }
        // The loopback's slot is taken by the next address.
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kInterfaceAddressSlotSize);
            continue;
        }
        if (++count == static_cast<int>(kInterfaceAddressSlots))
            break;
    }
    return count;
}

core::string GetLocalIPAddress()
{
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketHandle <= 0)
    {
        PrintSystemError("GetLocalIP: Error setting socket");
        if (socketHandle == 0)
            close(socketHandle);
        return "0.0.0.0";
    }
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    std::string probeAddress;
    {
        std::lock_guard<std::mutex> lock(s_ProbeMutex);
        probeAddress = s_RouteProbeAddress;
    }
    if (inet_aton(probeAddress.c_str(), &probe.sin_addr) == 0 ||
        connect(socketHandle, reinterpret_cast<const sockaddr*>(&probe), sizeof(probe)) != 0)
    {
        PrintSystemError("GetLocalIP: Error during connect");
        close(socketHandle);
        return FirstInterfaceOrNone();
    }
    sockaddr_in own{};
    socklen_t ownSize = sizeof(own);
    if (getsockname(socketHandle, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0)
    {
        PrintSystemError("GetLocalIP: Error using getsockname");
        close(socketHandle);
        return FirstInterfaceOrNone();
    }
    close(socketHandle);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text));
    return text;
}

uint16_t InternetChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word = 0;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (i < length)
    {
        uint16_t word = 0;
        std::memcpy(&word, bytes + i, 1);
        sum += word;
    }
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

bool AllFinite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

bool IsUsableRotation(const float* values)
{
    return AllFinite(values, 4) && (values[0] != 0.0f || values[1] != 0.0f || values[2] != 0.0f || values[3] != 0.0f);
}

void SendToEveryone(const MessageDescriptor& message, int argument)
{
    MessagePayload data = MessagePayload::Int(argument);
    SendToEveryGameObject(message, data);
}

void SendToEveryone(const MessageDescriptor& message)
{
    MessagePayload data;
    SendToEveryGameObject(message, data);
}

void PingTime::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::string PingTime::GetAddress() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Address;
}

int PingTime::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Done;
}

void PingTime::SetTime(int time)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = time;
}

void PingTime::SetDone(bool done)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Done = done;
}

void PingTime::Run(PingTime* ping)
{
    // Every ending reports: a poller waits for done, and an attempt that cannot measure (no
    // address, no datagram ICMP socket allowed, a failed send) answers -1 like a lost reply.
    struct ReleaseAtEnd
    {
        PingTime* ping;
        addrinfo* resolved = nullptr;
        ~ReleaseAtEnd()
        {
            if (resolved != nullptr)
                freeaddrinfo(resolved);
            ping->SetDone(true);
            ping->Release();
        }
    } end{ping};
    ping->SetTime(-1);
    ping->SetDone(false);
    const std::string address = ping->GetAddress();
    if (address.empty())
    {
        MIREL_LOG_ERROR("%s", "No IP present in PingTime structure.");
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &end.resolved) != 0 || end.resolved == nullptr)
    {
        MIREL_LOG_ERROR("%s", "Incorrectly formatted IP address.");
        return;
    }
    const addrinfo* target = end.resolved;
    const bool ipv6 = target->ai_family == AF_INET6;
    if (ipv6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6*>(target->ai_addr)->sin6_addr))
    {
        MIREL_LOG_ERROR("%s", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        return;
    }
    const int socketHandle = socket(target->ai_family, SOCK_DGRAM, ipv6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP});
    if (socketHandle < 0)
    {
        MIREL_LOG_ERROR("%s", "Cannot open socket");
        return;
    }
    const int bufferSize = 61440;
    setsockopt(socketHandle, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
    timeval timeout{1, 0};
    if (setsockopt(socketHandle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        MIREL_LOG_ERROR("%s", "Ping: Error setting socket options");
        close(socketHandle);
        return;
    }
    if (connect(socketHandle, target->ai_addr, target->ai_addrlen) != 0)
    {
        PrintSystemError("Ping: Error during connect");
        close(socketHandle);
        return;
    }
    uint8_t request[64] = {};
    request[0] = ipv6 ? 128 : 8;
    std::memset(request + 8, 'X', 55);
    if (!ipv6)
    {
        const uint16_t checksum = InternetChecksum(request, sizeof(request));
        std::memcpy(request + 2, &checksum, 2);
    }
    const uint64_t start = Mirel::Net::Peer::GetTimeMs();
    if (send(socketHandle, request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request)))
    {
        PrintSystemError("Ping: Error sending ICMP packet");
        close(socketHandle);
        return;
    }
    uint8_t reply[64];
    const ssize_t received = recv(socketHandle, reply, sizeof(reply), 0);
    int result = -1;
    if (received < 0)
        PrintSystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        LogPrintf("Ping: Nothing to receive");
        close(socketHandle);
        return;
    }
    else
        result = static_cast<int>(Mirel::Net::Peer::GetTimeMs() - start);
    if (close(socketHandle) != 0)
        PrintSystemError("Ping: Error closing socket");
    ping->SetTime(result);
}

bool PingThread::Start(PingTime* ping)
{
    if (IsRunning())
        return false;
    Join();
    ping->Retain();
    m_Running.store(true, std::memory_order_release);
    m_Thread = std::thread(
        [this, ping]
        {
            PingTime::Run(ping);
            m_Running.store(false, std::memory_order_release);
        });
    return true;
}

void PingThread::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}
