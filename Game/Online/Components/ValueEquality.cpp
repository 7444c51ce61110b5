/*
 * Hands its callers one shared table, so an entry added by one is seen by the others.
 */
#include "Game/Online/Components/ValueEquality.h"

namespace Game::Online
{

Ref<ValueEquality::Table> ValueEquality::GetTable()
{
    if (table.IsNull())
        table = Ref<Table>(Table::New());
    return table;
}

} // namespace Game::Online
