// The server's relay of remote calls and its buffer of calls for players who join later.
#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include "Platform/Net/Peer.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using Mirel::Net::BitStream;
using Mirel::Net::Packet;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::SystemAddress;

// Passes remote calls on to players, holds back copies for slow receivers, and stores calls for
// those who join later. RelayRPC fans a call out through SendRPCToPlayers and RelayTo, which
// either sends at once by SendRPCTo or queues the copy in the receiver's outbox; FeedRelays drains
// that outbox in turns among the senders. An outbox's byte count must equal the sum of its
// senders' counts, and the buffer's usage counters must follow each insertion and removal. The
// Admit methods charge a player's allowances, and RelayRPC does not ask them itself.
bool NetworkManager::SendRPCTo(const core::string& name, const BitStream& parameters, const PlayerRecord& player,
                               const uint64_t* timestamp)
{
    if (player.relayed)
    {
        // The packet goes to the proxy's address, and the header names the player it is meant for.
        BitStream header;
        WriteRelayHeader(header, kNetworkMessageProxyRelayHeader, player.address);
        return m_Peer->RPC(name.c_str(), parameters, Priority::kHigh, Reliability::kReliableOrdered, 0, m_ProxyAddress,
                           false, timestamp, &header);
    }
    return m_Peer->RPC(name.c_str(), parameters, Priority::kHigh, Reliability::kReliableOrdered, 0, player.address,
                       false, timestamp);
}

namespace
{
// The size charged for one copy: parameters, name and a fixed overhead. AdmitRelay adds up the
// same three parts, so queue share and allowance measure a call alike.
size_t CopyBytes(const core::string& name, const BitStream& parameters)
{
    return parameters.GetNumberOfBytesUsed() + name.size() + NetworkManager::kRelayCopyOverhead;
}
} // namespace

// Returns false only when a direct send fails. A copy that is queued, or dropped for lack of room,
// returns true; the drop is logged here, so the caller does not report it again as a failed send.
bool NetworkManager::RelayTo(const core::string& name, const BitStream& parameters, const PlayerRecord& player,
                             const uint64_t* timestamp, const SystemAddress& sender, RelayedCopy copy)
{
    const auto found = m_RelayOutboxes.find(player.playerIndex);
    if (copy == RelayedCopy::kState)
    {
        // After the sender's own waiting copies, so that its calls and changes keep their order.
        if (found != m_RelayOutboxes.end())
        {
            // State copies are not queued. This sender's waiting copies are sent first, whatever
            // the receiver's queue holds, while those of other senders stay where they are.
            SendHeldRelays(found->second, sender, player);
            if (found->second.bytes == 0)
                m_RelayOutboxes.erase(found);
        }
        return SendRPCTo(name, parameters, player, timestamp);
    }
    // A receiver that is slow to take what it is sent is not cut for what others send it: their
    // copies wait here, and only up to the share.
    const SystemAddress queue = player.relayed ? m_ProxyAddress : player.address;
    // A direct send needs both a short transport queue and no outbox. While an outbox exists,
    // sending past it would let this call overtake earlier ones that still wait.
    if (found == m_RelayOutboxes.end() && m_Peer->GetQueuedBytes(queue) < kRelayFeedBytes)
        return SendRPCTo(name, parameters, player, timestamp);
    // Creates the outbox if there is none yet, which is why the paths below erase it again when it
    // holds no bytes.
    RelayOutbox& outbox = m_RelayOutboxes[player.playerIndex];
    const size_t bytes = CopyBytes(name, parameters);
    if (!MakeRelayRoom(outbox, sender, bytes, player))
    {
        LogRelayDropped(sender, name, player, outbox.bytes + m_Peer->GetQueuedBytes(queue));
        if (outbox.bytes == 0)
            m_RelayOutboxes.erase(player.playerIndex);
        return true;
    }
    auto own = std::find_if(outbox.senders.begin(), outbox.senders.end(),
                            [&sender](const HeldRelays& held) { return held.sender == sender; });
    if (own == outbox.senders.end())
    {
        outbox.senders.push_back(HeldRelays{sender, {}, 0, 0});
        // push_back may move the elements, so the entry is looked up again at the end rather than
        // through an older iterator.
        own = outbox.senders.end() - 1;
    }
    // The timestamp is stored by value, since the pointer may refer to a caller's local variable.
    // A separate flag keeps "no timestamp" apart from a timestamp of 0.
    own->copies.push_back(HeldRelay{name, parameters, timestamp != nullptr ? *timestamp : 0, timestamp != nullptr, bytes});
    own->bytes += bytes;
    outbox.bytes += bytes;
    // The new copy may leave at once if the transport queue has room, but it still waits its turn
    // behind its sender's older copies and those of other senders.
    FeedRelays(outbox, player);
    if (outbox.bytes == 0)
        m_RelayOutboxes.erase(player.playerIndex);
    return true;
}

// Makes room by taking from the sender that holds the most, and only while that one holds more
// than the asking sender. With a share of 100, 60 held by A, 30 by B, and B asking for 20, A's
// newest copy is dropped. If A asks instead, nobody else holds more than A, and its call is
// refused.
bool NetworkManager::MakeRelayRoom(RelayOutbox& outbox, const SystemAddress& sender, size_t bytes,
                                   const PlayerRecord& player)
{
    size_t own = 0;
    for (const HeldRelays& held : outbox.senders)
        own += held.sender == sender ? held.bytes : 0;
    while (outbox.bytes + bytes > kRelayQueueShare)
    {
        HeldRelays* largest = nullptr;
        for (HeldRelays& held : outbox.senders)
        {
            if (held.sender != sender && (largest == nullptr || held.bytes > largest->bytes))
                largest = &held;
        }
        if (largest == nullptr || largest->bytes <= own)
            return false;
        // The largest sender holds more than zero bytes here, so it has at least one copy. Taking
        // from the back leaves its older copies in their order.
        const HeldRelay& dropped = largest->copies.back();
        LogRelayDropped(largest->sender, dropped.name, player, outbox.bytes);
        // The sizes are subtracted before pop_back, because dropped refers to the element that is
        // about to go.
        largest->bytes -= dropped.bytes;
        outbox.bytes -= dropped.bytes;
        largest->copies.pop_back();
    }
    return true;
}

// Shares the receiver's queue among senders by bytes rather than by number of calls. Each turn
// adds kRelayTurnBytes to a sender's credit, and copies go out while the credit covers them. If a
// turn gave 1000 and the first copy took 2500, it would leave on the third turn with 500 left
// over. The loop stops when the transport queue is full enough or nothing waits.
void NetworkManager::FeedRelays(RelayOutbox& outbox, const PlayerRecord& player)
{
    const SystemAddress queue = player.relayed ? m_ProxyAddress : player.address;
    while (outbox.bytes > 0 && m_Peer->GetQueuedBytes(queue) < kRelayFeedBytes)
    {
        // Wraps the turn after the last sender, also when an erase has shortened the list. The
        // list cannot be empty here, because outbox.bytes is above zero.
        outbox.turn %= outbox.senders.size();
        HeldRelays& held = outbox.senders[outbox.turn];
        if (held.copies.empty())
        {
            // The next sender moves into this position, so turn stays as it is and only the grant
            // is reset.
            outbox.senders.erase(outbox.senders.begin() + static_cast<std::ptrdiff_t>(outbox.turn));
            outbox.granted = false;
            continue;
        }
        // The grant is made once per turn. The flag outlives the call, so a turn interrupted by a
        // full queue continues later without a second grant.
        if (!outbox.granted)
        {
            held.credit += kRelayTurnBytes;
            outbox.granted = true;
        }
        if (held.copies.front().bytes > held.credit)
        {
            // The unspent credit is kept for the sender's next turn; this is how a copy larger
            // than one grant gets sent in the end.
            ++outbox.turn;
            outbox.granted = false;
            continue;
        }
        const HeldRelay copy = std::move(held.copies.front());
        held.copies.pop_front();
        held.bytes -= copy.bytes;
        // A sender whose queue runs empty loses its remaining credit, so it cannot save up for a
        // later burst.
        held.credit = held.copies.empty() ? 0 : held.credit - copy.bytes;
        outbox.bytes -= copy.bytes;
        SendHeldRelay(copy, player);
    }
}

// Sends all that one sender has waiting, without regard to turns or credit. The emptied entry
// stays in the list, and FeedRelays removes it when its turn comes.
void NetworkManager::SendHeldRelays(RelayOutbox& outbox, const SystemAddress& sender, const PlayerRecord& player)
{
    for (HeldRelays& held : outbox.senders)
    {
        if (held.sender != sender)
            continue;
        for (const HeldRelay& copy : held.copies)
            SendHeldRelay(copy, player);
        outbox.bytes -= held.bytes;
        held.copies.clear();
        held.bytes = 0;
        held.credit = 0;
    }
}

void NetworkManager::FeedAllRelays()
{
    for (auto it = m_RelayOutboxes.begin(); it != m_RelayOutboxes.end();)
    {
        // An outbox whose player has no record any more is erased with its contents. The others
        // are fed and erased once empty, which lets RelayTo send directly again.
        const PlayerRecord* player = FindPlayer(it->first);
        if (player != nullptr)
            FeedRelays(it->second, *player);
        if (player == nullptr || it->second.bytes == 0)
            it = m_RelayOutboxes.erase(it);
        else
            ++it;
    }
}

void NetworkManager::SendHeldRelay(const HeldRelay& copy, const PlayerRecord& player)
{
    if (!SendRPCTo(copy.name, copy.parameters, player, copy.timed ? &copy.timestamp : nullptr))
        LogRelayNotSent(copy.name, player);
}

void NetworkManager::LogRelayNotSent(const core::string& name, const PlayerRecord& player) const
{
    if (player.relayed)
        LogError("Couldn't send RPC function '%s' through proxy\n", name.c_str());
    else
        LogError("Couldn't send RPC function '%s'\n", name.c_str());
}

void NetworkManager::LogRelayDropped(const SystemAddress& sender, const core::string& name, const PlayerRecord& player,
                                     size_t waiting)
{
    LogRefused(sender, kRefusedRelay,
               "RPC '%s' from %s was not relayed to player %d, which has not yet taken %zu bytes sent to it",
               name.c_str(), sender.ToString().c_str(), player.playerIndex, waiting);
}

void NetworkManager::RelayRPC(const core::string& name, int mode, const NetworkViewID& viewID, uint32_t group,
                              uint64_t timestamp, const SystemAddress& sender, BitStream& parameters, RelayedCopy copy)
{
    // The low two bits choose the target, and the bit of value 4 asks for buffering. Mode 6
    // therefore gives target 2 and is both relayed and buffered, while mode 4 gives target 0 and
    // is only buffered.
    const int target = mode & 3;
    LogFull("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), target, sender.ToString().c_str());
    if ((target == 1 || target == 2) && IsServer())
        SendRPCToPlayers(name, parameters, sender, &timestamp, group, copy);
    if ((mode & 4) != 0 && IsServer())
        AddRPCToBuffer(name, GetPlayerIndex(sender), viewID, group, parameters);
}

void NetworkManager::SendRPCToPlayers(const core::string& name, BitStream& parameters, const SystemAddress& excluded,
                                      const uint64_t* timestamp, uint32_t group, RelayedCopy copy)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        // A copy taken by index: if a send or its logging changes m_Players, no reference or
        // iterator into it is left dangling.
        const PlayerRecord player = m_Players[i];
        if (player.address == excluded || player.disconnecting || group >= 32 ||
            (player.sendingGroups & (1u << group)) == 0)
            continue;
        // The excluded address is also the sender whose waiting copies and share RelayTo looks at.
        if (!RelayTo(name, parameters, player, timestamp, excluded, copy))
            LogRelayNotSent(name, player);
    }
}

void NetworkManager::AddRPCToBuffer(const core::string& name, int sender, const NetworkViewID& viewID, uint32_t group,
                                    const BitStream& parameters)
{
    BufferedRPC entry;
    entry.name = name;
    entry.sender = sender;
    entry.viewID = viewID;
    entry.group = group;
    // A copy padded to whole bytes.
    entry.data = std::make_unique<BitStream>(parameters.GetData(), parameters.GetNumberOfBytesUsed());
    // Counted by the padded copy's size, the same measure that ForgetBufferedCall subtracts.
    // Counting the original stream in one place and the copy in the other could make the totals
    // drift.
    BufferUsage& usage = m_BufferUsage[sender];
    ++usage.calls;
    usage.bytes += entry.data->GetNumberOfBytesUsed();
    m_BufferedBytes += entry.data->GetNumberOfBytesUsed();
    m_RPCBuffer.push_back(std::move(entry));
    LogInfo("Added RPC '%s' to buffer.", name.c_str());
}

void NetworkManager::SendBufferedRPCs(const PlayerRecord& player)
{
    // The buffer keeps no times, so the calls carry the time of this replay. They go out in the
    // order they were buffered, and a failed send does not stop the ones after it.
    const uint64_t now = GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        if (!SendRPCTo(entry.name, *entry.data, player, &now))
        {
            if (player.relayed)
                LogError("Couldn't send buffered RPCs to proxied client");
            else
                LogError("Couldn't send buffered RPCs to client");
        }
    }
}

void NetworkManager::RelayRPCToPlayer(const core::string& name, BitStream& parameters, int playerIndex,
                                      const SystemAddress& sender)
{
    const PlayerRecord* player = FindPlayer(playerIndex);
    if (player == nullptr)
    {
        LogRefused(sender, kRefusedRelay, "Couldn't relay RPC call '%s' because the player %d is not connected",
                   name.c_str(), playerIndex);
        return;
    }
    // The copy is stamped with the server's current time, and it is treated as a call, so it can
    // wait in the receiver's outbox or be dropped there.
    const uint64_t now = GetTime();
    if (player->relayed)
        LogFull("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                player->address.ToString().c_str());
    if (!RelayTo(name, parameters, *player, &now, sender, RelayedCopy::kCall))
        LogError("Couldn't relay RPC call '%s'", name.c_str());
}

// A client only sends the request to its server; otherwise the buffer is pruned here. An entry
// goes when group, view and player all match. A player index of -1 and a default view ID match
// everything, so -1, a default ID and mask 8 remove all calls of group 3.
void NetworkManager::RemoveRPCs(int playerIndex, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream request;
        WriteRemoveRPCs(request, RemoveRPCsMessage{playerIndex, viewID, groupMask});
        if (SendReliable(request, m_ServerAddress))
            LogInfo("Sent remove RPCs player command to server");
        else
            LogError("Failed to send remove RPCs command to network");
        return;
    }
    const NetworkViewID any;
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        const bool groupMatches = it->group < 32 && (groupMask & (1u << it->group)) != 0;
        const bool viewMatches = viewID == any || viewID == it->viewID;
        const bool playerMatches = playerIndex == -1 || playerIndex == it->sender;
        if (groupMatches && viewMatches && playerMatches)
        {
            LogInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                    it->viewID.ToString().c_str(), it->sender, static_cast<int>(it->group));
            // Must come before the erase, since it reads the entry's size and sender.
            ForgetBufferedCall(*it);
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
        {
            ++it;
        }
    }
    LogInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::OnRemoveRPCsRequest(Packet& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    RemoveRPCsMessage request;
    if (!IsServer() || !ReadRemoveRPCs(stream, request))
    {
        LogError("Failed to read the remove RPCs request from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    // A client prunes its own calls only, whatever player the request names.
    const int sender = GetPlayerIndex(packet.systemAddress);
    // This test also keeps -1 from reaching RemoveRPCs, where it would match the calls of every
    // player.
    if (sender < 0)
    {
        LogError("Remove RPCs request from %s, which is not a player, ignored",
                 packet.systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(sender, request.viewID, request.groupMask);
}

void NetworkManager::ForgetBufferedCall(const BufferedRPC& entry)
{
    const size_t bytes = entry.data->GetNumberOfBytesUsed();
    // The counters are unsigned, so each subtraction is limited to what is there; otherwise a
    // mismatch would wrap to a huge value and block further buffering.
    m_BufferedBytes -= std::min(m_BufferedBytes, bytes);
    const auto usage = m_BufferUsage.find(entry.sender);
    if (usage == m_BufferUsage.end())
        return;
    usage->second.calls -= std::min<uint32_t>(usage->second.calls, 1);
    usage->second.bytes -= std::min(usage->second.bytes, bytes);
    // A sender without buffered calls has no entry, and GetBufferUsage reports zeros for it.
    if (usage->second.calls == 0)
        m_BufferUsage.erase(usage);
}

NetworkManager::BufferUsage NetworkManager::GetBufferUsage(int sender) const
{
    const auto usage = m_BufferUsage.find(sender);
    return usage != m_BufferUsage.end() ? usage->second : BufferUsage{};
}

bool NetworkManager::AdmitRequest(PlayerRecord& player, const char* what)
{
    // Only requests of other players to a server are limited; the server's own player and a
    // manager that is not a server pass freely.
    if (!IsServer() || player.playerIndex == m_PlayerID)
        return true;
    // An allowance that refills at the rate up to the burst; each request takes one.
    const double now = Realtime();
    // A negative time means that no request has been counted yet, so nothing is added. The lower
    // bound of zero keeps a clock that steps back from taking allowance away.
    const double elapsed = player.allowanceTime >= 0.0 ? std::max(0.0, now - player.allowanceTime) : 0.0;
    // Stored even if the request is then refused, because the elapsed time is credited on the next
    // line and must not count twice. At a rate of 10, for example, 0.25 seconds would add 2.5
    // requests.
    player.allowanceTime = now;
    player.requestAllowance = std::min(kRequestBurst, player.requestAllowance + elapsed * kRequestsPerSecond);
    if (player.requestAllowance < 1.0)
    {
        LogRefusalOnce(player, kLimitRequestRate,
                       "Player %d asks for more than %d costly requests a second (%s); the excess is refused",
                       player.playerIndex, static_cast<int>(kRequestsPerSecond), what);
        return false;
    }
    player.requestAllowance -= 1.0;
    return true;
}

// Uses the same tests as SendRPCToPlayers, so the result is the number of copies such a relay
// would make. A change to one filter has to be made in the other.
size_t NetworkManager::CountRelayReceivers(const SystemAddress& excluded, uint32_t group) const
{
    if (group >= 32)
        return 0;
    size_t count = 0;
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address != excluded && !player.disconnecting && (player.sendingGroups & (1u << group)) != 0)
            ++count;
    }
    return count;
}

// Charges a relay by the number of calls and by the bytes of all its copies. A call that removes
// state is let through even without allowance, but is still charged. With no receivers the method
// returns before touching the allowances; the time not yet credited counts at the next call.
bool NetworkManager::AdmitRelay(const SystemAddress& sender, size_t bytes, size_t copies, const char* name,
                                bool removesState)
{
    PlayerRecord* player = IsServer() ? FindPlayer(sender) : nullptr;
    if (player == nullptr || player->playerIndex == m_PlayerID || copies == 0)
        return true;
    // Two allowances that refill at their rates up to their bursts: calls, and the bytes of every
    // copy the server would send.
    const double now = Realtime();
    const double elapsed = player->relayAllowanceTime >= 0.0 ? std::max(0.0, now - player->relayAllowanceTime) : 0.0;
    player->relayAllowanceTime = now;
    player->relayCallAllowance = std::min(kRelayCallBurst, player->relayCallAllowance + elapsed * kRelayCallsPerSecond);
    player->relayByteAllowance = std::min(kRelayByteBurst, player->relayByteAllowance + elapsed * kRelayBytesPerSecond);
    const double total = static_cast<double>(bytes + std::strlen(name) + kRelayCopyOverhead) * static_cast<double>(copies);
    // A lone call larger than the burst needs only a full allowance, so that every call the transport
    // carries can be relayed; floods stay bounded, as what it takes beyond is owed.
    if (!removesState &&
        (player->relayCallAllowance < 1.0 || player->relayByteAllowance < std::min(total, kRelayByteBurst)))
    {
        LogRefused(sender, kRefusedRelayAllowance,
                   "Player %d asks the server to relay more than %d calls or %d KiB a second ('%s'); the excess is "
                   "refused",
                   player->playerIndex, static_cast<int>(kRelayCallsPerSecond),
                   static_cast<int>(kRelayBytesPerSecond / 1024.0), name);
        return false;
    }
    // Both allowances are charged together, and only on admission; a refused call costs nothing.
    // Either may fall below zero.
    player->relayCallAllowance -= 1.0;
    player->relayByteAllowance -= total;
    return true;
}

// Tests the player's own limits and those of the whole buffer, first by calls, then by bytes
// including the new call. The request allowance comes last, so a call refused for a full buffer
// does not use it up.
bool NetworkManager::AdmitBufferedCall(const SystemAddress& sender, size_t bytes, const char* name)
{
    PlayerRecord* player = IsServer() ? FindPlayer(sender) : nullptr;
    if (player == nullptr || player->playerIndex == m_PlayerID)
        return true;
    const BufferUsage usage = GetBufferUsage(player->playerIndex);
    if (usage.calls >= kMaxBufferedCallsPerPlayer || m_RPCBuffer.size() >= kMaxBufferedCalls)
    {
        LogRefusalOnce(*player, kLimitBufferedCalls,
                       "Player %d has as many calls in the RPC buffer as it may keep; '%s' and later ones are refused",
                       player->playerIndex, name);
        return false;
    }
    if (usage.bytes + bytes > kMaxBufferedBytesPerPlayer || m_BufferedBytes + bytes > kMaxBufferedBytes)
    {
        LogRefusalOnce(*player, kLimitBufferedBytes,
                       "Player %d has as many bytes in the RPC buffer as it may keep; '%s' and later ones are refused",
                       player->playerIndex, name);
        return false;
    }
    return AdmitRequest(*player, name);
}

void NetworkManager::LogRefusalOnce(PlayerRecord& player, RemoteLimit limit, const char* format, ...)
{
    // One bit for each limit: a limit of value 2 uses bit value 4. The bits live in the player's
    // record, so each limit is logged once per record, however often it is hit.
    const uint32_t bit = 1u << static_cast<uint32_t>(limit);
    if ((player.refusalsLogged & bit) != 0)
        return;
    player.refusalsLogged |= bit;
    va_list args;
    va_start(args, format);
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text is passed as an argument and not as the format, since it can contain an
    // RPC name with percent signs. Text beyond 511 characters was cut by vsnprintf.
    LogError("%s", text);
}
