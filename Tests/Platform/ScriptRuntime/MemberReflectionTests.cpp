/*
 * Checks reflection on script classes and the delegates built on it: finding methods, fields and
 * properties, reading their attributes, getting and setting values, invoking, creating delegates
 * from method objects and running delegates asynchronously. Small helpers turn managed strings,
 * types, members and argument lists into plain text or arrays, so most expectations are tables of
 * strings. Refusals are checked by running a callable through RaisedClass and comparing the name
 * of the exception class it reports. Lookups without flags and lookups with BindingFlags are both
 * covered, and they must hand out the same member objects. The asynchronous tests share state with
 * a worker thread, so they read results only after EndInvoke or a signalled event.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/System/ManagedAsyncResult.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace member_reflection_tests
{
using namespace Mirel::ScriptRuntime;
using System::Reflection::FieldInfo;
using System::Reflection::MethodInfo;
using System::Reflection::PropertyInfo;

namespace
{
using TestGame::RaisedClass;

class ScriptRuntimeMembers : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

Ref<System::String> S(const char* text)
{
    return System::String::New(text);
}

// A null string becomes readable text, so a missing name shows up as a failed comparison and is
// never dereferenced.
std::string Text(const Ref<System::String>& string)
{
    return string.IsNull() ? "<null>" : string->ToUTF8();
}

// Null entries are kept as they are; the check for a null parameter type depends on that.
Ref<System::TypeArrayOf<System::Type>> Types(std::initializer_list<Ref<System::Type>> types)
{
    Ref<System::TypeArrayOf<System::Type>> array = System::TypeArrayOf<System::Type>::New(int32_t(types.size()));
    int32_t i = 0;
    for (const Ref<System::Type>& type : types)
        (*array)[i++] = type;
    return array;
}

// "Class.Name(Parameter, ...)" of a method, "<null>" for none.
std::string Described(const Ref<MethodInfo>& method)
{
    if (method.IsNull())
        return "<null>";
    // The declaring type is used, not the type that was searched, so the text tells an inherited
    // method from an override: get_Level looked up on Inspected reads "InspectedBase.get_Level()".
    std::string text = Text(method->get_DeclaringType()->get_Name()) + "." + Text(method->get_Name()) + "(";
    Ref<System::TypeArrayOf<System::Type>> parameters = method->GetParameterTypes();
    for (int32_t i = 0; i < parameters->GetLength(); ++i)
        text += (i > 0 ? ", " : "") + Text((*parameters)[i]->get_Name());
    return text + ")";
}
} // namespace

TEST_F(ScriptRuntimeMembers, MethodLookupsFollowTheClassLibrary)
{
    Ref<System::Type> inspected = TypeOf<TestGame::Inspected>();
    Ref<System::Type> base = TypeOf<TestGame::InspectedBase>();
    Ref<System::Type> int32 = System::Type::FromClass(GetCoreClasses().int32);
    Ref<System::Type> single = System::Type::FromClass(GetCoreClasses().single);
    Ref<System::Type> string = System::Type::FromClass(GetCoreClasses().string);
    struct Case
    {
        Ref<System::Type> type;
        const char* name;
        // Tells a lookup by name alone from a lookup for an empty parameter list, since the list
        // is empty in both cases. "Hit" with no parameter types finds nothing, while "Hit" by name
        // on the base finds its one method.
        bool withTypes;
        // An initializer_list only refers to its elements. They live as long as the table because
        // they are written inside its braces; a Case filled by assignment or returned from a
        // function would be left with a dangling list.
        std::initializer_list<Ref<System::Type>> types;
        const char* expected;
    };
    const Case cases[] = {
        // Overloads need argument types; the override stands for the base's method.
        {inspected, "Hit", true, {int32}, "Inspected.Hit(Int32)"},
        {inspected, "Hit", true, {single}, "Inspected.Hit(Single)"},
        {inspected, "Hit", true, {string}, "<null>"},
        {inspected, "Hit", true, {}, "<null>"},
        {base, "Hit", false, {}, "InspectedBase.Hit(Int32)"},
        {inspected, "Aim", false, {}, "Inspected.Aim(String)"},
        {inspected, "get_Level", false, {}, "InspectedBase.get_Level()"},
        {base, "Reset", false, {}, "InspectedBase.Reset()"},
        // A base's static methods, private methods and unknown names are not found.
        {inspected, "Reset", false, {}, "<null>"},
        {inspected, "Hidden", false, {}, "<null>"},
        {inspected, "Missing", false, {}, "<null>"},
    };
    for (const Case& c : cases)
    {
        Ref<MethodInfo> found = c.withTypes ? c.type->GetMethod(S(c.name), Types(c.types)) : c.type->GetMethod(S(c.name));
        EXPECT_EQ(Described(found), c.expected) << c.name;
    }
    // With two overloads, a name alone raises an exception and does not pick one; the base has a
    // single Hit, so the same lookup succeeds there.
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(S("Hit")); }), "AmbiguousMatchException");
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(S("Hit"), nullptr); }), "ArgumentNullException");
    // A null inside the type list is refused just as a null list is.
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(S("Hit"), Types({int32, nullptr})); }), "ArgumentNullException");

    // One member object per record.
    Ref<MethodInfo> aim = inspected->GetMethod(S("Aim"));
    // Compared by address: the lookup by name and the lookup by types must return the same object,
    // not merely equal ones.
    EXPECT_EQ(aim.Get(), inspected->GetMethod(S("Aim"), Types({string})).Get());
    EXPECT_FALSE(aim->get_IsStatic());
    EXPECT_TRUE(base->GetMethod(S("Reset"))->get_IsStatic());
    // A method without a result still has a return type object, so callers need not expect null
    // here.
    EXPECT_EQ(Text(aim->get_ReturnType()->get_FullName()), "System.Void");
    EXPECT_EQ(Text(inspected->GetMethod(S("get_Level"))->get_ReturnType()->get_FullName()), "System.Int32");
}

TEST_F(ScriptRuntimeMembers, FieldsAndPropertiesAreFoundByName)
{
    Ref<System::Type> inspected = TypeOf<TestGame::Inspected>();
    struct FieldCase
    {
        const char* name;
        const char* type; // "<null>" when the field is not found
        bool isStatic;
    };
    const FieldCase fields[] = {
        {"m_Count", "System.Single", false},
        {"m_Base", "System.Int32", false},
        {"s_Title", "System.String", true},
        {"m_Secret", "<null>", false},
        {"s_BaseTotal", "<null>", false},
    };
    for (const FieldCase& c : fields)
    {
        // Without flags, the search takes in the base's instance fields, such as m_Base, but not
        // its static ones: s_BaseTotal is not found here and is listed in a later test only once
        // FlattenHierarchy is given.
        Ref<FieldInfo> field = inspected->GetField(S(c.name));
        // The null test must come first, because a field that was not found has no type to ask
        // for.
        EXPECT_EQ(field.IsNull() ? "<null>" : Text(field->get_FieldType()->get_FullName()), c.type) << c.name;
        if (!field.IsNull())
        {
            EXPECT_EQ(field->get_IsStatic(), c.isStatic) << c.name;
            EXPECT_EQ(Text(field->get_Name()), c.name);
        }
    }

    Ref<PropertyInfo> level = inspected->GetProperty(S("Level"));
    ASSERT_FALSE(level.IsNull());
    EXPECT_EQ(Text(level->get_Name()), "Level");
    // Found through the derived type, yet the property reports the class that declares it.
    EXPECT_EQ(Text(level->get_DeclaringType()->get_Name()), "InspectedBase");
    EXPECT_EQ(Text(level->get_PropertyType()->get_FullName()), "System.Int32");
    EXPECT_TRUE(level->get_CanRead());
    EXPECT_TRUE(level->get_CanWrite());
    EXPECT_EQ(level.Get(), inspected->GetProperty(S("Level")).Get());
    Ref<PropertyInfo> title = inspected->GetProperty(S("Title"));
    ASSERT_FALSE(title.IsNull());
    EXPECT_EQ(Text(title->get_PropertyType()->get_FullName()), "System.String");
    // A property without a setter says so in two ways that have to agree: it cannot be written,
    // and its set method is null.
    EXPECT_FALSE(title->get_CanWrite());
    EXPECT_TRUE(title->GetSetMethod().IsNull());
    // The class has a field m_Count, but a field does not make a property.
    EXPECT_TRUE(inspected->GetProperty(S("Count")).IsNull());
    EXPECT_EQ(RaisedClass([&] { inspected->GetField(nullptr); }), "ArgumentNullException");
}

TEST_F(ScriptRuntimeMembers, DelegatesAreCreatedFromMethodObjects)
{
    using HitAction = Delegate<void(int32_t)>;
    Ref<TestGame::Inspected> target = New<TestGame::Inspected>();
    // The parameter types are needed, since the name alone is ambiguous on this class.
    Ref<MethodInfo> hit = TypeOf<TestGame::Inspected>()->GetMethod(S("Hit"), Types({System::Type::FromClass(GetCoreClasses().int32)}));
    Ref<HitAction> action = CreateDelegate<HitAction>(TypeOf<HitAction>(), target, hit);
    action->Invoke(3);
    // Invoking with 3 leaves 6 in the field, which shows that the delegate reached both the given
    // target and the Int32 overload.
    EXPECT_EQ(target->m_Base, 6);

    Ref<MethodInfo> aim = TypeOf<TestGame::Inspected>()->GetMethod(S("Aim"));
    // Aim takes a String, so its signature does not fit the delegate's int32_t.
    EXPECT_EQ(RaisedClass([&] { CreateDelegate<HitAction>(TypeOf<HitAction>(), target, aim); }), "ArgumentException");
    // Here the method fits HitAction, but the type object passed at run time describes a delegate
    // taking a float; the next check passes a type that is no delegate at all.
    EXPECT_EQ(RaisedClass([&] { CreateDelegate<HitAction>(TypeOf<Delegate<void(float)>>(), target, hit); }),
              "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { CreateDelegate<HitAction>(TypeOf<TestGame::Inspected>(), target, hit); }),
              "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { CreateDelegate<HitAction>(nullptr, target, hit); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { CreateDelegate<HitAction>(TypeOf<HitAction>(), target, nullptr); }),
              "ArgumentNullException");
}

namespace
{
using SenderValue = Delegate<void(Ref<System::Object>, float)>;

// What the asynchronous calls saw: the values, and whether they ran off the calling thread.
struct CallLog
{
    // Incremented on a worker thread and read on the calling one, hence atomic.
    static inline std::atomic<int> s_OffThread{0};
    // Written before the first asynchronous call starts and only read after that, so it needs no
    // lock.
    static inline std::thread::id s_Caller;
};
} // namespace

TEST_F(ScriptRuntimeMembers, AsynchronousCallsRunOffThreadAndEndOnce)
{
    using FloatList = System::Collections::Generic::List<float>;
    // The lambda below holds its own reference to this same list, so values added on the worker
    // thread are visible here.
    Ref<FloatList> seen = New<FloatList>();
    CallLog::s_Caller = std::this_thread::get_id();
    CallLog::s_OffThread = 0;
    Ref<SenderValue> handler = SenderValue::FromLambda([seen](Ref<System::Object> sender, float value) {
        // Counts the call only when it runs on a thread other than the one that began it.
        if (std::this_thread::get_id() != CallLog::s_Caller)
            ++CallLog::s_OffThread;
        // Packs both arguments into one number: a null sender flips the sign, so 4.0 sent without
        // a sender is stored as -4.0.
        seen->Add(sender.IsNull() ? -value : value);
    });
    Ref<FloatList> completions = New<FloatList>();
    Ref<System::Threading::ManualResetEvent> called = New<System::Threading::ManualResetEvent>(false);
    Ref<AsyncCallback> callback = AsyncCallback::FromLambda([completions, called](Ref<System::IAsyncResult> result) {
        // Stores 1 if the result was already complete when the callback ran. The value must be
        // added before the event is set, because the test reads the list as soon as it is
        // signalled.
        completions->Add(result->get_IsCompleted() ? 1.0f : 0.0f);
        called->Set();
    });
    Ref<System::Object> state = New<System::Object>();

    // The callback and the state come first, then the delegate's own arguments. The same object is
    // passed as the state and again as the sender.
    Ref<System::IAsyncResult> first = BeginInvoke(handler.Get(), callback, state, Ref<System::Object>(state), 2.5f);
    EXPECT_EQ(first->get_AsyncState().Get(), state.Get());
    EXPECT_FALSE(first->get_CompletedSynchronously());
    // Waits for the call to finish, which is why the list can be read right after it without a
    // lock.
    EndInvoke(handler.Get(), first);
    EXPECT_TRUE(first->get_IsCompleted());
    // A timeout of zero does not wait; it only asks whether the handle is already set.
    EXPECT_TRUE(first->get_AsyncWaitHandle()->WaitOne(0));
    ASSERT_EQ(seen->get_Count(), 1);
    EXPECT_EQ(seen->get_Item(0), 2.5f);
    EXPECT_EQ(CallLog::s_OffThread.load(), 1);
    // The callback runs after the wait handle is set; wait for it rather than for the handle.
    EXPECT_TRUE(called->WaitOne(10000));
    ASSERT_EQ(completions->get_Count(), 1);
    EXPECT_EQ(completions->get_Item(0), 1.0f);

    // Neither a callback nor a state is required.
    Ref<System::IAsyncResult> second = BeginInvoke(handler.Get(), nullptr, nullptr, Ref<System::Object>(), 4.0f);
    EndInvoke(handler.Get(), second);
    EXPECT_EQ(seen->get_Item(1), -4.0f);

    // A result can be ended once; the second attempt is refused.
    EXPECT_EQ(RaisedClass([&] { EndInvoke(handler.Get(), second); }), "InvalidOperationException");
    Ref<SenderValue> other = SenderValue::FromLambda([](Ref<System::Object>, float) {});
    Ref<System::IAsyncResult> third = BeginInvoke(other.Get(), nullptr, nullptr, Ref<System::Object>(), 1.0f);
    // Only the delegate that began a call may end it. The refusal does not use the result up, so
    // the right delegate can still end it on the next line.
    EXPECT_EQ(RaisedClass([&] { EndInvoke(handler.Get(), third); }), "InvalidOperationException");
    EndInvoke(other.Get(), third);
    EXPECT_EQ(RaisedClass([&] { EndInvoke(handler.Get(), Ref<System::IAsyncResult>()); }), "ArgumentNullException");
    Ref<SenderValue> both = SenderValue::Combine(handler.Get(), other.Get());
    // A combined delegate has two calls in its list, and one asynchronous result cannot stand for
    // both, so it is refused when the call begins.
    EXPECT_EQ(RaisedClass([&] { BeginInvoke(both.Get(), nullptr, nullptr, Ref<System::Object>(), 1.0f); }),
              "ArgumentException");
}

TEST_F(ScriptRuntimeMembers, AnAsynchronousCallsFailureIsRaisedByEndInvoke)
{
    Ref<SenderValue> failing = SenderValue::FromLambda([](Ref<System::Object>, float value) {
        Raise<System::ArgumentOutOfRangeException>("value %g", double(value));
    });
    // Beginning the call raises nothing even though the handler always fails; the exception is
    // kept until the result is ended.
    Ref<System::IAsyncResult> result = BeginInvoke(failing.Get(), nullptr, nullptr, Ref<System::Object>(), 7.0f);
    EXPECT_EQ(RaisedClass([&] { EndInvoke(failing.Get(), result); }), "ArgumentOutOfRangeException");
    // A failed call counts as completed too, so code waiting on the result is not left hanging.
    EXPECT_TRUE(result->get_IsCompleted());

    Ref<SenderValue> native = SenderValue::FromLambda([](Ref<System::Object>, float) { throw std::runtime_error("native"); });
    Ref<System::IAsyncResult> nativeResult = BeginInvoke(native.Get(), nullptr, nullptr, Ref<System::Object>(), 0.0f);
    // A C++ exception from the handler crosses threads with its own type and is not turned into a
    // managed one.
    EXPECT_THROW(EndInvoke(native.Get(), nativeResult), std::runtime_error);
}

namespace
{
using System::Reflection::BindingFlags;
using System::Reflection::ParameterInfo;
using ObjectArray = System::TypeArrayOf<System::Object>;

// Covers static and instance, public and non-public. DeclaredOnly, FlattenHierarchy and IgnoreCase
// are left out, so a test adds them where they matter.
constexpr BindingFlags kEveryMember =
    BindingFlags::Instance | BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic;

// The box gets the class of T, so the C++ type of the argument matters: 1.0 makes a double and
// 1.0f a single. Integer values are written with int32_t spelled out for that reason.
template <class T>
Ref<System::Object> Boxed(T value)
{
    return RuntimeApiObjectBox(ResolveClass<T>(), &value);
}

// Reads the box as T without checking, so the reference must be non-null and T must match the
// boxed type.
template <class T>
T Unboxed(const Ref<System::Object>& boxed)
{
    return *static_cast<T*>(RuntimeApiObjectUnbox(boxed.Get()));
}

// A null entry stays null in the array, which lets a test pass null for a value-type parameter.
Ref<ObjectArray> Arguments(std::initializer_list<Ref<System::Object>> values)
{
    Ref<ObjectArray> array = ObjectArray::New(int32_t(values.size()));
    int32_t i = 0;
    for (const Ref<System::Object>& value : values)
        (*array)[i++] = value;
    return array;
}

// Names are joined in the order of the array, so a comparison checks the order of the members as
// well as the set; an empty array gives an empty string.
template <class Info>
std::string Names(const Ref<System::TypeArrayOf<Info>>& members)
{
    std::string text;
    for (const Ref<Info>& member : *members)
        text += (text.empty() ? "" : " ") + Text(member->get_Name());
    return text;
}
} // namespace

TEST_F(ScriptRuntimeMembers, PropertiesAreDeclaredOrFoundFromAccessors)
{
    Ref<System::Type> reflected = TypeOf<TestGame::Reflected>();
    // Declared properties first, then the accessors' own; the base's Level after the class's.
    EXPECT_EQ(Names(reflected->GetProperties(kEveryMember)), "Speed Name Made Hidden Level");
    EXPECT_EQ(Names(reflected->GetProperties(BindingFlags::Instance | BindingFlags::Public)), "Speed Name Level");
    // DeclaredOnly removes only Level, the one property that comes from the base.
    EXPECT_EQ(Names(reflected->GetProperties(kEveryMember | BindingFlags::DeclaredOnly)), "Speed Name Made Hidden");
    // A base's static property only with FlattenHierarchy; none of a class without properties.
    EXPECT_EQ(Names(TypeOf<TestGame::Inspected>()->GetProperties(kEveryMember)), "Title Level");

    struct Case
    {
        const char* name;
        BindingFlags flags;
        const char* found; // the property's declared name, "<null>" for none
        // Looked at only when the property is found; the rows that expect "<null>" carry false as
        // a filler.
        bool canWrite;
    };
    const Case cases[] = {
        {"Speed", kEveryMember, "Speed", true},
        {"speed", kEveryMember, "<null>", false},
        {"sPEED", kEveryMember | BindingFlags::IgnoreCase, "Speed", true},
        {"name", kEveryMember | BindingFlags::IgnoreCase, "Name", false},
        {"level", kEveryMember | BindingFlags::IgnoreCase, "Level", true},
        {"Level", kEveryMember | BindingFlags::DeclaredOnly, "<null>", false},
        {"Made", BindingFlags::Instance | BindingFlags::Public, "<null>", false},
        {"Made", BindingFlags::Static | BindingFlags::Public, "Made", false},
        {"Hidden", BindingFlags::Instance | BindingFlags::Public, "<null>", false},
        {"Hidden", BindingFlags::Instance | BindingFlags::NonPublic, "Hidden", false},
    };
    for (const Case& c : cases)
    {
        // Case matters unless IgnoreCase is given, and the result reports the declared spelling:
        // "sPEED" comes back as "Speed". Made needs the Static flag and Hidden needs NonPublic, so
        // each is tried with and without it.
        Ref<PropertyInfo> property = reflected->GetProperty(S(c.name), c.flags);
        EXPECT_EQ(property.IsNull() ? "<null>" : Text(property->get_Name()), c.found) << c.name;
        if (!property.IsNull())
        {
            EXPECT_EQ(property->get_CanWrite(), c.canWrite) << c.name;
        }
    }
    // The same member object as the lookup without flags, and the declared attributes on it.
    Ref<PropertyInfo> speed = reflected->GetProperty(S("SPEED"), kEveryMember | BindingFlags::IgnoreCase);
    // Compared by address: a lookup with flags and another spelling must reach the same object as
    // the plain lookup.
    EXPECT_EQ(speed.Get(), reflected->GetProperty(S("Speed")).Get());
    EXPECT_TRUE(speed->IsDefined(TypeOf<TestGame::Marked>(), false));
    EXPECT_FALSE(reflected->GetProperty(S("Name"))->IsDefined(TypeOf<TestGame::Marked>(), false));
    // Asking for the base class System::Attribute also finds the more specific attribute on the
    // property.
    EXPECT_EQ(speed->GetCustomAttributes(TypeOf<System::Attribute>(), true)->GetLength(), 1);
    EXPECT_EQ(Text(speed->get_PropertyType()->get_FullName()), "System.Single");
    // The declared accessors are methods of the class once each.
    EXPECT_EQ(Described(reflected->GetMethod(S("get_Speed"))), "Reflected.get_Speed()");
}

TEST_F(ScriptRuntimeMembers, MembersCarryTheirAttributesAndParameterNames)
{
    Ref<System::Type> reflected = TypeOf<TestGame::Reflected>();
    Ref<System::Type> marked = TypeOf<TestGame::Marked>();
    Ref<FieldInfo> score = reflected->GetField(S("M_SCORE"), kEveryMember | BindingFlags::IgnoreCase);
    ASSERT_FALSE(score.IsNull());
    EXPECT_EQ(Text(score->get_Name()), "m_Score");
    EXPECT_FALSE(score->get_IsPublic());
    // The wrong case is not forgiven without IgnoreCase. The next check has the right spelling but
    // asks for public fields only, and m_Score is not public.
    EXPECT_TRUE(reflected->GetField(S("M_SCORE"), kEveryMember).IsNull());
    EXPECT_TRUE(reflected->GetField(S("m_Score"), BindingFlags::Instance | BindingFlags::Public).IsNull());
    Ref<System::Array> attributes = score->GetCustomAttributes(marked, false);
    ASSERT_EQ(attributes->GetLength(), 1);
    // The result is typed as a plain System::Array, so the element is read from the raw data as an
    // object pointer; that holds because attributes are objects, not values.
    EXPECT_EQ(static_cast<System::Object**>(attributes->GetData())[0]->GetRuntimeClass(), marked->GetRuntimeClassOfType());
    EXPECT_FALSE(reflected->GetField(S("m_Label"))->IsDefined(marked, false));
    EXPECT_EQ(RaisedClass([&] { score->GetCustomAttributes(nullptr, false); }), "ArgumentNullException");

    Ref<MethodInfo> add = reflected->GetMethod(S("add"), kEveryMember | BindingFlags::IgnoreCase);
    ASSERT_FALSE(add.IsNull());
    EXPECT_TRUE(add->IsDefined(marked, false));
    EXPECT_FALSE(reflected->GetMethod(S("Choose"))->IsDefined(marked, false));
    Ref<System::TypeArrayOf<ParameterInfo>> parameters = add->GetParameters();
    ASSERT_EQ(parameters->GetLength(), 2);
    EXPECT_EQ(Text((*parameters)[0]->get_Name()), "count");
    EXPECT_EQ(Text((*parameters)[0]->get_ParameterType()->get_FullName()), "System.Int32");
    // The attribute sits on the second parameter alone, so this and the check on that parameter
    // show that attributes are not shared across the list.
    EXPECT_FALSE((*parameters)[0]->IsDefined(marked, false));
    EXPECT_EQ(Text((*parameters)[1]->get_Name()), "scale");
    // Positions count from zero.
    EXPECT_EQ((*parameters)[1]->get_Position(), 1);
    EXPECT_TRUE((*parameters)[1]->IsDefined(marked, false));
    // A parameter without a declared name gets one from its position.
    EXPECT_EQ(Text((*reflected->GetMethod(S("Choose"))->GetParameters())[1]->get_Name()), "arg1");

    // The member lists: the class's own first, a base's once, static and private by the flags.
    const std::string methods = Names(reflected->GetMethods(kEveryMember));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix: the
    // class's own methods come first in this order, and whatever a base adds may follow.
    EXPECT_EQ(methods.rfind("get_Speed set_Speed get_Name get_Made Add Choose Twice Fail get_Hidden", 0), 0u) << methods;
    EXPECT_NE(methods.find("get_Level"), std::string::npos);
    EXPECT_EQ(methods.find("Reset"), std::string::npos); // a base's static method, not flattened
    // The three fields of the class come before m_Base from its base.
    EXPECT_EQ(Names(reflected->GetFields(BindingFlags::Instance | BindingFlags::Public)), "m_Position m_Label m_Kind m_Base");
    EXPECT_EQ(Names(reflected->GetFields(BindingFlags::Static | BindingFlags::Public | BindingFlags::FlattenHierarchy)),
              "s_Made s_BaseTotal");
    const Ref<System::TypeArrayOf<System::Reflection::MemberInfo>> members =
        reflected->GetMembers(BindingFlags::Instance | BindingFlags::Public | BindingFlags::DeclaredOnly);
    ASSERT_GT(members->GetLength(), 4);
    EXPECT_EQ((*members)[0]->get_MemberType(), System::Reflection::MemberTypes::Field);
    // Members are grouped as fields, properties, then methods. The class declares three public
    // instance fields, at 0 to 2, so the first property is at 3; adding a field to the class moves
    // this index.
    EXPECT_EQ((*members)[3]->get_MemberType(), System::Reflection::MemberTypes::Property);
    EXPECT_EQ((*members)[members->GetLength() - 1]->get_MemberType(), System::Reflection::MemberTypes::Method);
}

TEST_F(ScriptRuntimeMembers, FieldAndPropertyValuesAreReadAndWritten)
{
    Ref<System::Type> reflected = TypeOf<TestGame::Reflected>();
    Ref<TestGame::Reflected> object = New<TestGame::Reflected>();
    // Not a public field, so the lookup needs the flags; the plain lookups below are enough for
    // the others.
    Ref<FieldInfo> score = reflected->GetField(S("m_Score"), kEveryMember);
    Ref<FieldInfo> position = reflected->GetField(S("m_Position"));
    Ref<FieldInfo> label = reflected->GetField(S("m_Label"));
    Ref<FieldInfo> kind = reflected->GetField(S("m_Kind"));
    Ref<FieldInfo> made = reflected->GetField(S("s_Made"));

    score->SetValue(object, Boxed<int32_t>(41));
    EXPECT_EQ(object->m_Score, 41);
    EXPECT_EQ(Unboxed<int32_t>(score->GetValue(object)), 41);
    position->SetValue(object, Boxed(TestEngine::Vector3{1, 2, 3}));
    EXPECT_EQ(object->m_Position.y, 2.0f);
    // A value read is a copy: changing the box leaves the field alone.
    Ref<System::Object> copy = position->GetValue(object);
    static_cast<TestEngine::Vector3*>(RuntimeApiObjectUnbox(copy.Get()))->y = 9;
    EXPECT_EQ(object->m_Position.y, 2.0f);
    // Null stores a value type's zero and a reference's null.
    position->SetValue(object, nullptr);
    // The earlier write left 3 here, so zero proves that null overwrote the value and was not
    // ignored.
    EXPECT_EQ(object->m_Position.z, 0.0f);
    label->SetValue(object, S("tag"));
    EXPECT_EQ(Text(object->m_Label), "tag");
    // A reference field yields the very object it holds, unlike a value field, where reading gives
    // a fresh box.
    EXPECT_EQ(label->GetValue(object).Get(), object->m_Label.Get());
    label->SetValue(object, nullptr);
    EXPECT_TRUE(object->m_Label.IsNull());
    // An enumeration takes its underlying type's box.
    kind->SetValue(object, Boxed<int32_t>(2));
    EXPECT_EQ(object->m_Kind, System::DateTimeKind::Local);
    // Reading gives a box of the enumeration's own class, although a plain Int32 box was stored.
    EXPECT_EQ(kind->GetValue(object)->GetRuntimeClass(), ResolveClass<System::DateTimeKind>());
    // A static field takes a null target.
    made->SetValue(nullptr, Boxed<int32_t>(5));
    EXPECT_EQ(TestGame::Reflected::s_Made, 5);
    EXPECT_EQ(Unboxed<int32_t>(made->GetValue(nullptr)), 5);
    // A base's field on the derived object.
    reflected->GetField(S("m_Base"))->SetValue(object, Boxed<int32_t>(7));
    EXPECT_EQ(object->m_Base, 7);

    Ref<PropertyInfo> speed = reflected->GetProperty(S("Speed"));
    speed->SetValue(object, Boxed(2.5f));
    EXPECT_EQ(object->get_Speed(), 2.5f);
    EXPECT_EQ(Unboxed<float>(speed->GetValue(object)), 2.5f);
    // Level is backed by the base's field that was set to 7 just above.
    EXPECT_EQ(Unboxed<int32_t>(reflected->GetProperty(S("Level"))->GetValue(object)), 7);
    EXPECT_EQ(Unboxed<int32_t>(reflected->GetProperty(S("Made"))->GetValue(nullptr)), 5);

    struct Refusal
    {
        const char* what;
        // Runs when the loop below calls it, not when the table is built. The lambdas capture by
        // reference, so the locals they use must be declared before the table and outlive the
        // loop.
        std::function<void()> call;
        const char* raised;
    };
    // An object of a different class, which is refused with ArgumentException, whereas a missing
    // target gives TargetException.
    Ref<TestGame::Inspected> stranger = New<TestGame::Inspected>();
    const Refusal refusals[] = {
        {"int into a float field", [&] { score->SetValue(object, Boxed(1.0f)); }, "ArgumentException"},
        {"string into a value field", [&] { position->SetValue(object, S("x")); }, "ArgumentException"},
        {"box into a string field", [&] { label->SetValue(object, Boxed<int32_t>(1)); }, "ArgumentException"},
        {"no target", [&] { score->GetValue(nullptr); }, "TargetException"},
        {"another class", [&] { score->GetValue(stranger); }, "ArgumentException"},
        {"read-only property", [&] { reflected->GetProperty(S("Name"))->SetValue(object, S("x")); }, "ArgumentException"},
        {"double into a float property", [&] { speed->SetValue(object, Boxed(1.0)); }, "ArgumentException"},
        {"property without target", [&] { speed->GetValue(nullptr); }, "TargetException"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(RaisedClass(r.call), r.raised) << r.what;
    // Still the values from the successful writes, so no refused one stored anything before it
    // raised.
    EXPECT_EQ(object->m_Score, 41);
    EXPECT_EQ(object->get_Speed(), 2.5f);
}

TEST_F(ScriptRuntimeMembers, MethodsAreInvokedWithCheckedArguments)
{
    Ref<System::Type> reflected = TypeOf<TestGame::Reflected>();
    Ref<TestGame::Reflected> object = New<TestGame::Reflected>();
    Ref<MethodInfo> add = reflected->GetMethod(S("Add"));
    // 3 * 0.5 = 1.5, returned in a single box.
    EXPECT_EQ(Unboxed<float>(add->Invoke(object, Arguments({Boxed<int32_t>(3), Boxed(0.5f)}))), 1.5f);
    EXPECT_EQ(Unboxed<int32_t>(reflected->GetMethod(S("Twice"))->Invoke(nullptr, Arguments({Boxed<int32_t>(21)}))), 42);
    // A null value-type argument passes zero; an enumeration takes its underlying type.
    Ref<MethodInfo> choose = reflected->GetMethod(S("Choose"));
    // A method without a result gives a null reference. The first argument, 1, is stored as Utc,
    // as the next line shows.
    EXPECT_TRUE(choose->Invoke(object, Arguments({Boxed<int32_t>(1), nullptr})).IsNull());
    EXPECT_EQ(object->m_Kind, System::DateTimeKind::Utc);
    choose->Invoke(object, Arguments({Boxed(System::DateTimeKind::Local), Boxed(TestEngine::Vector3{4, 5, 6})}));
    EXPECT_EQ(object->m_Kind, System::DateTimeKind::Local);
    EXPECT_EQ(object->m_Position.x, 4.0f);
    // A base's virtual method runs the override.
    TypeOf<TestGame::InspectedBase>()->GetMethod(S("Hit"))->Invoke(New<TestGame::Inspected>(), Arguments({Boxed<int32_t>(1)}));

    struct Refusal
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    };
    // A null argument array counts as no arguments, so it fails on the count like a list that is
    // too short. An exception raised by the method itself arrives with its own class and no
    // wrapper around it.
    const Refusal refusals[] = {
        {"too few", [&] { add->Invoke(object, Arguments({Boxed<int32_t>(3)})); }, "TargetParameterCountException"},
        {"none for two", [&] { add->Invoke(object, nullptr); }, "TargetParameterCountException"},
        {"wrong type", [&] { add->Invoke(object, Arguments({Boxed(3.0f), Boxed(0.5f)})); }, "ArgumentException"},
        {"no target", [&] { add->Invoke(nullptr, Arguments({Boxed<int32_t>(3), Boxed(0.5f)})); }, "TargetException"},
        {"raised by the method", [&] { reflected->GetMethod(S("Fail"))->Invoke(object, nullptr); },
         "InvalidOperationException"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(RaisedClass(r.call), r.raised) << r.what;
    // The speed left by the successful Add at the start, so the refused calls did not reach the
    // method.
    EXPECT_EQ(object->get_Speed(), 1.5f);
}
} // namespace member_reflection_tests
