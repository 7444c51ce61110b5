#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Game/Online/Invites/SocialNetworkSdk.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <cstdint>

// The game's social-network features behind one singleton: it initialises the social network's
// SDK with the scene's app id and client token (both settings of the scene, empty by default, the
// token written by a setter; without them nothing starts, and the token is never logged), logs the
// player in with one read permission, reads the player's name, uploads a photo with a caption,
// shares a link to the feed and sends app requests. An operation whose step before it is missing
// parks itself (one action after initialisation, one after login) and starts that step. Each
// callback a caller passes runs at most once, also when the SDK answers a call twice. Beside it:
// SocialNetworkFacade (static forwarding to the instance) and FriendRequestSender (an app request
// with its own result form). Main thread.
namespace Tarnwell
{
using Game::Online::SocialNetworkResult;
using Game::Online::SocialNetworkTextList;

using SocialShareCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>, Ref<System::String>)>;
using SocialAction = Mirel::ScriptRuntime::Delegate<void()>;
using SocialRecipientsCallback = Mirel::ScriptRuntime::Delegate<void(Ref<SocialNetworkTextList>)>;
using SocialErrorCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;
using SocialRequestCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>, Ref<SocialNetworkTextList>)>;
using SocialBytes = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

class SocialPendingPhoto final : public System::Object
{
    MIREL_CLASS(SocialPendingPhoto, System::Object, "Tarnwell", "SocialPendingPhoto")
    MIREL_FIELD(Ref<SocialBytes>, imageBytes);
    MIREL_FIELD(Ref<System::String>, caption);
};

class SocialPendingShare final : public System::Object
{
    MIREL_CLASS(SocialPendingShare, System::Object, "Tarnwell", "SocialPendingShare")
    MIREL_FIELD(Ref<System::String>, description);
    MIREL_FIELD(Ref<System::String>, link);
    MIREL_FIELD(Ref<System::String>, linkName);
    MIREL_FIELD(Ref<System::String>, picture);
    MIREL_FIELD(Ref<System::String>, caption);
    MIREL_FIELD(Ref<SocialShareCallback>, onSuccess);
    MIREL_FIELD(Ref<SocialAction>, onFailure);
};

class SocialNetworkWrapper final : public SingletonBehaviour<SocialNetworkWrapper>
{
    MIREL_CLASS(SocialNetworkWrapper, SingletonBehaviour<SocialNetworkWrapper>, "Tarnwell", "SocialNetworkWrapper")

    static constexpr const char* kReadPermission = "public_profile";
    static constexpr const char* kProfileQuery = "/me?fields=id,name";
    static constexpr const char* kNameKey = "name";
    static constexpr const char* kPhotoPath = "/me/photos";
    static constexpr const char* kCaptionField = "message";
    static constexpr const char* kImageField = "source";
    static constexpr const char* kImageFileName = "bridge.png";
    static constexpr const char* kLocale = "en_US";
    static constexpr const char* kNoSettingsLine =
        "[Social] The social network has no app id or client token: it is not started.";

    MIREL_FIELD_F(Ref<SocialShareCallback>, shareSuccess, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SocialAction>, failure, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, appId);
    MIREL_FIELD(Ref<System::String>, clientToken);
    MIREL_FIELD(bool, initializeOnStart) = false;
    MIREL_FIELD_F(Ref<SocialAction>, afterInitialization, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SocialAction>, afterLogin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SocialPendingPhoto>, pendingPhoto, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SocialPendingShare>, pendingShare, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, initialising, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<System::String>, userName, Mirel::ScriptRuntime::kFieldPrivate);
    // The text the share setter writes.
    MIREL_FIELD(Ref<System::String>, shareText);

    Ref<System::String> get_UserName() { return userName; }
    void set_UserName(Ref<System::String> value) { userName = value; }
    bool get_IsInitialising() { return initialising; }
    MIREL_METHOD(get_UserName)
    MIREL_METHOD(set_UserName)
    MIREL_METHOD(get_IsInitialising)

    static bool IsInitialized() { return Game::Online::SocialNetworkSdk::get_IsInitialized(); }
    MIREL_METHOD(IsInitialized)

    void Initialize();
    void OnInitComplete();
    void Login();
    void OnLoginResult(Ref<SocialNetworkResult> result);
    void OnProfileResult(Ref<SocialNetworkResult> result);
    void UploadPhoto(Ref<SocialBytes> imageBytes, Ref<System::String> caption, Ref<SocialShareCallback> onSuccess,
                     Ref<SocialAction> onFailure);
    void SendPendingPhoto();
    void OnPhotoResult(Ref<SocialNetworkResult> result);
    void ShareLink(Ref<System::String> description, Ref<System::String> link, Ref<System::String> linkName,
                   Ref<System::String> picture, Ref<System::String> caption, Ref<SocialShareCallback> onSuccess,
                   Ref<SocialAction> onFailure);
    void SendPendingShare();
    void OnShareResult(Ref<SocialNetworkResult> result);
    void InviteFriends(Ref<System::String> message, Ref<SocialRecipientsCallback> onSuccess,
                       Ref<SocialAction> onCancel, Ref<SocialErrorCallback> onError);
    static void OnInviteResult(Ref<SocialNetworkResult> result, Ref<SocialRecipientsCallback> onSuccess,
                               Ref<SocialAction> onCancel, Ref<SocialErrorCallback> onError);
    MIREL_METHOD(Initialize)
    MIREL_METHOD(OnInitComplete)
    MIREL_METHOD(Login)
    MIREL_METHOD(OnLoginResult)
    MIREL_METHOD(OnProfileResult)
    MIREL_METHOD(UploadPhoto)
    MIREL_METHOD(SendPendingPhoto)
    MIREL_METHOD(OnPhotoResult)
    MIREL_METHOD(ShareLink)
    MIREL_METHOD(SendPendingShare)
    MIREL_METHOD(OnShareResult)
    MIREL_METHOD(InviteFriends)
    MIREL_METHOD(OnInviteResult)

    void Start();
    void OnDestroyEx() override;

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

private:
    // Runs the failure callback once: it is cleared first.
    void Fail();
};

class SocialNetworkFacade final : public System::Object
{
    MIREL_CLASS(SocialNetworkFacade, System::Object, "Tarnwell", "SocialNetworkFacade")

    static void UploadPhoto(Ref<SocialBytes> imageBytes, Ref<System::String> caption,
                            Ref<SocialShareCallback> onSuccess, Ref<SocialAction> onFailure);
    static void ShareLink(Ref<System::String> description, Ref<System::String> link, Ref<System::String> linkName,
                          Ref<System::String> picture, Ref<System::String> caption,
                          Ref<SocialShareCallback> onSuccess, Ref<SocialAction> onFailure);
    MIREL_METHOD(UploadPhoto)
    MIREL_METHOD(ShareLink)
};

// Sends the game's fixed app request once the player is logged in, through the login action its
// owner gives it; the answer is the request id and the recipients, or a failure.
class FriendRequestSender final : public System::Object
{
    MIREL_CLASS(FriendRequestSender, System::Object, "Tarnwell", "FriendRequestSender")

    static constexpr const char* kRequestMessage = "Come and build bridges with me!";
    static constexpr const char* kRecipientsKey = "to";
    static constexpr const char* kRequestIdKey = "request";
    static constexpr const char* kNoLoginLine = "[Social] A friend request needs a login, and there is no login action.";

    MIREL_FIELD(Ref<SocialAction>, loginAction);

    static Ref<FriendRequestSender> New(Ref<SocialAction> loginAction);
    void Send(Ref<SocialRequestCallback> onSuccess, Ref<SocialAction> onFailure);
    static void OnRequestResult(Ref<SocialNetworkResult> result, Ref<SocialRequestCallback> onSuccess,
                                Ref<SocialAction> onFailure);
    MIREL_METHOD(Send)
    MIREL_METHOD(OnRequestResult)
};

} // namespace Tarnwell
