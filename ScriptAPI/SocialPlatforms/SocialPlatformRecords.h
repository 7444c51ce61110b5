#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/Texture2D.h"

#include <cstdint>

// MirelEngine.SocialPlatforms: the plain records that carry players, achievements, their
// descriptions, leaderboard queries and scores between the social platform and scripts, and the
// interfaces through which the platform and its facade use them. Fields that scripts may write
// have public setters; the platform fills the others through the Set... members. Pure managed
// code; main thread.
namespace MirelEngine::SocialPlatforms
{

// The placeholders of records made before the platform filled them. The user id is also the
// one the platform compares against to tell a local player that never signed in.
constexpr char kPlaceholderUserName[] = "Uninitialized";
constexpr char kPlaceholderUserID[] = "0";
constexpr char kPlaceholderLeaderboardID[] = "unknown";
constexpr char kPlaceholderAchievementID[] = "unknown";
// The presence state of every profile made here.
constexpr int32_t kOfflineState = 3;

// The social service the facade shows its views through.
class ISocialService
{
    MIREL_INTERFACE(ISocialService, "MirelEngine.SocialPlatforms", "ISocialService")
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    MIREL_METHOD(ShowAchievementsUI)
    MIREL_METHOD(ShowLeaderboardUI)

protected:
    ~ISocialService() = default;
};

class ILocalPlayer
{
    MIREL_INTERFACE(ILocalPlayer, "MirelEngine.SocialPlatforms", "ILocalPlayer")
    virtual bool get_authenticated() = 0;
    MIREL_METHOD(get_authenticated)

protected:
    ~ILocalPlayer() = default;
};

// Who may appear in a leaderboard: the service's player scope values.
enum class ScoreUserScope : int32_t
{
    AllPlayers = 0,
    FriendsOnly = 1,
};
MIREL_ENUM(ScoreUserScope, "MirelEngine.SocialPlatforms", "ScoreUserScope")
MIREL_ENUM_VALUES(ScoreUserScope, {"AllPlayers", ScoreUserScope::AllPlayers}, {"FriendsOnly", ScoreUserScope::FriendsOnly})

// Which scores count by when they were made: the service's time scope values.
enum class ScoreTimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};
MIREL_ENUM(ScoreTimeScope, "MirelEngine.SocialPlatforms", "ScoreTimeScope")
MIREL_ENUM_VALUES(ScoreTimeScope, {"Today", ScoreTimeScope::Today}, {"Week", ScoreTimeScope::Week},
                  {"AllTime", ScoreTimeScope::AllTime})

// A run of ranks: from (1-based first rank), count.
struct ScoreRange
{
    MIREL_VALUE_TYPE(ScoreRange, "MirelEngine.SocialPlatforms", "ScoreRange")
    MIREL_FIELD(int32_t, from);
    MIREL_FIELD(int32_t, count);
};
static_assert(sizeof(ScoreRange) == 8);

class ILeaderboardQuery
{
    MIREL_INTERFACE(ILeaderboardQuery, "MirelEngine.SocialPlatforms", "ILeaderboardQuery")
    virtual Ref<System::String> get_id() = 0;
    virtual ScoreUserScope get_userScope() = 0;
    virtual ScoreRange get_range() = 0;
    virtual ScoreTimeScope get_timeScope() = 0;
    MIREL_METHOD(get_id)
    MIREL_METHOD(get_userScope)
    MIREL_METHOD(get_range)
    MIREL_METHOD(get_timeScope)

protected:
    ~ILeaderboardQuery() = default;
};

// A player.
class UserProfileRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UserProfileRecord, System::Object, "MirelEngine.SocialPlatforms", "UserProfileRecord")
    // The placeholder name and id, no friend, offline, a new 32 x 32 texture.
    UserProfileRecord();
    UserProfileRecord(Ref<System::String> name, Ref<System::String> userID, bool friendFlag, int32_t presence,
                      Ref<Texture2D> photo);

    Ref<System::String> get_userName() { return userName; }
    Ref<System::String> get_id() { return id; }
    bool get_isFriend() { return isFriend; }
    int32_t get_state() { return state; }
    Ref<Texture2D> get_image() { return image; }
    void SetUserName(Ref<System::String> name) { userName = name; }
    void SetUserID(Ref<System::String> userID) { id = userID; }
    void SetImage(Ref<Texture2D> photo) { image = photo; }
    MIREL_METHOD(get_userName)
    MIREL_METHOD(get_id)
    MIREL_METHOD(get_isFriend)
    MIREL_METHOD(get_state)
    MIREL_METHOD(get_image)
    MIREL_METHOD(SetUserName)
    MIREL_METHOD(SetUserID)
    MIREL_METHOD(SetImage)

    MIREL_FIELD_F(Ref<System::String>, userName, Mirel::ScriptRuntime::kFieldFamily);
    MIREL_FIELD_F(Ref<System::String>, id, Mirel::ScriptRuntime::kFieldFamily);
    MIREL_FIELD_F(bool, isFriend, Mirel::ScriptRuntime::kFieldFamily) = false;
    MIREL_FIELD_F(int32_t, state, Mirel::ScriptRuntime::kFieldFamily) = kOfflineState;
    MIREL_FIELD_F(Ref<Texture2D>, image, Mirel::ScriptRuntime::kFieldFamily);
};

// The local player.
class LocalUserProfileRecord final : public UserProfileRecord, public ILocalPlayer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LocalUserProfileRecord, UserProfileRecord, "MirelEngine.SocialPlatforms", "LocalUserProfileRecord")
    MIREL_IMPLEMENTS(ILocalPlayer)
    using UserArray = Mirel::ScriptRuntime::ManagedArray<Ref<UserProfileRecord>>;

    // The default profile, no friends, neither signed in nor underage.
    LocalUserProfileRecord();

    Ref<UserArray> get_friends() { return friends; }
    bool get_authenticated() override { return authenticated; }
    bool get_underage() { return underage; }
    void SetFriends(Ref<UserArray> value) { friends = value; }
    void SetAuthenticated(bool value) { authenticated = value; }
    void SetUnderage(bool value) { underage = value; }
    MIREL_METHOD(get_friends)
    MIREL_METHOD(get_underage)
    MIREL_METHOD(SetFriends)
    MIREL_METHOD(SetAuthenticated)
    MIREL_METHOD(SetUnderage)

    MIREL_FIELD_F(Ref<UserArray>, friends, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, authenticated, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, underage, Mirel::ScriptRuntime::kFieldPrivate) = false;
};

// The local player's progress on one achievement.
class AchievementRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AchievementRecord, System::Object, "MirelEngine.SocialPlatforms", "AchievementRecord")
    // The placeholder id at 0 percent.
    AchievementRecord();
    // Neither completed nor hidden, reported never (the minimum date).
    AchievementRecord(Ref<System::String> achievementID, double percent);
    AchievementRecord(Ref<System::String> achievementID, double percent, bool completedFlag, bool hiddenFlag,
                      System::DateTime reportedDate);

    bool get_completed() { return completed; }
    bool get_hidden() { return hidden; }
    System::DateTime get_lastReportedDate() { return lastReportedDate; }
    Ref<System::String> get_id() { return id; }
    void set_id(Ref<System::String> value) { id = value; }
    double get_percentCompleted() { return percentCompleted; }
    void set_percentCompleted(double value) { percentCompleted = value; }
    void SetCompleted(bool value) { completed = value; }
    void SetHidden(bool value) { hidden = value; }
    void SetLastReportedDate(System::DateTime value) { lastReportedDate = value; }
    // id, percentCompleted, completed, hidden, lastReportedDate, each two separated by " - ".
    Ref<System::String> ToString() override;
    MIREL_METHOD(get_completed)
    MIREL_METHOD(get_hidden)
    MIREL_METHOD(get_lastReportedDate)
    MIREL_METHOD(get_id)
    MIREL_METHOD(set_id)
    MIREL_METHOD(get_percentCompleted)
    MIREL_METHOD(set_percentCompleted)
    MIREL_METHOD(SetCompleted)
    MIREL_METHOD(SetHidden)
    MIREL_METHOD(SetLastReportedDate)
    MIREL_METHOD(ToString)

    MIREL_FIELD_F(bool, completed, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, hidden, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(System::DateTime, lastReportedDate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, id, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(double, percentCompleted, Mirel::ScriptRuntime::kFieldPrivate) = 0.0;
};

// The static description of one achievement.
class AchievementDescriptionRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AchievementDescriptionRecord, System::Object, "MirelEngine.SocialPlatforms",
                                    "AchievementDescriptionRecord")
    AchievementDescriptionRecord(Ref<System::String> achievementID, Ref<System::String> titleText, Ref<Texture2D> picture,
                                 Ref<System::String> achieved, Ref<System::String> unachieved, bool hiddenFlag,
                                 int32_t pointCount);

    Ref<System::String> get_title() { return title; }
    Ref<Texture2D> get_image() { return image; }
    Ref<System::String> get_achievedDescription() { return achievedDescription; }
    Ref<System::String> get_unachievedDescription() { return unachievedDescription; }
    bool get_hidden() { return hidden; }
    int32_t get_points() { return points; }
    Ref<System::String> get_id() { return id; }
    void set_id(Ref<System::String> value) { id = value; }
    void SetImage(Ref<Texture2D> picture) { image = picture; }
    // id, title, achievedDescription, unachievedDescription, points, hidden, separated by " - ".
    Ref<System::String> ToString() override;
    MIREL_METHOD(get_title)
    MIREL_METHOD(get_image)
    MIREL_METHOD(get_achievedDescription)
    MIREL_METHOD(get_unachievedDescription)
    MIREL_METHOD(get_hidden)
    MIREL_METHOD(get_points)
    MIREL_METHOD(get_id)
    MIREL_METHOD(set_id)
    MIREL_METHOD(SetImage)
    MIREL_METHOD(ToString)

    MIREL_FIELD_F(Ref<System::String>, title, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Texture2D>, image, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, achievedDescription, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, unachievedDescription, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, hidden, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(int32_t, points, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<System::String>, id, Mirel::ScriptRuntime::kFieldPrivate);
};

// One leaderboard entry.
class ScoreRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScoreRecord, System::Object, "MirelEngine.SocialPlatforms", "ScoreRecord")
    // The placeholder user, now (local time), no formatted value, rank -1.
    ScoreRecord(Ref<System::String> leaderboard, int64_t scoreValue);
    ScoreRecord(Ref<System::String> leaderboard, int64_t scoreValue, Ref<System::String> user, System::DateTime when,
                Ref<System::String> formatted, int32_t position);

    System::DateTime get_date() { return date; }
    Ref<System::String> get_formattedValue() { return formattedValue; }
    Ref<System::String> get_userID() { return userID; }
    int32_t get_rank() { return rank; }
    Ref<System::String> get_leaderboardID() { return leaderboardID; }
    void set_leaderboardID(Ref<System::String> value) { leaderboardID = value; }
    int64_t get_value() { return value; }
    void set_value(int64_t scoreValue) { value = scoreValue; }
    // A label before each of rank, value, leaderboardID, userID and date.
    Ref<System::String> ToString() override;
    MIREL_METHOD(get_date)
    MIREL_METHOD(get_formattedValue)
    MIREL_METHOD(get_userID)
    MIREL_METHOD(get_rank)
    MIREL_METHOD(get_leaderboardID)
    MIREL_METHOD(set_leaderboardID)
    MIREL_METHOD(get_value)
    MIREL_METHOD(set_value)
    MIREL_METHOD(ToString)

    MIREL_FIELD_F(System::DateTime, date, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, formattedValue, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, userID, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, rank, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(Ref<System::String>, leaderboardID, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int64_t, value, Mirel::ScriptRuntime::kFieldPrivate) = 0;
};

// A leaderboard and the query that loads it.
class LeaderboardQuery final : public System::Object, public ILeaderboardQuery
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LeaderboardQuery, System::Object, "MirelEngine.SocialPlatforms", "LeaderboardQuery")
    MIREL_IMPLEMENTS(ILeaderboardQuery)
    using ScoreArray = Mirel::ScriptRuntime::ManagedArray<Ref<ScoreRecord>>;
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    // The placeholder id and title, ranks 1 to 10 of all players over all time, nothing loaded.
    LeaderboardQuery();

    bool get_loading() { return loading; }
    Ref<ScoreRecord> get_localUserScore() { return localUserScore; }
    uint32_t get_maxRange() { return maxRange; }
    Ref<ScoreArray> get_scores() { return scores; }
    Ref<System::String> get_title() { return title; }
    Ref<System::String> get_id() override { return id; }
    void set_id(Ref<System::String> value) { id = value; }
    ScoreUserScope get_userScope() override { return userScope; }
    void set_userScope(ScoreUserScope value) { userScope = value; }
    ScoreRange get_range() override { return range; }
    void set_range(ScoreRange value) { range = value; }
    ScoreTimeScope get_timeScope() override { return timeScope; }
    void set_timeScope(ScoreTimeScope value) { timeScope = value; }
    // The user filter: when not empty, only these players load.
    void SetUserFilter(Ref<TextArray> value) { userIDs = value; }
    Ref<TextArray> GetUserFilter() { return userIDs; }
    void SetScores(Ref<ScoreArray> value) { scores = value; }
    void SetLocalUserScore(Ref<ScoreRecord> value) { localUserScore = value; }
    void SetMaxRange(uint32_t value) { maxRange = value; }
    void SetTitle(Ref<System::String> value) { title = value; }
    void SetLoading(bool value) { loading = value; }
    // A label before each of id, title, loading, range from and count, maxRange, the number of
    // scores, userScope, timeScope and the number of user ids.
    Ref<System::String> ToString() override;
    MIREL_METHOD(get_loading)
    MIREL_METHOD(get_localUserScore)
    MIREL_METHOD(get_maxRange)
    MIREL_METHOD(get_scores)
    MIREL_METHOD(get_title)
    MIREL_METHOD(set_id)
    MIREL_METHOD(set_userScope)
    MIREL_METHOD(set_range)
    MIREL_METHOD(set_timeScope)
    MIREL_METHOD(SetUserFilter)
    MIREL_METHOD(GetUserFilter)
    MIREL_METHOD(SetScores)
    MIREL_METHOD(SetLocalUserScore)
    MIREL_METHOD(SetMaxRange)
    MIREL_METHOD(SetTitle)
    MIREL_METHOD(SetLoading)
    MIREL_METHOD(ToString)

    MIREL_FIELD_F(bool, loading, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<ScoreRecord>, localUserScore, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint32_t, maxRange, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<ScoreArray>, scores, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, title, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextArray>, userIDs, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, id, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ScoreUserScope, userScope, Mirel::ScriptRuntime::kFieldPrivate) = ScoreUserScope::AllPlayers;
    MIREL_FIELD_F(ScoreRange, range, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ScoreTimeScope, timeScope, Mirel::ScriptRuntime::kFieldPrivate) = ScoreTimeScope::AllTime;
};

} // namespace MirelEngine::SocialPlatforms
