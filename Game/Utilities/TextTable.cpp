/*
 * Looks up one text by key without raising for a missing one.
 */
#include "Game/Utilities/TextTable.h"

namespace Game
{

bool TextTable::TryGet(Ref<Table> table, Ref<System::String> key, Ref<System::String>& text)
{
    if (table.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    // Cleared first because a null key skips the lookup and would leave the caller's old text.
    text = nullptr;
    return !key.IsNull() && table->TryGetValue(key, text);
}

} // namespace Game
