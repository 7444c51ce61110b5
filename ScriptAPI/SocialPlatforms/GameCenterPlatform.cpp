#include "ScriptAPI/SocialPlatforms/GameCenterPlatform.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

namespace MirelEngine::SocialPlatforms::GameCenter
{
namespace SR = Mirel::ScriptRuntime;
using Text = Ref<System::String>;

namespace
{
constexpr char kSignInFirst[] = "The player must sign in to the social platform first.";

void LogText(const char* text)
{
    Debug::DebugLogMessage(Ref<System::Object>(System::String::New(text)));
}

template <typename Callback, typename Value>
void InvokeIfSet(const Ref<Callback>& slot, Value value)
{
    if (!slot.IsNull())
        slot->Invoke(value);
}

// A gated request made while not signed in answers its callback at once; a null one raises.
template <typename Callback, typename Value>
void AnswerNotSignedIn(const Ref<Callback>& callback, Value value)
{
    if (callback.IsNull())
        SR::Raise<System::NullReferenceException>("callback");
    callback->Invoke(value);
}

// Keeps an array of the count's length, else a new one of count nulls.
template <typename Array>
void ClearArray(Ref<Array>& array, int32_t count)
{
    if (array.IsNull() || array->GetLength() != count)
        array = Array::New(count < 0 ? 0 : count);
}

System::DateTime FromUnixSeconds(int32_t seconds)
{
    static const int64_t kEpoch = System::DateTime(1970, 1, 1, 0, 0, 0).get_Ticks();
    return System::DateTime(kEpoch + int64_t(seconds) * System::DateTime::kTicksPerSecond,
                            System::DateTimeKind::Unspecified);
}

Ref<UserProfileRecord> ToRecord(const GcUserProfileData& data)
{
    return SR::New<UserProfileRecord>(data.userName, data.userID, true, kOfflineState, data.image);
}

Ref<AchievementRecord> ToRecord(const GcAchievementData& data)
{
    return SR::New<AchievementRecord>(data.identifier, data.percentCompleted, data.completed != 0, data.hidden != 0,
                                      FromUnixSeconds(data.lastReportedDate));
}

Ref<AchievementDescriptionRecord> ToRecord(const GcAchievementDescriptionData& data)
{
    return SR::New<AchievementDescriptionRecord>(data.identifier, data.title, data.m_Image, data.achievedDescription,
                                                 data.unachievedDescription, data.hidden != 0, data.points);
}

Ref<ScoreRecord> ToRecord(const GcScoreData& data)
{
    const int64_t value = int64_t(uint64_t(uint32_t(data.valueHigh)) << 32 | uint64_t(uint32_t(data.valueLow)));
    return SR::New<ScoreRecord>(data.category, value, data.playerID, FromUnixSeconds(data.date), data.formattedValue,
                                data.rank);
}

Ref<ScoreArray> ToRecords(const Ref<ScoreDataArray>& data)
{
    if (data.IsNull())
        SR::Raise<System::NullReferenceException>("scores");
    Ref<ScoreArray> records = ScoreArray::New(data->GetLength());
    for (int32_t i = 0; i < data->GetLength(); ++i)
        (*records)[i] = ToRecord((*data)[i]);
    return records;
}

void AddToArray(const Ref<UserArray>& array, const GcUserProfileData& data, int32_t index)
{
    if (array.IsNull())
        SR::Raise<System::NullReferenceException>("users");
    if (index < 0 || index >= array->GetLength())
    {
        LogText("Index out of range when setting a player of the social platform.");
        return;
    }
    (*array)[index] = ToRecord(data);
}

Ref<LocalUserProfileRecord>& LocalUser()
{
    Ref<LocalUserProfileRecord>& user = GameCenterPlatform::m_LocalUser;
    if (user.IsNull())
        user = SR::New<LocalUserProfileRecord>();
    return user;
}

Ref<LeaderboardQuery> AsQuery(const Ref<System::Object>& query)
{
    if (query.IsNull())
        return Ref<LeaderboardQuery>();
    Ref<LeaderboardQuery> cast = SR::RefCast<LeaderboardQuery>(query);
    if (cast.IsNull())
        SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
    return cast;
}
} // namespace

GcLeaderboard::GcLeaderboard(Ref<LeaderboardQuery> query)
    : m_GenericLeaderboard(query)
{
}

void GcLeaderboard::Finalize()
{
    try
    {
        Dispose();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

void GcLeaderboard::SetScores(Ref<ScoreDataArray> scores)
{
    if (!m_GenericLeaderboard.IsNull())
        m_GenericLeaderboard->SetScores(ToRecords(scores));
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    if (!m_GenericLeaderboard.IsNull())
        m_GenericLeaderboard->SetLocalUserScore(ToRecord(score));
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (!m_GenericLeaderboard.IsNull())
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(Text title)
{
    if (!m_GenericLeaderboard.IsNull())
        m_GenericLeaderboard->SetTitle(title);
}

bool GameCenterPlatform::CheckAuthenticated()
{
    // Read through the property: the local player record is made and filled here when needed.
    if (ActiveSocialPlatform::get_Instance()->get_localUser()->get_authenticated())
        return true;
    LogText(kSignInFirst);
    return false;
}

Ref<GameCenterPlatform::BoardList> GameCenterPlatform::Boards()
{
    if (m_GcBoards.IsNull())
        m_GcBoards = Ref<BoardList>(BoardList::New());
    return m_GcBoards;
}

void GameCenterPlatform::Authenticate(Ref<LocalUserProfileRecord>, Ref<BoolCallback> callback)
{
    s_AuthenticateCallback = callback;
    s_Authenticate();
}

void GameCenterPlatform::LoadFriends(Ref<LocalUserProfileRecord>, Ref<BoolCallback> callback)
{
    s_FriendsCallback = callback;
    s_LoadFriends();
}

Ref<LocalUserProfileRecord> GameCenterPlatform::get_localUser()
{
    Ref<LocalUserProfileRecord> user = LocalUser();
    if (s_Authenticated() && user->get_id()->ToUTF8() == kPlaceholderUserID)
        PopulateLocalUser();
    return m_LocalUser;
}

void GameCenterPlatform::LoadUsers(Ref<TextArray> userIDs, Ref<UsersCallback> callback)
{
    if (!CheckAuthenticated())
        return AnswerNotSignedIn(callback, UserArray::New(0));
    s_UsersCallback = callback;
    s_LoadUsers(userIDs.Get());
}

void GameCenterPlatform::ReportProgress(Text id, double progress, Ref<BoolCallback> callback)
{
    if (!CheckAuthenticated())
        return AnswerNotSignedIn(callback, false);
    s_ProgressCallback = callback;
    s_ReportProgress(id.Get(), progress);
}

void GameCenterPlatform::LoadAchievementDescriptions(Ref<DescriptionsCallback> callback)
{
    if (!CheckAuthenticated())
        return AnswerNotSignedIn(callback, DescriptionArray::New(0));
    s_AchievementDescriptionLoaderCallback = callback;
    s_LoadAchievementDescriptions();
}

void GameCenterPlatform::LoadAchievements(Ref<AchievementsCallback> callback)
{
    if (!CheckAuthenticated())
        return AnswerNotSignedIn(callback, AchievementArray::New(0));
    s_AchievementLoaderCallback = callback;
    s_LoadAchievements();
}

void GameCenterPlatform::ReportScore(int64_t score, Text board, Ref<BoolCallback> callback)
{
    if (!CheckAuthenticated())
        return AnswerNotSignedIn(callback, false);
    s_ScoreCallback = callback;
    s_ReportScore(score, board.Get());
}

void GameCenterPlatform::LoadScores(Text board, Ref<ScoresCallback> callback)
{
    if (!CheckAuthenticated())
        return AnswerNotSignedIn(callback, ScoreArray::New(0));
    s_ScoreLoaderCallback = callback;
    s_LoadScores(board.Get());
}

void GameCenterPlatform::LoadScores(Ref<System::Object> query, Ref<BoolCallback> callback)
{
    if (!CheckAuthenticated())
        return AnswerNotSignedIn(callback, false);
    s_LeaderboardCallback = callback;
    Ref<LeaderboardQuery> board = AsQuery(query);
    Ref<GcLeaderboard> request = SR::New<GcLeaderboard>(board);
    Boards()->Add(request);
    if (board.IsNull())
        SR::Raise<System::NullReferenceException>("query");
    ILeaderboardQuery& fields = *board;
    Ref<TextArray> filter = board->GetUserFilter();
    if (!filter.IsNull() && filter->GetLength() > 0)
    {
        request->LoadScoresWithUsers(fields.get_id(), int32_t(fields.get_timeScope()), filter);
        return;
    }
    const ScoreRange range = fields.get_range();
    request->LoadScores(fields.get_id(), range.from, range.count, int32_t(fields.get_userScope()),
                        int32_t(fields.get_timeScope()));
}

bool GameCenterPlatform::GetLoading(Ref<System::Object> query)
{
    if (!CheckAuthenticated())
        return false;
    Ref<LeaderboardQuery> board = AsQuery(query);
    Ref<BoardList> boards = Boards();
    for (int32_t i = 0; i < boards->get_Count(); ++i)
        if ((*boards)[i]->Contains(board))
            return (*boards)[i]->Loading();
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    s_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    s_ShowLeaderboardUI();
}

void GameCenterPlatform::ShowLeaderboardUI(Text board, ScoreTimeScope timeScope)
{
    s_ShowSpecificLeaderboardUI(board.Get(), int32_t(timeScope));
}

void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
{
    s_ResetAchievements = callback;
    s_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool value)
{
    s_ShowDefaultAchievementBanner(value);
}

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    PopulateLocalUser();
    if (!s_AuthenticateCallback.IsNull())
    {
        Ref<BoolCallback> callback = s_AuthenticateCallback;
        s_AuthenticateCallback = Ref<BoolCallback>();
        callback->Invoke(result == 1);
    }
}

// An answer can arrive before any script read the local player: the record is made here then,
// rather than the answer failing on a missing one.
void GameCenterPlatform::PopulateLocalUser()
{
    LocalUserProfileRecord& user = *LocalUser();
    user.SetAuthenticated(s_Authenticated());
    user.SetUserName(Text(s_UserName()));
    user.SetUserID(Text(s_UserID()));
    user.SetUnderage(s_Underage());
    user.SetImage(Ref<Texture2D>::FromObject(s_UserImage()));
}

// A friends answer without a delivered list (or before the local player exists) gives the local
// player an empty list instead of failing.
void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    LocalUser()->SetFriends(s_friends.IsNull() ? UserArray::New(0) : Ref<UserArray>(s_friends));
    InvokeIfSet(s_FriendsCallback, result == 1);
}

void GameCenterPlatform::ClearFriends(int32_t count)
{
    ClearArray(s_friends, count);
}

void GameCenterPlatform::ClearUsers(int32_t count)
{
    ClearArray(s_users, count);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    AddToArray(s_friends, data, index);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    AddToArray(s_users, data, index);
}

void GameCenterPlatform::SafeSetUserImage(Ref<UserArray> array, Ref<Texture2D> texture, int32_t index)
{
    if (array.IsNull())
        SR::Raise<System::NullReferenceException>("users");
    if (index < 0 || index >= array->GetLength())
    {
        LogText("The texture cannot be used for this player.");
        LogText("The player's image could not be set.");
        return;
    }
    Ref<UserProfileRecord> profile = (*array)[index];
    if (profile.IsNull())
        SR::Raise<System::NullReferenceException>("profile");
    profile->SetImage(texture);
}

void GameCenterPlatform::SetFriendImage(Ref<Texture2D> texture, int32_t index)
{
    SafeSetUserImage(s_friends, texture, index);
}

void GameCenterPlatform::SetUserImage(Ref<Texture2D> texture, int32_t index)
{
    SafeSetUserImage(s_users, texture, index);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    InvokeIfSet(s_UsersCallback, Ref<UserArray>(s_users));
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t count)
{
    ClearArray(s_adCache, count);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    if (s_adCache.IsNull())
        SR::Raise<System::NullReferenceException>("descriptions");
    (*s_adCache)[index] = ToRecord(data);
}

void GameCenterPlatform::SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index)
{
    if (s_adCache.IsNull() || index < 0 || index >= s_adCache->GetLength())
    {
        LogText("Index out of range when setting an achievement description's image.");
        return;
    }
    Ref<AchievementDescriptionRecord> description = (*s_adCache)[index];
    if (description.IsNull())
        SR::Raise<System::NullReferenceException>("description");
    description->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    if (s_AchievementDescriptionLoaderCallback.IsNull() || s_adCache.IsNull())
        return;
    if (s_adCache->GetLength() == 0)
        LogText("No achievement descriptions were returned.");
    s_AchievementDescriptionLoaderCallback->Invoke(Ref<DescriptionArray>(s_adCache));
}

void GameCenterPlatform::AchievementCallbackWrapper(Ref<AchievementDataArray> result)
{
    if (s_AchievementLoaderCallback.IsNull())
        return;
    if (result.IsNull())
        SR::Raise<System::NullReferenceException>("achievements");
    if (result->GetLength() == 0)
        LogText("No achievements were returned.");
    Ref<AchievementArray> records = AchievementArray::New(result->GetLength());
    for (int32_t i = 0; i < result->GetLength(); ++i)
        (*records)[i] = ToRecord((*result)[i]);
    s_AchievementLoaderCallback->Invoke(records);
}

void GameCenterPlatform::ProgressCallbackWrapper(bool success)
{
    InvokeIfSet(s_ProgressCallback, success);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    InvokeIfSet(s_ScoreCallback, success);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
{
    InvokeIfSet(s_LeaderboardCallback, success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool success)
{
    InvokeIfSet(s_ResetAchievements, success);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<ScoreDataArray> result)
{
    if (!s_ScoreLoaderCallback.IsNull())
        s_ScoreLoaderCallback->Invoke(ToRecords(result));
}

Ref<GameCenterPlatform> ActiveSocialPlatform::get_Instance()
{
    if (s_Instance.IsNull())
        s_Instance = SR::New<GameCenterPlatform>();
    return s_Instance;
}

void SocialFacade::ShowAchievementsUI()
{
    static_cast<ISocialService&>(*get_Active()).ShowAchievementsUI();
}

void SocialFacade::ShowLeaderboardUI()
{
    static_cast<ISocialService&>(*get_Active()).ShowLeaderboardUI();
}

} // namespace MirelEngine::SocialPlatforms::GameCenter
