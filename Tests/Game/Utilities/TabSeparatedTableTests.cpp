/*
 * Parses short texts with TabSeparatedTable and compares the resulting rows and cells with
 * expected lists. RowsOf turns a table into plain vectors of UTF-8 strings, so that a whole table
 * can be compared at once. One test gives the text to the constructor, the other starts from an
 * empty table and calls Parse on it repeatedly.
 */
#include "Game/Framework/Utilities/Data/TabSeparatedTable.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Tab-separated text read into rows of cells.
namespace tab_separated_table_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::TabSeparatedTable;
using SR::Ref;
using Rows = std::vector<std::vector<std::string>>;

Rows RowsOf(const Ref<TabSeparatedTable>& table)
{
    Rows rows;
    for (int32_t i = 0; i < table->get_RowCount(); ++i)
    {
        std::vector<std::string> cells;
        for (const Ref<System::String>& cell : *table->GetRow(i))
            cells.push_back(cell->ToUTF8());
        rows.push_back(cells);
    }
    return rows;
}

class TabSeparatedTableTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(TabSeparatedTableTest, RowsEndAtCarriageReturnLineFeedAndQuotedCellsAreUnwrapped)
{
    // Text after the last line end still counts as a row, so "a\tb\r\n" gives a second row with
    // one empty cell. Doubled quotes become one even in a cell that is not wrapped, while a single
    // lone quote stays as text.
    const struct
    {
        const char* text;
        Rows rows;
    } cases[] = {
        {"", {{""}}},
        {"key\tvalue", {{"key", "value"}}},
        {"a\tb\r\n", {{"a", "b"}, {""}}},
        {"a\r\n\r\nb\t\tc", {{"a"}, {""}, {"b", "", "c"}}},
        // A lone line feed or carriage return is text of the cell.
        {"a\nb\tc\rd", {{"a\nb", "c\rd"}}},
        {"\"say \"\"hi\"\"\"\tplain \"\"x\"\"", {{"say \"hi\"", "plain \"x\""}}},
        {"\"\"\t\"", {{"", "\""}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ref<TabSeparatedTable> table = SR::New<TabSeparatedTable>(Ref<System::String>(System::String::New(c.text)));
        EXPECT_EQ(RowsOf(table), c.rows);
    }
}

TEST_F(TabSeparatedTableTest, AnUnparsedTableHasNoRowsAndAnIndexOutsideTheRowsRaises)
{
    Ref<TabSeparatedTable> table = SR::New<TabSeparatedTable>();
    EXPECT_TRUE(table->rows.IsNull());
    // Null text parses like empty text: one row holding one empty cell.
    table->Parse(nullptr);
    EXPECT_EQ(RowsOf(table), (Rows{{""}}));
    // Parse replaces the earlier rows. Were the two new rows added to the one from before, index 2
    // would exist and not raise.
    table->Parse(Ref<System::String>(System::String::New("a\r\nb")));
    for (const int32_t index : {-1, 2})
        EXPECT_THROW(table->GetRow(index), SR::ManagedException) << index;
}
} // namespace
} // namespace tab_separated_table_test
