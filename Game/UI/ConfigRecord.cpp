#include "Game/UI/ConfigRecord.h"

namespace Game
{

Ref<ConfigRecord> ConfigRecord::Read(Ref<TextTable::Table> table)
{
    Ref<ConfigRecord> record = Mirel::ScriptRuntime::New<ConfigRecord>();
    Ref<System::String>* const fields[] = {&record->value1, &record->value2, &record->value3,
                                           &record->value4, &record->value5, &record->value6,
                                           &record->value7, &record->value8, &record->value9};
    for (size_t i = 0; i < std::size(fields); ++i)
        TextTable::TryGet(table, Ref<System::String>(System::String::New(kKeys[i])), *fields[i]);
    return record;
}

} // namespace Game
