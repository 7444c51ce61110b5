// The network manager's players: the records of connected peers, their slots, a client's join and
// its init on the client, leaving, and what scripts read of a player.
#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/Network/Multiplayer/NetworkManagerLog.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"

#include <algorithm>
#include <cstdio>
#include <utility>

using Mirel::Net::BitStream;
using Mirel::Net::Packet;
using Mirel::Net::Peer;
using Mirel::Net::SystemAddress;

// Keeps m_Players, the records of the peers in the session, and answers address, index and GUID
// lookups from it. On a server, an init request goes through OnClientInitRequest to AcceptClient,
// which reserves view ID batches and a slot, stores the record, replies and then replays the
// buffered calls. On a client, OnClientInit takes that reply and makes the server its one record.
// RemovePlayer undoes a join: scripts hear of it first, then the slot, the record and the waiting
// relays go. Player indices count upwards, while slots are reused.
SystemAddress NetworkManager::GetPlayerAddress(int playerIndex) const
{
    const PlayerRecord* player = FindPlayer(playerIndex);
    return player != nullptr ? player->address : SystemAddress{};
}

// Gives -1 for an address without a record. RemoveRPCs reads -1 as "every player", so a caller
// must test the result before passing it on.
int NetworkManager::GetPlayerIndex(const SystemAddress& address) const
{
    const PlayerRecord* player = FindPlayer(address);
    return player != nullptr ? player->playerIndex : -1;
}

// A linear search that returns a pointer into m_Players, so the result must not be kept across
// anything that adds or removes players. Null means that no record has this address.
const NetworkManager::PlayerRecord* NetworkManager::FindPlayer(const SystemAddress& address) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return &player;
    }
    return nullptr;
}

NetworkManager::PlayerRecord* NetworkManager::FindPlayer(const SystemAddress& address)
{
    // std::as_const selects the const overload, without which this call would recurse into itself.
    // Casting the const away is allowed because this object is not const here.
    return const_cast<PlayerRecord*>(std::as_const(*this).FindPlayer(address));
}

const NetworkManager::PlayerRecord* NetworkManager::FindPlayer(int playerIndex) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.playerIndex == playerIndex)
            return &player;
    }
    return nullptr;
}

NetworkManager::PlayerRecord* NetworkManager::FindPlayer(int playerIndex)
{
    return const_cast<PlayerRecord*>(std::as_const(*this).FindPlayer(playerIndex));
}

namespace
{
core::string GuidText(uint64_t guid)
{
    // The largest 64-bit value has 20 digits, so 32 characters hold any GUID and its terminator.
    // The cast makes the argument match %llu where uint64_t is another type.
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(guid));
    return text;
}

// Index -2 has no record in the list. On a server that uses a proxy, the getters below answer it
// with the proxy's address, relay port and GUID; otherwise it falls through to the ordinary
// lookup.
bool IsProxiedServer(const NetworkManager& manager, int index)
{
    return index == -2 && manager.IsServer() && manager.UsesProxy();
}

SystemAddress ExternalAddress(const NetworkManager& manager)
{
    const Peer& peer = manager.GetPeerConst();
    // A client asks its peer for the external address that belongs to the server connection. If
    // that is unassigned, or this is not a client, the bound address is the answer, so callers get
    // an address in either case.
    const SystemAddress seen = manager.IsClient() ? peer.GetExternalAddress(manager.GetServerAddress()) : SystemAddress{};
    return seen.IsUnassigned() ? peer.GetBoundAddress() : seen;
}
} // namespace

core::string NetworkPlayer::GetIPAddress(const NetworkManager& manager, int index)
{
    if (IsProxiedServer(manager, index))
        return manager.GetProxyAddress().ToString(false).c_str();
    const NetworkManager::PlayerRecord* player = manager.FindPlayer(index);
    return player != nullptr ? core::string(player->address.ToString(false).c_str()) : core::string();
}

int NetworkPlayer::GetPort(const NetworkManager& manager, int index)
{
    if (IsProxiedServer(manager, index))
        return manager.GetRelayPort();
    const NetworkManager::PlayerRecord* player = manager.FindPlayer(index);
    return player != nullptr ? player->address.port : 0;
}

core::string NetworkPlayer::GetGUID(const NetworkManager& manager, int index)
{
    if (IsProxiedServer(manager, index))
        return GuidText(manager.GetPeerConst().GetGuidFromSystemAddress(manager.GetProxyAddress()));
    const NetworkManager::PlayerRecord* player = manager.FindPlayer(index);
    // An unknown player gives the text "0" here, while GetIPAddress gives an empty string and
    // GetPort gives 0.
    return player != nullptr ? player->guid : core::string("0");
}

core::string NetworkPlayer::GetExternalIP(const NetworkManager& manager)
{
    return ExternalAddress(manager).ToString(false).c_str();
}

int NetworkPlayer::GetExternalPort(const NetworkManager& manager)
{
    return ExternalAddress(manager).port;
}

int NetworkPlayer::GetLocalPort(const NetworkManager& manager)
{
    // The bound address is asked for only while the peer is active; an inactive peer reports port
    // 0.
    return manager.GetPeerConst().IsActive() ? manager.GetPeerConst().GetBoundAddress().port : 0;
}

core::string NetworkPlayer::GetLocalGUID(const NetworkManager& manager)
{
    return GuidText(manager.GetPeerConst().GetMyGuid());
}

bool NetworkManager::IsReceivingEnabled(const SystemAddress& address, uint32_t group) const
{
    const PlayerRecord* player = FindPlayer(address);
    // The group is tested before the shift because shifting a 32-bit value by 32 or more is
    // undefined. Group 5, for example, tests bit value 32 of the mask. An unknown address counts
    // as not receiving.
    return player != nullptr && group < 32 && (player->receivingGroups & (1u << group)) != 0;
}

bool NetworkManager::IsSendingEnabled(const SystemAddress& address, uint32_t group) const
{
    if (const PlayerRecord* player = FindPlayer(address))
        return group < 32 && (player->sendingGroups & (1u << group)) != 0;
    LogInfo("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
    return false;
}


// Takes the lowest free slot and grows the list only when none is free. With slots taken, free,
// taken the result is 1; with three taken it is 3. The flag given to OnPlayerSlotTaken tells
// whether the list grew.
int NetworkManager::AllocatePlayerSlot()
{
    for (size_t slot = 0; slot < m_PlayerSlots.size(); ++slot)
    {
        if (!m_PlayerSlots[slot])
        {
            m_PlayerSlots[slot] = true;
            OnPlayerSlotTaken(static_cast<int>(slot), false);
            return static_cast<int>(slot);
        }
    }
    m_PlayerSlots.push_back(true);
    OnPlayerSlotTaken(static_cast<int>(m_PlayerSlots.size()) - 1, true);
    return static_cast<int>(m_PlayerSlots.size()) - 1;
}

void NetworkManager::OnClientInitRequest(Packet& packet)
{
    if (!IsServer())
    {
        LogRefused(packet.systemAddress, packet.data[0], "Unhandled message %d from %s", packet.data[0],
                   packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    uint8_t id = 0;
    // Reads past the message id, because AcceptClient expects the stream to stand at the protocol
    // version.
    stream.ReadUInt8(id);
    AcceptClient(stream, packet.systemAddress, packet.guid, false);
}

// Everything that can refuse the join is checked before anything is allocated, so a refused
// request uses up no player index, slot or batch. For a relayed client, address is the client's
// own, and the reply goes to the proxy with that address in a header.
void NetworkManager::AcceptClient(BitStream& stream, const SystemAddress& address, uint64_t senderGuid, bool relayed)
{
    uint32_t version = 0;
    if (!stream.ReadUInt32(version))
    {
        LogRefused(address, kNetworkMessageClientInitRequest, "Failed to read the client init request from %s",
                   address.ToString().c_str());
        return;
    }
    // A second request of a connected player would make a second record for one address.
    if (FindPlayer(address) != nullptr)
    {
        LogRefused(address, kNetworkMessageClientInitRequest, "Client init request from %s, which is already a player, ignored",
                   address.ToString().c_str());
        return;
    }
    ClientInitMessage init;
    init.serverPlayer = m_PlayerID;
    init.batchSize = m_ViewIDAllocator.GetBatchSize();
    const uint32_t batchSize = init.batchSize != 0 ? init.batchSize : kViewIDBatchSize;
    const uint32_t minimum = m_MinimumAllocatableViewIDs > 0 ? static_cast<uint32_t>(m_MinimumAllocatableViewIDs) : 1;
    // Division rounded up: a minimum of 100 IDs with batches of 50 gives 99 / 50 + 1 = 2 batches,
    // and 101 gives 3. A minimum of zero or less was raised to 1 above, which keeps the
    // subtraction from wrapping and yields one batch.
    const uint32_t count = (minimum - 1) / batchSize + 1;
    // A player needs its first batches; once the ids run out nobody more can join.
    if (!HasViewIDBatchesLeft(count))
    {
        LogError("Client init request from %s refused: no view ID batches are left", address.ToString().c_str());
        return;
    }
    LogFull("Network protocol version %d connected", static_cast<int>(version));
    PlayerRecord player;
    player.playerIndex = ++m_HighestPlayerID;
    player.slot = AllocatePlayerSlot();
    player.address = address;
    player.relayed = relayed;
    player.guid = GuidText(senderGuid);
    player.viewIDBatches = count;
    // The list gets a copy. The local record serves the rest of the method, so it stays valid even
    // if m_Players changes during the sends.
    m_Players.push_back(player);
    if (relayed)
        LogInfo("Registering new proxied client %s", address.ToString().c_str());

    init.newPlayer = player.playerIndex;
    for (uint32_t i = 0; i < count; ++i)
        init.batches.push_back(m_ViewIDAllocator.AllocateBatch(player.playerIndex));
    LogFull("Allocated %d batches of size %d for player %d", static_cast<int>(count), static_cast<int>(batchSize),
            player.playerIndex);
    BitStream message;
    if (relayed)
        WriteRelayHeader(message, kNetworkMessageProxyRelayHeader, address);
    WriteClientInit(message, init);
    if (SendReliable(message, relayed ? m_ProxyAddress : address))
        LogInfo("Sent initalization to player %d", player.playerIndex);
    else
        LogError("Failed to send initialization message to new client");
    // Sent after the init message, which tells the client its player index and view ID batches.
    // Scripts on the server hear of the player last, once its record and batches exist.
    SendBufferedRPCs(player);
    SendToEveryone(kOnPlayerConnected, player.playerIndex);
}

void NetworkManager::OnClientInit(Packet& packet)
{
    // Only the server this client connected to (or the proxy in front of it) may make it a player.
    if (IsServer() || packet.systemAddress != (m_UseProxy ? m_ProxyAddress : m_ServerAddress))
    {
        LogRefused(packet.systemAddress, packet.data[0], "Unhandled message %d from %s", packet.data[0],
                   packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    ClientInitMessage init;
    // A batch size of zero is refused along with an unreadable message, before any state of this
    // client has changed.
    if (!ReadClientInit(stream, init) || init.batchSize == 0)
    {
        LogError("Failed to read the client init message from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    m_PlayerID = init.newPlayer;
    // The allocator is set up with the server's batch size and both player indices before the
    // received batches are fed to it.
    m_ViewIDAllocator.Clear(init.batchSize, static_cast<uint32_t>(m_MinimumAllocatableViewIDs), init.serverPlayer,
                            init.newPlayer);
    for (uint32_t batch : init.batches)
        m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    // Old records go first, so the server is the single entry afterwards, even if an init message
    // arrives twice.
    ClearPlayers();
    PlayerRecord server;
    server.playerIndex = init.serverPlayer;
    server.slot = 0;
    server.address = packet.systemAddress;
    server.guid = GuidText(packet.guid);
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingGroups = kNetworkAllGroups;
    // From here on, what is addressed to m_ServerAddress, such as the request in RemoveRPCs, goes
    // to the proxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Announced after the player ID, the peer type and the server's record are set, so that
    // receivers see a finished connection.
    SendToEveryone(kOnConnectedToServer);
    LogInfo("Set player ID to %d\n", m_PlayerID);
}

void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    const auto it = std::find_if(m_Players.begin(), m_Players.end(),
                                 [&address](const PlayerRecord& player) { return player.address == address; });
    if (it == m_Players.end())
    {
        LogError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Set before scripts are told, because SendRPCToPlayers and CountRelayReceivers skip a record
    // with this mark: calls made while handling the message are not sent to the leaving peer.
    it->disconnecting = true;
    // Index and slot are copied out because the iterator may no longer be valid after
    // SendToEveryone.
    const int index = it->playerIndex;
    const int slot = it->slot;
    SendToEveryone(kOnPlayerDisconnected, index);
    // The slot is released after the message, so a player that joins while it is handled cannot be
    // given the same one.
    if (slot >= 0 && static_cast<size_t>(slot) < m_PlayerSlots.size())
        m_PlayerSlots[static_cast<size_t>(slot)] = false;
    // A receiver of the message may have changed the list: the record is found again.
    const auto again = std::find_if(m_Players.begin(), m_Players.end(),
                                    [index](const PlayerRecord& player) { return player.playerIndex == index; });
    if (again != m_Players.end())
        m_Players.erase(again);
    // Copies still waiting for this player are discarded unsent.
    m_RelayOutboxes.erase(index);
    ForgetLeftPlayer(index, address);
}

void NetworkManager::ClearPlayers()
{
    // The outboxes are keyed by player index and mean nothing without the records, so both are
    // emptied together.
    m_Players.clear();
    m_RelayOutboxes.clear();
}
