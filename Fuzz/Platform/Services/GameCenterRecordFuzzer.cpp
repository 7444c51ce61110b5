// Reads the input as the achievements record the stand-in keeps in the player's data folder.
// Whatever it takes must be inside the record's bounds and write back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Services/GameCenterRecord.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace Mirel::Services;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<GameCenterRecordAchievement> achievements;
    std::string error;
    if (!ParseGameCenterRecord(bytes, achievements, error))
    {
        fuzz::Require(!error.empty() && achievements.empty());
        return 0;
    }
    fuzz::Require(achievements.size() <= kGameCenterRecordMaxAchievements);
    for (const GameCenterRecordAchievement& achievement : achievements)
        fuzz::Require(!achievement.id.empty() && achievement.id.size() <= kGameCenterRecordMaxIdBytes &&
                      std::isfinite(achievement.percent) && achievement.percent >= 0.0 && achievement.percent <= 100.0);
    const std::string written = FormatGameCenterRecord(achievements);
    std::vector<GameCenterRecordAchievement> again;
    fuzz::Require(ParseGameCenterRecord(written, again, error) && again.size() == achievements.size());
    fuzz::Require(FormatGameCenterRecord(again) == written);
    return 0;
}
