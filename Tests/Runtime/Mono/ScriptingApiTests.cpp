/*
 * Drives the native side of the script bridge and checks what comes back: internal-call lookup,
 * exceptions raised from native code, method lookup, string conversion and shader property ids.
 * The fixture brings up the shared test runtime before each test, since the helpers work on
 * managed classes and strings. Exceptions are observed through Capture, which runs a callable and
 * copies the class and message out of the managed exception. The internal-call registry outlives a
 * single test, so what one test registers there stays for later ones.
 */
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingShaderProperties.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"

#include "Platform/ScriptRuntime/ManagedString.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

namespace
{
using Mirel::ScriptRuntime::ManagedException;

class ScriptingApi : public testing::Test
{
protected:
    void SetUp() override { BridgeTests::EnsureBridgeTestRuntime(); }
};

// Plain copies of an exception's class names and message, so the checks after the catch block
// touch no managed object.
struct Raised
{
    std::string nameSpace;
    std::string name;
    std::string message;
};

// Runs the callable and turns the ManagedException it throws into a Raised. Other C++ exception
// types are not caught here and reach the test framework. If nothing is thrown, the failure is
// recorded without stopping the test, and the empty strings returned then fail the caller's
// comparisons too.
template <class F>
Raised Capture(F&& raise)
{
    try
    {
        raise();
    }
    catch (const ManagedException& e)
    {
        System::Exception* exception = e.GetException();
        return {exception->GetRuntimeClass()->nameSpace, exception->GetRuntimeClass()->name,
                ScriptingStringToUTF8(exception->_message.Get())};
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

ManagedObject* NativeGetRoot(ManagedObject* self)
{
    return self;
}
// Has the same signature as NativeGetRoot but another address, so comparing pointers shows which
// of two registrations was kept.
ManagedObject* NativeGetRootReplacement(ManagedObject*)
{
    return nullptr;
}
int32_t NativeGetCount(ManagedObject*)
{
    return 3;
}
} // namespace

TEST_F(ScriptingApi, CallSitesResolveTheFullSignatureOrTheBareName)
{
    using GetRoot = ManagedObject*(ManagedObject*);
    RegisterInternalCall("MirelEngine.Transform::get_root", &NativeGetRootReplacement);
    RegisterInternalCall("MirelEngine.Transform::get_root", &NativeGetRoot); // the later one is kept
    RegisterInternalCall("MirelEngine.Transform::get_childCount(System.Int32)", &NativeGetCount);

    // Only the bare name was registered, so a lookup that carries "()" has to fall back to the
    // part before the parenthesis.
    EXPECT_EQ(ResolveInternalCall<GetRoot>("MirelEngine.Transform::get_root()"), &NativeGetRoot);
    EXPECT_EQ(ResolveInternalCall<GetRoot>("MirelEngine.Transform::get_root"), &NativeGetRoot);
    // A full signature registered as such is found whole; a registered full signature is no bare name.
    using GetCount = int32_t(ManagedObject*);
    EXPECT_EQ(ResolveInternalCall<GetCount>("MirelEngine.Transform::get_childCount(System.Int32)"), &NativeGetCount);
    EXPECT_EQ(ResolveInternalCall<GetCount>("MirelEngine.Transform::get_childCount"), nullptr);

    InternalCallSlot<GetRoot> site("MirelEngine.Transform::get_root()");
    ManagedObject* receiver = ScriptingObjectNew(BridgeTests::Transform::StaticClass());
    // NativeGetRoot returns its argument, so getting the receiver back shows that the slot both
    // resolved the function and passed the object through.
    EXPECT_EQ(site(receiver), receiver);
}

TEST_F(ScriptingApi, AnUnregisteredCallRaisesMissingMethodWithItsSignatureOnEveryCall)
{
    using Call = int32_t(ManagedObject*);
    InternalCallSlot<Call> withParameters("MirelEngine.Animation::set_clip(MirelEngine.AnimationClip)");
    // The registry never shrinks: a fresh name per run keeps repeated runs honest.
    static int s_Run = 0;
    const std::string name = "MirelEngine.Animation::get_unregistered" + std::to_string(s_Run++);
    InternalCallSlot<Call> bare(name.c_str());
    // One slot names a parameter list and the other a bare name; both must report exactly the
    // signature they were built with.
    for (InternalCallSlot<Call>* site : {&withParameters, &bare})
    {
        // Two calls per slot, because a failed lookup must not be remembered as a result: the
        // second call has to raise just like the first.
        for (int call = 0; call < 2; ++call)
        {
            const Raised raised = Capture([&] { (*site)(nullptr); });
            EXPECT_EQ(raised.nameSpace + "." + raised.name, "System.MissingMethodException");
            EXPECT_EQ(raised.message, site->GetSignature());
        }
    }
    // The slot stayed empty and tries again: a later registration is found.
    RegisterInternalCall(name.c_str(), &NativeGetCount);
    EXPECT_EQ(bare(nullptr), 3);
}

TEST_F(ScriptingApi, RaisedExceptionsCarryTheirClassAndMessage)
{
    // The lambdas in the table capture nothing, which is what lets them convert to the plain
    // function pointer held here.
    struct Case
    {
        void (*raise)();
        const char* expectedClass;
        const char* expectedMessage;
    };
    const Case cases[] = {
        {[] { RaiseNullReferenceException(); }, "System.NullReferenceException", ""},
        {[] { RaiseNullReferenceException("%s", "GetRef"); }, "System.NullReferenceException", "GetRef"},
        {[] { RaiseIfNullArgument(static_cast<ManagedObject*>(nullptr)); }, "System.NullReferenceException", "(null)"},
        {[] { RaiseArgumentException("Bad %s %d", "index", 4); }, "System.ArgumentException", "Bad index 4"},
        {[] { RaiseIndexOutOfRangeException("out"); }, "System.IndexOutOfRangeException", "out"},
        {[] { RaiseInvalidOperationException("no"); }, "System.InvalidOperationException", "no"},
        {[] { RaiseSecurityException("denied"); }, "System.Security.SecurityException", "denied"},
        {[] { RaiseMirelException("engine %s", "state"); }, "MirelEngine.MirelException", "engine state"},
    };
    // Class and namespace are joined before comparing, so a class of the right name in the wrong
    // namespace fails.
    for (const Case& c : cases)
    {
        const Raised raised = Capture(c.raise);
        EXPECT_EQ(raised.nameSpace + "." + raised.name, c.expectedClass);
        EXPECT_EQ(raised.message, c.expectedMessage);
    }
    // A pointer that is not null is handed back unchanged, so the check can be used inside an
    // expression.
    int value = 5;
    EXPECT_EQ(RaiseIfNullArgument(&value), &value);
}

TEST_F(ScriptingApi, LongMessagesAreCutAtACodePointBoundary)
{
    struct Case
    {
        std::string text;
        size_t expectedBytes;
    };
    const std::string twoByte = "\xC3\xA9";          // é
    const std::string threeByte = "\xE2\x82\xAC";    // €
    std::string repeatedTwo, repeatedThree;
    for (int i = 0; i < 3000; ++i)
        repeatedTwo += twoByte;
    for (int i = 0; i < 2000; ++i)
        repeatedThree += threeByte;
    // The limit is 5119 bytes of text. Two-byte characters fit 2559 times, which gives 5118;
    // three-byte ones fit 1706 times, also 5118. With one leading "x" the sum is 1 + 3 * 1706 =
    // 5119, so the cut falls exactly on a boundary and nothing more is dropped.
    const Case cases[] = {
        {std::string(6000, 'a'), 5119},
        {std::string(5119, 'b'), 5119},
        // 5119 is odd: the cut would split the 2560th two-byte character.
        {repeatedTwo, 5118},
        // 5119 = 3 * 1706 + 1: the cut would keep one byte of the 1707th character.
        {repeatedThree, 5118},
        {"x" + repeatedThree, 5119},
    };
    for (const Case& c : cases)
    {
        const Raised raised = Capture([&] { RaiseArgumentException("%s", c.text.c_str()); });
        EXPECT_EQ(raised.message.size(), c.expectedBytes);
        // Comparing with a prefix of the input shows that the cut only removes bytes from the end
        // and adds no marker.
        EXPECT_EQ(raised.message, c.text.substr(0, c.expectedBytes));
    }
}

TEST_F(ScriptingApi, FindMethodByNameHonoursCountsFlagsAndBases)
{
    RuntimeClass* fast = BridgeTests::FastMover::StaticClass();
    RuntimeClass* mover = BridgeTests::Mover::StaticClass();
    // Sum is declared on Mover and only inherited by FastMover, so the method found reports Mover
    // as its class. A count of -1 accepts whatever number of parameters the method has; 2 matches
    // it exactly and 1 finds nothing.
    EXPECT_EQ(ScriptingMethodGetClass(FindMethodByName(fast, "Sum", -1, 0)), mover);
    EXPECT_EQ(ScriptingMethodGetClass(FindMethodByName(fast, "Sum", 2, 0)), mover);
    EXPECT_EQ(FindMethodByName(fast, "Sum", 1, 0), nullptr);
    EXPECT_EQ(FindMethodByName(fast, "Sum", -1, kFindMethodThisClassOnly), nullptr);
    EXPECT_EQ(FindMethodByName(fast, "Sum", -1, kFindMethodStaticOnly), nullptr);
    EXPECT_EQ(FindMethodByName(fast, "Sum", -1, kFindMethodNoParameters), nullptr);
    EXPECT_NE(FindMethodByName(fast, "Sum", -1, kFindMethodInstanceOnly), nullptr);
    RuntimeClass* utility = BridgeTests::StackTraceUtility::StaticClass();
    // The method is static and takes no parameters, so the instance-only flag hides it, while the
    // static-only and no-parameters flags can be combined and still find it.
    EXPECT_EQ(FindMethodByName(utility, "ExtractStackTrace", 0, kFindMethodInstanceOnly), nullptr);
    EXPECT_NE(FindMethodByName(utility, "ExtractStackTrace", 0, kFindMethodStaticOnly | kFindMethodNoParameters),
              nullptr);
}

TEST_F(ScriptingApi, StringsRoundTripAndNullIsEmpty)
{
    // The literal is split after \xBC because a hex escape takes in as many hex digits as follow,
    // and the "c" of "cke" is one.
    ManagedString* text = ScriptingStringNew("Br\xC3\xBC" "cke \xE2\x82\xAC");
    EXPECT_EQ(ScriptingStringToUTF8(text), "Br\xC3\xBC" "cke \xE2\x82\xAC");
    EXPECT_EQ(ScriptingStringToUTF8(&text), "Br\xC3\xBC" "cke \xE2\x82\xAC");
    EXPECT_EQ(ScriptingStringToUTF8(ScriptingStringNewWithLength("abcdef", 3)), "abc");
    ManagedString* none = nullptr;
    EXPECT_TRUE(ScriptingStringIsNull(&none));
    EXPECT_FALSE(ScriptingStringIsNull(&text));
    EXPECT_EQ(ScriptingStringToUTF8(&none), "");

    // A pair becomes one code point; a lone half keeps its own value, in three bytes.
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD83D, u'b', 0xDC00};
    // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, hence F0 9F 98 80. The
    // second D83D is followed by "b", and DC00 has no half before it, so they come out as ED A0 BD
    // and ED B0 80.
    EXPECT_EQ(ScriptingStringToUTF8(System::String::NewUTF16(units, 6)),
              "a\xF0\x9F\x98\x80\xED\xA0\xBD" "b\xED\xB0\x80");
}

TEST_F(ScriptingApi, StringsConvertIntoABufferAsIntoAStringWhileTheyFit)
{
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD83D, u'b', 0xDC00};
    ManagedString* none = nullptr;
    ManagedString* cases[] = {none, ScriptingStringNew(""), ScriptingStringNew("Awake"),
                              ScriptingStringNew("Br\xC3\xBC" "cke \xE2\x82\xAC"), System::String::NewUTF16(units, 6)};
    for (ManagedString* text : cases)
    {
        char buffer[64];
        // Filling the buffer with a visible character makes a missing terminator show up as extra
        // text in the comparison.
        std::memset(buffer, 'x', sizeof(buffer));
        ASSERT_TRUE(ScriptingStringToUTF8Buffer(text, buffer, sizeof(buffer)));
        EXPECT_EQ(std::string(buffer), ScriptingStringToUTF8(text));
    }
    // Four bytes a unit and the NUL must fit, whatever the text turns out to need.
    char small[21];
    // "Awake" has five units, so 5 * 4 + 1 = 21 bytes are demanded although its text needs only 6
    // with the terminator. A buffer of 20 is refused, and one of 0 is refused even for a null
    // string.
    EXPECT_TRUE(ScriptingStringToUTF8Buffer(ScriptingStringNew("Awake"), small, sizeof(small)));
    EXPECT_FALSE(ScriptingStringToUTF8Buffer(ScriptingStringNew("Awake"), small, 20));
    EXPECT_FALSE(ScriptingStringToUTF8Buffer(nullptr, small, 0));
}

TEST_F(ScriptingApi, AScriptStringNamesTheSamePropertyAsItsText)
{
    // The property tables must be set up before the first lookup and are released again at the end
    // of the test.
    InitShaderPropertyNames();
    const int32_t id = ScriptingStringToPropertyID(ScriptingStringNew("_ScriptTint"));
    EXPECT_GE(id, 0);
    EXPECT_EQ(GetPropertyID("_ScriptTint"), id);
    EXPECT_EQ(ScriptingStringToPropertyID(ScriptingStringNew("_ScriptTint")), id);
    // A built-in name keeps its table and index.
    EXPECT_EQ(ScriptingStringToPropertyID(ScriptingStringNew("_Time")), GetPropertyID("_Time"));
    // Null gives -1, which cannot be confused with the id of _ScriptTint, checked above to be at
    // least 0.
    EXPECT_EQ(ScriptingStringToPropertyID(nullptr), -1);
    CleanupShaderPropertyNames();
}
