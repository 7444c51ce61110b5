/*
 * Starts, ends and resets a networked game over the manager's transport peer. The constructor
 * creates the peer, registers the call handlers and runs the same reset that Disconnect ends with.
 * The public starts, ClientConnect aside, require m_PeerType to be kDisconnected; a client start
 * sends a request or a ping and leaves the type as it is, since the outcome arrives later. Static
 * handlers get back to their manager through s_Managers. Addresses of outside services are
 * resolved when first needed and then kept, and refused remote messages pass through a table that
 * limits how much they log.
 */
#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/Multiplayer/ConnectionTester.h"
#include "Runtime/Network/Multiplayer/MasterServerInterface.h"
#include "Runtime/Network/Multiplayer/NetworkManagerLog.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

using Mirel::Net::BitStream;
using Mirel::Net::Peer;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::RpcParameters;
using Mirel::Net::SystemAddress;

namespace
{
// Shared by all managers, as it is static: while set, it replaces the clock of each of them.
double (*s_RealtimeSource)() = nullptr;

// Every live manager, so that a static call handler finds the one whose peer it came through.
std::vector<NetworkManager*> s_Managers;

SystemAddress MakeAddress(uint32_t address, uint16_t port)
{
    return SystemAddress{address, port};
}

// Text beyond 1023 characters is cut off, as vsnprintf keeps the last byte for the terminator. The
// argument list is used up by the call, so a caller must not read it again.
std::string Format(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    return text;
}

// One line of the legacy networking's log when the manager's debug level reaches `minimum`.
void LogAtLevel(int32_t debugLevel, int32_t minimum, uint32_t mode, const char* format, va_list args)
{
    // Tested before formatting, so a suppressed line costs only the comparison. LogInfo passes a
    // minimum of 1: at debug level 0 it returns here, at level 1 it logs.
    if (debugLevel < minimum)
        return;
    const std::string text = Format(format, args);
    // The finished text goes through "%s" because a percent sign in it, for example from a host
    // name, would otherwise be read as a conversion.
    LogFormatted(mode, __FILE__, __LINE__, "%s", text.c_str());
}
} // namespace

void NetworkManagerLog::Plain(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Level 0 against minimum 0 always passes, so these lines appear whatever a manager's debug
    // level is.
    LogAtLevel(0, 0, kLogLog, format, args);
    va_end(args);
}

std::string NetworkManagerLog::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The leading :: selects the file's own helper; without it the name would find this member
    // function.
    std::string text = ::Format(format, args);
    va_end(args);
    return text;
}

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
        transfer.Transfer(stored, "m_AssetToPrefab", kAcceptAnyTypeNameMetaFlag);
        m_AssetToPrefab.clear();
        // emplace leaves an existing key alone, and a multimap walks equal keys in the order they
        // were inserted. With G to A followed by G to B, A goes in first and B is ignored.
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
    // Dereferences without a check, so it is for callers that know the slot is filled; others take
    // the pointer and test it.
    return *GetNetworkManagerPtr();
}

// The peer is created in the initializer list because the body already registers handlers on it
// and shuts it down through Disconnect.
NetworkManager::NetworkManager(MemoryLabel label) : GlobalGameManager(label), m_Peer(std::make_unique<Peer>())
{
    s_Managers.push_back(this);
    RegisterRPC("__RPCReceiveViewIDBatch", &NetworkManager::OnReceiveViewIDBatch);
    RegisterRPC("__RPCRequestViewIDBatch", &NetworkManager::OnRequestViewIDBatch);
    RegisterRPC("__RPCNetworkInstantiate", &NetworkManager::OnNetworkInstantiate);
    RegisterRPC("__RPCNetworkDestroy", &NetworkManager::OnNetworkDestroy);
    for (const core::string& name : NetworkView::GetRPCNames())
        m_Peer->RegisterRPC(name.c_str(), &NetworkView::RPCCall);
    m_MinimumAllocatableViewIDs = kDefaultMinimumViewIDs;
    // The last argument matches the player id of the moment: -1 while there is none, 0 once
    // InitializeServer has made this peer player 0.
    m_ViewIDAllocator.Clear(kViewIDBatchSize, static_cast<uint32_t>(m_MinimumAllocatableViewIDs), 0, -1);
    // Brings the run-time state to its starting values by the path that ends a game. m_PeerType is
    // still kDisconnected, so no disconnect message is sent to the scripts.
    Disconnect(0, true);
    m_ServerAddress = SystemAddress{};
    m_FacilitatorAddress = MakeAddress(0, kDefaultFacilitatorPort);
    m_ConnectionTesterAddress = MakeAddress(0, kDefaultConnectionTesterPort);
    m_ConnectionTesterStatus = -1;
    m_ProxyAddress = MakeAddress(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

NetworkManager::~NetworkManager()
{
    // The tester was given a reference to this manager, so it goes first, while everything it
    // could reach still exists.
    m_ConnectionTester.reset();
    // m_NatClient is declared after m_Peer and is therefore destroyed before it. Detaching keeps
    // the peer from holding a plugin that is already gone.
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(&m_NatClient);
    // FromParameters and RegisterScriptRPCEverywhere dereference every entry of this list, so a
    // destroyed manager must not stay in it.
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
    // The reverse map is not stored but rebuilt from the loaded one. If two GUIDs name the same
    // prefab, the later one in GUIDLess order overwrites the earlier.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

void NetworkManager::QueuePing(PingTime* ping)
{
    if (ping == nullptr)
        return;
    // The queue owns this reference; requests still waiting at cleanup are released there.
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
    m_PingThread.Join();
    // The views stay; they only leave the lists.
    for (NetworkView* view : m_AllViews)
        view->ForgetManager();
    // A view may be in m_AllViews and in one of these lists, and is then told twice. ForgetManager
    // must not change the lists, as they are being iterated.
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_OtherViews})
    {
        for (NetworkView* view : *list)
            view->ForgetManager();
    }
    m_AllViews.clear();
    m_SynchronizedViews.clear();
    m_OtherViews.clear();
    // The buffer, the usage per sender and the byte total describe the same calls and have to be
    // emptied together.
    m_RPCBuffer.clear();
    m_BufferUsage.clear();
    m_BufferedBytes = 0;
    Super::CleanupBeforeDestroy();
}

// Matches the peer that received the call against each live manager's peer. The result is null
// when none owns it, so a handler has to test it.
NetworkManager* NetworkManager::FromParameters(const RpcParameters& parameters)
{
    for (NetworkManager* manager : s_Managers)
    {
        if (manager->m_Peer.get() == parameters.recipient)
            return manager;
    }
    return nullptr;
}

void NetworkManager::RegisterScriptRPCEverywhere(const char* name)
{
    // A reserved name keeps the handler it already has.
    if (NetworkView::IsReservedRPCName(name))
        return;
    // Reaches the managers alive now; one created later registers the names from
    // NetworkView::GetRPCNames in its constructor.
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
    // The sign is tested before the cast, which would turn -1 into 4294967295 connections. A
    // failed start leaves the peer type at kDisconnected, so another start may be tried.
    if (m_PeerType != kDisconnected || connections < 0 ||
        !m_Peer->Startup(static_cast<unsigned>(connections), port, bindAddress))
        return false;
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned>(connections));
    m_Peer->SetIncomingPassword(password);
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_SendingGroups = kNetworkAllGroups;
    // Batches start afresh with player 0 as the owner. A minimum set through
    // SetMinimumAllocatableViewIDs takes effect here.
    m_ViewIDAllocator.Clear(kViewIDBatchSize, static_cast<uint32_t>(m_MinimumAllocatableViewIDs), 0, 0);
    return true;
}

bool NetworkManager::Connect(const std::string& host, uint16_t port, const std::string& password,
                             const std::string& bindAddress)
{
    if (m_PeerType != kDisconnected)
        return false;
    // A peer that is already running is used as it is, and bindAddress is then ignored.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, bindAddress))
        return false;
    return ClientConnect(host, port, password) == 0;
}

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
        if (!ConnectPeerToProxy())
            return -2;
        LogInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        SystemAddress server;
        // The server's address is recorded only when the host text is itself an address. For a
        // host name, m_ServerAddress keeps its previous value.
        if (server.FromString(host))
        {
            server.port = port;
            m_ServerAddress = server;
        }
        // An empty password leaves the stored one in place on the proxy path, whereas the direct
        // path below overwrites it even with an empty one.
        if (!password.empty())
            m_ServerPassword = password;
    }
    else
    {
        if (!m_Peer->Connect(host, port, password))
        {
            LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                     "existing connections.");
            return -3;
        }
        m_ServerPassword = password;
    }
    LogInfo("Running as client. No player ID set yet.");
    return 0;
}

bool NetworkManager::ConnectToFacilitator()
{
    if (!m_Peer->IsActive())
        return false;
    // Only the address part is filled in, so the port stays as set. The result is kept, and later
    // calls skip the lookup until the address is zero again.
    if (m_FacilitatorAddress.binaryAddress == 0)
        ResolveHostAddress(m_FacilitatorAddress.binaryAddress, kDefaultFacilitatorHost, nullptr,
                           "Cannot resolve facilitator address, make sure you are connected to the internet before "
                           "connecting to a server.");
    // No address is no host: nothing is sent to the unspecified address.
    if (m_FacilitatorAddress.binaryAddress == 0)
        return false;
    m_Peer->AttachPlugin(&m_NatClient);
    m_NatClient.SetFacilitator(m_FacilitatorAddress);
    // Follows the plugin's attachment, not the connection: it stays set when the connect below
    // fails, so that ClientConnect and the quit hook know there is something to detach.
    m_NATEnabled = true;
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, ""))
    {
        LogError("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return false;
    }
    return true;
}

bool NetworkManager::ConnectByGUID(uint64_t serverGuid, const std::string& password, const std::string& bindAddress)
{
    // Two connections are allowed here, as the facilitator takes one and the server itself needs
    // another.
    if (m_PeerType != kDisconnected || (!m_Peer->IsActive() && !m_Peer->Startup(2, 0, bindAddress)))
        return false;
    // Stored before the facilitator is contacted, because the route to this server is asked for
    // only after that connection has been made.
    m_NATTargetGuid = serverGuid;
    m_ServerPassword = password;
    return ConnectToFacilitator();
}

bool NetworkManager::ConnectInternally(const std::vector<std::string>& hosts, uint16_t port,
                                       const std::string& password, const std::string& bindAddress)
{
    if (m_PeerType != kDisconnected || (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, bindAddress)))
        return false;
    bool pinged = false;
    // Ping stands on the left so that every host is pinged. With the operands swapped, the first
    // success would short-circuit the rest, and one success is enough to go on.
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

// For a server only; a client reaches the proxy through ClientConnect. The tests run left to
// right, so nothing is resolved or sent unless both hold.
bool NetworkManager::ConnectToProxy()
{
    return IsServer() && m_UseProxy && ConnectPeerToProxy();
}

bool NetworkManager::ConnectPeerToProxy()
{
    if (m_ProxyAddress.binaryAddress == 0)
        ResolveHostAddress(m_ProxyAddress.binaryAddress, kDefaultProxyHost, nullptr,
                           "Cannot resolve proxy address, make sure you are connected to the internet before "
                           "connecting to a server.");
    // An address still zero after the lookup short-circuits the connect, so both failures end in
    // the same log line and result.
    if (m_ProxyAddress.binaryAddress == 0 ||
        !m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword))
    {
        LogError("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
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
    if (m_ConnectionTesterAddress.binaryAddress == 0)
    {
        // Tells a tester that could not be located from the -1 set when a test starts.
        m_ConnectionTesterStatus = -2;
        return;
    }
    // Taken from the game's running peer so the test concerns the port in use; 0 when no peer
    // runs.
    const uint16_t localPort = m_Peer->IsActive() ? m_Peer->GetBoundAddress().port : 0;
    // Destroys the old tester first. The assignment below alone would construct the new one while
    // the old still existed.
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

// Takes the first clock available: the test source, the time manager, then the transport's
// milliseconds. The last is divided as a double before narrowing, so 1500 ms gives 1.5.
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

void NetworkManager::SetFacilitatorAddress(const SystemAddress& address)
{
    // Has to be read before the close below, which ends the connection it asks about. A GUID of 0
    // stands for no connection, and then the new address is only stored.
    const bool wasConnected = m_Peer->GetGuidFromSystemAddress(m_FacilitatorAddress) != 0;
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    m_NatClient.SetFacilitator(address);
    if (wasConnected && !m_Peer->Connect(address.ToString(false), address.port, ""))
        LogError("Internal problem connecting to new facilitator address");
}

bool NetworkManager::SendReliable(const BitStream& stream, const SystemAddress& address)
{
    return m_Peer->Send(stream, Priority::kHigh, Reliability::kReliableOrdered, 0, address, false);
}


void NetworkManager::Disconnect(int timeoutMs, bool resetPassword)
{
    // The master-server client registers the host of the manager in the global slot.
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (masterServer != nullptr && GetNetworkManagerPtr() == this)
        masterServer->UnregisterHost();
    // A negative timeout would become a huge unsigned one, so -5 is passed as 0.
    m_Peer->Shutdown(timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0);
    // Relies on the peer type of the game that is ending, which is why ResetRuntimeState comes
    // last.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToEveryone(kOnDisconnectedFromServer, Mirel::Net::kIdDisconnectionNotification);
    if (resetPassword)
        m_Peer->SetIncomingPassword("");
    ResetRuntimeState();
}

// Clears what belongs to one game. Proxy, facilitator and tester settings are left alone and so
// survive a disconnect; the quit hook resets those.
void NetworkManager::ResetRuntimeState()
{
    ClearPlayers();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_SendingGroups = 0;
    m_RPCBuffer.clear();
    m_BufferUsage.clear();
    m_BufferedBytes = 0;
    m_InstantiatedObjects.clear();
    // Counts not yet reported are dropped without a log line, since SweepRefusals is not run
    // first.
    m_Refusals.clear();
    m_RefusalsUnkeyed = 0;
    m_ServerAddress = SystemAddress{};
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0f;
    m_InternalConnectPending = false;
    m_PlayerSlots.clear();
    ResetViewsForNewGame();
}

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
    // A zero address makes the next ConnectToFacilitator resolve the default host again; the
    // tester and proxy addresses below work the same way.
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

void NetworkManager::LogError(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    // Errors need level 0, so only a negative debug level, such as -1, silences them.
    LogAtLevel(m_DebugLevel, 0, kLogError, format, args);
    va_end(args);
}

// Refusals from one sender and kind at 0, 3, 7 and 12 seconds show the rule: the first is logged,
// the next two are counted, and the last is logged with "2 more" and opens a new interval at 12.
void NetworkManager::LogRefused(const SystemAddress& sender, int kind, const char* format, ...)
{
    const double now = Realtime();
    const auto key = std::make_pair(sender, kind);
    auto entry = m_Refusals.find(key);
    if (entry == m_Refusals.end() && m_Refusals.size() >= kRefusalLogSenders)
    {
        // Makes room by dropping expired entries. The iterator equals end() here, and erasing from
        // a map leaves end() valid, so it can still be tested below.
        SweepRefusals(now);
        if (m_Refusals.size() >= kRefusalLogSenders)
        {
            // The first refusal without a place in the table starts the interval that
            // SweepRefusals measures for all of them together.
            if (m_RefusalsUnkeyed++ == 0)
                m_RefusalsUnkeyedSince = now;
            return;
        }
    }
    uint32_t more = 0;
    if (entry != m_Refusals.end())
    {
        if (now - entry->second.since < kRefusalLogInterval)
        {
            ++entry->second.more;
            return;
        }
        // Saved before the entry is overwritten, as the line logged below reports it.
        more = entry->second.more;
        entry->second = RefusalCount{now, 0};
    }
    else
    {
        m_Refusals.emplace(key, RefusalCount{now, 0});
    }
    va_list args;
    va_start(args, format);
    // Formatted only after the early returns, so a refusal that is merely counted costs no
    // formatting.
    const std::string text = ::Format(format, args);
    va_end(args);
    if (more == 0)
        LogError("%s", text.c_str());
    else
        LogError("%s (and %u more refused messages of this kind from %s before it)", text.c_str(), more,
                 sender.ToString().c_str());
}

void NetworkManager::LogRefusedFromPlayer(int playerIndex, int kind, const char* text)
{
    const PlayerRecord* player = FindPlayer(playerIndex);
    // The text is passed as an argument, not as the format, so percent signs in it are harmless.
    LogRefused(player != nullptr ? player->address : SystemAddress{}, kind, "%s", text);
}

void NetworkManager::SweepRefusals(double now)
{
    m_RefusalsSwept = now;
    // The loop header has no increment: a kept entry advances the iterator, and a removed one
    // takes the successor that erase returns.
    for (auto entry = m_Refusals.begin(); entry != m_Refusals.end();)
    {
        const double age = now - entry->second.since;
        if (age < kRefusalLogInterval)
        {
            ++entry;
            continue;
        }
        // With 4 counted and an age of 15 s, the line reports 4 over 15 s. An entry with nothing
        // counted leaves silently, its one refusal having been logged when it came.
        if (entry->second.more != 0)
            LogError("%u more refused messages of kind %d from %s in the last %.0f s", entry->second.more,
                     entry->first.second, entry->first.first.ToString().c_str(), age);
        entry = m_Refusals.erase(entry);
    }
    // The further senders' total waits out the same interval, counted from the first of them.
    // Zeroing it lets the next such refusal set a new start time.
    if (m_RefusalsUnkeyed != 0 && now - m_RefusalsUnkeyedSince >= kRefusalLogInterval)
    {
        LogError("%u refused messages from further senders in the last %.0f s", m_RefusalsUnkeyed,
                 now - m_RefusalsUnkeyedSince);
        m_RefusalsUnkeyed = 0;
    }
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
