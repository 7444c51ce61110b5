// Reads the input as the remote database's messages: a table as a query reply carries it, the
// query, row update and row removal requests, and a NAT route offer. What reads writes back and
// reads again the same; nothing is sized beyond the bytes given.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Platform/Net/BitStreamRoundTrip.h"
#include "Platform/Net/LightweightDatabase.h"
#include "Platform/Net/NatPunchthrough.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

// Every message type is tried on the same whole input, each call with a fresh stream, so bytes
// refused as one type still reach the readers after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Mirel::Net;
    fuzz::RequireRoundTrip<DatabaseTable>(
        data, size, ReadDatabaseTable, WriteDatabaseTable,
        [size](const DatabaseTable& table) {
            size_t bytes = 0;
            for (const DatabaseRow& row : table.rows)
            {
                // A row holds exactly one cell per column, so code that walks the columns can
                // index any row's cells by the same number.
                fuzz::Require(row.cells.size() == table.columns.size());
                for (const DatabaseCell& cell : row.cells)
                    bytes += cell.bytes.size();
            }
            // Both limits grow with the input: 10 bytes allow at most 10 bytes of cell contents in
            // total and 10 / 4 + 1 = 3 rows. The added one lets an input shorter than four bytes
            // still give a row.
            fuzz::Require(bytes <= size && table.rows.size() <= size / 4 + 1);
        },
        [](const DatabaseTable& table, const DatabaseTable& again) {
            // Tables count as alike when their row and column counts agree; the cells' contents
            // are not compared.
            return again.rows.size() == table.rows.size() && again.columns.size() == table.columns.size();
        });
    // With no check passed, the shorter overload supplies an empty one, so only the second read
    // and the table name are tested.
    fuzz::RequireRoundTrip<DatabaseQuery>(
        data, size, ReadDatabaseQuery, WriteDatabaseQuery,
        [](const DatabaseQuery& query, const DatabaseQuery& again) { return again.tableName == query.tableName; });
    fuzz::RequireRoundTrip<DatabaseRowUpdate>(
        data, size, ReadDatabaseRowUpdate, WriteDatabaseRowUpdate,
        [](const DatabaseRowUpdate& update) { fuzz::Require(update.cells.size() <= 255); },
        [](const DatabaseRowUpdate& update, const DatabaseRowUpdate& again) {
            // The flag is compared as well as the id, since equal ids alone would not show whether
            // the update carried one.
            return again.cells.size() == update.cells.size() && again.rowId == update.rowId &&
                   again.hasRowId == update.hasRowId;
        });
    fuzz::RequireRoundTrip<DatabaseRowRemoval>(data, size, ReadDatabaseRowRemoval, WriteDatabaseRowRemoval,
                                               [](const DatabaseRowRemoval& removal, const DatabaseRowRemoval& again) {
                                                   return again.rowId == removal.rowId;
                                               });
    fuzz::RequireRoundTrip<NatRouteOffer>(data, size, ReadNatRouteOffer, WriteNatRouteOffer,
                                          [](const NatRouteOffer& offer, const NatRouteOffer& again) {
                                              return again.otherAddress == offer.otherAddress &&
                                                     again.session == offer.session;
                                          });
    return 0;
}
