#pragma once

// The reference bridges of the levels: a readable description per level (Content/Bridges/<level
// id>.links), read here and built link by link through the building controller's placement rules
// into the saved-bridge bytes that Content/Bridges/<level id>.bridge holds.
//
// A description holds one link a line, in the order the player would build them:
//     <material> <role> <ax>,<ay> <bx>,<by>
// the material Basic, Reinforced or Cable, the role deck or support, and the two end points in grid
// units. Blank lines and lines from a '#' on are left out. Every link is built as the building input
// builds one: its role is the deck test's, and the line's role must be what that test gives. A
// first line "preset" builds on the level's preset bridge instead of an empty area, for a level
// whose preset holds parts its offer does not.
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Progress/LevelRecord.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace level_run_support
{

// One line of a description.
struct ReferenceLink
{
    int line = 0;
    Game::PartMaterial material = Game::PartMaterial::Basic;
    Game::LinkRole role = Game::LinkRole::Deck;
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
};

// A description read: its links, or the first error, which names the file and line.
struct ReferenceDescription
{
    bool onPreset = false;
    std::vector<ReferenceLink> links;
    std::string error;
};

inline const char* MaterialName(Game::PartMaterial material)
{
    switch (material)
    {
    case Game::PartMaterial::Basic:
        return "Basic";
    case Game::PartMaterial::Reinforced:
        return "Reinforced";
    case Game::PartMaterial::Cable:
        return "Cable";
    default:
        return "None";
    }
}

inline const char* RoleName(Game::LinkRole role)
{
    return role == Game::LinkRole::Deck ? "deck" : "support";
}

// "x,y" with both numbers finite and nothing else.
inline bool ParseGridPoint(const std::string& text, float& x, float& y)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    const std::string first = text.substr(0, comma);
    const std::string second = text.substr(comma + 1);
    if (first.empty() || second.empty())
        return false;
    char* end = nullptr;
    x = std::strtof(first.c_str(), &end);
    if (*end != '\0' || !std::isfinite(x))
        return false;
    y = std::strtof(second.c_str(), &end);
    return *end == '\0' && std::isfinite(y);
}

// The description's text read; fileName only names it in errors.
inline ReferenceDescription ParseReferenceBridge(const std::string& text, const std::string& fileName)
{
    ReferenceDescription description;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        const auto fail = [&](const std::string& what) {
            description.links.clear();
            description.error = fileName + ":" + std::to_string(number) + ": " + what;
        };
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
        if (words.empty())
            continue;
        if (words.size() == 1 && words[0] == "preset")
        {
            if (description.onPreset || !description.links.empty())
            {
                fail("\"preset\" comes once, before the first link");
                return description;
            }
            description.onPreset = true;
            continue;
        }
        if (words.size() != 4)
        {
            fail("expected <material> <role> <ax>,<ay> <bx>,<by>, not \"" + line + "\"");
            return description;
        }
        ReferenceLink link;
        link.line = number;
        if (words[0] == "Basic")
            link.material = Game::PartMaterial::Basic;
        else if (words[0] == "Reinforced")
            link.material = Game::PartMaterial::Reinforced;
        else if (words[0] == "Cable")
            link.material = Game::PartMaterial::Cable;
        else
        {
            fail("the material \"" + words[0] + "\" is none of Basic, Reinforced and Cable");
            return description;
        }
        if (words[1] == "deck")
            link.role = Game::LinkRole::Deck;
        else if (words[1] == "support")
            link.role = Game::LinkRole::Support;
        else
        {
            fail("the role \"" + words[1] + "\" is neither deck nor support");
            return description;
        }
        for (int end = 0; end < 2; ++end)
        {
            float& x = end == 0 ? link.ax : link.bx;
            float& y = end == 0 ? link.ay : link.by;
            if (!ParseGridPoint(words[2 + end], x, y))
            {
                fail("the point \"" + words[2 + end] + "\" is not <x>,<y> in grid units");
                return description;
            }
        }
        description.links.push_back(link);
    }
    return description;
}

// A file's bytes; false when it cannot be read.
inline bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// A reference bridge built: the saved-bridge bytes and the cost, or the first refusal.
struct ReferenceBuild
{
    std::string bytes;
    int32_t cost = 0;
    std::string error;
};

inline bool LevelOffers(const Ref<Game::LevelDefinition>& level, Game::PartMaterial material)
{
    switch (material)
    {
    case Game::PartMaterial::Basic:
        return level->basicEnabled;
    case Game::PartMaterial::Reinforced:
        return level->reinforcedEnabled;
    case Game::PartMaterial::Cable:
        return level->cableEnabled;
    default:
        return false;
    }
}

// The links placed in order into the level's building area, which must be empty, each under the
// rules the player builds under: a material the level offers, the controller's placement rules
// and the deck test; then the whole within the level's budget. The first link refused names its
// line and the rule.
inline ReferenceBuild BuildReferenceBridge(const LevelServices& level, const std::string& fileName,
                                           const std::vector<ReferenceLink>& links)
{
    ReferenceBuild build;
    Ref<Game::LevelDefinition> definition = level.record->get_Definition();
    for (const ReferenceLink& l : links)
    {
        std::ostringstream where;
        where << fileName << ":" << l.line << ": " << MaterialName(l.material) << " " << RoleName(l.role) << " " << l.ax
              << "," << l.ay << " " << l.bx << "," << l.by << " is refused: ";
        if (!LevelOffers(definition, l.material))
        {
            build.error = where.str() + "the level does not offer " + MaterialName(l.material);
            return build;
        }
        const ME::Vector2 a{l.ax, l.ay};
        const ME::Vector2 b{l.bx, l.by};
        if (Ref<System::String> refusal = level.controller->GetPlacementRefusal(l.material, a, b); !refusal.IsNull())
        {
            build.error = where.str() + refusal->ToUTF8();
            return build;
        }
        // As the building input places a link: the deck test decides the role.
        Ref<Game::BridgeLink> link;
        try
        {
            link = level.controller->PlaceLink(l.material, Game::LinkRole::Unset, false, true, false, false, a, b);
        }
        catch (...)
        {
        }
        if (link.IsNull())
        {
            build.error = where.str() + "the controller made no link";
            return build;
        }
        const Game::LinkRole made = link->isDeck ? Game::LinkRole::Deck : Game::LinkRole::Support;
        if (made != l.role)
        {
            build.error = where.str() + "the deck rules make it a " + RoleName(made);
            return build;
        }
    }
    build.cost = level.controller->ComputeBuiltCost(nullptr);
    const int32_t budget = level.evaluator->GetBudget();
    if (build.cost > budget)
    {
        build.error = fileName + ": the bridge costs " + std::to_string(build.cost) + ", over the level's budget of " +
                      std::to_string(budget);
        return build;
    }
    build.bytes = BridgeBytes(level.controller->BuildBridgeModel());
    if (build.bytes.empty())
        build.error = fileName + ": the bridge does not encode";
    return build;
}

} // namespace level_run_support
