// The network manager's lists of network views and the state they send and receive.
#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include "Platform/Net/Peer.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Network/Multiplayer/NetworkManagerLog.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"

#include <algorithm>

using Mirel::Net::BitStream;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::SystemAddress;

using Log = NetworkManagerLog;

namespace
{
// Takes out every entry that points to the view and keeps the order of the rest. A view that is
// not listed changes nothing, and the view itself is not destroyed.
void Unlink(std::vector<NetworkView*>& list, NetworkView& view)
{
    list.erase(std::remove(list.begin(), list.end(), &view), list.end());
}
} // namespace

// Keeps a view in at most one of m_SynchronizedViews and m_OtherViews, and at most once there, so
// calling it again changes nothing. A duplicate entry would make SendStateTick send the view twice
// in a tick.
void NetworkManager::AddSynchronizedView(NetworkView& view)
{
    Unlink(m_OtherViews, view);
    if (std::find(m_SynchronizedViews.begin(), m_SynchronizedViews.end(), &view) == m_SynchronizedViews.end())
        m_SynchronizedViews.push_back(&view);
}

// The counterpart of AddSynchronizedView: the view leaves the list SendStateTick walks, yet
// LookUpView still finds it, so state can still be received for it.
void NetworkManager::AddOtherView(NetworkView& view)
{
    Unlink(m_SynchronizedViews, view);
    if (std::find(m_OtherViews.begin(), m_OtherViews.end(), &view) == m_OtherViews.end())
        m_OtherViews.push_back(&view);
}

void NetworkManager::AddToAllViews(NetworkView& view)
{
    if (std::find(m_AllViews.begin(), m_AllViews.end(), &view) == m_AllViews.end())
        m_AllViews.push_back(&view);
}

// Leaves m_AllViews alone. Afterwards LookUpView no longer finds the view, but its id still counts
// in GetNextSceneViewID and its player slots are still kept up until RemoveFromAllViews is called.
void NetworkManager::RemoveView(NetworkView& view)
{
    Unlink(m_SynchronizedViews, view);
    Unlink(m_OtherViews, view);
}

void NetworkManager::RemoveFromAllViews(NetworkView& view)
{
    Unlink(m_AllViews, view);
}

// A linear search by id, the synchronized views first. It returns null without logging, which lets
// ReceiveState report an unknown id in its own way; a view listed only in m_AllViews is not found.
NetworkView* NetworkManager::LookUpView(const NetworkViewID& viewID) const
{
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_OtherViews})
    {
        for (NetworkView* view : *list)
        {
            if (view->GetViewID() == viewID)
                return view;
        }
    }
    return nullptr;
}

// For callers that expect the view to exist: a miss is logged as an error, and the result is still
// null, so it has to be checked.
NetworkView* NetworkManager::FindView(const NetworkViewID& viewID) const
{
    if (NetworkView* view = LookUpView(viewID))
        return view;
    LogFormatted(kLogError, __FILE__, __LINE__, "View ID %s not found during lookup. Strange behaviour may occur",
                 viewID.ToString().c_str());
    return nullptr;
}

// The proposed id stands if it is a scene id, is not 0 and no other listed view bears it. The view
// itself is left out of the comparison, so it may keep an id it already has. If another view holds
// scene id 5 and the highest scene id in use is 9, the result is 10.
NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView& view, const NetworkViewID& proposed)
{
    bool stands = proposed.type == NetworkViewID::kScene && proposed.id != 0;
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_OtherViews})
    {
        for (NetworkView* other : *list)
            stands = stands && (other == &view || other->GetViewID() != proposed);
    }
    if (stands)
        return proposed;
    Log::Plain("Fixing invalid scene view ID %s", proposed.ToString().c_str());
    return GetNextSceneViewID();
}

// Gaps are not filled: scene ids 1, 2 and 7 give 8, and with no scene view the result is 1, never
// the invalid 0. Nothing is reserved, so the id must be set on a view in m_AllViews before the
// next call, or that call returns the same number.
NetworkViewID NetworkManager::GetNextSceneViewID() const
{
    uint32_t highest = 0;
    for (const NetworkView* view : m_AllViews)
    {
        if (view->GetViewID().type == NetworkViewID::kScene)
            highest = std::max(highest, view->GetViewID().id);
    }
    return NetworkViewID{0, highest + 1, NetworkViewID::kScene};
}

// Picks one of three routes: a relayed player is reached through the proxy behind a header that
// names the player's address, a client that uses a proxy puts a one-byte prefix before the
// message, and otherwise the stream goes straight to the player's address.
bool NetworkManager::SendState(const BitStream& stream, const PlayerRecord& player, Reliability reliability)
{
    if (player.relayed)
    {
        LogFull("Sending state update relay message through proxy, destination is %s", player.address.ToString().c_str());
        BitStream relayed;
        WriteRelayHeader(relayed, kNetworkMessageProxyRelayHeader, player.address);
        // WriteUnreadBitsOf starts at the read position, so the copy is rewound to carry the
        // message from its first bit. The caller's stream is const and keeps its own position.
        BitStream inner = stream;
        inner.ResetReadPointer();
        relayed.WriteUnreadBitsOf(inner);
        return m_Peer->Send(relayed, Priority::kHigh, reliability, 0, m_ProxyAddress, false);
    }
    if (IsClient() && m_UseProxy)
    {
        BitStream prefixed;
        prefixed.WriteUInt8(kNetworkMessageProxyClientMessage);
        BitStream inner = stream;
        inner.ResetReadPointer();
        prefixed.WriteUnreadBitsOf(inner);
        return m_Peer->Send(prefixed, Priority::kHigh, reliability, 0, m_ProxyAddress, false);
    }
    return m_Peer->Send(stream, Priority::kHigh, reliability, 0, player.address, false);
}

void NetworkManager::SendStateTick()
{
    const SystemAddress own = GetOwnAddress();
    // A view may leave the list while it sends (a script destroys it): the walk takes a copy.
    const std::vector<NetworkView*> views = m_SynchronizedViews;
    for (NetworkView* view : views)
    {
        const uint32_t group = static_cast<uint32_t>(view->GetGroup());
        // The range test must come before the shift, since shifting a 32-bit value by 32 or more
        // is undefined. A negative group turns into a huge unsigned number and is skipped as well.
        // Group 3 is tested against mask value 8.
        if (group >= 32 || (m_SendingGroups & (1u << group)) == 0)
            continue;
        // A client sends only the views it owns, and to its server; the server sends each view to
        // everyone but the view's owner. With neither role, nothing goes out.
        if (IsClient())
        {
            if (view->GetOwnerAddress() == own)
                view->Send(m_ServerAddress, false);
        }
        else if (IsServer())
        {
            view->SendToAllButOwner();
        }
    }
}

// Reads only the header at first; the state itself stays unread in the stream until the view, the
// group and the sender have been checked, so a refused message changes no view.
void NetworkManager::ReceiveState(BitStream& stream, const SystemAddress& sender)
{
    StateMessageHeader header;
    if (!ReadStateMessageHeader(stream, header))
    {
        LogRefused(sender, kRefusedState, "Failed to read the state message header from %s", sender.ToString().c_str());
        return;
    }
    NetworkMessageInfo info;
    // The division by 1000 turns 2500 into 2.5; a negative timestamp becomes exactly -1.0.
    info.timestamp = header.timestamp >= 0 ? static_cast<double>(header.timestamp) / 1000.0 : -1.0;
    info.sender = GetPlayerIndex(sender);
    info.viewID = header.viewID;
    NetworkView* view = LookUpView(header.viewID);
    if (view == nullptr)
    {
        LogRefused(sender, kRefusedState, "Received state update for view id' %s' but the NetworkView doesn't exist",
                   header.viewID.ToString().c_str());
        return;
    }
    if (!IsReceivingEnabled(sender, static_cast<uint32_t>(view->GetGroup())))
    {
        // A disabled channel is not treated as a refusal: the update is dropped, and a message
        // appears only from debug level 1 up.
        if (m_DebugLevel >= 1)
            LogMessage(Log::Format("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                              header.viewID.ToString().c_str(), view->GetGroup())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogLog, view->GetInstanceID(), 0, 0);
        return;
    }
    if (IsClient())
    {
        // The client is the source of state for its own views, so an update from outside must not
        // overwrite them.
        if (IsMine(header.viewID))
        {
            LogRefused(sender, kRefusedState, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy, messages arrive from the proxy's address, so comparing with the server's
        // would refuse them all.
        const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != expected)
        {
            LogRefused(sender, kRefusedState,
                       "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                       sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && GetOwner(header.viewID) != info.sender)
    {
        // Only the owner of a view tells the server its state.
        LogRefused(sender, kRefusedState, "State update for view '%s' from player %d, which does not own it, was ignored",
                   header.viewID.ToString().c_str(), info.sender);
        return;
    }
    view->UnpackState(stream, info, header.id);
}

void NetworkManager::OnPlayerSlotTaken(int slot, bool grown)
{
    for (NetworkView* view : m_AllViews)
    {
        // The slots must grow before the two calls below use the index of the new slot.
        if (grown)
            view->GrowPlayerSlots(static_cast<unsigned>(m_PlayerSlots.size()));
        view->SetInitState(static_cast<unsigned>(slot), false);
        view->SetScope(static_cast<unsigned>(slot), true);
    }
}

// Every view is reset, including those in neither of the other two lists. The lists themselves
// stay as they are.
void NetworkManager::ResetViewsForNewGame()
{
    m_LevelPrefix = 0;
    for (NetworkView* view : m_AllViews)
        view->ClearInitStateAndOwner();
}
