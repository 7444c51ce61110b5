/*
 * Carries messages between hosts over ENet and hands them to the owner one packet at a time.
 * Callers pull from two queues: m_Queue, whose packets the plugins may consume first, and m_Ready,
 * whose packets go straight to the owner; when both are empty, the plugins are updated and the
 * host is serviced, which refills them. A connection counts only after a hello and an acceptance
 * have crossed on top of ENet's own connect, and until then no message passes in either direction.
 * Each datagram meets the intercept hook before ENet parses it, and there new connects are limited
 * and connectionless traffic is taken out.
 */
#include "Platform/Net/Peer.h"

#include "Platform/Net/Handshake.h"
#include "Platform/Net/NatPunchthrough.h"
#include "Platform/Net/RpcMessage.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <utility>

namespace Mirel::Net
{
namespace
{
// The framing byte ahead of every message of a connection.
enum Frame : uint8_t
{
    kFrameMessage = 0,
    // From the connecting side, as soon as ENet reports the connect: its password and GUID.
    kFrameHello = 1,
    // The answer to a hello that passed: the accepting side's GUID and the address it sees the
    // caller at.
    kFrameAccept = 2,
};

// Datagrams outside any connection start with these bytes. The transport's own headers never do:
// they would claim a compressed packet, and no host of ours compresses.
constexpr uint8_t kDatagramMagic[4] = {0x4F, 0xFF, 'M', 'n'};
enum DatagramKind : uint8_t
{
    kDatagramPing = 1,
    kDatagramPong = 2,
    kDatagramRaw = 3,
};

// The channel of reliable traffic that need not wait for earlier messages.
constexpr int kUnorderedChannel = Peer::kChannelCount;
// Slots beyond the connections a peer keeps, so that a full server can still tell a caller so.
constexpr size_t kSpareSlots = 4;
// The transport's default ceiling on silence, which the time-out setting lowers.
constexpr uint32_t kTransportTimeoutMaximumMs = 30000;

// ENet's hook is given the host and not the Peer, so the peer being serviced is left here for it.
// Whoever sets it puts the previous value back, so servicing one peer from within another leaves
// the outer one in place.
thread_local Peer* t_ServicingPeer = nullptr;

// Enough released packets for a burst; beyond it they are freed.
constexpr size_t kPacketPoolSize = 1024;
// One pool per thread, so taking and returning packets needs no lock. It holds them with the plain
// deleter: when the pool itself is destroyed they are freed, not returned to it.
thread_local std::vector<std::unique_ptr<Packet>> t_PacketPool;

PacketPtr TakePacket()
{
    if (t_PacketPool.empty())
        return PacketPtr(new Packet());
    PacketPtr packet(t_PacketPool.back().release());
    t_PacketPool.pop_back();
    return packet;
}

void InitializeTransport()
{
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

SystemAddress FromEnet(const ENetAddress& address)
{
    return SystemAddress{address.host, address.port};
}

int InterceptHook(ENetHost* host, ENetEvent*)
{
    // Zero lets ENet go on with the datagram, one tells it that the datagram has been dealt with.
    // With no peer noted as servicing, ENet judges everything itself.
    if (t_ServicingPeer == nullptr)
        return 0;
    return t_ServicingPeer->InterceptDatagram(host->receivedData, host->receivedDataLength,
                                              FromEnet(host->receivedAddress));
}

// The free hook of every packet a peer sends: the slot's count of queued bytes loses it.
void ENET_CALLBACK CountOutQueuedPacket(ENetPacket* packet)
{
    // The pointer leads into m_QueuedBytes, so that vector must keep its storage as long as a
    // packet is alive: Startup sizes it once, and Shutdown clears it only after the host is
    // destroyed.
    if (auto* queued = static_cast<size_t*>(packet->userData))
        *queued -= packet->dataLength;
}

// An incoming peer in the transport's handshake: its connect was answered with a verification
// that has not been acknowledged yet (or was, and the connect event is still to come).
bool IsInHandshake(const ENetPeer& peer)
{
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING;
}

bool ResolveAddress(const std::string& host, uint16_t port, ENetAddress& out)
{
    // A literal address is tried first and needs no lookup; only other text goes to the name
    // resolver, which may block.
    out.port = port;
    return enet_address_set_host_ip(&out, host.c_str()) == 0 || enet_address_set_host(&out, host.c_str()) == 0;
}
} // namespace

void PacketRelease::operator()(Packet* packet) const
{
    if (t_PacketPool.size() >= kPacketPoolSize)
    {
        delete packet;
        return;
    }
    // TakePacket hands a pooled packet out as it is, so whatever stayed here would show up in the
    // next message. A field added to Packet needs its reset here as well.
    packet->data.clear();
    packet->guid = 0;
    packet->systemAddress = SystemAddress{};
    packet->datagram = false;
    packet->local = false;
    t_PacketPool.emplace_back(packet);
}

bool IsLocalEventId(uint8_t id)
{
    // The first test is a range, so it depends on the numeric order of the ids: one placed between
    // the two ends becomes a local event, and QueueMessage then drops it when a remote sends it.
    return (id >= kIdConnectionAccepted && id <= kIdInvalidPassword) || id == kIdPong ||
           id == kIdNatPunchthroughFailed || id == kIdNatPunchthroughSucceeded;
}

Peer::Peer()
{
    std::random_device random;
    m_Guid = (uint64_t{random()} << 32) | random();
    // Zero is kept for "no GUID": GetGuidFromSystemAddress returns it for an address without an
    // accepted connection.
    if (m_Guid == 0)
        m_Guid = 1;
}

Peer::~Peer()
{
    Shutdown(0);
    // A copy, because DetachPlugin erases from m_Plugins while the loop runs.
    const std::vector<PeerPlugin*> plugins = m_Plugins;
    for (PeerPlugin* plugin : plugins)
        DetachPlugin(plugin);
}

void Peer::AttachPlugin(PeerPlugin* plugin)
{
    if (plugin == nullptr || IsAttached(plugin))
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

void Peer::DetachPlugin(PeerPlugin* plugin)
{
    const auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (it == m_Plugins.end())
        return;
    // Taken off the list before OnDetach runs, so a plugin that detaches itself again from there
    // finds nothing left to do.
    m_Plugins.erase(it);
    plugin->OnDetach(*this);
}

bool Peer::IsAttached(const PeerPlugin* plugin) const
{
    return std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end();
}

// Puts a local packet in m_Ready, which NextPacket hands out without offering it to the plugins. A
// plugin can therefore push its result from Update or OnReceive without meeting it again. Empty
// packets are refused because receivers read data[0] unchecked.
void Peer::PushPacket(const uint8_t* data, size_t length, const SystemAddress& address, Guid guid)
{
    if (length == 0)
        return;
    PacketPtr packet = TakePacket();
    packet->data.assign(data, data + length);
    packet->systemAddress = address;
    packet->guid = guid;
    packet->local = true;
    m_Ready.push_back(std::move(packet));
}

bool Peer::OfferToPlugins(Packet& packet)
{
    // A plugin may detach itself or another while it looks.
    const std::vector<PeerPlugin*> plugins = m_Plugins;
    for (PeerPlugin* plugin : plugins)
    {
        if (IsAttached(plugin) && plugin->OnReceive(*this, packet))
            return true;
    }
    return false;
}

// A steady clock does not jump when the system time is set, so deadlines hold. Its starting point
// is arbitrary: only differences between two readings on the same machine mean anything.
uint64_t Peer::GetTimeMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Peer::Startup(unsigned maxConnections, uint16_t port, const std::string& bindAddress)
{
    if (m_Host != nullptr)
        return false;
    InitializeTransport();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindAddress.empty() && enet_address_set_host_ip(&address, bindAddress.c_str()) != 0)
        return false;
    // Eight connections, for instance, get 8 + 4 = 12 slots. The channel beyond kChannelCount is
    // kUnorderedChannel, and both ends have to open it for reliable unordered messages to pass.
    m_Host = enet_host_create(&address, maxConnections + kSpareSlots, kChannelCount + 1, 0, 0);
    if (m_Host == nullptr)
        return false;
    m_Host->intercept = &InterceptHook;
    // The transport's own defaults would let one address take 4,095 peers and one message or one
    // connection's waiting data reach 32 MB.
    m_Host->duplicatePeers = kConnectionsPerAddress;
    m_Host->maximumPacketSize = kMaximumMessageBytes;
    m_Host->maximumWaitingData = kMaximumWaitingBytes;
    // Both arrays have one entry per ENet slot and are indexed by a peer's position in
    // m_Host->peers, not by address.
    m_QueuedBytes.assign(m_Host->peerCount, 0);
    m_Handshakes.assign(m_Host->peerCount, Handshake{});
    return true;
}

void Peer::Shutdown(uint32_t blockMs)
{
    if (m_Host == nullptr)
        return;
    // With time to wait, the goodbye follows everything sent before it (an immediate one drops what
    // is still queued on either side); without, what was sent last still leaves first.
    enet_host_flush(m_Host);
    for (auto& [address, connection] : m_Connections)
    {
        if (blockMs > 0)
            enet_peer_disconnect_later(connection.peer, kIdDisconnectionNotification);
        else
            enet_peer_disconnect(connection.peer, kIdDisconnectionNotification);
    }
    enet_host_flush(m_Host);
    // With blockMs at zero the deadline has come by the time the loop tests it, so nothing is
    // waited for.
    const uint64_t deadline = GetTimeMs() + blockMs;
    // Serviced until every goodbye was acknowledged or the time is up.
    ENetEvent event;
    while (m_Host->connectedPeers > 0 && GetTimeMs() < deadline)
    {
        // Servicing runs the intercept hook here too, so the hook must find this peer. What it
        // queues meanwhile is cleared below.
        Peer* outer = std::exchange(t_ServicingPeer, this);
        const int result = enet_host_service(m_Host, &event, 10);
        t_ServicingPeer = outer;
        if (result < 0)
            break;
        // Messages that arrive during the goodbye are not delivered, but the packet of a receive
        // event belongs to the receiver and has to be freed.
        if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    // The host's destruction frees the packets still queued, which count themselves out first.
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_QueuedBytes.clear();
    m_Backlogged.clear();
    m_Handshakes.clear();
    m_Silences.clear();
    m_Connections.clear();
    m_LastSend = nullptr;
    m_Queue.clear();
    m_Ready.clear();
    m_Pongs.clear();
    m_Pings.clear();
}

// Drops the record together with the pointers to it, in ENet's peer and in m_LastSend. The ENet
// peer itself is left as it is: callers reset or disconnect it first, or are handling its
// disconnect event. The address must not refer to the key inside m_Connections if it is still
// needed afterwards.
void Peer::Forget(const SystemAddress& address)
{
    const auto it = m_Connections.find(address);
    if (it == m_Connections.end())
        return;
    // The transport reuses its peers: none may keep pointing at a connection that is gone.
    if (it->second.peer != nullptr && it->second.peer->data == &it->second)
        it->second.peer->data = nullptr;
    if (m_LastSend == &it->second)
        m_LastSend = nullptr;
    m_Connections.erase(it);
}

Peer::Connection* Peer::FindConnection(const SystemAddress& address)
{
    const auto it = m_Connections.find(address);
    return it != m_Connections.end() ? &it->second : nullptr;
}

const Peer::Connection* Peer::FindConnection(const SystemAddress& address) const
{
    const auto it = m_Connections.find(address);
    return it != m_Connections.end() ? &it->second : nullptr;
}

bool Peer::Connect(const std::string& host, uint16_t port, const std::string& password)
{
    ENetAddress address{};
    if (m_Host == nullptr || !ResolveAddress(host, port, address))
        return false;
    const SystemAddress system = FromEnet(address);
    // An attempt still under way is found here too: the caller gets the same event, and the
    // attempt goes on with the password it began with.
    if (FindConnection(system) != nullptr)
    {
        Queue(kIdAlreadyConnected, system, 0);
        return true;
    }
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount + 1, 0);
    if (peer == nullptr)
        return false;
    // With the lower and upper bound equal, a try without an answer ends after about kConnectTryMs
    // instead of ENet's much longer default. OnConnect sets the regular time-out once the connect
    // succeeds.
    enet_peer_timeout(peer, 1, kConnectTryMs, kConnectTryMs);
    Connection& connection = m_Connections[system];
    connection.peer = peer;
    // ENet keeps this pointer and OnReceive relies on it, as Send does on m_LastSend, so
    // m_Connections has to be a container whose elements stay in place while others come and go.
    peer->data = &connection;
    connection.outgoing = true;
    // The connect above is the first try; OnDisconnect starts the others.
    connection.triesLeft = kConnectTries - 1;
    connection.password = password;
    return true;
}

void Peer::CloseConnection(const SystemAddress& address, bool sendNotice)
{
    Connection* connection = FindConnection(address);
    if (connection == nullptr)
        return;
    if (sendNotice)
    {
        // enet_peer_disconnect empties the peer's queues, so what was sent before is flushed
        // first. The second flush puts the goodbye on the wire before the reset below discards it.
        // It goes out just this once: if it is lost, the other side learns of the end by its
        // time-out.
        enet_host_flush(m_Host);
        enet_peer_disconnect(connection->peer, kIdDisconnectionNotification);
        enet_host_flush(m_Host);
    }
    // Forgotten at once either way: the owner hears nothing more of this connection.
    enet_peer_reset(connection->peer);
    Forget(address);
}

// The one way onto a connection, for handshake frames and messages alike. It turns the reliability
// into ENet flags and a channel, holds the size and queue limits, and puts the frame byte in
// front. On false nothing was queued and the data remains the caller's.
bool Peer::SendFramed(ENetPeer* peer, uint8_t frame, const uint8_t* data, size_t length, Reliability reliability,
                      int channel)
{
    uint32_t flags = 0;
    switch (reliability)
    {
        case Reliability::kUnreliable: flags = ENET_PACKET_FLAG_UNSEQUENCED; break;
        case Reliability::kUnreliableSequenced: flags = 0; break;
        case Reliability::kReliable:
            // ENet keeps reliable packets in order within a channel, so these leave the caller's
            // channel for the extra one, where a lost packet holds up none of the ordered traffic.
            flags = ENET_PACKET_FLAG_RELIABLE;
            channel = kUnorderedChannel;
            break;
        // Both go out as ordinary reliable packets: a sequenced message is not skipped when a
        // newer one follows it.
        case Reliability::kReliableOrdered:
        case Reliability::kReliableSequenced: flags = ENET_PACKET_FLAG_RELIABLE; break;
    }
    // Refused whole, as the transport would refuse it, before it counts against the queue.
    if (channel < 0 || channel > kUnorderedChannel || length + 1 > kMaximumMessageBytes)
        return false;
    size_t& queued = m_QueuedBytes[static_cast<size_t>(peer - m_Host->peers)];
    if (queued + length + 1 > kMaximumQueuedBytes)
    {
        // Only noted here: Send may be walking m_Connections for a broadcast, and removing an
        // entry would break that loop. CutBackloggedConnections drops the connection at the end of
        // the next servicing.
        m_Backlogged.push_back(FromEnet(peer->address));
        return false;
    }
    // Created without data, so the frame byte and the message are written straight into ENet's
    // buffer instead of being joined in one of ours first.
    ENetPacket* packet = enet_packet_create(nullptr, length + 1, flags);
    if (packet == nullptr)
        return false;
    packet->data[0] = frame;
    if (length > 0)
        std::memcpy(packet->data + 1, data, length);
    // Counted out when the transport lets go of it: acknowledged, sent unreliably, or dropped
    // with its connection.
    queued += packet->dataLength;
    packet->userData = &queued;
    packet->freeCallback = &CountOutQueuedPacket;
    if (enet_peer_send(peer, static_cast<uint8_t>(channel), packet) != 0)
    {
        // ENet takes a packet over only when the send succeeds. Destroying it here runs the free
        // hook, which takes its bytes off the count again.
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

bool Peer::Send(const BitStream& stream, Priority priority, Reliability reliability, int channel,
                const SystemAddress& address, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, address, broadcast);
}

bool Peer::Send(const uint8_t* data, size_t length, Priority, Reliability reliability, int channel,
                const SystemAddress& address, bool broadcast)
{
    if (m_Host == nullptr || length == 0)
        return false;
    if (!broadcast)
    {
        // Messages come in runs to one address: the last one's connection is kept at hand.
        Connection* connection = m_LastSend != nullptr && m_LastSendAddress == address ? m_LastSend : FindConnection(address);
        // A failed lookup is stored as null, which makes the next call look again. Forget clears
        // the pointer when its connection goes, so it cannot outlive the entry.
        m_LastSend = connection;
        m_LastSendAddress = address;
        return connection != nullptr && connection->accepted &&
               SendFramed(connection->peer, kFrameMessage, data, length, reliability, channel);
    }
    bool sent = false;
    for (auto& [system, connection] : m_Connections)
    {
        // In a broadcast the address names the connection to leave out. SendFramed stands to the
        // left of the || so that it runs for every accepted connection, even after one has taken
        // the message; the result is true if at least one did.
        if (connection.accepted && system != address)
            sent = SendFramed(connection.peer, kFrameMessage, data, length, reliability, channel) || sent;
    }
    return sent;
}

// Queues one of this side's own events, a packet of nothing but its id. Unlike PushPacket it uses
// m_Queue, so plugins see connections come and go before the owner does.
void Peer::Queue(uint8_t id, const SystemAddress& address, Guid guid)
{
    PacketPtr packet = TakePacket();
    packet->data.push_back(id);
    packet->systemAddress = address;
    packet->guid = guid;
    packet->local = true;
    m_Queue.push_back(std::move(packet));
}

PacketPtr Peer::Receive()
{
    for (;;)
    {
        PacketPtr packet = NextPacket();
        // Reading data[0] is sound because no empty packet enters either queue: each place that
        // fills them refuses one or writes an id.
        if (packet == nullptr || packet->data[0] != kIdRemoteProcedureCall)
            return packet;
        // Automatic handling has nobody to tell of a failure: a broken call is dropped.
        HandleRPCPacket(packet->data.data(), packet->data.size(), packet->systemAddress);
    }
}

// Hands remote calls out like other packets. The caller can run them through HandleRPCPacket and
// learn from its result why one was not run.
PacketPtr Peer::ReceiveIgnoreRPC()
{
    return NextPacket();
}

void Peer::RegisterRPC(const std::string& name, RpcHandler handler)
{
    m_RpcHandlers[name] = std::make_shared<RpcHandler>(std::move(handler));
}

void Peer::UnregisterRPC(const std::string& name)
{
    m_RpcHandlers.erase(name);
}

bool Peer::RPC(const std::string& name, const BitStream& parameters, Priority priority, Reliability reliability,
               int channel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp,
               const BitStream* header)
{
    // The scratch stream is a member used for each call, so what the last one left must go first.
    // With a header of 13 bits, the padding below adds three zero bits and the call's own fields
    // begin at bit 16.
    m_RpcScratch.Reset();
    if (header != nullptr)
    {
        // A copy, because reading moves the read position; rewound, it gives the whole header even
        // if the caller had already read from its own.
        BitStream front = *header;
        front.ResetReadPointer();
        m_RpcScratch.WriteUnreadBitsOf(front);
    }
    // A header of whole bytes keeps the call's fields on bytes; any other is padded to one.
    while (m_RpcScratch.GetNumberOfBitsUsed() % 8 != 0)
        m_RpcScratch.Write(false);
    if (!WriteRemoteCall(m_RpcScratch, name, timestamp, parameters))
        return false;
    return Send(m_RpcScratch, priority, reliability, channel, address, broadcast);
}

std::string Peer::HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender)
{
    // Raw datagrams reach the queue from anyone: only a connection's own calls run.
    const Connection* connection = FindConnection(sender);
    if (connection == nullptr || !connection->accepted)
    {
        RemoteCallView call;
        // Parsed only to name the call in the answer; the handlers are not consulted. An empty
        // result means that a handler ran.
        if (!ReadRemoteCall(data, length, call))
            return "Received a broken remote call from " + sender.ToString();
        return "Received remote call '" + call.name + "' from " + sender.ToString() + ", which is not connected";
    }
    return RunRPC(data, length, sender, connection->guid);
}

std::string Peer::HandleRelayedRPCPacket(const uint8_t* data, size_t length, const SystemAddress& client,
                                         const SystemAddress& relay)
{
    // It is the relay that must be an accepted connection, not the client. The handler then sees
    // the client's address as sender but the relay's GUID as senderGuid, so the two do not
    // describe the same host.
    const Connection* connection = FindConnection(relay);
    if (connection == nullptr || !connection->accepted)
        return "Received a relayed remote call through " + relay.ToString() + ", which is not connected";
    return RunRPC(data, length, client, connection->guid);
}

std::string Peer::RunRPC(const uint8_t* data, size_t length, const SystemAddress& sender, Guid senderGuid)
{
    RemoteCallView call;
    if (!ReadRemoteCall(data, length, call))
        return "Received a broken remote call from " + sender.ToString();
    const auto it = m_RpcHandlers.find(call.name);
    if (it == m_RpcHandlers.end())
        return "Received remote call '" + call.name + "' from " + sender.ToString() + ", but no function of that name is registered";
    // Holding a share keeps the function alive when it unregisters or replaces its own name while
    // it runs; with a mere reference it would be destroyed in the middle of its call.
    const std::shared_ptr<RpcHandler> handler = it->second;
    RpcParameters parameters;
    parameters.input = call.parameters;
    parameters.numberOfBitsOfData = call.parameterBits;
    parameters.sender = sender;
    parameters.senderGuid = senderGuid;
    parameters.hasTimestamp = call.hasTimestamp;
    parameters.remoteTimestamp = call.timestamp;
    parameters.functionName = std::move(call.name);
    parameters.recipient = this;
    (*handler)(parameters);
    return {};
}

PacketPtr Peer::NextPacket()
{
    for (;;)
    {
        // Plugins and the network get their turn only once both queues are empty, and null is
        // returned only after such a turn. An owner that stops before null therefore leaves
        // connections unserviced while packets wait.
        if (m_Queue.empty() && m_Ready.empty())
        {
            const std::vector<PeerPlugin*> plugins = m_Plugins;
            for (PeerPlugin* plugin : plugins)
            {
                if (IsAttached(plugin))
                    plugin->Update(*this);
            }
            ServiceHost();
        }
        if (!m_Queue.empty())
        {
            PacketPtr packet = std::move(m_Queue.front());
            m_Queue.pop_front();
            if (!OfferToPlugins(*packet))
                return packet;
            // The plugin that took the packet may have pushed a result of its own, so both queues
            // are looked at again before null is returned.
            continue;
        }
        if (m_Ready.empty())
            return nullptr;
        PacketPtr packet = std::move(m_Ready.front());
        m_Ready.pop_front();
        return packet;
    }
}

void Peer::ServiceHost()
{
    if (m_Host == nullptr)
        return;
    Peer* outer = std::exchange(t_ServicingPeer, this);
    ENetEvent event;
    while (enet_host_service(m_Host, &event, 0) > 0)
    {
        switch (event.type)
        {
            case ENET_EVENT_TYPE_CONNECT: OnConnect(event.peer); break;
            case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.peer, event.data); break;
            case ENET_EVENT_TYPE_RECEIVE:
                // Whatever is kept is copied into our own packet, so ENet's can be freed straight
                // afterwards.
                OnReceive(event.peer, event.packet->data, event.packet->dataLength, event.channelID);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
    // These wait until the event loop is over because they may send a goodbye. ResetSilent and
    // MakeRoom, which run from within ENet's receive path, reset peers without sending.
    ResetSilentConnections();
    CutBackloggedConnections();
    t_ServicingPeer = outer;
}

void Peer::CutBackloggedConnections()
{
    // The list is taken away first and starts empty for the next round. An address stands in it
    // once for every refused send, so later entries may find their connection already gone.
    for (const SystemAddress& address : std::exchange(m_Backlogged, {}))
    {
        Connection* connection = FindConnection(address);
        if (connection == nullptr)
            continue;
        // Read before Forget destroys the connection. The owner hears of the loss only if the
        // connection had been accepted, since it was told of no other.
        const bool accepted = connection->accepted;
        const Guid guid = connection->guid;
        // At once, dropping what it holds: a goodbye would queue behind all of it.
        enet_peer_reset(connection->peer);
        Forget(address);
        if (accepted)
            Queue(kIdConnectionLost, address, guid);
    }
}

void Peer::ResetSilentConnections()
{
    const uint64_t now = GetTimeMs();
    ResetLongHandshakes(now);
    // Collected first, because Forget erases from m_Connections and would invalidate the iterator
    // of the loop that searches it.
    std::vector<SystemAddress> silent;
    for (const auto& [address, connection] : m_Connections)
    {
        if (!connection.outgoing && !connection.accepted && now >= connection.helloDeadline)
            silent.push_back(address);
    }
    for (const SystemAddress& address : silent)
    {
        // At once: a graceful goodbye would keep the slot until the other side acknowledged it.
        enet_peer_disconnect_now(FindConnection(address)->peer, 0);
        Forget(address);
        CountSilence(address, now);
    }
}

// Connect limits and silence back-offs are counted by this key. Without m_AddressKey it is the
// host address with the port left out, so clients behind one address share their limits; a key
// function decides for itself which addresses belong together.
uint32_t Peer::KeyOf(const SystemAddress& address) const
{
    return m_AddressKey ? m_AddressKey(address) : address.binaryAddress;
}

uint64_t Peer::HandshakeSince(size_t slot, uint64_t now)
{
    // Stamped when first seen: the transport makes the peer after the connect passed our check.
    const ENetPeer& peer = m_Host->peers[slot];
    Handshake& handshake = m_Handshakes[slot];
    // Slots are reused, so a stamp holds only for the same connect: id, host and port must all
    // match. A slot asked about for the first time gets the current time, which makes its age zero
    // and keeps ResetLongHandshakes from ending it in that same pass.
    if (handshake.since == 0 || handshake.connectID != peer.connectID || handshake.host != peer.address.host ||
        handshake.port != peer.address.port)
        handshake = Handshake{peer.connectID, peer.address.host, peer.address.port, now};
    return handshake.since;
}

void Peer::ResetLongHandshakes(uint64_t now)
{
    // The transport's own time-out would let an unanswered verification hold its slot for 5 to
    // 30 seconds, resent all the while to wherever the connect claimed to come from.
    for (size_t slot = 0; slot < m_Host->peerCount; ++slot)
    {
        ENetPeer& peer = m_Host->peers[slot];
        // When a handshake ends, by a completed connect or by a reset, its stamp goes too and the
        // slot's next one starts afresh.
        if (!IsInHandshake(peer))
            m_Handshakes[slot] = Handshake{};
        else if (now - HandshakeSince(slot, now) >= kConnectingDeadlineMs)
        {
            enet_peer_reset(&peer);
            m_Handshakes[slot] = Handshake{};
        }
    }
}

bool Peer::IsBackingOff(uint32_t key, uint64_t now) const
{
    const auto it = m_Silences.find(key);
    return it != m_Silences.end() && now < it->second.blockedUntil;
}

// Records one reset for silence against the address's key and, unless a back-off is already
// running, starts one twice as long as the last, up to the maximum.
void Peer::CountSilence(const SystemAddress& address, uint64_t now)
{
    const uint32_t key = KeyOf(address);
    auto it = m_Silences.find(key);
    if (it == m_Silences.end())
    {
        if (m_Silences.size() >= kSilenceRecords)
        {
            // When the table is full, first go the records that no longer matter: back-off over
            // and the last reset long enough ago that the doubling would start again anyway.
            for (auto old = m_Silences.begin(); old != m_Silences.end();)
                old = now >= old->second.blockedUntil && now - old->second.lastReset >= kSilenceMemoryMs
                          ? m_Silences.erase(old)
                          : std::next(old);
        }
        // If that freed nothing, the record whose back-off ends first gives way, as losing it
        // shortens a back-off the least. The table thus stays within kSilenceRecords however many
        // addresses turn up.
        if (m_Silences.size() >= kSilenceRecords)
            m_Silences.erase(std::min_element(m_Silences.begin(), m_Silences.end(), [](const auto& a, const auto& b) {
                return a.second.blockedUntil < b.second.blockedUntil;
            }));
        it = m_Silences.emplace(key, SilenceRecord{}).first;
    }
    SilenceRecord& record = it->second;
    if (record.lastReset != 0 && now - record.lastReset >= kSilenceMemoryMs)
        record.backoffs = 0;
    // Moved on even by a reset that falls within a running back-off, so the doubling is forgotten
    // only after kSilenceMemoryMs without any reset.
    record.lastReset = now;
    // Connections made before the back-off began end within it: one round of resets counts once.
    if (now < record.blockedUntil)
        return;
    // With 0, 1 and 2 earlier back-offs the base is multiplied by 1, 2 and 4. The shift stops at
    // 16 and works on 64 bits, so a long series cannot overflow before the maximum is applied.
    const uint64_t backoff = uint64_t{kSilenceBackoffMs} << std::min(record.backoffs, 16u);
    record.blockedUntil = now + std::min<uint64_t>(backoff, kSilenceBackoffMaximumMs);
    ++record.backoffs;
}

// Decides whether a datagram that asks for a new connection may reach ENet; on false it is dropped
// without an answer. It runs inside enet_host_service, so whatever it resets on the way must be
// reset without sending.
bool Peer::AdmitConnect(const uint8_t* data, size_t length, const SystemAddress& from)
{
    // Only what the transport would take as a connect: the no-peer id, uncompressed, a connect
    // command first, a channel count it accepts. Anything else it judges itself.
    ENetProtocolHeader header{};
    if (m_Host == nullptr || length < offsetof(ENetProtocolHeader, sentTime))
        return true;
    // Copied out rather than cast, since nothing guarantees that the datagram's bytes are aligned
    // for ENet's structures.
    std::memcpy(&header.peerID, data, sizeof(header.peerID));
    const uint16_t peerField = ENET_NET_TO_HOST_16(header.peerID);
    const uint16_t flags = peerField & ENET_PROTOCOL_HEADER_FLAG_MASK;
    // ENet packs flags and session bits into the same field as the peer id. With those masked off,
    // a sender that has no peer yet shows the maximum id.
    if ((peerField & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) !=
            ENET_PROTOCOL_MAXIMUM_PEER_ID ||
        (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return true;
    // The sent time is optional: without its flag the header is just the two-byte peer id, and the
    // first command follows directly.
    const size_t headerSize =
        (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : offsetof(ENetProtocolHeader, sentTime);
    ENetProtocolConnect connect{};
    if (length < headerSize + sizeof(connect))
        return true;
    std::memcpy(&connect, data + headerSize, sizeof(connect));
    const uint32_t channels = ENET_NET_TO_HOST_32(connect.channelCount);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT ||
        channels < ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT || channels > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT)
        return true;

    const uint64_t now = GetTimeMs();
    const uint32_t key = KeyOf(from);
    size_t connecting = 0;
    bool freeSlot = false;
    // One pass over the slots answers three questions: whether one is free, whether this very
    // connect already has a peer, and how many handshakes its key has open.
    for (size_t slot = 0; slot < m_Host->peerCount; ++slot)
    {
        const ENetPeer& peer = m_Host->peers[slot];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED)
        {
            freeSlot = true;
            continue;
        }
        // A connect sent again: the transport drops it itself.
        if (peer.state != ENET_PEER_STATE_CONNECTING && peer.address.host == from.binaryAddress &&
            peer.address.port == from.port && peer.connectID == connect.connectID)
            return true;
        if (IsInHandshake(peer) && KeyOf(FromEnet(peer.address)) == key)
            ++connecting;
    }
    if (connecting >= kConnectingPerAddress)
        return false;
    // The flag goes in by reference: if a silent connection gives way there, its slot is free and
    // MakeRoom need not take another.
    if (IsBackingOff(key, now) && !AdmitWhileBackingOff(key, connecting, now, freeSlot))
        return false;
    if (!freeSlot)
        MakeRoom(now);
    return true;
}

bool Peer::AdmitWhileBackingOff(uint32_t key, size_t connecting, uint64_t now, bool& freedSlot)
{
    // Handshakes still open and connections that have not said hello count together, as both hold
    // a slot for this key without having shown who they are.
    size_t ungreeted = connecting;
    for (const auto& [address, connection] : m_Connections)
        ungreeted += (!connection.outgoing && !connection.accepted && KeyOf(address) == key) ? 1 : 0;
    if (ungreeted < kUngreetedWhileBackingOff)
        return true;
    // The new connect takes the place of silent ones, so that a fair client behind the address
    // gets in while the silent source can never hold more; those it made before its back-off
    // began give way too.
    const uint64_t waited = std::min(kSilentGiveWayMs, m_HelloDeadlineMs / 2);
    // Makes room for the new connect as well, so it ends one below the limit: were the limit 2, a
    // key with 3 ungreeted would lose two of them.
    for (; ungreeted >= kUngreetedWhileBackingOff; --ungreeted)
    {
        const SystemAddress* longest = LongestSilent(&key, waited, now);
        // Open handshakes are counted but cannot give way here, only connections can. If none of
        // them has waited long enough, the new connect is refused.
        if (longest == nullptr)
            return false;
        ResetSilent(*longest, now);
        freedSlot = true;
    }
    return true;
}

// Finds the incoming connection that has gone longest without a hello, among those at least the
// given time old; a null key searches all addresses. The result points at a key inside
// m_Connections and is valid only until that entry is erased.
const SystemAddress* Peer::LongestSilent(const uint32_t* key, uint64_t waited, uint64_t now) const
{
    const SystemAddress* longestAddress = nullptr;
    const Connection* longest = nullptr;
    for (const auto& [address, connection] : m_Connections)
    {
        if (!connection.outgoing && !connection.accepted && now - connection.connectedAt >= waited &&
            (key == nullptr || KeyOf(address) == *key) &&
            (longest == nullptr || connection.connectedAt < longest->connectedAt))
        {
            longest = &connection;
            longestAddress = &address;
        }
    }
    return longestAddress;
}

// The address is taken by value on purpose: callers pass the key LongestSilent found inside
// m_Connections, and Forget destroys it before CountSilence needs it.
void Peer::ResetSilent(SystemAddress address, uint64_t now)
{
    // The receive loop is running: the peer is reset without a word, which sends nothing from here.
    enet_peer_reset(FindConnection(address)->peer);
    Forget(address);
    CountSilence(address, now);
}

// Called when all slots are taken. It frees at most one: the oldest open handshake or, if there is
// none, the connection longest without a hello. If neither qualifies, nothing is freed and ENet
// finds no slot for the connect.
void Peer::MakeRoom(uint64_t now)
{
    // The receive loop is running: peers are reset without a word, which sends nothing from here.
    size_t oldest = m_Host->peerCount;
    uint64_t oldestSince = 0;
    for (size_t slot = 0; slot < m_Host->peerCount; ++slot)
    {
        if (!IsInHandshake(m_Host->peers[slot]))
            continue;
        // A slot in its handshake may not have been stamped yet; it then gets the current time and
        // counts as the youngest.
        const uint64_t since = HandshakeSince(slot, now);
        if (oldest == m_Host->peerCount || since < oldestSince)
        {
            oldest = slot;
            oldestSince = since;
        }
    }
    if (oldest != m_Host->peerCount)
    {
        enet_peer_reset(&m_Host->peers[oldest]);
        m_Handshakes[oldest] = Handshake{};
        return;
    }
    // An honest client says hello as soon as it connects: one silent for half its deadline while
    // others wait for a slot gives up its own, and counts as reset for silence.
    if (const SystemAddress* longest = LongestSilent(nullptr, m_HelloDeadlineMs / 2, now))
        ResetSilent(*longest, now);
}

// Both sides come through here. Connect has already made an entry for an outgoing peer, so an
// address without one is a caller from outside.
void Peer::OnConnect(ENetPeer* peer)
{
    const SystemAddress address = FromEnet(peer->address);
    const uint32_t timeout = m_TimeoutMs < kTransportTimeoutMaximumMs ? m_TimeoutMs : kTransportTimeoutMaximumMs;
    // Replaces the short limit of a connect try. Zero for the first value selects ENet's default;
    // equal bounds make the silence limit fixed.
    enet_peer_timeout(peer, 0, timeout, timeout);
    Connection* connection = FindConnection(address);
    if (connection == nullptr)
    {
        // Incoming: it counts once its hello passed, and it must say it soon.
        const uint32_t key = KeyOf(address);
        size_t ungreeted = 0;
        for (const auto& [system, other] : m_Connections)
            ungreeted += (!other.outgoing && !other.accepted && KeyOf(system) == key) ? 1 : 0;
        if (ungreeted >= kUngreetedPerAddress)
        {
            enet_peer_disconnect_now(peer, kIdNoFreeIncomingConnections);
            return;
        }
        Connection& incoming = m_Connections[address];
        incoming.peer = peer;
        incoming.connectedAt = GetTimeMs();
        incoming.helloDeadline = incoming.connectedAt + m_HelloDeadlineMs;
        peer->data = &incoming;
        return;
    }
    BitStream hello;
    WriteHello(hello, Hello{connection->password, m_Guid});
    // Sent directly, because Send refuses a connection that has not been accepted yet.
    SendFramed(peer, kFrameHello, hello.GetData(), hello.GetNumberOfBytesUsed(), Reliability::kReliableOrdered, 0);
}

void Peer::OnDisconnect(ENetPeer* peer, uint32_t data)
{
    const SystemAddress address = FromEnet(peer->address);
    Connection* connection = FindConnection(address);
    // After a retry the entry belongs to a newer peer, and an event of the old one must not end
    // it.
    if (connection == nullptr || connection->peer != peer)
        return;
    if (connection->accepted)
    {
        const Guid guid = connection->guid;
        Forget(address);
        // A deliberate goodbye carries a non-zero code, while a time-out reports zero.
        Queue(data != 0 ? kIdDisconnectionNotification : kIdConnectionLost, address, guid);
        return;
    }
    if (!connection->outgoing)
    {
        // The owner was not told of this connection, so it is not told of its end either.
        Forget(address);
        return;
    }
    // The other side answered and refused. Trying again is for silence only, so these codes end
    // the attempt and reach the owner as they are.
    if (data == kIdInvalidPassword || data == kIdConnectionBanned || data == kIdNoFreeIncomingConnections)
    {
        Forget(address);
        Queue(static_cast<uint8_t>(data), address, 0);
        return;
    }
    // A retry swaps the ENet peer but keeps the entry with its password, so the owner sees one
    // attempt and gets one failure after the last try.
    if (connection->triesLeft > 0)
    {
        --connection->triesLeft;
        ENetAddress target{address.binaryAddress, address.port};
        ENetPeer* retry = enet_host_connect(m_Host, &target, kChannelCount + 1, 0);
        if (retry != nullptr)
        {
            enet_peer_timeout(retry, 1, kConnectTryMs, kConnectTryMs);
            connection->peer = retry;
            retry->data = connection;
            return;
        }
    }
    Forget(address);
    Queue(kIdConnectionAttemptFailed, address, 0);
}

void Peer::OnHello(ENetPeer* peer, Connection& connection, BitStream& stream)
{
    const SystemAddress address = FromEnet(peer->address);
    Hello hello;
    if (!ReadHello(stream, hello))
    {
        // A hello that cannot be read gets the same answer as a wrong password. The entry stays
        // until the disconnect event or the hello deadline removes it.
        enet_peer_disconnect(peer, kIdInvalidPassword);
        return;
    }
    const std::string& password = hello.password;
    const Guid guid = hello.guid;
    // The caller itself is not accepted yet and so not counted: with m_MaximumIncoming at 8, the
    // eighth finds 7 and is let in, the ninth finds 8 and is refused.
    size_t acceptedIncoming = 0;
    for (const auto& [system, other] : m_Connections)
        acceptedIncoming += (!other.outgoing && other.accepted) ? 1 : 0;
    uint32_t refusal = 0;
    // The order decides which refusal is told: a banned caller hears of the ban whatever its
    // password, and only one with the right password learns that the server is full. Bans go by
    // address without the port.
    if (m_BanList.count(address.ToString(false)) != 0)
        refusal = kIdConnectionBanned;
    else if (password != m_IncomingPassword)
        refusal = kIdInvalidPassword;
    else if (acceptedIncoming >= m_MaximumIncoming)
        refusal = kIdNoFreeIncomingConnections;
    if (refusal != 0)
    {
        enet_peer_disconnect(peer, refusal);
        return;
    }
    connection.accepted = true;
    connection.guid = guid;
    BitStream accept;
    WriteAcceptance(accept, Acceptance{m_Guid, address});
    // Sent before the event is queued, so the acceptance is ahead of anything the owner sends on
    // this channel in response.
    SendFramed(peer, kFrameAccept, accept.GetData(), accept.GetNumberOfBytesUsed(), Reliability::kReliableOrdered, 0);
    Queue(kIdNewIncomingConnection, address, guid);
}

void Peer::OnReceive(ENetPeer* peer, const uint8_t* data, size_t length, uint8_t)
{
    // Every peer of a kept connection points at it, so the hot path needs no lookup.
    Connection* connection = static_cast<Connection*>(peer->data);
    // Forget clears the pointer, so what still arrives for a connection already forgotten ends
    // here. The length is tested because the frame byte is read next.
    if (connection == nullptr || connection->peer != peer || length == 0)
        return;
    const SystemAddress address = FromEnet(peer->address);
    BitStream stream(data + 1, length - 1);
    switch (data[0])
    {
        case kFrameMessage: QueueMessage(*connection, address, data + 1, length - 1); break;
        case kFrameHello:
            // Only the accepting side listens to a hello, and only until one has passed; a
            // repeated one is ignored and cannot change the GUID.
            if (!connection->outgoing && !connection->accepted)
                OnHello(peer, *connection, stream);
            break;
        case kFrameAccept:
        {
            Acceptance acceptance;
            // The counterpart on the connecting side: it counts once, and only here does a
            // connection learn its external address.
            if (connection->outgoing && !connection->accepted && ReadAcceptance(stream, acceptance))
            {
                connection->guid = acceptance.guid;
                connection->externalAddress = acceptance.seenAddress;
                connection->accepted = true;
                Queue(kIdConnectionAccepted, address, connection->guid);
            }
            break;
        }
        default: break;
    }
}

void Peer::QueueMessage(const Connection& connection, const SystemAddress& address, const uint8_t* data, size_t length)
{
    // A remote's message never passes for one of this side's own events.
    if (!connection.accepted || length == 0 || IsLocalEventId(data[0]))
        return;
    PacketPtr packet = TakePacket();
    packet->data.assign(data, data + length);
    packet->systemAddress = address;
    packet->guid = connection.guid;
    m_Queue.push_back(std::move(packet));
}

// Takes the path of a received message from just after its frame byte. True says that the
// connection is accepted, not that the message was queued: QueueMessage still drops an empty one
// or one with a local event id.
bool Peer::DeliverForTesting(const SystemAddress& address, const uint8_t* data, size_t length)
{
    const Connection* connection = FindConnection(address);
    if (connection == nullptr || !connection->accepted)
        return false;
    QueueMessage(*connection, address, data, length);
    return true;
}

bool Peer::SendDatagram(const SystemAddress& address, const uint8_t* data, size_t length)
{
    if (m_Host == nullptr)
        return false;
    ENetAddress target{address.binaryAddress, address.port};
    ENetBuffer buffer;
    // ENet uses the same buffer type for receiving, hence the pointer without const; sending only
    // reads from it.
    buffer.data = const_cast<uint8_t*>(data);
    buffer.dataLength = length;
    // Goes out on the host's own socket, past ENet's queues, so it leaves from the same port as
    // the connections. A failure or a full socket buffer returns something other than the length
    // and counts as not sent.
    return enet_socket_send(m_Host->socket, &target, &buffer, 1) == static_cast<int>(length);
}

bool Peer::Ping(const std::string& host, uint16_t port)
{
    ENetAddress address{};
    if (!ResolveAddress(host, port, address))
        return false;
    const SystemAddress pinged = FromEnet(address);
    BitStream ping;
    ping.WriteBytes(kDatagramMagic, sizeof(kDatagramMagic));
    ping.WriteUInt8(kDatagramPing);
    // This side's own clock, which the pong brings back unchanged, so the round trip can be worked
    // out without the two hosts agreeing on the time.
    ping.WriteUInt64(GetTimeMs());
    if (!SendDatagram(pinged, ping.GetData(), ping.GetNumberOfBytesUsed()))
        return false;
    // The oldest ping makes way, and a pong that still comes for it is ignored by TakePong.
    if (m_Pings.size() >= kOutstandingPings)
        m_Pings.pop_front();
    m_Pings.push_back(pinged);
    return true;
}

bool Peer::SendRaw(const std::string& host, uint16_t port, const uint8_t* data, size_t length)
{
    ENetAddress address{};
    if (!ResolveAddress(host, port, address))
        return false;
    BitStream raw;
    raw.WriteBytes(kDatagramMagic, sizeof(kDatagramMagic));
    raw.WriteUInt8(kDatagramRaw);
    raw.WriteBytes(data, length);
    return SendDatagram(FromEnet(address), raw.GetData(), raw.GetNumberOfBytesUsed());
}

// Sorts datagrams before ENet sees them. Without the magic bytes one goes to AdmitConnect, and 0
// passes it on to ENet; with them it is handled here or dropped, and the answer is 1.
int Peer::InterceptDatagram(const uint8_t* data, size_t length, const SystemAddress& from)
{
    constexpr size_t kHeader = sizeof(kDatagramMagic) + 1;
    if (length < kHeader || std::memcmp(data, kDatagramMagic, sizeof(kDatagramMagic)) != 0)
        return AdmitConnect(data, length, from) ? 0 : 1;
    const uint8_t kind = data[sizeof(kDatagramMagic)];
    // Both kinds have one exact size: 4 magic bytes, the kind and 8 bytes of time make 13. Any
    // other length is dropped.
    if ((kind == kDatagramPing || kind == kDatagramPong) && length == kHeader + 8)
    {
        if (kind == kDatagramPing)
        {
            if (AllowPong(from))
            {
                std::vector<uint8_t> pong(data, data + length);
                pong[sizeof(kDatagramMagic)] = kDatagramPong;
                SendDatagram(from, pong.data(), pong.size());
            }
        }
        else if (TakePong(from))
        {
            PacketPtr packet = TakePacket();
            // For those 13 bytes this gives 1 + 13 - 5 = 9: the id, then the 8 bytes of time our
            // ping carried.
            packet->data.resize(1 + length - kHeader);
            packet->data[0] = kIdPong;
            std::memcpy(packet->data.data() + 1, data + kHeader, length - kHeader);
            packet->systemAddress = from;
            packet->datagram = true;
            packet->local = true;
            m_Queue.push_back(std::move(packet));
        }
    }
    else if (kind == kDatagramRaw && length > kHeader)
    {
        // Receivers tell this from a connection's message by the datagram flag. The local flag
        // stays false, so a first byte equal to one of this side's event ids does not make it such
        // an event.
        PacketPtr packet = TakePacket();
        packet->data.assign(data + kHeader, data + length);
        packet->systemAddress = from;
        packet->datagram = true;
        m_Queue.push_back(std::move(packet));
    }
    // Ours in any case: the transport must not take it for one of its own.
    return 1;
}

bool Peer::TakePong(const SystemAddress& from)
{
    // Anyone may send a pong: only one from where a ping of ours went answers it, each ping once.
    const auto answered =
        std::find_if(m_Pings.begin(), m_Pings.end(), [&](const SystemAddress& pinged) { return pinged == from; });
    if (answered == m_Pings.end())
        return false;
    m_Pings.erase(answered);
    return true;
}

bool Peer::AllowPong(const SystemAddress& to)
{
    // A pong is as large as its ping and goes to whatever address the ping claims: only a host
    // that takes connections has a reason to answer, and then only a few times a second.
    if (m_MaximumIncoming == 0)
        return false;
    const uint64_t now = GetTimeMs();
    constexpr uint64_t kWindowMs = 1000;
    constexpr size_t kTrimAbove = 1024;
    // Tidied only when large, as each pass walks the whole map. Entries whose window has ended
    // hold nothing that the next ping would not reset anyway.
    if (m_Pongs.size() > kTrimAbove)
    {
        for (auto it = m_Pongs.begin(); it != m_Pongs.end();)
            it = now - it->second.windowStart >= kWindowMs ? m_Pongs.erase(it) : std::next(it);
        // Senders may claim any address: past this many at once, new ones go unanswered.
        if (m_Pongs.size() > kTrimAbove && m_Pongs.count(to.binaryAddress) == 0)
            return false;
    }
    PongAllowance& allowance = m_Pongs[to.binaryAddress];
    // A window opened at 5000 ms counts pings through 5999; one at 6000 opens the next with a
    // fresh count. The key has no port, so all ports of a host share one allowance.
    if (now - allowance.windowStart >= kWindowMs)
    {
        allowance.windowStart = now;
        allowance.answered = 0;
    }
    if (allowance.answered >= kPongsPerAddressPerSecond)
        return false;
    ++allowance.answered;
    return true;
}

SystemAddress Peer::GetBoundAddress() const
{
    if (m_Host == nullptr)
        return {};
    ENetAddress address{};
    // Asked of the socket and not remembered from Startup, so a host started on port 0 reports the
    // port the system picked.
    if (enet_socket_get_address(m_Host->socket, &address) != 0)
        return {};
    return FromEnet(address);
}

// Known only on the side that connected, from the acceptance it received. For an incoming
// connection, or before acceptance, the result is a default address.
SystemAddress Peer::GetExternalAddress(const SystemAddress& target) const
{
    const Connection* connection = FindConnection(target);
    return connection != nullptr ? connection->externalAddress : SystemAddress{};
}

Guid Peer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    return connection != nullptr && connection->accepted ? connection->guid : 0;
}

int Peer::GetAveragePing(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    // ENet's running mean in milliseconds. The -1 keeps "no accepted connection" apart from a
    // round trip of 0 ms.
    return connection != nullptr && connection->accepted ? static_cast<int>(connection->peer->roundTripTime) : -1;
}

int Peer::GetLastPing(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    return connection != nullptr && connection->accepted ? static_cast<int>(connection->peer->lastRoundTripTime) : -1;
}

size_t Peer::GetConnectionCount() const
{
    size_t count = 0;
    for (const auto& [address, connection] : m_Connections)
        count += connection.accepted ? 1 : 0;
    return count;
}

// Counts the bytes SendFramed queued, frame bytes included, that ENet has not let go of. A
// reliable message stays in the figure until it is acknowledged, so a slow receiver shows up as a
// growing number.
size_t Peer::GetQueuedBytes(const SystemAddress& address) const
{
    const Connection* connection = FindConnection(address);
    if (m_Host == nullptr || connection == nullptr || connection->peer == nullptr)
        return 0;
    const size_t slot = static_cast<size_t>(connection->peer - m_Host->peers);
    return slot < m_QueuedBytes.size() ? m_QueuedBytes[slot] : 0;
}
} // namespace Mirel::Net
