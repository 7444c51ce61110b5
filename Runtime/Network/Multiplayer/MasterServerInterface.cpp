/*
 * Registers this game's host with a master server and fetches lists of other hosts from it. The
 * two jobs use different connections: host rows travel over the network manager's peer through
 * m_HostPlugin, queries over the own m_Peer through m_QueryPlugin. Neither waits for a connection.
 * A call that finds none starts one and sets a pending mark, and HandleMasterServerPacket resumes
 * the work once the server accepts. ManagerHookB sends periodic host updates, closes an idle query
 * connection and reads the own peer's packets. Outcomes are announced with SendToEveryone; both
 * jobs share the server address and m_GameType.
 */
#include "Runtime/Network/Multiplayer/MasterServerInterface.h"

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Network/Multiplayer/ConnectionTester.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"

#include <cmath>
#include <cstring>
#include <limits>

using Mirel::Net::BitStream;
using Mirel::Net::CellType;
using Mirel::Net::DatabaseCell;
using Mirel::Net::DatabaseCellUpdate;
using Mirel::Net::Packet;
using Mirel::Net::PacketPtr;
using Mirel::Net::Peer;
using Mirel::Net::SystemAddress;

namespace
{
// The host cells, in the order they are sent.
enum HostCell
{
    // These values index m_HostCells, kCellNames and kCellTypes alike, so a cell added or moved
    // here must be added or moved in both tables too.
    kCellNAT,
    kCellGameName,
    kCellConnectedPlayers,
    kCellPlayerLimit,
    kCellPasswordProtected,
    kCellIPAddress,
    kCellPort,
    kCellComment,
};

// The cells of a reply row by position, after the database's own leading columns.
enum ReplyCell
{
    // Counting on from 4, the game name is cell 5, the IP address 9, the port 10 and the GUID 12.
    // That makes kReplyCellCount 13, the least number of cells ReadHostList accepts in a row.
    kReplyNAT = 4,
    kReplyGameName,
    kReplyConnectedPlayers,
    kReplyPlayerLimit,
    kReplyPasswordProtected,
    kReplyIPAddress,
    kReplyPort,
    kReplyComment,
    kReplyGUID,
    kReplyCellCount,
};

// The constructor copies these names and the types below into m_HostCells by index, so both follow
// the order of HostCell.
const char* const kCellNames[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                  "IP address", "Port", "Comment"};
const CellType kCellTypes[] = {CellType::kNumeric, CellType::kString, CellType::kNumeric, CellType::kNumeric,
                               CellType::kNumeric, CellType::kBinary,  CellType::kNumeric, CellType::kString};

// The network manager's log levels when there is a manager; its error lines always otherwise.
#define MIREL_NETWORK_ERROR(...)                                                                        \
    do                                                                                                   \
    {                                                                                                    \
        if (const NetworkManager* logger = GetNetworkManagerPtr())                                       \
            logger->LogError(__VA_ARGS__);                                                               \
        else                                                                                             \
            LogFormatted(kLogError, __FILE__, __LINE__, __VA_ARGS__);                                    \
    } while (false)
// Without a network manager this writes nothing, unlike the error macro, which falls back to the
// log. The do/while makes it a single statement, which the unbraced if/else in SendHostUpdate
// relies on.
#define MIREL_NETWORK_INFO(...)                                                                         \
    do                                                                                                   \
    {                                                                                                    \
        if (const NetworkManager* logger = GetNetworkManagerPtr())                                       \
            logger->LogInfo(__VA_ARGS__);                                                                \
    } while (false)
#define MIREL_NETWORK_FULL(...)                                                                         \
    do                                                                                                   \
    {                                                                                                    \
        if (const NetworkManager* logger = GetNetworkManagerPtr())                                       \
            logger->LogFull(__VA_ARGS__);                                                                \
    } while (false)

// Doubles from the wire as integers, by truncation; what no int holds is pinned to the nearest end.
int ToInt(double value)
{
    // NaN is caught first because it fails both comparisons below, and converting it, or a value
    // outside int's range, is undefined. So 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The index is checked before the cell is touched, so a short row simply has no value there. A
// cell of another type counts as absent too, which keeps callers from reading the wrong member of
// it.
bool HasValue(const std::vector<DatabaseCell>& cells, size_t index, CellType type)
{
    return index < cells.size() && !cells[index].isEmpty && cells[index].type == type;
}
} // namespace

// Only the base class's data is transferred. Registration, query and server address are run-time
// state and are not stored.
template <class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MasterServerInterface)

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetGlobalManager(kManagerMasterServerInterface));
}

// Needs the manager to be in the global table. Where it may be absent, use
// GetMasterServerInterfacePtr and test for null.
MasterServerInterface& GetMasterServerInterface()
{
    MasterServerInterface* manager = GetMasterServerInterfacePtr();
    MIREL_ASSERT(manager != nullptr);
    return *manager;
}

// Column names and types are set once here; the values come with the first UpdateHostCells. The
// last query time starts at now, so the idle limit in ManagerHookB counts from creation and not
// from zero.
MasterServerInterface::MasterServerInterface(MemoryLabel label)
    : GlobalGameManager(label), m_Peer(std::make_unique<Peer>()),
      m_HostPlugin(std::make_unique<Mirel::Net::LightweightDatabaseClient>()),
      m_MasterServerAddress{0, kDefaultPort}, m_LastQueryTime(NetworkWallClock())
{
    m_HostCells.resize(kHostCellCount);
    for (int i = 0; i < kHostCellCount; ++i)
    {
        m_HostCells[static_cast<size_t>(i)].columnName = kCellNames[i];
        m_HostCells[static_cast<size_t>(i)].cell.type = kCellTypes[i];
    }
}

MasterServerInterface::~MasterServerInterface()
{
    DetachPlugins();
}

// Each plugin knows the peer it is attached to; a peer that went first has detached it already.
void MasterServerInterface::DetachPlugins()
{
    if (m_HostPlugin != nullptr && m_HostPlugin->GetPeer() != nullptr)
        m_HostPlugin->GetPeer()->DetachPlugin(m_HostPlugin.get());
    if (m_QueryPlugin.GetPeer() != nullptr)
        m_QueryPlugin.GetPeer()->DetachPlugin(&m_QueryPlugin);
}

void MasterServerInterface::CleanupBeforeDestroy()
{
    // Detaching comes before the peer is released, while both sides of the link still exist. The
    // host plugin may sit on the network manager's peer, which this object does not own. The
    // destructor detaches again, which does nothing once the plugins have no peer.
    DetachPlugins();
    m_Peer.reset();
    Super::CleanupBeforeDestroy();
}

// Works on the address part in place and leaves the port alone. Callers take an address that is
// still 0 afterwards as a failure and stop.
void MasterServerInterface::ResolveMasterServer()
{
    ResolveHostAddress(m_MasterServerAddress.binaryAddress, kDefaultHost, kAlternativeHost,
                       "Cannot resolve master server address, you must be connected to the internet before using it "
                       "or set the address to something accessible to you.");
}

// Returns true only if the manager's peer is already connected to the master server, so that a row
// can go out now. False covers both failure and a connection just started. In the second case
// m_RegistrationPending is set and the acceptance handler sends the row, so callers simply return
// on false.
bool MasterServerInterface::ConnectHost()
{
    ResolveMasterServer();
    NetworkManager* manager = GetNetworkManagerPtr();
    // No address is no host: nothing is sent to the unspecified address.
    if (manager == nullptr || m_MasterServerAddress.binaryAddress == 0)
        return false;
    Peer& peer = *manager->GetPeer();
    peer.AttachPlugin(m_HostPlugin.get());
    if (peer.IsActive() && peer.GetGuidFromSystemAddress(m_MasterServerAddress) != 0)
        return true;
    const bool connecting = peer.Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, "");
    if (!connecting)
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Internal error while attempting to connect to master server\n");
        // The negative codes tell the failed step: -5 for the host connection, and from
        // QueryHostList -2 for starting the own peer and -3 for connecting it. Failures reported
        // by a packet carry the packet's message id instead.
        SendToEveryone(kOnFailedToConnectToMasterServer, -5);
    }
    MIREL_NETWORK_INFO("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
                static_cast<int>(m_MasterServerAddress.port));
    // Nothing will answer a connect that never went out: a pending registration would block every
    // later one.
    if (connecting)
        m_RegistrationPending = true;
    return false;
}

void MasterServerInterface::SendRow()
{
    Mirel::Net::DatabaseRowUpdate update;
    std::memcpy(update.protocolVersion, m_ProtocolVersion, sizeof(m_ProtocolVersion));
    update.tableName = m_GameType;
    update.mode = Mirel::Net::RowUpdateMode::kUpdateOrAdd;
    // An identifier of -1 means the server has not named a row yet. The cast turns it into
    // 4294967295, so hasRowId has to be false for it, and the update-or-add mode then lets the
    // server add a row.
    update.hasRowId = m_RowIdentifier != -1;
    update.rowId = static_cast<uint32_t>(m_RowIdentifier);
    update.cells = m_HostCells;
    m_HostPlugin->UpdateRow(update, m_MasterServerAddress);
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // A call made too early, or while a registration waits for its connection, is dropped without
    // an event or a log line. Register has no such check, so the acceptance handler calls that
    // directly.
    if (m_RegistrationPending || NetworkWallClock() - m_LastUpdateTime < kRegistrationSpacingSeconds)
        return;
    Register(gameType, gameName, comment);
}

// Checks the arguments in order and reports the first failure as event 0 (no game type), 1 (no
// game name) or 2 (no local port, so no running host). A failed check leaves the stored
// registration as it was.
void MasterServerInterface::Register(const std::string& gameType, const std::string& gameName,
                                     const std::string& comment)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Empty game type given during host registration, aborting");
        SendToEveryone(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Empty game name given during host registration, aborting");
        SendToEveryone(kOnMasterServerEvent, 1);
        return;
    }
    if (manager == nullptr || NetworkPlayer::GetLocalPort(*manager) == 0)
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "It's not possible to register a host until it is running.");
        SendToEveryone(kOnMasterServerEvent, 2);
        return;
    }
    // The arguments may be this manager's own strings (a registration resent on acceptance).
    const std::string type = gameType;
    const std::string name = gameName;
    const std::string text = comment;
    // Stored before ConnectHost because that may only start a connection. The acceptance handler
    // then calls Register again with these members, and they must already hold the new values.
    m_GameType = type;
    m_GameName = name;
    m_Comment = text;
    if (!ConnectHost())
        return;
    // The result is ignored on purpose of a registration: the row is sent even when no cell has
    // changed, for instance to a server that has just accepted a new connection.
    UpdateHostCells();
    m_LastUpdateTime = NetworkWallClock();
    const int32_t identifier = m_RowIdentifier;
    // With -1 in place, SendRow sends the row without an identifier, as a new registration. The
    // old identifier is put back afterwards and stays in use until the server's message 200 brings
    // another.
    m_RowIdentifier = -1;
    SendRow();
    m_RowIdentifier = identifier;
    MIREL_NETWORK_FULL("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
                "\"%s\"",
                manager->IsNATEnabled() ? "" : "non-", m_GameName.c_str(),
                ToInt(m_HostCells[kCellConnectedPlayers].cell.number), ToInt(m_HostCells[kCellPlayerLimit].cell.number),
                m_HostCells[kCellPasswordProtected].cell.number != 0.0 ? "password protected" : "not password protected",
                m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    // The order matters. UpdateHostCells stores the new values as it compares, so running it
    // without a connection would make an unsent change look like no change the next time. An
    // unchanged host sends nothing and keeps its old m_LastUpdateTime.
    if (!ConnectHost() || !UpdateHostCells())
        return;
    m_LastUpdateTime = NetworkWallClock();
    SendRow();
    if (m_RowIdentifier != -1)
        MIREL_NETWORK_INFO("Sent host update to master server with identifier %d", m_RowIdentifier);
    else
        MIREL_NETWORK_INFO("Sent new host update to master server");
    m_Registered = true;
}

// Gathers the host's current state, compares it with the cells last stored and rewrites them only
// on a difference. The return value says whether there is something new to send; without a network
// manager it is false.
bool MasterServerInterface::UpdateHostCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    char addresses[kInterfaceAddressSlots * kInterfaceAddressSlotSize];
    const int count = GetInterfaceAddresses(addresses);
    if (count == 0)
        LogFormatted(kLogError, __FILE__, __LINE__, "Could not retrieve internal IP address. Host registration failed.");
    const size_t ipSize = static_cast<size_t>(count) * kInterfaceAddressSlotSize;
    // A host that is not dedicated plays too and is counted in both numbers. With 3 connected
    // players and 7 allowed connections, the row says 4 of 8; a dedicated server says 3 of 7.
    const int own = m_DedicatedServer ? 0 : 1;
    const double nat = manager->IsNATEnabled() ? 1.0 : 0.0;
    const double players = static_cast<double>(manager->GetPlayerCount() + own);
    const double limit = static_cast<double>(static_cast<int>(manager->GetPeer()->GetMaximumIncomingConnections()) + own);
    const double password = manager->IsPasswordProtected() ? 1.0 : 0.0;
    const double port = static_cast<double>(NetworkPlayer::GetLocalPort(*manager));
    const auto& cells = m_HostCells;
    const DatabaseCell& ip = cells[kCellIPAddress].cell;
    // The size checks stand before memcmp and end the condition early, so bytes are compared only
    // when both sides are non-empty and equally long. The isEmpty tests tell a cell that was never
    // filled from one holding an empty text: the first registration with an empty comment still
    // counts as a change.
    const bool changed = cells[kCellNAT].cell.number != nat || cells[kCellGameName].cell.isEmpty ||
                         cells[kCellGameName].cell.bytes != m_GameName || ip.bytes.size() != ipSize ||
                         ip.bytes.empty() || cells[kCellConnectedPlayers].cell.number != players ||
                         cells[kCellPlayerLimit].cell.number != limit ||
                         cells[kCellPasswordProtected].cell.number != password ||
                         std::memcmp(ip.bytes.data(), addresses, std::min(ipSize, ip.bytes.size())) != 0 ||
                         cells[kCellPort].cell.number != port || cells[kCellComment].cell.isEmpty ||
                         cells[kCellComment].cell.bytes != m_Comment;
    if (!changed)
        return false;
    for (DatabaseCellUpdate& cell : m_HostCells)
        cell.cell.Clear();
    m_HostCells[kCellNAT].cell.SetNumber(nat);
    m_HostCells[kCellGameName].cell.SetString(m_GameName);
    m_HostCells[kCellConnectedPlayers].cell.SetNumber(players);
    m_HostCells[kCellPlayerLimit].cell.SetNumber(limit);
    m_HostCells[kCellPasswordProtected].cell.SetNumber(password);
    m_HostCells[kCellIPAddress].cell.SetBinary(addresses, ipSize);
    m_HostCells[kCellPort].cell.SetNumber(port);
    m_HostCells[kCellComment].cell.SetString(m_Comment);
    return true;
}

// The row is removed at the server only if the manager's peer is connected to it. The local
// registration is forgotten in either case, which also stops the periodic updates.
void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetPeer()->GetGuidFromSystemAddress(m_MasterServerAddress) != 0)
    {
        Peer& peer = *manager->GetPeer();
        peer.AttachPlugin(m_HostPlugin.get());
        // The removal names its row by table and identifier, so it has to be built before the
        // fields below are cleared.
        Mirel::Net::DatabaseRowRemoval removal;
        removal.tableName = m_GameType;
        removal.rowId = static_cast<uint32_t>(m_RowIdentifier);
        m_HostPlugin->RemoveRow(removal, m_MasterServerAddress);
        if (manager->IsServer())
            peer.DetachPlugin(m_HostPlugin.get());
    }
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Even a call that is turned away below counts as use and puts off the idle close in
    // ManagerHookB.
    m_LastQueryTime = NetworkWallClock();
    // While a query waits for its connection, further calls change nothing: the waiting query
    // keeps its own game type, even if this call names another.
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveMasterServer();
    if (m_MasterServerAddress.binaryAddress == 0)
        return;
    // An open connection to this server is used at once, with no pending mark. The reply arrives
    // later as a packet and is read by ReadHostList.
    if (m_Peer->IsActive() && m_Peer->GetGuidFromSystemAddress(m_MasterServerAddress) != 0)
    {
        Mirel::Net::DatabaseQuery query;
        std::memcpy(query.protocolVersion, m_ProtocolVersion, sizeof(m_ProtocolVersion));
        query.tableName = m_GameType;
        m_QueryPlugin.QueryTable(query, m_MasterServerAddress);
        return;
    }
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, m_QueryBindAddress))
    {
        SendToEveryone(kOnFailedToConnectToMasterServer, -2);
        return;
    }
    m_Peer->AttachPlugin(&m_QueryPlugin);
    // The own peer is started for a single connection. One that exists here leads to some other
    // address, since a connection to the current server was handled above, so the query stops.
    if (m_Peer->GetConnectionCount() >= 1)
    {
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "Internal error while connecting to master server. Too many connected peers.");
        return;
    }
    if (!m_Peer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, ""))
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Internal error while attempting to connect to master server.");
        SendToEveryone(kOnFailedToConnectToMasterServer, -3);
        // Nothing will answer a connect that never went out: a pending mark would block every
        // later query.
        return;
    }
    // The query itself is not sent yet; the acceptance handler clears this mark and asks again
    // over the finished connection.
    m_QueryPending = true;
}

void MasterServerInterface::CloseQueryConnection()
{
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryPlugin);
}

// Returns the manager to its starting state: no hosts, no registration, no pending work and
// default settings. The address goes back to 0 as well, so a server set earlier or given by a
// redirect is dropped and the next use resolves the default again.
void MasterServerInterface::ManagerHookA()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    m_RowIdentifier = -1;
    m_Registered = false;
    m_MasterServerAddress = SystemAddress{0, kDefaultPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = false;
    m_QueryPending = false;
    m_UpdateRate = kDefaultUpdateRate;
    m_DedicatedServer = false;
}

void MasterServerInterface::ManagerHookB()
{
    if (m_Peer == nullptr)
        return;
    // An update rate below 1 turns periodic updates off. Since m_LastUpdateTime moves only when a
    // row goes out, an unchanged host is compared again on each call once the interval has passed,
    // and a later change is then sent without waiting for another interval.
    const double now = NetworkWallClock();
    if (m_UpdateRate >= 1 && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_RegistrationPending)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // Only a connection used for nothing but queries is closed for idleness; a registered host, or
    // one waiting to register, keeps it.
    if (!m_Registered && !m_RegistrationPending && now - m_LastQueryTime > kIdleQueryCloseSeconds)
        m_Peer->Shutdown(50);
    // The peer is checked before each packet because handling one can shut it down, as a redirect
    // does through CloseQueryConnection.
    while (m_Peer->IsActive())
    {
        PacketPtr packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        // The own peer talks to the master server alone; a datagram may come from anyone.
        if (packet->datagram)
            continue;
        HandleMasterServerPacket(*packet);
    }
}

void MasterServerInterface::HandleMasterServerPacket(Packet& packet)
{
    const std::string sender = packet.systemAddress.ToString();
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool server = manager != nullptr && manager->IsServer();
    const uint8_t id = packet.data[0];
    switch (id)
    {
        case Mirel::Net::kIdConnectionAccepted:
            MIREL_NETWORK_INFO("Connected to master server at %s", sender.c_str());
            if (m_RegistrationPending)
            {
                // The row waited for this connection: the spacing of registrations is for callers,
                // and a row lost to it after a redirect or a reconnection would never come back.
                m_RegistrationPending = false;
                // The mark is cleared before this call, not after it: Register can set it again
                // through ConnectHost if the manager's peer turns out not to be connected, and
                // that new mark must last.
                Register(m_GameType, m_GameName, m_Comment);
            }
            if (m_QueryPending)
            {
                m_QueryPending = false;
                RequeryHostList();
            }
            break;
        case Mirel::Net::kIdConnectionAttemptFailed:
            LogFormatted(kLogError, __FILE__, __LINE__, "Failed to connect to master server at %s", sender.c_str());
            SendToEveryone(kOnFailedToConnectToMasterServer, id);
            m_RegistrationPending = false;
            m_Registered = false;
            // The query connection failed too: a later query starts a new one.
            m_QueryPending = false;
            break;
        case Mirel::Net::kIdAlreadyConnected:
            MIREL_NETWORK_ERROR("Already connected to the master server, the server probably hasn't cleaned up because of an "
                         "abrupt disconnection.");
            SendToEveryone(kOnFailedToConnectToMasterServer, id);
            m_QueryPending = false;
            break;
        case Mirel::Net::kIdDisconnectionNotification:
            MIREL_NETWORK_INFO("Disconnected from master server");
            SendToEveryone(kOnDisconnectedFromMasterServer, id);
            m_QueryPending = false;
            break;
        case Mirel::Net::kIdConnectionLost:
            if (server)
            {
                MIREL_NETWORK_INFO("Lost connection to master server, reconnecting and resending host info");
                // Both marks are reset before the update, so that ConnectHost alone decides what
                // is pending. It normally only starts the new connection here, and the row follows
                // on acceptance.
                m_RegistrationPending = false;
                m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                LogFormatted(kLogError, __FILE__, __LINE__, "Connection with master server lost");
                SendToEveryone(kOnDisconnectedFromMasterServer, id);
                m_QueryPending = false;
            }
            break;
        case Mirel::Net::kIdConnectionBanned:
            LogFormatted(kLogError, __FILE__, __LINE__, "Temporarily banned from the master server");
            SendToEveryone(kOnFailedToConnectToMasterServer, id);
            break;
        case Mirel::Net::kIdDatabaseQueryReply: ReadHostList(packet); break;
        case Mirel::Net::kIdDatabaseUnknownTable: LogFormatted(kLogError, __FILE__, __LINE__, "Unkown game type"); break;
        case Mirel::Net::kIdDatabaseIncorrectPassword:
            LogFormatted(kLogError, __FILE__, __LINE__, "Incorrect master server password");
            break;
        case 200:
        {
            // One id byte and a 32-bit identifier. The identifier is kept so that later updates
            // and the removal name this same row.
            BitStream stream(packet.data.data(), packet.data.size());
            uint8_t skipped = 0;
            uint32_t identifier = 0;
            if (!stream.ReadUInt8(skipped) || !stream.ReadUInt32(identifier))
            {
                MIREL_NETWORK_ERROR("Unknown message from master server (%s) %d", sender.c_str(), id);
                break;
            }
            MIREL_NETWORK_INFO("Received identifier %u from master server", identifier);
            SendToEveryone(kOnMasterServerEvent, 3);
            m_RowIdentifier = static_cast<int32_t>(identifier);
            break;
        }
        case 201: Redirect(packet); break;
        case 202:
        {
            BitStream stream(packet.data.data(), packet.data.size());
            uint8_t skipped = 0;
            uint32_t length = 0;
            // The text is bounded by what came, whatever length the message claims.
            if (!stream.ReadUInt8(skipped) || !stream.ReadUInt32(length) || length < 1 ||
                length > packet.data.size() - 5)
                break;
            // The text starts after the id byte and the four length bytes. Both reads have
            // succeeded by now, so the packet holds at least 5 bytes and the subtraction above
            // cannot wrap: a packet of 15 bytes allows a text of up to 10.
            const std::string text(reinterpret_cast<const char*>(packet.data.data() + 5), length);
            LogFormatted(kLogLog, __FILE__, __LINE__, "Message from master server: %s", text.c_str());
            break;
        }
        default: MIREL_NETWORK_ERROR("Unknown message from master server (%s) %d", sender.c_str(), id); break;
    }
}

void MasterServerInterface::ReadHostList(Packet& packet)
{
    MIREL_NETWORK_INFO("Incoming host list query response from master server.");
    // The old list goes before anything is read, so a reply that cannot be read leaves no stale
    // hosts behind. After a failed read, the rows that did reach the table are still examined one
    // by one.
    m_HostList.clear();
    BitStream stream(packet.data.data() + 1, packet.data.size() - 1);
    Mirel::Net::DatabaseTable table;
    if (!Mirel::Net::ReadDatabaseTable(stream, table))
        LogFormatted(kLogError, __FILE__, __LINE__, "Received malformed data in the host list from the master server\n");
    for (const Mirel::Net::DatabaseRow& row : table.rows)
    {
        const std::vector<DatabaseCell>& cells = row.cells;
        // A host needs a name, at least some address bytes, a port other than 0 and a GUID; a row
        // lacking one of them is skipped and the rest are kept. The size test comes first and
        // covers the direct cell accesses further down.
        if (cells.size() < kReplyCellCount || !HasValue(cells, kReplyGameName, CellType::kString) ||
            !HasValue(cells, kReplyIPAddress, CellType::kBinary) || cells[kReplyIPAddress].bytes.empty() ||
            !HasValue(cells, kReplyPort, CellType::kNumeric) || cells[kReplyPort].number == 0.0 ||
            !HasValue(cells, kReplyGUID, CellType::kString))
        {
            LogFormatted(kLogError, __FILE__, __LINE__, "Received malformed data in the host list from the master server\n");
            continue;
        }
        // NAT, the player counts and the password flag are optional: a missing cell or one of the
        // wrong type reads as 0.
        const auto number = [&cells](size_t index)
        { return HasValue(cells, index, CellType::kNumeric) ? ToInt(cells[index].number) : 0; };
        HostData host;
        host.useNat = number(kReplyNAT);
        // The game type is taken from the last query, not from the row.
        host.gameType = m_GameType;
        host.gameName = cells[kReplyGameName].bytes;
        host.connectedPlayers = number(kReplyConnectedPlayers);
        host.playerLimit = number(kReplyPlayerLimit);
        host.passwordProtected = number(kReplyPasswordProtected) != 0;
        const std::string& ip = cells[kReplyIPAddress].bytes;
        // The addresses come as fixed-size slots, so a length that is no multiple of the slot size
        // cannot be divided up. Such a host stays in the list, but with no addresses.
        if (ip.size() % kInterfaceAddressSlotSize != 0)
        {
            LogFormatted(kLogError, __FILE__, __LINE__, "Malformed data inside IP information packet. Size was %f",
                         static_cast<double>(ip.size()));
        }
        else
        {
            for (size_t slot = 0; slot < ip.size() / kInterfaceAddressSlotSize; ++slot)
            {
                const char* text = ip.data() + slot * kInterfaceAddressSlotSize;
                // A text may fill its slot without a terminating zero, so the length is bounded by
                // the slot. The first empty slot ends the list.
                const size_t length = strnlen(text, kInterfaceAddressSlotSize);
                if (length == 0)
                    break;
                host.IP.emplace_back(text, length);
            }
        }
        host.port = ToInt(cells[kReplyPort].number);
        if (HasValue(cells, kReplyComment, CellType::kString))
            host.comment = cells[kReplyComment].bytes;
        host.guid = cells[kReplyGUID].bytes;
        m_HostList.push_back(std::move(host));
    }
    // Sent for an empty or partly unreadable reply too, so scripts waiting for a list learn that
    // the answer has come.
    SendToEveryone(kOnMasterServerEvent, 4);
}

void MasterServerInterface::Redirect(Packet& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    uint8_t skipped = 0;
    SystemAddress masterServer;
    SystemAddress facilitator;
    if (!stream.ReadUInt8(skipped) || !stream.ReadAddress(masterServer) || !stream.ReadAddress(facilitator))
    {
        MIREL_NETWORK_ERROR("Unknown message from master server (%s) %d", packet.systemAddress.ToString().c_str(), 201);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    // Kept because the member is overwritten below, while the old address is still needed for the
    // manager's record and for closing the old connection.
    const SystemAddress previous = m_MasterServerAddress;
    if (manager != nullptr)
    {
        manager->SetFacilitatorAddress(facilitator);
        manager->SetPreviousMasterServerAddress(previous);
    }
    m_MasterServerAddress = masterServer;
    // These marks belonged to the old server. SendHostUpdate sets the pending one again through
    // ConnectHost when it starts connecting to the new address.
    m_RegistrationPending = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer()->CloseConnection(previous, true);
        MIREL_NETWORK_INFO("Redirecting master server host updates to %s", masterServer.ToString().c_str());
        MIREL_NETWORK_INFO("Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
        return;
    }
    MIREL_NETWORK_INFO("Redirecting master server host list queries to %s", masterServer.ToString().c_str());
    MIREL_NETWORK_INFO("Changing facilitator location to %s", facilitator.ToString().c_str());
    // The old connection has to go first: QueryHostList gives up when the own peer is still
    // connected to a different address.
    CloseQueryConnection();
    RequeryHostList();
}
