/*
 * Parsing runs in two passes: the text is cut into lines, then each line is split at tabs and its
 * cells are unquoted in place. Because unquoting comes after both cuts, a tab or CR LF inside
 * quotes still ends the cell. The row accessors read the array that the latest Parse left behind.
 */
#include "Game/Framework/Utilities/Data/TabSeparatedTable.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{
namespace
{
using Text = Ref<System::String>;

Text Literal(const char* text)
{
    return Text(System::String::New(text));
}

// The lines between separators, empty ones included (a text without one is one line).
Ref<System::String::TextArray> SplitLines(const Text& text, const Text& separator)
{
    int32_t count = 1;
    // Counts separators first so the array gets its exact size. "a", CR LF, "b", CR LF holds two
    // separators and gives three lines, the last one empty.
    for (int32_t at = text->IndexOf(separator); at >= 0; at = text->IndexOf(separator, at + separator->get_Length()))
        ++count;
    Ref<System::String::TextArray> lines = System::String::TextArray::New(count);
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Must step over separators just as the count did, so that each line but the last finds
        // one; the last runs to the end of the text.
        const int32_t end = i + 1 < count ? text->IndexOf(separator, start) : text->get_Length();
        (*lines)[i] = text->Substring(start, end - start);
        start = end + separator->get_Length();
    }
    return lines;
}
} // namespace

void TabSeparatedTable::Parse(Ref<System::String> text)
{
    const Text source = text.IsNull() ? Literal("") : text;
    const Text quote = Literal(kQuote);
    const Text doubledQuote = Literal(kDoubledQuote);
    Ref<System::String::TextArray> lines = SplitLines(source, Literal(kLineSeparator));
    const int32_t lineCount = lines->GetLength();
    rows = RowArray::New(lineCount);
    for (int32_t i = 0; i < lineCount; ++i)
    {
        Ref<Row> cells = (*lines)[i]->Split(u'\t');
        (*rows)[i] = cells;
        for (int32_t j = 0; j < cells->GetLength(); ++j)
        {
            // The outer quotes go before doubled ones are reduced: a cell of just two quotes
            // becomes empty, while the other order would leave one quote. Doubled quotes are
            // reduced in unquoted cells too.
            Text cell = (*cells)[j];
            // A lone quote has no first and last character to drop.
            if (cell->get_Length() >= 2 && cell->StartsWith(quote))
                cell = cell->Substring(1, cell->get_Length() - 2);
            (*cells)[j] = cell->Replace(doubledQuote, quote);
        }
    }
}

Ref<TabSeparatedTable::Row> TabSeparatedTable::GetRow(int32_t index)
{
    return (*rows)[index];
}

int32_t TabSeparatedTable::get_RowCount()
{
    return rows->GetLength();
}

} // namespace Game
