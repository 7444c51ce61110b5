/*
 * Checks the parsing of the layer table and the folder order from markdown, and the check of a
 * source tree against them. The two fixtures parse a constant table, plant small source files
 * under a temporary root, run CheckTree over that root and compare the formatted violations with
 * whole expected lines. Their headers are written before the test body, so a planted include has a
 * real target unless the case wants it missing. The plain tests give the parsers broken or unusual
 * tables and look for a part of the error text. The last test takes its rules from the project's
 * own docs/architecture.md instead of a constant.
 */
#include "Tools/IncludeRules/IncludeRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace Mirel::IncludeRules;

namespace
{
// A small tree with the shape of the real one: a bottom layer, a bridge that alone may include
// the script runtime, a top that may include the bridge, and a shell behind one boundary header.
constexpr const char kTable[] = R"(# Architecture

## Include rules

| layer | folders | may include | its own only |
|---|---|---|---|
| `Host` | `Platform/Host` | | |
| `ScriptRuntime` | `Platform/ScriptRuntime` | | |
| `Core` | `Runtime/Core` | `Host` | |
| `Bridge` | `Runtime/Mono` | `Core` | `Platform/ScriptRuntime` |
| `Top` | `Runtime/Player` | `Bridge` | |
| `Shell` | `Classes` | `Host` | `Runtime/Player/HostInterface.h` |
| `Tests` | `Tests` | `*` | |

## Next section
)";

// Holds one throwaway tree per test. The layers come from kTable, so the folders written here must
// match its rows: a file outside them is itself reported and would add a line to the result.
class IncludeRulesTree : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's trees.
        m_Root = fs::temp_directory_path() / ("mirel-include-rules-" + std::to_string(::getpid()));
        // An earlier run that died before TearDown may have left a tree under the same id, and its
        // files would show up as extra violations.
        fs::remove_all(m_Root);
        Write("docs/architecture.md", kTable);
        for (const char* header : {"Platform/Host/Host.h", "Platform/ScriptRuntime/Runtime.h", "Runtime/Core/Core.h",
                                   "Runtime/Mono/Bridge.h", "Runtime/Player/HostInterface.h",
                                   "Runtime/Player/Top.h", "Classes/Shell.h"})
            Write(header, "#pragma once\n");
        // A fatal failure here makes gtest skip the test body, so no test runs against half-parsed
        // layers; TearDown still removes the tree.
        ASSERT_TRUE(ParseLayerTable(kTable, m_Layers, m_Error)) << m_Error;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    void Write(const std::string& path, const std::string& text)
    {
        // An ofstream does not create missing folders, so the parents must exist before the file
        // is opened.
        fs::create_directories((m_Root / path).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a following Check reads it. Writing the same path again replaces the old text.
        std::ofstream(m_Root / path) << text;
    }

    // Checks the whole tree anew on each call. Tests compare the full list, so an unexpected extra
    // violation fails them just as a missing one does.
    std::vector<std::string> Check()
    {
        std::vector<std::string> lines;
        for (const Violation& violation : CheckTree(m_Root.string(), m_Layers))
            lines.push_back(FormatViolation(violation));
        return lines;
    }

    fs::path m_Root;
    std::vector<Layer> m_Layers;
    std::string m_Error;
};
} // namespace

TEST_F(IncludeRulesTree, ParsesOnlyItsSection)
{
    // Fatal on purpose: the lines below index the fourth layer, which a shorter list would not
    // have.
    ASSERT_EQ(m_Layers.size(), 7u);
    EXPECT_EQ(m_Layers[3].name, "Bridge");
    EXPECT_EQ(m_Layers[3].folders, std::vector<std::string>{"Runtime/Mono"});
    EXPECT_EQ(m_Layers[3].mayInclude, std::vector<std::string>{"Core"});
    // The own column is kept apart from mayInclude, because a layer that may include Bridge
    // inherits the latter but not the former.
    EXPECT_EQ(m_Layers[3].ownIncludes, std::vector<std::string>{"Platform/ScriptRuntime"});
}

TEST_F(IncludeRulesTree, TreeThatKeepsItsLayersPasses)
{
    Write("Runtime/Core/Core.cpp", "#include \"Runtime/Core/Core.h\"\n#include \"Platform/Host/Host.h\"\n#include <vector>\n");
    // Bridge's may include column names only Core; this include passes through its own column.
    Write("Runtime/Mono/Bridge.cpp", "#include \"Runtime/Mono/Bridge.h\"\n#include \"Platform/ScriptRuntime/Runtime.h\"\n");
    // Layers are inherited: the top reaches the core and the host through the bridge.
    Write("Runtime/Player/Top.cpp", "#include \"Runtime/Core/Core.h\"\n#include \"Platform/Host/Host.h\"\n");
    // HostInterface.h lies in Top's folder, which Shell may not include; the single file named in
    // Shell's own column lets it through.
    Write("Classes/Shell.cpp", "#include \"Classes/Shell.h\"\n#include \"Runtime/Player/HostInterface.h\"\n");
    // The star in the Tests row opens every layer. Local.h is not a path from the root: it is
    // found beside the including file, as Tests/Local.h, which has to exist before Check runs.
    Write("Tests/Any.cpp", "#include \"Classes/Shell.h\"\n#include \"Local.h\"\n");
    Write("Tests/Local.h", "#pragma once\n");
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(IncludeRulesTree, ReportsEachWrongIncludeWithFileAndLine)
{
    struct Case
    {
        const char* file;
        const char* text;
        // The complete formatted line, not a part of it, so a change to the wording of
        // FormatViolation must be made here too.
        const char* expected;
    };
    // The line number counts blank lines: in Up.cpp the wrong include follows an include and an
    // empty line, hence 3. Direct.cpp has spaces on both sides of the hash, so the scan must
    // accept an indented directive.
    const Case cases[] = {
        // Upward.
        {"Runtime/Core/Up.cpp", "#include \"Runtime/Core/Core.h\"\n\n#include \"Classes/Shell.h\"\n",
         "Runtime/Core/Up.cpp:3: #include \"Classes/Shell.h\": Core may not include Shell"},
        // Another layer's own include is not inherited: the bridge alone reaches the script runtime.
        {"Runtime/Player/Direct.cpp", "  #  include \"Platform/ScriptRuntime/Runtime.h\"\n",
         "Runtime/Player/Direct.cpp:1: #include \"Platform/ScriptRuntime/Runtime.h\": Top may not include "
         "ScriptRuntime"},
        // The shell sees only its boundary header of the top layer.
        {"Classes/Inside.cpp", "#include \"Runtime/Player/Top.h\"\n",
         "Classes/Inside.cpp:1: #include \"Runtime/Player/Top.h\": Shell may not include Top"},
        {"Runtime/Core/Missing.cpp", "#include \"Runtime/Core/Gone.h\"\n",
         "Runtime/Core/Missing.cpp:1: #include \"Runtime/Core/Gone.h\": no such file"},
        {"Runtime/Audio/New.cpp", "#include \"Runtime/Core/Core.h\"\n",
         "Runtime/Audio/New.cpp:1: no layer of the include rules owns this folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Write(c.file, c.text);
        EXPECT_EQ(Check(), std::vector<std::string>{c.expected});
        // The next case expects exactly one violation, so this file has to be gone by then. The
        // checks above are non-fatal, so a failed case still cleans up after itself.
        fs::remove(m_Root / c.file);
    }
}

// The first text has no rules section at all; the second has a well-formed row whose may include
// column names a layer that no row defines.
TEST(IncludeRulesTable, RefusesTablesItCannotTrust)
{
    std::vector<Layer> layers;
    std::string error;
    EXPECT_FALSE(ParseLayerTable("# Architecture\n\nNo table here.\n", layers, error));
    EXPECT_NE(error.find("no layer table"), std::string::npos) << error;
    EXPECT_FALSE(ParseLayerTable("## Include rules\n\n| layer | folders | may include | own |\n|---|---|---|---|\n"
                                 "| `A` | `Runtime/A` | `Missing` | |\n",
                                 layers, error));
    EXPECT_NE(error.find("unknown layer Missing"), std::string::npos) << error;
}

TEST(IncludeRulesTable, GameLayersAreFoldersOnly)
{
    struct Case
    {
        const char* row;
        const char* expected; // Empty when the table is accepted.
    };
    // The first row is refused for a file in the folders column, even though Game beside it
    // already covers that file; the second for a file in the may include column.
    const Case cases[] = {
        {"| `Framework` | `Game/Framework` | | |\n| `Top` | `Game`, `Game/Framework/Reward.cpp` | `Framework` | |\n",
         "layer Top names the file Game/Framework/Reward.cpp"},
        {"| `Framework` | `Game/Framework` | `Game/UI/View.h` | |\n", "layer Framework names the file Game/UI/View.h"},
        // Folders are what the Game rows name; a boundary header of a layer's own stays a file, and
        // other layers may still own single files.
        {"| `Framework` | `Game/Framework` | `Game/Levels/Tables` | |\n| `Shell` | `Classes` | | `Game/Boundary.h` |\n"
         "| `Image` | `Runtime/Graphics/Image.h` | | |\n",
         ""},
    };
    const std::string head = "## Include rules\n\n| layer | folders | may include | own |\n|---|---|---|---|\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        std::vector<Layer> layers;
        std::string error;
        // The first character of the expected text picks the outcome: a case with a text must be
        // refused, one without must parse.
        EXPECT_EQ(ParseLayerTable(head + c.row, layers, error), *c.expected == '\0') << error;
        // Searching for an empty text succeeds at position 0 of any string, so this line tests
        // something only for the refused cases.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

namespace
{
// A game layer over a framework, with a folder order: the bridge and the vehicles include each
// other, the bridge's row saying so.
constexpr const char kOrderedTable[] = R"(# Architecture

## Include rules

| layer | folders | may include | its own only |
|---|---|---|---|
| `Framework` | `Game/Framework` | | |
| `Game` | `Game` | `Framework` | |
| `Tests` | `Tests` | `*` | |

## The game's folders

| folder | holds | may also include |
|---|---|---|
| `Game/Names.h` | the shared names | |
| `Game/Persistence` | the saves | |
| `Game/Bridge` | the bridge | `Game/Vehicles` (the wheels on the decks) |
| `Game/Vehicles` | the vehicles | |
| `Game/Levels`, `Game/Assembly.cpp` | the level flow and the class list | |

## Next section
)";

// Like IncludeRulesTree, but with a second set of rules: both parsers read the same markdown, each
// taking its own section, and CheckTree applies the layers and the order together.
class FolderOrderTree : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() / ("mirel-folder-order-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        // Each header lies in a layer and, below Game but outside the framework, in a row of the
        // order, so the bare tree gives no violations.
        for (const char* header : {"Game/Framework/Base.h", "Game/Names.h", "Game/Persistence/Save.h",
                                   "Game/Bridge/Deck.h", "Game/Vehicles/Wheel.h", "Game/Levels/Flow.h"})
            Write(header, "#pragma once\n");
        ASSERT_TRUE(ParseLayerTable(kOrderedTable, m_Layers, m_Error)) << m_Error;
        ASSERT_TRUE(ParseFolderOrder(kOrderedTable, m_Order, m_Error)) << m_Error;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories((m_Root / path).parent_path());
        std::ofstream(m_Root / path) << text;
    }

    std::vector<std::string> Check()
    {
        std::vector<std::string> lines;
        // The third argument turns on the folder order; the other fixture leaves it out and checks
        // layers alone.
        for (const Violation& violation : CheckTree(m_Root.string(), m_Layers, m_Order))
            lines.push_back(FormatViolation(violation));
        return lines;
    }

    fs::path m_Root;
    std::vector<Layer> m_Layers;
    // Lowest rank first, in the order of the table's rows.
    std::vector<FolderRank> m_Order;
    std::string m_Error;
};
} // namespace

TEST_F(FolderOrderTree, ParsesTheRanksBottomFirst)
{
    ASSERT_EQ(m_Order.size(), 5u);
    EXPECT_EQ(m_Order[0].paths, std::vector<std::string>{"Game/Names.h"});
    // The note in parentheses after the path in the table is not part of the parsed value.
    EXPECT_EQ(m_Order[2].mayAlsoInclude, std::vector<std::string>{"Game/Vehicles"});
    // Paths in one row share one rank, and a row may mix folders and single files.
    EXPECT_EQ(m_Order[4].paths, (std::vector<std::string>{"Game/Levels", "Game/Assembly.cpp"}));
}

TEST_F(FolderOrderTree, IncludesDownTheOrderAndTheListedPairPass)
{
    // Flow.cpp has rank 4 and includes ranks 4, 2, 1 and 0, so nothing points upward.
    Write("Game/Levels/Flow.cpp", "#include \"Game/Levels/Flow.h\"\n#include \"Game/Bridge/Deck.h\"\n"
                                  "#include \"Game/Persistence/Save.h\"\n#include \"Game/Names.h\"\n");
    // Both sides of the first include share rank 4, which is allowed; the second is settled by the
    // layer table, where Game may include Framework.
    Write("Game/Assembly.cpp", "#include \"Game/Levels/Flow.h\"\n#include \"Game/Framework/Base.h\"\n");
    // Upward, from rank 2 to rank 3: it passes only because the Bridge row lists Game/Vehicles.
    // The include back in Wheel.cpp runs downward and needs no entry.
    Write("Game/Bridge/Deck.cpp", "#include \"Game/Vehicles/Wheel.h\"\n");
    Write("Game/Vehicles/Wheel.cpp", "#include \"Game/Bridge/Deck.h\"\n#include \"Game/Persistence/Save.h\"\n");
    // The framework is a layer of its own: the order ranks the game's files alone.
    Write("Game/Framework/Base.cpp", "#include \"Game/Framework/Base.h\"\n");
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(FolderOrderTree, RefusesAnIncludeUpTheOrderAndAFolderItDoesNotRank)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* expected;
    };
    // Save.cpp goes from rank 1 to rank 4 and Drive.cpp from 3 to 4. The last two cases include
    // only Names.h, the lowest rank, and are still reported: the row for Game/Names.h holds that
    // one file, not Names.cpp, and no row holds Game/Store. The Game layer owns both files, so the
    // layer check stays silent and one line comes back.
    const Case cases[] = {
        {"Game/Persistence/Save.cpp", "#include \"Game/Persistence/Save.h\"\n#include \"Game/Levels/Flow.h\"\n",
         "Game/Persistence/Save.cpp:2: #include \"Game/Levels/Flow.h\": Game/Persistence may not include Game/Levels, "
         "which the game's folder order ranks above it"},
        // The pair is the bridge's to name: the vehicles may include the bridge, not the level flow.
        {"Game/Vehicles/Drive.cpp", "#include \"Game/Levels/Flow.h\"\n",
         "Game/Vehicles/Drive.cpp:1: #include \"Game/Levels/Flow.h\": Game/Vehicles may not include Game/Levels, "
         "which the game's folder order ranks above it"},
        {"Game/Names.cpp", "#include \"Game/Names.h\"\n",
         "Game/Names.cpp:1: no row of the game's folder order holds this file"},
        {"Game/Store/Shop.cpp", "#include \"Game/Names.h\"\n",
         "Game/Store/Shop.cpp:1: no row of the game's folder order holds this file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Write(c.file, c.text);
        EXPECT_EQ(Check(), std::vector<std::string>{c.expected});
        fs::remove(m_Root / c.file);
    }
}

TEST(FolderOrderTable, RefusesOrdersItCannotTrust)
{
    struct Case
    {
        const char* rows;
        const char* expected;
    };
    // A row without a path in backticks has nothing to rank, and a path in two rows would have two
    // ranks.
    const Case cases[] = {
        {"", "no folder order"},
        {"| the saves | | |\n", "names no path"},
        {"| `Game/Bridge` | | |\n| `Game/Levels`, `Game/Bridge` | | |\n", "ranks Game/Bridge twice"},
        // Below, a folder may include it anyway; a name to include must lie above its row.
        {"| `Game/Bridge` | | |\n| `Game/Levels` | | `Game/Bridge` |\n",
         "lets Game/Levels include Game/Bridge, which no row above it holds"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const std::string markdown = std::string("## The game's folders\n\n| folder | holds | may also include |\n"
                                                 "|---|---|---|\n") +
                                     c.rows + "\n## Next\n";
        std::vector<FolderRank> order;
        std::string error;
        // A case without rows gets a text under another heading, so it tests a missing section
        // rather than an empty table.
        EXPECT_FALSE(ParseFolderOrder(*c.rows ? markdown : "## Other\n", order, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// The order written on the map: an include from a folder to one the map ranks above it, planted
// in a copy of the two paths, is refused, and the same include from above passes.
TEST(FolderOrderOfTheMap, RefusesAPlantedIncludeAgainstIt)
{
    std::ifstream in(std::string(MIREL_SOURCE_DIR) + "/docs/architecture.md");
    const std::string markdown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Layer> layers;
    std::vector<FolderRank> order;
    std::string error;
    // Both parses are fatal and come before the folder is made, so an early return leaves nothing
    // on disk.
    ASSERT_TRUE(ParseLayerTable(markdown, layers, error)) << error;
    ASSERT_TRUE(ParseFolderOrder(markdown, order, error)) << error;

    // The tree holds just the planted files, so the result depends on the map's rows and not on
    // what the real sources include.
    const fs::path root = fs::temp_directory_path() / ("mirel-map-order-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("Game/Bridge/BuildingController.h", "#pragma once\n");
    // Relies on the map ranking Game/Progress below Game/Bridge, and Game/Levels above it. Moving
    // those rows in the map changes what this test must expect.
    write("Game/Progress/Planted.cpp", "#include \"Game/Bridge/BuildingController.h\"\n");
    write("Game/Levels/Planted.cpp", "#include \"Game/Bridge/BuildingController.h\"\n");
    std::vector<std::string> lines;
    for (const Violation& violation : CheckTree(root.string(), layers, order))
        lines.push_back(FormatViolation(violation));
    // One line in all: the planted file in Game/Levels has the same include and must add nothing.
    EXPECT_EQ(lines,
              std::vector<std::string>{"Game/Progress/Planted.cpp:1: #include \"Game/Bridge/BuildingController.h\": "
                                       "Game/Progress may not include Game/Bridge, which the game's folder order "
                                       "ranks above it"});
    fs::remove_all(root);
}
