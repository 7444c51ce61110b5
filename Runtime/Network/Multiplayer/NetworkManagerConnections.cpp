// The network manager's side of what the transport reports: the per-frame dispatch of arrived
// messages, connection events, punch-through results and the relay proxy's messages.
#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/Network/Multiplayer/ConnectionTester.h"
#include "Runtime/Network/Multiplayer/MasterServerInterface.h"
#include "Runtime/Network/Multiplayer/NetworkManagerLog.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"

using Mirel::Net::BitStream;
using Mirel::Net::Packet;
using Mirel::Net::PacketPtr;
using Mirel::Net::SystemAddress;

using Log = NetworkManagerLog;

// Runs one network tick in a fixed order: queued RPC names, timeouts and pings, then arrived
// packets, then outgoing work. The names go first so that the RPC packets handled further down run
// against the updated table. Everything after the IsActive check needs a live peer, whereas the
// parts before it run regardless.
void NetworkManager::ManagerHookB()
{
    if (NetworkView::HasPendingRPCNames())
        NetworkView::ApplyPendingRPCNames();
    // A paused queue fetches nothing, yet the rest of the tick still runs: timeouts, pings, relays
    // and state sends go on.
    PacketPtr packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    // Tested after the first packet is fetched but before it is dispatched. A pong in hand on the
    // tick where the wait reaches 6.0 therefore finds the flag already cleared and starts no
    // connection.
    if (m_InternalConnectPending && NetworkWallClock() - m_InternalConnectStart >= 6.0)
    {
        m_InternalConnectPending = false;
        LogError("Unable to connect internally to NAT target(s), no response.");
        SendToEveryone(kOnFailedToConnect, -5);
    }
    if (m_ConnectionTester != nullptr)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();
    // Starts at most one ping per tick, and only once the previous one has finished, so a long
    // queue drains over several ticks.
    if (!m_PendingPings.empty() && !m_PingThread.IsRunning())
    {
        PingTime* ping = m_PendingPings.front();
        m_PendingPings.pop_front();
        // The thread object is reused, so the finished run is joined before the next Start. The
        // entry has already left the queue, and after Release this function must not touch it.
        m_PingThread.Join();
        m_PingThread.Start(ping);
        ping->Release();
    }
    while (packet != nullptr)
    {
        uint8_t id = packet->data[0];
        // A stamped message has the marker at byte 0, eight bytes of time at 1 to 8 and the real
        // id at byte 9, hence the minimum of 10 bytes. A 9-byte one keeps the timestamp id itself.
        // Only the id is unwrapped here; handlers still get the whole packet, stamp included.
        if (id == kNetworkMessageTimestamp)
            id = packet->data.size() >= 10 ? packet->data[9] : id;
        MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
        // Whatever comes over the master server's connection, connection events included, goes to
        // that interface and skips Dispatch with its checks. Only the global manager does this;
        // another instance dispatches such packets like the rest.
        if (masterServer != nullptr && !packet->datagram && GetNetworkManagerPtr() == this &&
            packet->systemAddress == masterServer->GetMasterServerAddress())
        {
            masterServer->HandleMasterServerPacket(*packet);
        }
        else
        {
            Dispatch(*packet, id);
        }
        packet.reset();
        // Tested again after each packet, so if handling one stops the queue, the next is not
        // fetched in this tick.
        if (!m_MessageQueueRunning)
            break;
        packet = m_Peer->ReceiveIgnoreRPC();
    }
    // Handling a packet may have shut the peer down, so its state is read again here before
    // anything is sent.
    if (!m_Peer->IsActive())
        return;
    if (!m_RelayOutboxes.empty())
        FeedAllRelays();
    const float now = Realtime();
    // The second counter is tested as well because there can be refusals to report while the keyed
    // table is empty.
    if ((!m_Refusals.empty() || m_RefusalsUnkeyed != 0) && now - m_RefusalsSwept >= 1.0)
        SweepRefusals(now);
    // A rate of zero or below turns state sending off, and testing it first also keeps the
    // division from seeing zero. The last send time becomes now instead of moving on by one
    // interval, so late frames are not caught up: at rate 20 (0.05 s) with frames 0.03 s apart,
    // sends happen every 0.06 s.
    if (m_Sendrate > 0.0f && now > m_LastSendTime + 1.0f / m_Sendrate && !m_Players.empty())
    {
        SendStateTick();
        m_LastSendTime = now;
    }
}

// Routes one packet by its unwrapped id, after refusing those whose origin does not fit that id.
// Handlers rely on this gate: the connection event methods take only an address and cannot check
// for themselves whether the event was made locally.
void NetworkManager::Dispatch(Packet& packet, uint8_t id)
{
    const SystemAddress& sender = packet.systemAddress;
    // A connection event is what this side's peer made, never bytes from outside: a remote's
    // message or a datagram that begins with (or is stamped ahead of) one of those ids is refused.
    // A raw datagram is anyone's, so nothing of the game's protocol comes as one. The
    // facilitator's answers come from its own connection only.
    const bool fromFacilitator = !packet.local && !packet.datagram && sender == m_FacilitatorAddress;
    // The test uses the unwrapped id, so an event id at byte 9 behind a timestamp is refused just
    // like one at byte 0. The two facilitator ids are refused from a local packet too, because
    // fromFacilitator demands a packet that is not local.
    if ((packet.datagram && !packet.local) || (Mirel::Net::IsLocalEventId(id) && !packet.local) ||
        ((id == Mirel::Net::kIdNatTargetNotConnected || id == Mirel::Net::kIdNatConnectionToTargetLost) &&
         !fromFacilitator))
    {
        // Logs byte 0, not the id that was tested, so a refused stamped message shows up under the
        // timestamp id.
        LogRefused(sender, packet.data[0], "Unhandled message %d from %s", packet.data[0], sender.ToString().c_str());
        return;
    }
    switch (id)
    {
        case 1: break;
        case Mirel::Net::kIdRemoteProcedureCall:
        {
            // An empty string means the call was handled; other text is the reason for refusal,
            // logged under kRefusedCall instead of the packet's id.
            const std::string error = m_Peer->HandleRPCPacket(packet.data.data(), packet.data.size(), sender);
            if (!error.empty())
                LogRefused(sender, kRefusedCall, "%s", error.c_str());
            break;
        }
        case Mirel::Net::kIdConnectionAccepted: OnConnectionAccepted(sender); break;
        case Mirel::Net::kIdConnectionAttemptFailed:
        case Mirel::Net::kIdAlreadyConnected:
        case Mirel::Net::kIdNoFreeIncomingConnections:
        case 21:
        case Mirel::Net::kIdConnectionBanned:
        case Mirel::Net::kIdInvalidPassword: OnConnectionFailure(id, sender); break;
        case Mirel::Net::kIdNewIncomingConnection: OnNewIncomingConnection(sender); break;
        case Mirel::Net::kIdDisconnectionNotification:
        case Mirel::Net::kIdConnectionLost: OnDisconnection(id, sender); break;
        case 26: LogError("A packet has been tampered with in transit."); break;
        case Mirel::Net::kIdPong:
            Log::Plain("Received pong from %s", sender.ToString().c_str());
            // Several targets may have been pinged, and the first pong to arrive picks the address
            // to connect to. The flag is cleared before connecting, so a later pong from another
            // target is only logged.
            if (m_InternalConnectPending)
            {
                m_InternalConnectPending = false;
                ClientConnect(sender.ToString(false), sender.port, m_ServerPassword);
            }
            break;
        case Mirel::Net::kIdNatTargetNotConnected:
        case Mirel::Net::kIdNatConnectionToTargetLost:
        case Mirel::Net::kIdNatPunchthroughFailed:
        case Mirel::Net::kIdNatPunchthroughSucceeded: OnNatResult(packet, id); break;
        case kNetworkMessageProxyRelayedMessage: OnRelayedMessage(packet); break;
        case kNetworkMessageProxyInit: OnProxyInitAnswer(packet); break;
        case kNetworkMessageStateUpdate:
        case kNetworkMessageStateInitial:
        {
            // The stream starts at byte 0, so ReceiveState also sees the timestamp of a stamped
            // update.
            BitStream stream(packet.data.data(), packet.data.size());
            ReceiveState(stream, sender);
            break;
        }
        case kNetworkMessageClientInit: OnClientInit(packet); break;
        case kNetworkMessageRemoveRPCs: OnRemoveRPCsRequest(packet); break;
        case kNetworkMessageClientInitRequest: OnClientInitRequest(packet); break;
        default:
            // NAT punch-through results and the proxy's messages are not handled by this peer.
            LogRefused(sender, packet.data[0], "Unhandled message %d from %s", packet.data[0], sender.ToString().c_str());
            break;
    }
}

// Decides by address and role what an accepted connection is for: facilitator first, then a
// server's proxy, then a server's other services. What remains is a client, which sends its init
// request. A client's link to the proxy falls through to that last part on purpose, since the
// proxy relays the request.
void NetworkManager::OnConnectionAccepted(const SystemAddress& sender)
{
    if (sender == m_FacilitatorAddress)
    {
        LogInfo("Connected to facilitator at %s\n", sender.ToString().c_str());
        // Only the joining side opens the punch-through. Its outcome comes back through
        // OnNatResult, which connects to the target, and that connection being accepted leads here
        // again with the target as sender.
        if (m_NATEnabled && !IsServer())
        {
            LogInfo("Doing NAT punch through to %llu using %s\n", static_cast<unsigned long long>(m_NATTargetGuid),
                    sender.ToString().c_str());
            m_NatClient.OpenNAT(m_NATTargetGuid, sender);
        }
        return;
    }
    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
        {
            LogError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // The proxy's reply to this request arrives in OnProxyInitAnswer, which stores the relay
        // port.
        BitStream request;
        WriteProxyInitRequest(request);
        if (SendReliable(request, sender))
            LogInfo("Sending init req. to proxy server at %s", sender.ToString().c_str());
        else
            LogError("Failed to send server init to proxy server.");
        return;
    }
    // A server opens connections to its services only; it never takes another peer for its server.
    if (IsServer())
    {
        LogInfo("Connected to %s, which is none of this server's services", sender.ToString().c_str());
        return;
    }
    bool sent = false;
    if (m_UseProxy)
    {
        // With a proxy the sender is not the game server, so m_ServerAddress is left as it was and
        // travels inside the request to tell the proxy whom to reach. Only the direct branch below
        // takes the sender as the server.
        ProxyClientInitRequest init;
        init.server = m_ServerAddress;
        init.password = m_ServerPassword.c_str();
        init.natEnabled = m_NATEnabled;
        BitStream request;
        WriteProxyClientInitRequest(request, init);
        sent = SendReliable(request, m_ProxyAddress);
        LogInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        m_ServerAddress = sender;
        BitStream request;
        WriteClientInitRequest(request);
        sent = SendReliable(request, sender);
    }
    if (!sent)
        LogError("Failed to send client init to server.");
    LogInfo("Connected to %s\n", sender.ToString().c_str());
}

// Reports the end of a punch-through attempt and, on the side that began it, goes on to the real
// connection. Dispatch lets a locally made datagram pass, so the check at the top is stricter than
// the one there.
void NetworkManager::OnNatResult(Packet& packet, uint8_t id)
{
    // These are the NAT client's own outcomes and the facilitator's answers: a datagram that claims
    // to be one proves nothing.
    if (packet.datagram)
    {
        LogRefused(packet.systemAddress, packet.data[0], "Unhandled message %d from %s", packet.data[0],
                   packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    NatResultMessage result;
    // A failed read does not end the method. It matters in the two punch-through cases, where it
    // makes this side count as the accepting one, which neither connects nor raises a failure
    // event.
    const bool read = ReadNatResult(stream, result);
    const std::string senderText = packet.systemAddress.ToString();
    switch (id)
    {
        case Mirel::Net::kIdNatTargetNotConnected:
            LogError("NAT target %llu not connected to NAT facilitator %s\n",
                     static_cast<unsigned long long>(result.targetGuid), senderText.c_str());
            SendToEveryone(kOnFailedToConnect, id);
            break;
        case Mirel::Net::kIdNatConnectionToTargetLost:
            LogError("Connection to target %llu lost\n", static_cast<unsigned long long>(result.targetGuid));
            SendToEveryone(kOnFailedToConnect, id);
            break;
        case Mirel::Net::kIdNatPunchthroughFailed:
            // A missing flag counts as an attempt of the other side.
            if (read && result.initiatedHere)
            {
                LogError("Initiating NAT punchthrough attempt to target %llu failed\n",
                         static_cast<unsigned long long>(packet.guid));
                SendToEveryone(kOnFailedToConnect, id);
            }
            else
            {
                LogError("Receiving NAT punchthrough attempt from target %llu failed\n",
                         static_cast<unsigned long long>(packet.guid));
            }
            break;
        // Dispatch sends four ids here, so this is the success case.
        default:
            if (read && result.initiatedHere)
            {
                LogInfo("Successfully performed NAT punchthrough to %s\n", senderText.c_str());
                // The punched address replaces the earlier one before connecting, because the path
                // was opened to this address and port. The accepting side makes no connection of
                // its own; it waits for the one that reaches OnNewIncomingConnection.
                m_ServerAddress = packet.systemAddress;
                if (!m_Peer->Connect(packet.systemAddress.ToString(false), packet.systemAddress.port, m_ServerPassword))
                    LogError("Failed to connect. This is caused by an incorrect parameters, internal error or "
                             "too many existing connections.");
            }
            else
            {
                LogInfo("Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
            }
            break;
    }
}

bool NetworkManager::IsFromProxy(const Packet& packet) const
{
    // Only the proxy this peer chose speaks for it, and only while the proxy is in use.
    return m_UseProxy && !packet.datagram && packet.systemAddress == m_ProxyAddress;
}

// Unwraps a message the proxy passes on for someone else and handles it as that client's. The
// packet's own address is the proxy's, so players, state and refusals are keyed by the address
// from the relay header.
void NetworkManager::OnRelayedMessage(Packet& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    if (!IsFromProxy(packet))
    {
        LogRefused(sender, packet.data[0], "Unhandled message %d from %s", packet.data[0], sender.ToString().c_str());
        return;
    }
    constexpr size_t kHeaderSize = 7;
    BitStream header(packet.data.data(), packet.data.size());
    uint8_t relayID = 0;
    SystemAddress client;
    // The size must exceed the 7 header bytes, not just equal them, so that the inner id at byte 7
    // exists. An 8-byte message is the shortest accepted and has a body of one byte.
    if (packet.data.size() <= kHeaderSize || !ReadRelayHeader(header, relayID, client))
    {
        LogError("Received a relayed message too short for its header from %s", sender.ToString().c_str());
        return;
    }
    uint8_t inner = packet.data[kHeaderSize];
    // Same stamp layout as in a direct message, moved by the header: marker at 7, time at 8 to 15,
    // id at 7 + 9 = 16, so at least 17 bytes are needed.
    if (inner == kNetworkMessageTimestamp && packet.data.size() > 16)
        inner = packet.data[16];
    // Points into the packet's buffer without copying, so it is valid only while the packet is.
    // The body begins at the inner marker or id, as a direct message would.
    const uint8_t* body = packet.data.data() + kHeaderSize;
    const size_t bodySize = packet.data.size() - kHeaderSize;
    const std::string clientText = client.ToString();
    switch (inner)
    {
        case kNetworkMessageStateUpdate:
        case kNetworkMessageStateInitial:
        {
            LogFull("State update from client %s, through proxy", clientText.c_str());
            BitStream stream(body, bodySize);
            ReceiveState(stream, client);
            break;
        }
        case Mirel::Net::kIdRemoteProcedureCall:
        {
            const std::string error = m_Peer->HandleRelayedRPCPacket(body, bodySize, client, sender);
            if (!error.empty())
                LogRefused(client, kRefusedCall, "Error receiving proxy RPC: %s", error.c_str());
            break;
        }
        case Mirel::Net::kIdDisconnectionNotification:
            // The index is looked up for the log before RemovePlayer takes the client out.
            LogInfo("A proxied client has disconnected from this server. Player ID %d, IP %s", GetPlayerIndex(client),
                    clientText.c_str());
            RemovePlayer(client);
            break;
        case kNetworkMessageClientInitRequest:
        {
            BitStream stream(body, bodySize);
            uint8_t id = 0;
            uint32_t proxyVersion = 0;
            // The role is tested first, so a peer that is not a server reads nothing. The id and
            // proxy version are consumed here, leaving the stream at the request's remaining
            // fields for AcceptClient to read on from.
            if (!IsServer() || !stream.ReadUInt8(id) || !stream.ReadUInt32(proxyVersion))
            {
                LogError("Failed to read the client init request from %s", clientText.c_str());
                break;
            }
            LogFull("Proxy version %d", static_cast<int>(proxyVersion));
            AcceptClient(stream, client, packet.guid, true);
            break;
        }
        default:
            LogRefused(client, inner, "Unhandled relayed message %d from %s", inner, clientText.c_str());
            break;
    }
}

// Completes the request a server sent in OnConnectionAccepted. Both outcomes raise
// kOnServerInitialized, so receivers must look at the value: -2 when a relay port was given, -1
// when the proxy reported port 0. In the second case m_RelayPort keeps its old value.
void NetworkManager::OnProxyInitAnswer(Packet& packet)
{
    if (!IsFromProxy(packet))
    {
        LogRefused(packet.systemAddress, packet.data[0], "Unhandled message %d from %s", packet.data[0],
                   packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    uint32_t version = 0;
    uint16_t port = 0;
    if (!ReadProxyInitAnswer(stream, version, port))
    {
        LogError("Failed to read the proxy init answer from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    LogFull("Proxy version %d", static_cast<int>(version));
    if (port != 0)
    {
        m_RelayPort = port;
        LogFull("Successfully initialized relay service from proxy server. Using port %u.",
                static_cast<unsigned>(port));
        SendToEveryone(kOnServerInitialized, -2);
    }
    else
    {
        LogFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToEveryone(kOnServerInitialized, -1);
    }
}

void NetworkManager::OnConnectionFailure(uint8_t id, const SystemAddress& sender)
{
    const std::string address = sender.ToString();
    switch (id)
    {
        case Mirel::Net::kIdConnectionAttemptFailed:
            LogError("The connection request to %s failed. Are you sure the server can be connected to?",
                     address.c_str());
            break;
        case Mirel::Net::kIdAlreadyConnected:
            LogError("Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the "
                     "disconnect notification, for example when using Network.Disconnect(0).",
                     address.c_str());
            break;
        case Mirel::Net::kIdNoFreeIncomingConnections:
            LogError("The system we attempted to connect to is not accepting new connections.");
            break;
        case 21:
            LogError("We preset an RSA public key which does not match what the system we connected to is using.");
            break;
        case Mirel::Net::kIdConnectionBanned:
            LogError("We are banned from the system we attempted to connect to.");
            break;
        // Dispatch passes six ids to this method and five are named above, which leaves
        // kIdInvalidPassword. The address then tells whether the proxy or the remote system turned
        // the password down.
        default:
            if (sender == m_ProxyAddress)
                LogError("The proxy server is using a password and has refused our connection because we "
                         "did not set it correctly.");
            else
                LogError("The remote system is using a password and has refused our connection because we "
                         "did not set the correct password.");
            break;
    }
    // Reached from every case, so each failure raises one event with the id as its value,
    // whichever address the attempt was for.
    SendToEveryone(kOnFailedToConnect, id);
}

void NetworkManager::OnNewIncomingConnection(const SystemAddress& sender)
{
    // Tested before the role, so that a connection from the tester is neither logged as a new
    // client on a server nor closed as unexpected on another peer.
    if (sender == m_ConnectionTesterAddress)
    {
        if (m_ConnectionTester != nullptr)
        {
            m_ConnectionTesterStatus = 2;
            // The tester has to be told as well, because ManagerHookB overwrites
            // m_ConnectionTesterStatus with its Update result on each tick.
            m_ConnectionTester->Finish(2);
        }
        return;
    }
    // No player is added at this point. A connection becomes a player only through a client init
    // request.
    if (IsServer())
    {
        LogInfo("New connection established (%s)", sender.ToString().c_str());
        return;
    }
    m_Peer->CloseConnection(sender, true);
    LogError("New incoming connection but not a server.");
}

// The order of the checks matters: on a server, an address that matches none of the services is
// taken for a player and removed, so the service addresses have to be ruled out first.
void NetworkManager::OnDisconnection(uint8_t id, const SystemAddress& sender)
{
    if (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress))
        return;
    if (sender == m_ConnectionTesterAddress)
        return;
    if (IsServer() && sender == m_FacilitatorAddress)
    {
        // A true result only means the attempt has begun; the outcome arrives later as its own
        // event, through OnConnectionAccepted or OnConnectionFailure.
        if (m_Peer->Connect(sender.ToString(false), sender.port, ""))
            Log::Plain("Connection lost to NAT facilitator, reconnecting.\n");
        else
            LogError("Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (sender == m_ProxyAddress)
    {
        LogFull("Lost connection to proxy server at %s", sender.ToString().c_str());
        // A client reaches its server through the proxy, so losing the proxy is reported as losing
        // the server. For a server it is only logged.
        if (IsClient())
            SendToEveryone(kOnDisconnectedFromServer, id);
        return;
    }
    if (IsServer())
    {
        LogInfo("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIndex(sender),
                sender.ToString().c_str());
        RemovePlayer(sender);
        return;
    }
    if (IsClient())
    {
        Log::Plain("The server has disconnected from the client. Most likely the server has shut down.");
        // Raised before the peer type and player list are reset. A peer that is neither server nor
        // client, such as one still connecting, gets no event here.
        SendToEveryone(kOnDisconnectedFromServer, id);
        m_PeerType = kDisconnected;
        ClearPlayers();
    }
}
