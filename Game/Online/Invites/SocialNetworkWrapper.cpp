/*
 * Runs uploads, link shares and invites over the SDK, bringing it first to the state each one
 * needs. Uploads and shares need a login: their data waits in a pending object while
 * afterInitialization and afterLogin carry the flow through Initialize, Login and the profile read
 * to the sending step. Invites need initialisation but no login, and carry their callbacks in a
 * lambda. The upload, share and login steps share the single failure field, so a newer request
 * replaces the callback of an older one. The facade forwards to the wrapper's instance, while
 * FriendRequestSender talks to the SDK directly.
 */
#include "Game/Online/Invites/SocialNetworkWrapper.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Tarnwell
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using Game::Online::SocialNetworkResultHandler;
using Game::Online::SocialNetworkSdk;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Null becomes an empty string, so log lines can be built from values that are not set.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Log(const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(("[Social] " + line).c_str()).Get()));
}

// An empty error text counts as success, just like a null one. The result itself must not be null.
bool HasError(const Ref<SocialNetworkResult>& result)
{
    return !result->Error.IsNull() && result->Error->m_Length > 0;
}

// Callers use the missing value right after this call, so they rely on Raise not returning.
void ThrowNullReference()
{
    SR::Raise<System::NullReferenceException>("Object reference not set to an instance of an object");
}

template <auto Method>
Ref<SocialNetworkResultHandler> Handler(SocialNetworkWrapper* wrapper)
{
    return Ref<SocialNetworkResultHandler>(SocialNetworkResultHandler::Bind<Method>(Ref<SocialNetworkWrapper>(wrapper)));
}

template <auto Method>
Ref<SocialAction> Action(SocialNetworkWrapper* wrapper)
{
    return Ref<SocialAction>(SocialAction::Bind<Method>(Ref<SocialNetworkWrapper>(wrapper)));
}
} // namespace

void SocialNetworkWrapper::Start()
{
    SingletonBehaviour<SocialNetworkWrapper>::Start();
    if (initializeOnStart)
        Initialize();
}

void SocialNetworkWrapper::OnDestroyEx()
{
    // The login belongs to the SDK's static state and would otherwise outlast this wrapper.
    if (SocialNetworkSdk::get_IsLoggedIn())
        SocialNetworkSdk::LogOut();
    SingletonBehaviour<SocialNetworkWrapper>::OnDestroyEx();
}

void SocialNetworkWrapper::Fail()
{
    // The field is emptied before the call, so the callback runs at most once, and one that starts
    // a new upload or share can set its own failure callback without losing it here.
    Ref<SocialAction> callback = failure;
    failure = nullptr;
    if (!callback.IsNull())
        callback->Invoke();
}

void SocialNetworkWrapper::Initialize()
{
    // While an earlier start is still waiting for its answer this does nothing. An action stored
    // in afterInitialization meanwhile still runs when that answer comes.
    if (IsInitialized() || initialising)
        return;
    // Nothing is built in: without the scene's settings the SDK stays unstarted.
    if (appId.IsNull() || appId->m_Length == 0 || clientToken.IsNull() || clientToken->m_Length == 0)
    {
        ME::Debug::DebugLogMessage(Ref<System::Object>(Text(kNoSettingsLine).Get()));
        // The initialising flag is still false here, so a later call can try again once the
        // settings are filled in.
        return;
    }
    Log("Initialising with app id " + Utf8(appId) + ".");
    // Raised before the SDK call, because OnInitComplete lowers it.
    initialising = true;
    SocialNetworkSdk::Init(appId, clientToken, true, true, true, false, true, nullptr, Text(kLocale), nullptr,
                           Action<&SocialNetworkWrapper::OnInitComplete>(this));
}

void SocialNetworkWrapper::OnInitComplete()
{
    Log("Initialised.");
    initialising = false;
    // The field is not emptied here: Login and InviteFriends, the two actions stored in it, each
    // clear it as their first step.
    if (!afterInitialization.IsNull())
        afterInitialization->Invoke();
}

void SocialNetworkWrapper::Login()
{
    afterInitialization = nullptr;
    if (!IsInitialized())
    {
        // Login stores itself, so it starts again from the top once the SDK is ready. This
        // replaces an invite that was waiting in the same field.
        afterInitialization = Action<&SocialNetworkWrapper::Login>(this);
        Initialize();
        return;
    }
    Log("Logging in.");
    Ref<SocialNetworkTextList> permissions = SocialNetworkTextList::New();
    permissions->Add(Text(kReadPermission));
    SocialNetworkSdk::LogInWithReadPermissions(permissions, Handler<&SocialNetworkWrapper::OnLoginResult>(this));
}

void SocialNetworkWrapper::OnLoginResult(Ref<SocialNetworkResult>)
{
    // The result is ignored: the SDK has already taken the new login state from the answer before
    // it calls this handler.
    if (!SocialNetworkSdk::get_IsLoggedIn())
    {
        Log("The login did not complete.");
        Fail();
        return;
    }
    Log("Logged in; reading the profile.");
    // The login is not reported yet. What waits in afterLogin runs after the profile has been
    // read, from OnProfileResult.
    SocialNetworkSdk::API(Text(kProfileQuery), Text(SocialNetworkSdk::kGet),
                          Handler<&SocialNetworkWrapper::OnProfileResult>(this), nullptr, nullptr, nullptr, nullptr,
                          nullptr);
}

void SocialNetworkWrapper::OnProfileResult(Ref<SocialNetworkResult> result)
{
    // Checked again because a logout can happen while the profile request is under way.
    if (!SocialNetworkSdk::get_IsLoggedIn())
    {
        Log("The profile was read while logged out.");
        Fail();
        return;
    }
    // The profile is required: a missing dictionary or a null name raises, and then neither
    // afterLogin nor the failure callback runs.
    if (result.IsNull() || result->ResultDictionary.IsNull())
        ThrowNullReference();
    Ref<System::Object> name = result->ResultDictionary->get_Item(Text(kNameKey));
    if (name.IsNull())
        ThrowNullReference();
    userName = name->ToString();
    Log("Logged in as " + Utf8(userName) + ".");
    // The action stays in the field after it has run, so a later login invokes it again. The
    // sending steps allow for this by returning when nothing is pending.
    if (!afterLogin.IsNull())
        afterLogin->Invoke();
}

void SocialNetworkWrapper::UploadPhoto(Ref<SocialBytes> imageBytes, Ref<System::String> caption,
                                       Ref<SocialShareCallback> onSuccess, Ref<SocialAction> onFailure)
{
    shareSuccess = onSuccess;
    failure = onFailure;
    Log("Uploading a photo.");
    // Drops the sending step of an earlier request, which would otherwise run after this upload's
    // login.
    afterLogin = nullptr;
    // The photo is kept in a field because a login may take several answers. From a cold start the
    // path is Login, Initialize, OnInitComplete, Login again, OnLoginResult, OnProfileResult, then
    // SendPendingPhoto.
    pendingPhoto = SR::New<SocialPendingPhoto>();
    pendingPhoto->imageBytes = imageBytes;
    pendingPhoto->caption = caption;
    if (SocialNetworkSdk::get_IsLoggedIn())
        SendPendingPhoto();
    else
    {
        afterLogin = Action<&SocialNetworkWrapper::SendPendingPhoto>(this);
        Login();
    }
}

void SocialNetworkWrapper::SendPendingPhoto()
{
    // Reached with nothing pending when a login follows a finished upload, since afterLogin still
    // holds this step.
    if (pendingPhoto.IsNull())
        return;
    SocialNetworkSdk::API(Text(kPhotoPath), Text(SocialNetworkSdk::kPost),
                          Handler<&SocialNetworkWrapper::OnPhotoResult>(this), Text(kCaptionField),
                          pendingPhoto->caption, Text(kImageField), Text(kImageFileName), pendingPhoto->imageBytes);
}

void SocialNetworkWrapper::OnPhotoResult(Ref<SocialNetworkResult> result)
{
    // Released before any callback runs, so a callback that starts another upload does not have
    // its new photo cleared here.
    pendingPhoto = nullptr;
    // The upload has ended: neither of its callbacks may run again.
    Ref<SocialShareCallback> success = shareSuccess;
    shareSuccess = nullptr;
    if (HasError(result))
    {
        Fail();
        return;
    }
    // Cleared after the error branch, because Fail needs it there, and before the success
    // callback, which may start a request with a failure callback of its own.
    failure = nullptr;
    if (!success.IsNull())
        success->Invoke(result->Error, result->RawResult);
}

void SocialNetworkWrapper::ShareLink(Ref<System::String> description, Ref<System::String> link,
                                     Ref<System::String> linkName, Ref<System::String> picture,
                                     Ref<System::String> caption, Ref<SocialShareCallback> onSuccess,
                                     Ref<SocialAction> onFailure)
{
    // The failure callback is kept twice: here for a login that fails before the share is sent,
    // and in the pending share for the outcome of the share itself.
    failure = onFailure;
    afterLogin = nullptr;
    pendingShare = SR::New<SocialPendingShare>();
    pendingShare->description = description;
    pendingShare->link = link;
    pendingShare->linkName = linkName;
    pendingShare->picture = picture;
    pendingShare->caption = caption;
    pendingShare->onSuccess = onSuccess;
    pendingShare->onFailure = onFailure;
    if (SocialNetworkSdk::get_IsLoggedIn())
        SendPendingShare();
    else
    {
        afterLogin = Action<&SocialNetworkWrapper::SendPendingShare>(this);
        Login();
    }
}

void SocialNetworkWrapper::SendPendingShare()
{
    // The same guard as for photos: a later login can run this step after the share has ended.
    if (pendingShare.IsNull())
        return;
    SocialNetworkSdk::FeedShare(Text(""), pendingShare->link, pendingShare->linkName, pendingShare->caption,
                                pendingShare->description, pendingShare->picture, Text(""),
                                Handler<&SocialNetworkWrapper::OnShareResult>(this));
}

void SocialNetworkWrapper::OnShareResult(Ref<SocialNetworkResult> result)
{
    // Moved to a local first, so the callbacks below may start a new share. The shared failure
    // field is cleared only if it still holds this share's callback; one set by an upload started
    // in the meantime stays.
    Ref<SocialPendingShare> share = pendingShare;
    pendingShare = nullptr;
    if (share.IsNull())
        return;
    // The share's failure callback is also the wrapper's: once the share has ended it runs no more.
    if (failure.Get() == share->onFailure.Get())
        failure = nullptr;
    if (HasError(result))
    {
        if (!share->onFailure.IsNull())
            share->onFailure->Invoke();
        return;
    }
    // The result's ToString gives the raw text, or an empty string when there is none.
    Log("Shared: " + Utf8(result->ToString()));
    if (!share->onSuccess.IsNull())
        share->onSuccess->Invoke(result->Error, result->RawResult);
}

void SocialNetworkWrapper::InviteFriends(Ref<System::String> message, Ref<SocialRecipientsCallback> onSuccess,
                                         Ref<SocialAction> onCancel, Ref<SocialErrorCallback> onError)
{
    afterInitialization = nullptr;
    if (!IsInitialized())
    {
        Ref<SocialNetworkWrapper> self(this);
        // The lambda holds the wrapper, the message and all three callbacks, so the whole call is
        // repeated unchanged after initialisation. If another invite or a login is requested
        // first, it takes this one's place.
        afterInitialization = Ref<SocialAction>(SocialAction::FromLambda(
            [self, message, onSuccess, onCancel, onError]() { self->InviteFriends(message, onSuccess, onCancel, onError); }));
        Initialize();
        return;
    }
    // The callbacks travel with the request instead of in fields, so invites sent close together
    // each report to their own caller.
    SocialNetworkSdk::AppRequest(message, Ref<SocialNetworkResultHandler>(SocialNetworkResultHandler::FromLambda(
                                              [onSuccess, onCancel, onError](Ref<SocialNetworkResult> result) {
                                                  OnInviteResult(result, onSuccess, onCancel, onError);
                                              })));
}

void SocialNetworkWrapper::OnInviteResult(Ref<SocialNetworkResult> result, Ref<SocialRecipientsCallback> onSuccess,
                                          Ref<SocialAction> onCancel, Ref<SocialErrorCallback> onError)
{
    // Cancelling is tested first, so a cancelled result that also has an error text runs onCancel
    // and not onError. One branch is taken for each result, and a null callback there is skipped.
    if (result->Cancelled)
    {
        if (!onCancel.IsNull())
            onCancel->Invoke();
    }
    else if (!HasError(result))
    {
        if (!onSuccess.IsNull())
            onSuccess->Invoke(result->To);
    }
    else if (!onError.IsNull())
        onError->Invoke(result->Error);
}

void SocialNetworkFacade::UploadPhoto(Ref<SocialBytes> imageBytes, Ref<System::String> caption,
                                      Ref<SocialShareCallback> onSuccess, Ref<SocialAction> onFailure)
{
    // The instance is looked up on each call, so the facade keeps no reference to a wrapper that
    // may be gone. Having no instance raises.
    Ref<SocialNetworkWrapper> instance = SocialNetworkWrapper::get_Instance();
    if (instance.IsNull())
        ThrowNullReference();
    instance->UploadPhoto(imageBytes, caption, onSuccess, onFailure);
}

void SocialNetworkFacade::ShareLink(Ref<System::String> description, Ref<System::String> link,
                                    Ref<System::String> linkName, Ref<System::String> picture,
                                    Ref<System::String> caption, Ref<SocialShareCallback> onSuccess,
                                    Ref<SocialAction> onFailure)
{
    Ref<SocialNetworkWrapper> instance = SocialNetworkWrapper::get_Instance();
    if (instance.IsNull())
        ThrowNullReference();
    instance->ShareLink(description, link, linkName, picture, caption, onSuccess, onFailure);
}

Ref<FriendRequestSender> FriendRequestSender::New(Ref<SocialAction> loginAction)
{
    Ref<FriendRequestSender> sender = SR::New<FriendRequestSender>();
    sender->loginAction = loginAction;
    return sender;
}

void FriendRequestSender::Send(Ref<SocialRequestCallback> onSuccess, Ref<SocialAction> onFailure)
{
    // The login action is invoked at most once per call. If it returns with the SDK still logged
    // out, as when the login answer comes in a later frame, nothing is sent and neither callback
    // runs; the caller has to call Send again.
    while (!SocialNetworkSdk::get_IsLoggedIn())
    {
        if (loginAction.IsNull())
        {
            ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kNoLoginLine).Get()));
            return;
        }
        loginAction->Invoke();
        if (!SocialNetworkSdk::get_IsLoggedIn())
            return;
    }
    SocialNetworkSdk::AppRequest(Text(kRequestMessage), Ref<SocialNetworkResultHandler>(SocialNetworkResultHandler::FromLambda(
                                                          [onSuccess, onFailure](Ref<SocialNetworkResult> result) {
                                                              OnRequestResult(result, onSuccess, onFailure);
                                                          })));
}

void FriendRequestSender::OnRequestResult(Ref<SocialNetworkResult> result, Ref<SocialRequestCallback> onSuccess,
                                          Ref<SocialAction> onFailure)
{
    Ref<Game::Online::JsonParser::Map> map = result.IsNull() ? nullptr : result->ResultDictionary;
    Ref<System::Object> recipients;
    Ref<System::Object> requestId;
    Ref<Game::Online::JsonParser::ValueList> list;
    // Both keys must be present. An answer with recipients but no request id leaves the list null
    // and so ends in the failure branch.
    if (!map.IsNull() && map->TryGetValue(Text(kRecipientsKey), recipients) && map->TryGetValue(Text(kRequestIdKey), requestId))
        list = SR::RefCast<Game::Online::JsonParser::ValueList>(recipients);
    if (list.IsNull() || list->get_Count() == 0)
    {
        // Unlike the wrapper's callbacks these are required: the one for the outcome reached
        // raises when it is null.
        if (onFailure.IsNull())
            ThrowNullReference();
        onFailure->Invoke();
        return;
    }
    Ref<SocialNetworkTextList> texts = SocialNetworkTextList::New();
    // A null recipient stays in the list as null, so positions and count match the answer: "7",
    // null gives two entries, where the SDK's own recipient list would hold one.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        texts->Add(list->get_Item(i).IsNull() ? nullptr : list->get_Item(i)->ToString());
    if (onSuccess.IsNull())
        ThrowNullReference();
    onSuccess->Invoke(SR::RefCast<System::String>(requestId), texts);
}

} // namespace Tarnwell
