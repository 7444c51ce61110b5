#pragma once

#include "Platform/Services/GameCenterRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The stand-in of the platform's game-network framework that the engine's social platform talks
// to: a class registry that answers which classes exist and which messages they respond to, the
// local player, friends and other players with their photos (76 x 76 PNG images), achievements,
// scores, and the system view. Nothing leaves the machine. Every call is one line of the service
// journal (player ids and tokens redacted); every completion runs on the stand-in's own worker
// thread, after the delay a test scripted (GameKitScript), so that callers see completions arrive
// off their main thread as they do on the phone. Any thread.
namespace Mirel::Services
{
// Raised by a report while a test scripted the platform to throw (the platform's own exceptions).
class GameKitException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct GameKitPlayer
{
    std::string playerId;
    // Absent: the platform gives no alias.
    std::optional<std::string> alias = std::string("Player");
    bool isFriend = false;
    // Milliseconds from the photo request to its completion.
    int photoDelayMilliseconds = 0;
    bool photoFails = false;
};

struct GameKitAchievement
{
    std::string id;
    double percent = 0.0;
    bool completed = false;
    bool hidden = false;
    int64_t lastReportedSeconds = 0;
};

struct GameKitDescription
{
    std::string id;
    std::optional<std::string> title = std::string("Title");
    std::optional<std::string> achievedDescription = std::string("Achieved");
    std::optional<std::string> unachievedDescription = std::string("Not achieved");
    // (language code, title): the title in another language than the one of title, as the
    // service holds it; the page and the banners in that language show it.
    std::vector<std::pair<std::string, std::string>> localizedTitles;
    bool hidden = false;
    int32_t maximumPoints = 10;
    // Milliseconds from the image request to its completion.
    int imageDelayMilliseconds = 0;
    bool imageFails = false;
};

struct GameKitScore
{
    std::string board;
    int64_t value = 0;
    int64_t dateSeconds = 0;
    std::string formattedValue;
    std::string playerId;
    int32_t rank = 0;
};

struct GameKitScript
{
    // Whether the framework loads at all (else no class exists).
    bool frameworkPresent = true;
    // "Class.message" pairs the registry answers "does not respond" for; everything else responds.
    std::vector<std::string> missingMessages;
    // Whether signing in succeeds; with signInView the platform first hands over its sign-in view
    // and completes the sign-in when the test finishes the view (FinishGameKitSignInView).
    bool authenticates = true;
    bool signInView = false;
    std::string playerId = "G:1000000001";
    std::optional<std::string> alias = std::string("Player");
    bool underage = false;
    std::vector<GameKitPlayer> friends;
    // Players the platform knows by id (friends are known too).
    std::vector<GameKitPlayer> players;
    std::vector<GameKitAchievement> achievements;
    std::vector<GameKitDescription> descriptions;
    std::vector<GameKitScore> scores;
    std::string leaderboardTitle = "Leaderboard";
    bool loadsFail = false;
    bool reportsFail = false;
    bool reportsThrow = false;
    // Milliseconds from a request to its completion (photos have their own delays).
    int delayMilliseconds = 0;
};

// Replaces the script; the local player is signed out. The default script: the framework loads,
// the player signs in at once, no friends, achievements or scores.
void SetGameKitScript(GameKitScript script);
void ResetGameKitStandIn();
// Blocks until every completion requested so far has run.
void WaitForGameKitCompletions();

// The class registry.
bool GameKitHasClass(std::string_view className);
bool GameKitRespondsTo(std::string_view className, std::string_view message);

// The local player.
bool GameKitIsAuthenticated();
std::optional<std::string> GameKitPlayerAlias();
std::optional<std::string> GameKitPlayerId();
bool GameKitIsUnderage();
// The sign-in: the handler runs on the worker thread with whether the platform hands over its
// sign-in view (true) or ends the sign-in (false; then GameKitIsAuthenticated tells the outcome).
// The handler form runs again when the view is finished.
using GameKitAuthenticateHandler = std::function<void(bool viewController)>;
void GameKitSetAuthenticateHandler(GameKitAuthenticateHandler handler);
void GameKitAuthenticateWithCompletion(std::function<void()> completion);
// The user finishes the sign-in view: the installed handler runs again without a view.
void FinishGameKitSignInView();

// Players. A completion receives the players, or null and an error text.
using GameKitPlayersCompletion =
    std::function<void(const std::vector<GameKitPlayer>* players, const std::string& error)>;
void GameKitLoadFriendPlayers(GameKitPlayersCompletion completion);
// The friends' ids only (the older form).
void GameKitLoadFriendIds(
    std::function<void(const std::vector<std::string>* ids, const std::string& error)> completion);
void GameKitLoadPlayers(std::vector<std::string> ids, GameKitPlayersCompletion completion);
// A photo: its PNG bytes and its size in points, or no bytes and an error text.
using GameKitPhotoCompletion =
    std::function<void(const std::vector<uint8_t>* png, double width, double height, const std::string& error)>;
void GameKitLoadPhoto(const std::string& playerId, GameKitPhotoCompletion completion);

// Achievements and scores. Reports raise GameKitException while the script says so.
void GameKitLoadAchievements(
    std::function<void(const std::vector<GameKitAchievement>* achievements, const std::string& error)> completion);
void GameKitLoadAchievementDescriptions(
    std::function<void(const std::vector<GameKitDescription>* descriptions, const std::string& error)> completion);
// A description's image, as a photo comes (GameKitPhotoCompletion).
void GameKitLoadDescriptionImage(const std::string& id, GameKitPhotoCompletion completion);
void GameKitReportAchievement(const std::string& id, double percent, bool showsCompletionBanner,
                              std::function<void(const std::string& error)> completion);
void GameKitResetAchievements(std::function<void(const std::string& error)> completion);
void GameKitReportScore(int64_t value, const std::string& board,
                        std::function<void(const std::string& error)> completion);
// A leaderboard query: a board's scores in a time scope (0 today, 1 this week, 2 all time), a
// player scope (0 everyone, 1 friends) and a rank range from `from`, or, with player ids, those
// players' scores only.
struct GameKitLeaderboardQuery
{
    std::string board;
    int32_t timeScope = 2;
    int32_t playerScope = 0;
    int32_t from = 1;
    int32_t count = 10;
    std::vector<std::string> playerIds;
};

// What a leaderboard load answers: the scores in rank order, the board's title, the local
// player's own score when the board has one, and how many scores the board holds.
struct GameKitLeaderboardAnswer
{
    std::vector<GameKitScore> scores;
    std::string title;
    std::optional<GameKitScore> localPlayerScore;
    uint64_t maxRange = 0;
};

void GameKitLoadScores(const GameKitLeaderboardQuery& query,
                       std::function<void(const GameKitLeaderboardAnswer* answer, const std::string& error)> completion);
// The current achievement states (reports included).
std::vector<GameKitAchievement> GetGameKitAchievements();

// The system view: presented on the achievements (1) or leaderboards (0) page, and dismissed.
void GameKitPresentGameCenterView(int32_t viewState);
void GameKitDismissGameCenterView();
// The page the system view is up on, -1 while it is not. The engine draws the view over the game
// as the phone draws it: the achievements page lists GameKitAchievementsPage.
int32_t GameKitPresentedView();

// One line of the achievements page: the achievement's title in the language (a code such as "de";
// a language without a title of its own, or none, has the description's title; without a described
// title the id is made readable: "result_value_seven" is "Result value seven") and its progress.
struct GameKitViewRow
{
    std::string title;
    double percent = 0.0;
    bool completed = false;
};
// Every described achievement (hidden ones only once they have progress), in the descriptions'
// order, then the achievements with progress and no description.
std::vector<GameKitViewRow> GameKitAchievementsPage(std::string_view language = {});

// Progress that the game's own achievements binding reported through its native half, which
// reports to this platform as the phone's does: the state rises as a report's does, without a
// journal line of its own (the binding's call has one).
void GameKitRecordAchievementProgress(const std::string& id, double percent, bool showsCompletionBanner);
// The platform's achievements are gone (the binding's native half reset them), without a journal
// line of its own.
void GameKitRecordReset();
// The completion banners due: the title (as the page has it in the language) of each achievement
// that a report completed with the banner asked for, in order, each handed out once.
std::vector<std::string> TakeGameKitCompletionBanners(std::string_view language = {});

// The platform keeps the player's achievement states in the file at path from now on, as the
// service keeps them between starts: they are read from it now (replacing the script's; a missing,
// damaged or unreadable file leaves none, see GameCenterRecordRead, and message says what
// happened) and it is written anew after every change. A write that fails leaves the states in
// memory and tells writeFailed (any thread, within the stand-in's lock). After Unreadable nothing
// is written, so the file is never replaced by this session's few states. A new script, or an
// empty path, ends the keeping.
GameCenterRecordRead OpenGameKitRecord(const std::string& path, std::string& message,
                                       std::function<void(const std::string& error)> writeFailed = {});

// A PNG image of the size, one colour; the photos the stand-in hands out are 76 x 76.
std::vector<uint8_t> MakeGameKitPng(int width, int height);
} // namespace Mirel::Services
