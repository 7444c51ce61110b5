/*
 * Declares the script-side social platform, the value structs its native half delivers, and the
 * static classes through which scripts reach it. SocialFacade asks ActiveSocialPlatform for the
 * single GameCenterPlatform, whose instance methods start requests and whose static methods take
 * the answers. Lists arrive either staged, as a clear call with a count, one set call per index
 * and a trigger, or whole, as one array of structs. All request state lives in static fields, so
 * an answer needs no instance to find its callback. A query load instead runs through a
 * GcLeaderboard kept in m_GcBoards, which writes into the query itself.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/SocialPlatforms/SocialPlatformRecords.h"

#include <cstdint>

// MirelEngine.SocialPlatforms.GameCenter: the engine's social platform for scripts and the static
// facade whose active platform it always is. Every request keeps the script's callback in one
// static slot per request kind (a later request of the kind replaces it) and starts the native
// request through an internal call; the native side answers by calling the platform's public
// static entry points by name, first with the data, then with a trigger that hands the result to
// the stored callback. Leaderboard queries go through one GcLeaderboard per query. Main thread,
// and threads the native side attached while it delivers data.
namespace MirelEngine::SocialPlatforms::GameCenter
{

using UserArray = LocalUserProfileRecord::UserArray;
using TextArray = LeaderboardQuery::TextArray;
using ScoreArray = LeaderboardQuery::ScoreArray;
using AchievementArray = Mirel::ScriptRuntime::ManagedArray<Ref<AchievementRecord>>;
using DescriptionArray = Mirel::ScriptRuntime::ManagedArray<Ref<AchievementDescriptionRecord>>;

using BoolCallback = Mirel::ScriptRuntime::Delegate<void(bool)>;
using UsersCallback = Mirel::ScriptRuntime::Delegate<void(Ref<UserArray>)>;
using AchievementsCallback = Mirel::ScriptRuntime::Delegate<void(Ref<AchievementArray>)>;
using DescriptionsCallback = Mirel::ScriptRuntime::Delegate<void(Ref<DescriptionArray>)>;
using ScoresCallback = Mirel::ScriptRuntime::Delegate<void(Ref<ScoreArray>)>;

// The plain records the native side delivers, in its field order. Dates are whole seconds since
// 1970-01-01 00:00:00; flags are non-zero for true.
struct GcUserProfileData
{
    // A value type, so an entry point receives the whole struct by value; adding, removing or
    // reordering a field here changes the layout the native side has to fill.
    MIREL_VALUE_TYPE(GcUserProfileData, "MirelEngine.SocialPlatforms.GameCenter", "GcUserProfileData")
    MIREL_FIELD(Ref<System::String>, userName);
    MIREL_FIELD(Ref<System::String>, userID);
    // An integer rather than a bool, while UserProfileRecord stores a bool, so it has to be turned
    // into one when the profile is made.
    MIREL_FIELD(int32_t, isFriend);
    MIREL_FIELD(Ref<Texture2D>, image);
};

// Carries the same five values as the longest AchievementRecord constructor, but with integer
// flags and a date in seconds, so each needs converting before a script sees it.
struct GcAchievementData
{
    MIREL_VALUE_TYPE(GcAchievementData, "MirelEngine.SocialPlatforms.GameCenter", "GcAchievementData")
    MIREL_FIELD(Ref<System::String>, identifier);
    MIREL_FIELD(double, percentCompleted);
    MIREL_FIELD(int32_t, completed);
    MIREL_FIELD(int32_t, hidden);
    // Counts seconds, so 86400 is 1970-01-02 00:00:00. Zero is the start of 1970, not the minimum
    // date that an AchievementRecord made without a date carries.
    MIREL_FIELD(int32_t, lastReportedDate);
};

// Has one field for each argument of the AchievementDescriptionRecord constructor, in nearly the
// same order; only the hidden flag changes type on the way.
struct GcAchievementDescriptionData
{
    MIREL_VALUE_TYPE(GcAchievementDescriptionData, "MirelEngine.SocialPlatforms.GameCenter",
                     "GcAchievementDescriptionData")
    MIREL_FIELD(Ref<System::String>, identifier);
    MIREL_FIELD(Ref<System::String>, title);
    // Null when delivered: the image follows separately.
    MIREL_FIELD(Ref<Texture2D>, m_Image);
    MIREL_FIELD(Ref<System::String>, achievedDescription);
    MIREL_FIELD(Ref<System::String>, unachievedDescription);
    MIREL_FIELD(int32_t, hidden);
    MIREL_FIELD(int32_t, points);
};

// Becomes a ScoreRecord, whose score is one 64-bit number, while here it travels as two 32-bit
// halves.
struct GcScoreData
{
    MIREL_VALUE_TYPE(GcScoreData, "MirelEngine.SocialPlatforms.GameCenter", "GcScoreData")
    MIREL_FIELD(Ref<System::String>, category);
    // The low half holds plain bits, so its sign means nothing: low -1 with high 0 stands for
    // 4294967295. Widening it with its sign would spoil the high half.
    MIREL_FIELD(int32_t, valueLow);
    // Carries the sign of the full score and counts in steps of 4294967296, so high 1 with low 0
    // is exactly that number.
    MIREL_FIELD(int32_t, valueHigh);
    MIREL_FIELD(int32_t, date);
    MIREL_FIELD(Ref<System::String>, formattedValue);
    MIREL_FIELD(Ref<System::String>, playerID);
    MIREL_FIELD(int32_t, rank);
};

using AchievementDataArray = Mirel::ScriptRuntime::ManagedArray<GcAchievementData>;
using ScoreDataArray = Mirel::ScriptRuntime::ManagedArray<GcScoreData>;

// One leaderboard query's native request: the native side fills the query through the Set...
// members, then answers the platform's leaderboard callback.
class GcLeaderboard final : public System::Object
{
    // The constructor takes the query, so a request is tied to one query from the start; the
    // Set... members have no query argument and write to that one.
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GcLeaderboard, System::Object, "MirelEngine.SocialPlatforms.GameCenter",
                                    "GcLeaderboard")
    explicit GcLeaderboard(Ref<LeaderboardQuery> query);
    // Disposes, then always the base finaliser.
    void Finalize() override;

    // Compares object identity, not ids: two queries with the same id are different here, so a
    // script must ask about the very object it passed to LoadScores.
    bool Contains(Ref<LeaderboardQuery> query) { return m_GenericLeaderboard.Get() == query.Get(); }
    // Each does nothing without a query.
    void SetScores(Ref<ScoreDataArray> scores);
    // Takes the native struct, whereas the query keeps a ScoreRecord reference for the local
    // player, so a record has to be made from it first.
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(Ref<System::String> title);
    // The range and both scopes arrive as plain integers. An untouched LeaderboardQuery
    // corresponds to from 1, count 10, userScope 0 (AllPlayers) and timeScope 2 (AllTime).
    void LoadScores(Ref<System::String> leaderboardID, int32_t from, int32_t count, int32_t userScope, int32_t timeScope)
    {
        // Passes this first so that the native side knows which object to fill. The arguments go
        // as raw pointers, and the Ref parameters still hold the objects during the call.
        s_LoadScores(this, leaderboardID.Get(), from, count, userScope, timeScope);
    }
    // Takes neither a range nor a user scope, since the list of ids already picks the players. The
    // time scope comes before the list, unlike in LoadScores, where it is last.
    void LoadScoresWithUsers(Ref<System::String> leaderboardID, int32_t timeScope, Ref<TextArray> userIDs)
    {
        s_LoadScoresWithUsers(this, leaderboardID.Get(), timeScope, userIDs.Get());
    }
    // Asks the native side on each call and does not read the query's own loading flag, so the two
    // are separate pieces of state.
    bool Loading() { return s_Loading(this); }
    // Can be reached twice for one object, first from a caller and later from Finalize; a null
    // m_InternalLeaderboard marks a request that has already been released.
    void Dispose() { s_Dispose(this); }
    // LoadScores and LoadScoresWithUsers are not in this list; the other members are registered so
    // that they can be found by name.
    MIREL_METHOD(Contains)
    MIREL_METHOD(SetScores)
    MIREL_METHOD(SetLocalScore)
    MIREL_METHOD(SetMaxRange)
    MIREL_METHOD(SetTitle)
    MIREL_METHOD(Loading)
    MIREL_METHOD(Dispose)

    // The native leaderboard request; null until a load starts and after Dispose.
    MIREL_FIELD_F(System::IntPtr, m_InternalLeaderboard, Mirel::ScriptRuntime::kFieldPrivate);
    // While this request is reachable, for example from m_GcBoards, this reference keeps the
    // script's query alive too, so late results still have somewhere to go.
    MIREL_FIELD_F(Ref<LeaderboardQuery>, m_GenericLeaderboard, Mirel::ScriptRuntime::kFieldPrivate);

private:
    // The name string lists only the managed parameters, five here, while the C++ type has six
    // because the instance goes first. Both must change together when the signature does.
    MIREL_BOUND_MEMBER(s_LoadScores, void(System::Object*, System::String*, int32_t, int32_t, int32_t, int32_t),
                       "MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,"
                       "System.Int32,System.Int32,System.Int32,System.Int32)");
    // The array is typed as the general System::Array in C++ but as System.String[] in the name
    // string.
    MIREL_BOUND_MEMBER(s_LoadScoresWithUsers, void(System::Object*, System::String*, int32_t, System::Array*),
                       "MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScoresWithUsers("
                       "System.String,System.Int32,System.String[])");
    MIREL_BOUND_MEMBER(s_Loading, bool(System::Object*), "MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()");
    MIREL_BOUND_MEMBER(s_Dispose, void(System::Object*), "MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()");
};

// Splits into two halves: instance methods that scripts call to start work, and static methods
// that the native side calls to deliver it. Because the callbacks and caches are static, a second
// instance would share them with the first.
class GameCenterPlatform final : public System::Object, public ISocialService
{
    MIREL_CLASS(GameCenterPlatform, System::Object, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform")
    MIREL_IMPLEMENTS(ISocialService)
    using BoardList = System::Collections::Generic::List<Ref<GcLeaderboard>>;

    // The user arguments are not used.
    void Authenticate(Ref<LocalUserProfileRecord> user, Ref<BoolCallback> callback);
    // Answered in stages by ClearFriends, SetFriends and perhaps SetFriendImage, then
    // TriggerFriendsCallbackWrapper; the callback gets only a bool, and the friends are read from
    // the local user.
    void LoadFriends(Ref<LocalUserProfileRecord> user, Ref<BoolCallback> callback);
    // The local player, made on first use and filled once the player has signed in.
    Ref<LocalUserProfileRecord> get_localUser();

    // Signed in only; otherwise the callback gets false or an empty array at once.
    void LoadUsers(Ref<TextArray> userIDs, Ref<UsersCallback> callback);
    // Reports share one callback slot. If report B starts before report A is answered, A's answer
    // finds B's callback there, so a script that needs each result should wait between reports.
    void ReportProgress(Ref<System::String> id, double progress, Ref<BoolCallback> callback);
    // The descriptions are gathered in s_adCache, one index at a time, before the callback sees
    // the array.
    void LoadAchievementDescriptions(Ref<DescriptionsCallback> callback);
    // Needs no cache, since AchievementCallbackWrapper receives the full list in one call.
    void LoadAchievements(Ref<AchievementsCallback> callback);
    void ReportScore(int64_t score, Ref<System::String> board, Ref<BoolCallback> callback);
    // The board's all-time top entry.
    void LoadScores(Ref<System::String> board, Ref<ScoresCallback> callback);
    // A query's scores: the query must be a LeaderboardQuery (InvalidCastException otherwise).
    void LoadScores(Ref<System::Object> query, Ref<BoolCallback> callback);
    // Whether the oldest request for the query is still loading; false when not signed in.
    bool GetLoading(Ref<System::Object> query);

    // Makes a record only; nothing reaches the service until its id and percentage are passed to
    // ReportProgress. The id starts as the placeholder and must be set first.
    Ref<AchievementRecord> CreateAchievement() { return Mirel::ScriptRuntime::New<AchievementRecord>(); }
    // The new query carries a placeholder id, so a script sets a real one before handing it to
    // LoadScores.
    Ref<LeaderboardQuery> CreateLeaderboard() { return Mirel::ScriptRuntime::New<LeaderboardQuery>(); }
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    // Not part of ISocialService, so it is reachable only through the concrete platform type. The
    // internal call takes the scope as its integer value, for example 1 for Week.
    void ShowLeaderboardUI(Ref<System::String> board, ScoreTimeScope timeScope);
    void ResetAllAchievements(Ref<BoolCallback> callback);
    void ShowDefaultAchievementBanner(bool value);

private:
    using Self = GameCenterPlatform;
    using LoadScoresById = void (Self::*)(Ref<System::String>, Ref<ScoresCallback>);
    using LoadScoresOfQuery = void (Self::*)(Ref<System::Object>, Ref<BoolCallback>);
    using ShowBoards = void (Self::*)();
    using ShowBoard = void (Self::*)(Ref<System::String>, ScoreTimeScope);

public:
    // A plain method name is enough when there is one overload. LoadScores and ShowLeaderboardUI
    // have two each, so they are registered with the member-pointer aliases above, which pick one;
    // a further overload needs its own alias.
    MIREL_METHOD(Authenticate)
    MIREL_METHOD(LoadFriends)
    MIREL_METHOD(get_localUser)
    MIREL_METHOD(LoadUsers)
    MIREL_METHOD(ReportProgress)
    MIREL_METHOD(LoadAchievementDescriptions)
    MIREL_METHOD(LoadAchievements)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD_SIG(LoadScores, LoadScoresById)
    MIREL_METHOD_SIG(LoadScores, LoadScoresOfQuery)
    MIREL_METHOD(GetLoading)
    MIREL_METHOD(CreateAchievement)
    MIREL_METHOD(CreateLeaderboard)
    MIREL_METHOD(ShowAchievementsUI)
    MIREL_METHOD_SIG(ShowLeaderboardUI, ShowBoards)
    MIREL_METHOD_SIG(ShowLeaderboardUI, ShowBoard)
    MIREL_METHOD(ResetAllAchievements)
    MIREL_METHOD(ShowDefaultAchievementBanner)

    // The native side's entry points.
    static void AuthenticateCallbackWrapper(int32_t result);
    // Has no arguments, so the player's name, id, age flag and image must be fetched through the
    // internal calls below rather than being delivered.
    static void PopulateLocalUser();
    // The result is an integer, as in AuthenticateCallbackWrapper, while the stored callback takes
    // a bool; the later entry points receive a bool directly.
    static void TriggerFriendsCallbackWrapper(int32_t result);
    // Must come before the SetFriends calls, because count fixes how many places there are: with
    // count 3 the valid indices are 0 to 2.
    static void ClearFriends(int32_t count);
    static void ClearUsers(int32_t count);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Ref<Texture2D> texture, int32_t index);
    static void SetUserImage(Ref<Texture2D> texture, int32_t index);
    // Carries no success flag; the callback's only argument is the array of profiles gathered
    // through SetUser.
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t count);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    // Needs the description at the same index to be stored already, because the picture is
    // attached to an existing record.
    static void SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index);
    static void TriggerAchievementDescriptionCallback();
    static void AchievementCallbackWrapper(Ref<AchievementDataArray> result);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    // Carries only success, because the scores, title and range were already written into the
    // query through its GcLeaderboard.
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool success);
    // Answers the LoadScores overload that takes a board id. There is no script query to fill in
    // that case, so the scores themselves are the argument.
    static void ScoreLoaderCallbackWrapper(Ref<ScoreDataArray> result);
    MIREL_METHOD(AuthenticateCallbackWrapper)
    MIREL_METHOD(PopulateLocalUser)
    MIREL_METHOD(TriggerFriendsCallbackWrapper)
    MIREL_METHOD(ClearFriends)
    MIREL_METHOD(ClearUsers)
    MIREL_METHOD(SetFriends)
    MIREL_METHOD(SetUser)
    MIREL_METHOD(SetFriendImage)
    MIREL_METHOD(SetUserImage)
    MIREL_METHOD(TriggerUsersCallbackWrapper)
    MIREL_METHOD(ClearAchievementDescriptions)
    MIREL_METHOD(SetAchievementDescription)
    MIREL_METHOD(SetAchievementDescriptionImage)
    MIREL_METHOD(TriggerAchievementDescriptionCallback)
    MIREL_METHOD(AchievementCallbackWrapper)
    MIREL_METHOD(ProgressCallbackWrapper)
    MIREL_METHOD(ScoreCallbackWrapper)
    MIREL_METHOD(LeaderboardCallbackWrapper)
    MIREL_METHOD(TriggerResetAchievementCallback)
    MIREL_METHOD(ScoreLoaderCallbackWrapper)

    // A profile array's image at the index; outside the array two messages and nothing stored.
    static void SafeSetUserImage(Ref<UserArray> array, Ref<Texture2D> texture, int32_t index);
    MIREL_METHOD(SafeSetUserImage)

    // The static slots, in the platform's order.
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_AuthenticateCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_FriendsCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DescriptionsCallback>, s_AchievementDescriptionLoaderCallback,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AchievementsCallback>, s_AchievementLoaderCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_ProgressCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_ScoreCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ScoresCallback>, s_ScoreLoaderCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_LeaderboardCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<UsersCallback>, s_UsersCallback, Mirel::ScriptRuntime::kFieldPrivate);
    // Holds the descriptions between the clear call and the trigger, so pictures that come
    // separately can find their record by index.
    MIREL_STATIC_FIELD_F(Ref<DescriptionArray>, s_adCache, Mirel::ScriptRuntime::kFieldPrivate);
    // Gathers friends while they arrive; the array that scripts read is the one set on the local
    // user.
    MIREL_STATIC_FIELD_F(Ref<UserArray>, s_friends, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<UserArray>, s_users, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_ResetAchievements, Mirel::ScriptRuntime::kFieldPrivate);
    // Static in spite of its prefix: one local player is shared by the whole process.
    MIREL_STATIC_FIELD_F(Ref<LocalUserProfileRecord>, m_LocalUser, Mirel::ScriptRuntime::kFieldPrivate);
    // Keeps running requests reachable. Without it the collector could finalise a GcLeaderboard
    // that nobody else holds, and its finaliser would dispose the native request before the answer
    // came.
    MIREL_STATIC_FIELD_F(Ref<BoardList>, m_GcBoards, Mirel::ScriptRuntime::kFieldPrivate);

private:
    // The common guard for the requests that need a signed-in player.
    static bool CheckAuthenticated();
    static Ref<BoardList> Boards();

    // These internal calls are static, so unlike those of GcLeaderboard their C++ types have no
    // leading instance pointer.
    MIREL_BOUND_MEMBER(s_Authenticate, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate()");
    MIREL_BOUND_MEMBER(s_Authenticated, bool(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticated()");
    MIREL_BOUND_MEMBER(s_UserName, System::String*(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserName()");
    MIREL_BOUND_MEMBER(s_UserID, System::String*(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID()");
    MIREL_BOUND_MEMBER(s_Underage, bool(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Underage()");
    // Returns a plain object pointer, which has to be cast to Texture2D before it can be stored in
    // a profile.
    MIREL_BOUND_MEMBER(s_UserImage, System::Object*(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserImage()");
    MIREL_BOUND_MEMBER(s_LoadFriends, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadFriends()");
    MIREL_BOUND_MEMBER(s_LoadAchievementDescriptions, void(),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadAchievementDescriptions()");
    MIREL_BOUND_MEMBER(s_LoadAchievements, void(),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadAchievements()");
    MIREL_BOUND_MEMBER(s_ReportProgress, void(System::String*, double),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportProgress(System.String,System.Double)");
    // The score comes before the board id, while s_ReportProgress takes its id first.
    MIREL_BOUND_MEMBER(s_ReportScore, void(int64_t, System::String*),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportScore(System.Int64,System.String)");
    MIREL_BOUND_MEMBER(s_LoadScores, void(System::String*),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadScores(System.String)");
    MIREL_BOUND_MEMBER(s_ShowAchievementsUI, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowAchievementsUI()");
    MIREL_BOUND_MEMBER(s_ShowLeaderboardUI, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowLeaderboardUI()");
    MIREL_BOUND_MEMBER(s_LoadUsers, void(System::Array*),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadUsers(System.String[])");
    MIREL_BOUND_MEMBER(s_ResetAllAchievements, void(),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ResetAllAchievements()");
    MIREL_BOUND_MEMBER(s_ShowDefaultAchievementBanner, void(bool),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowDefaultAchievementBanner(System.Boolean)");
    MIREL_BOUND_MEMBER(s_ShowSpecificLeaderboardUI, void(System::String*, int32_t),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)");
};

// The one stored platform, made on first use; it cannot be replaced.
class ActiveSocialPlatform final : public System::Object
{
    MIREL_CLASS(ActiveSocialPlatform, System::Object, "MirelEngine.SocialPlatforms", "ActiveSocialPlatform")
    static Ref<GameCenterPlatform> get_Instance();
    MIREL_METHOD(get_Instance)
    MIREL_STATIC_FIELD_F(Ref<GameCenterPlatform>, s_Instance, Mirel::ScriptRuntime::kFieldPrivate);
};

// Gives scripts a short static way in. get_Active returns the concrete platform rather than
// ISocialService, so members outside the interface can be called on it as well.
class SocialFacade final : public System::Object
{
    MIREL_CLASS(SocialFacade, System::Object, "MirelEngine", "SocialFacade")
    static Ref<GameCenterPlatform> get_Active() { return ActiveSocialPlatform::get_Instance(); }
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
    MIREL_METHOD(get_Active)
    MIREL_METHOD(ShowAchievementsUI)
    MIREL_METHOD(ShowLeaderboardUI)
};

} // namespace MirelEngine::SocialPlatforms::GameCenter
