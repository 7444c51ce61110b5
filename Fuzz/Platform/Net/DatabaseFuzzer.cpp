// Reads the input as the remote database's messages: a table as a query reply carries it, the
// query, row update and row removal requests, and a NAT route offer. What reads writes back and
// reads again the same; nothing is sized beyond the bytes given.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Net/BitStream.h"
#include "Platform/Net/LightweightDatabase.h"
#include "Platform/Net/NatPunchthrough.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Mirel::Net;
    {
        BitStream in(data, size);
        DatabaseTable table;
        if (ReadDatabaseTable(in, table))
        {
            size_t bytes = 0;
            for (const DatabaseRow& row : table.rows)
            {
                fuzz::Require(row.cells.size() == table.columns.size());
                for (const DatabaseCell& cell : row.cells)
                    bytes += cell.bytes.size();
            }
            fuzz::Require(bytes <= size && table.rows.size() <= size / 4 + 1);
            BitStream out;
            WriteDatabaseTable(out, table);
            DatabaseTable again;
            fuzz::Require(ReadDatabaseTable(out, again) && again.rows.size() == table.rows.size() &&
                          again.columns.size() == table.columns.size());
        }
    }
    {
        BitStream in(data, size);
        DatabaseQuery query;
        if (ReadDatabaseQuery(in, query))
        {
            BitStream out;
            WriteDatabaseQuery(out, query);
            DatabaseQuery again;
            fuzz::Require(ReadDatabaseQuery(out, again) && again.tableName == query.tableName);
        }
    }
    {
        BitStream in(data, size);
        DatabaseRowUpdate update;
        if (ReadDatabaseRowUpdate(in, update))
        {
            fuzz::Require(update.cells.size() <= 255);
            BitStream out;
            WriteDatabaseRowUpdate(out, update);
            DatabaseRowUpdate again;
            fuzz::Require(ReadDatabaseRowUpdate(out, again) && again.cells.size() == update.cells.size() &&
                          again.rowId == update.rowId && again.hasRowId == update.hasRowId);
        }
    }
    {
        BitStream in(data, size);
        DatabaseRowRemoval removal;
        if (ReadDatabaseRowRemoval(in, removal))
        {
            BitStream out;
            WriteDatabaseRowRemoval(out, removal);
            DatabaseRowRemoval again;
            fuzz::Require(ReadDatabaseRowRemoval(out, again) && again.rowId == removal.rowId);
        }
    }
    {
        BitStream in(data, size);
        NatRouteOffer offer;
        if (ReadNatRouteOffer(in, offer))
        {
            BitStream out;
            WriteNatRouteOffer(out, offer);
            NatRouteOffer again;
            fuzz::Require(ReadNatRouteOffer(out, again) && again.otherAddress == offer.otherAddress &&
                          again.session == offer.session);
        }
    }
    return 0;
}
