// MirelIncludeRules <source root>: checks every quoted include of the tree against the layer table
// and the game's folder order of <source root>/docs/architecture.md. Prints one line per
// violation; exit status 0 when there is none, 1 otherwise, 2 when a table cannot be read.
#include "Tools/IncludeRules/IncludeRules.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MirelIncludeRules <source root>\n");
        return 2;
    }
    const std::string root = argv[1];
    std::ifstream in(root + "/docs/architecture.md");
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s/docs/architecture.md\n", root.c_str());
        return 2;
    }
    std::ostringstream markdown;
    markdown << in.rdbuf();

    std::vector<Mirel::IncludeRules::Layer> layers;
    std::string error;
    if (!Mirel::IncludeRules::ParseLayerTable(markdown.str(), layers, error))
    {
        std::fprintf(stderr, "docs/architecture.md: %s\n", error.c_str());
        return 2;
    }
    std::vector<Mirel::IncludeRules::FolderRank> order;
    if (!Mirel::IncludeRules::ParseFolderOrder(markdown.str(), order, error))
    {
        std::fprintf(stderr, "docs/architecture.md: %s\n", error.c_str());
        return 2;
    }
    const std::vector<Mirel::IncludeRules::Violation> violations = Mirel::IncludeRules::CheckTree(root, layers, order);
    for (const Mirel::IncludeRules::Violation& violation : violations)
        std::printf("%s\n", Mirel::IncludeRules::FormatViolation(violation).c_str());
    std::printf("%zu include rule violations\n", violations.size());
    return violations.empty() ? 0 : 1;
}
