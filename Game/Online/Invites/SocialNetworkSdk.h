#pragma once

#include "Game/Online/Json.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// The social network SDK's script layer: static operations that reach the SDK's native half
// through internal calls, each handing the native half a call id under which its answer comes
// back, a frame or more later, as a message to the layer's manager object
// ("SocialNetworkSdkManager", made by the first operation and kept across scene loads). An
// answer runs the handler of its call once; a repeated or unknown answer is dropped. The SDK keeps
// the initialised and logged-in states as the answers report them. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

using SocialNetworkBytes = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
using SocialNetworkTextList = System::Collections::Generic::List<Ref<System::String>>;

// What an answer offers: its error text (null when none), its dictionary, its raw text, whether it
// was cancelled, and an app request's recipients.
class SocialNetworkResult final : public System::Object
{
    MIREL_CLASS(SocialNetworkResult, System::Object, "Game.Online", "SocialNetworkResult")
    MIREL_FIELD(Ref<System::String>, Error);
    MIREL_FIELD(Ref<JsonParser::Map>, ResultDictionary);
    MIREL_FIELD(Ref<System::String>, RawResult);
    MIREL_FIELD(bool, Cancelled) = false;
    MIREL_FIELD(Ref<SocialNetworkTextList>, To);

    Ref<System::String> ToString() override { return RawResult.IsNull() ? System::String::New("") : RawResult; }
};

using SocialNetworkResultHandler = Mirel::ScriptRuntime::Delegate<void(Ref<SocialNetworkResult>)>;
using SocialNetworkAction = Mirel::ScriptRuntime::Delegate<void()>;
using SocialNetworkHandlerMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<SocialNetworkResultHandler>>;

class SocialNetworkSdk final : public System::Object
{
    MIREL_CLASS(SocialNetworkSdk, System::Object, "Game.Online", "SocialNetworkSdk")

    static constexpr const char* kManagerName = "SocialNetworkSdkManager";
    static constexpr const char* kGet = "GET";
    static constexpr const char* kPost = "POST";

    MIREL_STATIC_FIELD_F(bool, initialized, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, loggedIn, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, lastCall, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<SocialNetworkHandlerMap>, handlers, Mirel::ScriptRuntime::kFieldPrivate);

    static bool get_IsInitialized() { return initialized; }
    static bool get_IsLoggedIn() { return loggedIn; }
    MIREL_METHOD(get_IsInitialized)
    MIREL_METHOD(get_IsLoggedIn)

    // The flags the wrapper passes (cookie, logging, status, XFBML, frictionless requests) and the
    // stored authorisation and hide-game handler (none) go no further than this layer.
    static void Init(Ref<System::String> appId, Ref<System::String> clientToken, bool cookie, bool logging,
                     bool status, bool xfbml, bool frictionlessRequests, Ref<System::String> authResponse,
                     Ref<System::String> locale, Ref<SocialNetworkAction> hideUnityDelegate,
                     Ref<SocialNetworkAction> onInitComplete);
    static void LogInWithReadPermissions(Ref<SocialNetworkTextList> permissions, Ref<SocialNetworkResultHandler> handler);
    static void LogOut();
    // A graph request; for an upload, the form's caption (field and text) and image (field, file
    // name and bytes), else nulls.
    static void API(Ref<System::String> query, Ref<System::String> method, Ref<SocialNetworkResultHandler> handler,
                    Ref<System::String> captionField, Ref<System::String> caption, Ref<System::String> imageField,
                    Ref<System::String> fileName, Ref<SocialNetworkBytes> image);
    static void AppRequest(Ref<System::String> message, Ref<SocialNetworkResultHandler> handler);
    static void FeedShare(Ref<System::String> toId, Ref<System::String> link, Ref<System::String> linkName,
                          Ref<System::String> linkCaption, Ref<System::String> linkDescription,
                          Ref<System::String> picture, Ref<System::String> mediaSource,
                          Ref<SocialNetworkResultHandler> handler);
    MIREL_METHOD(Init)
    MIREL_METHOD(LogInWithReadPermissions)
    MIREL_METHOD(LogOut)
    MIREL_METHOD(API)
    MIREL_METHOD(AppRequest)
    MIREL_METHOD(FeedShare)

    // One answer of the native half as the layer reads it: its call id (null when the text is no
    // answer, and then no result), whether it answers a login, and the logged-in state it reports.
    static Ref<SocialNetworkResult> ReadAnswer(Ref<System::String> answer, Ref<System::String>& call, bool& isLogin,
                                               bool& loggedInNow);
    // The manager's entry: one answer of the native half.
    static void Deliver(Ref<System::String> answer);
    // Forgets the states and the waiting handlers (between tests).
    static void Reset();
    MIREL_METHOD(Deliver)
    MIREL_METHOD(Reset)

    static void EnsureManager();
    // The next call id, with its handler kept for the answer.
    static Ref<System::String> Expect(Ref<SocialNetworkResultHandler> handler);

    MIREL_BOUND_MEMBER(s_Initialize, void(System::String*, System::String*, System::String*),
                       "Mirel.Services.SocialNetwork::Initialize(System.String,System.String,System.String)");
    MIREL_BOUND_MEMBER(s_LogIn, void(System::String*, System::String*),
                       "Mirel.Services.SocialNetwork::LogIn(System.String,System.String)");
    MIREL_BOUND_MEMBER(s_LogOut, void(), "Mirel.Services.SocialNetwork::LogOut()");
    MIREL_BOUND_MEMBER(s_GraphRequest,
                       void(System::String*, System::String*, System::String*, System::String*, System::String*,
                            System::String*, System::String*, int32_t),
                       "Mirel.Services.SocialNetwork::GraphRequest(System.String,System.String,System.String,"
                       "System.String,System.String,System.String,System.String,System.Int32)");
    MIREL_BOUND_MEMBER(s_AppRequest, void(System::String*, System::String*),
                       "Mirel.Services.SocialNetwork::AppRequest(System.String,System.String)");
    MIREL_BOUND_MEMBER(s_FeedShare,
                       void(System::String*, System::String*, System::String*, System::String*, System::String*,
                            System::String*),
                       "Mirel.Services.SocialNetwork::FeedShare(System.String,System.String,System.String,"
                       "System.String,System.String,System.String)");
};

// The SDK's manager: the native half's answers arrive at its one method.
class SocialNetworkSdkManager final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SocialNetworkSdkManager, MirelEngine::MonoBehaviour, "Game.Online", "SocialNetworkSdkManager")

    void OnSdkAnswer(Ref<System::String> answer) { SocialNetworkSdk::Deliver(answer); }
    MIREL_METHOD(OnSdkAnswer)
};

} // namespace Game::Online
