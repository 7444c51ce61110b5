/*
 * Runs one peer as a server or a client: it opens and closes connections, sorts incoming packets,
 * keeps the player list, relays and buffers remote calls, and sends and receives the state of
 * network views. ManagerHookB drives it by fetching packets, handing them to Dispatch and then
 * sending state at the configured rate. A connect call only sends a request; the peer becomes a
 * client when OnClientInit accepts the server's answer to the init request. m_Players, m_PeerType
 * and the view-id allocator are shared by nearly all paths, and ResetRuntimeState takes the
 * session back to its disconnected state.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

using Mirel::Net::BitStream;
using Mirel::Net::Packet;
using Mirel::Net::PacketPtr;
using Mirel::Net::Peer;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::RpcParameters;
using Mirel::Net::SystemAddress;

namespace
{
// One bit for each of the 32 groups. The group tests check for a group below 32 before they shift,
// since a wider shift of a 32-bit value is undefined.
constexpr uint32_t kAllGroups = ~0u;

// Shared by all managers. While it is set, Realtime asks it before any other clock.
double (*s_RealtimeSource)() = nullptr;

// Every live manager, so that a static call handler finds the one whose peer it came through.
std::vector<NetworkManager*> s_Managers;

SystemAddress MakeAddress(uint32_t address, uint16_t port)
{
    return SystemAddress{address, port};
}

std::string Format(const char* format, va_list args)
{
    // Text beyond 1023 characters is cut off, as vsnprintf keeps the last byte for the terminator.
    // The argument list is used up here, so a caller must not format with it a second time.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    return text;
}

// One line of the legacy networking's log when the manager's debug level reaches `minimum`.
void LogAtLevel(int32_t debugLevel, int32_t minimum, uint32_t mode, const char* format, va_list args)
{
    // Tested before formatting, so a suppressed line costs no text work. With debug level 1,
    // errors (0) and information (1) pass and full detail (2) does not.
    if (debugLevel < minimum)
        return;
    const std::string text = Format(format, args);
    // The finished text goes through "%s", so a percent sign that came in with a name or an
    // address is not read as a format again. File and line name this spot for all messages that
    // pass through here, not the caller.
    LogFormatted(mode, __FILE__, __LINE__, "%s", text.c_str());
}
} // namespace

// The legacy networking's levels: errors from level 0, information from 1, full detail from 2, and
// plain lines always.
struct NetworkManagerLog
{
    static void Error(const NetworkManager& manager, const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        LogAtLevel(manager.m_DebugLevel, 0, kLogError, format, args);
        va_end(args);
    }
    static void Info(const NetworkManager& manager, const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        LogAtLevel(manager.m_DebugLevel, 1, kLogLog, format, args);
        va_end(args);
    }
    static void Full(const NetworkManager& manager, const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        LogAtLevel(manager.m_DebugLevel, 2, kLogLog, format, args);
        va_end(args);
    }
    static void Plain(const char* format, ...) __attribute__((format(printf, 1, 2)))
    {
        va_list args;
        va_start(args, format);
        // Level 0 against minimum 0 passes the test whatever the debug level of a manager is.
        LogAtLevel(0, 0, kLogLog, format, args);
        va_end(args);
    }
};

using Log = NetworkManagerLog;

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_DebugLevel);
    TRANSFER(m_Sendrate);
    if constexpr (TransferFunction::IsReading())
    {
        // Read as stored, equal GUIDs included, so that the first of them stays: a plain map read
        // would keep the last. Starting from the current entries keeps them when the field is
        // absent from a stored layout.
        std::multimap<GUID, PPtr<GameObject>, GUIDLess> stored(m_AssetToPrefab.begin(), m_AssetToPrefab.end());
        // A multimap keeps equal keys in the order they were inserted, and emplace below leaves a
        // key that is already there alone. Together they make the first stored entry of a GUID
        // win.
        transfer.Transfer(stored, "m_AssetToPrefab", kAcceptAnyTypeNameMetaFlag);
        m_AssetToPrefab.clear();
        for (auto& entry : stored)
            m_AssetToPrefab.emplace(entry.first, entry.second);
    }
    else
    {
        TRANSFER_WITH_FLAGS(m_AssetToPrefab, kAcceptAnyTypeNameMetaFlag);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(NetworkManager)

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetGlobalManager(kManagerNetworkManager));
}

NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

NetworkManager::NetworkManager(MemoryLabel label) : GlobalGameManager(label), m_Peer(std::make_unique<Peer>())
{
    // Has to be in place before a remote call can arrive, since the static handlers registered
    // below find their manager through this list.
    s_Managers.push_back(this);
    RegisterRPC("__RPCReceiveViewIDBatch", &NetworkManager::OnReceiveViewIDBatch);
    RegisterRPC("__RPCRequestViewIDBatch", &NetworkManager::OnRequestViewIDBatch);
    RegisterRPC("__RPCNetworkInstantiate", &NetworkManager::OnNetworkInstantiate);
    RegisterRPC("__RPCNetworkDestroy", &NetworkManager::OnNetworkDestroy);
    // Names of script calls known by now are registered here. Later ones reach existing managers
    // through RegisterScriptRPCEverywhere, so both paths are needed for a manager to know them
    // all.
    for (const core::string& name : NetworkView::GetRPCNames())
        m_Peer->RegisterRPC(name.c_str(), &NetworkView::RPCCall);
    m_MinimumAllocatableViewIDs = kDefaultMinimumViewIDs;
    m_ViewIDAllocator.Clear(kViewIDBatchSize, static_cast<uint32_t>(m_MinimumAllocatableViewIDs), 0, -1);
    // Used here for its resets: it ends in ResetRuntimeState, which sets the peer type, the player
    // ids and the send time. The peer was made in the initializer list, so the Shutdown inside it
    // has an object to work on.
    Disconnect(0, true);
    m_ServerAddress = SystemAddress{};
    // Address 0 means not resolved yet. The functions that need the host look it up at first use
    // and keep the result, so creating a manager does no name lookup for these hosts.
    m_FacilitatorAddress = MakeAddress(0, kDefaultFacilitatorPort);
    m_ConnectionTesterAddress = MakeAddress(0, kDefaultConnectionTesterPort);
    m_ConnectionTesterStatus = -1;
    m_ProxyAddress = MakeAddress(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

NetworkManager::~NetworkManager()
{
    // The tester was built with a reference to this manager, so it goes while the manager is still
    // whole.
    m_ConnectionTester.reset();
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(&m_NatClient);
    // A pointer left in the list would be followed by FromParameters and
    // RegisterScriptRPCEverywhere after the manager is gone.
    s_Managers.erase(std::remove(s_Managers.begin(), s_Managers.end(), this), s_Managers.end());
}

void NetworkManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DebugLevel = 0;
    m_Sendrate = kDefaultSendRate;
    m_AssetToPrefab.clear();
}

void NetworkManager::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Builds the reverse lookup from the loaded map. When one prefab stands under two GUIDs, the
    // later one in map order overwrites the earlier, so the reverse map holds one GUID per prefab.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

void NetworkManager::QueuePing(PingTime* ping)
{
    if (ping == nullptr)
        return;
    // The queue holds its own reference. It is given back in ManagerHookB once the ping has been
    // passed to the thread, or in CleanupBeforeDestroy if its turn never came. A null ping is
    // ignored.
    ping->Retain();
    m_PendingPings.push_back(ping);
}

void NetworkManager::CleanupBeforeDestroy()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(0);
    for (PingTime* ping : m_PendingPings)
        ping->Release();
    m_PendingPings.clear();
    // Waits for a ping still under way, so the thread does not outlast the cleanup. The queue was
    // emptied above, so there is nothing left to start afterwards.
    m_PingThread.Join();
    // The views stay; they only leave the lists.
    for (NetworkView* view : m_AllViews)
        view->ForgetManager();
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_OtherViews})
    {
        for (NetworkView* view : *list)
            view->ForgetManager();
    }
    // The lists hold plain pointers and do not own the views, so clearing them destroys no view.
    // Each listed view has been told to forget the manager first.
    m_AllViews.clear();
    m_SynchronizedViews.clear();
    m_OtherViews.clear();
    m_RPCBuffer.clear();
    Super::CleanupBeforeDestroy();
}

NetworkManager* NetworkManager::FromParameters(const RpcParameters& parameters)
{
    // A static handler has no manager of its own; the peer that received the call identifies it.
    // Null comes back when no live manager uses that peer, and callers have to test for it.
    for (NetworkManager* manager : s_Managers)
    {
        if (manager->m_Peer.get() == parameters.recipient)
            return manager;
    }
    return nullptr;
}

void NetworkManager::RegisterScriptRPCEverywhere(const char* name)
{
    for (NetworkManager* manager : s_Managers)
        manager->m_Peer->RegisterRPC(name, &NetworkView::RPCCall);
}

void NetworkManager::RegisterRPC(const char* name, void (*handler)(RpcParameters& parameters))
{
    m_Peer->RegisterRPC(name, handler);
}

bool NetworkManager::InitializeServer(int connections, uint16_t port, const std::string& bindAddress,
                                      const std::string& password)
{
    // The order of the tests matters: a manager that is already running, or a negative count that
    // would turn into a huge unsigned one, is refused before Startup touches the peer.
    if (m_PeerType != kDisconnected || connections < 0 ||
        !m_Peer->Startup(static_cast<unsigned>(connections), port, bindAddress))
        return false;
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned>(connections));
    m_Peer->SetIncomingPassword(password);
    m_PeerType = kServer;
    // The server is player 0. Clients count up from m_HighestPlayerID, which ResetRuntimeState
    // sets to 0, so the first client becomes player 1.
    m_PlayerID = 0;
    m_SendingGroups = kAllGroups;
    // Server and own player are both 0 here. Owners of allocated ids then come from the batch
    // table, as no batch is fed on the server.
    m_ViewIDAllocator.Clear(kViewIDBatchSize, static_cast<uint32_t>(m_MinimumAllocatableViewIDs), 0, 0);
    return true;
}

bool NetworkManager::Connect(const std::string& host, uint16_t port, const std::string& password,
                             const std::string& bindAddress)
{
    if (m_PeerType != kDisconnected)
        return false;
    // A peer that is already active is reused as it is, and the bind address then has no effect.
    // True as the result means that the request was sent; whether the server took it shows later,
    // in Dispatch.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, bindAddress))
        return false;
    return ClientConnect(host, port, password) == 0;
}

// Sends the connect request either straight to the server or to the proxy in front of it. It
// answers 0 when the request went out, -2 when the proxy could not be resolved or asked, and -3
// when the direct request was refused locally. Both Connect and the pong branch of Dispatch come
// through here.
int NetworkManager::ClientConnect(const std::string& host, uint16_t port, const std::string& password)
{
    // Punch-through is done once a connection is asked for directly.
    if (m_NATEnabled)
    {
        m_Peer->DetachPlugin(&m_NatClient);
        m_NATEnabled = false;
    }
    if (m_UseProxy)
    {
        if (m_ProxyAddress.binaryAddress == 0)
            ResolveHostAddress(m_ProxyAddress.binaryAddress, kDefaultProxyHost, nullptr,
                               "Cannot resolve proxy address, make sure you are connected to the internet before "
                               "connecting to a server.");
        // The proxy gets its own password here. The server's password is only stored, and travels
        // later in the init request that OnConnectionAccepted sends through the proxy.
        if (m_ProxyAddress.binaryAddress == 0 ||
            !m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword))
        {
            Log::Error(*this, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        Log::Info(*this, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        SystemAddress server;
        // Works for a host given as a numeric address. When the text does not parse,
        // m_ServerAddress keeps the value it had.
        if (server.FromString(host))
        {
            server.port = port;
            m_ServerAddress = server;
        }
        // On the proxy path an empty password leaves the stored one in place, while the direct
        // path overwrites it even with an empty one.
        if (!password.empty())
            m_ServerPassword = password;
    }
    else
    {
        if (!m_Peer->Connect(host, port, password))
        {
            Log::Error(*this, "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                              "existing connections.");
            return -3;
        }
        m_ServerPassword = password;
    }
    Log::Info(*this, "Running as client. No player ID set yet.");
    return 0;
}

bool NetworkManager::ConnectToFacilitator()
{
    if (!m_Peer->IsActive())
        return false;
    if (m_FacilitatorAddress.binaryAddress == 0)
        ResolveHostAddress(m_FacilitatorAddress.binaryAddress, kDefaultFacilitatorHost, nullptr,
                           "Cannot resolve facilitator address, make sure you are connected to the internet before "
                           "connecting to a server.");
    // No address is no host: nothing is sent to the unspecified address.
    if (m_FacilitatorAddress.binaryAddress == 0)
        return false;
    m_Peer->AttachPlugin(&m_NatClient);
    m_NatClient.SetFacilitator(m_FacilitatorAddress);
    // OnConnectionAccepted reads this flag when the facilitator answers, and only then starts the
    // punch-through, so it is set before the connect request goes out. ClientConnect clears it
    // again and detaches the plugin.
    m_NATEnabled = true;
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, ""))
    {
        Log::Error(*this, "Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return false;
    }
    return true;
}

bool NetworkManager::ConnectByGUID(uint64_t serverGuid, const std::string& password, const std::string& bindAddress)
{
    // Startup gets 2 connections where Connect asks for 1: the one to the facilitator is still
    // there when the one to the server is opened in OnNatResult.
    if (m_PeerType != kDisconnected || (!m_Peer->IsActive() && !m_Peer->Startup(2, 0, bindAddress)))
        return false;
    // Target and password wait here across several packets: the facilitator's acceptance uses the
    // GUID, and a successful punch-through uses the password for the real connection.
    m_NATTargetGuid = serverGuid;
    m_ServerPassword = password;
    return ConnectToFacilitator();
}

// Tries several addresses of one server by pinging them all. The first pong that Dispatch sees
// connects to its sender with the stored password; without one, ManagerHookB gives up after six
// seconds. True means that at least one ping went out.
bool NetworkManager::ConnectInternally(const std::vector<std::string>& hosts, uint16_t port,
                                       const std::string& password, const std::string& bindAddress)
{
    if (m_PeerType != kDisconnected || (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, bindAddress)))
        return false;
    bool pinged = false;
    // Ping stands on the left of the or, so it runs for each host. The other way round, the first
    // success would skip the rest.
    for (const std::string& host : hosts)
        pinged = m_Peer->Ping(host, port) || pinged;
    if (!pinged)
        return false;
    m_ServerPassword = password;
    m_InternalConnectPending = true;
    m_InternalConnectStart = NetworkWallClock();
    return true;
}

void NetworkManager::SetProxy(bool useProxy, const SystemAddress& address, const std::string& password)
{
    m_UseProxy = useProxy;
    m_ProxyAddress = address;
    m_ProxyPassword = password;
}

bool NetworkManager::ConnectToProxy()
{
    // For servers only; a client reaches the proxy through ClientConnect. Once the proxy accepts,
    // OnConnectionAccepted asks it for the relay service, and OnProxyInitAnswer takes in the port.
    if (!IsServer() || !m_UseProxy)
        return false;
    if (m_ProxyAddress.binaryAddress == 0)
        ResolveHostAddress(m_ProxyAddress.binaryAddress, kDefaultProxyHost, nullptr,
                           "Cannot resolve proxy address, make sure you are connected to the internet before "
                           "connecting to a server.");
    if (m_ProxyAddress.binaryAddress == 0 ||
        !m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword))
    {
        Log::Error(*this, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
        return false;
    }
    return true;
}

void NetworkManager::StartConnectionTest(bool natTypeTest, const std::string& bindAddress)
{
    if (m_ConnectionTesterAddress.binaryAddress == 0)
        ResolveHostAddress(m_ConnectionTesterAddress.binaryAddress, kDefaultConnectionTesterHost, nullptr,
                           "Cannot resolve connection tester address, you must be connected to the internet before "
                           "performing this or set the address to something accessible to you.");
    // Status -2 tells an unresolved tester address apart from -1, which stands while a test has
    // just been started and has given no result.
    if (m_ConnectionTesterAddress.binaryAddress == 0)
    {
        m_ConnectionTesterStatus = -2;
        return;
    }
    // An active peer passes its bound port to the tester, an inactive one passes 0.
    const uint16_t localPort = m_Peer->IsActive() ? m_Peer->GetBoundAddress().port : 0;
    // The old tester is destroyed before the new one is built. Assigning directly would construct
    // the second while the first still exists.
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
    m_ConnectionTester = std::make_unique<ConnectionTester>(
        *this, m_ConnectionTesterAddress, natTypeTest ? ConnectionTester::kNATTypeTest : ConnectionTester::kPortTest,
        localPort, bindAddress);
}

void NetworkManager::SetRealtimeSourceForTesting(double (*source)())
{
    s_RealtimeSource = source;
}

// Seconds from the first source there is: the test hook, then the time manager, then the peer's
// millisecond clock, where 2500 gives 2.5. The sources need not share a zero point, so values are
// comparable only while the source stays the same.
float NetworkManager::Realtime() const
{
    if (s_RealtimeSource != nullptr)
        return static_cast<float>(s_RealtimeSource());
    if (const TimeManager* time = GetTimeManager())
        return static_cast<float>(time->GetRealtime());
    return static_cast<float>(static_cast<double>(Peer::GetTimeMs()) / 1000.0);
}

uint64_t NetworkManager::GetTime() const
{
    return Peer::GetTimeMs();
}

bool NetworkManager::IsPasswordProtected() const
{
    return !m_Peer->GetIncomingPassword().empty();
}

SystemAddress NetworkManager::GetOwnAddress() const
{
    return m_Peer->GetBoundAddress();
}

SystemAddress NetworkManager::GetPlayerAddress(int playerIndex) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.playerIndex == playerIndex)
            return player.address;
    }
    // An index without a record gives a default address, which a caller has to tell from a real
    // one.
    return SystemAddress{};
}

int NetworkManager::GetPlayerIndex(const SystemAddress& address) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return player.playerIndex;
    }
    // -1 stands for no such player. RemoveRPCs reads the same value as every player, so a
    // looked-up index has to be tested before it is passed there.
    return -1;
}

// The result points into m_Players. Adding or removing a player can leave it dangling, so it must
// not be kept across a message to scripts or across AcceptClient and RemovePlayer.
NetworkManager::PlayerRecord* NetworkManager::FindPlayer(const SystemAddress& address)
{
    for (PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return &player;
    }
    return nullptr;
}

NetworkManager::PlayerRecord* NetworkManager::FindPlayer(int playerIndex)
{
    for (PlayerRecord& player : m_Players)
    {
        if (player.playerIndex == playerIndex)
            return &player;
    }
    return nullptr;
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

namespace
{
core::string GuidText(uint64_t guid)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(guid));
    return text;
}

bool IsProxiedServer(const NetworkManager& manager, int index)
{
    // -2 is the index that OnProxyInitAnswer announces with the server-initialized message. It
    // belongs to no record, so the address, port and GUID getters test for it before they search
    // the list.
    return index == -2 && manager.IsServer() && manager.UsesProxy();
}

SystemAddress ExternalAddress(const NetworkManager& manager)
{
    const Peer& peer = manager.GetPeerConst();
    // A client asks which address the server sees it under. Any other peer, or a client without an
    // answer yet, falls back to the address it is bound to.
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
    // An unknown player reads as "0", the text a zero GUID would give, while GetIPAddress answers
    // an empty string and GetPort 0.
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
    return manager.GetPeerConst().IsActive() ? manager.GetPeerConst().GetBoundAddress().port : 0;
}

core::string NetworkPlayer::GetLocalGUID(const NetworkManager& manager)
{
    return GuidText(manager.GetPeerConst().GetMyGuid());
}

// Looks up the sender's record and tests one bit of its mask: group 3 tests the value 8. An
// address without a record is refused, which is how ReceiveState turns away state from a peer that
// is not a player.
bool NetworkManager::IsReceivingEnabled(const SystemAddress& address, uint32_t group) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return group < 32 && (player.receivingGroups & (1u << group)) != 0;
    }
    return false;
}

bool NetworkManager::IsSendingEnabled(const SystemAddress& address, uint32_t group) const
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == address)
            return group < 32 && (player.sendingGroups & (1u << group)) != 0;
    }
    Log::Info(*this, "NetworkPlayer instance not found for address %s, probably not connected",
              address.ToString().c_str());
    return false;
}

void NetworkManager::SetFacilitatorAddress(const SystemAddress& address)
{
    // Has to be asked before the connection is closed, or the answer would no longer tell whether
    // a reconnect is wanted.
    const bool wasConnected = m_Peer->GetGuidFromSystemAddress(m_FacilitatorAddress) != 0;
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // A server's OnDisconnection compares with this address, so that closing the old connection on
    // purpose is not taken for the loss of a client.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    m_NatClient.SetFacilitator(address);
    if (wasConnected && !m_Peer->Connect(address.ToString(false), address.port, ""))
        Log::Error(*this, "Internal problem connecting to new facilitator address");
}

bool NetworkManager::SendReliable(const BitStream& stream, const SystemAddress& address)
{
    return m_Peer->Send(stream, Priority::kHigh, Reliability::kReliableOrdered, 0, address, false);
}

void NetworkManager::ManagerHookB()
{
    // Comes before the first packet is fetched, so names added since the last pass are applied
    // before calls in the waiting packets are handled.
    if (NetworkView::HasPendingRPCNames())
        NetworkView::ApplyPendingRPCNames();
    // With the queue stopped no packet is fetched and the loop below is skipped, while the
    // timeout, the tester, the pings and the state tick still run.
    PacketPtr packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    // Checked before the packet in hand is dispatched. Once six seconds are over the pending flag
    // is down, so a pong in that packet is logged but no longer connects.
    if (m_InternalConnectPending && NetworkWallClock() - m_InternalConnectStart >= 6.0)
    {
        m_InternalConnectPending = false;
        Log::Error(*this, "Unable to connect internally to NAT target(s), no response.");
        SendToEveryone(kOnFailedToConnect, -5);
    }
    if (m_ConnectionTester != nullptr)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();
    // Pings run one at a time, in the order they were queued. The finished thread is joined before
    // the next start, and the release gives back the reference that QueuePing took.
    if (!m_PendingPings.empty() && !m_PingThread.IsRunning())
    {
        PingTime* ping = m_PendingPings.front();
        m_PendingPings.pop_front();
        m_PingThread.Join();
        m_PingThread.Start(ping);
        ping->Release();
    }
    while (packet != nullptr)
    {
        uint8_t id = packet->data[0];
        // A timestamped message carries its own id first, then 8 bytes of time, so the real id is
        // byte 9. A packet shorter than 10 bytes has none and keeps the timestamp id.
        if (id == kNetworkMessageTimestamp)
            id = packet->data.size() >= 10 ? packet->data[9] : id;
        MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
        // The master server's packets are taken out before Dispatch, but only on the manager in
        // the global slot and only when they came over a connection. A datagram that merely bears
        // that address goes the ordinary way.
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
        // A handler may have stopped the queue. Testing after each packet leaves the remaining
        // ones with the peer until the queue runs again.
        if (!m_MessageQueueRunning)
            break;
        packet = m_Peer->ReceiveIgnoreRPC();
    }
    // Tested after the loop, because a handler may have shut the peer down.
    if (!m_Peer->IsActive())
        return;
    const float now = Realtime();
    // The interval is one over the rate: 20 gives 0.05 seconds. Testing the rate first keeps a
    // rate of 0 from dividing, and makes it mean that no state is sent. The send time moves only
    // when a tick really ran.
    if (m_Sendrate > 0.0f && now > m_LastSendTime + 1.0f / m_Sendrate && !m_Players.empty())
    {
        SendStateTick();
        m_LastSendTime = now;
    }
}

// Sorts a packet by the id that ManagerHookB took from behind any timestamp. The handlers get the
// whole packet, so each one reads the leading id itself before its own fields.
void NetworkManager::Dispatch(Packet& packet, uint8_t id)
{
    const SystemAddress& sender = packet.systemAddress;
    switch (id)
    {
        case 1: break;
        case Mirel::Net::kIdRemoteProcedureCall:
        {
            // An empty text means success; anything else is the reason the call could not be run.
            const std::string error = m_Peer->HandleRPCPacket(packet.data.data(), packet.data.size(), sender);
            if (!error.empty())
                Log::Error(*this, "%s", error.c_str());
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
        case 26: Log::Error(*this, "A packet has been tampered with in transit."); break;
        case Mirel::Net::kIdPong:
            Log::Plain("Received pong from %s", sender.ToString().c_str());
            if (m_InternalConnectPending)
            {
                // Lowered before connecting, so the first pong wins and later ones from other
                // hosts are only logged. The sender's address and port become the server to
                // connect to.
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
            BitStream stream(packet.data.data(), packet.data.size());
            ReceiveState(stream, sender);
            break;
        }
        case kNetworkMessageClientInit: OnClientInit(packet); break;
        case kNetworkMessageRemoveRPCs: OnRemoveRPCsRequest(packet); break;
        case kNetworkMessageClientInitRequest: OnClientInitRequest(packet); break;
        default:
            // NAT punch-through results and the proxy's messages are not handled by this peer.
            Log::Error(*this, "Unhandled message %d from %s", packet.data[0], sender.ToString().c_str());
            break;
    }
}

// One packet id covers three kinds of connection, told apart by the sender. The facilitator leads
// to punch-through, the proxy on a server leads to a relay request, and all others mean that this
// peer is a client which now has to ask for its player id.
void NetworkManager::OnConnectionAccepted(const SystemAddress& sender)
{
    if (sender == m_FacilitatorAddress)
    {
        Log::Info(*this, "Connected to facilitator at %s\n", sender.ToString().c_str());
        if (m_NATEnabled && !IsServer())
        {
            char guid[32];
            std::snprintf(guid, sizeof(guid), "%llu", static_cast<unsigned long long>(m_NATTargetGuid));
            Log::Info(*this, "Doing NAT punch through to %s using %s\n", guid, sender.ToString().c_str());
            // The facilitator is only the go-between here. The outcome arrives later as a NAT
            // result, and OnNatResult then opens the connection to the server.
            m_NatClient.OpenNAT(m_NATTargetGuid, sender);
        }
        return;
    }
    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
        {
            Log::Error(*this, "Connected to proxy server but proxy support not enabled.");
            return;
        }
        BitStream request;
        WriteProxyInitRequest(request);
        if (SendReliable(request, sender))
            Log::Info(*this, "Sending init req. to proxy server at %s", sender.ToString().c_str());
        else
            Log::Error(*this, "Failed to send server init to proxy server.");
        // Stops here so that a server does not go on to send a client's init request.
        return;
    }
    bool sent = false;
    // Through a proxy the acceptance comes from the proxy, so m_ServerAddress keeps the real
    // server and is sent along in the request. On a direct connection the sender is the server,
    // which also settles the address when the host was given by name.
    if (m_UseProxy)
    {
        ProxyClientInitRequest init;
        init.server = m_ServerAddress;
        init.password = m_ServerPassword.c_str();
        init.natEnabled = m_NATEnabled;
        BitStream request;
        WriteProxyClientInitRequest(request, init);
        sent = SendReliable(request, m_ProxyAddress);
        Log::Info(*this, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        m_ServerAddress = sender;
        BitStream request;
        WriteClientInitRequest(request);
        sent = SendReliable(request, sender);
    }
    if (!sent)
        Log::Error(*this, "Failed to send client init to server.");
    Log::Info(*this, "Connected to %s\n", sender.ToString().c_str());
}

void NetworkManager::OnNatResult(Packet& packet, uint8_t id)
{
    // These are the NAT client's own outcomes and the facilitator's answers: a datagram that claims
    // to be one proves nothing.
    if (packet.datagram)
    {
        Log::Error(*this, "Unhandled message %d from %s", packet.data[0], packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    NatResultMessage result;
    // The result is kept, not acted on at once: the first two outcomes report the target as it
    // stands in the message, and the others need the read to have worked before they trust the
    // initiated flag.
    const bool read = ReadNatResult(stream, result);
    const std::string senderText = packet.systemAddress.ToString();
    char guid[32];
    switch (id)
    {
        case Mirel::Net::kIdNatTargetNotConnected:
            std::snprintf(guid, sizeof(guid), "%llu", static_cast<unsigned long long>(result.targetGuid));
            Log::Error(*this, "NAT target %s not connected to NAT facilitator %s\n", guid, senderText.c_str());
            SendToEveryone(kOnFailedToConnect, id);
            break;
        case Mirel::Net::kIdNatConnectionToTargetLost:
            std::snprintf(guid, sizeof(guid), "%llu", static_cast<unsigned long long>(result.targetGuid));
            Log::Error(*this, "Connection to target %s lost\n", guid);
            SendToEveryone(kOnFailedToConnect, id);
            break;
        case Mirel::Net::kIdNatPunchthroughFailed:
            // This outcome names the other side by the GUID of the packet, not by the target field
            // that the two cases above use.
            std::snprintf(guid, sizeof(guid), "%llu", static_cast<unsigned long long>(packet.guid));
            // A missing flag counts as an attempt of the other side.
            if (read && result.initiatedHere)
            {
                Log::Error(*this, "Initiating NAT punchthrough attempt to target %s failed\n", guid);
                // Only the side that started the attempt tells scripts that connecting failed. For
                // the other side it is just a client that did not get through.
                SendToEveryone(kOnFailedToConnect, id);
            }
            else
            {
                Log::Error(*this, "Receiving NAT punchthrough attempt from target %s failed\n", guid);
            }
            break;
        default:
            if (read && result.initiatedHere)
            {
                Log::Info(*this, "Successfully performed NAT punchthrough to %s\n", senderText.c_str());
                // Set before the connect request, so that the address is known by the time the
                // acceptance arrives. The side that did not initiate opens nothing and waits for
                // this connection.
                m_ServerAddress = packet.systemAddress;
                if (!m_Peer->Connect(packet.systemAddress.ToString(false), packet.systemAddress.port, m_ServerPassword))
                    Log::Error(*this, "Failed to connect. This is caused by an incorrect parameters, internal error or "
                                      "too many existing connections.");
            }
            else
            {
                Log::Info(*this, "Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
            }
            break;
    }
}

bool NetworkManager::IsFromProxy(const Packet& packet) const
{
    // Only the proxy this peer chose speaks for it, and only while the proxy is in use.
    return m_UseProxy && !packet.datagram && packet.systemAddress == m_ProxyAddress;
}

// Unwraps what the proxy forwards for a client and sends it down the same paths as a direct
// message, with the client's address in place of the packet's sender. The player lists and the
// state checks therefore treat relayed and direct clients alike.
void NetworkManager::OnRelayedMessage(Packet& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    if (!IsFromProxy(packet))
    {
        Log::Error(*this, "Unhandled message %d from %s", packet.data[0], sender.ToString().c_str());
        return;
    }
    // One id byte, four address bytes and two port bytes add up to 7.
    constexpr size_t kHeaderSize = 7;
    BitStream header(packet.data.data(), packet.data.size());
    uint8_t relayID = 0;
    SystemAddress client;
    // At least one byte has to follow the header, since the inner id is read right behind it. A
    // packet of exactly 7 bytes is refused.
    if (packet.data.size() <= kHeaderSize || !ReadRelayHeader(header, relayID, client))
    {
        Log::Error(*this, "Received a relayed message too short for its header from %s", sender.ToString().c_str());
        return;
    }
    uint8_t inner = packet.data[kHeaderSize];
    // Behind the header an inner timestamp takes 1 + 8 bytes, so the real id stands at 7 + 9 = 16
    // and the packet needs at least 17 bytes.
    if (inner == kNetworkMessageTimestamp && packet.data.size() > 16)
        inner = packet.data[16];
    const uint8_t* body = packet.data.data() + kHeaderSize;
    const size_t bodySize = packet.data.size() - kHeaderSize;
    const std::string clientText = client.ToString();
    switch (inner)
    {
        case kNetworkMessageStateUpdate:
        case kNetworkMessageStateInitial:
        {
            Log::Full(*this, "State update from client %s, through proxy", clientText.c_str());
            BitStream stream(body, bodySize);
            ReceiveState(stream, client);
            break;
        }
        case Mirel::Net::kIdRemoteProcedureCall:
        {
            // Gets both addresses: the client as the one who made the call, and the proxy as the
            // one the packet came from.
            const std::string error = m_Peer->HandleRelayedRPCPacket(body, bodySize, client, sender);
            if (!error.empty())
                Log::Error(*this, "Error receiving proxy RPC: %s", error.c_str());
            break;
        }
        case Mirel::Net::kIdDisconnectionNotification:
            Log::Info(*this, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                      GetPlayerIndex(client), clientText.c_str());
            RemovePlayer(client);
            break;
        case kNetworkMessageClientInitRequest:
        {
            BitStream stream(body, bodySize);
            uint8_t id = 0;
            uint32_t proxyVersion = 0;
            // The proxy puts its own version between the id and the client's version. Both are
            // consumed here, so that AcceptClient starts at the client's version just as it does
            // for a direct request.
            if (!IsServer() || !stream.ReadUInt8(id) || !stream.ReadUInt32(proxyVersion))
            {
                Log::Error(*this, "Failed to read the client init request from %s", clientText.c_str());
                break;
            }
            Log::Full(*this, "Proxy version %d", static_cast<int>(proxyVersion));
            AcceptClient(stream, client, packet.guid, true);
            break;
        }
        default:
            Log::Error(*this, "Unhandled relayed message %d from %s", inner, clientText.c_str());
            break;
    }
}

void NetworkManager::OnProxyInitAnswer(Packet& packet)
{
    if (!IsFromProxy(packet))
    {
        Log::Error(*this, "Unhandled message %d from %s", packet.data[0], packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    uint32_t version = 0;
    uint16_t port = 0;
    if (!ReadProxyInitAnswer(stream, version, port))
    {
        Log::Error(*this, "Failed to read the proxy init answer from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    Log::Full(*this, "Proxy version %d", static_cast<int>(version));
    // Port 0 is the proxy's answer that it has no port to give. Scripts then get -1, and on
    // success -2, the index under which NetworkPlayer's getters report the proxy's address and
    // this relay port.
    if (port != 0)
    {
        m_RelayPort = port;
        Log::Full(*this, "Successfully initialized relay service from proxy server. Using port %u.",
                  static_cast<unsigned>(port));
        SendToEveryone(kOnServerInitialized, -2);
    }
    else
    {
        Log::Full(*this, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendToEveryone(kOnServerInitialized, -1);
    }
}

void NetworkManager::OnConnectionFailure(uint8_t id, const SystemAddress& sender)
{
    const std::string address = sender.ToString();
    switch (id)
    {
        case Mirel::Net::kIdConnectionAttemptFailed:
            Log::Error(*this, "The connection request to %s failed. Are you sure the server can be connected to?",
                       address.c_str());
            break;
        case Mirel::Net::kIdAlreadyConnected:
            Log::Error(*this,
                       "Failed to connect to %s because this system is already connected. This can occur when the "
                       "network connection is disconnected too quickly for the remote system to receive the "
                       "disconnect notification, for example when using Network.Disconnect(0).",
                       address.c_str());
            break;
        case Mirel::Net::kIdNoFreeIncomingConnections:
            Log::Error(*this, "The system we attempted to connect to is not accepting new connections.");
            break;
        case 21:
            Log::Error(*this,
                       "We preset an RSA public key which does not match what the system we connected to is using.");
            break;
        case Mirel::Net::kIdConnectionBanned:
            Log::Error(*this, "We are banned from the system we attempted to connect to.");
            break;
        // Dispatch sends six ids here and five have a case of their own, so what is left is the
        // refused password. The sender decides whether the proxy's or the server's password was
        // meant.
        default:
            if (sender == m_ProxyAddress)
                Log::Error(*this, "The proxy server is using a password and has refused our connection because we "
                                  "did not set it correctly.");
            else
                Log::Error(*this, "The remote system is using a password and has refused our connection because we "
                                  "did not set the correct password.");
            break;
    }
    // Scripts get the packet id itself as the reason, so its values are visible to them. The
    // failures that never reached the network use negative numbers, such as the -5 of the internal
    // connect timeout.
    SendToEveryone(kOnFailedToConnect, id);
}

void NetworkManager::OnNewIncomingConnection(const SystemAddress& sender)
{
    // The tester connecting back is the result of the test and not a player, so it is handled
    // before the server branch and on a peer of any type.
    if (sender == m_ConnectionTesterAddress)
    {
        if (m_ConnectionTester != nullptr)
        {
            m_ConnectionTesterStatus = 2;
            m_ConnectionTester->Finish(2);
        }
        return;
    }
    if (IsServer())
    {
        // A new connection is not a player yet. The record is made when the client's init request
        // reaches AcceptClient.
        Log::Info(*this, "New connection established (%s)", sender.ToString().c_str());
        return;
    }
    // A peer that is not a server takes no connections in, so the other side is told to go.
    m_Peer->CloseConnection(sender, true);
    Log::Error(*this, "New incoming connection but not a server.");
}

void NetworkManager::OnDisconnection(uint8_t id, const SystemAddress& sender)
{
    // These connections were given up on purpose when an address was changed. Without this test
    // the server would look for a player at that address and log an error.
    if (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress))
        return;
    if (sender == m_ConnectionTesterAddress)
        return;
    if (IsServer() && sender == m_FacilitatorAddress)
    {
        // The server keeps its line to the facilitator and asks for it again at once. The message
        // says reconnecting because only the request has been sent.
        if (m_Peer->Connect(sender.ToString(false), sender.port, ""))
            Log::Plain("Connection lost to NAT facilitator, reconnecting.\n");
        else
            Log::Error(*this, "Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (sender == m_ProxyAddress)
    {
        Log::Full(*this, "Lost connection to proxy server at %s", sender.ToString().c_str());
        if (IsClient())
            SendToEveryone(kOnDisconnectedFromServer, id);
        return;
    }
    if (IsServer())
    {
        Log::Info(*this, "A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIndex(sender),
                  sender.ToString().c_str());
        RemovePlayer(sender);
        return;
    }
    if (IsClient())
    {
        Log::Plain("The server has disconnected from the client. Most likely the server has shut down.");
        // Scripts are told while the peer type is still client and the server's record still
        // exists; both go right afterwards.
        SendToEveryone(kOnDisconnectedFromServer, id);
        m_PeerType = kDisconnected;
        ClearPlayers();
    }
}

// Gives the lowest free slot, or adds one at the end. With slots taken, free, taken the answer is
// 1 and no view has to grow. Slots are reused while player indices keep counting up, so a slot
// must not stand in for a player's identity.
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
    // Added before the views are told, because OnPlayerSlotTaken sizes them by the length of this
    // list.
    m_PlayerSlots.push_back(true);
    OnPlayerSlotTaken(static_cast<int>(m_PlayerSlots.size()) - 1, true);
    return static_cast<int>(m_PlayerSlots.size()) - 1;
}

void NetworkManager::OnClientInitRequest(Packet& packet)
{
    if (!IsServer())
    {
        Log::Error(*this, "Unhandled message %d from %s", packet.data[0], packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    uint8_t id = 0;
    // Moves the stream past the id byte, as AcceptClient expects to begin at the version.
    stream.ReadUInt8(id);
    AcceptClient(stream, packet.systemAddress, packet.guid, false);
}

// Turns a connected peer into a player: it makes the record, takes a slot, hands out view-id
// batches, sends the init message and replays the buffered calls. The client's init message goes
// out before the calls, in reliable order, so the client knows its player id and batches by the
// time they arrive. Scripts hear of the player last.
void NetworkManager::AcceptClient(BitStream& stream, const SystemAddress& address, uint64_t senderGuid, bool relayed)
{
    uint32_t version = 0;
    if (!stream.ReadUInt32(version))
    {
        Log::Error(*this, "Failed to read the client init request from %s", address.ToString().c_str());
        return;
    }
    // A second request of a connected player would make a second record for one address.
    if (FindPlayer(address) != nullptr)
    {
        Log::Error(*this, "Client init request from %s, which is already a player, ignored", address.ToString().c_str());
        return;
    }
    Log::Full(*this, "Network protocol version %d connected", static_cast<int>(version));
    PlayerRecord player;
    player.playerIndex = ++m_HighestPlayerID;
    player.slot = AllocatePlayerSlot();
    player.address = address;
    player.relayed = relayed;
    char guid[32];
    std::snprintf(guid, sizeof(guid), "%llu", static_cast<unsigned long long>(senderGuid));
    player.guid = guid;
    // The list gets a copy. The local record serves the rest of the function, so nothing below
    // depends on a pointer into a list that may move.
    m_Players.push_back(player);
    if (relayed)
        Log::Info(*this, "Registering new proxied client %s", address.ToString().c_str());

    ClientInitMessage init;
    init.serverPlayer = m_PlayerID;
    init.newPlayer = player.playerIndex;
    init.batchSize = m_ViewIDAllocator.GetBatchSize();
    // Falls back to the default size so that the division below cannot be by zero. The message
    // itself carries the allocator's own value.
    const uint32_t batchSize = init.batchSize != 0 ? init.batchSize : kViewIDBatchSize;
    const uint32_t minimum = m_MinimumAllocatableViewIDs > 0 ? static_cast<uint32_t>(m_MinimumAllocatableViewIDs) : 1;
    // Rounds up: a minimum of 100 with batches of 50 gives 99 / 50 + 1 = 2, and 101 gives 3. The
    // minimum is raised to at least 1 above, since 0 - 1 would wrap round to a huge count.
    const uint32_t count = (minimum - 1) / batchSize + 1;
    for (uint32_t i = 0; i < count; ++i)
        init.batches.push_back(m_ViewIDAllocator.AllocateBatch(player.playerIndex));
    Log::Full(*this, "Allocated %d batches of size %d for player %d", static_cast<int>(count),
              static_cast<int>(batchSize), player.playerIndex);
    BitStream message;
    // The header has to come first in the stream, as it tells the proxy which client the rest is
    // for.
    if (relayed)
        WriteRelayHeader(message, kNetworkMessageProxyRelayHeader, address);
    WriteClientInit(message, init);
    if (SendReliable(message, relayed ? m_ProxyAddress : address))
        Log::Info(*this, "Sent initalization to player %d", player.playerIndex);
    else
        Log::Error(*this, "Failed to send initialization message to new client");
    SendBufferedRPCs(player);
    SendToEveryone(kOnPlayerConnected, player.playerIndex);
}

void NetworkManager::OnClientInit(Packet& packet)
{
    // Only the server this client connected to (or the proxy in front of it) may make it a player.
    if (IsServer() || packet.systemAddress != (m_UseProxy ? m_ProxyAddress : m_ServerAddress))
    {
        Log::Error(*this, "Unhandled message %d from %s", packet.data[0], packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    ClientInitMessage init;
    // A batch size of 0 is refused because the id ranges are the batch index times this size, and
    // FindOwner divides by it.
    if (!ReadClientInit(stream, init) || init.batchSize == 0)
    {
        Log::Error(*this, "Failed to read the client init message from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    m_PlayerID = init.newPlayer;
    // Clear comes before the feeding: it empties the received list and sets the size from which
    // each batch's first id is computed.
    m_ViewIDAllocator.Clear(init.batchSize, static_cast<uint32_t>(m_MinimumAllocatableViewIDs), init.serverPlayer,
                            init.newPlayer);
    for (uint32_t batch : init.batches)
        m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    // A client's list holds one record, the server's. Behind a proxy that record bears the proxy's
    // address, which is where the server's messages come from.
    ClearPlayers();
    PlayerRecord server;
    server.playerIndex = init.serverPlayer;
    server.slot = 0;
    server.address = packet.systemAddress;
    char guid[32];
    std::snprintf(guid, sizeof(guid), "%llu", static_cast<unsigned long long>(packet.guid));
    server.guid = guid;
    m_Players.push_back(server);
    // The point where a client session begins. It is set before scripts are told, so that they
    // already see a client and its player id.
    m_PeerType = kClient;
    m_SendingGroups = kAllGroups;
    // From here on the proxy stands in for the server, so requests are sent to it and the sender
    // check in OnReceiveViewIDBatch compares with it.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToEveryone(kOnConnectedToServer);
    Log::Info(*this, "Set player ID to %d\n", m_PlayerID);
}

// Tells scripts while the record still exists, then frees the slot and drops the record. The
// player's buffered calls and view-id batches are not touched by this function; clearing them is
// up to RemoveRPCs and the allocator's FreeBatch.
void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    const auto it = std::find_if(m_Players.begin(), m_Players.end(),
                                 [&address](const PlayerRecord& player) { return player.address == address; });
    if (it == m_Players.end())
    {
        Log::Error(*this, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    // From now on SendRPCToPlayers passes this player over, also for calls that scripts make from
    // within the message below.
    it->disconnecting = true;
    // Copied out because the iterator may be invalid once the message has been sent.
    const int index = it->playerIndex;
    const int slot = it->slot;
    SendToEveryone(kOnPlayerDisconnected, index);
    if (slot >= 0 && static_cast<size_t>(slot) < m_PlayerSlots.size())
        m_PlayerSlots[static_cast<size_t>(slot)] = false;
    // A receiver of the message may have changed the list: the record is found again.
    const auto again = std::find_if(m_Players.begin(), m_Players.end(),
                                    [index](const PlayerRecord& player) { return player.playerIndex == index; });
    if (again != m_Players.end())
        m_Players.erase(again);
}

void NetworkManager::ClearPlayers()
{
    m_Players.clear();
}

void NetworkManager::Disconnect(int timeoutMs, bool resetPassword)
{
    // The master-server client registers the host of the manager in the global slot.
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (masterServer != nullptr && GetNetworkManagerPtr() == this)
        masterServer->UnregisterHost();
    m_Peer->Shutdown(timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0);
    // Sent before the reset below, so receivers still see the old peer type and the player list. A
    // manager that was never connected sends nothing.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToEveryone(kOnDisconnectedFromServer, Mirel::Net::kIdDisconnectionNotification);
    if (resetPassword)
        m_Peer->SetIncomingPassword("");
    ResetRuntimeState();
}

// Clears what belongs to one session. Settings such as the proxy, the facilitator, NAT use and the
// minimum of view ids stay, so a new session can start with them; ManagerHookA resets those
// itself.
void NetworkManager::ResetRuntimeState()
{
    ClearPlayers();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    // No group sends until InitializeServer or OnClientInit opens them all.
    m_SendingGroups = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = SystemAddress{};
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    // Lies in the past, so the first tick is not held back: at a rate of 20 the limit is -1 + 0.05
    // = -0.95.
    m_LastSendTime = -1.0f;
    m_InternalConnectPending = false;
    m_PlayerSlots.clear();
    ResetViewsForNewGame();
}

// Does its work only once quitting has been requested. It disconnects, giving the peer 100 ms, and
// then puts the connection settings back to the values that the constructor gives them.
void NetworkManager::ManagerHookA()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr || !input->GetQuitRequested())
        return;
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = kDefaultMinimumViewIDs;
    if (m_NATEnabled)
        m_Peer->DetachPlugin(&m_NatClient);
    m_NATEnabled = false;
    m_FacilitatorAddress = MakeAddress(0, kDefaultFacilitatorPort);
    m_ConnectionTesterAddress = MakeAddress(0, kDefaultConnectionTesterPort);
    if (m_ConnectionTester != nullptr)
        m_ConnectionTester->Destroy();
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
    m_ProxyAddress = MakeAddress(0, kDefaultProxyPort);
    m_PingThread.Join();
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Remote calls: relay and buffer.

bool NetworkManager::SendRPCTo(const core::string& name, const BitStream& parameters, const PlayerRecord& player,
                               const uint64_t* timestamp)
{
    // A relayed client cannot be reached directly: the call goes to the proxy, with a header in
    // front that names the client. All calls to a player pass through here, so callers need not
    // know which kind it is.
    if (player.relayed)
    {
        BitStream header;
        WriteRelayHeader(header, kNetworkMessageProxyRelayHeader, player.address);
        return m_Peer->RPC(name.c_str(), parameters, Priority::kHigh, Reliability::kReliableOrdered, 0, m_ProxyAddress,
                           false, timestamp, &header);
    }
    return m_Peer->RPC(name.c_str(), parameters, Priority::kHigh, Reliability::kReliableOrdered, 0, player.address,
                       false, timestamp);
}

// Decides on the server what happens to a client's call beyond running it here. The low two bits
// of the mode are the target and the bit of value 4 asks for buffering. Mode 6 is 4 + 2, so the
// call is sent on to the other players and also kept for later ones, while mode 4 is only kept.
void NetworkManager::RelayRPC(const core::string& name, int mode, const NetworkViewID& viewID, uint32_t group,
                              uint64_t timestamp, const SystemAddress& sender, BitStream& parameters)
{
    const int target = mode & 3;
    Log::Full(*this, "Relay RPC - name: %s - mode %d - sender %s", name.c_str(), target, sender.ToString().c_str());
    if ((target == 1 || target == 2) && IsServer())
        SendRPCToPlayers(name, parameters, sender, &timestamp, group);
    if ((mode & 4) != 0 && IsServer())
        AddRPCToBuffer(name, GetPlayerIndex(sender), viewID, group, parameters);
}

void NetworkManager::SendRPCToPlayers(const core::string& name, BitStream& parameters, const SystemAddress& excluded,
                                      const uint64_t* timestamp, uint32_t group)
{
    // Goes by index with a copied record, so no iterator or reference into the list is held while
    // a call is sent.
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        const PlayerRecord player = m_Players[i];
        // Passes over the excluded address, players on their way out, and players whose mask has
        // this group switched off. A group of 32 or more reaches nobody.
        if (player.address == excluded || player.disconnecting || group >= 32 ||
            (player.sendingGroups & (1u << group)) == 0)
            continue;
        // A failed send is logged and the walk goes on, so one unreachable player does not cut off
        // the rest.
        if (!SendRPCTo(name, parameters, player, timestamp))
        {
            if (player.relayed)
                Log::Error(*this, "Couldn't send RPC function '%s' through proxy\n", name.c_str());
            else
                Log::Error(*this, "Couldn't send RPC function '%s'\n", name.c_str());
        }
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
    // Added at the end: SendBufferedRPCs replays the list from the front, so a new player gets the
    // calls in the order they were made.
    m_RPCBuffer.push_back(std::move(entry));
    Log::Info(*this, "Added RPC '%s' to buffer.", name.c_str());
}

void NetworkManager::SendBufferedRPCs(const PlayerRecord& player)
{
    // All replayed calls bear the time of the replay, not the time at which they were first made.
    const uint64_t now = GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        if (!SendRPCTo(entry.name, *entry.data, player, &now))
        {
            if (player.relayed)
                Log::Error(*this, "Couldn't send buffered RPCs to proxied client");
            else
                Log::Error(*this, "Couldn't send buffered RPCs to client");
        }
    }
}

void NetworkManager::RelayRPCToPlayer(const core::string& name, BitStream& parameters, int playerIndex)
{
    const PlayerRecord* player = FindPlayer(playerIndex);
    if (player == nullptr)
    {
        Log::Error(*this, "Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(),
                   playerIndex);
        return;
    }
    const uint64_t now = GetTime();
    if (player->relayed)
        Log::Full(*this, "Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                  player->address.ToString().c_str());
    if (!SendRPCTo(name, parameters, *player, &now))
        Log::Error(*this, "Couldn't relay RPC call '%s'", name.c_str());
}

// On a client this only sends the request; the pruning happens in the server's buffer. Elsewhere
// an entry goes when group, view and player all match. Player -1 matches every sender, and a
// default view id matches every view.
void NetworkManager::RemoveRPCs(int playerIndex, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream request;
        WriteRemoveRPCs(request, RemoveRPCsMessage{playerIndex, viewID, groupMask});
        if (SendReliable(request, m_ServerAddress))
            Log::Info(*this, "Sent remove RPCs player command to server");
        else
            Log::Error(*this, "Failed to send remove RPCs command to network");
        return;
    }
    const NetworkViewID any;
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // A mask of 5 covers groups 0 and 2. There is no wildcard beyond setting all bits, and a
        // mask of 0 removes nothing.
        const bool groupMatches = it->group < 32 && (groupMask & (1u << it->group)) != 0;
        const bool viewMatches = viewID == any || viewID == it->viewID;
        const bool playerMatches = playerIndex == -1 || playerIndex == it->sender;
        if (groupMatches && viewMatches && playerMatches)
        {
            Log::Info(*this, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                      it->viewID.ToString().c_str(), it->sender, static_cast<int>(it->group));
            // Erasing gives the iterator to the next entry, so the loop steps forward itself only
            // when an entry is kept.
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
        {
            ++it;
        }
    }
    Log::Info(*this, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::OnRemoveRPCsRequest(Packet& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    RemoveRPCsMessage request;
    if (!IsServer() || !ReadRemoveRPCs(stream, request))
    {
        Log::Error(*this, "Failed to read the remove RPCs request from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    // A client prunes its own calls only, whatever player the request names.
    const int sender = GetPlayerIndex(packet.systemAddress);
    // This has to stop here: an unknown sender has index -1, which RemoveRPCs would take as every
    // player.
    if (sender < 0)
    {
        Log::Error(*this, "Remove RPCs request from %s, which is not a player, ignored",
                   packet.systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(sender, request.viewID, request.groupMask);
}

// View-id batches.

void NetworkManager::OnRequestViewIDBatch(RpcParameters& parameters)
{
    NetworkManager* manager = FromParameters(parameters);
    if (manager == nullptr || !manager->IsServer())
        return;
    const int player = manager->GetPlayerIndex(parameters.sender);
    if (player < 0)
    {
        Log::Error(*manager, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = manager->m_ViewIDAllocator.AllocateBatch(player);
    BitStream answer;
    answer.WriteUInt32(batch);
    if (manager->m_Peer->RPC("__RPCReceiveViewIDBatch", answer, Priority::kHigh, Reliability::kReliableOrdered, 0,
                             parameters.sender, false, nullptr))
        Log::Full(*manager, "Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                  static_cast<int>(manager->m_ViewIDAllocator.GetBatchSize()), player);
    else
        Log::Error(*manager, "Failed to send RPC batch to client!");
}

void NetworkManager::OnReceiveViewIDBatch(RpcParameters& parameters)
{
    NetworkManager* manager = FromParameters(parameters);
    if (manager == nullptr)
        return;
    // The byte count is rounded up from the bits, so 33 bits take 5 bytes.
    BitStream stream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8, parameters.numberOfBitsOfData);
    uint32_t batch = 0;
    // Only the server hands out batches. From another sender the index could overlap ids that
    // belong to a different player.
    if (!stream.ReadUInt32(batch) || parameters.sender != manager->m_ServerAddress)
    {
        Log::Error(*manager, "Failed receiving RPC batch index");
        return;
    }
    manager->m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    const uint32_t requested = manager->m_ViewIDAllocator.GetBatchesRequested();
    // One request has been answered. The test keeps an unsigned 0 from wrapping when a batch
    // arrives that was not counted as requested.
    manager->m_ViewIDAllocator.SetBatchesRequested(requested > 0 ? requested - 1 : 0);
}

// Network views.

namespace
{
void Unlink(std::vector<NetworkView*>& list, NetworkView& view)
{
    // Keeps the order of the other views and does nothing when the view is not listed, so callers
    // need not check first.
    list.erase(std::remove(list.begin(), list.end(), &view), list.end());
}
} // namespace

// Moves the view between the two lists, so that it stands in only one of them. A view entered
// twice here would be sent twice in each state tick.
void NetworkManager::AddSynchronizedView(NetworkView& view)
{
    Unlink(m_OtherViews, view);
    if (std::find(m_SynchronizedViews.begin(), m_SynchronizedViews.end(), &view) == m_SynchronizedViews.end())
        m_SynchronizedViews.push_back(&view);
}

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

void NetworkManager::RemoveView(NetworkView& view)
{
    Unlink(m_SynchronizedViews, view);
    Unlink(m_OtherViews, view);
}

void NetworkManager::RemoveFromAllViews(NetworkView& view)
{
    Unlink(m_AllViews, view);
}

// Searches the synchronized and the other views but not m_AllViews, so a view taken out by
// RemoveView is no longer found even while it stays in the full list. A miss is logged here and
// answered with null.
NetworkView* NetworkManager::FindView(const NetworkViewID& viewID) const
{
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_OtherViews})
    {
        for (NetworkView* view : *list)
        {
            if (view->GetViewID() == viewID)
                return view;
        }
    }
    LogFormatted(kLogError, __FILE__, __LINE__, "View ID %s not found during lookup. Strange behaviour may occur",
                 viewID.ToString().c_str());
    return nullptr;
}

NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView& view, const NetworkViewID& proposed)
{
    // Starts from what the id itself must satisfy, and the walk can only turn it false. Id 0 is
    // refused, and so is an id that another listed view holds; the view being checked may hold it
    // already.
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

NetworkViewID NetworkManager::GetNextSceneViewID() const
{
    // Starting at 0 makes 1 the first id given out, which fits the rule above that 0 is not valid.
    // Only scene ids count, whatever their level prefix: with scene ids 3 and 8 in use the next is
    // 9. Gaps are not filled.
    uint32_t highest = 0;
    for (const NetworkView* view : m_AllViews)
    {
        if (view->GetViewID().type == NetworkViewID::kScene)
            highest = std::max(highest, view->GetViewID().id);
    }
    return NetworkViewID{0, highest + 1, NetworkViewID::kScene};
}

// Picks one of three routes: a server's message to a relayed client gets a header naming that
// client, a client behind a proxy puts one message id in front, and all else goes straight to the
// player.
bool NetworkManager::SendState(const BitStream& stream, const PlayerRecord& player, Reliability reliability)
{
    if (player.relayed)
    {
        LogFull("Sending state update relay message through proxy, destination is %s", player.address.ToString().c_str());
        BitStream relayed;
        WriteRelayHeader(relayed, kNetworkMessageProxyRelayHeader, player.address);
        // Rewound on a copy, so that the whole message is appended from its first bit and the
        // caller's stream keeps its read position.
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
        // A negative group turns into a large unsigned number and is caught by the test for 32.
        const uint32_t group = static_cast<uint32_t>(view->GetGroup());
        if (group >= 32 || (m_SendingGroups & (1u << group)) == 0)
            continue;
        if (IsClient())
        {
            // A client sends only the views it owns, and only to the server. The server then
            // passes each view on to everybody but its owner.
            if (view->GetOwnerAddress() == own)
                view->Send(m_ServerAddress, false);
        }
        else if (IsServer())
        {
            view->SendToAllButOwner();
        }
    }
}

// Takes a state message through its checks before the view unpacks it: a readable header, a known
// view, an enabled group, and a sender with the right to speak for the view. The header is
// consumed first, so UnpackState begins at the view's data.
void NetworkManager::ReceiveState(BitStream& stream, const SystemAddress& sender)
{
    StateMessageHeader header;
    if (!ReadStateMessageHeader(stream, header))
    {
        Log::Error(*this, "Failed to read the state message header from %s", sender.ToString().c_str());
        return;
    }
    NetworkMessageInfo info;
    // Milliseconds become seconds, 1500 giving 1.5. A negative time stands for a message without a
    // timestamp and stays -1.
    info.timestamp = header.timestamp >= 0 ? static_cast<double>(header.timestamp) / 1000.0 : -1.0;
    info.sender = GetPlayerIndex(sender);
    info.viewID = header.viewID;
    NetworkView* view = FindView(header.viewID);
    if (view == nullptr)
    {
        Log::Error(*this, "Received state update for view id' %s' but the NetworkView doesn't exist",
                   header.viewID.ToString().c_str());
        return;
    }
    // A sender without a player record is also refused here, since the lookup answers false for
    // it.
    if (!IsReceivingEnabled(sender, static_cast<uint32_t>(view->GetGroup())))
    {
        if (m_DebugLevel >= 1)
            LogMessage(Format("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                              header.viewID.ToString().c_str(), view->GetGroup())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogLog, view->GetInstanceID(), 0, 0);
        return;
    }
    if (IsClient())
    {
        // The owner's copy is the one that counts, so an echo from the server must not overwrite
        // it.
        if (IsMine(header.viewID))
        {
            Log::Error(*this, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != expected)
        {
            Log::Error(*this, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                       sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && GetOwner(header.viewID) != info.sender)
    {
        // Only the owner of a view tells the server its state.
        Log::Error(*this, "State update for view '%s' from player %d, which does not own it, was ignored",
                   header.viewID.ToString().c_str(), info.sender);
        return;
    }
    view->UnpackState(stream, info, header.id);
}

// Readies the views for a new holder of the slot. Views grow first, so that the slot exists before
// its state is set. The init state is cleared because a reused slot would otherwise carry over
// what its former player had received.
void NetworkManager::OnPlayerSlotTaken(int slot, bool grown)
{
    for (NetworkView* view : m_AllViews)
    {
        if (grown)
            view->GrowPlayerSlots(static_cast<unsigned>(m_PlayerSlots.size()));
        view->SetInitState(static_cast<unsigned>(slot), false);
        view->SetScope(static_cast<unsigned>(slot), true);
    }
}

void NetworkManager::ResetViewsForNewGame()
{
    m_LevelPrefix = 0;
    for (NetworkView* view : m_AllViews)
        view->ClearInitStateAndOwner();
}

// These three apply the same levels as NetworkManagerLog, 0, 1 and 2, but as members they can be
// called through the manager, with the level test left to LogAtLevel.
void NetworkManager::LogError(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAtLevel(m_DebugLevel, 0, kLogError, format, args);
    va_end(args);
}

void NetworkManager::LogInfo(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAtLevel(m_DebugLevel, 1, kLogLog, format, args);
    va_end(args);
}

void NetworkManager::LogFull(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAtLevel(m_DebugLevel, 2, kLogLog, format, args);
    va_end(args);
}
