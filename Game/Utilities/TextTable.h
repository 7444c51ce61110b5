#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// Reads of the game's key-to-text tables (the configuration tables made from text assets). Main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TextTable final : public System::Object
{
    MIREL_CLASS(TextTable, System::Object, "Game", "TextTable")

public:
    using Table = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;

    // Whether the table holds the key; the text is null when it does not. A null table raises
    // NullReferenceException; a null key is held by no table.
    static bool TryGet(Ref<Table> table, Ref<System::String> key, Ref<System::String>& text);
    MIREL_METHOD(TryGet)
};

} // namespace Game
