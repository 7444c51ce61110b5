#include "Platform/Services/GameCenterStandIn.h"

#include "Platform/Services/GameKitStandIn.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace Mirel::Services
{
namespace
{
constexpr std::string_view kService = "GameCenter";

struct StandIn
{
    std::mutex mutex;
    GameCenterScript script;
    bool authenticated = false;
    int loads = 0;
};

StandIn& GetStandIn()
{
    static StandIn* standIn = new StandIn;
    return *standIn;
}

std::string NumberText(double value)
{
    // Nine significant digits bring a float back exactly when parsed: 50 is written "50" and 33.3f
    // "33.2999992".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

// A field of a list line: tabs and line ends would split it, so they become spaces.
std::string FieldText(std::string_view text)
{
    std::string field(text);
    std::replace_if(field.begin(), field.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return field;
}

void Answer(const GameCenterScript& script, const char* method, std::string text)
{
    AnswerAfterFrames(script.delayFrames, kGameCenterObjectName, method, std::move(text));
}
} // namespace

void SetGameCenterScript(GameCenterScript script)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    standIn.script = std::move(script);
    standIn.authenticated = false;
    standIn.loads = 0;
}

void ResetGameCenterStandIn()
{
    SetGameCenterScript(GameCenterScript{});
}

std::vector<GameCenterAchievementState> GetGameCenterAchievements()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.script.achievements;
}

void GameCenterAuthenticate(bool showLoginScreen)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "Authenticate",
                {{"showLoginScreen", showLoginScreen ? "true" : "false"}, {"player", standIn.script.playerId, true}});
    // The flag needs no clearing on refusal: only a new script changes authenticates, and setting
    // one has signed the player out.
    if (!standIn.script.authenticates)
    {
        Answer(standIn.script, kGameCenterAuthenticationFailed, "The player could not be signed in.");
        return;
    }
    standIn.authenticated = true;
    Answer(standIn.script, kGameCenterPlayerAuthenticated, "");
}

bool GameCenterIsAuthenticated()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.authenticated;
}

void GameCenterSignOutPlayer()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "SignOutPlayer", {});
    standIn.authenticated = false;
    Answer(standIn.script, kGameCenterPlayerLoggedOut, "");
}

void GameCenterReportScore(int64_t score, int64_t context, std::string_view leaderboardId)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    const std::string scoreText = std::to_string(score);
    const std::string contextText = std::to_string(context);
    JournalCall(kService, "ReportScore", {{"leaderboard", leaderboardId}, {"score", scoreText}, {"context", contextText}});
    // A signed-out player's report fails just as a scripted failure does. The score is journalled
    // but not stored, and both answers carry the leaderboard id.
    const bool fails = standIn.script.reportsFail || !standIn.authenticated;
    Answer(standIn.script, fails ? kGameCenterScoreFailed : kGameCenterScoreReported, std::string(leaderboardId));
}

void GameCenterReportAchievement(std::string_view achievementId, float percent)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    const std::string percentText = NumberText(percent);
    JournalCall(kService, "ReportAchievement", {{"achievement", achievementId}, {"percent", percentText}});
    if (standIn.script.reportsFail || !standIn.authenticated)
    {
        Answer(standIn.script, kGameCenterAchievementFailed, std::string(achievementId));
        return;
    }
    auto& states = standIn.script.achievements;
    auto found = std::find_if(states.begin(), states.end(),
                              [&](const GameCenterAchievementState& state) { return state.id == achievementId; });
    if (found == states.end())
        found = states.insert(states.end(), GameCenterAchievementState{std::string(achievementId), false, 0.0f});
    // The platform keeps the highest progress.
    found->percent = std::max(found->percent, std::clamp(percent, 0.0f, 100.0f));
    // Judged on the stored percent, so a lower report does not undo a reached 100: after 100, a
    // report of 25 leaves 100 and completed. A report of 150 is clamped to 100 and completes.
    found->completed = found->percent >= 100.0f;
    // The native half reports to the platform with its completion banner on, so the platform's
    // view lists the progress and announces a completion as the phone does.
    GameKitRecordAchievementProgress(std::string(achievementId), found->percent, true);
    Answer(standIn.script, kGameCenterAchievementReported, std::string(achievementId));
}

void GameCenterLoadAchievements()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "LoadAchievements", {});
    if (standIn.script.loadsFail || !standIn.authenticated)
    {
        Answer(standIn.script, kGameCenterAchievementsFailed, "The achievements could not be loaded.");
        return;
    }
    // With emptyLoads at 2, the loads counted 0 and 1 answer an empty list and the next one the
    // real states. Failed and signed-out loads return above and use none of these up.
    const bool empty = standIn.loads++ < standIn.script.emptyLoads;
    Answer(standIn.script, kGameCenterAchievementsLoaded,
           empty ? std::string() : FormatGameCenterAchievements(standIn.script.achievements));
}

void GameCenterLoadDescriptions()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "LoadDescriptions", {});
    Answer(standIn.script, kGameCenterDescriptionsLoaded, FormatGameCenterDescriptions(standIn.script.descriptions));
}

void GameCenterResetAchievements()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "ResetAchievements", {});
    // No answer is sent and sign-in is not asked for. Both lists are emptied under this lock, so
    // no report through the binding can come between and leave them differing.
    standIn.script.achievements.clear();
    // The native half resets the platform's achievements, so a reset stays one after a restart.
    GameKitRecordReset();
}

GameCenterRecordRead OpenGameCenterRecord(const std::string& path, std::string& message,
                                          std::function<void(const std::string&)> writeFailed)
{
    // The platform's side opens first, as the binding's states are copied from it, and before this
    // lock is taken. When nothing could be read the copy is empty and still replaces the script's
    // states. Set the script before this call: a later one replaces them again.
    const GameCenterRecordRead read = OpenGameKitRecord(path, message, std::move(writeFailed));
    std::vector<GameCenterAchievementState> states;
    for (const GameKitAchievement& achievement : GetGameKitAchievements())
        states.push_back({achievement.id, achievement.completed, float(achievement.percent)});
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    standIn.script.achievements = std::move(states);
    return read;
}

std::string FormatGameCenterAchievements(const std::vector<GameCenterAchievementState>& states)
{
    std::string text;
    // An id "win_ten" completed at 100 becomes "win_ten", "1" and "100" with tabs between and a
    // line end after. No states give an empty text, the same as a scripted empty load.
    for (const GameCenterAchievementState& state : states)
        text += FieldText(state.id) + '\t' + (state.completed ? '1' : '0') + '\t' + NumberText(state.percent) + '\n';
    return text;
}

std::string FormatGameCenterDescriptions(const std::vector<GameCenterDescription>& descriptions)
{
    std::string text;
    for (const GameCenterDescription& description : descriptions)
        text += FieldText(description.id) + '\t' + std::to_string(description.points) + '\t' +
                (description.hidden ? '1' : '0') + '\n';
    return text;
}
} // namespace Mirel::Services
