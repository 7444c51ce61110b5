#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The component native plugins talk back to: they post a message (this object's fixed name, a
// method name and one text) to the shell's queue, and each of the 25 receiver methods turns its
// text into a typed argument and raises one static event. Plain messages raise theirs with no
// argument; coded and triple results and data messages are decoded by the plugin JSON codec, and
// only while their event has subscribers; a flag is true exactly for the text "true". The receiver
// renames its game object to kObjectName and keeps it across scene loads. Main thread only.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// A text and a code a plugin reports; the default is an empty text and the code -1.
class PluginCodedResult final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PluginCodedResult, System::Object, "Game.Online", "PluginCodedResult")
    PluginCodedResult() : Text(System::String::New("")) {}
    PluginCodedResult(Ref<System::String> text, int32_t code) : Text(text), Code(code) {}

    MIREL_FIELD(Ref<System::String>, Text);
    MIREL_FIELD(int32_t, Code) = -1;
};

// Two texts and a code; its text form is the second text, the first and the code, joined by
// kSeparator.
class PluginTripleResult final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PluginTripleResult, System::Object, "Game.Online", "PluginTripleResult")
    static constexpr const char* kSeparator = "|";

    PluginTripleResult() = default;
    PluginTripleResult(Ref<System::String> secondText, Ref<System::String> firstText, int32_t code)
        : FirstText(firstText), Code(code), SecondText(secondText)
    {
    }

    MIREL_FIELD_F(Ref<System::String>, FirstText, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, Code, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<System::String>, SecondText, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> get_FirstText() const { return FirstText; }
    int32_t get_Code() const { return Code; }
    Ref<System::String> get_SecondText() const { return SecondText; }
    Ref<System::String> ToString() override;
    MIREL_METHOD(get_FirstText)
    MIREL_METHOD(get_Code)
    MIREL_METHOD(get_SecondText)
};

class NativePluginEventReceiver final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(NativePluginEventReceiver, MirelEngine::MonoBehaviour, "Game.Online", "NativePluginEventReceiver")

    // Shared with the native side.
    static constexpr const char* kObjectName = "NativePluginEventReceiver";
    static constexpr const char* kCodeKey = "code";
    static constexpr const char* kTextKey = "text";
    static constexpr const char* kSecondTextKey = "detail";

    using Map = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;
    using PlainSignature = void();
    using CodedSignature = void(Ref<PluginCodedResult>);
    using TripleSignature = void(Ref<PluginTripleResult>);
    using FlagSignature = void(bool);
    using DataSignature = void(Ref<Map>);
    using PlainHandler = Mirel::ScriptRuntime::Delegate<PlainSignature>;
    using CodedHandler = Mirel::ScriptRuntime::Delegate<CodedSignature>;
    using TripleHandler = Mirel::ScriptRuntime::Delegate<TripleSignature>;
    using FlagHandler = Mirel::ScriptRuntime::Delegate<FlagSignature>;
    using DataHandler = Mirel::ScriptRuntime::Delegate<DataSignature>;

    void Awake();
    MIREL_METHOD(Awake)

    // A null or empty text, and one that is no JSON object, give the default record.
    static Ref<PluginCodedResult> DecodeCodedResult(Ref<System::String> payload);
    static Ref<PluginTripleResult> DecodeTripleResult(Ref<System::String> payload);

    // Each event: its static slot, the receiver method and the raw and guarded subscriptions.
#define MIREL_PLUGIN_EVENT(Number, Kind)                                                                   \
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<Kind##Signature>, PluginEvent##Number,       \
                         Mirel::ScriptRuntime::kFieldPrivate);                                             \
    void OnPluginEvent##Number(Ref<System::String> payload) { Raise##Kind(PluginEvent##Number, payload); } \
    static void add_PluginEvent##Number(Ref<Kind##Handler> handler) { PluginEvent##Number += handler.Get(); } \
    static void remove_PluginEvent##Number(Ref<Kind##Handler> handler)                                    \
    {                                                                                                      \
        PluginEvent##Number -= handler.Get();                                                              \
    }                                                                                                      \
    static void AddPluginEvent##Number##Once(Ref<Kind##Handler> handler)                                  \
    {                                                                                                      \
        if (!Holds(PluginEvent##Number, handler.Get()))                                                    \
            PluginEvent##Number += handler.Get();                                                          \
    }                                                                                                      \
    static void RemovePluginEvent##Number##IfHeld(Ref<Kind##Handler> handler)                             \
    {                                                                                                      \
        if (Holds(PluginEvent##Number, handler.Get()))                                                     \
            PluginEvent##Number -= handler.Get();                                                          \
    }                                                                                                      \
    MIREL_METHOD(OnPluginEvent##Number)                                                                    \
    MIREL_METHOD(add_PluginEvent##Number)                                                                  \
    MIREL_METHOD(remove_PluginEvent##Number)                                                               \
    MIREL_METHOD(AddPluginEvent##Number##Once)                                                             \
    MIREL_METHOD(RemovePluginEvent##Number##IfHeld)

    MIREL_PLUGIN_EVENT(01, Plain)
    MIREL_PLUGIN_EVENT(02, Coded)
    MIREL_PLUGIN_EVENT(03, Coded)
    MIREL_PLUGIN_EVENT(04, Plain)
    MIREL_PLUGIN_EVENT(05, Plain)
    MIREL_PLUGIN_EVENT(06, Plain)
    MIREL_PLUGIN_EVENT(07, Plain)
    MIREL_PLUGIN_EVENT(08, Triple)
    MIREL_PLUGIN_EVENT(09, Flag)
    MIREL_PLUGIN_EVENT(10, Plain)
    MIREL_PLUGIN_EVENT(11, Coded)
    MIREL_PLUGIN_EVENT(12, Plain)
    MIREL_PLUGIN_EVENT(13, Coded)
    MIREL_PLUGIN_EVENT(14, Plain)
    MIREL_PLUGIN_EVENT(15, Plain)
    MIREL_PLUGIN_EVENT(16, Plain)
    MIREL_PLUGIN_EVENT(17, Coded)
    MIREL_PLUGIN_EVENT(18, Plain)
    MIREL_PLUGIN_EVENT(19, Plain)
    MIREL_PLUGIN_EVENT(20, Coded)
    MIREL_PLUGIN_EVENT(21, Plain)
    MIREL_PLUGIN_EVENT(22, Coded)
    MIREL_PLUGIN_EVENT(23, Plain)
    MIREL_PLUGIN_EVENT(24, Coded)
    MIREL_PLUGIN_EVENT(25, Data)
#undef MIREL_PLUGIN_EVENT

private:
    template <class Signature>
    static bool Holds(const Mirel::ScriptRuntime::Event<Signature>& event, Mirel::ScriptRuntime::Delegate<Signature>* handler)
    {
        using Handler = Mirel::ScriptRuntime::Delegate<Signature>;
        Handler* list = event.m_Handlers.Get();
        return handler != nullptr && list != nullptr && Handler::Remove(list, handler) != list;
    }
    static void RaisePlain(Mirel::ScriptRuntime::Event<void()>& event, Ref<System::String> payload);
    static void RaiseCoded(Mirel::ScriptRuntime::Event<void(Ref<PluginCodedResult>)>& event, Ref<System::String> payload);
    static void RaiseTriple(Mirel::ScriptRuntime::Event<void(Ref<PluginTripleResult>)>& event,
                            Ref<System::String> payload);
    static void RaiseFlag(Mirel::ScriptRuntime::Event<void(bool)>& event, Ref<System::String> payload);
    static void RaiseData(Mirel::ScriptRuntime::Event<void(Ref<Map>)>& event, Ref<System::String> payload);
};

} // namespace Game::Online
