/*
 * Turns the text of a plugin message into the argument of one event. Each OnPluginEvent method
 * passes its static event and the payload to the Raise function of its kind. The coded, triple and
 * data kinds decode through PluginJsonCodec, and for the first two the helpers here then take
 * members out of the map and convert them. A failure on the way is not caught, so it reaches the
 * caller and no handler runs for that message.
 */
#include "Game/Online/NativePluginEventReceiver.h"

#include "Game/Online/Json.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"
#include "ScriptAPI/Core/GameObject.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// The text form of a decoded value: a text itself, a number in its default form, a bool as its
// capitalised word. A JSON null is no value to take a text from.
Ref<System::String> TextForm(const Ref<System::Object>& value)
{
    if (value.IsNull())
        SR::Raise<System::NullReferenceException>("Object reference not set to an instance of an object");
    return value->ToString();
}

Ref<System::Object> Member(const Ref<NativePluginEventReceiver::Map>& map, const char* key)
{
    return map->get_Item(System::String::New(key));
}

int32_t CodeOf(const Ref<NativePluginEventReceiver::Map>& map)
{
    // Going through the text form accepts the code as a number or a quoted one: 7 and "7" both
    // give 7, while 7.5 fails to parse.
    return SR::ParseInt32(TextForm(Member(map, NativePluginEventReceiver::kCodeKey)).Get(),
                          System::Globalization::NumberStyles::Integer);
}
} // namespace

Ref<System::String> PluginTripleResult::ToString()
{
    // A null text counts as empty, so both separators are present: second "b", first "a" and code
    // 3 give "b|a|3", and a default record gives "||0".
    const std::string second = SecondText.IsNull() ? "" : SecondText->ToUTF8();
    const std::string first = FirstText.IsNull() ? "" : FirstText->ToUTF8();
    return System::String::New((second + kSeparator + first + kSeparator + std::to_string(Code)).c_str());
}

void NativePluginEventReceiver::Awake()
{
    Ref<ME::GameObject> host = get_gameObject();
    host->set_name(System::String::New(kObjectName));
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(host.Get()));
}

Ref<PluginCodedResult> NativePluginEventReceiver::DecodeCodedResult(Ref<System::String> payload)
{
    if (payload.IsNull() || payload->m_Length == 0)
        return SR::New<PluginCodedResult>();
    Ref<Map> map = SR::RefCast<Map>(PluginJsonCodec::Decode(payload));
    if (map.IsNull())
        return SR::New<PluginCodedResult>();
    const int32_t code = CodeOf(map);
    return SR::New<PluginCodedResult>(TextForm(Member(map, kTextKey)), code);
}

Ref<PluginTripleResult> NativePluginEventReceiver::DecodeTripleResult(Ref<System::String> payload)
{
    Ref<Map> map = SR::RefCast<Map>(PluginJsonCodec::Decode(payload));
    // Unlike DecodeCodedResult, this has no fallback record: a null text, or one that is not a
    // JSON object, raises.
    if (map.IsNull())
        SR::Raise<System::NullReferenceException>("Object reference not set to an instance of an object");
    const int32_t code = CodeOf(map);
    Ref<System::String> first = TextForm(Member(map, kTextKey));
    // The constructor takes the second text before the first.
    return SR::New<PluginTripleResult>(TextForm(Member(map, kSecondTextKey)), first, code);
}

void NativePluginEventReceiver::RaisePlain(SR::Event<PlainSignature>& event, Ref<System::String>)
{
    event.Raise();
}

void NativePluginEventReceiver::RaiseCoded(SR::Event<CodedSignature>& event, Ref<System::String> payload)
{
    // A malformed payload therefore raises only while someone is subscribed.
    if (event.HasSubscribers())
        event.Raise(DecodeCodedResult(payload));
}

void NativePluginEventReceiver::RaiseTriple(SR::Event<TripleSignature>& event, Ref<System::String> payload)
{
    if (event.HasSubscribers())
        event.Raise(DecodeTripleResult(payload));
}

void NativePluginEventReceiver::RaiseFlag(SR::Event<FlagSignature>& event, Ref<System::String> payload)
{
    // The comparison is exact, so "True", "1" and a null text all raise the event with false.
    const bool flag = !payload.IsNull() && payload->ToUTF8() == "true";
    event.Raise(flag);
}

void NativePluginEventReceiver::RaiseData(SR::Event<DataSignature>& event, Ref<System::String> payload)
{
    if (!event.HasSubscribers())
        return;
    // Handlers must accept a null map: they get one for a null payload and for JSON that is not an
    // object, such as a list.
    event.Raise(payload.IsNull() ? Ref<Map>() : SR::RefCast<Map>(PluginJsonCodec::Decode(payload)));
}

} // namespace Game::Online
