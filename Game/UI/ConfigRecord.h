#pragma once

#include "Game/Utilities/TextTable.h"

// A configuration record of nine texts read from a key-to-text table by fixed keys. A key the
// table lacks leaves its text null, so a reader can tell a missing entry from an empty one. Plain
// managed data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ConfigRecord : public System::Object
{
    MIREL_CLASS(ConfigRecord, System::Object, "Game", "ConfigRecord")

    static constexpr const char* kKeys[9] = {"Value1", "Value2", "Value3", "Value4", "Value5",
                                             "Value6", "Value7", "Value8", "Value9"};

    MIREL_FIELD(Ref<System::String>, value1);
    MIREL_FIELD(Ref<System::String>, value2);
    MIREL_FIELD(Ref<System::String>, value3);
    MIREL_FIELD(Ref<System::String>, value4);
    MIREL_FIELD(Ref<System::String>, value5);
    MIREL_FIELD(Ref<System::String>, value6);
    MIREL_FIELD(Ref<System::String>, value7);
    MIREL_FIELD(Ref<System::String>, value8);
    MIREL_FIELD(Ref<System::String>, value9);

    // A new record with each field read under its key; a null table raises NullReferenceException.
    static Ref<ConfigRecord> Read(Ref<TextTable::Table> table);
    MIREL_METHOD(Read)
};

} // namespace Game
