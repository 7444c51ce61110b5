// Hands the input to the plugin event relay as an outside sender's text (first byte: bit 0 picks
// OnClosed over OnResult, bit 1 sends through the platform's stand-in sender, which answers a frame
// later, over posting to the message queue directly), delivers the queue to the relay's game
// object, and parses the same text with ParseInteger. Whatever the bytes, nothing crashes or
// throws, the relay leaves its busy state, and a number is raised exactly when the text is a
// decimal 32-bit integer by an independent reading of its bytes, with that value.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Framework/Components/PluginEventRelay.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/Services/PluginRelaySender.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cstdint>
#include <optional>
#include <string>

// A named namespace: clang reports the class declaration's constants unused inside an anonymous one.
namespace relay_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::PluginEventRelay;

// What the handlers saw since the last input.
int32_t s_Raised = 0;
int32_t s_Value = 0;

void Record(int32_t value)
{
    ++s_Raised;
    s_Value = value;
}

// The invariant Int32 form read straight from the bytes, as the relay must read their text: ASCII
// white space around an optional sign and ASCII digits, within range. Anything else (a byte that
// is no ASCII white space, sign or digit, invalid UTF-8 among them) is not a number.
std::optional<int32_t> ReferenceParse(const std::string& bytes)
{
    auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t i = 0;
    while (i < bytes.size() && white(bytes[i]))
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    const size_t first = i;
    int64_t magnitude = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + (bytes[i] - '0');
        if (magnitude > (int64_t(1) << 31))
            return std::nullopt;
    }
    if (i == first)
        return std::nullopt;
    while (i < bytes.size() && white(bytes[i]))
        ++i;
    if (i != bytes.size())
        return std::nullopt;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

Ref<PluginEventRelay> s_Relay;
} // namespace relay_fuzz

using namespace relay_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "RelayFuzz");

    ::GameObject& gameObject = CreateGameObjectFromScript("Relay");
    Ref<MirelEngine::GameObject> made = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&gameObject));
    s_Relay = SR::RefCast<PluginEventRelay>(made->AddComponent(SR::TypeOf<PluginEventRelay>()));
    fuzz::Require(!s_Relay.IsNull() && PluginEventRelay::get_Instance().Get() == s_Relay.Get());
    // Held by a handle too, as the engine holds its script instances.
    SR::RuntimeApiGCHandleNew(s_Relay.Get(), false);
    s_Relay->ResultReceived += Tarnwell::RelayCodeHandler::Bind<&Record>();
    s_Relay->Closed += Tarnwell::RelayCodeHandler::Bind<&Record>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool closed = (selector & 1) != 0;
    const bool throughSender = (selector & 2) != 0;
    const char* entry = closed ? "OnClosed" : "OnResult";
    // The queue carries zero-terminated texts: the sender's text ends at its first zero byte.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = bytes.c_str();

    s_Raised = 0;
    s_Relay->isBusy = true;
    if (throughSender)
    {
        fuzz::Require(Mirel::Services::SendToPluginRelay(entry, bytes));
        SendMessage(GetScriptMessageQueue());
        fuzz::Require(s_Raised == 0 && s_Relay->isBusy);
        Mirel::Services::AdvanceServiceFrame(&QueueScriptMessage);
    }
    else
        fuzz::Require(QueueScriptMessage(PluginEventRelay::kObjectName, entry, text.c_str()));
    SendMessage(GetScriptMessageQueue());
    fuzz::Require(!s_Relay->isBusy);

    const std::optional<int32_t> expected = ReferenceParse(text);
    fuzz::Require(s_Raised == (expected ? 1 : 0));
    fuzz::Require(!expected || s_Value == *expected);

    // The parse itself on every byte, zero bytes included.
    const Ref<System::String> whole = System::String::New(bytes.data(), bytes.size());
    int32_t value = 0;
    const bool parsed = PluginEventRelay::TryParseInteger(whole, value);
    const std::optional<int32_t> wholeExpected = ReferenceParse(bytes);
    fuzz::Require(parsed == wholeExpected.has_value() && (!parsed || value == *wholeExpected));
    fuzz::Require(PluginEventRelay::ParseInteger(whole) == (parsed ? value : 0));
    return 0;
}
