#pragma once

#include "Platform/Net/BitStream.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One endpoint of the transport: a UDP host that connects to others with a password, keeps its
// connections, and sends and receives messages with a chosen reliability and ordering channel.
// Everything that happens reaches the owner as packets from Receive, connection events included:
// their first byte is the event id (14 accepted, 15 attempt failed, 16 already connected, 17 new
// incoming, 18 no free incoming slot, 19 disconnection notice, 20 connection lost, 22 banned, 23
// wrong password), and pongs of unconnected pings arrive as 28 with the ping's 64-bit send time.
// Each message carries one framing byte ahead of its bytes; a connection counts as made only after
// the client's hello (password and GUID) passed the server's checks. Remote calls (id 11) name a
// function registered on the receiving peer, with an optional timestamp and parameter bits; Receive
// runs them itself, ReceiveIgnoreRPC hands them out for the owner to run through HandleRPCPacket.
// Main thread: the owner services the host by calling Receive, and nothing here runs on a thread of
// its own.

struct _ENetHost;
struct _ENetPeer;

namespace Mirel::Net
{
// Priorities are accepted and ignored: the host sends in the order it was given.
enum class Priority
{
    kHigh,
    kMedium,
    kLow,
};

enum class Reliability
{
    kUnreliable,
    kUnreliableSequenced,
    kReliable,
    kReliableOrdered,
    kReliableSequenced,
};

enum PacketId : uint8_t
{
    kIdRemoteProcedureCall = 11,
    kIdConnectionAccepted = 14,
    kIdConnectionAttemptFailed = 15,
    kIdAlreadyConnected = 16,
    kIdNewIncomingConnection = 17,
    kIdNoFreeIncomingConnections = 18,
    kIdDisconnectionNotification = 19,
    kIdConnectionLost = 20,
    kIdConnectionBanned = 22,
    kIdInvalidPassword = 23,
    kIdPong = 28,
};

using Guid = uint64_t;

struct Packet
{
    std::vector<uint8_t> data;
    SystemAddress systemAddress;
    Guid guid = 0;
    // A datagram outside any connection (a raw one or a pong): anyone may have sent it, so its
    // first byte proves nothing about what it is.
    bool datagram = false;
    // Made on this side (a connection event, a pong, a plugin's packet), not bytes a remote sent:
    // only such a packet is what its event id says.
    bool local = false;
};

// The ids of what a peer makes itself: its connection events (14 to 23), the pong (28) and the
// punch-through outcomes its NAT plugin hands out (73, 74). A connection's message that begins
// with one is refused, so that no remote can pass its bytes off as one of them.
bool IsLocalEventId(uint8_t id);

// Packets go back to a free list of the releasing thread, their storage kept, so a steady stream
// of messages allocates nothing.
struct PacketRelease
{
    void operator()(Packet* packet) const;
};
using PacketPtr = std::unique_ptr<Packet, PacketRelease>;

class Peer;

// Something attached to a peer that sees every packet before the owner does: it may keep a packet
// for itself, and it may hand packets of its own making to the owner (PushPacket). Update runs
// each time the peer services its socket. A plugin outlives its attachment.
class PeerPlugin
{
public:
    virtual ~PeerPlugin() = default;
    virtual void OnAttach(Peer& peer) { (void)peer; }
    virtual void OnDetach(Peer& peer) { (void)peer; }
    virtual void Update(Peer& peer) { (void)peer; }
    // True keeps the packet from the owner.
    virtual bool OnReceive(Peer& peer, Packet& packet) = 0;
};

// One arriving remote call, as its handler sees it.
struct RpcParameters
{
    // The parameter bits, valid for the call only.
    const uint8_t* input = nullptr;
    size_t numberOfBitsOfData = 0;
    SystemAddress sender;
    Guid senderGuid = 0;
    bool hasTimestamp = false;
    // The sender's clock (GetTimeMs) when it made the call.
    uint64_t remoteTimestamp = 0;
    std::string functionName;
    Peer* recipient = nullptr;
};
using RpcHandler = std::function<void(RpcParameters&)>;

class Peer
{
public:
    // Ordering channels the owner may name; reliable unordered traffic uses one more of its own.
    static constexpr int kChannelCount = 32;
    static constexpr int kConnectTries = 12;
    static constexpr uint32_t kConnectTryMs = 500;

    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Binds a UDP socket (port 0: the system chooses) for up to maxConnections connections, in
    // and out together. False when the socket cannot be bound or the peer already runs.
    bool Startup(unsigned maxConnections, uint16_t port, const std::string& bindAddress);
    // Says goodbye to every connection, flushes for at most blockMs, and releases the socket.
    void Shutdown(uint32_t blockMs);
    bool IsActive() const { return m_Host != nullptr; }

    void SetIncomingPassword(const std::string& password) { m_IncomingPassword = password; }
    const std::string& GetIncomingPassword() const { return m_IncomingPassword; }
    void SetMaximumIncomingConnections(unsigned count) { m_MaximumIncoming = count; }
    unsigned GetMaximumIncomingConnections() const { return m_MaximumIncoming; }
    void AddToBanList(const std::string& address) { m_BanList.insert(address); }
    void RemoveFromBanList(const std::string& address) { m_BanList.erase(address); }
    // How long a silent connection lives before it counts as lost.
    void SetTimeoutTime(uint32_t milliseconds) { m_TimeoutMs = milliseconds; }
    // How long an incoming connection may go without its hello before it is reset: an honest
    // client sends it as soon as the transport connects, so only a stalled or hostile one is cut.
    void SetHelloDeadline(uint32_t milliseconds) { m_HelloDeadlineMs = milliseconds; }
    uint32_t GetHelloDeadline() const { return m_HelloDeadlineMs; }

    // Incoming connections of one address (any port) still waiting for their hello; more are
    // refused as a full server would refuse them, so one address cannot hold every slot.
    static constexpr size_t kUngreetedPerAddress = 4;
    // Connections of one address in any state, the transport's own half-open ones included.
    static constexpr size_t kConnectionsPerAddress = 8;
    // Incoming peers of one address still in the transport's own handshake (their connect answered,
    // the answer not yet acknowledged): a connect past them is dropped unanswered, and an honest
    // sender's transport tries again. Such a sender need not be where it claims to be.
    static constexpr size_t kConnectingPerAddress = 2;
    // How long such a peer keeps its slot; an honest one finishes within a round trip.
    static constexpr uint32_t kConnectingDeadlineMs = 3000;
    // An address whose connection was reset for want of its hello is backed off for this long,
    // doubled at each later reset up to the maximum, its count forgotten after a quiet spell.
    // Others share the address (a router, a campus, a mobile operator), so it is not shut out:
    // while backed off it keeps at most kUngreetedWhileBackingOff connections not yet greeted (in
    // the handshake or waiting for their hello), as many as pass the handshake at once. A connect
    // past them takes the place of the one silent longest, once it has waited kSilentGiveWayMs (an
    // honest client's hello comes with the last datagram of its handshake); otherwise it is
    // dropped unanswered and the sender's transport tries again.
    static constexpr size_t kUngreetedWhileBackingOff = kConnectingPerAddress;
    static constexpr uint32_t kSilentGiveWayMs = 100;
    static constexpr uint32_t kSilenceBackoffMs = 10000;
    static constexpr uint32_t kSilenceBackoffMaximumMs = 320000;
    static constexpr uint32_t kSilenceMemoryMs = 600000;
    // Addresses whose resets are remembered; past it the oldest back-off is forgotten first.
    static constexpr size_t kSilenceRecords = 1024;
    // The largest packet a connection carries either way (a message and its framing byte); a
    // bigger one is refused whole.
    static constexpr size_t kMaximumMessageBytes = size_t{1} << 20;
    // Received bytes the transport holds for one connection before it stops taking more (and the
    // sender must resend): a few of the largest messages.
    static constexpr size_t kMaximumWaitingBytes = size_t{4} << 20;
    // Bytes sent to one connection that it has not taken yet (unacknowledged or still queued):
    // past that the connection is lost, as one that went silent is, rather than holding ever more
    // for a peer that stops reading while others send it their traffic.
    static constexpr size_t kMaximumQueuedBytes = size_t{8} << 20;
    static constexpr uint32_t kDefaultHelloDeadlineMs = 5000;
    // Unconnected pings answered per address within one second; the rest are dropped, so the peer
    // cannot be used to reflect traffic at someone else.
    static constexpr unsigned kPongsPerAddressPerSecond = 4;

    // Starts connecting (12 tries 500 ms apart); the outcome arrives as a packet. False when the
    // host is not known or the peer does not run; an existing connection answers 16.
    bool Connect(const std::string& host, uint16_t port, const std::string& password);
    // Ends a connection; with a notice the other side hears 19, without it it times out.
    void CloseConnection(const SystemAddress& address, bool sendNotice);
    // Broadcast sends to every connection but the address; otherwise to the address alone.
    bool Send(const BitStream& stream, Priority priority, Reliability reliability, int channel,
              const SystemAddress& address, bool broadcast);
    bool Send(const uint8_t* data, size_t length, Priority priority, Reliability reliability, int channel,
              const SystemAddress& address, bool broadcast);
    // Services the socket and hands out the next packet, or null when there is none. Remote calls
    // run their handlers here and are not handed out.
    PacketPtr Receive();
    // As Receive, but remote calls are handed out as packets of id 11 like any message.
    PacketPtr ReceiveIgnoreRPC();

    // Calls of this name run the handler; a second registration of a name replaces the first.
    void RegisterRPC(const std::string& name, RpcHandler handler);
    void UnregisterRPC(const std::string& name);
    bool IsRPCRegistered(const std::string& name) const { return m_RpcHandlers.count(name) != 0; }
    // Sends a call of the name with the parameters' bits, and the timestamp when one is given. A
    // header goes in front of the call (a relay's own header: the call reaches the relay, which
    // forwards what follows). False when the name is empty or over 255 bytes, or the send fails.
    bool RPC(const std::string& name, const BitStream& parameters, Priority priority, Reliability reliability,
             int channel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp,
             const BitStream* header = nullptr);
    // Runs the handler that a received call names (the bytes from its id on). Empty when it ran;
    // otherwise why it could not (a broken message, a name nobody registered).
    std::string HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender);

    // A call that a relay forwarded for one of its clients (the bytes from the call's id on): it
    // runs with the client's address as its sender, and only when the relay is connected.
    std::string HandleRelayedRPCPacket(const uint8_t* data, size_t length, const SystemAddress& client,
                                       const SystemAddress& relay);

    // Plugins see packets in the order they were attached; attaching one twice changes nothing.
    void AttachPlugin(PeerPlugin* plugin);
    void DetachPlugin(PeerPlugin* plugin);
    bool IsAttached(const PeerPlugin* plugin) const;
    // A packet made on this side, handed out after those already waiting, past the plugins.
    void PushPacket(const uint8_t* data, size_t length, const SystemAddress& address, Guid guid);

    // Sends an unconnected ping. A host answers with a pong only while it takes incoming
    // connections, at most a few a second to one address. A pong is taken only as the answer to
    // one of the last kOutstandingPings pings, from the address that ping went to.
    bool Ping(const std::string& host, uint16_t port);
    static constexpr size_t kOutstandingPings = 64;
    // One datagram outside any connection; the other side receives its bytes as a packet.
    bool SendRaw(const std::string& host, uint16_t port, const uint8_t* data, size_t length);

    SystemAddress GetBoundAddress() const;
    // This host's address as the connection to the given system saw it (unassigned until then).
    SystemAddress GetExternalAddress(const SystemAddress& target) const;
    Guid GetMyGuid() const { return m_Guid; }
    // The GUID of a connected system, 0 when not connected.
    Guid GetGuidFromSystemAddress(const SystemAddress& address) const;
    int GetAveragePing(const SystemAddress& address) const;
    int GetLastPing(const SystemAddress& address) const;
    size_t GetConnectionCount() const;
    // The bytes sent to the connection of the address that it has not taken yet (0 without one).
    size_t GetQueuedBytes(const SystemAddress& address) const;
    // A millisecond clock that only goes forward, shared by every peer of the process.
    static uint64_t GetTimeMs();

    // Takes the bytes as a message that the accepted connection of the address sent, through the
    // same checks, without the wire: the seam of the dispatch fuzzer. False without that connection.
    bool DeliverForTesting(const SystemAddress& address, const uint8_t* data, size_t length);

    // Which remotes count as one address for the per-address bounds: by default the IPv4 address,
    // whatever the port. A test on the one loopback address tells its hosts apart by port.
    using AddressKey = std::function<uint32_t(const SystemAddress&)>;
    void SetAddressKeyForTesting(AddressKey key) { m_AddressKey = std::move(key); }

    // Called from the socket's datagram hook; not for the owner.
    int InterceptDatagram(const uint8_t* data, size_t length, const SystemAddress& from);

private:
    struct Connection
    {
        _ENetPeer* peer = nullptr;
        bool outgoing = false;
        bool accepted = false;
        int triesLeft = 0;
        std::string password;
        Guid guid = 0;
        SystemAddress externalAddress;
        // When an incoming connection that has not said hello is reset.
        uint64_t helloDeadline = 0;
        uint64_t connectedAt = 0;
    };

    // The incoming peer the transport keeps in a slot during its handshake, and since when.
    struct Handshake
    {
        uint32_t connectID = 0;
        uint32_t host = 0;
        uint16_t port = 0;
        uint64_t since = 0;
    };

    struct SilenceRecord
    {
        unsigned backoffs = 0;
        uint64_t lastReset = 0;
        uint64_t blockedUntil = 0;
    };

    struct PongAllowance
    {
        uint64_t windowStart = 0;
        unsigned answered = 0;
    };

    void ServiceHost();
    void ResetSilentConnections();
    uint32_t KeyOf(const SystemAddress& address) const;
    // Whether a datagram that the transport would take as a connect may make a peer; false drops it.
    bool AdmitConnect(const uint8_t* data, size_t length, const SystemAddress& from);
    // Frees a slot for a connect when the table is full: the oldest handshake, else the
    // un-greeted connection that has waited longest, once it has had half its deadline.
    void MakeRoom(uint64_t now);
    // Whether a connect of a backed-off address may go on, past its connections not yet greeted
    // (connecting of them in the handshake); sets freedSlot when it reset its longest silent one.
    bool AdmitWhileBackingOff(uint32_t key, size_t connecting, uint64_t now, bool& freedSlot);
    // The incoming connection (of the key, when given) that has waited longest for its hello, once
    // it has waited at least the given time; null when there is none.
    const SystemAddress* LongestSilent(const uint32_t* key, uint64_t waited, uint64_t now) const;
    // Resets an un-greeted connection without a word, counted as a reset for silence.
    void ResetSilent(SystemAddress address, uint64_t now);
    uint64_t HandshakeSince(size_t slot, uint64_t now);
    void ResetLongHandshakes(uint64_t now);
    // Counts a reset for silence against the connection's address.
    void CountSilence(const SystemAddress& address, uint64_t now);
    bool IsBackingOff(uint32_t key, uint64_t now) const;
    // Ends the connections a send found over kMaximumQueuedBytes.
    void CutBackloggedConnections();
    bool AllowPong(const SystemAddress& to);
    // Whether a pong from the address answers an outstanding ping, which it then settles.
    bool TakePong(const SystemAddress& from);
    void Queue(uint8_t id, const SystemAddress& address, Guid guid);
    void OnConnect(_ENetPeer* peer);
    void OnDisconnect(_ENetPeer* peer, uint32_t data);
    void OnReceive(_ENetPeer* peer, const uint8_t* data, size_t length, uint8_t channel);
    void OnHello(_ENetPeer* peer, Connection& connection, BitStream& stream);
    // A connection's message (the bytes after the framing byte) into the queue, unless its first
    // byte is one of this side's own events.
    void QueueMessage(const Connection& connection, const SystemAddress& address, const uint8_t* data, size_t length);
    void Forget(const SystemAddress& address);
    Connection* FindConnection(const SystemAddress& address);
    const Connection* FindConnection(const SystemAddress& address) const;
    bool SendFramed(_ENetPeer* peer, uint8_t frame, const uint8_t* data, size_t length, Reliability reliability,
                    int channel);
    bool SendDatagram(const SystemAddress& address, const uint8_t* data, size_t length);
    std::string RunRPC(const uint8_t* data, size_t length, const SystemAddress& sender, Guid senderGuid);
    bool OfferToPlugins(Packet& packet);

    PacketPtr NextPacket();

    _ENetHost* m_Host = nullptr;
    // Shared, so that a handler may unregister its own name while it runs.
    std::map<std::string, std::shared_ptr<RpcHandler>> m_RpcHandlers;
    BitStream m_RpcScratch;
    std::map<SystemAddress, Connection> m_Connections;
    std::deque<PacketPtr> m_Queue;
    // Packets of this side's making, which the plugins have had their say on.
    std::deque<PacketPtr> m_Ready;
    std::set<std::string> m_BanList;
    std::vector<PeerPlugin*> m_Plugins;
    std::string m_IncomingPassword;
    unsigned m_MaximumIncoming = 0;
    uint32_t m_TimeoutMs = 10000;
    uint32_t m_HelloDeadlineMs = kDefaultHelloDeadlineMs;
    // Answered pings by address (port ignored), trimmed as windows pass.
    std::map<uint32_t, PongAllowance> m_Pongs;
    // Where this side's pings still waiting for their pong went, oldest first.
    std::deque<SystemAddress> m_Pings;
    // Per transport slot, the bytes of the packets sent to it that the transport still holds; its
    // packets count themselves out as the transport frees them. Sized while the host exists.
    std::vector<size_t> m_QueuedBytes;
    // Connections a send found over their queue's limit, ended at the next service.
    std::vector<SystemAddress> m_Backlogged;
    // Per transport slot, the handshake it holds (since 0 when none was seen).
    std::vector<Handshake> m_Handshakes;
    // By address key: the resets for silence that keep it waiting.
    std::map<uint32_t, SilenceRecord> m_Silences;
    AddressKey m_AddressKey;
    Guid m_Guid = 0;
    Connection* m_LastSend = nullptr;
    SystemAddress m_LastSendAddress;
};
} // namespace Mirel::Net
