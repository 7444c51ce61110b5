#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// The base of the data classes the dictionary-to-object mappers fill. Each record gives its
// converted, dictionary-ready form; the base has none to give. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class MapperRecord : public System::Object
{
    MIREL_CLASS(MapperRecord, System::Object, "Game", "MapperRecord")

    // NotImplementedException here: each record class gives its own form.
    virtual Ref<System::Object> ToDictionaryForm() { Mirel::ScriptRuntime::Raise<System::NotImplementedException>(); }
    MIREL_METHOD(ToDictionaryForm)
};

} // namespace Game
