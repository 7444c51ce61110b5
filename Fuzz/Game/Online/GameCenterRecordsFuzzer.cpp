// Reads the input as the achievements binding's lists: as achievement states and as
// descriptions. Whatever the bytes, nothing crashes; a list read whole keeps its bounds (at most
// the record limit, ids non-empty, within the id limit and free of tabs and line ends, percents
// finite) and holds one record per line; a refused list leaves the output as it was.
#include "Fuzz/FuzzTarget.h"
#include "Game/Online/GameServices/GameCenterRecords.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using namespace Game::Online;

size_t Lines(std::string_view text)
{
    size_t lines = 0;
    for (size_t start = 0; start < text.size(); ++lines)
    {
        const size_t end = text.find('\n', start);
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

void RequireId(const std::string& id)
{
    fuzz::Require(!id.empty() && id.size() <= kMaxGameCenterIdBytes);
    fuzz::Require(id.find_first_of("\t\n") == std::string::npos);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::vector<GameCenterStateLine> states{{"kept"}};
    if (ParseGameCenterStates(text, states, error))
    {
        fuzz::Require(states.size() == Lines(text) && states.size() <= kMaxGameCenterRecords);
        for (const GameCenterStateLine& state : states)
        {
            RequireId(state.id);
            fuzz::Require(std::isfinite(state.percent));
        }
    }
    else
        fuzz::Require(states.size() == 1 && states[0].id == "kept" && !error.empty());
    std::vector<GameCenterDescriptionLine> descriptions{{"kept"}};
    if (ParseGameCenterDescriptions(text, descriptions, error))
    {
        fuzz::Require(descriptions.size() == Lines(text) && descriptions.size() <= kMaxGameCenterRecords);
        for (const GameCenterDescriptionLine& description : descriptions)
            RequireId(description.id);
    }
    else
        fuzz::Require(descriptions.size() == 1 && descriptions[0].id == "kept" && !error.empty());
    return 0;
}
