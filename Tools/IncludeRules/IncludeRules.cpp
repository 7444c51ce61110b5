/*
 * Reads two Markdown tables, one of layers with the folders they own and may include, one ranking
 * the folders of a single layer, and checks the quoted includes of a source tree against them. The
 * parsers turn the tables into rows and refuse inconsistent ones; the checker then walks the
 * layers' top folders and tests each source file line by line. An include must first be allowed
 * between layers, and only then, inside the ranked layer, by the folder order. Paths are compared
 * as text relative to the root, with forward slashes, and the longest matching prefix decides who
 * owns a file. The lookup helpers keep references to the parsed tables, which must outlive them.
 */
#include "Tools/IncludeRules/IncludeRules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace Mirel::IncludeRules
{
namespace
{
// A heading must equal its title to the last character; a trailing blank is enough for the section
// not to be found.
constexpr const char kSectionTitle[] = "## Include rules";
constexpr const char kOrderTitle[] = "## The game's folders";
constexpr const char kAnything[] = "*";
constexpr const char kGameFolder[] = "Game";

// Collects what stands between pairs of backticks and ignores the rest of the cell, so "`A`, or
// `B`" gives A and B. A backtick without a partner ends the search.
std::vector<std::string> BacktickedNames(const std::string& cell)
{
    std::vector<std::string> names;
    size_t start = cell.find('`');
    while (start != std::string::npos)
    {
        const size_t end = cell.find('`', start + 1);
        if (end == std::string::npos)
            break;
        names.push_back(cell.substr(start + 1, end - start - 1));
        start = cell.find('`', end + 1);
    }
    return names;
}

// Cuts a table row into cells, blanks included. The loop starts after the leading pipe, and a cell
// counts only once its closing pipe is reached, so text after the last pipe is dropped.
std::vector<std::string> SplitRow(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i)
    {
        if (line[i] == '|')
        {
            cells.push_back(cell);
            cell.clear();
        }
        else
        {
            cell += line[i];
        }
    }
    return cells;
}

// True when path is prefix itself or lies below it.
bool IsUnder(const std::string& path, const std::string& prefix)
{
    if (prefix == kAnything)
        return true;
    if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The next character must be a slash, so that "Game/UI" holds "Game/UI/Menu.h" but not
    // "Game/UIKit/Menu.h".
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

// The name of a quoted include on the line: '#', 'include' and '"name"', blanks allowed between.
bool QuotedInclude(const std::string& line, std::string& name)
{
    // The first character that is not blank must be '#', so an include behind a line comment does
    // not count. Includes in angle brackets fail the quote test further down and are therefore not
    // checked.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return false;
    at = line.find_first_not_of(" \t", at + 1);
    constexpr std::string_view kKeyword = "include";
    if (at == std::string::npos || line.compare(at, kKeyword.size(), kKeyword) != 0)
        return false;
    at = line.find_first_not_of(" \t", at + kKeyword.size());
    if (at == std::string::npos || line[at] != '"')
        return false;
    const size_t end = line.find('"', at + 1);
    if (end == std::string::npos || end == at + 1)
        return false;
    name = line.substr(at + 1, end - at - 1);
    return true;
}

bool IsSourceFile(const fs::path& path)
{
    // The comparison is case-sensitive: "a.cpp" is a source file, "a.CPP" is not.
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};
    return kExtensions.count(path.extension().string()) != 0;
}

// The game's layers are told by folder alone: a row's folders and inherited includes name folders
// under Game/, never a single file there, so that a game file's folder always tells its layer. A
// layer's own includes may still name one boundary header (the shell's).
bool NamesGameFile(const std::string& entry)
{
    // Decided from the extension alone; the disk is not asked whether the entry exists.
    return IsUnder(entry, kGameFolder) && IsSourceFile(fs::path(entry));
}

// Answers who owns a path and what a layer may include. It refers to the caller's layers rather
// than copying them, and a layer's number is its position in that list.
class Rules
{
public:
    explicit Rules(const std::vector<Layer>& layers) : m_Layers(layers)
    {
        for (size_t i = 0; i < m_Layers.size(); ++i)
            m_ByName[m_Layers[i].name] = i;
    }

    // The layer owning the path: the longest folder prefix; -1 when none does.
    int OwnerOf(const std::string& path) const
    {
        int owner = -1;
        size_t longest = 0;
        for (size_t i = 0; i < m_Layers.size(); ++i)
        {
            for (const std::string& folder : m_Layers[i].folders)
            {
                // With "Engine" and "Engine/Audio" in the table, "Engine/Audio/Mixer.h" belongs to
                // the second, whatever the row order. For prefixes of equal length the later row
                // wins.
                if (IsUnder(path, folder) && folder.size() >= longest)
                {
                    owner = int(i);
                    longest = folder.size();
                }
            }
        }
        return owner;
    }

    // Tries the cheap answers first: the same layer, then the layer's own includes, then the
    // layers it can reach. The layer must be a valid index, not -1.
    bool Allows(int layer, const std::string& target) const
    {
        const int targetOwner = OwnerOf(target);
        if (targetOwner == layer)
            return true;
        // These entries serve this layer only. Reaches does not look at them, so layers that may
        // include this one do not inherit them.
        for (const std::string& path : m_Layers[size_t(layer)].ownIncludes)
        {
            if (IsUnder(target, path))
                return true;
        }
        std::set<size_t> visited;
        return Reaches(size_t(layer), target, targetOwner, visited);
    }

private:
    // Searches depth-first through the layers that may be included, so permission passes on: if A
    // may include B and B may include C, A may include C. Path entries met on the way are
    // inherited too.
    bool Reaches(size_t layer, const std::string& target, int targetOwner, std::set<size_t>& visited) const
    {
        // A layer already visited has nothing new to offer. Without this, two layers that name
        // each other would recurse without end.
        if (!visited.insert(layer).second)
            return false;
        for (const std::string& entry : m_Layers[layer].mayInclude)
        {
            const auto named = m_ByName.find(entry);
            // An entry that is no layer's name is taken as a path prefix, or as the wildcard,
            // which matches every target.
            if (named == m_ByName.end())
            {
                if (IsUnder(target, entry))
                    return true;
                continue;
            }
            // Reaching the owner of the target is enough. A target without an owner has -1 here,
            // equals no layer, and can be allowed only by a path entry.
            if (int(named->second) == targetOwner || Reaches(named->second, target, targetOwner, visited))
                return true;
        }
        return false;
    }

    const std::vector<Layer>& m_Layers;
    std::map<std::string, size_t> m_ByName;
};

// The folder order over the files of one layer, the layer that owns its first path.
class Order
{
public:
    Order(const std::vector<FolderRank>& ranks, const Rules& rules) : m_Ranks(ranks)
    {
        // An empty order leaves the layer at -1, and then no file is ranked at all.
        if (!m_Ranks.empty() && !m_Ranks[0].paths.empty())
            m_Layer = rules.OwnerOf(m_Ranks[0].paths[0]);
    }

    // The test against 0 keeps a file without a layer from matching an order without one, as both
    // are -1.
    bool Ranks(int layer) const { return layer >= 0 && layer == m_Layer; }

    // The rank of the row whose path is the longest prefix of path, and that path; -1 when none is.
    int RankOf(const std::string& path, std::string& held) const
    {
        int rank = -1;
        held.clear();
        for (size_t i = 0; i < m_Ranks.size(); ++i)
        {
            for (const std::string& prefix : m_Ranks[i].paths)
            {
                // The text in held doubles as the longest match so far. The strict comparison
                // leaves the earlier row in place when two prefixes are equally long.
                if (IsUnder(path, prefix) && prefix.size() > held.size())
                {
                    rank = int(i);
                    held = prefix;
                }
            }
        }
        return rank;
    }

    // Looks up the row's exceptions to the order; rank must come from a successful RankOf.
    bool MayAlsoInclude(int rank, const std::string& target) const
    {
        for (const std::string& path : m_Ranks[size_t(rank)].mayAlsoInclude)
        {
            if (IsUnder(target, path))
                return true;
        }
        return false;
    }

private:
    const std::vector<FolderRank>& m_Ranks;
    int m_Layer = -1;
};

// Checks one file and appends what it finds. Problems of the file as a whole are reported at its
// first line.
void CheckFile(const fs::path& root, const fs::path& file, const Rules& rules, const std::vector<Layer>& layers,
               const Order& order, std::vector<Violation>& violations)
{
    // The generic form uses forward slashes on every platform, which the prefix tests rely on.
    const std::string relative = fs::relative(file, root).generic_string();
    const int layer = rules.OwnerOf(relative);
    if (layer < 0)
    {
        violations.push_back({relative, 1, "no layer of the include rules owns this folder"});
        return;
    }
    // A layer that lists the wildcard itself is skipped whole: neither its folder order nor
    // includes of files that do not exist are reported. A wildcard inherited from another layer
    // allows the targets but does not skip these checks.
    if (std::find(layers[size_t(layer)].mayInclude.begin(), layers[size_t(layer)].mayInclude.end(), kAnything) !=
        layers[size_t(layer)].mayInclude.end())
        return;

    std::string fileRow;
    const bool ranked = order.Ranks(layer);
    // The rank is -1 both for files outside the ranked layer and for files no row holds; only the
    // second case is reported.
    const int fileRank = ranked ? order.RankOf(relative, fileRow) : -1;
    if (ranked && fileRank < 0)
        violations.push_back({relative, 1, "no row of the game's folder order holds this file"});

    std::ifstream in(file);
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text))
    {
        ++lineNumber;
        std::string name;
        if (!QuotedInclude(text, name))
            continue;
        std::string target;
        // The root is tried before the file's own folder, so a path from the root wins when both
        // exist. Normalising turns "Game/UI/../Core/A.h" into "Game/Core/A.h", without which the
        // prefix test would see the wrong folder.
        if (fs::is_regular_file(root / name))
            target = fs::path(name).lexically_normal().generic_string();
        else if (fs::is_regular_file(file.parent_path() / name))
            target = fs::relative(file.parent_path() / name, root).lexically_normal().generic_string();
        if (target.empty())
        {
            violations.push_back({relative, lineNumber, "#include \"" + name + "\": no such file"});
            continue;
        }
        // The folder order is asked only for includes the layer rules allow, so one include gives
        // at most one violation.
        if (rules.Allows(layer, target))
        {
            std::string targetRow;
            const int targetRank =
                fileRank >= 0 && rules.OwnerOf(target) == layer ? order.RankOf(target, targetRow) : -1;
            // A later row ranks higher: a file of row 1 may include rows 0 and 1, but row 2 only
            // as an exception. If the file has no rank, the target's is -1 as well, so the
            // comparison fails before MayAlsoInclude could be called with -1.
            if (targetRank > fileRank && !order.MayAlsoInclude(fileRank, target))
                violations.push_back({relative, lineNumber,
                                      "#include \"" + name + "\": " + fileRow + " may not include " + targetRow +
                                          ", which the game's folder order ranks above it"});
            continue;
        }
        const int targetOwner = rules.OwnerOf(target);
        const std::string what = targetOwner < 0 ? "a file of no layer" : layers[size_t(targetOwner)].name;
        violations.push_back(
            {relative, lineNumber, "#include \"" + name + "\": " + layers[size_t(layer)].name + " may not include " + what});
    }
}
} // namespace

// Reads the first table of the section, then checks its names against each other. After a failure,
// layers may still hold the rows read so far, so use it only when the result is true.
bool ParseLayerTable(const std::string& markdown, std::vector<Layer>& layers, std::string& error)
{
    layers.clear();
    std::istringstream in(markdown);
    std::string line;
    bool inSection = false;
    bool inTable = false;
    while (std::getline(in, line))
    {
        // Deeper headings such as "### " do not match, so they do not end the section.
        if (line.rfind("## ", 0) == 0)
        {
            if (inSection)
                break;
            inSection = line == kSectionTitle;
            continue;
        }
        if (!inSection)
            continue;
        // Text before the table is passed over; the first line after it that is not a row ends the
        // table.
        if (line.rfind("|", 0) != 0)
        {
            if (inTable)
                break;
            continue;
        }
        const std::vector<std::string> cells = SplitRow(line);
        if (!inTable)
        {
            inTable = true; // The header row.
            continue;
        }
        // Drops the dashed line below the header, and also rows with fewer than four closed cells,
        // without an error.
        if (cells.size() < 4 || cells[0].find("---") != std::string::npos)
            continue;
        const std::vector<std::string> names = BacktickedNames(cells[0]);
        if (names.size() != 1)
        {
            error = "a row of the include rules must name one layer: " + line;
            return false;
        }
        layers.push_back({names[0], BacktickedNames(cells[1]), BacktickedNames(cells[2]), BacktickedNames(cells[3])});
    }
    if (layers.empty())
    {
        error = std::string("no layer table under \"") + kSectionTitle + "\"";
        return false;
    }
    // All names are gathered before any is looked up, so a row may refer to a layer further down.
    std::set<std::string> known;
    for (const Layer& layer : layers)
        known.insert(layer.name);
    for (const Layer& layer : layers)
    {
        // Own includes are left out of this test, since they may name a single header.
        for (const std::vector<std::string>* entries : {&layer.folders, &layer.mayInclude})
        {
            for (const std::string& entry : *entries)
            {
                if (NamesGameFile(entry))
                {
                    error = "layer " + layer.name + " names the file " + entry + ": the Game layers are folders";
                    return false;
                }
            }
        }
        // The slash tells the two kinds apart: "Core" must be a layer of the table, while
        // "Core/Math" passes as a path and is not looked up.
        for (const std::string& entry : layer.mayInclude)
        {
            // Anything that is not a path must be a layer of the table.
            if (entry != kAnything && entry.find('/') == std::string::npos && known.count(entry) == 0)
            {
                error = "layer " + layer.name + " names an unknown layer " + entry;
                return false;
            }
        }
    }
    return true;
}

// Reads the ranking in the same way as the layer table. The position of a row is its rank, the
// lowest first.
bool ParseFolderOrder(const std::string& markdown, std::vector<FolderRank>& order, std::string& error)
{
    order.clear();
    std::istringstream in(markdown);
    std::string line;
    bool inSection = false;
    bool inTable = false;
    while (std::getline(in, line))
    {
        if (line.rfind("## ", 0) == 0)
        {
            if (inSection)
                break;
            inSection = line == kOrderTitle;
            continue;
        }
        if (!inSection)
            continue;
        if (line.rfind("|", 0) != 0)
        {
            if (inTable)
                break;
            continue;
        }
        const std::vector<std::string> cells = SplitRow(line);
        if (!inTable)
        {
            inTable = true; // The header row.
            continue;
        }
        if (cells.size() < 3 || cells[0].find("---") != std::string::npos)
            continue;
        // The paths come from the first cell and the exceptions from the third; the second is not
        // read.
        FolderRank rank{BacktickedNames(cells[0]), BacktickedNames(cells[2])};
        if (rank.paths.empty())
        {
            error = "a row of the game's folder order names no path: " + line;
            return false;
        }
        order.push_back(rank);
    }
    if (order.empty())
    {
        error = std::string("no folder order under \"") + kOrderTitle + "\"";
        return false;
    }
    std::set<std::string> ranked;
    for (const FolderRank& rank : order)
    {
        for (const std::string& path : rank.paths)
        {
            // A path in two rows would have two ranks, and RankOf would settle on the earlier one,
            // so it is refused here.
            if (!ranked.insert(path).second)
            {
                error = "the game's folder order ranks " + path + " twice";
                return false;
            }
        }
    }
    // What a row may include as well lies above it: below, it may include it anyway.
    for (size_t i = 0; i < order.size(); ++i)
    {
        for (const std::string& entry : order[i].mayAlsoInclude)
        {
            // The exception must equal a path of a later row exactly; a folder below such a path
            // is not accepted. For the last row nothing lies above, so any exception there is an
            // error.
            bool above = false;
            for (size_t j = i + 1; j < order.size() && !above; ++j)
                above = std::find(order[j].paths.begin(), order[j].paths.end(), entry) != order[j].paths.end();
            if (!above)
            {
                error = "the game's folder order lets " + order[i].paths[0] + " include " + entry +
                        ", which no row above it holds";
                return false;
            }
        }
    }
    return true;
}

// Runs the check over the whole tree. The layers and ranks are expected to have passed their
// parsers, since their names are not validated again.
std::vector<Violation> CheckTree(const std::string& root, const std::vector<Layer>& layers,
                                 const std::vector<FolderRank>& ranks)
{
    std::vector<Violation> violations;
    const Rules rules(layers);
    const Order order(ranks, rules);
    // Only first path components are kept, so "Engine/Audio" and "Engine/Math" lead to one walk of
    // "Engine". Walking from there also finds files in sibling folders that no layer owns, which
    // CheckFile then reports.
    std::set<std::string> tops;
    for (const Layer& layer : layers)
    {
        for (const std::string& folder : layer.folders)
            tops.insert(folder.substr(0, folder.find('/')));
    }
    const fs::path rootPath(root);
    for (const std::string& top : tops)
    {
        // A folder that the table names but the tree does not have is not a violation.
        if (!fs::is_directory(rootPath / top))
            continue;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(rootPath / top))
        {
            if (entry.is_regular_file() && IsSourceFile(entry.path()))
                files.push_back(entry.path());
        }
        // A stable order, so that reports compare across runs.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            CheckFile(rootPath, file, rules, layers, order, violations);
    }
    return violations;
}

std::string FormatViolation(const Violation& violation)
{
    return violation.file + ":" + std::to_string(violation.line) + ": " + violation.message;
}
} // namespace Mirel::IncludeRules
