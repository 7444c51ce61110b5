#include "Platform/Services/AppAchievements.h"

namespace Mirel::Services
{
namespace
{
// Rows are filled by position and several neighbouring fields are plain text, so two swapped texts
// would still compile; keep the field order and the rows in step.
struct AppAchievement
{
    const char* id;
    int32_t points;
    const char* title;
    const char* achieved;
    const char* unachieved;
    const char* germanTitle;
};

// The ids are the game's own (its achievement checks report them).
constexpr AppAchievement kAchievements[] = {
    {"result_value_seven", 10, "First crossing", "You won a level.", "Win a level.", "Erste \u00DCberquerung"},
    {"first_level_count_five", 20, "Five flips in 1-1", "You landed five flips in one run of level 1-1.",
     "Land five flips in one run of level 1-1.", "F\u00FCnf Salti in 1-1"},
    {"second_level_count_four", 20, "Four flips in 1-2", "You landed four flips in one run of level 1-2.",
     "Land four flips in one run of level 1-2.", "Vier Salti in 1-2"},
    {"levels_completed_25", 50, "25 levels won", "You won 25 levels.", "Win 25 levels.", "25 Level gewonnen"},
    {"flips_500", 50, "500 flips", "You landed 500 flips.", "Land 500 flips.", "500 Salti"},
    {"explosions_250", 30, "250 explosions in 1-1", "You set off 250 explosions in level 1-1.",
     "Set off 250 explosions in level 1-1.", "250 Explosionen in 1-1"},
    {"stunts_250", 30, "250 stunts", "You pulled off 250 stunts.", "Pull off 250 stunts.", "250 Stunts"},
    {"destruction_1000000", 50, "A million points of damage", "You scored 1,000,000 destruction points.",
     "Score 1,000,000 destruction points.", "Eine Million Schadenspunkte"},
    {"barrels_250", 30, "250 barrels", "You destroyed 250 barrels.", "Destroy 250 barrels.", "250 F\u00E4sser"},
    {"air_time_hour", 50, "An hour in the air", "Your vehicles flew for an hour in all.",
     "Fly your vehicles for an hour in all.", "Eine Stunde in der Luft"},
};
} // namespace

std::vector<GameKitDescription> AppAchievementDescriptions()
{
    std::vector<GameKitDescription> descriptions;
    for (const AppAchievement& achievement : kAchievements)
    {
        GameKitDescription description;
        description.id = achievement.id;
        description.title = achievement.title;
        description.achievedDescription = achievement.achieved;
        description.unachievedDescription = achievement.unachieved;
        // Just the German title goes in here, under its language code; the English one is already
        // in title, and both descriptions are passed in English.
        description.localizedTitles = {{"de", achievement.germanTitle}};
        description.hidden = true;
        description.maximumPoints = achievement.points;
        descriptions.push_back(std::move(description));
    }
    return descriptions;
}

std::vector<GameCenterDescription> AppGameCenterDescriptions()
{
    std::vector<GameCenterDescription> descriptions;
    // The braces fill id, points and hidden, in that order.
    for (const AppAchievement& achievement : kAchievements)
        descriptions.push_back({achievement.id, achievement.points, true});
    return descriptions;
}
} // namespace Mirel::Services
