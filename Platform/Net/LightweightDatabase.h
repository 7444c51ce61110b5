#pragma once

#include "Platform/Net/Peer.h"

#include <cstdint>
#include <string>
#include <vector>

// A small remote database of tables made of typed columns and rows, as a client asks it: query a
// table, update or add a row, remove a row. Requests travel over the peer's connection to the
// database; the answers pass to the owner: 78 with the table (the serialized form below), 79 when
// there is no such table, 80 when the password is wrong. Every count and size a reader takes from
// the wire is bounded by the bytes that remain before anything is sized by it, and a table's by
// the caps below. Main thread.
//
// Strings: a 16-bit length and the bytes. A cell: a presence byte, then by the column's type a
// 64-bit double, a string, or a 32-bit size and that many bytes. A table: a 32-bit column count,
// each column's name and type byte, a 32-bit row count, each row's 32-bit id and one cell per
// column.

namespace Mirel::Net
{
enum DatabaseMessage : uint8_t
{
    kIdDatabaseQueryTable = 75,
    kIdDatabaseUpdateRow = 76,
    kIdDatabaseRemoveRow = 77,
    kIdDatabaseQueryReply = 78,
    kIdDatabaseUnknownTable = 79,
    kIdDatabaseIncorrectPassword = 80,
};

enum class CellType : uint8_t
{
    kNumeric = 0,
    kString = 1,
    kBinary = 2,
};

struct DatabaseCell
{
    bool isEmpty = true;
    CellType type = CellType::kNumeric;
    double number = 0.0;
    // The text of a string cell, the bytes of a binary one.
    std::string bytes;

    void Clear();
    void SetNumber(double value);
    void SetString(const std::string& text);
    void SetBinary(const void* data, size_t size);
};

struct DatabaseColumn
{
    std::string name;
    CellType type = CellType::kNumeric;
};

struct DatabaseRow
{
    uint32_t rowId = 0;
    std::vector<DatabaseCell> cells;
};

struct DatabaseTable
{
    std::vector<DatabaseColumn> columns;
    std::vector<DatabaseRow> rows;
};

// A cell of a row update: the column it is for and its value.
struct DatabaseCellUpdate
{
    std::string columnName;
    DatabaseCell cell;
};

struct DatabaseQuery
{
    uint8_t protocolVersion[3] = {0, 0, 0};
    std::string tableName;
    std::string password;
};

enum class RowUpdateMode : uint8_t
{
    kUpdateExisting = 0,
    kUpdateOrAdd = 1,
    kAddNew = 2,
};

struct DatabaseRowUpdate
{
    uint8_t protocolVersion[3] = {0, 0, 0};
    std::string tableName;
    std::string password;
    RowUpdateMode mode = RowUpdateMode::kUpdateOrAdd;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};

struct DatabaseRowRemoval
{
    std::string tableName;
    std::string password;
    uint32_t rowId = 0;
};

// The most a table read from the wire may hold: columns, and rows times columns (a row without
// columns counts as one). A host list has about a dozen columns, so this is thousands of hosts.
constexpr uint32_t kMaximumDatabaseColumns = 256;
constexpr uint64_t kMaximumDatabaseCells = 65536;

void WriteDatabaseTable(BitStream& stream, const DatabaseTable& table);
bool ReadDatabaseTable(BitStream& stream, DatabaseTable& table);
// The requests, from their id on.
void WriteDatabaseQuery(BitStream& stream, const DatabaseQuery& query);
bool ReadDatabaseQuery(BitStream& stream, DatabaseQuery& query);
void WriteDatabaseRowUpdate(BitStream& stream, const DatabaseRowUpdate& update);
bool ReadDatabaseRowUpdate(BitStream& stream, DatabaseRowUpdate& update);
void WriteDatabaseRowRemoval(BitStream& stream, const DatabaseRowRemoval& removal);
bool ReadDatabaseRowRemoval(BitStream& stream, DatabaseRowRemoval& removal);

class LightweightDatabaseClient : public PeerPlugin
{
public:
    // False when the plugin is not attached or the peer cannot send to the address.
    bool QueryTable(const DatabaseQuery& query, const SystemAddress& database);
    bool UpdateRow(const DatabaseRowUpdate& update, const SystemAddress& database);
    bool RemoveRow(const DatabaseRowRemoval& removal, const SystemAddress& database);
    Peer* GetPeer() const { return m_Peer; }

    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer&) override { m_Peer = nullptr; }
    bool OnReceive(Peer&, Packet&) override { return false; }

private:
    bool SendRequest(const BitStream& stream, const SystemAddress& database);

    Peer* m_Peer = nullptr;
};
} // namespace Mirel::Net
