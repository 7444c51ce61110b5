#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The native half of the engine's social platform: the script platform's internal calls reach the
// platform's game-network framework (Platform/Services/GameKitStandIn.h here) through these
// functions and get their answers back as calls of the script platform's named static methods,
// either at once (data deliveries, from whichever thread the framework completes on) or through
// the script callback queue, which the player loop drains one entry per frame on the main thread.
// A GameCenterScriptReceiver stands for the script side: it makes the textures and calls the
// methods by name. Internal calls: main thread; completions: the framework's threads.

// A texture to hand to scripts: a blank 76 x 76 one (no PNG bytes) or one of the photo's size
// loaded from its PNG bytes; texture format 5, no mip maps.
struct GameCenterImage
{
    int32_t width = 76;
    int32_t height = 76;
    int32_t format = 5;
    bool mipMaps = false;
    std::vector<uint8_t> png;
};

// The records handed to scripts. Texts the framework gives as nil stay absent (null).
struct GcUserProfileData
{
    std::optional<std::string> userName;
    std::optional<std::string> userID;
    int32_t isFriend = 0;
    GameCenterImage image;
};

struct GcAchievementDescriptionData
{
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<std::string> achievedDescription;
    std::optional<std::string> unachievedDescription;
    int32_t hidden = 0;
    int32_t maximumPoints = 0;
};

struct GcAchievementData
{
    std::string identifier;
    double percentCompleted = 0.0;
    int32_t completed = 0;
    int32_t hidden = 0;
    int32_t lastReportedDate = 0;
};

struct GcScoreData
{
    std::optional<std::string> category;
    int32_t valueLow = 0;
    int32_t valueHigh = 0;
    int32_t date = 0;
    std::optional<std::string> formattedValue;
    std::optional<std::string> playerID;
    int32_t rank = 0;
};

// The script side. Every call comes under the callback queue's lock, so the receiver is never
// called by two threads at once; off the main thread it comes between AttachThread and DetachThread.
class GameCenterScriptReceiver
{
public:
    virtual ~GameCenterScriptReceiver() = default;
    virtual void Call(const char* method) = 0;
    virtual void Call(const char* method, int32_t value) = 0;
    virtual void Call(const char* method, const GcUserProfileData& record, int32_t index) = 0;
    virtual void Call(const char* method, const GameCenterImage& image, int32_t index) = 0;
    virtual void Call(const char* method, const GcAchievementDescriptionData& record, int32_t index) = 0;
    virtual void Call(const char* method, const std::vector<GcAchievementData>& records) = 0;
    virtual void Call(const char* method, const std::vector<GcScoreData>& records) = 0;
    // A script leaderboard's instance methods; the object is the token its record was made with.
    virtual void CallLeaderboard(uintptr_t object, const char* method, const std::vector<GcScoreData>& records) = 0;
    virtual void CallLeaderboard(uintptr_t object, const char* method, const GcScoreData& record) = 0;
    virtual void CallLeaderboard(uintptr_t object, const char* method, uint64_t value) = 0;
    virtual void CallLeaderboard(uintptr_t object, const char* method, const std::string& text) = 0;
    // Once a frame on the main thread, before the queue's entry: deliveries the receiver put off
    // while it was called from another thread can be made now.
    virtual void OnMainThreadFrame() {}
    // The application lost (false) or regained (true) focus for a system view.
    virtual void SetApplicationFocus(bool focused) = 0;
    virtual void Log(const std::string& text) = 0;
    virtual void AttachThread() {}
    virtual void DetachThread() {}
};

// The queue's value that calls a method without argument.
constexpr int32_t kNoCallbackArgument = -1000;

struct GameCenterBridge
{
    // Whether the framework's local player class was found.
    bool available = false;
};

// Creates the bridge on first use (the calling thread becomes the main thread), loads the
// framework's classes when needed and sets available.
GameCenterBridge& GetGameCenterBridge();
// Looks the framework's classes up once; a failed load is not retried.
void LoadGameKitClasses();
// Installs the script side (null: none); answers while none is installed are dropped.
void SetGameCenterScriptReceiver(GameCenterScriptReceiver* receiver);
// Empties the queue; every later answer (a completion still in flight) is dropped, not run.
void ShutDownGameCenterBridge();
// A test's fresh start: no receiver, an empty queue, no cached achievements, not shut down.
void ResetGameCenterBridgeForTests();

void InvokeScriptCallback(const char* name);
void InvokeScriptCallback(const char* name, int32_t value);
void QueueScriptCallback(const char* name, int32_t value);
void QueueScriptCallback(const char* name);
// Once per frame on the main thread: delivers at most the queue's first entry.
void DeliverQueuedScriptCallback();

void Authenticate();
void HandleAuthentication(bool viewController);
GameCenterImage PhotoToTexture(const std::vector<uint8_t>* png, double width, double height, const std::string& error);
void TriggerPlayersCallback(bool friends);

// The players' loads; class methods of the platform's player wrapper.
class PlayerWrapper
{
public:
    struct Player
    {
        std::string playerId;
        std::optional<std::string> alias;
        bool isFriend = false;
    };
    static void LoadFriends();
    static void LoadUserIds(const std::vector<std::string>& ids, bool friends);
    static void ProcessNonFriendUsersUsingNewAPI(const std::vector<Player>& users, const std::vector<Player>& friends);
    static void ProcessUsers(const std::vector<Player>& players, bool friends,
                             bool (*friendTest)(const Player&, const void*), const void* context);
    static void LoadUserPhotoAsync(const Player& player, bool friends, int32_t index, int32_t total);
};

// The achievements half and the achievements view.
class AchievementWrapper
{
public:
    static void LoadAchievementDescriptions();
    static void LoadAchievements();
    static void ReportProgress(double percent, const std::string& identifier);
    static void ReportProgressWithCache(double percent, const std::string& identifier);
    void ShowAchievementsUI();
    // The framework's view is finished: the holder goes, the view is dismissed, focus returns.
    void GameCenterViewControllerDidFinish();
};

// The leaderboards view.
class LeaderboardWrapper
{
public:
    // The identifier and time scope are not applied: the view opens on the leaderboards page.
    void ShowLeaderboardUI(const std::optional<std::string>& identifier, int32_t timeScope);
    void GameCenterViewControllerDidFinish();
};

// A leaderboard query: the board, its rank range, player scope (0 everyone, 1 friends) and time
// scope (0 today, 1 this week, 2 all time); with player ids, the top ten of those players only.
struct GameCenterLeaderboardQuery
{
    std::string identifier;
    int32_t from = 1;
    int32_t count = 10;
    int32_t playerScope = 0;
    int32_t timeScope = 2;
    std::vector<std::string> playerIds;
};

// A script leaderboard's native record: the object its answers go to (a token of the script side)
// and whether its load is still running. The script object links to it; disposing the record cuts
// that link, and a load still in flight then answers nobody.
struct GameCenterLeaderboardRecord;
GameCenterLeaderboardRecord* NewGameCenterLeaderboardRecord(uintptr_t scriptObject);
// The token it was made with; 0 for null.
uintptr_t GetGameCenterLeaderboardScriptObject(const GameCenterLeaderboardRecord* record);
// False for null or once the load has answered.
bool GameCenterLeaderboardLoading(const GameCenterLeaderboardRecord* record);
// Null does nothing.
void DisposeGameCenterLeaderboardRecord(GameCenterLeaderboardRecord* record);

void ReportScore(int64_t value, const std::string& leaderboardId);
// The board's all-time top entry, answered with "ScoreLoaderCallbackWrapper".
void LoadScores(const std::string& leaderboardId);
// Loads a query's scores. For a script leaderboard the answer goes to its object ("SetScores",
// "SetLocalScore" when the local player has a score, "SetMaxRange", "SetTitle", then a queued
// "LeaderboardCallbackWrapper"); without one, to "ScoreLoaderCallbackWrapper".
void LoadLeaderboardScores(const GameCenterLeaderboardQuery& query, GameCenterLeaderboardRecord* record);
// A score's 64-bit value in the records' two 32-bit halves.
void SplitScoreValue(int64_t value, int32_t& low, int32_t& high);

// What the script platform's internal calls do here.
namespace GameCenterCalls
{
void Internal_Authenticate();
bool Internal_Authenticated();
std::string Internal_UserName();
std::string Internal_UserID();
bool Internal_Underage();
GameCenterImage Internal_UserImage();
void Internal_LoadFriends();
void Internal_LoadUsers(const std::vector<std::string>& ids);
void Internal_LoadAchievementDescriptions();
void Internal_LoadAchievements();
void Internal_ReportProgress(const std::string& identifier, double percent);
void Internal_ResetAllAchievements();
void Internal_ShowDefaultAchievementBanner(bool show);
void Internal_ShowAchievementsUI();
void Internal_ReportScore(int64_t value, const std::string& leaderboardId);
void Internal_LoadScores(const std::string& leaderboardId);
void Internal_ShowLeaderboardUI();
void Internal_ShowSpecificLeaderboardUI(const std::string& identifier, int32_t timeScope);
// A script leaderboard's calls; each new query makes a new record for the object.
GameCenterLeaderboardRecord* GcLeaderboard_Internal_LoadScores(uintptr_t scriptObject, const std::string& identifier,
                                                              int32_t from, int32_t count, int32_t playerScope,
                                                              int32_t timeScope);
GameCenterLeaderboardRecord* GcLeaderboard_Internal_LoadScoresWithUsers(uintptr_t scriptObject,
                                                                       const std::string& identifier, int32_t timeScope,
                                                                       const std::vector<std::string>& userIds);
// The presented view's finish (the framework's delegate call).
void GameCenterViewFinished();
} // namespace GameCenterCalls
