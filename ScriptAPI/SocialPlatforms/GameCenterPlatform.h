#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/SocialPlatforms/SocialPlatformRecords.h"

#include <cstdint>

// MirelEngine.SocialPlatforms.GameCenter: the engine's social platform for scripts and the static
// facade whose active platform it always is. Every request keeps the script's callback in one
// static slot per request kind (a later request of the kind replaces it) and starts the native
// request through an internal call; the native side answers by calling the platform's public
// static entry points by name, first with the data, then with a trigger that hands the result to
// the stored callback. Main thread.
namespace MirelEngine::SocialPlatforms::GameCenter
{

using BoolCallback = Mirel::ScriptRuntime::Delegate<void(bool)>;

// One player as the native side delivers it.
struct GcUserProfileData
{
    MIREL_VALUE_TYPE(GcUserProfileData, "MirelEngine.SocialPlatforms.GameCenter", "GcUserProfileData")
    MIREL_FIELD(Ref<System::String>, userName);
    MIREL_FIELD(Ref<System::String>, userID);
    MIREL_FIELD(int32_t, isFriend);
    MIREL_FIELD(Ref<Texture2D>, image);
};

class GameCenterPlatform final : public System::Object, public ISocialService
{
    MIREL_CLASS(GameCenterPlatform, System::Object, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform")
    MIREL_IMPLEMENTS(ISocialService)
    using UserArray = LocalUserProfileRecord::UserArray;

    // The user argument is not used.
    void Authenticate(Ref<LocalUserProfileRecord> user, Ref<BoolCallback> callback);
    void LoadFriends(Ref<LocalUserProfileRecord> user, Ref<BoolCallback> callback);
    // The local player, made on first use and filled once the player has signed in.
    Ref<LocalUserProfileRecord> get_localUser();
    // Signed in only; otherwise the callback gets false at once.
    void ReportScore(int64_t score, Ref<System::String> board, Ref<BoolCallback> callback);
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    MIREL_METHOD(Authenticate)
    MIREL_METHOD(LoadFriends)
    MIREL_METHOD(get_localUser)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ShowAchievementsUI)
    MIREL_METHOD(ShowLeaderboardUI)

    // The native side's entry points.
    static void AuthenticateCallbackWrapper(int32_t result);
    static void PopulateLocalUser();
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void ClearFriends(int32_t count);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Ref<Texture2D> texture, int32_t index);
    static void ScoreCallbackWrapper(bool success);
    MIREL_METHOD(AuthenticateCallbackWrapper)
    MIREL_METHOD(PopulateLocalUser)
    MIREL_METHOD(TriggerFriendsCallbackWrapper)
    MIREL_METHOD(ClearFriends)
    MIREL_METHOD(SetFriends)
    MIREL_METHOD(SetFriendImage)
    MIREL_METHOD(ScoreCallbackWrapper)

    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_AuthenticateCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_FriendsCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolCallback>, s_ScoreCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<UserArray>, s_friends, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LocalUserProfileRecord>, m_LocalUser, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static bool CheckAuthenticated();

    MIREL_BOUND_MEMBER(s_Authenticate, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate()");
    MIREL_BOUND_MEMBER(s_Authenticated, bool(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticated()");
    MIREL_BOUND_MEMBER(s_UserName, System::String*(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserName()");
    MIREL_BOUND_MEMBER(s_UserID, System::String*(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID()");
    MIREL_BOUND_MEMBER(s_Underage, bool(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Underage()");
    MIREL_BOUND_MEMBER(s_LoadFriends, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadFriends()");
    MIREL_BOUND_MEMBER(s_ReportScore, void(int64_t, System::String*),
                       "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportScore(System.Int64,System.String)");
    MIREL_BOUND_MEMBER(s_ShowAchievementsUI, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowAchievementsUI()");
    MIREL_BOUND_MEMBER(s_ShowLeaderboardUI, void(), "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowLeaderboardUI()");
};

// The one stored platform, made on first use; it cannot be replaced.
class ActiveSocialPlatform final : public System::Object
{
    MIREL_CLASS(ActiveSocialPlatform, System::Object, "MirelEngine.SocialPlatforms", "ActiveSocialPlatform")
    static Ref<GameCenterPlatform> get_Instance();
    MIREL_METHOD(get_Instance)
    MIREL_STATIC_FIELD_F(Ref<GameCenterPlatform>, s_Instance, Mirel::ScriptRuntime::kFieldPrivate);
};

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
