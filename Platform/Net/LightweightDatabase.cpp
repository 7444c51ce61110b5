/*
 * Turns database tables, queries, row updates and row removals into bit stream messages and back,
 * and sends the three request kinds to a database through a peer. Small helpers for strings,
 * types, cells and the shared request head do the field work, and each Write function has a Read
 * function that must take the same fields in the same order. Counts and lengths from the wire are
 * checked against the bytes still unread before memory is sized by them. The message readers build
 * a local result and move it out at the end, so a failure leaves the caller's object as it was,
 * though the stream's read position may have advanced.
 */
#include "Platform/Net/LightweightDatabase.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Mirel::Net
{
namespace
{
// The length prefix is 16 bits wide, so longer text is cut to its first 65535 bytes and the prefix
// states the cut length. Embedded zero bytes are kept.
void WriteString(BitStream& stream, const std::string& text)
{
    const size_t length = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    stream.WriteUInt16(static_cast<uint16_t>(length));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
}

bool ReadString(BitStream& stream, std::string& text)
{
    uint16_t length = 0;
    // Refuses a length the stream cannot supply before the string is allocated: a stated 500 with
    // 10 bytes left fails here.
    if (!stream.ReadUInt16(length) || length > stream.GetNumberOfUnreadBits() / 8)
        return false;
    std::string read(length, '\0');
    if (length > 0 && !stream.ReadBytes(reinterpret_cast<uint8_t*>(read.data()), length))
        return false;
    text = std::move(read);
    return true;
}

// Relies on kBinary being the highest cell type. A type added after it would be refused until this
// bound is moved.
bool ReadType(BitStream& stream, CellType& type)
{
    uint8_t value = 0;
    if (!stream.ReadUInt8(value) || value > static_cast<uint8_t>(CellType::kBinary))
        return false;
    type = static_cast<CellType>(value);
    return true;
}

void WriteCell(BitStream& stream, const DatabaseCell& cell)
{
    // A presence byte comes first, and an empty cell ends there. A numeric cell therefore takes
    // nine bytes and an empty one takes one.
    stream.WriteUInt8(cell.isEmpty ? 0 : 1);
    if (cell.isEmpty)
        return;
    switch (cell.type)
    {
        case CellType::kNumeric:
        {
            uint64_t bits = 0;
            static_assert(sizeof(bits) == sizeof(cell.number));
            std::memcpy(&bits, &cell.number, sizeof(bits));
            stream.WriteUInt64(bits);
            break;
        }
        case CellType::kString: WriteString(stream, cell.bytes); break;
        case CellType::kBinary:
            // Binary data has a 32-bit size where a string has 16 bits, so it is not cut at 65535
            // bytes.
            stream.WriteUInt32(static_cast<uint32_t>(cell.bytes.size()));
            stream.WriteBytes(reinterpret_cast<const uint8_t*>(cell.bytes.data()), cell.bytes.size());
            break;
    }
}

// The type comes from the cell's column.
bool ReadCell(BitStream& stream, CellType type, DatabaseCell& cell)
{
    uint8_t present = 0;
    if (!stream.ReadUInt8(present))
        return false;
    DatabaseCell read;
    // The type is set for an empty cell too, so the cell still matches its column when the table
    // is written again.
    read.type = type;
    read.isEmpty = present == 0;
    if (!read.isEmpty)
    {
        switch (type)
        {
            case CellType::kNumeric:
            {
                uint64_t bits = 0;
                if (!stream.ReadUInt64(bits))
                    return false;
                std::memcpy(&read.number, &bits, sizeof(bits));
                break;
            }
            case CellType::kString:
                if (!ReadString(stream, read.bytes))
                    return false;
                break;
            case CellType::kBinary:
            {
                uint32_t size = 0;
                // The size is compared in whole bytes, so a few leftover bits do not count as room
                // for another byte.
                if (!stream.ReadUInt32(size) || size > stream.GetNumberOfUnreadBits() / 8)
                    return false;
                read.bytes.resize(size);
                if (size > 0 && !stream.ReadBytes(reinterpret_cast<uint8_t*>(read.bytes.data()), size))
                    return false;
                break;
            }
        }
    }
    cell = std::move(read);
    return true;
}

// The id byte is consumed even when it does not match, so a caller that wants to try another
// reader must move the read position back first.
bool ReadID(BitStream& stream, uint8_t expected)
{
    uint8_t id = 0;
    return stream.ReadUInt8(id) && id == expected;
}

// What a query and a row update open with: their id, the protocol version, the table and its
// password.
void WriteRequestHead(BitStream& stream, uint8_t id, const uint8_t (&version)[3], const std::string& tableName,
                      const std::string& password)
{
    stream.WriteUInt8(id);
    stream.WriteBytes(version, 3);
    WriteString(stream, tableName);
    WriteString(stream, password);
}

bool ReadRequestHead(BitStream& stream, uint8_t id, uint8_t (&version)[3], std::string& tableName,
                     std::string& password)
{
    // The && chain stops at the first field that fails, and its order is the wire order: swapping
    // two operands would break the format.
    return ReadID(stream, id) && stream.ReadBytes(version, 3) && ReadString(stream, tableName) &&
           ReadString(stream, password);
}
} // namespace

// Keeps the type, so an emptied cell still belongs to the same kind of column.
void DatabaseCell::Clear()
{
    isEmpty = true;
    number = 0.0;
    bytes.clear();
}

// The setters also reset the member the new type does not use, so no old value lingers when a cell
// changes type.
void DatabaseCell::SetNumber(double value)
{
    isEmpty = false;
    type = CellType::kNumeric;
    number = value;
    bytes.clear();
}

void DatabaseCell::SetString(const std::string& text)
{
    isEmpty = false;
    type = CellType::kString;
    number = 0.0;
    bytes = text;
}

// A size of zero gives a present cell without bytes, which goes over the wire differently from an
// empty cell.
void DatabaseCell::SetBinary(const void* data, size_t size)
{
    isEmpty = false;
    type = CellType::kBinary;
    number = 0.0;
    bytes.assign(static_cast<const char*>(data), size);
}

void WriteDatabaseTable(BitStream& stream, const DatabaseTable& table)
{
    stream.WriteUInt32(static_cast<uint32_t>(table.columns.size()));
    for (const DatabaseColumn& column : table.columns)
    {
        WriteString(stream, column.name);
        stream.WriteUInt8(static_cast<uint8_t>(column.type));
    }
    stream.WriteUInt32(static_cast<uint32_t>(table.rows.size()));
    for (const DatabaseRow& row : table.rows)
    {
        stream.WriteUInt32(row.rowId);
        // The columns decide how many cells each row sends: a short row is filled up with default
        // cells and extra cells are left out. The reader counts on this, as rows carry no cell
        // count.
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            DatabaseCell cell = i < row.cells.size() ? row.cells[i] : DatabaseCell{};
            // Cells carry no type on the wire and the reader decodes them by column, so a
            // mismatched value would shift everything after it. It is sent as empty instead; the
            // cell is a copy, so the table itself does not change.
            if (cell.type != table.columns[i].type)
                cell.isEmpty = true;
            WriteCell(stream, cell);
        }
    }
}

bool ReadDatabaseTable(BitStream& stream, DatabaseTable& table)
{
    DatabaseTable read;
    // With 100 bytes left, 800 / 24 allows at most 33 columns, before the fixed column limit is
    // applied.
    uint32_t columns = 0;
    // A column takes three bytes at least, a row four and a cell one per column.
    if (!stream.ReadUInt32(columns) || columns > stream.GetNumberOfUnreadBits() / 24 || columns > kMaximumDatabaseColumns)
        return false;
    read.columns.resize(columns);
    for (DatabaseColumn& column : read.columns)
    {
        if (!ReadString(stream, column.name) || !ReadType(stream, column.type))
            return false;
    }
    // With two columns a row takes at least six bytes, so 60 bytes left allow 480 / 48 = 10 rows.
    // The 64-bit arithmetic keeps the products from wrapping, and counting at least one cell per
    // row limits tables without columns too.
    uint32_t rows = 0;
    // An empty cell costs a byte on the wire and a whole cell here: the bytes alone do not bound
    // what a table holds.
    if (!stream.ReadUInt32(rows) || rows > stream.GetNumberOfUnreadBits() / (8 * (4 + uint64_t{columns})) ||
        uint64_t{rows} * std::max<uint64_t>(columns, 1) > kMaximumDatabaseCells)
        return false;
    read.rows.resize(rows);
    for (DatabaseRow& row : read.rows)
    {
        if (!stream.ReadUInt32(row.rowId))
            return false;
        row.cells.resize(columns);
        for (uint32_t i = 0; i < columns; ++i)
        {
            // The columns were read first because their types are needed here to decode the cells.
            if (!ReadCell(stream, read.columns[i].type, row.cells[i]))
                return false;
        }
    }
    table = std::move(read);
    return true;
}

void WriteDatabaseQuery(BitStream& stream, const DatabaseQuery& query)
{
    WriteRequestHead(stream, kIdDatabaseQueryTable, query.protocolVersion, query.tableName, query.password);
    // No column subset, no filters, no row ids.
    stream.WriteUInt8(0);
    stream.WriteUInt8(0);
    stream.WriteUInt32(0);
}

bool ReadDatabaseQuery(BitStream& stream, DatabaseQuery& query)
{
    DatabaseQuery read;
    uint8_t columns = 0;
    uint8_t filters = 0;
    uint32_t rowIds = 0;
    // The three counts that end the message must be present, so a query cut off after the password
    // is refused.
    if (!ReadRequestHead(stream, kIdDatabaseQueryTable, read.protocolVersion, read.tableName, read.password) ||
        !stream.ReadUInt8(columns) || !stream.ReadUInt8(filters) || !stream.ReadUInt32(rowIds))
        return false;
    query = std::move(read);
    return true;
}

void WriteDatabaseRowUpdate(BitStream& stream, const DatabaseRowUpdate& update)
{
    WriteRequestHead(stream, kIdDatabaseUpdateRow, update.protocolVersion, update.tableName, update.password);
    stream.WriteUInt8(static_cast<uint8_t>(update.mode));
    stream.WriteUInt8(update.hasRowId ? 1 : 0);
    // The row id is on the wire only when the flag before it is 1, and the reader uses that flag
    // to decide whether to expect four more bytes.
    if (update.hasRowId)
        stream.WriteUInt32(update.rowId);
    // The count is a single byte, so at most the first 255 cells are sent. Count and loop share
    // the capped value, which keeps them in step.
    const size_t count = update.cells.size() < 255 ? update.cells.size() : 255;
    stream.WriteUInt8(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        WriteString(stream, update.cells[i].columnName);
        // An update has no column list to take types from, so each cell brings its own, and it
        // must come before the value it describes.
        stream.WriteUInt8(static_cast<uint8_t>(update.cells[i].cell.type));
        WriteCell(stream, update.cells[i].cell);
    }
}

bool ReadDatabaseRowUpdate(BitStream& stream, DatabaseRowUpdate& update)
{
    // The mode is checked against kAddNew before the cast, so the enum does not receive a higher
    // value. Cells are sized from a one-byte count, which limits them to 255 without a separate
    // check.
    DatabaseRowUpdate read;
    uint8_t mode = 0;
    uint8_t hasRowId = 0;
    uint8_t count = 0;
    if (!ReadRequestHead(stream, kIdDatabaseUpdateRow, read.protocolVersion, read.tableName, read.password) ||
        !stream.ReadUInt8(mode) || mode > static_cast<uint8_t>(RowUpdateMode::kAddNew) || !stream.ReadUInt8(hasRowId) ||
        (hasRowId != 0 && !stream.ReadUInt32(read.rowId)) || !stream.ReadUInt8(count))
        return false;
    read.mode = static_cast<RowUpdateMode>(mode);
    read.hasRowId = hasRowId != 0;
    read.cells.resize(count);
    for (DatabaseCellUpdate& cell : read.cells)
    {
        CellType type = CellType::kNumeric;
        if (!ReadString(stream, cell.columnName) || !ReadType(stream, type) || !ReadCell(stream, type, cell.cell))
            return false;
    }
    update = std::move(read);
    return true;
}

// Carries no protocol version, unlike the query and the row update, so the shared request head
// cannot be used here.
void WriteDatabaseRowRemoval(BitStream& stream, const DatabaseRowRemoval& removal)
{
    stream.WriteUInt8(kIdDatabaseRemoveRow);
    WriteString(stream, removal.tableName);
    WriteString(stream, removal.password);
    stream.WriteUInt32(removal.rowId);
}

bool ReadDatabaseRowRemoval(BitStream& stream, DatabaseRowRemoval& removal)
{
    DatabaseRowRemoval read;
    if (!ReadID(stream, kIdDatabaseRemoveRow) || !ReadString(stream, read.tableName) ||
        !ReadString(stream, read.password) || !stream.ReadUInt32(read.rowId))
        return false;
    removal = std::move(read);
    return true;
}

// Without a peer nothing is sent and the answer is false. Otherwise the answer is that of the
// peer's Send, and tells nothing about what the database did with the request.
bool LightweightDatabaseClient::SendRequest(const BitStream& stream, const SystemAddress& database)
{
    return m_Peer != nullptr &&
           m_Peer->Send(stream, Priority::kHigh, Reliability::kReliableOrdered, 0, database, false);
}

// The three requests work alike: each builds its message in a fresh stream and returns without
// waiting for a reply.
bool LightweightDatabaseClient::QueryTable(const DatabaseQuery& query, const SystemAddress& database)
{
    BitStream stream;
    WriteDatabaseQuery(stream, query);
    return SendRequest(stream, database);
}

bool LightweightDatabaseClient::UpdateRow(const DatabaseRowUpdate& update, const SystemAddress& database)
{
    BitStream stream;
    WriteDatabaseRowUpdate(stream, update);
    return SendRequest(stream, database);
}

bool LightweightDatabaseClient::RemoveRow(const DatabaseRowRemoval& removal, const SystemAddress& database)
{
    BitStream stream;
    WriteDatabaseRowRemoval(stream, removal);
    return SendRequest(stream, database);
}
} // namespace Mirel::Net
