#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// A table of text cells read from tab-separated text: rows end at CR LF (a lone CR or LF is text),
// cells are separated by tabs, a cell that starts with a double quote loses its first and last
// character, and doubled double quotes become one. Empty rows and cells are kept, so an empty text
// is one row of one empty cell. The language tables read their key and value pairs through it.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TabSeparatedTable final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TabSeparatedTable, System::Object, "Game", "TabSeparatedTable")

    using Row = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    using RowArray = Mirel::ScriptRuntime::ManagedArray<Ref<Row>>;

    static constexpr const char* kLineSeparator = "\r\n";
    static constexpr const char* kQuote = "\"";
    static constexpr const char* kDoubledQuote = "\"\"";

    // Leaves the rows missing until Parse.
    TabSeparatedTable() = default;
    explicit TabSeparatedTable(Ref<System::String> text) { Parse(text); }

    // Missing until text is parsed.
    MIREL_FIELD(Ref<RowArray>, rows);

    // Replaces the rows with those of the text; a null text reads as empty. A cell that is one
    // double quote alone has no first and last character to drop: it is kept as it is.
    void Parse(Ref<System::String> text);
    // IndexOutOfRangeException outside the rows; NullReferenceException before any Parse.
    Ref<Row> GetRow(int32_t index);
    int32_t get_RowCount();
    MIREL_METHOD(Parse)
    MIREL_METHOD(GetRow)
    MIREL_METHOD(get_RowCount)
};

} // namespace Game
