// Builds stored listeners of a serializable event from the input (target, method name, mode,
// state, argument values and the object argument's type name, or no argument values at all) and
// invokes the event; then calls a typed listener call with an argument array taken from the input.
// Whatever the bytes, nothing crashes, every call that happens is one a simple model of the rules
// expects with exactly the expected arguments, and the only managed exceptions are the ones the
// rules name (NullReferenceException for a callable listener without argument values, the typed
// call's ArgumentException and NullReferenceException).
//
// Layout: event kind byte; listener count byte; per listener: target kind byte, mode, state, int
// value, float bits (each 32-bit little-endian), bool byte, flags byte (bit 0: no argument values),
// object value kind byte, then the method name, the type name and the string value, each a
// selector byte (below kNamedTexts: a text of the table, else a length byte and that many raw
// bytes). Then the typed call: kind byte, argument count byte, per argument a kind byte and its
// payload.
#include "Fuzz/FuzzTarget.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "Tests/ScriptAPI/EventTestScripts.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using EventTests::Receiver;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;

class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size)
        : m_Data(data)
        , m_Size(size)
    {
    }
    uint8_t Byte()
    {
        return m_Position < m_Size ? m_Data[m_Position++] : 0;
    }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }
    std::string Bytes(size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count && m_Position < m_Size; ++i)
            text += char(m_Data[m_Position++]);
        return text;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

const char* const kNamedTexts[] = {
    "",
    "OnPlain",
    "OnInt",
    "OnFloat",
    "OnString",
    "OnBool",
    "OnObject",
    "OnBar",
    "OnPair",
    "OnIntRef",
    "OnStatic",
    "Foo.Bar, Assembly-CSharp",
    "Foo.Bar, Assembly-CSharp, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null",
    "MirelEngine.Object",
    "MirelEngine.Component, MirelEngine",
    "EventTests.Receiver, EventTests",
    "System.Int32",
    "System.String",
    "Foo.Bar",
};
constexpr uint8_t kNamedTextCount = uint8_t(std::size(kNamedTexts));

std::string TakeText(Cursor& cursor)
{
    const uint8_t selector = cursor.Byte();
    if (selector < kNamedTextCount)
        return kNamedTexts[selector];
    return cursor.Bytes(cursor.Byte());
}

// The objects that targets and object values may be.
enum TargetKind : uint8_t
{
    kNoTarget,
    kReceiver,
    kDestroyedReceiver,
    kOtherReceiver,
    kDerivedReceiver,
    kBar,
    kTargetKindCount,
};

struct Target
{
    TargetKind kind = kNoTarget;
    Ref<MirelEngine::Object> object;
};

Target MakeTarget(uint8_t selector)
{
    Target target;
    target.kind = TargetKind(selector % kTargetKindCount);
    switch (target.kind)
    {
        case kNoTarget: break;
        case kReceiver:
        case kDestroyedReceiver:
        {
            Ref<Receiver> receiver = New<Receiver>();
            receiver->SetAlive(target.kind == kReceiver);
            target.object = receiver;
            break;
        }
        case kOtherReceiver:
        {
            Ref<EventTests::OtherReceiver> other = New<EventTests::OtherReceiver>();
            other->m_InstanceID = 5;
            other->m_CachedPtr.value = other.Get();
            target.object = other;
            break;
        }
        case kDerivedReceiver:
        {
            Ref<EventTests::DerivedReceiver> derived = New<EventTests::DerivedReceiver>();
            derived->SetAlive(true);
            target.object = derived;
            break;
        }
        case kBar:
        {
            Ref<Foo::Bar> bar = New<Foo::Bar>();
            bar->m_InstanceID = 7;
            bar->m_CachedPtr.value = bar.Get();
            target.object = bar;
            break;
        }
        case kTargetKindCount: break;
    }
    return target;
}

bool TargetHasReceiver(const Target& target)
{
    return target.kind != kNoTarget && target.kind != kDestroyedReceiver;
}

// The signatures of the test receivers' methods, as the model knows them.
enum Signature
{
    kNone,
    kVoid,
    kInt,
    kFloat,
    kString,
    kBool,
    kObject,
    kBarArgument,
    kPair,
};

Signature SignatureOf(TargetKind kind, const std::string& method)
{
    if (kind == kOtherReceiver)
        return method == "OnPlain" ? kVoid : kNone;
    if (kind != kReceiver && kind != kDestroyedReceiver && kind != kDerivedReceiver)
        return kNone;
    const struct
    {
        const char* name;
        Signature signature;
    } methods[] = {{"OnPlain", kVoid},   {"OnInt", kInt},       {"OnFloat", kFloat}, {"OnString", kString},
                   {"OnBool", kBool},    {"OnObject", kObject}, {"OnBar", kBarArgument}, {"OnPair", kPair}};
    // Compared whole: a name with a null inside is none of these, as it names no method record.
    for (const auto& entry : methods)
    {
        if (method == entry.name)
            return entry.signature;
    }
    return kNone; // OnIntRef and OnStatic take a reference or no target: never listeners
}

std::string PlainCall(TargetKind kind)
{
    return kind == kOtherReceiver ? "other" : "plain";
}

std::string ObjectText(const char* prefix, const Target& value, bool ofClass)
{
    if (!TargetHasReceiver(value) || !ofClass)
        return std::string(prefix) + "null";
    return std::string(prefix) + std::to_string(value.object->EngineObjectGetInstanceID());
}

struct ListenerInput
{
    Target target;
    int32_t mode = 0;
    int32_t state = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    bool noArguments = false;
    Target objectValue;
    std::string method;
    std::string typeName;
    std::string stringValue;
};

ListenerInput TakeListener(Cursor& cursor)
{
    ListenerInput input;
    input.target = MakeTarget(cursor.Byte());
    input.mode = int32_t(cursor.Word());
    input.state = int32_t(cursor.Word());
    input.intValue = int32_t(cursor.Word());
    const uint32_t bits = cursor.Word();
    std::memcpy(&input.floatValue, &bits, sizeof(bits));
    input.boolValue = (cursor.Byte() & 1) != 0;
    input.noArguments = (cursor.Byte() & 1) != 0;
    input.objectValue = MakeTarget(cursor.Byte());
    input.method = TakeText(cursor);
    input.typeName = TakeText(cursor);
    input.stringValue = TakeText(cursor);
    return input;
}

Ref<System::String> NewText(const std::string& text)
{
    return System::String::New(text.data(), text.size());
}

Ref<MirelEngine::PersistentListener> MakeListener(const ListenerInput& input)
{
    Ref<MirelEngine::PersistentListener> listener = New<MirelEngine::PersistentListener>();
    listener->m_TargetObject = input.target.object;
    listener->m_Method = NewText(input.method);
    listener->m_ArgumentMode = MirelEngine::ListenerArgumentMode(input.mode);
    listener->m_ListenerState = MirelEngine::ListenerCallState(input.state);
    if (input.noArguments)
    {
        listener->m_ArgumentValues = nullptr;
        return listener;
    }
    MirelEngine::ListenerArguments& arguments = *listener->m_ArgumentValues;
    arguments.m_IntValue = input.intValue;
    arguments.m_FloatValue = input.floatValue;
    arguments.m_BoolValue = input.boolValue;
    arguments.m_StringValue = NewText(input.stringValue);
    arguments.m_ObjectValueTypeName = NewText(input.typeName);
    arguments.m_ObjectValue = input.objectValue.object;
    // As after a load: the stored type name is trimmed.
    arguments.OnAfterDeserialize();
    return listener;
}

enum EventKind
{
    kVoidEvent,
    kIntEvent,
    kPairEvent,
    kEventKindCount,
};

// What one listener alone does when its event is invoked: the calls expected, or that it raises
// NullReferenceException; for object arguments, which calls are acceptable.
struct Expectation
{
    std::string calls;
    bool raises = false;
    // Object mode: whether to accept either no call or `calls`.
    bool callOptional = false;
};

Expectation Expect(const ListenerInput& input, EventKind event)
{
    Expectation expected;
    if (!TargetHasReceiver(input.target) || input.method.empty() || input.mode < 0 || input.mode > 6)
        return expected;
    if (input.state == 0)
        return expected;
    const Signature signature = SignatureOf(input.target.kind, input.method);
    const std::string text = input.stringValue;
    switch (input.mode)
    {
        case 0:
            if (event == kVoidEvent && signature == kVoid)
                expected.calls = PlainCall(input.target.kind);
            else if (event == kIntEvent && signature == kInt)
                expected.calls = "int:7";
            else if (event == kPairEvent && signature == kPair)
                expected.calls = "pair:x,y";
            return expected;
        case 1:
            if (signature == kVoid)
                expected.calls = PlainCall(input.target.kind);
            return expected;
        case 2:
            // The type name is resolved before the method is looked up.
            if (input.noArguments)
            {
                expected.raises = true;
                return expected;
            }
            expected.callOptional = true;
            if (signature == kObject)
                expected.calls = ObjectText("object:", input.objectValue, true);
            else if (signature == kBarArgument)
                expected.calls = ObjectText("bar:", input.objectValue, input.objectValue.kind == kBar);
            return expected;
        default: break;
    }
    const Signature wanted[] = {kNone, kNone, kNone, kInt, kFloat, kString, kBool};
    if (signature != wanted[input.mode])
        return expected;
    if (input.noArguments)
    {
        expected.raises = true;
        return expected;
    }
    switch (input.mode)
    {
        case 3: expected.calls = "int:" + std::to_string(input.intValue); break;
        case 4: expected.calls = "float:" + std::to_string(input.floatValue); break;
        case 5:
            // The runtime's strings are UTF-16: raw bytes that are not UTF-8 come back changed.
            expected.calls = "string:" + NewText(text)->ToUTF8();
            break;
        case 6: expected.calls = input.boolValue ? "bool:true" : "bool:false"; break;
        default: break;
    }
    return expected;
}

template <class Event>
void AddStored(Event& event, Ref<MirelEngine::PersistentListener> listener)
{
    event.m_PersistentGroup->m_ListenerRecords->Add(listener);
    event.MarkPersistentDirty();
}

// Invokes the event as its kind does; true when NullReferenceException came out of it, any other
// managed exception is a finding.
bool InvokeEvent(MirelEngine::SerializedEventBase& event, EventKind kind)
{
    try
    {
        switch (kind)
        {
            case kVoidEvent: static_cast<MirelEngine::SerializedEvent&>(event).Invoke(); break;
            case kIntEvent: static_cast<EventTests::IntEvent&>(event).Invoke(7); break;
            case kPairEvent:
                static_cast<EventTests::PairEvent&>(event).Invoke(System::String::New("x"), System::String::New("y"));
                break;
            case kEventKindCount: break;
        }
    }
    catch (const SR::ManagedException& e)
    {
        fuzz::Require(e.As<System::NullReferenceException>() != nullptr);
        return true;
    }
    return false;
}

Ref<MirelEngine::SerializedEventBase> NewEvent(EventKind kind)
{
    switch (kind)
    {
        case kVoidEvent: return New<MirelEngine::SerializedEvent>();
        case kIntEvent: return New<EventTests::IntEvent>();
        default: return New<EventTests::PairEvent>();
    }
}

void RecordRuntime()
{
    EventTests::RecordCall("runtime");
}

void CheckEvents(Cursor& cursor)
{
    const EventKind kind = EventKind(cursor.Byte() % kEventKindCount);
    const size_t count = cursor.Byte() % 6;
    std::vector<ListenerInput> inputs;
    // The collector does not look into the vector: the targets and object values are kept
    // reachable from this array on the stack.
    Ref<MirelEngine::ObjectArray> keepAlive = MirelEngine::ObjectArray::New(int32_t(2 * count));
    for (size_t i = 0; i < count; ++i)
    {
        inputs.push_back(TakeListener(cursor));
        keepAlive->Data()[2 * i] = Ref<System::Object>(inputs.back().target.object);
        keepAlive->Data()[2 * i + 1] = Ref<System::Object>(inputs.back().objectValue.object);
    }

    // Each listener alone, then all of them in one event with a run-time listener after them. The
    // persistent calls are all built before any runs, so one listener that raises stops them all.
    std::string all;
    bool anyRaises = false;
    for (const ListenerInput& input : inputs)
    {
        const Expectation expected = Expect(input, kind);
        Ref<MirelEngine::SerializedEventBase> event = NewEvent(kind);
        AddStored(*event, MakeListener(input));
        const bool raised = InvokeEvent(*event, kind);
        const std::string calls = EventTests::TakeCalls();
        fuzz::Require(raised == expected.raises);
        fuzz::Require(calls == expected.calls || (expected.callOptional && calls.empty()));
        anyRaises = anyRaises || raised;
        if (!all.empty() && !calls.empty())
            all += " ";
        all += calls;
    }
    Ref<MirelEngine::SerializedEventBase> event = NewEvent(kind);
    for (const ListenerInput& input : inputs)
        AddStored(*event, MakeListener(input));
    event->AddListenerCall(New<MirelEngine::ListenerCall>(MirelEngine::EventAction::Bind<&RecordRuntime>()));
    const bool raised = InvokeEvent(*event, kind);
    if (anyRaises)
        all.clear();
    else
        all += all.empty() ? "runtime" : " runtime";
    fuzz::Require(raised == anyRaises);
    fuzz::Require(EventTests::TakeCalls() == all);
    // Read last, so the array stays live (and so seen by the collector) until here.
    fuzz::Require(keepAlive->GetLength() == int32_t(2 * count));
}

// --- The typed call ------------------------------------------------------------------------------

enum ArgumentKind : uint8_t
{
    kNullArgument,
    kIntArgument,
    kFloatArgument,
    kStringArgument,
    kBoolArgument,
    kReceiverArgument,
    kArgumentKindCount,
};

struct Argument
{
    ArgumentKind kind;
    Ref<System::Object> value;
    std::string text;
};

Argument TakeArgument(Cursor& cursor)
{
    Argument argument{ArgumentKind(cursor.Byte() % kArgumentKindCount), nullptr, ""};
    switch (argument.kind)
    {
        case kNullArgument: break;
        case kIntArgument:
        {
            const int32_t value = int32_t(cursor.Word());
            argument.value = MirelEngine::event_detail::BoxArgument(value);
            argument.text = std::to_string(value);
            break;
        }
        case kFloatArgument:
        {
            const uint32_t bits = cursor.Word();
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            argument.value = MirelEngine::event_detail::BoxArgument(value);
            break;
        }
        case kStringArgument:
        {
            Ref<System::String> text = NewText(TakeText(cursor));
            argument.value = Ref<System::Object>(text);
            argument.text = text->ToUTF8();
            break;
        }
        case kBoolArgument:
        {
            const bool value = (cursor.Byte() & 1) != 0;
            argument.value = MirelEngine::event_detail::BoxArgument(value);
            break;
        }
        case kReceiverArgument: argument.value = Ref<System::Object>(MakeTarget(kReceiver).object); break;
        case kArgumentKindCount: break;
    }
    return argument;
}

void CheckTypedCall(Cursor& cursor)
{
    const uint8_t callKind = cursor.Byte() % 3;
    const size_t count = cursor.Byte() % 4;
    // The values are reachable from the array on the stack; the vector is not scanned.
    std::vector<Argument> arguments;
    Ref<MirelEngine::ObjectArray> array = MirelEngine::ObjectArray::New(int32_t(count));
    for (size_t i = 0; i < count; ++i)
    {
        arguments.push_back(TakeArgument(cursor));
        array->Data()[i] = arguments.back().value;
    }

    Ref<System::Object> target(MakeTarget(kReceiver).object);
    Ref<MirelEngine::ListenerCallBase> call;
    std::vector<ArgumentKind> parameters;
    std::string expected;
    switch (callKind)
    {
        case 0:
            call = New<MirelEngine::ListenerCallT<int32_t>>(
                target, SR::RuntimeApiClassGetMethodFromName(Receiver::StaticClass(), "OnInt", 1));
            parameters = {kIntArgument};
            if (count == 1 && arguments[0].kind == kIntArgument)
                expected = "int:" + arguments[0].text;
            break;
        case 1:
            call = New<MirelEngine::ListenerCallT<Ref<System::String>>>(
                target, SR::RuntimeApiClassGetMethodFromName(Receiver::StaticClass(), "OnString", 1));
            parameters = {kStringArgument};
            if (count == 1 && arguments[0].kind == kStringArgument)
                expected = "string:" + arguments[0].text;
            else if (count == 1 && arguments[0].kind == kNullArgument)
                expected = "string:null";
            break;
        default:
            call = New<MirelEngine::ListenerCallT<Ref<System::String>, Ref<System::String>>>(
                target, SR::RuntimeApiClassGetMethodFromName(Receiver::StaticClass(), "OnPair", 2));
            parameters = {kStringArgument, kStringArgument};
            if (count == 2)
            {
                bool strings = true;
                std::string texts;
                for (size_t i = 0; i < 2; ++i)
                {
                    strings = strings && (arguments[i].kind == kStringArgument || arguments[i].kind == kNullArgument);
                    texts += (i ? "," : "") + (arguments[i].kind == kNullArgument ? std::string("null") : arguments[i].text);
                }
                if (strings)
                    expected = "pair:" + texts;
            }
            break;
    }

    // The model of the checks: the count, then every argument's class, then a null value for a
    // value parameter.
    const char* raisedClass = nullptr;
    if (count != parameters.size())
        raisedClass = "ArgumentException";
    else
    {
        for (size_t i = 0; i < count && raisedClass == nullptr; ++i)
        {
            if (arguments[i].kind != kNullArgument && arguments[i].kind != parameters[i])
                raisedClass = "ArgumentException";
        }
        for (size_t i = 0; i < count && raisedClass == nullptr; ++i)
        {
            if (arguments[i].kind == kNullArgument && parameters[i] == kIntArgument)
                raisedClass = "NullReferenceException";
        }
    }

    const char* raised = nullptr;
    try
    {
        call->Invoke(array);
    }
    catch (const SR::ManagedException& e)
    {
        raised = e.GetException()->GetRuntimeClass()->name;
    }
    fuzz::Require((raised == nullptr) == (raisedClass == nullptr));
    if (raised != nullptr)
        fuzz::Require(std::strcmp(raised, raisedClass) == 0);
    fuzz::Require(EventTests::TakeCalls() == (raisedClass == nullptr ? expected : std::string()));
    fuzz::Require(array->GetLength() == int32_t(count));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    StartEventTestRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EventTests::TakeCalls();
    Cursor cursor(data, size);
    CheckEvents(cursor);
    CheckTypedCall(cursor);
    return 0;
}
