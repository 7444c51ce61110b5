#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The game's own list and dictionary classes over the class library's: they add nothing, so a
// stored field or a query can name them apart from other lists and maps. Main thread, or one
// thread at a time.
namespace Game
{

template <class T>
class RecordList : public System::Collections::Generic::List<T>
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(RecordList, System::Collections::Generic::List<T>, "Game", "RecordList", T)
    RecordList() : System::Collections::Generic::List<T>() {}
};

template <class TKey, class TValue>
class RecordTable : public System::Collections::Generic::Dictionary<TKey, TValue>
{
    using TableBase = System::Collections::Generic::Dictionary<TKey, TValue>;
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(RecordTable, TableBase, "Game", "RecordTable", TKey, TValue)
    RecordTable() : TableBase() {}
};

} // namespace Game
