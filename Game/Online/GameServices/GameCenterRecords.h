#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The list forms that the achievements binding's native half sends: one record a line, three
// tab-separated fields. Achievement states read "id, completed (0 or 1), percent complete";
// descriptions read "id, points, hidden (0 or 1)". The readers take the whole list or nothing:
// more than kMaxGameCenterRecords lines, an empty id or one over kMaxGameCenterIdBytes, a wrong
// field count or a field that is not its number refuses the list with a reason. Any thread.
namespace Game::Online
{
constexpr size_t kMaxGameCenterRecords = 1000;
constexpr size_t kMaxGameCenterIdBytes = 256;

struct GameCenterStateLine
{
    std::string id;
    bool completed = false;
    double percent = 0.0;
};

struct GameCenterDescriptionLine
{
    std::string id;
    int64_t points = 0;
    bool hidden = false;
};

bool ParseGameCenterStates(std::string_view text, std::vector<GameCenterStateLine>& states, std::string& error);
bool ParseGameCenterDescriptions(std::string_view text, std::vector<GameCenterDescriptionLine>& descriptions,
                                 std::string& error);
} // namespace Game::Online
