/*
 * Registers what scripts use to load, store and fetch data, together with the social platform,
 * scenes and input. RegisterScriptAPIClasses runs it seventh, straight after the application area
 * and before the UI ones. The single function passes the same image to each registration and holds
 * nothing back for later, so the groups are tied together only by their order. Within a group,
 * general types and interfaces stand before the more specific ones.
 */
#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Assets/AssetBundle.h"
#include "ScriptAPI/Assets/AsyncOperation.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Assets/TextAsset.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/SendMouseEvents.h"
#include "ScriptAPI/Input/KeyCode.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"
#include "ScriptAPI/Core/ThreadPriority.h"
#include "ScriptAPI/Network/BitStream.h"
#include "ScriptAPI/Network/HostData.h"
#include "ScriptAPI/Network/NetworkView.h"
#include "ScriptAPI/Network/WWW.h"
#include "ScriptAPI/Network/WebEscaper.h"
#include "ScriptAPI/Network/WebForm.h"
#include "ScriptAPI/Scene/SceneManager.h"
#include "ScriptAPI/SocialPlatforms/GameCenterPlatform.h"
#include "ScriptAPI/SocialPlatforms/SocialPlatformRecords.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

// A type inserted in the middle moves the record of each type below it, in this area and in the
// areas that run later. Where the position of existing records matters, count that in before
// choosing a place.
void RegisterScriptAPIAssetsClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Preferences, resources, script-made assets, scenes and the asynchronous operations.
    RegisterClass<PreferencesException>(image);
    RegisterClass<PlayerPrefs>(image);
    RegisterClass<Resources>(image);
    RegisterClass<ScriptableObject>(image);
    RegisterClass<TextAsset>(image);
    RegisterClass<AssetBundle>(image);
    // The general operation goes in before the three request types below, as the bases-first rule
    // asks for a request that derives from it.
    RegisterClass<AsyncOperation>(image);
    RegisterClass<AssetBundleCreateRequest>(image);
    RegisterClass<AssetBundleRequest>(image);
    RegisterClass<ResourceRequest>(image);
    // Web requests, their forms and escapes.
    Mirel::ScriptRuntime::RegisterEnum<ThreadPriority>(image);
    RegisterClass<WWW>(image);
    RegisterClass<WebEscaper>(image);
    RegisterClass<WebForm>(image);
    // The legacy networking's stream, identities, view component and host record.
    RegisterClass<BitStream>(image);
    RegisterClass<NetworkViewID>(image);
    RegisterClass<NetworkPlayer>(image);
    RegisterClass<NetworkMessageInfo>(image);
    RegisterClass<NetworkView>(image);
    RegisterClass<HostData>(image);
    // The social platform's records and the interfaces the platform uses them through.
    RegisterClass<SocialPlatforms::ISocialService>(image);
    RegisterClass<SocialPlatforms::ILocalPlayer>(image);
    RegisterClass<SocialPlatforms::ILeaderboardQuery>(image);
    Mirel::ScriptRuntime::RegisterEnum<SocialPlatforms::ScoreUserScope>(image);
    Mirel::ScriptRuntime::RegisterEnum<SocialPlatforms::ScoreTimeScope>(image);
    RegisterClass<SocialPlatforms::ScoreRange>(image);
    RegisterClass<SocialPlatforms::UserProfileRecord>(image);
    // This follows UserProfileRecord so that the plain profile is already registered when the
    // local player's one is reached.
    RegisterClass<SocialPlatforms::LocalUserProfileRecord>(image);
    RegisterClass<SocialPlatforms::AchievementRecord>(image);
    RegisterClass<SocialPlatforms::AchievementDescriptionRecord>(image);
    RegisterClass<SocialPlatforms::ScoreRecord>(image);
    RegisterClass<SocialPlatforms::LeaderboardQuery>(image);
    // The social platform and its facade.
    RegisterClass<SocialPlatforms::GameCenter::GcUserProfileData>(image);
    RegisterClass<SocialPlatforms::GameCenter::GcAchievementData>(image);
    RegisterClass<SocialPlatforms::GameCenter::GcAchievementDescriptionData>(image);
    RegisterClass<SocialPlatforms::GameCenter::GcScoreData>(image);
    RegisterClass<SocialPlatforms::GameCenter::GcLeaderboard>(image);
    RegisterClass<SocialPlatforms::GameCenter::GameCenterPlatform>(image);
    RegisterClass<SocialPlatforms::GameCenter::ActiveSocialPlatform>(image);
    RegisterClass<SocialPlatforms::GameCenter::SocialFacade>(image);
    Mirel::ScriptRuntime::RegisterEnum<SceneManagement::LoadSceneMode>(image);
    RegisterClass<SceneManagement::Scene>(image);
    RegisterClass<SceneManagement::SceneManager>(image);
    // Input: keys, axes, the mouse and touches, the mouse messages to objects, and the on-screen
    // keyboard.
    Mirel::ScriptRuntime::RegisterEnum<KeyCode>(image);
    // Both touch enumerations are registered next to Touch, ahead of it, which keeps the touch
    // types together in the record order.
    Mirel::ScriptRuntime::RegisterEnum<TouchPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<TouchType>(image);
    RegisterClass<Touch>(image);
    Mirel::ScriptRuntime::RegisterEnum<IMECompositionMode>(image);
    RegisterClass<Input>(image);
    // The nested HitInfo needs a registration of its own, as registering SendMouseEvents does not
    // name it. C++ nesting sets no order here: the inner type goes in before the class that
    // encloses it.
    RegisterClass<SendMouseEvents::HitInfo>(image);
    RegisterClass<SendMouseEvents>(image);
    Mirel::ScriptRuntime::RegisterEnum<TouchScreenKeyboardType>(image);
    RegisterClass<TouchScreenKeyboard_InternalConstructorHelperArguments>(image);
    RegisterClass<TouchScreenKeyboard>(image);
}
} // namespace MirelEngine
