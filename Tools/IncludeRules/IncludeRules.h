#pragma once

#include <string>
#include <vector>

// The layer table of docs/architecture.md ("Include rules") and the check of every quoted include
// of the tree against it. A plain build-time tool: it knows nothing of the engine.
//
// A table row names a layer, the folders it owns, the layers and paths it may include together
// with everything those may include, and the paths only it may include. A file belongs to the
// layer whose folder is the longest prefix of its path; a layer that may include "*" may include
// anything.
namespace Mirel::IncludeRules
{
struct Layer
{
    std::string name;
    std::vector<std::string> folders;
    // Layer names or paths (folders or files); inherited by every layer that may include this one.
    std::vector<std::string> mayInclude;
    // Paths this layer alone may include; not inherited.
    std::vector<std::string> ownIncludes;
};

// One row of a folder order: the paths (folders or files) of one rank, and the paths above it
// that it may include all the same (the pairs of folders that include each other, each with its
// reason on the map).
struct FolderRank
{
    std::vector<std::string> paths;
    std::vector<std::string> mayAlsoInclude;
};

struct Violation
{
    std::string file;
    int line = 0;
    std::string message;
};

// Parses the "## Include rules" section of the architecture notes. False, with the reason in
// error, when the section or its table is missing or a row names an unknown layer.
bool ParseLayerTable(const std::string& markdown, std::vector<Layer>& layers, std::string& error);

// Parses the "## The game's folders" section: the rows of its table, the bottom rank first, each
// row's first column its paths and its third the paths above it that it may include as well.
// False, with the reason in error, when the section or its table is missing or a row names no
// path or the same path twice, or names a path to include that no row ranks above it.
bool ParseFolderOrder(const std::string& markdown, std::vector<FolderRank>& order, std::string& error);

// Checks every C and C++ source and header below the table's folders under root. Each quoted
// include is resolved from the root, then from the including file's folder; one that resolves to
// neither, one of a folder no layer owns, and one the rules do not allow are violations. With an
// order, it ranks the files of one layer, the layer that owns its first path: such a file that no
// row holds is a violation, and so is an include of such a file from a lower rank, unless the
// row of the including file names it to include as well.
std::vector<Violation> CheckTree(const std::string& root, const std::vector<Layer>& layers,
                                 const std::vector<FolderRank>& order = {});

// "file:line: message", the form compilers use, so editors jump to the line.
std::string FormatViolation(const Violation& violation);
} // namespace Mirel::IncludeRules
