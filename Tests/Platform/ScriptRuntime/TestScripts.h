/*
 * Declares the managed classes, value types and enums that the runtime tests create, invoke and
 * inspect. TestEngine holds engine-like bases, attributes and value types, and TestGame builds
 * script classes on them, many of them shaped to cover one particular case. The MIREL_ macros in a
 * body declare the type and its fields, methods and properties to the runtime, beside ordinary C++
 * members that only native code needs. Some classes keep static counters or switches that outlive
 * a single test, so tests that use them depend on the values left behind.
 */
#pragma once

// Small script classes of a test assembly "Tests.dll", declared the way game scripts are.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

#include <new>
#include <stdexcept>
#include <string>

namespace TestEngine
{
using Mirel::ScriptRuntime::Ref;

// A marker without data; Mover puts it on its private field m_Hidden.
class SerializeField : public System::Attribute
{
    MIREL_CLASS(SerializeField, System::Attribute, "TestEngine", "SerializeField")
};

class HideInInspector : public System::Attribute
{
    MIREL_CLASS(HideInInspector, System::Attribute, "TestEngine", "HideInInspector")
};

struct Vector3
{
    MIREL_VALUE_TYPE(Vector3, "TestEngine", "Vector3")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
    MIREL_FIELD(float, z);
};

// Its one reference is the delegate of its event, so its boxes and arrays must be scanned.
struct Gauge
{
    MIREL_VALUE_TYPE(Gauge, "TestEngine", "Gauge")
    MIREL_FIELD(int32_t, m_Level);
    MIREL_FIELD(Mirel::ScriptRuntime::Event<void(int32_t)>, m_Changed);
};

// Has no MIREL_ENUM_VALUES list, unlike Gear and Layer.
enum class Mode : int32_t
{
    Idle,
    Driving,
};
MIREL_ENUM(Mode, "TestEngine", "Mode")

// Named values, two names sharing one value, negative and wide values.
enum class Gear : int64_t
{
    // A negative value checks that the sign is kept: the formatting tests expect "Reverse" as its
    // name and "-1" as its number.
    Reverse = -1,
    Neutral = 0,
    Drive = 1,
    // Shares the value 1 with Drive, so going from the value back to a name has two candidates.
    Forward = 1,
    // Needs more than 32 bits. Cut down to its low 32 bits it would be 0 and look like Neutral.
    Overdrive = int64_t{1} << 40,
};
MIREL_ENUM(Gear, "TestEngine", "Gear")
MIREL_ENUM_VALUES(Gear, {"Reverse", Gear::Reverse}, {"Neutral", Gear::Neutral}, {"Drive", Gear::Drive},
                  {"Forward", Gear::Forward}, {"Overdrive", Gear::Overdrive})

enum class Layer : uint8_t
{
    Ground = 0,
    // The largest uint8_t; read as a signed byte it would become -1.
    Top = 255,
};
MIREL_ENUM(Layer, "TestEngine", "Layer")
MIREL_ENUM_VALUES(Layer, {"Ground", Layer::Ground}, {"Top", Layer::Top})

// The twin layout of an engine object.
class Object : public Mirel::ScriptRuntime::EngineObjectWrapper
{
    MIREL_CLASS(Object, Mirel::ScriptRuntime::EngineObjectWrapper, "TestEngine", "Object")
};

// Score returns 1 here and 10 in Mover, so the result of a call shows which body ran.
class Behaviour : public Object
{
    MIREL_CLASS(Behaviour, Object, "TestEngine", "Behaviour")
    virtual int32_t Score() { return 1; }
    MIREL_METHOD(Score)
};

} // namespace TestEngine

namespace TestGame
{
using Mirel::ScriptRuntime::Ref;

// Gathers many kinds of field and method in one script: numbers, a struct, an enum, references, an
// array, a list, a static, and methods that return, write through a reference or throw.
class Mover : public TestEngine::Behaviour
{
    MIREL_CLASS(Mover, TestEngine::Behaviour, "TestGame", "Mover")
    MIREL_FIELD(float, m_Speed) = 2.5f;
    // This field and the next are opposites: m_Hidden is private but carries SerializeField, while
    // m_Next is public but flagged as not serialized.
    MIREL_FIELD_F(int32_t, m_Hidden, Mirel::ScriptRuntime::kFieldPrivate, TestEngine::SerializeField);
    MIREL_FIELD_F(Ref<Mover>, m_Next, Mirel::ScriptRuntime::kFieldPublic | Mirel::ScriptRuntime::kFieldNotSerialized);
    MIREL_FIELD(TestEngine::Vector3, m_Offset);
    MIREL_FIELD(TestEngine::Mode, m_Mode);
    MIREL_FIELD(Ref<System::String>, m_Label);
    MIREL_FIELD(Ref<Mirel::ScriptRuntime::ManagedArray<float>>, m_Samples);
    MIREL_FIELD(Ref<System::Collections::Generic::List<int32_t>>, m_Ids);
    // One reference shared by all Movers, FastMover instances included.
    MIREL_STATIC_FIELD(Ref<Mover>, s_Last);

    // An ordinary C++ counter without a field macro; it shows how often Update ran.
    int32_t m_Updates = 0;

    void Update() { ++m_Updates; }
    // The argument is rewrapped as a System::Object reference first, and RefCast then goes from
    // there down to Mover.
    void OnCollisionEnter(Ref<TestEngine::Object> other) { m_Next = Mirel::ScriptRuntime::RefCast<Mover>(Ref<System::Object>(other.GetObject())); }
    int32_t Score() override { return 10; }
    MIREL_METHOD(Score)

    float Add(float a, int32_t b) { return a + static_cast<float>(b); }
    MIREL_METHOD(Add)
    void Rename(Ref<System::String> label, int32_t& count)
    {
        // label must not be null, because its length is read right after it is stored. With "deck"
        // the caller's count becomes 4.
        m_Label = label;
        count = label->GetLength();
    }
    MIREL_METHOD(Rename)
    void Fail() { Mirel::ScriptRuntime::Raise<System::ArgumentException>("bad value %d", 42); }
    // Fail raises a managed exception with the message "bad value 42", while FailNatively and
    // RunOutOfMemory throw standard C++ ones.
    MIREL_METHOD(Fail)
    void FailNatively() { throw std::runtime_error("native failure"); }
    MIREL_METHOD(FailNatively)
    void RunOutOfMemory() { throw std::bad_alloc(); }
    MIREL_METHOD(RunOutOfMemory)
    static int32_t Twice(int32_t value) { return value * 2; }
    MIREL_METHOD(Twice)
};

// Inherits Update without declaring one of its own.
class FastMover final : public Mover
{
    MIREL_CLASS(FastMover, Mover, "TestGame", "FastMover")
    MIREL_FIELD(double, m_Boost);
};

// A virtual message and a class that overrides it: a call through the base's record dispatches to
// the override.
class Ticker : public TestEngine::Behaviour
{
    MIREL_CLASS(Ticker, TestEngine::Behaviour, "TestGame", "Ticker")
    virtual void Update() { m_Ticks += 1; }
    // One Update adds 1 in Ticker and 2 in DoubleTicker, so the total tells which version was
    // dispatched to.
    int32_t m_Ticks = 0;
};

class DoubleTicker final : public Ticker
{
    MIREL_CLASS(DoubleTicker, Ticker, "TestGame", "DoubleTicker")
    void Update() override { m_Ticks += 2; }
};

// A serializable nested class as game scripts declare them.
class Settings : public System::Object
{
    MIREL_CLASS(Settings, System::Object, "TestGame", "Settings")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(int32_t, m_Level);
    // Public, but marked with NonSerializedAttribute inside a class that is marked serializable.
    MIREL_FIELD_F(int32_t, m_Cache, Mirel::ScriptRuntime::kFieldPublic, System::NonSerializedAttribute);
};

class Outer : public System::Object
{
    MIREL_CLASS(Outer, System::Object, "TestGame", "Outer")

public:
    // Has to be public, because RegisterTestAssembly names Outer::Inner from outside the class.
    class Inner : public System::Object
    {
        MIREL_NESTED_CLASS(Inner, System::Object, Outer, "Inner")
    };
};

// Names an array of Outer only through its field's type.
class Roster : public System::Object
{
    MIREL_CLASS(Roster, System::Object, "TestGame", "Roster")
    MIREL_FIELD(Ref<Mirel::ScriptRuntime::ManagedArray<Ref<Outer>>>, m_Members);
};

// Counts its finalisations.
class Finalizable : public System::Object
{
    MIREL_CLASS(Finalizable, System::Object, "TestGame", "Finalizable")
    MIREL_FIELD(int32_t, m_Value);
    // Shared by all instances and never reset here, so a test has to set it back or compare
    // against an earlier value.
    static inline int s_Finalized = 0;
    void Finalize() override { ++s_Finalized; }
};

// Its finaliser throws a native exception.
class ThrowingFinalizer : public System::Object
{
    MIREL_CLASS(ThrowingFinalizer, System::Object, "TestGame", "ThrowingFinalizer")
    static inline int s_Thrown = 0;
    void Finalize() override
    {
        // Counted before the throw, so the run is recorded even though the finaliser does not
        // finish.
        ++s_Thrown;
        throw std::runtime_error("finalizer failed");
    }
};

// Writes its own constructor and therefore uses the macro variant for custom constructors. m_Value
// is already 7 when the exception is raised, so a failure leaves the object partly constructed.
class Constructed : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Constructed, System::Object, "TestGame", "Constructed")
    Constructed()
    {
        m_Value = 7;
        if (s_Throw)
            Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("constructor failed");
    }
    MIREL_FIELD(int32_t, m_Value);
    // Stays set until it is cleared; while it is true, each construction raises.
    static inline bool s_Throw = false;
};

class Counter : public System::Object, public System::Collections::IEnumerator
{
    MIREL_CLASS(Counter, System::Object, "TestGame", "Counter")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_FIELD(int32_t, m_Step);
    // Increments before comparing: from 0, two calls return true with steps 1 and 2, and the third
    // returns false at 3. Later calls go on counting until Reset.
    bool MoveNext() override { return ++m_Step < 3; }
    Ref<System::Object> get_Current() override { return nullptr; }
    void Reset() override { m_Step = 0; }
    MIREL_METHOD(MoveNext)
};

// The enumerator interface second, so it lies at another distance from the object's start than
// in Counter.
class DisposableCounter final : public System::Object, public System::IDisposable, public System::Collections::IEnumerator
{
    MIREL_CLASS(DisposableCounter, System::Object, "TestGame", "DisposableCounter")
    MIREL_IMPLEMENTS(System::IDisposable)
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    void Dispose() override {}
    // Ends at once, so a loop over this enumerator runs no rounds.
    bool MoveNext() override { return false; }
    Ref<System::Object> get_Current() override { return nullptr; }
    void Reset() override {}
};

// Members for the reflection lookups: an override, overloads, a property with both accessors and
// one with a getter only, public, private and static fields and methods.
class InspectedBase : public System::Object
{
    MIREL_CLASS(InspectedBase, System::Object, "TestGame", "InspectedBase")
    MIREL_FIELD(int32_t, m_Base);
    MIREL_STATIC_FIELD(int32_t, s_BaseTotal);

    virtual void Hit(int32_t amount) { m_Base += amount; }
    // The pointer type is spelled out here and in Inspected, where two overloads named Hit would
    // make the bare name ambiguous.
    MIREL_METHOD_SIG(Hit, void (InspectedBase::*)(int32_t))
    static void Reset() {}
    MIREL_METHOD(Reset)
    int32_t get_Level() { return m_Base; }
    // Level has no storage of its own: it reads and writes m_Base, the same field that Hit
    // changes.
    void set_Level(int32_t level) { m_Base = level; }
    MIREL_METHOD(get_Level)
    MIREL_METHOD(set_Level)
};

class Inspected final : public InspectedBase
{
    MIREL_CLASS(Inspected, InspectedBase, "TestGame", "Inspected")
    MIREL_FIELD(float, m_Count);
    MIREL_FIELD_F(int32_t, m_Secret, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD(Ref<System::String>, s_Title);

    // Starting from 0, Hit(3) leaves 3 in m_Base on the base class but 6 here. The float overload
    // adds to m_Count instead, so the changed field shows which overload ran.
    void Hit(int32_t amount) override { m_Base += 2 * amount; }
    MIREL_METHOD_SIG(Hit, void (Inspected::*)(int32_t))
    void Hit(float amount) { m_Count += amount; }
    MIREL_METHOD_SIG(Hit, void (Inspected::*)(float))
    void Aim(Ref<System::String> target) { s_Title = target; }
    // Aim stores the target in the static s_Title, so get_Title returns it for every Inspected
    // instance.
    MIREL_METHOD(Aim)
    Ref<System::String> get_Title() { return s_Title; }
    MIREL_METHOD(get_Title)

private:
    void Hidden() {}
    // Registered although it is private, so lookups can meet a method that is not public.
    MIREL_METHOD(Hidden)
};

// Marks members for the lookups by attribute.
class Marked : public System::Attribute
{
    MIREL_CLASS(Marked, System::Attribute, "TestGame", "Marked")
};

// Members read, written and invoked through reflection: declared properties, attributes on
// members and parameters, and parameter names.
class Reflected final : public InspectedBase
{
    MIREL_CLASS(Reflected, InspectedBase, "TestGame", "Reflected")
    MIREL_FIELD_F(int32_t, m_Score, Mirel::ScriptRuntime::kFieldPrivate, Marked);
    MIREL_FIELD(TestEngine::Vector3, m_Position);
    MIREL_FIELD(Ref<System::String>, m_Label);
    MIREL_FIELD(System::DateTimeKind, m_Kind);
    MIREL_STATIC_FIELD(int32_t, s_Made);

    float get_Speed() { return m_Speed; }
    void set_Speed(float speed) { m_Speed = speed; }
    // Speed has both accessors and an attribute, Name has only a getter, and Made has a static
    // getter.
    MIREL_PROPERTY(Speed, Marked)
    Ref<System::String> get_Name() { return m_Label; }
    MIREL_PROPERTY(Name)
    static int32_t get_Made() { return s_Made; }
    MIREL_PROPERTY(Made)

    float Add(int32_t count, float scale)
    {
        // Accumulates across calls: from 0, Add(3, 0.5) returns 1.5 and the same call again
        // returns 3.
        m_Speed += float(count) * scale;
        return m_Speed;
    }
    // The attribute is on the method and on parameter 1, but not on parameter 0, so lookups can
    // tell marked from unmarked.
    MIREL_METHOD_ATTRIBUTES(Add, Marked)
    MIREL_PARAMETER(Add, 0, "count")
    MIREL_PARAMETER(Add, 1, "scale", Marked)
    void Choose(System::DateTimeKind kind, TestEngine::Vector3 at)
    {
        // Keeps both arguments, an enum and a struct passed by value, so they can be read back
        // from the fields after an invocation.
        m_Kind = kind;
        m_Position = at;
    }
    MIREL_METHOD(Choose)
    static int32_t Twice(int32_t value) { return 2 * value; }
    MIREL_METHOD(Twice)
    void Fail() { Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("refused"); }
    MIREL_METHOD(Fail)

private:
    float m_Speed = 0;
    int32_t get_Hidden() { return m_Score; }
    // Named like a getter but registered as a plain method, without MIREL_PROPERTY.
    MIREL_METHOD(get_Hidden)
};

void RegisterTestAssembly(Mirel::ScriptRuntime::AssemblyImage* image);
Mirel::ScriptRuntime::AssemblyImage* OpenTestAssembly();

// The class of the exception the call raises, or "" when it raises none.
template <class F>
std::string RaisedClass(F&& call)
{
    try
    {
        call();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        // This is the bare class name without its namespace, such as "ArgumentException".
        return e.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

} // namespace TestGame
