#pragma once

#include "Platform/Services/GameCenterRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The stand-in of the native half of the game's achievements binding: the local player, the
// player's achievement states, the achievement descriptions and the score and achievement
// reports. Nothing leaves the machine: every call is one line of the service journal, and every
// answer is a message to the binding's game object (kGameCenterObjectName) a few frames later
// (ServiceAnswers.h), as the phone's native half posts its results. A test scripts the outcomes
// (GameCenterScript); the player's id is journalled redacted. Lists travel as lines of three
// tab-separated fields: achievements "id, completed (0 or 1), percent", descriptions "id, points,
// hidden (0 or 1)". A report that the platform takes reaches the platform's own achievements too
// (GameKitStandIn.h), with its completion banner, as the phone's native half reports them. Any
// thread; the answers are delivered on the main thread.
namespace Mirel::Services
{
constexpr const char* kGameCenterObjectName = "GameCenterManager";

// The binding's answer methods.
constexpr const char* kGameCenterPlayerAuthenticated = "playerAuthenticated";
constexpr const char* kGameCenterPlayerLoggedOut = "playerLoggedOut";
constexpr const char* kGameCenterAuthenticationFailed = "playerFailedToAuthenticate";
constexpr const char* kGameCenterAchievementReported = "reportAchievementFinished";
constexpr const char* kGameCenterAchievementFailed = "reportAchievementFailed";
constexpr const char* kGameCenterScoreReported = "reportScoreFinished";
constexpr const char* kGameCenterScoreFailed = "reportScoreFailed";
constexpr const char* kGameCenterDescriptionsLoaded = "achievementMetadataLoaded";
constexpr const char* kGameCenterAchievementsLoaded = "achievementsLoaded";
constexpr const char* kGameCenterAchievementsFailed = "loadAchievementsFailed";

struct GameCenterAchievementState
{
    std::string id;
    bool completed = false;
    float percent = 0.0f;
};

struct GameCenterDescription
{
    std::string id;
    int64_t points = 0;
    bool hidden = false;
};

struct GameCenterScript
{
    // Whether authenticating signs the player in (else it fails with an error text).
    bool authenticates = true;
    std::string playerId = "G:1000000001";
    // The player's states as the platform keeps them; reports raise them.
    std::vector<GameCenterAchievementState> achievements;
    std::vector<GameCenterDescription> descriptions;
    // The first this many loads of the player's achievements answer an empty list.
    int emptyLoads = 0;
    bool loadsFail = false;
    bool reportsFail = false;
    // Frames from a call to its answer, at least 1.
    int delayFrames = 1;
};

// Replaces the script and signs the player out; the default script signs in at once with no
// achievements and no descriptions.
void SetGameCenterScript(GameCenterScript script);
void ResetGameCenterStandIn();
// The stand-in's current states (reports included).
std::vector<GameCenterAchievementState> GetGameCenterAchievements();

// The player's achievement states are kept in the file at path, as the service keeps them between
// starts: the platform's own (OpenGameKitRecord) are read from it, and the binding's states start
// as the platform's; every report and reset the platform takes writes the file anew. The outcome
// and message are OpenGameKitRecord's.
GameCenterRecordRead OpenGameCenterRecord(const std::string& path, std::string& message,
                                          std::function<void(const std::string& error)> writeFailed = {});

// The binding's operations.
void GameCenterAuthenticate(bool showLoginScreen);
bool GameCenterIsAuthenticated();
void GameCenterReportScore(int64_t score, int64_t context, std::string_view leaderboardId);
void GameCenterReportAchievement(std::string_view achievementId, float percent);
void GameCenterLoadAchievements();
void GameCenterLoadDescriptions();
void GameCenterResetAchievements();
// The platform signs the player out (a test's, or the headless script's, doing).
void GameCenterSignOutPlayer();

// The list forms the answers carry.
std::string FormatGameCenterAchievements(const std::vector<GameCenterAchievementState>& states);
std::string FormatGameCenterDescriptions(const std::vector<GameCenterDescription>& descriptions);
} // namespace Mirel::Services
