#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file in which the achievements stand-in keeps the player's achievement states between
// starts, as the service it stands in for keeps them on its side: the player's data folder holds
// it, and the stand-in reads it at start and writes it whole after every change (a new file, then
// renamed over the old one, so that a crash leaves the old file or the new one and never a torn
// mix). It is outside bytes: a file that is not one whole record is refused, never half read.
//
// Text lines, tab-separated: "MirelGameCenter 1", then per achievement "a", its id, percent,
// completed (0 or 1) and last-reported seconds, then "end", the number of achievement lines and
// the CRC-32 (8 hex digits) of every byte before the "end" line. Any thread; no state.
namespace Mirel::Services
{
struct GameCenterRecordAchievement
{
    std::string id;
    double percent = 0.0;
    bool completed = false;
    int64_t lastReportedSeconds = 0;
};

// Bounds a record must keep to: a file or an id past them is damaged, not something to allocate
// for. The most achievements, each with the longest id, fit in the most bytes.
constexpr size_t kGameCenterRecordMaxBytes = size_t(2) << 20;
constexpr size_t kGameCenterRecordMaxAchievements = 4096;
constexpr size_t kGameCenterRecordMaxIdBytes = 256;

// The record of the achievements it can hold: one it would refuse to read (an empty, overlong or
// unprintable id, an id met before, a percent outside 0 to 100, one past the most achievements) is
// left out, so that a written record always reads back.
std::string FormatGameCenterRecord(const std::vector<GameCenterRecordAchievement>& achievements);
// The achievements of a whole record; false and the reason, with nothing taken, for anything else.
bool ParseGameCenterRecord(std::string_view bytes, std::vector<GameCenterRecordAchievement>& achievements,
                           std::string& error);

enum class GameCenterRecordRead
{
    // No file: the player has no states yet.
    Missing,
    Read,
    // Not a whole record: set aside as "<path>.damaged" (".damaged.1", ... when taken) and the
    // player starts with no states.
    Damaged,
    // The file could not be read (or a damaged one not set aside): it is left as it is, and the
    // caller must not write over it.
    Unreadable,
};
// Reads the record at path; message says what happened for every outcome but Missing and Read.
GameCenterRecordRead ReadGameCenterRecordFile(const std::string& path,
                                              std::vector<GameCenterRecordAchievement>& achievements,
                                              std::string& message);
// Writes the record as a new file beside path, flushed, then renamed over path; false and the
// reason when any step fails (path then keeps what it held).
bool WriteGameCenterRecordFile(const std::string& path, const std::vector<GameCenterRecordAchievement>& achievements,
                               std::string& error);
} // namespace Mirel::Services
