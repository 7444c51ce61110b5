#pragma once

// The scripts of the serializable event tests and their fuzz target, over the real script API
// assembly "MirelEngine.dll": listener targets whose methods log their calls, events of one and
// two arguments, a script holding stored events, and a class "Foo.Bar" of an assembly named
// "Assembly-CSharp" for stored type names. No GoogleTest here, so that the fuzz target links it.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Events/SerializedEvent.h"

#include <cstdint>
#include <string>

namespace Foo
{
class Bar final : public MirelEngine::Object
{
    MIREL_CLASS(Bar, MirelEngine::Object, "Foo", "Bar")
};
} // namespace Foo

namespace EventTests
{
using Mirel::ScriptRuntime::Ref;

// What the listeners were called with, one entry per call, separated by " ".
std::string TakeCalls();
void RecordCall(const std::string& call);

// A target whose methods stored listeners name. Its engine object is pretended: the comparisons
// read only the twin's two fields, so SetAlive stands for the native side binding and destroying.
class Receiver : public MirelEngine::Object
{
    MIREL_CLASS(Receiver, MirelEngine::Object, "EventTests", "Receiver")
    void SetAlive(bool alive);

    void OnPlain();
    void OnInt(int32_t value);
    void OnFloat(float value);
    void OnString(Ref<System::String> value);
    void OnBool(bool value);
    void OnObject(Ref<MirelEngine::Object> value);
    void OnBar(Ref<Foo::Bar> value);
    void OnPair(Ref<System::String> first, Ref<System::String> second);
    void OnIntRef(int32_t& value);
    static void OnStatic(int32_t value);
    MIREL_METHOD(OnPlain)
    MIREL_METHOD(OnInt)
    MIREL_METHOD(OnFloat)
    MIREL_METHOD(OnString)
    MIREL_METHOD(OnBool)
    MIREL_METHOD(OnObject)
    MIREL_METHOD(OnBar)
    MIREL_METHOD(OnPair)
    MIREL_METHOD(OnIntRef)
    MIREL_METHOD(OnStatic)
};

// A receiver of another class with a method of a name the first one also has.
class OtherReceiver final : public MirelEngine::Object
{
    MIREL_CLASS(OtherReceiver, MirelEngine::Object, "EventTests", "OtherReceiver")
    void OnPlain();
    MIREL_METHOD(OnPlain)
};

// A receiver that inherits its methods.
class DerivedReceiver final : public Receiver
{
    MIREL_CLASS(DerivedReceiver, Receiver, "EventTests", "DerivedReceiver")
};

class IntEvent final : public MirelEngine::SerializedEventT<int32_t>
{
    MIREL_CLASS(IntEvent, MirelEngine::SerializedEventT<int32_t>, "EventTests", "IntEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

using StringPair = MirelEngine::SerializedEventT<Ref<System::String>, Ref<System::String>>;
class PairEvent final : public StringPair
{
    MIREL_CLASS(PairEvent, StringPair, "EventTests", "PairEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

// A script with stored events, as scenes hold them.
class EventHolder final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EventHolder, MirelEngine::MonoBehaviour, "EventTests", "EventHolder")
    EventHolder();
    MIREL_FIELD(Ref<MirelEngine::SerializedEvent>, m_OnClick);
    MIREL_FIELD(Ref<IntEvent>, m_OnScore);
    MIREL_FIELD(int32_t, m_After) = 0;
};

// A stored listener with these values (and new argument values).
Ref<MirelEngine::PersistentListener> MakeListener(Ref<MirelEngine::Object> target, const char* method,
                                                  int32_t mode, int32_t state = 2);

} // namespace EventTests

// Registers the test assemblies, starts the script runtime over them and the real script API with
// a script manager that knows them all; once per process.
void StartEventTestRuntime();
