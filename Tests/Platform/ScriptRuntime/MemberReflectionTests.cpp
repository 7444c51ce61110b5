#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/System/ManagedAsyncResult.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"

#include <gtest/gtest.h>

#include <atomic>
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

std::string Text(const Ref<System::String>& string)
{
    return string.IsNull() ? "<null>" : string->ToUTF8();
}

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
        bool withTypes;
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
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(S("Hit")); }), "AmbiguousMatchException");
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(S("Hit"), nullptr); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { inspected->GetMethod(S("Hit"), Types({int32, nullptr})); }), "ArgumentNullException");

    // One member object per record.
    Ref<MethodInfo> aim = inspected->GetMethod(S("Aim"));
    EXPECT_EQ(aim.Get(), inspected->GetMethod(S("Aim"), Types({string})).Get());
    EXPECT_FALSE(aim->get_IsStatic());
    EXPECT_TRUE(base->GetMethod(S("Reset"))->get_IsStatic());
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
        Ref<FieldInfo> field = inspected->GetField(S(c.name));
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
    EXPECT_EQ(Text(level->get_DeclaringType()->get_Name()), "InspectedBase");
    EXPECT_EQ(Text(level->get_PropertyType()->get_FullName()), "System.Int32");
    EXPECT_TRUE(level->get_CanRead());
    EXPECT_TRUE(level->get_CanWrite());
    EXPECT_EQ(level.Get(), inspected->GetProperty(S("Level")).Get());
    Ref<PropertyInfo> title = inspected->GetProperty(S("Title"));
    ASSERT_FALSE(title.IsNull());
    EXPECT_EQ(Text(title->get_PropertyType()->get_FullName()), "System.String");
    EXPECT_FALSE(title->get_CanWrite());
    EXPECT_TRUE(title->GetSetMethod().IsNull());
    EXPECT_TRUE(inspected->GetProperty(S("Count")).IsNull());
    EXPECT_EQ(RaisedClass([&] { inspected->GetField(nullptr); }), "ArgumentNullException");
}

TEST_F(ScriptRuntimeMembers, DelegatesAreCreatedFromMethodObjects)
{
    using HitAction = Delegate<void(int32_t)>;
    Ref<TestGame::Inspected> target = New<TestGame::Inspected>();
    Ref<MethodInfo> hit = TypeOf<TestGame::Inspected>()->GetMethod(S("Hit"), Types({System::Type::FromClass(GetCoreClasses().int32)}));
    Ref<HitAction> action = CreateDelegate<HitAction>(TypeOf<HitAction>(), target, hit);
    action->Invoke(3);
    EXPECT_EQ(target->m_Base, 6);

    Ref<MethodInfo> aim = TypeOf<TestGame::Inspected>()->GetMethod(S("Aim"));
    EXPECT_EQ(RaisedClass([&] { CreateDelegate<HitAction>(TypeOf<HitAction>(), target, aim); }), "ArgumentException");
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
    static inline std::atomic<int> s_OffThread{0};
    static inline std::thread::id s_Caller;
};
} // namespace

TEST_F(ScriptRuntimeMembers, AsynchronousCallsRunOffThreadAndEndOnce)
{
    using FloatList = System::Collections::Generic::List<float>;
    Ref<FloatList> seen = New<FloatList>();
    CallLog::s_Caller = std::this_thread::get_id();
    CallLog::s_OffThread = 0;
    Ref<SenderValue> handler = SenderValue::FromLambda([seen](Ref<System::Object> sender, float value) {
        if (std::this_thread::get_id() != CallLog::s_Caller)
            ++CallLog::s_OffThread;
        seen->Add(sender.IsNull() ? -value : value);
    });
    Ref<FloatList> completions = New<FloatList>();
    Ref<System::Threading::ManualResetEvent> called = New<System::Threading::ManualResetEvent>(false);
    Ref<AsyncCallback> callback = AsyncCallback::FromLambda([completions, called](Ref<System::IAsyncResult> result) {
        completions->Add(result->get_IsCompleted() ? 1.0f : 0.0f);
        called->Set();
    });
    Ref<System::Object> state = New<System::Object>();

    Ref<System::IAsyncResult> first = BeginInvoke(handler.Get(), callback, state, Ref<System::Object>(state), 2.5f);
    EXPECT_EQ(first->get_AsyncState().Get(), state.Get());
    EXPECT_FALSE(first->get_CompletedSynchronously());
    EndInvoke(handler.Get(), first);
    EXPECT_TRUE(first->get_IsCompleted());
    EXPECT_TRUE(first->get_AsyncWaitHandle()->WaitOne(0));
    ASSERT_EQ(seen->get_Count(), 1);
    EXPECT_EQ(seen->get_Item(0), 2.5f);
    EXPECT_EQ(CallLog::s_OffThread.load(), 1);
    // The callback runs after the wait handle is set; wait for it rather than for the handle.
    EXPECT_TRUE(called->WaitOne(10000));
    ASSERT_EQ(completions->get_Count(), 1);
    EXPECT_EQ(completions->get_Item(0), 1.0f);

    Ref<System::IAsyncResult> second = BeginInvoke(handler.Get(), nullptr, nullptr, Ref<System::Object>(), 4.0f);
    EndInvoke(handler.Get(), second);
    EXPECT_EQ(seen->get_Item(1), -4.0f);

    EXPECT_EQ(RaisedClass([&] { EndInvoke(handler.Get(), second); }), "InvalidOperationException");
    Ref<SenderValue> other = SenderValue::FromLambda([](Ref<System::Object>, float) {});
    Ref<System::IAsyncResult> third = BeginInvoke(other.Get(), nullptr, nullptr, Ref<System::Object>(), 1.0f);
    EXPECT_EQ(RaisedClass([&] { EndInvoke(handler.Get(), third); }), "InvalidOperationException");
    EndInvoke(other.Get(), third);
    EXPECT_EQ(RaisedClass([&] { EndInvoke(handler.Get(), Ref<System::IAsyncResult>()); }), "ArgumentNullException");
    Ref<SenderValue> both = SenderValue::Combine(handler.Get(), other.Get());
    EXPECT_EQ(RaisedClass([&] { BeginInvoke(both.Get(), nullptr, nullptr, Ref<System::Object>(), 1.0f); }),
              "ArgumentException");
}

TEST_F(ScriptRuntimeMembers, AnAsynchronousCallsFailureIsRaisedByEndInvoke)
{
    Ref<SenderValue> failing = SenderValue::FromLambda([](Ref<System::Object>, float value) {
        Raise<System::ArgumentOutOfRangeException>("value %g", double(value));
    });
    Ref<System::IAsyncResult> result = BeginInvoke(failing.Get(), nullptr, nullptr, Ref<System::Object>(), 7.0f);
    EXPECT_EQ(RaisedClass([&] { EndInvoke(failing.Get(), result); }), "ArgumentOutOfRangeException");
    EXPECT_TRUE(result->get_IsCompleted());

    Ref<SenderValue> native = SenderValue::FromLambda([](Ref<System::Object>, float) { throw std::runtime_error("native"); });
    Ref<System::IAsyncResult> nativeResult = BeginInvoke(native.Get(), nullptr, nullptr, Ref<System::Object>(), 0.0f);
    EXPECT_THROW(EndInvoke(native.Get(), nativeResult), std::runtime_error);
}
} // namespace member_reflection_tests
