#include "Game/Online/WebPortalApi.h"

#include "Game/Online/OnlineNames.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>
#include <limits>
#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

void Log(const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(line).Get()));
}

std::u16string Chars(const Ref<System::String>& text)
{
    return text.IsNull() ? std::u16string() : std::u16string(text->GetChars(), size_t(text->GetLength()));
}

Ref<WebPortalApi::TextArray> SplitList(const Ref<System::String>& list)
{
    if (list.IsNull() || list->get_Length() == 0)
        return WebPortalApi::TextArray::New(0);
    Ref<System::String::TextArray> parts = list->Split(u',');
    Ref<WebPortalApi::TextArray> items = WebPortalApi::TextArray::New(parts->GetLength());
    for (int32_t i = 0; i < parts->GetLength(); ++i)
        (*items)[i] = (*parts)[i];
    return items;
}

// A decimal 32-bit integer with an optional minus sign and nothing else.
bool ParseDecimal(const std::u16string& text, int32_t& value)
{
    size_t at = text.size() > 0 && text[0] == u'-' ? 1 : 0;
    if (at == text.size())
        return false;
    int64_t magnitude = 0;
    for (; at < text.size(); ++at)
    {
        if (text[at] < u'0' || text[at] > u'9')
            return false;
        magnitude = magnitude * 10 + (text[at] - u'0');
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    const int64_t signedValue = text[0] == u'-' ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(signedValue);
    return true;
}

// The function called with its already formed arguments.
std::string CallScript(const char* function, const std::string& arguments)
{
    std::string script(function);
    script.append(OnlineNames::kPortalCallOpen);
    script.append(arguments);
    script.append(OnlineNames::kPortalCallClose);
    return script;
}

void Evaluate(const std::string& script)
{
    ME::Application::ApplicationExternalEval(Text(script));
}
} // namespace

std::string WebPortalApi::QuoteForScript(const std::u16string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "'";
    for (const char16_t c : text)
    {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u' ' || c == u'_' || c == u'.' || c == u',' || c == u':' || c == u'-';
        if (plain)
        {
            quoted.push_back(char(c));
            continue;
        }
        quoted += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            quoted.push_back(kHex[(c >> shift) & 15]);
    }
    quoted.push_back('\'');
    return quoted;
}

Ref<WebPortalApi> WebPortalApi::get_Instance()
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get())))
        return instance;
    Ref<ME::GameObject> made = SR::New<ME::GameObject>(Text(OnlineNames::kPortalObjectName));
    // Its wake-up keeps it.
    made->AddComponent<WebPortalApi>();
    return instance;
}

bool WebPortalApi::IsReady()
{
    Ref<WebPortalApi> api = get_Instance();
    return !api.IsNull() && api->ready;
}

bool WebPortalApi::IsGuest()
{
    get_Instance()->Call(Text(OnlineNames::kPortalGuestFunction), Text(OnlineNames::kPortalGuestReceiver));
    return isGuest;
}

Ref<System::String> WebPortalApi::GetUserName()
{
    get_Instance()->Call(Text(OnlineNames::kPortalUserNameFunction), Text(OnlineNames::kPortalUserNameReceiver));
    return userName.IsNull() ? Text("") : Ref<System::String>(userName);
}

Ref<System::String> WebPortalApi::GetUserId()
{
    get_Instance()->Call(Text(OnlineNames::kPortalUserIdFunction), Text(OnlineNames::kPortalUserIdReceiver));
    // Unset until the portal tells an id.
    return userId.IsNull() ? Text(OnlineNames::kPortalInitialUserId) : Ref<System::String>(userId);
}

Ref<WebPortalApi::TextArray> WebPortalApi::GetItems()
{
    get_Instance()->Call(Text(OnlineNames::kPortalItemsFunction), nullptr);
    return SplitList(itemList);
}

Ref<WebPortalApi::TextArray> WebPortalApi::GetSecondItems()
{
    get_Instance()->Call(Text(OnlineNames::kPortalSecondItemsFunction), nullptr);
    return SplitList(secondItemList);
}

void WebPortalApi::OpenPortalFunction()
{
    get_Instance()->Call(Text(OnlineNames::kPortalOpenFunction), nullptr);
}

void WebPortalApi::SubmitStatistic(Ref<System::String> name, int32_t value)
{
    Ref<WebPortalApi> api = get_Instance();
    if (!api->ready)
        return;
    std::string arguments = QuoteForScript(Chars(name));
    arguments.append(",");
    arguments.append(std::to_string(value));
    Evaluate(CallScript(OnlineNames::kPortalSubmitFunction, arguments));
}

void WebPortalApi::Purchase(Ref<System::String> itemId, Ref<TextCallback> callback)
{
    Ref<WebPortalApi> api = get_Instance();
    purchaseCallback = callback;
    std::string line(OnlineNames::kPortalPurchaseLine);
    line.append(itemId.IsNull() ? std::string() : itemId->ToUTF8());
    Log(line);
    if (!api->ready)
        return;
    Evaluate(CallScript(OnlineNames::kPortalPurchaseFunction, QuoteForScript(Chars(itemId))));
}

void WebPortalApi::Call(Ref<System::String> function, Ref<System::String> argument)
{
    if (!ready || function.IsNull())
        return;
    const std::string text = function->ToUTF8();
    if (argument.IsNull() || argument->get_Length() == 0)
        Evaluate(text);
    else
        Evaluate(CallScript(text.c_str(), QuoteForScript(Chars(argument))));
}

void WebPortalApi::OnApiInitialized(Ref<System::String> error)
{
    if (error.IsNull() || error->get_Length() == 0)
    {
        ready = true;
        Log(OnlineNames::kPortalReadyLine);
        return;
    }
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(error.Get()));
}

bool WebPortalApi::ParseUserInfo(const std::u16string& text, int32_t& id, std::u16string& idText,
                                 std::u16string& name)
{
    const size_t bar = text.find(u'|');
    idText = text.substr(0, bar);
    name = bar == std::u16string::npos ? std::u16string() : text.substr(bar + 1);
    id = 0;
    // The page sends an id and a name and nothing more; a name is needed for a signed-in player.
    return ParseDecimal(idText, id) && name.find(u'|') == std::u16string::npos &&
           (id == 0 || bar != std::u16string::npos);
}

void WebPortalApi::OnUserInfo(Ref<System::String> text)
{
    Log(OnlineNames::kPortalUserInfoLine);
    ready = true;
    int32_t id = 0;
    std::u16string idPart;
    std::u16string namePart;
    if (!ParseUserInfo(Chars(text), id, idPart, namePart))
    {
        std::string line(OnlineNames::kPortalBadUserInfo);
        line.append(text.IsNull() ? std::string() : text->ToUTF8());
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(line).Get()));
        return;
    }
    if (id == 0)
    {
        SetGuest(Text("true"));
        return;
    }
    userId = Ref<System::String>(System::String::NewUTF16(idPart.data(), int32_t(idPart.size())));
    userName = Ref<System::String>(System::String::NewUTF16(namePart.data(), int32_t(namePart.size())));
    SetGuest(Text("false"));
}

void WebPortalApi::SetGuest(Ref<System::String> value)
{
    // A bool's text form in any case, with white space around; anything else is false.
    std::string text = value.IsNull() ? std::string() : value->Trim()->ToUTF8();
    for (char& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    isGuest = text == "true";
    if (isGuest)
        userName = Text("");
}

void WebPortalApi::OnPurchaseResult(Ref<System::String> result)
{
    Ref<TextCallback> callback = purchaseCallback;
    if (!callback.IsNull())
        callback->Invoke(result);
}

void WebPortalApi::OnLog(Ref<System::String> text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(text.Get()));
}

void WebPortalApi::Awake()
{
    Ref<WebPortalApi> kept = instance;
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(kept.Get())) && kept.Get() != this)
    {
        ME::Object::Destroy(Ref<ME::Object>(get_gameObject().Get()), 0.0f);
        return;
    }
    instance = Ref<WebPortalApi>(this);
}

void WebPortalApi::Start()
{
    Log(OnlineNames::kPortalStartLine);
    Evaluate(OnlineNames::kPortalInitScript);
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(get_gameObject().Get()));
}

} // namespace Game::Online
