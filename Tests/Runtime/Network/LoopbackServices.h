/*
 * Each service owns a network peer that is started in the base constructor, and the test drives it
 * by calling the base class's frame step. That step drains the received packets and passes them
 * one by one to the subclass, which switches on the first byte, the message id, and answers
 * through the shared send helpers. Nothing runs on a thread here, so a service reacts only when
 * the test gives it a frame. State such as connected peers, client-to-server routes and host
 * tables lives in the service object, mostly public so that a test can set it up or inspect it.
 */
#pragma once

#include "Platform/Net/LightweightDatabase.h"
#include "Platform/Net/NatPunchthrough.h"
#include "Platform/Net/Peer.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Small stand-ins of the outside services the networking reaches, each on its own peer on
// 127.0.0.1 (a port the system chose), serviced by the test once per frame: a NAT facilitator,
// a connection tester, a relay proxy and a master server. They speak their side of each protocol
// and no more. Test-only.

namespace LoopbackServices
{
using Mirel::Net::BitStream;
using Mirel::Net::Guid;
using Mirel::Net::Packet;
using Mirel::Net::PacketPtr;
using Mirel::Net::Peer;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::SystemAddress;

class Service
{
public:
    Service()
    {
        // The limit on incoming connections matches the 16 given to Startup, so every slot may be
        // filled from outside.
        m_Peer.SetMaximumIncomingConnections(16);
        m_Peer.Startup(16, 0, "127.0.0.1");
    }
    virtual ~Service() = default;

    // The port is read back from the running peer, because Startup was given port 0 and the real
    // number exists only after binding.
    SystemAddress GetAddress() const
    {
        SystemAddress address;
        address.FromString("127.0.0.1");
        address.port = m_Peer.GetBoundAddress().port;
        return address;
    }
    Peer& GetPeer() { return m_Peer; }

    // Takes packets until Receive returns null, so one call clears the whole backlog. Each
    // PacketPtr ends with its pass of the loop: a Handle that needs packet data later has to copy
    // it.
    void Frame()
    {
        while (PacketPtr packet = m_Peer.Receive())
            Handle(*packet);
    }

    // Both overloads use reliable ordered delivery on the same channel 0, so answers sent one
    // after the other to an address arrive in that order.
    bool Send(const SystemAddress& to, const std::vector<uint8_t>& bytes)
    {
        return m_Peer.Send(bytes.data(), bytes.size(), Priority::kHigh, Reliability::kReliableOrdered, 0, to, false);
    }
    bool Send(const SystemAddress& to, const BitStream& stream)
    {
        return m_Peer.Send(stream, Priority::kHigh, Reliability::kReliableOrdered, 0, to, false);
    }

protected:
    // Connection events arrive here as ordinary packets too, told apart from protocol messages by
    // their first byte.
    virtual void Handle(Packet& packet) = 0;

    Peer m_Peer;
};

// Knows its connected peers by GUID and offers each side of a punch-through the other's address.
class Facilitator : public Service
{
public:
    // Filled and emptied by connection events alone. A GUID that connects again replaces its old
    // address.
    std::map<Guid, SystemAddress> connected;

protected:
    void Handle(Packet& packet) override
    {
        switch (packet.data[0])
        {
            case Mirel::Net::kIdNewIncomingConnection: connected[packet.guid] = packet.systemAddress; break;
            case Mirel::Net::kIdDisconnectionNotification:
            case Mirel::Net::kIdConnectionLost: connected.erase(packet.guid); break;
            case Mirel::Net::kIdNatPunchthroughRequest:
            {
                // Skips the id byte, so the stream begins at the target's GUID. A request too
                // short to hold one gets no answer.
                BitStream stream(packet.data.data() + 1, packet.data.size() - 1);
                Guid target = 0;
                if (!stream.ReadUInt64(target))
                    return;
                const auto it = connected.find(target);
                if (it == connected.end())
                {
                    BitStream answer;
                    // The GUID asked for is echoed, which lets the requester match the failure to
                    // its request.
                    answer.WriteUInt8(Mirel::Net::kIdNatTargetNotConnected);
                    answer.WriteUInt64(target);
                    Send(packet.systemAddress, answer);
                    return;
                }
                // Raised once per request and written into both offers, so the two sides share a
                // session number. If A asks for B first, A gets B's GUID and address with true and
                // session 1, and B gets A's with false and session 1.
                ++m_Session;
                BitStream toRequester;
                Mirel::Net::WriteNatRouteOffer(toRequester, {target, it->second, true, m_Session});
                Send(packet.systemAddress, toRequester);
                BitStream toTarget;
                Mirel::Net::WriteNatRouteOffer(toTarget, {packet.guid, packet.systemAddress, false, m_Session});
                Send(it->second, toTarget);
                break;
            }
            default: break;
        }
    }

private:
    uint32_t m_Session = 0;
};

// Answers a NAT-type request with its configured type, and a port test by connecting back or
// with 254; a silent one answers nothing.
class ConnectionTester : public Service
{
public:
    uint8_t natType = 0;
    bool connectBack = false;
    // Packets are still received and dropped while this is set, so clearing it later does not
    // release old requests.
    bool silent = false;

protected:
    void Handle(Packet& packet) override
    {
        if (silent)
            return;
        if (packet.data[0] == Mirel::Net::NatTypeDetectionClient::kIdNatTypeDetectionRequest)
        {
            Send(packet.systemAddress, std::vector<uint8_t>{kNetworkMessageTesterNatType, natType});
        }
        else if (packet.data[0] == kNetworkMessagePortTestRequest)
        {
            BitStream stream(packet.data.data() + 1, packet.data.size() - 1);
            uint32_t port = 0;
            if (!stream.ReadUInt32(port))
                return;
            // The incoming connection is itself the answer in the first case: no message goes back
            // over the requester's own connection.
            if (connectBack)
                m_Peer.Connect("127.0.0.1", static_cast<uint16_t>(port), "");
            else
                Send(packet.systemAddress, std::vector<uint8_t>{kNetworkMessageTesterDone});
        }
    }
};

// Relays between servers that asked for a relay port and the clients that join them through it.
class Proxy : public Service
{
public:
    static constexpr uint32_t kVersion = 7;
    // Only reported in the answer to an init message; the proxy opens no socket on it.
    uint16_t relayPort = 4242;
    // Keyed by the client's address as the proxy sees it. An entry is made by the client's init
    // request and removed when that client's connection ends.
    std::map<SystemAddress, SystemAddress> clientToServer;

    // A relayed message as the proxy hands it to a server: 135, the client, the inner bytes.
    bool Relay(const SystemAddress& server, const SystemAddress& client, const std::vector<uint8_t>& inner)
    {
        BitStream stream;
        WriteRelayHeader(stream, kNetworkMessageProxyRelayedMessage, client);
        stream.WriteBytes(inner.data(), inner.size());
        return Send(server, stream);
    }

protected:
    void Handle(Packet& packet) override
    {
        const SystemAddress& from = packet.systemAddress;
        const uint8_t id = packet.data[0];
        // These events concern the proxy's own connections and must not fall through to the
        // relaying at the end.
        if (id == Mirel::Net::kIdNewIncomingConnection || id == Mirel::Net::kIdConnectionAccepted)
            return;
        if (id == kNetworkMessageProxyInit)
        {
            BitStream answer;
            answer.WriteUInt8(kNetworkMessageProxyInit);
            answer.WriteUInt32(kVersion);
            answer.WriteUInt16(relayPort);
            Send(from, answer);
            return;
        }
        if (id == kNetworkMessageProxyRelayHeader)
        {
            // The stream starts at the id, which ReadRelayHeader returns in header.
            BitStream stream(packet.data.data(), packet.data.size());
            uint8_t header = 0;
            SystemAddress client;
            // The relay header takes 7 bytes, so a message needs at least one more to carry
            // anything. Of a 10-byte message, the client gets the last 3 bytes with no trace of
            // the relay.
            if (packet.data.size() > 7 && ReadRelayHeader(stream, header, client))
                Send(client, std::vector<uint8_t>(packet.data.begin() + 7, packet.data.end()));
            return;
        }
        if (id == kNetworkMessageProxyClientInitRequest)
        {
            BitStream stream(packet.data.data(), packet.data.size());
            ProxyClientInitRequest request;
            if (!ReadProxyClientInitRequest(stream, request))
                return;
            // The route is stored before anything is relayed; later messages from this address are
            // forwarded by it.
            clientToServer[from] = request.server;
            BitStream init;
            init.WriteUInt8(kNetworkMessageClientInitRequest);
            init.WriteUInt32(kVersion);
            init.WriteUInt32(kNetworkProtocolVersion);
            // The server receives a join request built here, wrapped with the client's address,
            // rather than the client's own request bytes.
            Relay(request.server, from, std::vector<uint8_t>(init.GetData(), init.GetData() + init.GetNumberOfBytesUsed()));
            return;
        }
        // From here on only clients with a route count; anything else from a server or an unknown
        // peer is dropped.
        const auto it = clientToServer.find(from);
        if (it == clientToServer.end())
            return;
        if (id == Mirel::Net::kIdDisconnectionNotification || id == Mirel::Net::kIdConnectionLost)
        {
            // A lost connection is reported to the server as a plain disconnection. The relay
            // comes before the erase, which invalidates the iterator holding the server's address.
            Relay(it->second, from, {Mirel::Net::kIdDisconnectionNotification});
            clientToServer.erase(it);
            return;
        }
        // A wrapped client message loses its one-byte wrapper, while other ids are forwarded
        // whole: wrapper, 5, 6 becomes 5, 6, but 9, 1 stays 9, 1.
        const size_t skip = id == kNetworkMessageProxyClientMessage ? 1 : 0;
        Relay(it->second, from, std::vector<uint8_t>(packet.data.begin() + static_cast<long>(skip), packet.data.end()));
    }
};

// Keeps host rows per table: the database's four leading columns, the row's cells by name and the
// host's GUID; answers a row added with its identifier (200).
class MasterServer : public Service
{
public:
    // Counts only updates that could be decoded, whether they added a row or changed one.
    int updates = 0;
    int queries = 0;
    Mirel::Net::DatabaseRowUpdate lastUpdate;
    std::map<std::string, Mirel::Net::DatabaseTable> tables;

protected:
    void Handle(Packet& packet) override
    {
        BitStream stream(packet.data.data(), packet.data.size());
        switch (packet.data[0])
        {
            case Mirel::Net::kIdDatabaseUpdateRow:
            {
                Mirel::Net::DatabaseRowUpdate update;
                if (!ReadDatabaseRowUpdate(stream, update))
                    return;
                ++updates;
                lastUpdate = update;
                Mirel::Net::DatabaseTable& table = TableFor(update);
                Mirel::Net::DatabaseRow* row = nullptr;
                // Without a row id nothing matches and row stays null, so the update adds a row.
                // An id not found in this table does the same, and the row gets a fresh id instead
                // of the one sent.
                for (Mirel::Net::DatabaseRow& existing : table.rows)
                    row = update.hasRowId && existing.rowId == update.rowId ? &existing : row;
                if (row == nullptr)
                {
                    table.rows.emplace_back();
                    row = &table.rows.back();
                    row->rowId = ++m_NextRow;
                    // One cell per column must exist before the loop below writes by column index.
                    row->cells.resize(table.columns.size());
                    BitStream answer;
                    answer.WriteUInt8(200);
                    answer.WriteUInt32(row->rowId);
                    Send(packet.systemAddress, answer);
                }
                for (const Mirel::Net::DatabaseCellUpdate& cell : update.cells)
                {
                    // Cells are placed by column name, so their order in the update does not
                    // matter, and a name the table lacks is ignored.
                    for (size_t i = 0; i < table.columns.size(); ++i)
                        if (table.columns[i].name == cell.columnName)
                            row->cells[i] = cell.cell;
                }
                // A 64-bit number has at most 20 digits, so 32 characters hold it with its
                // terminator.
                char guid[32];
                std::snprintf(guid, sizeof(guid), "%llu", static_cast<unsigned long long>(packet.guid));
                // TableFor puts the GUID column last, which is why the last cell is the right one.
                // It is rewritten on every update with the sender's GUID.
                row->cells.back().SetString(guid);
                break;
            }
            case Mirel::Net::kIdDatabaseQueryTable:
            {
                Mirel::Net::DatabaseQuery query;
                if (!ReadDatabaseQuery(stream, query))
                    return;
                ++queries;
                const auto it = tables.find(query.tableName);
                if (it == tables.end())
                {
                    Send(packet.systemAddress, std::vector<uint8_t>{Mirel::Net::kIdDatabaseUnknownTable});
                    return;
                }
                BitStream reply;
                reply.WriteUInt8(Mirel::Net::kIdDatabaseQueryReply);
                // Only the table name of the query is used; the reply carries the entire table.
                WriteDatabaseTable(reply, it->second);
                Send(packet.systemAddress, reply);
                break;
            }
            case Mirel::Net::kIdDatabaseRemoveRow:
            {
                Mirel::Net::DatabaseRowRemoval removal;
                if (!ReadDatabaseRowRemoval(stream, removal))
                    return;
                auto& rows = tables[removal.tableName].rows;
                for (auto it = rows.begin(); it != rows.end(); ++it)
                {
                    if (it->rowId == removal.rowId)
                    {
                        // Erasing invalidates the iterator, so the loop has to stop here.
                        rows.erase(it);
                        break;
                    }
                }
                break;
            }
            default: break;
        }
    }

private:
    // The first update to a table fixes its columns: four leading ones, one per cell sent, then
    // the GUID. An update with 2 cells gives 7 columns, its values at indexes 4 and 5 and the GUID
    // at 6. Later updates find columns present and leave them alone.
    Mirel::Net::DatabaseTable& TableFor(const Mirel::Net::DatabaseRowUpdate& update)
    {
        Mirel::Net::DatabaseTable& table = tables[update.tableName];
        if (table.columns.empty())
        {
            using Mirel::Net::CellType;
            table.columns = {{"__Address", CellType::kString}, {"__Guid", CellType::kString},
                             {"__Created", CellType::kNumeric}, {"__Updated", CellType::kNumeric}};
            for (const Mirel::Net::DatabaseCellUpdate& cell : update.cells)
                table.columns.push_back({cell.columnName, cell.cell.type});
            table.columns.push_back({"GUID", CellType::kString});
        }
        return table;
    }

    // Shared by all tables and raised before use, so row ids start at 1 and do not repeat between
    // tables.
    uint32_t m_NextRow = 0;
};
} // namespace LoopbackServices
