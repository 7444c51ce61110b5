/*
 * Matches the native half's answers to the script calls that caused them. An operation passes its
 * handler to Expect, which makes sure the manager object exists, files the handler under a new id
 * and returns that id for the native call. When the answer comes, Deliver parses it with
 * ReadAnswer, takes the handler out of the map, updates the login state if needed and invokes the
 * handler. All state is static, so it is shared by every caller until Reset.
 */
#include "Game/Online/Invites/SocialNetworkSdk.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

#include <string>

namespace Game::Online
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// A null map and a missing key both come back as null, so callers can read any field without
// testing the map first.
Ref<System::Object> Member(const Ref<JsonParser::Map>& map, const char* key)
{
    Ref<System::Object> value;
    if (!map.IsNull())
        map->TryGetValue(Text(key), value);
    return value;
}

// The exact runtime class is checked before unboxing, because the unboxed bytes are read as a
// bool. A missing key, the text "true" or the number 1 therefore all count as false.
bool Flag(const Ref<JsonParser::Map>& map, const char* key)
{
    Ref<System::Object> value = Member(map, key);
    return !value.IsNull() && value->GetRuntimeClass() == SR::ManagedTypeTraits<bool>::Class() &&
           *static_cast<const bool*>(SR::RuntimeApiObjectUnbox(value.Get()));
}

Ref<SocialNetworkResult> ResultOf(const Ref<JsonParser::Map>& answer)
{
    Ref<SocialNetworkResult> result = SR::New<SocialNetworkResult>();
    result->Error = SR::RefCast<System::String>(Member(answer, "error"));
    result->ResultDictionary = SR::RefCast<JsonParser::Map>(Member(answer, "data"));
    result->RawResult = SR::RefCast<System::String>(Member(answer, "raw"));
    result->Cancelled = Flag(answer, "cancelled");
    // The list exists even when the answer names no recipients, so callers can read its count
    // without a null test. Null entries are skipped: "7", null, "9" gives two recipients.
    result->To = SocialNetworkTextList::New();
    if (Ref<JsonParser::ValueList> to = SR::RefCast<JsonParser::ValueList>(Member(answer, "to")); !to.IsNull())
        for (int32_t i = 0; i < to->get_Count(); ++i)
            if (!to->get_Item(i).IsNull())
                result->To->Add(to->get_Item(i)->ToString());
    return result;
}
} // namespace

void SocialNetworkSdk::EnsureManager()
{
    Ref<ME::GameObject> found = ME::GameObject::Find(Text(kManagerName));
    // Both the object and its component must be alive: an object of that name without the
    // component could not receive answers. The order matters, as GetComponent is reached only on a
    // live object.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(found.Get())) &&
        ME::EngineObjectIsAlive(Ref<ME::Object>(found->GetComponent<SocialNetworkSdkManager>().Get())))
        return;
    Ref<ME::GameObject> host = SR::New<ME::GameObject>(Text(kManagerName));
    host->AddComponent(SR::TypeOf<SocialNetworkSdkManager>());
    // Without this a scene change would destroy the manager while calls are still waiting for
    // their answers.
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(host.Get()));
}

Ref<System::String> SocialNetworkSdk::Expect(Ref<SocialNetworkResultHandler> handler)
{
    EnsureManager();
    if (handlers.IsNull())
        handlers = SocialNetworkHandlerMap::New();
    // Raised for each call, so waiting handlers have different ids: a counter at 4 gives the id
    // "5".
    lastCall = lastCall + 1;
    Ref<System::String> call = System::String::New(std::to_string(int32_t(lastCall)).c_str());
    // A null handler is filed too, so that a login answer without a handler still updates the
    // login state in Deliver.
    handlers->Set(call, handler);
    return call;
}

void SocialNetworkSdk::Init(Ref<System::String> appId, Ref<System::String> clientToken, bool, bool, bool, bool, bool,
                            Ref<System::String>, Ref<System::String>, Ref<SocialNetworkAction>,
                            Ref<SocialNetworkAction> onInitComplete)
{
    Ref<SocialNetworkResultHandler> handler(SocialNetworkResultHandler::FromLambda(
        [onInitComplete](Ref<SocialNetworkResult>) {
            // Set before the callback runs, because the wrapper resumes a waiting login or invite
            // from there and expects the SDK to be ready. The result itself is not read.
            initialized = true;
            if (!onInitComplete.IsNull())
                onInitComplete->Invoke();
        }));
    // The temporary that Expect returns lives until the end of this statement, which keeps the raw
    // pointer valid during the native call.
    s_Initialize(Expect(handler).Get(), appId.Get(), clientToken.Get());
}

void SocialNetworkSdk::LogInWithReadPermissions(Ref<SocialNetworkTextList> permissions,
                                                Ref<SocialNetworkResultHandler> handler)
{
    // The native call takes a single permission, so the first one is used and the rest are
    // ignored. A null or empty list becomes an empty string.
    Ref<System::String> permission = permissions.IsNull() || permissions->get_Count() == 0
                                         ? Text("")
                                         : permissions->get_Item(0);
    s_LogIn(Expect(handler).Get(), permission.Get());
}

void SocialNetworkSdk::LogOut()
{
    // The state falls at once; no handler is filed and no answer is awaited.
    loggedIn = false;
    s_LogOut();
}

void SocialNetworkSdk::API(Ref<System::String> query, Ref<System::String> method,
                           Ref<SocialNetworkResultHandler> handler, Ref<System::String> captionField,
                           Ref<System::String> caption, Ref<System::String> imageField, Ref<System::String> fileName,
                           Ref<SocialNetworkBytes> image)
{
    // A null image, as in a plain profile read, is passed as length 0.
    s_GraphRequest(Expect(handler).Get(), query.Get(), method.Get(), captionField.Get(), caption.Get(), imageField.Get(),
                   fileName.Get(), image.IsNull() ? 0 : image->GetLength());
}

void SocialNetworkSdk::AppRequest(Ref<System::String> message, Ref<SocialNetworkResultHandler> handler)
{
    s_AppRequest(Expect(handler).Get(), message.Get());
}

void SocialNetworkSdk::FeedShare(Ref<System::String>, Ref<System::String> link, Ref<System::String> linkName,
                                 Ref<System::String> linkCaption, Ref<System::String> linkDescription,
                                 Ref<System::String> picture, Ref<System::String>,
                                 Ref<SocialNetworkResultHandler> handler)
{
    s_FeedShare(Expect(handler).Get(), link.Get(), linkName.Get(), linkCaption.Get(), linkDescription.Get(),
                picture.Get());
}

Ref<SocialNetworkResult> SocialNetworkSdk::ReadAnswer(Ref<System::String> answer, Ref<System::String>& call,
                                                      bool& isLogin, bool& loggedInNow)
{
    // The outputs are set before parsing, so the early return for text without a call id leaves
    // them defined.
    call = nullptr;
    isLogin = false;
    loggedInNow = false;
    Ref<JsonParser::Map> map = SR::RefCast<JsonParser::Map>(Json::Deserialize(answer));
    call = SR::RefCast<System::String>(Member(map, "call"));
    if (call.IsNull())
        return nullptr;
    Ref<System::Object> kind = Member(map, "kind");
    isLogin = !kind.IsNull() && kind->ToString()->ToUTF8() == "login";
    loggedInNow = Flag(map, "loggedIn");
    return ResultOf(map);
}

void SocialNetworkSdk::Deliver(Ref<System::String> answer)
{
    Ref<System::String> call;
    bool isLogin = false;
    bool loggedInNow = false;
    Ref<SocialNetworkResult> result = ReadAnswer(answer, call, isLogin, loggedInNow);
    Ref<SocialNetworkResultHandler> handler;
    if (result.IsNull() || handlers.IsNull() || !handlers->TryGetValue(call, handler))
        return;
    // Forgotten first: the handler may start the next call, and a repeated answer finds nothing.
    handlers->Remove(call);
    // Updated before the handler runs, since the wrapper's login handler reads this state instead
    // of the result. Answers of another kind leave it alone, whatever they report.
    if (isLogin)
        loggedIn = loggedInNow;
    if (!handler.IsNull())
        handler->Invoke(result);
}

void SocialNetworkSdk::Reset()
{
    // The call counter is left as it is, so a late answer to a call made before the reset cannot
    // match a handler filed after it.
    initialized = false;
    loggedIn = false;
    handlers = nullptr;
}

} // namespace Game::Online
