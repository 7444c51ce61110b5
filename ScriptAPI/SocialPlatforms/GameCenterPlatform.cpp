#include "ScriptAPI/SocialPlatforms/GameCenterPlatform.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

namespace MirelEngine::SocialPlatforms::GameCenter
{
namespace SR = Mirel::ScriptRuntime;
using Text = Ref<System::String>;

namespace
{
void LogText(const char* text)
{
    Debug::DebugLogMessage(Ref<System::Object>(System::String::New(text)));
}

void InvokeIfSet(const Ref<BoolCallback>& slot, bool value)
{
    if (!slot.IsNull())
        slot->Invoke(value);
}

// Keeps an array of the count's length, else a new one of count nulls.
void ClearProfileArray(Ref<GameCenterPlatform::UserArray>& array, int32_t count)
{
    if (array.IsNull() || array->GetLength() != count)
        array = GameCenterPlatform::UserArray::New(count < 0 ? 0 : count);
}

Ref<UserProfileRecord> ToRecord(const GcUserProfileData& data)
{
    return SR::New<UserProfileRecord>(data.userName, data.userID, true, kOfflineState, data.image);
}

Ref<GameCenterPlatform::UserArray> EmptyUsers()
{
    return GameCenterPlatform::UserArray::New(0);
}
} // namespace

bool GameCenterPlatform::CheckAuthenticated()
{
    // Read through the property: the local player record is made and filled here when needed.
    if (ActiveSocialPlatform::get_Instance()->get_localUser()->get_authenticated())
        return true;
    LogText("The player must sign in to the social platform first.");
    return false;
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
    if (m_LocalUser.IsNull())
        m_LocalUser = SR::New<LocalUserProfileRecord>();
    if (s_Authenticated() && m_LocalUser->get_id()->ToUTF8() == kPlaceholderUserID)
        PopulateLocalUser();
    return m_LocalUser;
}

void GameCenterPlatform::ReportScore(int64_t score, Text board, Ref<BoolCallback> callback)
{
    if (!CheckAuthenticated())
    {
        if (callback.IsNull())
            SR::Raise<System::NullReferenceException>("callback");
        callback->Invoke(false);
        return;
    }
    s_ScoreCallback = callback;
    s_ReportScore(score, board.Get());
}

void GameCenterPlatform::ShowAchievementsUI()
{
    s_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    s_ShowLeaderboardUI();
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
    if (m_LocalUser.IsNull())
        m_LocalUser = SR::New<LocalUserProfileRecord>();
    LocalUserProfileRecord& user = *m_LocalUser;
    user.SetAuthenticated(s_Authenticated());
    user.SetUserName(Text(s_UserName()));
    user.SetUserID(Text(s_UserID()));
    user.SetUnderage(s_Underage());
}

// A friends answer without a delivered list (or before the local player exists) gives the local
// player an empty list instead of failing.
void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    if (m_LocalUser.IsNull())
        m_LocalUser = SR::New<LocalUserProfileRecord>();
    m_LocalUser->SetFriends(s_friends.IsNull() ? EmptyUsers() : Ref<UserArray>(s_friends));
    InvokeIfSet(s_FriendsCallback, result == 1);
}

void GameCenterPlatform::ClearFriends(int32_t count)
{
    Ref<UserArray> friends = s_friends;
    ClearProfileArray(friends, count);
    s_friends = friends;
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    if (s_friends.IsNull())
        SR::Raise<System::NullReferenceException>("friends");
    if (index < 0 || index >= s_friends->GetLength())
    {
        LogText("Index out of range when setting a friend of the local player.");
        return;
    }
    (*s_friends)[index] = ToRecord(data);
}

void GameCenterPlatform::SetFriendImage(Ref<Texture2D> texture, int32_t index)
{
    if (s_friends.IsNull())
        SR::Raise<System::NullReferenceException>("friends");
    if (index < 0 || index >= s_friends->GetLength())
    {
        LogText("The texture cannot be used for this player.");
        LogText("The player's image could not be set.");
        return;
    }
    Ref<UserProfileRecord> profile = (*s_friends)[index];
    if (profile.IsNull())
        SR::Raise<System::NullReferenceException>("profile");
    profile->SetImage(texture);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    InvokeIfSet(s_ScoreCallback, success);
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
