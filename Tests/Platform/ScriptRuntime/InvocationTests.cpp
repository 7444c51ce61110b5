/*
 * Exercises calls between native code and script classes: invocation by method record, exception
 * delivery, construction, virtual and interface dispatch, reference casts, destroyed wrappers and
 * native functions found by name. The fixture opens the test assembly before each test, so classes
 * and records can be looked up at once. A typical check finds a record by class, name and
 * parameter count, invokes it with an array of argument pointers, then reads the returned object,
 * the exception slot and the target's fields. A script failure lands in the slot when the caller
 * gave one and is thrown as ManagedException otherwise. Static throw flags and a shared list of
 * notes steer the construction tests, which set or empty them before relying on them.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/InlineInvocation.h"
#include "Platform/ScriptRuntime/InternalCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Mirel::ScriptRuntime;

namespace
{
class ScriptRuntimeInvocation : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// The cast is unchecked, so the argument must be a non-null System::Exception; callers assert that
// the slot is filled before they read its message.
std::string Message(System::Object* exception)
{
    return ToUTF8(static_cast<System::Exception*>(exception)->_message.Get());
}

// The constants differ so that a result tells which function answered: 5 and 6 come from two
// functions of the same signature, while the float one differs in its return type and serves for
// the mismatch checks.
int32_t NativeGetCount(System::Object*)
{
    return 5;
}
int32_t NativeGetCountV2(System::Object*)
{
    return 6;
}
float NativeGetScale(System::Object*)
{
    return 0.5f;
}

// A base whose constructor leaves an action for the end of the construction, as the engine's
// scriptable object does; the action notes the derived class's field and C++ type it finds.
class AwaitingBase : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AwaitingBase, System::Object, "TestConstruction", "AwaitingBase")
    AwaitingBase() { RuntimeApiObjectWhenConstructed(this, &Note); }
    // While the base's constructor runs, C++ dispatches this call to the base's version, so
    // "derived" in a note proves that the action ran later than that.
    virtual std::string Kind() const { return "base"; }
    // Defined below AwaitingDerived, because its body reads a field of that class and needs the
    // complete type.
    static void Note(System::Object* object);
    // Shared by all objects of both classes; TakeNoted empties it between checks.
    static inline std::vector<std::string> s_Noted;
};

class AwaitingDerived : public AwaitingBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AwaitingDerived, AwaitingBase, "TestConstruction", "AwaitingDerived")
    AwaitingDerived()
    {
        // By the time this raises, the base's constructor has already left its action, which is
        // just the state needed to see whether a failed construction discards it.
        if (s_Throw)
            Raise<System::InvalidOperationException>("constructor failed");
    }
    std::string Kind() const override { return "derived"; }
    // The initialiser runs after the base's constructor and before this class's constructor body,
    // so a note that reads 3 was taken after the base part was done.
    MIREL_FIELD(int32_t, m_Level) = 3;
    static inline bool s_Throw = false;
};

void AwaitingBase::Note(System::Object* object)
{
    // The second cast below is unchecked as well: it holds only because this test makes no plain
    // AwaitingBase object. An object with its initial level gives the note "derived 3".
    const auto* awaiting = static_cast<AwaitingBase*>(object);
    s_Noted.push_back(awaiting->Kind() + " " + std::to_string(static_cast<const AwaitingDerived*>(awaiting)->m_Level));
}

// Passed to RuntimeApiRegisterAssembly as the callback that fills the image; the base is
// registered ahead of the class derived from it.
void RegisterConstructionAssembly(AssemblyImage* image)
{
    RegisterClass<AwaitingBase>(image);
    RegisterClass<AwaitingDerived>(image);
}

// Swapping with an empty list hands over the notes and clears the shared list in one step, so each
// check sees only what was noted since the previous call.
std::vector<std::string> TakeNoted()
{
    std::vector<std::string> noted;
    noted.swap(AwaitingBase::s_Noted);
    return noted;
}
} // namespace

TEST_F(ScriptRuntimeInvocation, InvokersFollowTheArgumentConvention)
{
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    // The value comes from the constructor, so it also shows that New ran it.
    EXPECT_EQ(mover->m_Speed, 2.5f);
    RuntimeClass* klass = TestGame::Mover::StaticClass();
    // The slot starts as a non-null dummy pointer, so finding null after the call proves that a
    // successful invocation clears it. The dummy must not be dereferenced.
    System::Object* exception = reinterpret_cast<System::Object*>(1);

    MethodRecord* update = RuntimeApiClassGetMethodFromName(klass, "Update", 0);
    // Update gives no result object, so null is expected even on success; the counter below shows
    // that the method really ran.
    EXPECT_EQ(RuntimeApiInvokeMethod(update, mover.Get(), nullptr, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(mover->m_Updates, 1);

    float a = 1.25f;
    int32_t b = 2;
    // Each entry points at the storage of a value argument, and the types behind the pointers must
    // match the parameters: a float, then an int32_t. The result 1.25 + 2 = 3.25 comes back boxed
    // as a single.
    void* addArguments[] = {&a, &b};
    System::Object* sum = RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(klass, "Add", 2), mover.Get(),
                                                 addArguments, &exception);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(sum), GetCoreClasses().single);
    EXPECT_EQ(*static_cast<float*>(RuntimeApiObjectUnbox(sum)), 3.25f);

    // A reference argument is the object itself; a by-reference one points at its slot.
    int32_t count = 0;
    void* renameArguments[] = {System::String::New("abc"), &count};
    RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(klass, "Rename", 2), mover.Get(), renameArguments, &exception);
    // Written through the pointer in the second entry: the variable was 0 before the call.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(mover->m_Label->ToUTF8(), "abc");

    int32_t value = 21;
    void* twiceArguments[] = {&value};
    System::Object* twice =
        RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(klass, "Twice", 1), nullptr, twiceArguments, &exception);
    // The call was made with a null target and still succeeds, since Twice needs no object; 21
    // comes back as 42 in an Int32 box.
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiObjectUnbox(twice)), 42);

    // A message with an engine-object parameter.
    Ref<TestGame::Mover> other = New<TestGame::Mover>();
    void* collisionArguments[] = {other.Get()};
    RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(klass, "OnCollisionEnter", 1), mover.Get(),
                           collisionArguments, &exception);
    EXPECT_EQ(mover->m_Next.GetObject(), other.GetObject());
}

TEST_F(ScriptRuntimeInvocation, ExceptionsLandInTheOutValueWithTheirManagedStack)
{
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    MethodRecord* fail = RuntimeApiClassGetMethodFromName(TestGame::Mover::StaticClass(), "Fail", 0);
    System::Object* exception = nullptr;
    // With a slot given, a raise does not unwind into this test: the call returns null and the
    // exception object is in the slot.
    EXPECT_EQ(RuntimeApiInvokeMethod(fail, mover.Get(), nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(exception), System::ArgumentException::StaticClass());
    EXPECT_EQ(Message(exception), "bad value 42");
    // One line for each managed frame at the time of the raise, ending in a newline; the test's
    // own native frames do not appear.
    EXPECT_EQ(ToUTF8(static_cast<System::Exception*>(exception)->_stackTraceString.Get()), "TestGame.Mover:Fail ()\n");

    // Without an out value the exception reaches the managed caller.
    EXPECT_THROW(RuntimeApiInvokeMethod(fail, mover.Get(), nullptr, nullptr), ManagedException);
    // The throw passed through the invocation, so an empty trace shows that the method's frame was
    // popped during unwinding too.
    EXPECT_EQ(RuntimeApiGetManagedStackTrace(), "");

    // An instance method on null, and a null reference dereferenced by script code.
    MethodRecord* update = RuntimeApiClassGetMethodFromName(TestGame::Mover::StaticClass(), "Update", 0);
    // The slot still holds the ArgumentException from above, so the class check also proves that
    // the new failure replaced it.
    RuntimeApiInvokeMethod(update, nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(exception), System::NullReferenceException::StaticClass());
    Ref<TestGame::Mover> none;
    try
    {
        // Going through the null reference must raise by itself; the failure on the next line is
        // reached only if it did not.
        none->Update();
        FAIL();
    }
    catch (const ManagedException& e)
    {
        EXPECT_NE(e.As<System::NullReferenceException>(), nullptr);
    }

    // Created by name from the engine image; long messages are cut.
    AssemblyImage* engine = RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "MirelEngine.dll");
    System::Exception* mirel = RuntimeApiCreateExceptionByName(engine, "MirelEngine", "MirelException", "boom");
    ASSERT_NE(mirel, nullptr);
    EXPECT_EQ(Message(mirel), "boom");
    // An unknown class name is answered with null and raises nothing, so callers have to check the
    // result.
    EXPECT_EQ(RuntimeApiCreateExceptionByName(engine, "MirelEngine", "Missing", "x"), nullptr);
    try
    {
        // 6000 bytes are more than the limit allows, and for one-byte characters the cut falls
        // exactly at the limit.
        Raise<System::Security::SecurityException>("%s", std::string(6000, 'a').c_str());
    }
    catch (const ManagedException& e)
    {
        EXPECT_EQ(Message(e.GetException()).size(), kMaxExceptionMessageBytes);
    }
    // A cut that would split a two-byte character drops the whole character.
    std::string accents;
    // Gives 3000 characters of two bytes, 6000 bytes in all, so that the cut falls inside the
    // text.
    for (int i = 0; i < 3000; ++i)
        accents += "\xC3\xA9";
    try
    {
        Raise<System::Security::SecurityException>("%s", accents.c_str());
    }
    catch (const ManagedException& e)
    {
        // One byte below the limit is right only while the limit is odd: the last whole character
        // then ends at the even offset before it. With an even limit the cut would split nothing,
        // and this expectation would have to change.
        EXPECT_EQ(Message(e.GetException()), accents.substr(0, kMaxExceptionMessageBytes - 1));
    }
}

// The inline road the engine takes every frame gives what the full road gives, exception for
// exception, and leaves the managed stack as it found it.
TEST_F(ScriptRuntimeInvocation, TheInlineRoadAnswersAsTheFullRoad)
{
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    RuntimeClass* klass = TestGame::Mover::StaticClass();
    struct Case
    {
        const char* method;
        bool withTarget;
        // Null means that the call must succeed, and the message is then not looked at.
        RuntimeClass* exceptionClass;
        const char* message;
    };
    const Case cases[] = {
        {"Update", true, nullptr, nullptr},
        {"Fail", true, System::ArgumentException::StaticClass(), "bad value 42"},
        {"FailNatively", true, System::Exception::StaticClass(), "native failure"},
        {"Update", false, System::NullReferenceException::StaticClass(), ""},
    };
    using Road = System::Object* (*)(const MethodRecord*, void*, void**, System::Object**);
    // Both functions fit one pointer type, so the same loops drive them. The full road must stay
    // first, because the trace label compares against roads[0].
    const Road roads[] = {&RuntimeApiInvokeMethod, &RuntimeApiInvokeMethodInline};
    for (const Case& c : cases)
    {
        for (Road road : roads)
        {
            SCOPED_TRACE(std::string(c.method) + (road == roads[0] ? " full" : " inline"));
            // Reset for each call, so neither road can pass on a slot cleared by the one before
            // it.
            System::Object* exception = reinterpret_cast<System::Object*>(1);
            // The mover is shared by all cases and both roads, so its counter keeps growing; only
            // the difference across this one call says anything.
            const int32_t updates = mover->m_Updates;
            // Null is expected throughout: Update has no result, and a call that raised returns
            // none.
            EXPECT_EQ(road(RuntimeApiClassGetMethodFromName(klass, c.method, 0), c.withTarget ? mover.Get() : nullptr,
                           nullptr, &exception),
                      nullptr);
            if (c.exceptionClass == nullptr)
            {
                EXPECT_EQ(exception, nullptr);
                EXPECT_EQ(mover->m_Updates, updates + 1);
            }
            else
            {
                ASSERT_NE(exception, nullptr);
                EXPECT_EQ(RuntimeApiObjectGetClass(exception), c.exceptionClass);
                EXPECT_EQ(Message(exception), c.message);
            }
            // Checked after each call, so a frame left behind is reported for the case and road
            // that left it.
            EXPECT_EQ(RuntimeApiGetManagedStackTrace(), "");
        }
    }
    // The managed stack a raise records holds the method on either road.
    for (Road road : roads)
    {
        System::Object* exception = nullptr;
        road(RuntimeApiClassGetMethodFromName(klass, "Fail", 0), mover.Get(), nullptr, &exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ToUTF8(static_cast<System::Exception*>(exception)->_stackTraceString.Get()), "TestGame.Mover:Fail ()\n");
    }
    // An allocation failure is not the script's: it goes on up, and the frame is gone.
    System::Object* exception = nullptr;
    MethodRecord* outOfMemory = RuntimeApiClassGetMethodFromName(klass, "RunOutOfMemory", 0);
    EXPECT_THROW(RuntimeApiInvokeMethodInline(outOfMemory, mover.Get(), nullptr, &exception), std::bad_alloc);
    EXPECT_THROW(RuntimeApiInvokeMethod(outOfMemory, mover.Get(), nullptr, &exception), std::bad_alloc);
    EXPECT_EQ(RuntimeApiGetManagedStackTrace(), "");
}

// What a base's constructor leaves for the end of the construction runs once the derived class is
// constructed too, whichever way the object is made, and never for a construction that threw.
TEST_F(ScriptRuntimeInvocation, ConstructionActionsRunOnceTheMostDerivedConstructorEnds)
{
    // A function-local static runs the registration once per process, so repeating the test in the
    // same run does not register the assembly again.
    static const bool opened = [] {
        RuntimeApiRegisterAssembly("ConstructionTests.dll", &RegisterConstructionAssembly);
        return RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "ConstructionTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
    // Drops notes from an earlier run; the flag below is a static as well and keeps its value
    // between runs.
    TakeNoted();
    AwaitingDerived::s_Throw = false;

    Ref<AwaitingDerived> made(New<AwaitingDerived>());
    // Exactly one note, taken after New finished: the derived Kind and the initial level of 3.
    EXPECT_EQ(TakeNoted(), std::vector<std::string>({"derived 3"}));

    // Allocation alone runs no constructor, so no action is left and the list stays empty.
    System::Object* allocated = RuntimeApiObjectNew(AwaitingDerived::StaticClass());
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(TakeNoted(), std::vector<std::string>());
    AwaitingDerived::s_Throw = true;
    System::Object* exception = nullptr;
    RuntimeApiObjectRunDefaultConstructor(allocated, &exception);
    EXPECT_NE(exception, nullptr);
    // Both ways of constructing are made to fail, first with a slot and then by throwing. Each had
    // the base's action pending, so the empty list below covers both.
    EXPECT_THROW(New<AwaitingDerived>(), ManagedException);
    EXPECT_EQ(TakeNoted(), std::vector<std::string>());
    // Constructed again on the same memory, the object gets its own action only.
    AwaitingDerived::s_Throw = false;
    RuntimeApiObjectRunDefaultConstructor(allocated, &exception);
    // The slot held the earlier failure, so null here means that the successful run cleared it.
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(TakeNoted(), std::vector<std::string>({"derived 3"}));

    // Outside a construction the action runs at once.
    RuntimeApiObjectWhenConstructed(made.Get(), &AwaitingBase::Note);
    EXPECT_EQ(TakeNoted(), std::vector<std::string>({"derived 3"}));
}

TEST_F(ScriptRuntimeInvocation, ConstructorsRunOnlyWhenAsked)
{
    // The flag is static and shared with other users of the class, so it is put into a known state
    // first and reset after the failing calls.
    TestGame::Constructed::s_Throw = false;
    System::Object* object = RuntimeApiObjectNew(TestGame::Constructed::StaticClass());
    ASSERT_NE(object, nullptr);
    auto* constructed = static_cast<TestGame::Constructed*>(object);
    // Before the constructor runs the field reads zero and the object already knows its class; 7
    // appears only after RuntimeApiObjectInit.
    EXPECT_EQ(constructed->m_Value, 0);
    EXPECT_EQ(RuntimeApiObjectGetClass(object), TestGame::Constructed::StaticClass());
    RuntimeApiObjectInit(object);
    EXPECT_EQ(constructed->m_Value, 7);
    // Asked again because the constructor has now run over the same memory, and the class must
    // still be there.
    EXPECT_EQ(RuntimeApiObjectGetClass(object), TestGame::Constructed::StaticClass());

    TestGame::Constructed::s_Throw = true;
    System::Object* exception = nullptr;
    RuntimeApiObjectRunDefaultConstructor(RuntimeApiObjectNew(TestGame::Constructed::StaticClass()), &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(Message(exception), "constructor failed");
    RuntimeApiObjectInit(RuntimeApiObjectNew(TestGame::Constructed::StaticClass())); // dropped
    TestGame::Constructed::s_Throw = false;

    // Null, an abstract class and an interface cannot be instantiated; each request gives null and
    // raises nothing.
    EXPECT_EQ(RuntimeApiObjectNew(nullptr), nullptr);
    EXPECT_EQ(RuntimeApiObjectNew(GetCoreClasses().array), nullptr); // abstract
    EXPECT_EQ(RuntimeApiObjectNew(System::Collections::IEnumerator::StaticClass()), nullptr);

    // The twin fields a binding stored survive the script's constructor.
    auto* twin = static_cast<TestGame::Mover*>(RuntimeApiObjectNew(TestGame::Mover::StaticClass()));
    twin->m_InstanceID = -4;
    twin->m_CachedPtr.value = twin;
    RuntimeApiObjectInit(twin);
    EXPECT_EQ(twin->m_InstanceID, -4);
    // The speed of 2.5 proves that the constructor did run, so the id of -4 was preserved across
    // it and not merely left alone by a skipped call.
    EXPECT_EQ(twin->m_Speed, 2.5f);
}

TEST_F(ScriptRuntimeInvocation, VirtualAndInterfaceMethodsResolveToTheObjectsClass)
{
    Ref<TestGame::FastMover> fast = New<TestGame::FastMover>();
    MethodRecord* baseScore = RuntimeApiClassGetMethodFromName(TestEngine::Behaviour::StaticClass(), "Score", 0);
    MethodRecord* resolved = RuntimeApiObjectGetVirtualMethod(fast.Get(), baseScore);
    ASSERT_NE(resolved, nullptr);
    // The object is a FastMover, yet the record belongs to Mover: resolution stops at the nearest
    // class that supplies the method, here between the base's declaration and the object's own
    // class.
    EXPECT_EQ(RuntimeApiMethodGetClass(resolved), TestGame::Mover::StaticClass());
    System::Object* score = RuntimeApiInvokeMethod(resolved, fast.Get(), nullptr, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiObjectUnbox(score)), 10);

    Ref<TestGame::Counter> counter = New<TestGame::Counter>();
    RuntimeClass* enumerator = System::Collections::IEnumerator::StaticClass();
    // The last argument decides whether interfaces count; for the same pair of classes the answer
    // turns from true to false.
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(TestGame::Counter::StaticClass(), enumerator, true));
    EXPECT_FALSE(RuntimeApiClassIsSubclassOf(TestGame::Counter::StaticClass(), enumerator, false));
    MethodRecord* moveNext = RuntimeApiObjectGetVirtualMethod(
        counter.Get(), RuntimeApiClassGetMethodFromName(enumerator, "MoveNext", 0));
    ASSERT_NE(moveNext, nullptr);
    EXPECT_EQ(RuntimeApiMethodGetClass(moveNext), TestGame::Counter::StaticClass());
    RuntimeApiInvokeMethod(moveNext, counter.Get(), nullptr, nullptr);
    // Called through the interface's own record, the call dispatches too.
    RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(enumerator, "MoveNext", 0), counter.Get(), nullptr, nullptr);
    // One step from the resolved record and one from the interface's own record.
    EXPECT_EQ(counter->m_Step, 2);
    Ref<System::Collections::IEnumerator> asInterface = RefCast<System::Collections::IEnumerator>(Ref<System::Object>(counter.Get()));
    // Compared through GetObject, which leads from the interface reference back to the object; the
    // interface pointer itself need not have the same address.
    EXPECT_EQ(asInterface.GetObject(), counter.GetObject());
    EXPECT_FALSE(asInterface->MoveNext());
}

TEST_F(ScriptRuntimeInvocation, InterfaceCastsGiveTheFullCastsAnswerEveryTime)
{
    using System::Collections::IEnumerator;
    Ref<System::Object> objects[] = {
        Ref<System::Object>(New<TestGame::Counter>()),
        Ref<System::Object>(New<TestGame::DisposableCounter>()),
        Ref<System::Object>(New<TestGame::Constructed>()),
    };
    // Several rounds: the first casts in full, the later ones take the remembered answers, which
    // must not mix up the classes.
    for (int round = 0; round < 3; ++round)
    {
        // Going through all the classes in every round makes neighbouring casts differ in class,
        // so an answer remembered for one object would show up as wrong on the next.
        for (const Ref<System::Object>& object : objects)
        {
            SCOPED_TRACE(std::string(object->GetRuntimeClass()->name) + " round " + std::to_string(round));
            // dynamic_cast supplies the expected answers, null included, so the test needs no
            // table of which class implements which interface.
            IEnumerator* full = dynamic_cast<IEnumerator*>(object.Get());
            System::IDisposable* fullDisposable = dynamic_cast<System::IDisposable*>(object.Get());
            EXPECT_EQ(Ref<IEnumerator>::FromObject(object.Get()).Get(), full);
            EXPECT_EQ(RefCast<IEnumerator>(object).Get(), full);
            // A cast to an interface the object lacks gives a null reference and raises nothing.
            EXPECT_EQ(RefCast<IEnumerator>(object).IsNull(), full == nullptr);
            EXPECT_EQ(RefCast<System::IDisposable>(object).Get(), fullDisposable);
            EXPECT_EQ(RuntimeApiClassIsSubclassOf(object->GetRuntimeClass(), IEnumerator::StaticClass(), true),
                      full != nullptr);
            if (full != nullptr)
            {
                EXPECT_EQ(Ref<IEnumerator>(full).GetObject(), object.GetObject()) << "back to the object's start";
            }
        }
    }
}

TEST_F(ScriptRuntimeInvocation, MessagesDispatchLikeTheVirtualCallWhateverTheTarget)
{
    MethodRecord* tickerUpdate = RuntimeApiClassGetMethodFromName(TestGame::Ticker::StaticClass(), "Update", 0);
    MethodRecord* doubleUpdate = RuntimeApiClassGetMethodFromName(TestGame::DoubleTicker::StaticClass(), "Update", 0);
    ASSERT_NE(tickerUpdate, nullptr);
    ASSERT_NE(doubleUpdate, nullptr);
    ASSERT_NE(tickerUpdate, doubleUpdate);
    Ref<TestGame::Ticker> ticker = New<TestGame::Ticker>();
    Ref<TestGame::DoubleTicker> twice = New<TestGame::DoubleTicker>();
    RuntimeApiInvokeMethod(tickerUpdate, ticker.Get(), nullptr, nullptr);
    // The base's record on the subclass reaches the override, as the virtual call does.
    RuntimeApiInvokeMethod(tickerUpdate, twice.Get(), nullptr, nullptr);
    RuntimeApiInvokeMethod(doubleUpdate, twice.Get(), nullptr, nullptr);
    EXPECT_EQ(ticker->m_Ticks, 1);
    // Two calls adding 2 each. Had the base's record run the base's own method, which adds 1, the
    // total would be 3.
    EXPECT_EQ(twice->m_Ticks, 4);
    // An inherited message without a declaration of its own is the base's.
    Ref<TestGame::FastMover> fast = New<TestGame::FastMover>();
    RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(TestGame::Mover::StaticClass(), "Update", 0), fast.Get(),
                           nullptr, nullptr);
    EXPECT_EQ(fast->m_Updates, 1);
}

TEST_F(ScriptRuntimeInvocation, DestroyedTwinsCompareEqualToNull)
{
    Ref<TestGame::Mover> a = New<TestGame::Mover>();
    Ref<TestGame::Mover> b = New<TestGame::Mover>();
    // The tests of a wrapper below depend on two things: the id, which names the engine object,
    // and the stored pointer, which is non-null while that object lives. Any non-null address will
    // do here.
    a->m_InstanceID = -2;
    a->m_CachedPtr.value = a.Get();
    b->m_InstanceID = -2;
    b->m_CachedPtr.value = b.Get();
    EXPECT_TRUE(a);
    EXPECT_FALSE(a == nullptr);
    EXPECT_TRUE(a == b); // two wrappers of one engine object

    a->m_CachedPtr.value = nullptr; // the engine object is destroyed
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == nullptr);
    // A destroyed wrapper equals an empty reference although it is itself a live object with an
    // address of its own.
    EXPECT_TRUE(a == Ref<TestGame::Mover>());
    EXPECT_EQ(a->m_InstanceID, -2); // the wrapper itself lives on
    b->m_InstanceID = -6;
    b->m_CachedPtr.value = nullptr;
    // Each of the two would equal null, but they do not equal each other, so this equality is not
    // transitive.
    EXPECT_FALSE(a == b); // destroyed, different ids

    // This object has no engine pointer cleared by the test and is held as a plain System::Object,
    // so being non-null is all that counts.
    Ref<System::Object> plain = New<TestGame::Outer>();
    EXPECT_TRUE(plain);
    EXPECT_FALSE(plain == nullptr);
    EXPECT_TRUE(Ref<System::Object>() == nullptr);
}

TEST_F(ScriptRuntimeInvocation, InternalCallsResolveOnlyToTheirOwnSignature)
{
    RegisterInternalCall("Tests.Native::get_count", &NativeGetCount);
    RegisterInternalCall("Tests.Native::get_count", &NativeGetCountV2); // the later registration wins
    RegisterInternalCall("Tests.Native::get_scale", &NativeGetScale);

    // The name is registered without parentheses and asked for with them, so this resolves through
    // the fallback to the bare name.
    InternalCallSite<int32_t(System::Object*)> count("Tests.Native::get_count()");
    EXPECT_EQ(count(nullptr), 6);

    // The bare-name fallback refuses a function of another signature.
    EXPECT_EQ(RuntimeApiResolveInternalCall("Tests.Native::get_scale()", InternalCallTagOf<int32_t(System::Object*)>()),
              nullptr);
    EXPECT_NE(RuntimeApiResolveInternalCall("Tests.Native::get_scale()", InternalCallTagOf<float(System::Object*)>()),
              nullptr);
    // An exact name does not help either: the registered function returns int32_t, and the tag
    // asks for float.
    EXPECT_EQ(RuntimeApiResolveInternalCall("Tests.Native::get_count", InternalCallTagOf<float(System::Object*)>()),
              nullptr);

    // Making a call site for a wrong or unknown name raises nothing; the failure comes with the
    // call.
    InternalCallSite<int32_t(System::Object*)> wrong("Tests.Native::get_scale()");
    InternalCallSite<int32_t(System::Object*)> missing("Tests.Native::get_later");
    // The second attempt shows that a failed lookup raises again on the next call and does not
    // leave the site with something to call.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            missing(nullptr);
            FAIL();
        }
        catch (const ManagedException& e)
        {
            ASSERT_NE(e.As<System::MissingMethodException>(), nullptr);
            EXPECT_EQ(Message(e.GetException()), "Tests.Native::get_later");
        }
    }
    EXPECT_THROW(wrong(nullptr), ManagedException);
    // The site that failed twice finds the function once it is registered, so a failure is not
    // remembered for good.
    RegisterInternalCall("Tests.Native::get_later", &NativeGetCount);
    EXPECT_EQ(missing(nullptr), 5);
}
